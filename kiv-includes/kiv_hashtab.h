#ifndef KIV_HASHTAB_H
#define KIV_HASHTAB_H

#include "kiv_types.h"

#endif
