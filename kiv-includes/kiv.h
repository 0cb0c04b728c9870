/* The external-object API of Kiv: one header that includes them all. */
#ifndef KIV_H
#define KIV_H

#include "kiv_types.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_atoms.h"
#include "kiv_threads.h"
#include "kiv_commonsyms.h"

#endif
