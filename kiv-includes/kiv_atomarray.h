#ifndef KIV_ATOMARRAY_H
#define KIV_ATOMARRAY_H

#include "kiv_types.h"

#endif
