#ifndef KIV_OBJECT_H
#define KIV_OBJECT_H

#include "kiv_types.h"

#endif
