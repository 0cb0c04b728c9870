#ifndef KIV_COMMONSYMS_H
#define KIV_COMMONSYMS_H

#include "kiv_types.h"

#endif
