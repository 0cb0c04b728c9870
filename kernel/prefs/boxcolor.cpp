// The legacy box colour palette and its text preference file, and the
// fixed palette of the older colour-index interface.

#include "kernel/object/attributes_internal.h"
#include "kiv.h"
#include "kiv_boxcolor.h"

#include <mutex>

namespace
{

// Keeps sixteen changeable box colours in memory and one fixed table of 48, and answers index and
// colour lookups from them. Each "boxcolor" message, which is also the form of a saved line, goes
// through receiver_boxcolor to boxcolor_setcolor, the one place that changes the palette, and a
// nonzero save value then writes all sixteen entries out. Code that touches s_palette holds
// s_lock.
const char *const k_file = "kivboxcolors.txt";

t_rgbcolor s_palette[16] = {
    {0xAAAA, 0xAAAA, 0xAAAA}, {0xCCCC, 0x9C28, 0x6147}, {0xFFFF, 0xBD6F, 0x9C28}, {0xCCCC, 0x8CCC, 0x8CCC},
    {0xFFFF, 0x9C28, 0x9C28}, {0xFFFF, 0xE3D6, 0x170A}, {0x28F5, 0xCCCC, 0x8CCC}, {0x4A3D, 0x9C28, 0x6147},
    {0x6147, 0x9C28, 0x9C28}, {0x9C28, 0xB332, 0xFFFF}, {0xC28E, 0xB5C1, 0xCF5B}, {0x9999, 0x9999, 0xFFFF},
    {0x6666, 0x6666, 0xCCCC}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0x5C28, 0xAE13}, {0xFFFF, 0x8A3C, 0xD709},
};

const t_rgbcolor k_global[48] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xCE00, 0x9C00, 0x6300}, {0xFFFF, 0x6666, 0x3333},
    {0x2900, 0xCC00, 0x8D00}, {0x0000, 0xBBBB, 0x0000}, {0x3100, 0x9C00, 0x6300}, {0x3333, 0x6666, 0x6666},
    {0x9999, 0xFFFF, 0xFFFF}, {0x0000, 0x9999, 0xFFFF}, {0x0000, 0x0000, 0xDDDD}, {0x3333, 0x0000, 0x9999},
    {0xC300, 0xB600, 0xD100}, {0x9999, 0x9999, 0xFFFF}, {0x6666, 0x6666, 0xCCCC}, {0x3333, 0x3333, 0x6666},
    {0xFFFF, 0x5D00, 0xD700}, {0x9999, 0x0000, 0x6666}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0xFFFF, 0xCCCC},
    {0xEEEE, 0xEEEE, 0xEEEE}, {0xDDDD, 0xDDDD, 0xDDDD}, {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777}, {0x5555, 0x5555, 0x5555},
    {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222}, {0x1111, 0x1111, 0x1111}, {0xFFFF, 0xBE00, 0x9D00},
    {0xFFFF, 0xE500, 0x1800}, {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x9999, 0x9999}, {0x9C00, 0xB500, 0xFFFF},
    {0xFFFF, 0x8B00, 0xD700}, {0x6300, 0x9C00, 0x9C00}, {0xCE00, 0x8E00, 0x8E00}, {0x7000, 0x1C69, 0x4D6B},
    {0x8000, 0x3F6E, 0x394F}, {0x7657, 0x8DDD, 0x6C79}, {0x534F, 0x5900, 0x2AB8}, {0x5586, 0x8653, 0x9000},
    {0xD000, 0x8F22, 0x26B0}, {0x8E00, 0x6DBF, 0xCDDD}, {0xBDDD, 0xA37C, 0xB0C9}, {0x5EB3, 0xCDDD, 0xCDDD},
};

// Not recursive: boxcolor_setcolor must let it go before it calls boxcolor_saveprefs, which takes
// it again.
std::mutex s_lock;

// "boxcolor" index red green blue save, from the file or a message.
void receiver_boxcolor(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 4 || !argv)
        return;
    // Messages carry 8-bit components, which go into the high byte: 204 becomes 0xCC00. Higher
    // bits are masked off, so 256 counts as 0.
    auto byte = [&](long i) { return (unsigned short)((atom_getlong(argv + i) & 0xFF) << 8); };
    t_rgbcolor c{byte(1), byte(2), byte(3)};
    boxcolor_setcolor((long)atom_getlong(argv), &c, argc > 4 ? (long)atom_getlong(argv + 4) : 0);
}

} // namespace

void boxcolor_init(void)
{
    textpreferences_read(k_file, 0, 0);
}

void boxcolor_setcolor(long index, const t_rgbcolor *c, long save)
{
    // Entry 0 cannot be changed here, though box_getcolor and boxcolor_rgb2index do use it.
    if (index < 1 || index > 15 || !c)
        return;
    {
        std::lock_guard<std::mutex> g(s_lock);
        s_palette[index] = *c;
    }
    if (save)
        boxcolor_saveprefs();
}

void boxcolor_saveprefs(void)
{
    int16_t path = 0;
    if (preferences_path(nullptr, 1, &path) != 0)
        return;
    t_binbuf *b = textpreferences_open();
    if (!b)
        return;
    t_rgbcolor copy[16];
    {
        // Copied out so that the lock is not held while the preference file is built and written.
        std::lock_guard<std::mutex> g(s_lock);
        std::copy(s_palette, s_palette + 16, copy);
    }
    // Only the high byte is kept, so 0xCCCC is written as 204. The closing 0 is the save field:
    // reading the line back sets the colour without writing the file again.
    for (int i = 0; i < 16; i++)
        textpreferences_add(b, "slllll", gensym("boxcolor"), i, copy[i].red >> 8, copy[i].green >> 8,
                            copy[i].blue >> 8, 0);
    textpreferences_close(b, k_file, path);
}

void box_getcolor(t_object *, long index, t_rgbcolor *c)
{
    bug("box_getcolor: we need a simple way to do this.");
    if (!c || index < 0 || index > 15)
        return;
    std::lock_guard<std::mutex> g(s_lock);
    *c = s_palette[index];
}

long boxcolor_rgb2index(const t_rgbcolor *c)
{
    if (!c)
        return -1;
    std::lock_guard<std::mutex> g(s_lock);
    // The match is exact on all 16 bits of each component, and with duplicate colours the lowest
    // index is returned.
    for (long i = 0; i < 16; i++)
        if (s_palette[i].red == c->red && s_palette[i].green == c->green && s_palette[i].blue == c->blue)
            return i;
    return -1;
}

void palette_getcolor(t_object *, long index, t_rgbcolor *c)
{
    // The table is constant, so no lock is needed; an index outside 0 to 47 leaves *c as it was.
    if (c && index >= 0 && index < 48)
        *c = k_global[index];
}

void boxcolor_receivermethods(t_kivclass *c)
{
    class_addmethod(c, as_method(receiver_boxcolor), "boxcolor", A_GIMME, 0);
}
