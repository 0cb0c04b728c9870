/* The common-symbols unit every external object compiles in: the bundle's
   own pointer to the kernel's table of pre-made symbols. Linked with
   symbolic binding, the bundle reads its own pointer rather than the
   program's exported one of the same name. */
#include "kiv_commonsyms.h"

t_common_symbols_table *_common_symbols = NULL;

void common_symbols_init(void)
{
    _common_symbols = common_symbols_gettable();
}
