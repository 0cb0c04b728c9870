// The flat box accessors external objects use: thin wrappers that read or
// write one attribute through the attribute layer, so that setters,
// notifications and undo run as if the attribute had been set by message.

#include "model/fixed_symbol.h"
#include "model/boxes/jbox_internal.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr long k_read_room = 16;

// Reads n numbers of the attribute (n below k_read_room). The read's own error, -1 for another
// count; out written only on success.
t_kiv_err get_numbers(t_object *x, t_symbol *name, double *out, long n)
{
    if (!x || !name || !out)
        return -1;
    // Read into an array of our own, with room beyond n so that a longer
    // value still shows as the wrong count; a getter that makes its own
    // array anyway hands that back instead.
    t_atom room[k_read_room];
    long ac = k_read_room;
    t_atom *av = room;
    const long e = object_attr_getvalueof(x, name, &ac, &av);
    if (e != 0) {
        if (av && av != room)
            sysmem_freeptr(av);
        return e;
    }
    t_kiv_err r = -1;
    if (ac == n && av) {
        for (long i = 0; i < n; i++)
            out[i] = atom_getfloat(av + i);
        r = 0;
    }
    if (av && av != room)
        sysmem_freeptr(av);
    return r;
}

t_kiv_err set_numbers(t_object *x, t_symbol *name, const double *v, long n)
{
    if (!x || !name || !v)
        return -1;
    t_atom av[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(av + i, v[i]);
    return object_attr_setvalueof(x, name, n, av);
}

t_kiv_err get_rect(t_object *x, t_symbol *name, t_rect *r)
{
    if (!r)
        return -1;
    double v[4];
    const t_kiv_err e = get_numbers(x, name, v, 4);
    if (e == 0)
        *r = {v[0], v[1], v[2], v[3]};
    return e;
}

t_kiv_err set_rect(t_object *x, t_symbol *name, const t_rect *r)
{
    if (!r)
        return -1;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return set_numbers(x, name, v, 4);
}

t_kiv_err get_pair(t_object *x, t_symbol *name, double *a, double *b)
{
    double v[2];
    const t_kiv_err e = get_numbers(x, name, v, 2);
    if (e != 0)
        return -1;
    *a = v[0];
    *b = v[1];
    return 0;
}

t_kiv_err set_pair(t_object *x, t_symbol *name, double a, double b)
{
    const double v[2] = {a, b};
    return set_numbers(x, name, v, 2);
}

char get_flag(t_object *x, t_symbol *name)
{
    return x ? static_cast<char>(object_attr_getchar(x, name)) : 0;
}

t_kiv_err set_flag(t_object *x, t_symbol *name, char v)
{
    return x ? object_attr_setchar(x, name, v) : -1;
}

t_symbol *get_sym(t_object *x, t_symbol *name)
{
    return x ? object_attr_getsym(x, name) : nullptr;
}

t_object *get_obj(t_object *x, t_symbol *name)
{
    return x ? object_attr_getobj(x, name) : nullptr;
}

char *copy_text(const char *text)
{
    const size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(sysmem_newptr(static_cast<long>(n)));
    if (p)
        memcpy(p, text, n);
    return p;
}

char s_empty_hint[1] = "";
char s_empty_annotation[1] = "";

} // namespace

t_kiv_err jbox_get_rect_for_view(t_object *box, t_object *patcherview, t_rect *rect)
{
    const bool pres = patcherview && object_attr_getchar(patcherview, jbox_syms().presentation);
    return get_rect(box, pres ? jbox_syms().presentation_rect : jbox_syms().patching_rect, rect);
}

t_kiv_err jbox_set_rect_for_view(t_object *box, t_object *patcherview, const t_rect *rect)
{
    const bool pres = patcherview && object_attr_getchar(patcherview, jbox_syms().presentation);
    return set_rect(box, pres ? jbox_syms().presentation_rect : jbox_syms().patching_rect, rect);
}

t_kiv_err jbox_get_rect_for_sym(t_object *box, t_symbol *name, t_rect *rect)
{
    return get_rect(box, name, rect);
}

t_kiv_err jbox_set_rect_for_sym(t_object *box, t_symbol *name, const t_rect *rect)
{
    return set_rect(box, name, rect);
}

t_kiv_err jbox_get_patching_rect(t_object *box, t_rect *rect)
{
    return get_rect(box, jbox_syms().patching_rect, rect);
}

t_kiv_err jbox_set_patching_rect(t_object *box, const t_rect *rect)
{
    return set_rect(box, jbox_syms().patching_rect, rect);
}

t_kiv_err jbox_get_presentation_rect(t_object *box, t_rect *rect)
{
    return get_rect(box, jbox_syms().presentation_rect, rect);
}

t_kiv_err jbox_set_presentation_rect(t_object *box, const t_rect *rect)
{
    return set_rect(box, jbox_syms().presentation_rect, rect);
}

t_kiv_err jbox_set_rect(t_object *box, const t_rect *rect)
{
    const t_kiv_err e = set_rect(box, jbox_syms().presentation_rect, rect);
    return e ? e : set_rect(box, jbox_syms().patching_rect, rect);
}

t_kiv_err jbox_set_position(t_object *box, const t_pt *pt)
{
    if (!pt)
        return -1;
    const t_kiv_err e = set_pair(box, jbox_syms().presentation_position, pt->x, pt->y);
    return e ? e : set_pair(box, jbox_syms().patching_position, pt->x, pt->y);
}

t_kiv_err jbox_get_patching_position(t_object *box, t_pt *pt)
{
    return pt ? get_pair(box, jbox_syms().patching_position, &pt->x, &pt->y) : -1;
}

t_kiv_err jbox_set_patching_position(t_object *box, const t_pt *pt)
{
    return pt ? set_pair(box, jbox_syms().patching_position, pt->x, pt->y) : -1;
}

t_kiv_err jbox_get_presentation_position(t_object *box, t_pt *pt)
{
    return pt ? get_pair(box, jbox_syms().presentation_position, &pt->x, &pt->y) : -1;
}

t_kiv_err jbox_set_presentation_position(t_object *box, const t_pt *pt)
{
    return pt ? set_pair(box, jbox_syms().presentation_position, pt->x, pt->y) : -1;
}

t_kiv_err jbox_set_size(t_object *box, const t_size *size)
{
    if (!size)
        return -1;
    const t_kiv_err e = set_pair(box, jbox_syms().presentation_size, size->width, size->height);
    return e ? e : set_pair(box, jbox_syms().patching_size, size->width, size->height);
}

t_kiv_err jbox_get_patching_size(t_object *box, t_size *size)
{
    return size ? get_pair(box, jbox_syms().patching_size, &size->width, &size->height) : -1;
}

t_kiv_err jbox_set_patching_size(t_object *box, const t_size *size)
{
    return size ? set_pair(box, jbox_syms().patching_size, size->width, size->height) : -1;
}

t_kiv_err jbox_get_presentation_size(t_object *box, t_size *size)
{
    return size ? get_pair(box, jbox_syms().presentation_size, &size->width, &size->height) : -1;
}

t_kiv_err jbox_set_presentation_size(t_object *box, const t_size *size)
{
    return size ? set_pair(box, jbox_syms().presentation_size, size->width, size->height) : -1;
}

t_symbol *jbox_get_kivclass(t_object *box)
{
    return get_sym(box, JP_SYM("kivclass"));
}

t_object *jbox_get_object(t_object *box)
{
    return jbox_getobject(box);
}

t_object *jbox_get_patcher(t_object *box)
{
    return get_obj(box, JP_SYM("patcher"));
}

char jbox_get_hidden(t_object *box)
{
    return get_flag(box, JP_SYM("hidden"));
}

t_kiv_err jbox_set_hidden(t_object *box, char hidden)
{
    return set_flag(box, JP_SYM("hidden"), hidden);
}

t_symbol *jbox_get_fontname(t_object *box)
{
    return get_sym(box, JP_SYM("fontname"));
}

t_kiv_err jbox_set_fontname(t_object *box, t_symbol *name)
{
    return box ? object_attr_setsym(box, JP_SYM("fontname"), name) : -1;
}

double jbox_get_fontsize(t_object *box)
{
    return box ? object_attr_getfloat(box, JP_SYM("fontsize")) : 0;
}

t_kiv_err jbox_set_fontsize(t_object *box, double size)
{
    return box ? object_attr_setfloat(box, JP_SYM("fontsize"), size) : -1;
}

t_kiv_err jbox_get_color(t_object *box, t_jrgba *color)
{
    if (!color)
        return -1;
    double v[4];
    const t_kiv_err e = get_numbers(box, jbox_syms().color, v, 4);
    if (e == 0)
        *color = {v[0], v[1], v[2], v[3]};
    return e;
}

t_kiv_err jbox_set_color(t_object *box, const t_jrgba *color)
{
    if (!box || !color)
        return -1;
    const double v[4] = {color->red, color->green, color->blue, color->alpha};
    return set_numbers(box, jbox_syms().color, v, 4);
}

t_symbol *jbox_get_hint(t_object *box)
{
    return get_sym(box, JP_SYM("hint"));
}

t_object *jbox_get_nextobject(t_object *box)
{
    return get_obj(box, JP_SYM("nextobject"));
}

t_object *jbox_get_prevobject(t_object *box)
{
    return get_obj(box, JP_SYM("prevobject"));
}

t_symbol *jbox_get_varname(t_object *box)
{
    return get_sym(box, JP_SYM("varname"));
}

t_kiv_err jbox_set_varname(t_object *box, t_symbol *name)
{
    return box ? object_attr_setsym(box, JP_SYM("varname"), name) : -1;
}

t_symbol *jbox_get_id(t_object *box)
{
    return get_sym(box, JP_SYM("id"));
}

char jbox_get_canhilite(t_object *box)
{
    return get_flag(box, JP_SYM("canhilite"));
}

char jbox_get_background(t_object *box)
{
    return get_flag(box, JP_SYM("background"));
}

t_kiv_err jbox_set_background(t_object *box, char background)
{
    return set_flag(box, JP_SYM("background"), background);
}

char jbox_get_ignoreclick(t_object *box)
{
    return get_flag(box, JP_SYM("ignoreclick"));
}

t_kiv_err jbox_set_ignoreclick(t_object *box, char ignoreclick)
{
    return set_flag(box, JP_SYM("ignoreclick"), ignoreclick);
}

char jbox_get_drawfirstin(t_object *box)
{
    return get_flag(box, JP_SYM("drawfirstin"));
}

char jbox_get_drawinlast(t_object *box)
{
    return get_flag(box, JP_SYM("drawinlast"));
}

char jbox_get_outline(t_object *box)
{
    return get_flag(box, JP_SYM("outline"));
}

t_kiv_err jbox_set_outline(t_object *box, char outline)
{
    return set_flag(box, JP_SYM("outline"), outline);
}

char jbox_get_growy(t_object *box)
{
    return get_flag(box, JP_SYM("growy"));
}

char jbox_get_growboth(t_object *box)
{
    return get_flag(box, JP_SYM("growboth"));
}

char jbox_get_nogrow(t_object *box)
{
    return get_flag(box, JP_SYM("nogrow"));
}

char jbox_get_mousedragdelta(t_object *box)
{
    return get_flag(box, JP_SYM("mousedragdelta"));
}

t_kiv_err jbox_set_mousedragdelta(t_object *box, char on)
{
    return set_flag(box, JP_SYM("mousedragdelta"), on);
}

t_object *jbox_get_textfield(t_object *box)
{
    return get_obj(box, JP_SYM("textfield"));
}

char jbox_get_presentation(t_object *box)
{
    return get_flag(box, JP_SYM("presentation"));
}

// ---------------------------------------------------------------- with behaviour of their own

const char *jbox_get_hintstring(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (b && b->hint)
        return b->hint;
    s_empty_hint[0] = '\0';
    return s_empty_hint;
}

void jbox_set_hintstring(t_object *box, const char *text)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    char *copy = text ? copy_text(text) : nullptr;
    if (text && !copy)
        return; // out of memory: the old hint stays
    if (b->hint)
        sysmem_freeptr(b->hint);
    b->hint = copy;
}

const char *jbox_get_annotation(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (b && b->annotation)
        return b->annotation;
    s_empty_annotation[0] = '\0';
    return s_empty_annotation;
}

void jbox_set_annotation(t_object *box, const char *text)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    char *copy = text ? copy_text(text) : nullptr;
    if (text && !copy)
        return;
    if (b->annotation)
        sysmem_freeptr(b->annotation);
    b->annotation = copy;
}

char jbox_get_hinttrack(t_object *)
{
    error("jbox_get_hintrack: no longer supported");
    return 0;
}

t_kiv_err jbox_set_hinttrack(t_object *, char hinttrack)
{
    if (static_cast<unsigned char>(hinttrack) == 0)
        return 0;
    error("jbox_set_hintrack: no longer supported");
    return -1;
}

long jbox_get_understanding(t_object *box, t_symbol *selector)
{
    if (!box || !selector)
        return 0;
    t_atom a, rv;
    atom_setsym(&a, selector);
    atom_setlong(&rv, 0);
    if (object_method_typed(box, jbox_syms().understands, 1, &a, &rv) != 0)
        return 0;
    return (atom_gettype(&rv) == A_LONG && atom_getlong(&rv) != 0) ? 1 : 0;
}

t_object *jbox_get_autocompletion(t_object *box)
{
    if (!box)
        return nullptr;
    long n = 0;
    t_atom *pref = nullptr;
    const bool off =
        preferences_getatoms("autocompletion", &n, &pref) == 0 && n > 0 && pref && !atom_getlong(pref);
    if (pref)
        sysmem_freeptr(pref);
    if (off)
        return nullptr;
    // Only a method of the box's own class counts.
    t_kivclass *c = object_class(box);
    if (!c || !class_method(c, jbox_syms().autocompletion))
        return nullptr;
    t_object *out = nullptr;
    object_method(box, jbox_syms().autocompletion, &out);
    return out;
}

void jbox_set_prototypename(t_object *box, t_symbol *name)
{
    if (box)
        jbox_cast(box)->prototypename = name ? name : jbox_syms().empty;
}

t_object *jbox_get_dragtarget(t_object *box, char flag)
{
    if (!box)
        return nullptr;
    if (method fn = zgetfn(box, jbox_syms().dragtarget))
        return static_cast<t_object *>(
            jbox_fn<void *(*)(t_object *, long)>(fn)(box, static_cast<unsigned char>(flag)));
    return jbox_getobject(box);
}
