#ifndef KIV_PREFS_H
#define KIV_PREFS_H

#include "kiv_types.h"

#endif
