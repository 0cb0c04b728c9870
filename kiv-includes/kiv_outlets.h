#ifndef KIV_OUTLETS_H
#define KIV_OUTLETS_H

#include "kiv_types.h"

#endif
