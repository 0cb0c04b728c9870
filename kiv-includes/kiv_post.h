#ifndef KIV_POST_H
#define KIV_POST_H

#include "kiv_types.h"

#endif
