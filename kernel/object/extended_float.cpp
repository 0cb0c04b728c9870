// Doubles written as the 80-bit extended format that sound-file headers use
// for sample rates: sign and 15-bit exponent (bias 16,383), then a 64-bit
// significand whose integer bit is explicit, most significant byte first.
#include "kiv_globalsym.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" void double_to_ieee_80(unsigned char *out, double x)
{
    if (!out)
        return;
    const bool sign = x < 0;
    const double a = std::fabs(x);
    uint32_t exponent = 0, high = 0, low = 0;
    if (std::isnan(a)) {
        // The format's own quiet NaN: exponent all ones, integer bit and top
        // fraction bit set.
        exponent = 0x7fff;
        high = 0xc0000000u;
    } else if (std::isinf(a)) {
        exponent = 0x7fff;
        high = 0x80000000u;
    } else if (a != 0) {
        // frexp gives the binary exponent exactly, where log2 can round a
        // value just below a power of two up to it.
        int binexp = 0;
        const double fraction = std::frexp(a, &binexp); // a = fraction x 2^binexp, fraction in [0.5, 1)
        exponent = static_cast<uint32_t>(binexp - 1 + 16383);
        const double m = std::ldexp(fraction, 32); // in [2^31, 2^32)
        high = static_cast<uint32_t>(m);
        low = static_cast<uint32_t>(std::ldexp(m - high, 32));
    }
    out[0] = static_cast<unsigned char>(((exponent >> 8) & 0x7f) | (sign ? 0x80 : 0));
    out[1] = static_cast<unsigned char>(exponent & 0xff);
    for (int i = 0; i < 4; i++) {
        out[2 + i] = static_cast<unsigned char>(high >> (24 - 8 * i));
        out[6 + i] = static_cast<unsigned char>(low >> (24 - 8 * i));
    }
}
