// The flat box accessors external objects use: thin wrappers that read or
// write one attribute through the attribute layer, so that setters,
// notifications and undo run as if the attribute had been set by message.

#include "model/boxes/jbox_internal.h"
#include "model/fixed_symbol.h"

#include <cstdio>
#include <cstring>

namespace
{

// Must stay larger than any count asked of get_numbers, which is 2 or 4 here. With a room of
// exactly n, a longer value could not be told from a fitting one.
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
    // Goes in as the room available and is compared below as the number of atoms read.
    long ac = k_read_room;
    t_atom *av = room;
    const long e = object_attr_getvalueof(x, name, &ac, &av);
    if (e != 0) {
        // A getter may have replaced av before it failed, so this path frees it too, but never the
        // array on the stack.
        if (av && av != room)
            sysmem_freeptr(av);
        return e;
    }
    // Stays -1 unless the count matches: asking for 4 from an attribute that holds 2 values leaves
    // ac at 2, skips the copy and keeps out as it was.
    t_kiv_err r = -1;
    if (ac == n && av) {
        for (long i = 0; i < n; i++)
            out[i] = atom_getfloat(av + i);
        r = 0;
    }
    // Runs after the values are copied out, and also when the count was wrong, since the getter's
    // array is ours to free either way.
    if (av && av != room)
        sysmem_freeptr(av);
    return r;
}

// Takes at most 4 numbers, the size of av; callers here pass 2 or 4, and a longer value would need
// a larger array.
t_kiv_err set_numbers(t_object *x, t_symbol *name, const double *v, long n)
{
    if (!x || !name || !v)
        return -1;
    t_atom av[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(av + i, v[i]);
    return object_attr_setvalueof(x, name, n, av);
}

// Reads into a local array first, so *r keeps its old contents on failure. The order x, y, width,
// height must match that of set_rect.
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

// The null test has to come before the array is built, because that reads through r.
t_kiv_err set_rect(t_object *x, t_symbol *name, const t_rect *r)
{
    if (!r)
        return -1;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return set_numbers(x, name, v, 4);
}

// Neither a nor b is checked, so callers must pass real addresses; the pair macro tests its struct
// pointer first. Unlike get_rect, it turns every read error into -1.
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

// Shared by positions and sizes, since both are attributes of two numbers.
t_kiv_err set_pair(t_object *x, t_symbol *name, double a, double b)
{
    const double v[2] = {a, b};
    return set_numbers(x, name, v, 2);
}

// A null box reads as 0, which the caller can't tell from a flag that is off.
char get_flag(t_object *x, t_symbol *name)
{
    return x ? static_cast<char>(object_attr_getchar(x, name)) : 0;
}

// Returns -1 for a null box, otherwise the attribute layer's own result.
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

// The text must not be null. The copy includes the terminating null and comes from sysmem_newptr,
// so replace_text can later release it with sysmem_freeptr. Returns null when memory runs out.
char *copy_text(const char *text)
{
    const size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(sysmem_newptr(static_cast<long>(n)));
    if (p)
        memcpy(p, text, n);
    return p;
}

// Sets the presentation value, then, when that succeeds, the patching one.
t_kiv_err set_pairs(t_object *x, t_symbol *presentation, t_symbol *patching, double a, double b)
{
    // When only the second write fails, the caller gets its error while the presentation value has
    // already been set.
    const t_kiv_err e = set_pair(x, presentation, a, b);
    return e ? e : set_pair(x, patching, a, b);
}

// The box's own text, or the empty text when it has none.
const char *text_or_empty(const char *text, char *empty)
{
    if (text)
        return text;
    // Written on each use, so the shared buffer reads as empty whatever was put in it before.
    empty[0] = '\0';
    return empty;
}

// Keeps a copy of text (nothing for null) in *slot; out of memory, the old
// text stays.
void replace_text(char **slot, const char *text)
{
    // Copied before the old text is freed, so text may point into *slot itself, as when a string
    // from jbox_get_annotation is passed straight back to jbox_set_annotation.
    char *copy = text ? copy_text(text) : nullptr;
    if (text && !copy)
        return;
    if (*slot)
        sysmem_freeptr(*slot);
    *slot = copy;
}

// The text macro builds these names from the field, s_empty_ plus hint or annotation, so they must
// change together with the fields they serve.
char s_empty_hint[1] = "";
char s_empty_annotation[1] = "";

} // namespace

// The accessors that only read or write the box attribute of their name.
#define KIV_JBOX_GETTER(type, read, name)                                                                    \
    type jbox_get_##name(t_object *box)                                                                      \
    {                                                                                                        \
        return read(box, JP_SYM(#name));                                                                     \
    }
// The attribute's symbol is made from the macro argument's spelling. A misspelt name would
// therefore still compile and ask for another attribute, unlike the rect and pair macros below,
// where the name must be a member of jbox_syms().
#define KIV_JBOX_FLAG_ACCESSORS(name)                                                                        \
    KIV_JBOX_GETTER(char, get_flag, name)                                                                    \
    t_kiv_err jbox_set_##name(t_object *box, char on)                                                        \
    {                                                                                                        \
        return set_flag(box, JP_SYM(#name), on);                                                             \
    }
// Both directions return the attribute layer's error, or -1 for a null box or rect.
#define KIV_JBOX_RECT_ACCESSORS(name)                                                                        \
    t_kiv_err jbox_get_##name(t_object *box, t_rect *rect)                                                   \
    {                                                                                                        \
        return get_rect(box, jbox_syms().name, rect);                                                        \
    }                                                                                                        \
    t_kiv_err jbox_set_##name(t_object *box, const t_rect *rect)                                             \
    {                                                                                                        \
        return set_rect(box, jbox_syms().name, rect);                                                        \
    }
// A position (x, y) or a size (width, height).
#define KIV_JBOX_PAIR_ACCESSORS(name, type, a, b)                                                            \
    t_kiv_err jbox_get_##name(t_object *box, type *p)                                                        \
    {                                                                                                        \
        return p ? get_pair(box, jbox_syms().name, &p->a, &p->b) : -1;                                       \
    }                                                                                                        \
    t_kiv_err jbox_set_##name(t_object *box, const type *p)                                                  \
    {                                                                                                        \
        return p ? set_pair(box, jbox_syms().name, p->a, p->b) : -1;                                         \
    }

// Reads the presentation rect only when the view has its presentation attribute set; a null view
// means the patching rect.
t_kiv_err jbox_get_rect_for_view(t_object *box, t_object *patcherview, t_rect *rect)
{
    const bool pres = patcherview && object_attr_getchar(patcherview, jbox_syms().presentation);
    return get_rect(box, pres ? jbox_syms().presentation_rect : jbox_syms().patching_rect, rect);
}

// Makes the same choice as jbox_get_rect_for_view, so a rect read for a view and written back for
// it lands in the same attribute, provided the view has not changed mode in between.
t_kiv_err jbox_set_rect_for_view(t_object *box, t_object *patcherview, const t_rect *rect)
{
    const bool pres = patcherview && object_attr_getchar(patcherview, jbox_syms().presentation);
    return set_rect(box, pres ? jbox_syms().presentation_rect : jbox_syms().patching_rect, rect);
}

// The name must be that of an attribute with exactly four numbers; any other count gives -1 and
// leaves rect alone.
t_kiv_err jbox_get_rect_for_sym(t_object *box, t_symbol *name, t_rect *rect)
{
    return get_rect(box, name, rect);
}

// The name goes to the attribute layer as given, with no test that it stands for a rect.
t_kiv_err jbox_set_rect_for_sym(t_object *box, t_symbol *name, const t_rect *rect)
{
    return set_rect(box, name, rect);
}

KIV_JBOX_RECT_ACCESSORS(patching_rect)
KIV_JBOX_RECT_ACCESSORS(presentation_rect)

t_kiv_err jbox_set_rect(t_object *box, const t_rect *rect)
{
    // Presentation first, and patching only if that succeeds, the same order as set_pairs. A null
    // rect or box already fails here, so nothing is written.
    const t_kiv_err e = set_rect(box, jbox_syms().presentation_rect, rect);
    return e ? e : set_rect(box, jbox_syms().patching_rect, rect);
}

// Sets the position in both modes at once; the pair accessors below change one mode only. The null
// test guards the reads of pt->x and pt->y.
t_kiv_err jbox_set_position(t_object *box, const t_pt *pt)
{
    return pt ? set_pairs(box, jbox_syms().presentation_position, jbox_syms().patching_position, pt->x, pt->y)
              : -1;
}

KIV_JBOX_PAIR_ACCESSORS(patching_position, t_pt, x, y)
KIV_JBOX_PAIR_ACCESSORS(presentation_position, t_pt, x, y)

t_kiv_err jbox_set_size(t_object *box, const t_size *size)
{
    // Goes through set_pairs like jbox_set_position, so the position attributes are not written
    // here.
    return size ? set_pairs(box, jbox_syms().presentation_size, jbox_syms().patching_size, size->width,
                            size->height)
                : -1;
}

KIV_JBOX_PAIR_ACCESSORS(patching_size, t_size, width, height)
KIV_JBOX_PAIR_ACCESSORS(presentation_size, t_size, width, height)

KIV_JBOX_GETTER(t_symbol *, get_sym, kivclass)

t_object *jbox_get_object(t_object *box)
{
    // Asks jbox_getobject directly instead of reading an attribute, unlike the generated getters
    // around it.
    return jbox_getobject(box);
}

KIV_JBOX_GETTER(t_object *, get_obj, patcher)
KIV_JBOX_FLAG_ACCESSORS(hidden)
KIV_JBOX_GETTER(t_symbol *, get_sym, fontname)

t_kiv_err jbox_set_fontname(t_object *box, t_symbol *name)
{
    // A null box gives -1; the name is passed on unchecked, null included.
    return box ? object_attr_setsym(box, JP_SYM("fontname"), name) : -1;
}

double jbox_get_fontsize(t_object *box)
{
    // The 0 stands for a null box, so callers that divide or scale by the size should test the box
    // first.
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
    // The four numbers are red, green, blue, alpha, the order jbox_set_color writes; changing it
    // in one place alone would swap channels.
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

KIV_JBOX_GETTER(t_symbol *, get_sym, hint)
KIV_JBOX_GETTER(t_object *, get_obj, nextobject)
KIV_JBOX_GETTER(t_object *, get_obj, prevobject)
KIV_JBOX_GETTER(t_symbol *, get_sym, varname)

t_kiv_err jbox_set_varname(t_object *box, t_symbol *name)
{
    // Written through the attribute layer rather than into the varname field, so the attribute's
    // setter runs.
    return box ? object_attr_setsym(box, JP_SYM("varname"), name) : -1;
}

// Flags expanded with the getter macro alone get no setter here; those expanded with the flag
// macro get both.
KIV_JBOX_GETTER(t_symbol *, get_sym, id)
KIV_JBOX_GETTER(char, get_flag, canhilite)
KIV_JBOX_FLAG_ACCESSORS(background)
KIV_JBOX_FLAG_ACCESSORS(ignoreclick)
KIV_JBOX_GETTER(char, get_flag, drawfirstin)
KIV_JBOX_GETTER(char, get_flag, drawinlast)
KIV_JBOX_FLAG_ACCESSORS(outline)
KIV_JBOX_GETTER(char, get_flag, growy)
KIV_JBOX_GETTER(char, get_flag, growboth)
KIV_JBOX_GETTER(char, get_flag, nogrow)
KIV_JBOX_FLAG_ACCESSORS(mousedragdelta)
KIV_JBOX_GETTER(t_object *, get_obj, textfield)
KIV_JBOX_GETTER(char, get_flag, presentation)

// ---------------------------------------------------------------- with behaviour of their own

// A text the box owns: copied in, and handed out as the empty text when the
// box has none.
#define KIV_JBOX_TEXT_ACCESSORS(name, field)                                                                 \
    const char *jbox_get_##name(t_object *box)                                                               \
    {                                                                                                        \
        t_jbox *b = jbox_cast(box);                                                                          \
        return text_or_empty(b ? b->field : nullptr, s_empty_##field);                                       \
    }                                                                                                        \
    void jbox_set_##name(t_object *box, const char *text)                                                    \
    {                                                                                                        \
        if (t_jbox *b = jbox_cast(box))                                                                      \
            replace_text(&b->field, text);                                                                   \
    }
KIV_JBOX_TEXT_ACCESSORS(hintstring, hint)
KIV_JBOX_TEXT_ACCESSORS(annotation, annotation)
#undef KIV_JBOX_GETTER
#undef KIV_JBOX_FLAG_ACCESSORS
#undef KIV_JBOX_RECT_ACCESSORS
#undef KIV_JBOX_PAIR_ACCESSORS
#undef KIV_JBOX_TEXT_ACCESSORS

char jbox_get_hinttrack(t_object *)
{
    // Kept callable for externals that still link to it: it posts an error and answers 0 whatever
    // the box is.
    error("jbox_get_hintrack: no longer supported");
    return 0;
}

t_kiv_err jbox_set_hinttrack(t_object *, char hinttrack)
{
    // Turning it off succeeds silently, since it is never on; any other value posts the error and
    // returns -1.
    if (static_cast<unsigned char>(hinttrack) == 0)
        return 0;
    error("jbox_set_hintrack: no longer supported");
    return -1;
}

// Asks the box itself, by sending it the understands message with the selector as its one
// argument, and reduces the answer to 0 or 1.
long jbox_get_understanding(t_object *box, t_symbol *selector)
{
    if (!box || !selector)
        return 0;
    t_atom a, rv;
    atom_setsym(&a, selector);
    // Preset so that a method that succeeds without filling in a result counts as a no.
    atom_setlong(&rv, 0);
    if (object_method_typed(box, jbox_syms().understands, 1, &a, &rv) != 0)
        return 0;
    // Only a nonzero integer is a yes; an answer of float 1.0 gives 0.
    return (atom_gettype(&rv) == A_LONG && atom_getlong(&rv) != 0) ? 1 : 0;
}

t_object *jbox_get_autocompletion(t_object *box)
{
    if (!box)
        return nullptr;
    long n = 0;
    t_atom *pref = nullptr;
    // Off only when the preference could be read and its first atom is 0. A missing or empty
    // preference leaves autocompletion on.
    const bool off =
        preferences_getatoms("autocompletion", &n, &pref) == 0 && n > 0 && pref && !atom_getlong(pref);
    // Freed only after the first atom has been examined above, and whether or not the read
    // succeeded.
    if (pref)
        sysmem_freeptr(pref);
    if (off)
        return nullptr;
    // Only a method of the box's own class counts.
    t_kivclass *c = object_class(box);
    if (!c || !class_method(c, jbox_syms().autocompletion))
        return nullptr;
    // Remains null, and is returned as such, if the method stores nothing.
    t_object *out = nullptr;
    object_method(box, jbox_syms().autocompletion, &out);
    return out;
}

void jbox_set_prototypename(t_object *box, t_symbol *name)
{
    // Stored straight into the box, without the attribute layer. A null name becomes the empty
    // symbol, so the field is never set to null from here.
    if (box)
        jbox_cast(box)->prototypename = name ? name : jbox_syms().empty;
}

t_object *jbox_get_dragtarget(t_object *box, char flag)
{
    if (!box)
        return nullptr;
    // The box's dragtarget method has the last word, even when it returns null; jbox_getobject is
    // used only when there is no such method.
    if (method fn = zgetfn(box, jbox_syms().dragtarget))
        return static_cast<t_object *>(
            jbox_fn<void *(*)(t_object *, long)>(fn)(box, static_cast<unsigned char>(flag)));
    // Without a method of its own, the box offers the same object that jbox_get_object returns.
    return jbox_getobject(box);
}
