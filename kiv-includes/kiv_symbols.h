#ifndef KIV_SYMBOLS_H
#define KIV_SYMBOLS_H

#include "kiv_types.h"

#endif
