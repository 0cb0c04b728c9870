#ifndef KIV_PATH_H
#define KIV_PATH_H

#include "kiv_types.h"

#endif
