#ifndef KIV_STRING_H
#define KIV_STRING_H

#include "kiv_types.h"

#endif
