#ifndef KIV_JSON_H
#define KIV_JSON_H

#include "kiv_types.h"

#endif
