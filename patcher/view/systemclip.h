// The system clipboard under the patcher model's clipboard class.
#pragma once

#include "kiv_systemclip.h"

// Makes the system clipboard the one the model's clipboard class reads and
// writes. Without a display the process keeps the text itself.
void systemclip_install();
