// The fill demo box "filldemo": its bgcolor fill, with handles to edit the
// gradient's points and midpoint in edit mode.
#pragma once

void filldemo_initclass(void);
