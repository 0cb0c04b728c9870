#ifndef KIV_SYSFILE_H
#define KIV_SYSFILE_H

#include "kiv_types.h"

#endif
