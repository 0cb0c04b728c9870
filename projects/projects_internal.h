// Helpers shared by the files of projects, packages and collectives.
#pragma once

#include "kiv_types.h"

// Function pointers travel through the untyped `method` type; going through
// void (*)() keeps the compiler from warning about each such cast.
template <class F> inline method pj_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
