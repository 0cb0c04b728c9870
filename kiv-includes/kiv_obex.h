#ifndef KIV_OBEX_H
#define KIV_OBEX_H

#include "kiv_types.h"

#endif
