#ifndef KIV_THREADS_H
#define KIV_THREADS_H

#include "kiv_types.h"

#endif
