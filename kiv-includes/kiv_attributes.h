#ifndef KIV_ATTRIBUTES_H
#define KIV_ATTRIBUTES_H

#include "kiv_types.h"

#endif
