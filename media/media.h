// What the files of the MIDI and time layer share.
#pragma once

#include "kiv.h"

namespace media
{

// Function pointers travel through the untyped `method` type; going through
// void (*)() keeps the compiler from warning about each such cast.
template <class F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
template <class F> inline F method_as(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// Installs the MIDI layer's services where the scheduler and the built-in
// MIDI boxes reach them (their seams); the time sources' global source with them.
void sysmidi_install_seams();

} // namespace media
