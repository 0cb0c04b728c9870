#ifndef KIV_REGISTRY_H
#define KIV_REGISTRY_H

#include "kiv_types.h"

#endif
