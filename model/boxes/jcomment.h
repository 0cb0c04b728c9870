// The comment box class "comment"; made with the object box.
#pragma once

void jcomment_initclass(void);
