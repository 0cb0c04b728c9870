#ifndef KIV_CHARSET_H
#define KIV_CHARSET_H

#include "kiv_types.h"

#endif
