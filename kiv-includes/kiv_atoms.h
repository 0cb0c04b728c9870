#ifndef KIV_ATOMS_H
#define KIV_ATOMS_H

#include "kiv_types.h"

#endif
