// The message and text button boxes of the program's own windows.
#pragma once

void textboxes_initclass(void);
