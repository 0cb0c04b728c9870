#ifndef KIV_LINKLIST_H
#define KIV_LINKLIST_H

#include "kiv_types.h"

#endif
