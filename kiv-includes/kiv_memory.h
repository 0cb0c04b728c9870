#ifndef KIV_MEMORY_H
#define KIV_MEMORY_H

#include "kiv_types.h"

#endif
