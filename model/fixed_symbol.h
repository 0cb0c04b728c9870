// The symbol of a fixed text, looked up once for the place that names it:
// the paths a load or a drag takes for every box and cord name their
// symbols often, and each lookup hashes the text.
#pragma once

#include "kiv_symbols.h"

#define JP_SYM(text)                                                                                         \
    ([]() -> t_symbol * {                                                                                    \
        static t_symbol *const s_sym = gensym(text);                                                         \
        return s_sym;                                                                                        \
    }())
