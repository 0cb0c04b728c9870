#ifndef KIV_DICTIONARY_H
#define KIV_DICTIONARY_H

#include "kiv_types.h"

#endif
