// The button, number, decimal number and attribute boxes of a patch.
#pragma once

void valueboxes_initclass(void);
