// Colours: conversions between double colours and the toolkit's 8-bit
// colours, the colour helpers, colours as atoms and the setters of colour
// attributes.
#include "graphics/jgraphics_internal.h"

#include <cmath>
#include <cstring>

namespace
{
juce::uint8 channel(double v)
{
    // jlimit keeps NaN as it is; a NaN channel is taken as 0.
    if (!(v > 0))
        return 0;
    // Limited before scaling: 1.2 * 255 is 306, which would wrap to 50 in 8 bits.
    if (v > 1)
        v = 1;
    return (juce::uint8)jgraphics_roundint(v * 255.0);
}

t_jrgba via_toolkit(juce::Colour c)
{
    return jrgba_from_juce_color(c);
}
} // namespace

juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha)
{
    return juce::Colour(channel(red), channel(green), channel(blue), channel(alpha));
}

juce::Colour juce_color_from_jrgba(const t_jrgba *c)
{
    return juce_color_from_doubles(c->red, c->green, c->blue, c->alpha);
}

// The doubles come back in steps of 1/255, so a colour that passes through the toolkit is rounded:
// 0.5 cannot return exactly, since 127 gives about 0.498 and 128 about 0.502.
t_jrgba jrgba_from_juce_color(juce::Colour c)
{
    return {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0};
}

// An unknown name leaves both colours untouched, and so does a null pointer for its own colour. A
// colour flagged JCOLOR_FLAG_NOOFF leaves c2 as it was, so the caller should set a default first.
void jcolor_getjucecolors(t_symbol *name, juce::Colour *c1, juce::Colour *c2)
{
    const t_jcolor *ic = jcolor_lookup(name);
    if (!ic)
        return;
    // Truncated, not rounded, as the interface colours always were.
    auto trunc255 = [](double v) { return (juce::uint8)(v > 0 ? (int)(juce::jmin(v, 1.0) * 255.0) : 0); };
    // The float cast selects the constructor that takes alpha as a fraction from 0 to 1; the other
    // channels are bytes, with 0.5 becoming 127.
    auto truncated = [&](const t_jrgba &c) {
        return juce::Colour(trunc255(c.red), trunc255(c.green), trunc255(c.blue), (float)c.alpha);
    };
    if (c1)
        *c1 = truncated(ic->oncolor);
    if (c2 && !(ic->flags & JCOLOR_FLAG_NOOFF))
        *c2 = truncated(ic->offcolor);
}

void jrgba_set(t_jrgba *c, double red, double green, double blue, double alpha)
{
    c->red = red;
    c->green = green;
    c->blue = blue;
    c->alpha = alpha;
}

void jrgba_copy(t_jrgba *dest, const t_jrgba *src)
{
    if (dest && src)
        *dest = *src;
}

// The comparison is exact, without tolerance. A null on either side gives 0, even when both are
// null, and a NaN channel never equals itself.
long jrgba_compare(const t_jrgba *a, const t_jrgba *b)
{
    return a && b && a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

void jgraphics_clip_rgba(t_jrgba *c)
{
    for (double *v : {&c->red, &c->green, &c->blue, &c->alpha})
        *v = juce::jlimit(0.0, 1.0, *v);
}

void jgraphics_jrgba_set_brightness(t_jrgba *c, double amount)
{
    juce::Colour k = juce_color_from_jrgba(c);
    // The sign picks the direction, and the negation hands darker() a positive amount. An amount
    // of 0 goes to darker(0), which only leaves the rounding to 8 bits.
    k = amount > 0 ? k.brighter((float)amount) : k.darker((float)-amount);
    *c = via_toolkit(k);
}

const char *jgraphics_jrgba_tohexstring(const t_jrgba *c, long includealpha)
{
    // Room for 8 digits and the ending zero. The buffer is shared by all calls, so a caller must
    // copy the text before the next one. Opaque red gives FFFF0000 with alpha, which comes first,
    // and FF0000 without.
    static char s_hex[9];
    juce::String text = juce_color_from_jrgba(c).toDisplayString(includealpha != 0).toUpperCase();
    std::strncpy(s_hex, text.toRawUTF8(), sizeof s_hex - 1);
    s_hex[sizeof s_hex - 1] = 0;
    return s_hex;
}

t_jrgba jgraphics_jrgba_contrasting(const t_jrgba *c, double amount)
{
    return via_toolkit(juce_color_from_jrgba(c).contrasting((float)amount));
}

t_jrgba jgraphics_jrgba_contrastwith(const t_jrgba *c1, const t_jrgba *c2)
{
    return via_toolkit(juce::Colour::contrasting(juce_color_from_jrgba(c1), juce_color_from_jrgba(c2)));
}

t_jrgba jgraphics_jrgba_darker(const t_jrgba *c, double amount)
{
    return via_toolkit(juce_color_from_jrgba(c).darker((float)amount));
}

t_jrgba jgraphics_jrgba_brighter(const t_jrgba *c, double amount)
{
    return via_toolkit(juce_color_from_jrgba(c).brighter((float)amount));
}

t_jrgba jgraphics_jrgba_overlay(const t_jrgba *base, const t_jrgba *overlay)
{
    // A fully transparent overlay returns the base exactly, without the 8-bit rounding of the
    // toolkit path.
    if (overlay->alpha == 0)
        return *base;
    return via_toolkit(juce_color_from_jrgba(base).overlaidWith(juce_color_from_jrgba(overlay)));
}

t_jrgba jgraphics_jrgba_interpolate(const t_jrgba *c1, const t_jrgba *c2, double proportion)
{
    return via_toolkit(
        juce_color_from_jrgba(c1).interpolatedWith(juce_color_from_jrgba(c2), (float)proportion));
}

t_jrgba jgraphics_jrgba_fromhsb(double hue, double saturation, double brightness, double alpha)
{
    return via_toolkit(juce::Colour::fromHSV((float)hue, (float)saturation, (float)brightness, (float)alpha));
}

void jgraphics_jrgba_gethsb(const t_jrgba *c, double *hue, double *saturation, double *brightness)
{
    float h, s, b;
    juce_color_from_jrgba(c).getHSB(h, s, b);
    *hue = h;
    *saturation = s;
    *brightness = b;
}

// The caller provides room for four atoms; they are written in the order atoms_to_jrgba reads.
void jrgba_to_atoms(const t_jrgba *c, t_atom *atoms)
{
    atom_setfloat(atoms, c->red);
    atom_setfloat(atoms + 1, c->green);
    atom_setfloat(atoms + 2, c->blue);
    atom_setfloat(atoms + 3, c->alpha);
}

// Three atoms give an opaque colour and atoms after the fourth are ignored. With fewer than three
// the call fails and leaves c as it was.
t_kiv_err atoms_to_jrgba(long count, const t_atom *atoms, t_jrgba *c)
{
    if (count < 3 || !atoms || !c)
        return -1;
    c->red = atom_getfloat(atoms);
    c->green = atom_getfloat(atoms + 1);
    c->blue = atom_getfloat(atoms + 2);
    c->alpha = count != 3 ? atom_getfloat(atoms + 3) : 1.0;
    return 0;
}

t_kiv_err object_attr_getjrgba(void *x, t_symbol *attrname, t_jrgba *c)
{
    long count = 0;
    t_atom *atoms = nullptr;
    // The null pointer and zero count let the getter supply the atoms, which are released below.
    // On an error c is not written.
    long err = object_attr_getvalueof((t_object *)x, attrname, &count, &atoms);
    if (err)
        return err;
    // Values the attribute does not have stay 0, alpha included.
    double v[4] = {0, 0, 0, 0};
    for (long i = 0; i < 4 && i < count; i++)
        v[i] = atom_getfloat(atoms + i);
    jrgba_set(c, v[0], v[1], v[2], v[3]);
    sysmem_freeptr(atoms);
    return 0;
}

t_kiv_err object_attr_setjrgba(void *x, t_symbol *attrname, const t_jrgba *c)
{
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array((t_object *)x, attrname, 4, v);
}

// A colour takes one of two ways: if the attribute has an alias naming a styled attribute of x,
// the atoms are passed on to that one unchanged; otherwise they are written straight into the
// object.
t_kiv_err jgraphics_attr_setrgba(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    if (!attr)
        return 0;
    t_symbol *alias = object_attr_getsym(attr, gensym("alias"));
    if (x && alias && alias != gensym("")) {
        t_object *other = object_attr_get(x, alias);
        if (other && object_attr_get(other, gensym("style")))
            return object_attr_setvalueof(x, alias, argc, argv);
    }
    // An offset of 0 means there is no field to write, and the call still returns 0.
    long offset = (long)(intptr_t)object_method(attr, gensym("getoffset"));
    if (!x || !offset)
        return 0;
    // Missing values come from here: the atoms 0.5 0.2 give 0.5, 0.2, 0, 1, and no atoms at all
    // give opaque black.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < 4 && i < argc; i++)
        v[i] = atom_getfloat(argv + i);
    // The field at this offset must be four doubles in a row: red, green, blue, alpha.
    std::memcpy((char *)x + offset, v, sizeof v);
    return 0;
}

t_kiv_err jgraphics_attr_setrgb_alias(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    t_atom atoms[4];
    // This setter takes integers from 0 to 255: 255 128 0 becomes 1, about 0.502 and 0. A missing
    // value is 0, and 300 is limited to 1.
    for (long i = 0; i < 3; i++) {
        double v = i < argc ? atom_getlong(argv + i) / 255.0 : 0.0;
        atom_setfloat(atoms + i, juce::jlimit(0.0, 1.0, v));
    }
    atom_setfloat(atoms + 3, 1.0);
    t_symbol *stylealias = attr ? object_attr_getsym(attr, gensym("stylealias")) : nullptr;
    // An alias that is empty or reads "attrname" counts as none. Symbols are unique, so comparing
    // pointers is enough.
    if (stylealias && stylealias != gensym("") && stylealias != gensym("attrname"))
        return object_attr_setvalueof(x, stylealias, 4, atoms);
    return jgraphics_attr_setrgba(x, attr, 4, atoms);
}
