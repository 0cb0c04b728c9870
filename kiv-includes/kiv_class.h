#ifndef KIV_CLASS_H
#define KIV_CLASS_H

#include "kiv_types.h"

#endif
