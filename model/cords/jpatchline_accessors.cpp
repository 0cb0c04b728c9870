// The flat accessors of patch cords, probes, patcher views and text fields
// (each reads or writes one named attribute, so that setters and
// notifications run as if set by message), the dictionary helpers for
// colours, rectangles and points, the box colour palette, document-version
// helpers, help openers kept for external objects, and two small services.

#include "model/cords/jpatchline_internal.h"
#include "model/patcher/docs_seams.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Turns names into interned symbols, on which the rest is built: gensym gives the same pointer for
// the same text, so symbols can be compared with ==. An accessor hands its object and attribute
// name to a helper of this namespace or straight to an object_attr_ call, and a missing object is
// answered with 0, null or -1 before that call is made. The dictionary helpers go through atoms
// instead, and the help openers try one source after another until one answers 0.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

char get_flag(t_object *o, const char *name)
{
    return o ? static_cast<char>(object_attr_getlong(o, sym(name))) : 0;
}

t_kiv_err set_flag(t_object *o, const char *name, char c)
{
    return o ? static_cast<t_kiv_err>(object_attr_setchar(o, sym(name), c)) : -1;
}

t_kiv_err get_colour(t_object *o, const char *name, t_jrgba *c)
{
    if (!o || !c)
        return -1;
    double v[4];
    const long n = object_attr_getdouble_array(o, sym(name), 4, v);
    if (n < 3)
        return -1;
    *c = {v[0], v[1], v[2], n >= 4 ? v[3] : 1.0};
    return 0;
}

t_kiv_err set_colour(t_object *o, const char *name, const t_jrgba *c)
{
    if (!o || !c)
        return -1;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return static_cast<t_kiv_err>(object_attr_setdouble_array(o, sym(name), 4, v));
}

// Reads the n numbers of the attribute into the places of out that are not
// null: the read's own error, -1 for another count.
t_kiv_err get_numbers(t_object *o, const char *name, double *const *out, long n)
{
    if (!o)
        return -1;
    // With a zero count and a null pointer object_attr_getvalueof allocates the atoms itself, so
    // they belong to this function and have to be freed on the error path as well as at the end.
    long ac = 0;
    t_atom *av = nullptr;
    const long err = object_attr_getvalueof(o, sym(name), &ac, &av);
    if (err) {
        sysmem_freeptr(av);
        return static_cast<t_kiv_err>(err);
    }
    t_kiv_err r = -1;
    // The count has to match exactly: an attribute of three numbers fails a request for two with
    // -1 and writes nothing, whereas get_dict_numbers accepts surplus numbers.
    if (ac == n) {
        for (long i = 0; i < n; i++)
            if (out[i])
                *out[i] = atom_getfloat(av + i);
        r = 0;
    }
    sysmem_freeptr(av);
    return r;
}

// Either pointer may be null: get_numbers skips that place and still delivers the other number.
t_kiv_err get_two(t_object *o, const char *name, double *a, double *b)
{
    double *const out[2] = {a, b};
    return get_numbers(o, name, out, 2);
}

t_object *get_object(t_object *o, const char *name)
{
    return o ? object_attr_getobj(o, sym(name)) : nullptr;
}

// The first n numbers of the dictionary's entry into out: the lookup's own
// error, -1 for fewer numbers or no out.
t_kiv_err get_dict_numbers(t_dictionary *d, t_symbol *key, double *out, long n)
{
    long ac = 0;
    t_atom *av = nullptr;
    // A null dictionary leaves by the same way as a failed lookup, with -1. The atoms are only
    // read here and not freed, in contrast to those of get_numbers.
    const t_kiv_err err = d ? dictionary_getatoms(d, key, &ac, &av) : -1;
    if (err)
        return err;
    // Surplus numbers are ignored, so five atoms satisfy a request for four. A null out is turned
    // away here as well, which the rectangle and point getters use to report a missing target.
    if (ac < n || !out)
        return -1;
    for (long i = 0; i < n; i++)
        out[i] = atom_getfloat(av + i);
    return 0;
}

// Stores n numbers (n at most 4) as the dictionary's entry.
t_kiv_err append_dict_numbers(t_dictionary *d, t_symbol *key, const double *v, long n)
{
    if (!d || !key)
        return -2;
    t_atom av[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(av + i, v[i]);
    return dictionary_appendatoms(d, key, n, av);
}

// Sixteen rows of red, green and blue, each from 0 to 255. Callers count colours from 1, so row 0
// belongs to index 1 and row 15 to index 16.
const unsigned char k_palette[16][3] = {{255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
                                        {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
                                        {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
                                        {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};

// The document being read: the dictionary held by the thing of "#PD".
t_dictionary *reading_document()
{
    // Asked for every box of a document being read: the names are made once.
    static t_symbol *const s_pd = sym("#PD");
    // Interned, so the class test below is a pointer comparison. Only a thing that passes it is
    // cast, since the symbol may be bound to nothing or to an object of another class.
    static t_symbol *const s_dictionary = sym("dictionary");
    t_object *thing = s_pd->thing;
    if (thing && object_classname(thing) == s_dictionary)
        return reinterpret_cast<t_dictionary *>(thing);
    return nullptr;
}

} // namespace

// The getter and setter of a flag, number or colour attribute of the same
// name (a cord's colour is kept as "patchlinecolor"). Without an object a
// getter answers 0 and a setter -1.
#define KIV_OBJECT_GETTER(prefix, name)                                                                      \
    t_object *prefix##_get_##name(t_object *o)                                                               \
    {                                                                                                        \
        return get_object(o, #name);                                                                         \
    }
// The name serves twice, pasted into the function's name and quoted as the attribute's:
// KIV_FLAG_GETTER(jpatchline, pending) makes jpatchline_get_pending, which reads "pending".
// Renaming the argument therefore changes both the function that callers link to and the attribute
// it reads.
#define KIV_FLAG_GETTER(prefix, name)                                                                        \
    char prefix##_get_##name(t_object *o)                                                                    \
    {                                                                                                        \
        return get_flag(o, #name);                                                                           \
    }
#define KIV_FLAG_ACCESSORS(prefix, name)                                                                     \
    KIV_FLAG_GETTER(prefix, name)                                                                            \
    t_kiv_err prefix##_set_##name(t_object *o, char c)                                                       \
    {                                                                                                        \
        return set_flag(o, #name, c);                                                                        \
    }
#define KIV_LONG_GETTER(prefix, name)                                                                        \
    long prefix##_get_##name(t_object *o)                                                                    \
    {                                                                                                        \
        return o ? object_attr_getlong(o, sym(#name)) : 0;                                                   \
    }
#define KIV_LONG_ACCESSORS(prefix, name)                                                                     \
    KIV_LONG_GETTER(prefix, name)                                                                            \
    t_kiv_err prefix##_set_##name(t_object *o, long v)                                                       \
    {                                                                                                        \
        return o ? static_cast<t_kiv_err>(object_attr_setlong(o, sym(#name), v)) : -1;                       \
    }
// The getter's 0 for a missing object looks like any other number, so a caller that divides by a
// zoom factor has to check the view first.
#define KIV_FLOAT_ACCESSORS(prefix, name)                                                                    \
    double prefix##_get_##name(t_object *o)                                                                  \
    {                                                                                                        \
        return o ? object_attr_getfloat(o, sym(#name)) : 0;                                                  \
    }                                                                                                        \
    t_kiv_err prefix##_set_##name(t_object *o, double d)                                                     \
    {                                                                                                        \
        return o ? static_cast<t_kiv_err>(object_attr_setfloat(o, sym(#name), d)) : -1;                      \
    }
// Takes the attribute's text apart from the name, since the two can differ. Unlike the other
// getters made here, this one returns an error code and delivers through prgba, so a colour that
// could not be read is not mistaken for black.
#define KIV_COLOUR_ACCESSORS(prefix, name, attr)                                                             \
    t_kiv_err prefix##_get_##name(t_object *o, t_jrgba *prgba)                                               \
    {                                                                                                        \
        return get_colour(o, attr, prgba);                                                                   \
    }                                                                                                        \
    t_kiv_err prefix##_set_##name(t_object *o, t_jrgba *prgba)                                               \
    {                                                                                                        \
        return set_colour(o, attr, prgba);                                                                   \
    }

// ---------------------------------------------------------------- cords

t_kiv_err jpatchline_get_startpoint(t_object *l, double *x, double *y)
{
    return get_two(l, "startpoint", x, y);
}

t_kiv_err jpatchline_get_endpoint(t_object *l, double *x, double *y)
{
    return get_two(l, "endpoint", x, y);
}

// The midpoint count, the pending flag and the boxes and numbers at the ends have getters only.
// The ends change through jpatchline_completeconnection and the renumbering functions, which also
// report the change to the boxes' cord index; a bare attribute setter here would invite callers to
// go round that.
KIV_LONG_GETTER(jpatchline, nummidpoints)
KIV_FLAG_GETTER(jpatchline, pending)
KIV_FLAG_ACCESSORS(jpatchline, hidden)
// The cord's colour attribute is "patchlinecolor": it has no "color".
KIV_COLOUR_ACCESSORS(jpatchline, color, "patchlinecolor")
KIV_OBJECT_GETTER(jpatchline, box1)
KIV_LONG_GETTER(jpatchline, outletnum)
KIV_OBJECT_GETTER(jpatchline, box2)
KIV_LONG_GETTER(jpatchline, inletnum)
KIV_FLOAT_ACCESSORS(jpatchline, straightthresh)
KIV_FLAG_ACCESSORS(jpatchline, straightstart)
KIV_FLAG_ACCESSORS(jpatchline, straightend)

t_object *jpatchline_get_nextline(t_object *l)
{
    // The order is that of the patcher's own list of cords, so the walk needs the cord's patcher;
    // a cord outside a patcher has no successor. Since the lookup starts from the cord itself,
    // fetch the next one before freeing the current one.
    auto *x = reinterpret_cast<t_jpatchline *>(l);
    if (!x || !x->patcher || !x->patcher->lines)
        return nullptr;
    void *next = nullptr;
    if (linklist_next(x->patcher->lines, x, &next) != 0)
        return nullptr;
    return static_cast<t_object *>(next);
}

KIV_OBJECT_GETTER(jpatchline, wiretap)
KIV_LONG_GETTER(wiretap, id)
KIV_LONG_ACCESSORS(wiretap, flags)

// ---------------------------------------------------------------- patcher views

KIV_FLAG_ACCESSORS(patcherview, visible)
KIV_FLAG_ACCESSORS(patcherview, presentation)
KIV_FLAG_ACCESSORS(patcherview, locked)

t_kiv_err patcherview_get_rect(t_object *pv, t_rect *pr)
{
    if (!pv || !pr)
        return -1;
    double v[4];
    // All four numbers or nothing: v has no starting values, so it is copied only after a count of
    // 4, and otherwise *pr stays as it was.
    if (object_attr_getdouble_array(pv, sym("rect"), 4, v) != 4)
        return -1;
    *pr = {v[0], v[1], v[2], v[3]};
    return 0;
}

t_kiv_err patcherview_set_rect(t_object *pv, t_rect *pr)
{
    if (!pv || !pr)
        return -1;
    const double v[4] = {pr->x, pr->y, pr->width, pr->height};
    return static_cast<t_kiv_err>(object_attr_setdouble_array(pv, sym("rect"), 4, v));
}

// Of these only the zoom factor can be set. The patcher, the next view and the top view are links
// to follow, null when there is no view to ask.
KIV_FLOAT_ACCESSORS(patcherview, zoomfactor)
KIV_OBJECT_GETTER(patcherview, nextview)
KIV_OBJECT_GETTER(patcherview, patcher)
KIV_OBJECT_GETTER(patcherview, topview)

void patcherview_canvas_to_screen(t_object *pv, double cx, double cy, long *sx, long *sy)
{
    // The method is called through a pointer of its own type, because doubles and pointers must be
    // passed just as the receiver takes them. A change of the view method's parameters has to be
    // repeated here.
    typedef void (*fn_t)(t_object *, double, double, long *, long *);
    // Without a view, or with one that lacks the method, sx and sy keep the caller's values, so
    // they should be set before the call.
    if (method m = pv ? zgetfn(pv, sym("canvastoscreen")) : nullptr)
        reinterpret_cast<fn_t>(reinterpret_cast<void (*)()>(m))(pv, cx, cy, sx, sy);
}

void patcherview_screen_to_canvas(t_object *pv, long sx, long sy, double *cx, double *cy)
{
    typedef void (*fn_t)(t_object *, long, long, double *, double *);
    if (method m = pv ? zgetfn(pv, sym("screentocanvas")) : nullptr)
        reinterpret_cast<fn_t>(reinterpret_cast<void (*)()>(m))(pv, sx, sy, cx, cy);
}

// ---------------------------------------------------------------- text fields

KIV_OBJECT_GETTER(textfield, owner)
KIV_COLOUR_ACCESSORS(textfield, textcolor, "textcolor")
KIV_COLOUR_ACCESSORS(textfield, bgcolor, "bgcolor")

t_kiv_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright,
                                    double *pbottom)
{
    // The order left, top, right, bottom is the one the setter writes. A caller interested in one
    // margin can pass null for the other three.
    double *const out[4] = {pleft, ptop, pright, pbottom};
    return get_numbers(tf, "textmargins", out, 4);
}

t_kiv_err textfield_set_textmargins(t_object *tf, double left, double top, double right, double bottom)
{
    if (!tf)
        return -1;
    const double v[4] = {left, top, right, bottom};
    return static_cast<t_kiv_err>(object_attr_setdouble_array(tf, sym("textmargins"), 4, v));
}

KIV_FLAG_ACCESSORS(textfield, editonclick)
KIV_FLAG_ACCESSORS(textfield, selectallonedit)
KIV_FLAG_ACCESSORS(textfield, noactivate)
KIV_FLAG_ACCESSORS(textfield, readonly)
KIV_FLAG_ACCESSORS(textfield, wordwrap)
KIV_FLAG_ACCESSORS(textfield, useellipsis)
KIV_FLAG_ACCESSORS(textfield, autoscroll)
KIV_FLAG_ACCESSORS(textfield, wantsreturn)
KIV_FLAG_ACCESSORS(textfield, wantstab)
KIV_FLAG_ACCESSORS(textfield, underline)
KIV_FLAG_ACCESSORS(textfield, justification)
KIV_FLAG_ACCESSORS(textfield, autofixwidth)
#undef KIV_OBJECT_GETTER
#undef KIV_FLAG_GETTER
#undef KIV_FLAG_ACCESSORS
#undef KIV_LONG_GETTER
#undef KIV_LONG_ACCESSORS
#undef KIV_FLOAT_ACCESSORS
#undef KIV_COLOUR_ACCESSORS

t_symbol *textfield_get_emptytext(t_object *tf)
{
    return tf ? object_attr_getsym(tf, sym("emptytext")) : nullptr;
}

t_kiv_err textfield_set_emptytext(t_object *tf, t_symbol *txt)
{
    return tf ? static_cast<t_kiv_err>(object_attr_setsym(tf, sym("emptytext"), txt)) : -1;
}

// ---------------------------------------------------------------- dictionary helpers

void jrgbatoatoms(t_jrgba *c, t_atom *atoms)
{
    if (!c || !atoms)
        return;
    atom_setfloat(atoms, c->red);
    atom_setfloat(atoms + 1, c->green);
    atom_setfloat(atoms + 2, c->blue);
    atom_setfloat(atoms + 3, c->alpha);
}

t_kiv_err dictionary_appendjrgba(t_dictionary *d, t_symbol *key, t_jrgba *c)
{
    if (!d || !key || !c)
        return -2;
    t_atom av[4];
    jrgbatoatoms(c, av);
    return dictionary_appendatoms(d, key, 4, av);
}

void atomstojrgba(long argc, t_atom *argv, t_jrgba *c)
{
    if (!c)
        return;
    // Missing components fall back to these values: two atoms 0.5 0.25 give {0.5, 0.25, 0, 1}, and
    // no atoms give opaque black. Atoms after the fourth are ignored.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4 && argv; i++)
        v[i] = atom_getfloat(argv + i);
    // Fewer than four atoms: the alpha stays opaque.
    if (argc < 4)
        v[3] = 1;
    *c = {v[0], v[1], v[2], v[3]};
}

t_kiv_err dictionary_getdefjrgba(t_dictionary *d, t_symbol *key, t_jrgba *c, t_jrgba *def)
{
    if (!c)
        return -2;
    long ac = 0;
    t_atom *av = nullptr;
    const t_kiv_err err = d ? dictionary_getatoms(d, key, &ac, &av) : -1;
    if (err == 0) {
        atomstojrgba(ac, av, c);
        return 0;
    }
    // The default comes together with an error, so c is usable although the result is not 0. Only
    // a failed lookup leads here: an entry that is found but too short is completed by
    // atomstojrgba and answers 0.
    if (def)
        *c = *def;
    return err ? err : -1;
}

t_kiv_err dictionary_gettrect(t_dictionary *d, t_symbol *key, t_rect *rect)
{
    double v[4];
    // A null rect is passed on as a null out, which get_dict_numbers answers with an error, so the
    // assignment below is not reached without a target.
    const t_kiv_err err = get_dict_numbers(d, key, rect ? v : nullptr, 4);
    if (err == 0)
        *rect = {v[0], v[1], v[2], v[3]};
    return err;
}

t_kiv_err dictionary_appendtrect(t_dictionary *d, t_symbol *key, t_rect *rect)
{
    if (!rect)
        return -2;
    const double v[4] = {rect->x, rect->y, rect->width, rect->height};
    return append_dict_numbers(d, key, v, 4);
}

t_kiv_err dictionary_gettpt(t_dictionary *d, t_symbol *key, t_pt *pt)
{
    double v[2];
    // Two numbers are enough, so a rectangle's entry read as a point gives its x and y.
    const t_kiv_err err = get_dict_numbers(d, key, pt ? v : nullptr, 2);
    if (err == 0)
        *pt = {v[0], v[1]};
    return err;
}

t_kiv_err dictionary_appendtpt(t_dictionary *d, t_symbol *key, t_pt *pt)
{
    if (!pt)
        return -2;
    const double v[2] = {pt->x, pt->y};
    return append_dict_numbers(d, key, v, 2);
}

// ---------------------------------------------------------------- palettes

void set_jrgba_from_boxcolor_index(long index, t_jrgba *c)
{
    if (!c)
        return;
    // Zero, negative numbers and anything over 16 become index 1, the white of the first row,
    // which keeps the table access in bounds. Index 2 gives 204/255 = 0.8, 156/255 = about 0.61
    // and 97/255 = about 0.38, with an alpha of 1.
    if (index < 1 || index > 16)
        index = 1;
    const unsigned char *e = k_palette[index - 1];
    *c = {e[0] / 255.0, e[1] / 255.0, e[2] / 255.0, 1.0};
}

void set_jrgba_from_palette_index(short index, t_jrgba *c)
{
    if (!c)
        return;
    // Palette components have 16 bits, hence the division by 65535 and not 255. rgb starts as
    // black, which is the result if palette_getcolor writes nothing.
    t_rgbcolor rgb = {0, 0, 0};
    palette_getcolor(nullptr, index, &rgb);
    *c = {rgb.red / 65535.0, rgb.green / 65535.0, rgb.blue / 65535.0, 1.0};
}

short get_boxcolor_index_from_jrgba(t_jrgba *c)
{
    if (!c)
        return 0;
    // Rounds to the nearest 16-bit value and clamps before the cast, because converting a double
    // outside the target's range is undefined. 0.5 gives 32767.5 + 0.5 = 32768; 1.0 gives 65535.5,
    // which is clamped to 65535.
    auto to16 = [](double v) {
        const double s = v * 65535 + 0.5;
        return static_cast<unsigned short>(s < 0 ? 0 : (s > 65535 ? 65535 : s));
    };
    // The alpha plays no part in the match, so a transparent and an opaque red get the same index.
    const t_rgbcolor rgb = {to16(c->red), to16(c->green), to16(c->blue)};
    return static_cast<short>(boxcolor_rgb2index(&rgb));
}

// ---------------------------------------------------------------- document versions

long jpatcher_dictionary_modernui(t_dictionary *d)
{
    if (!d)
        d = reading_document();
    // No document at all counts as modern and answers 1, whereas a document without an
    // "appversion" dictionary answers 0.
    if (!d)
        return 1;
    // Asked once for every box of a document being read.
    static t_symbol *const s_appversion = sym("appversion");
    static t_symbol *const s_modernui = sym("modernui");
    t_object *app = nullptr;
    if (dictionary_getdictionary(d, s_appversion, &app) != 0 || !app)
        return 0;
    // Starts at 0 because the lookup's result is not examined: if it writes nothing, the answer is
    // 0.
    t_atom_long v = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(app), s_modernui, &v);
    return static_cast<long>(v);
}

long jpatcher_dictionary_version(void)
{
    // The major number of the document being read comes first. Without a document, or with one
    // that lacks either entry, the running program's own version is used.
    if (t_dictionary *d = reading_document()) {
        t_object *app = nullptr;
        t_atom_long major = 0;
        if (dictionary_getdictionary(d, sym("appversion"), &app) == 0 && app &&
            dictionary_getlong(reinterpret_cast<t_dictionary *>(app), sym("major"), &major) == 0)
            return static_cast<long>(major);
    }
    // Takes bits 8 to 11: a value of 0x512 shifted right by 8 is 5, and 5 & 0xF stays 5.
    return (kivversion() >> 8) & 0xF;
}

t_dictionary *jpatcher_fallback_version(void)
{
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("major"), 5);
    dictionary_appendlong(d, sym("minor"), 0);
    dictionary_appendlong(d, sym("revision"), 0);
    dictionary_appendsym(d, sym("architecture"), sym("x86"));
    return d;
}

// ---------------------------------------------------------------- help and reference openers

t_kiv_err openhelp(t_object *, const char *)
{
    return -1;
}

t_kiv_err openrefpage(const char *)
{
    return -1;
}

void openrefbar(t_object *) {}

void object_openquery(t_object *) {}

// The box of an object held in a patcher, or null.
static t_object *box_of(t_object *obj)
{
    t_object *box = nullptr;
    object_obex_lookup(obj, sym("#B"), &box);
    return box;
}

// Help opens the class's help patcher where one ships; otherwise it shows
// the reference made from the class, with the box's inlets and outlets.
void object_openhelp(t_object *obj)
{
    if (!obj)
        return;
    char help[1025] = "", tab[256] = "";
    docsseam_gethelpfilename(obj, help, sizeof help);
    docsseam_gethelpfiletab(obj, tab, sizeof tab);
    t_symbol *name = object_classname(obj);
    // Paired with eventcontext_end below; a return added between the two would leave the context
    // open.
    eventcontext_begin(12, EVENTCONTEXT_VARIANT_NONE, nullptr, obj);
    // Each step runs only if the one before it failed: the class's help patcher, then the
    // reference with this object's box, then classname_openhelp, which tries both again without a
    // box and ends in the error message. A missing or empty class name skips all three.
    if (name && name->name[0] && docsseam_showhelp(name) != 0 &&
        docsseam_showreference(name, box_of(obj)) != 0)
        classname_openhelp(name->name);
    eventcontext_end();
}

void classname_openhelp(const char *name)
{
    if (!name)
        return;
    // An answer of 0 means shown, and || stops at the first success, so the reference is only a
    // fallback and the error below appears when both have failed.
    if (docsseam_showhelp(sym(name)) == 0 || docsseam_showreference(sym(name), nullptr) == 0)
        return;
    char help[1025] = "";
    if (!nametab_helpname(help, sym(name)) || !help[0])
        std::snprintf(help, sizeof help, "%s", name);
    (void)nametab_helptab(sym(name));
    object_error(nullptr, str_tr("no help file found for %s"), help);
}

void object_openrefpage(t_object *obj)
{
    if (!obj)
        return;
    char page[1025] = "";
    docsseam_getrefpagefilename(obj, page, sizeof page);
    t_symbol *name = object_classname(obj);
    // The box goes along while the object is known. The fallback by class name repeats the request
    // without one and reports the failure.
    if (name && name->name[0] && docsseam_showreference(name, box_of(obj)) != 0)
        classname_openrefpage(name->name);
}

void classname_openrefpage(const char *name)
{
    if (!name)
        return;
    (void)docsseam_refpage_objname2objname(sym(name));
    if (docsseam_showreference(sym(name), nullptr) != 0)
        object_error(nullptr, str_tr("no reference found for %s"), name);
}

void classname_openrefpage_ext(t_symbol *name_space, const char *name)
{
    if (!name)
        return;
    std::string filed = docsseam_refpage_objname2objname(sym(name))->name;
    if (name_space && name_space != sym("box")) {
        const char *prefix = name_space == sym("dsp.vek")   ? "vek_dsp_"
                             : name_space == sym("vzt.vek") ? "vek_vzt_"
                                                            : "vek_common_";
        filed = prefix + filed;
    }
    (void)filed;
}

void classname_openquery(const char *name)
{
    if (!name)
        return;
    std::string enc;
    static const char hex[] = "0123456789ABCDEF";
    // The bytes are taken as unsigned, so that ch >> 4 is an index from 0 to 15 for bytes above
    // 127 too. Letters, digits and - _ . ~ stay as they are; a space (0x20) becomes %20, and the
    // two UTF-8 bytes C3 A9 become %C3%A9.
    for (const unsigned char ch : std::string(name)) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.' || ch == '~') {
            enc += static_cast<char>(ch);
        } else {
            enc += '%';
            enc += hex[ch >> 4];
            enc += hex[ch & 15];
        }
    }
    docsseam_unibrowser_search(enc.c_str());
}

// ---------------------------------------------------------------- other services

long jclipboard_datatypes(void)
{
    t_object *clip = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
    if (!clip)
        return 0;
    // The clipboard object exists for this one question. The method's pointer-sized result is a
    // plain number, not an address, so it can be returned after the object is freed.
    const long types = static_cast<long>(reinterpret_cast<intptr_t>(object_method(clip, sym("datatypes"))));
    object_free(clip);
    return types;
}

const char *systemfontname(void)
{
    t_symbol *s = preferences_getsystemfontname();
    return quotestring(s ? s->name : "");
}

t_symbol *systemfontsym(void)
{
    t_symbol *s = preferences_getsystemfontname();
    return s ? s : sym("");
}
