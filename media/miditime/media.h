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

// A four-character code from its text, the first character most significant.
constexpr t_fourcc fourcc(const char (&s)[5])
{
    return (t_fourcc(uint8_t(s[0])) << 24) | (t_fourcc(uint8_t(s[1])) << 16) |
           (t_fourcc(uint8_t(s[2])) << 8) | t_fourcc(uint8_t(s[3]));
}

// Installs the MIDI layer's services where the scheduler and the built-in
// MIDI boxes reach them (their seams); the time sources' global source with them.
void sysmidi_install_seams();

} // namespace media

// The longest header that sndfile_headerbytes makes.
#define SNDFILE_HEADER_MAX 128
// The bytes of the header sndfile_writeheader writes, into out (room for
// SNDFILE_HEADER_MAX): their count, or -1 for a type it does not write.
long sndfile_headerbytes(t_fourcc type, t_atom_long datasize, long nchans, long samplewidth, long sr,
                         t_fourcc comptype, unsigned char *out);
