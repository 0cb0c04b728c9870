/* The kernel's pseudo-random generator: the minimal-standard generator with a
   32-entry shuffle table. One process-wide state serves rerand and ran1;
   ran1s runs the same generator on state the caller owns. */
#ifndef KIV_RANDOM_H
#define KIV_RANDOM_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Sets the process-wide seed; 0 takes the tick count since start-up instead.
   The shuffle table is rebuilt only once the output word is 0 again, so a
   running sequence goes on from its current table. */
KIV_API void rand_setseed(int32_t seed);

/* Next value of the process-wide generator, between 1 and 2^31 - 2. Not
   locked: several threads get valid but interleaved sequences. */
KIV_API int32_t rerand(void);

/* Next value from *seed with the process-wide table and output word. */
KIV_API int32_t ran1(int32_t *seed);

/* The same generator on the caller's seed, 32-entry table and output word;
   the value is left in *output. */
KIV_API void ran1s(int32_t *seed, int32_t *table, int32_t *output);

KIV_EXTERN_C_END

#endif
