// What the suites of sound files, audio devices and plug-in hosting share:
// direct calls of an object's untyped methods with their real argument
// types, as the outside audio objects make them.
#pragma once

#include "kiv.h"

#include <cstdint>

namespace kivtest
{

template <class R, class... A> R call(void *x, const char *sel, A... args)
{
    method m = object_getmethod(x, gensym(sel));
    if (!m)
        return R();
    auto f = reinterpret_cast<R (*)(void *, A...)>(reinterpret_cast<void (*)()>(m));
    return f(x, args...);
}

inline t_fourcc fc(const char *s)
{
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

} // namespace kivtest
