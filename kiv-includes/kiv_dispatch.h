#ifndef KIV_DISPATCH_H
#define KIV_DISPATCH_H

#include "kiv_types.h"

#endif
