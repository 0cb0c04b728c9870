// The flat accessors of patchers, and the helpers for attributes of several
// numbers (colours, rectangles, points, sizes) that every accessor family
// shares. Each accessor goes through the attribute layer, so that setters,
// notifications and undo run as they do for a message.

#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_syms.h"

#include <atomic>

namespace
{

// Looks the text up on every call, for names that have no ps_ symbol here.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Reads n numbers of the attribute into out, which is written only when the
// attribute holds exactly n. 0, the read's error, or -1.
t_kiv_err get_numbers(t_object *obj, t_symbol *name, long n, double *out)
{
    // Room for four values, whatever the form: a point read from a
    // rectangle is the wrong count, not a failed read.
    t_atom buffer[4];
    // Goes in as the room in the buffer and comes back as the number of values, which is then
    // compared with n. Asking for 2 numbers of an attribute that holds a rectangle gives 4 here
    // and so -1.
    long ac = 4;
    t_atom *av = buffer;
    const long err = object_attr_getvalueof(obj, name, &ac, &av);
    t_kiv_err result = 0;
    if (err != 0)
        result = static_cast<t_kiv_err>(err);
    else if (ac != n || !av)
        result = -1;
    else
        for (long i = 0; i < n; i++)
            if (atom_gettype(av + i) != A_FLOAT && atom_gettype(av + i) != A_LONG)
                result = -1;
    // Copied in a second pass, after every atom has proved to be a number: a symbol in the last
    // place must not leave out half written.
    if (result == 0)
        for (long i = 0; i < n; i++)
            out[i] = atom_getfloat(av + i);
    // The read may have pointed av at memory of its own, which is then ours to free. This runs
    // after the failures above too, which is why they set result instead of returning.
    if (av && av != buffer)
        sysmem_freeptr(av);
    return result;
}

// Sends the values as float atoms, whatever number type the attribute keeps. n must not exceed 4,
// the size of the array; the callers here pass 2 or 4.
t_kiv_err set_numbers(t_object *obj, t_symbol *name, long n, const double *v)
{
    t_atom av[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(av + i, v[i]);
    return static_cast<t_kiv_err>(object_attr_setvalueof(obj, name, n, av));
}

// An unchecked cast: callers test jpatcher_is_patcher first, since any other object would be read
// at the wrong offsets.
t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

// The last number handed out by jpatcher_inc_kivsendcontext; 0 means none yet.
std::atomic<long> s_kivsendcontext{0};

} // namespace

// ---------------------------------------------------------------- several numbers

t_kiv_err object_attr_getcolor(t_object *obj, t_symbol *name, t_jrgba *color)
{
    if (!color)
        return -1;
    double v[4];
    // Read into a local array first, so the caller's colour keeps its old value when the read
    // fails. The rectangle, point and size getters work the same way.
    const t_kiv_err err = get_numbers(obj, name, 4, v);
    if (err == 0)
        *color = {v[0], v[1], v[2], v[3]};
    return err;
}

t_kiv_err object_attr_setcolor(t_object *obj, t_symbol *name, const t_jrgba *color)
{
    if (!obj || !color)
        return -1;
    const double v[4] = {color->red, color->green, color->blue, color->alpha};
    return set_numbers(obj, name, 4, v);
}

t_kiv_err object_attr_get_rect(t_object *obj, t_symbol *name, t_rect *rect)
{
    if (!obj || !name || !rect)
        return -1;
    double v[4];
    const t_kiv_err err = get_numbers(obj, name, 4, v);
    if (err == 0)
        *rect = {v[0], v[1], v[2], v[3]};
    return err;
}

t_kiv_err object_attr_set_rect(t_object *obj, t_symbol *name, const t_rect *rect)
{
    if (!obj || !name || !rect)
        return -1;
    const double v[4] = {rect->x, rect->y, rect->width, rect->height};
    return set_numbers(obj, name, 4, v);
}

t_kiv_err object_attr_set_xywh(t_object *obj, t_symbol *name, double x, double y, double width, double height)
{
    const t_rect r = {x, y, width, height};
    return object_attr_set_rect(obj, name, &r);
}

t_kiv_err object_attr_getpt(t_object *obj, t_symbol *name, t_pt *pt)
{
    if (!obj || !name || !pt)
        return -1;
    double v[2];
    const t_kiv_err err = get_numbers(obj, name, 2, v);
    if (err == 0)
        *pt = {v[0], v[1]};
    return err;
}

t_kiv_err object_attr_setpt(t_object *obj, t_symbol *name, const t_pt *pt)
{
    if (!obj || !name || !pt)
        return -1;
    const double v[2] = {pt->x, pt->y};
    return set_numbers(obj, name, 2, v);
}

t_kiv_err object_attr_getsize(t_object *obj, t_symbol *name, t_size *size)
{
    if (!obj || !name || !size)
        return -1;
    double v[2];
    const t_kiv_err err = get_numbers(obj, name, 2, v);
    if (err == 0)
        *size = {v[0], v[1]};
    return err;
}

t_kiv_err object_attr_setsize(t_object *obj, t_symbol *name, const t_size *size)
{
    if (!obj || !name || !size)
        return -1;
    const double v[2] = {size->width, size->height};
    return set_numbers(obj, name, 2, v);
}

// Takes the first four atoms and ignores further ones, unlike the getters, which insist on the
// exact count. With fewer than four the colour stays as it was.
t_kiv_err jrgba_attr_set(t_jrgba *color, long argc, t_atom *argv)
{
    if (!color || argc < 4 || !argv)
        return -1;
    *color = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    return 0;
}

// ---------------------------------------------------------------- patchers

char jpatcher_is_patcher(void *obj)
{
    // Symbols are unique for each text, so comparing pointers compares names. The lookup by text
    // covers calls made while ps_jpatcher is still null. Null objects answer 0.
    return obj && object_classname(obj) == (ps_jpatcher ? ps_jpatcher : sym("jpatcher"));
}

t_object *jpatcher_get_box(t_object *p)
{
    return object_attr_getobj(p, ps_box);
}

// Tries three sources in turn and returns the first box found: the box attribute, the object
// stored in the obex under ps_hashbox, and last the creation box. The later ones serve a patcher
// whose attribute does not give its box yet.
t_object *jpatcher_get_box_loadsafe(t_object *p)
{
    if (!p)
        return nullptr;
    if (t_object *box = jpatcher_get_box(p))
        return box;
    t_object *box = nullptr;
    if (object_obex_lookup(p, ps_hashbox, &box) == 0 && box)
        return box;
    // The creation box is asked for only once the class is known, because jp casts without
    // checking.
    return jpatcher_is_patcher(p) ? jpatcher_creationbox(jp(p)) : nullptr;
}

char jpatcher_get_noedit(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, ps_noedit));
}

t_object *jpatcher_get_collective(t_object *p)
{
    return object_attr_getobj(p, ps_collective);
}

long jpatcher_get_count(t_object *p)
{
    return object_attr_getlong(p, ps_count);
}

char jpatcher_get_locked(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, ps_locked));
}

t_kiv_err jpatcher_set_locked(t_object *p, char locked)
{
    // The attribute is set first, and its error is returned with the field untouched. On success
    // any nonzero flag is stored as 1, so a locked value of 5 reads back from the record as 1.
    const auto err = static_cast<t_kiv_err>(object_attr_setchar(p, ps_locked, locked));
    // The attribute is read-only to messages (the views lock through their
    // own message); the patcher's own state is stored here so that the
    // setter never reports a change it did not make.
    if (err == 0 && jpatcher_is_patcher(p))
        jp(p)->locked = locked != 0;
    return err;
}

char jpatcher_get_presentation(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, ps_presentation));
}

t_kiv_err jpatcher_set_presentation(t_object *p, char presentation)
{
    // Relies on the attribute alone, where jpatcher_set_locked also writes the record.
    return static_cast<t_kiv_err>(object_attr_setchar(p, ps_presentation, presentation));
}

t_object *jpatcher_get_firstobject(t_object *p)
{
    return object_attr_getobj(p, ps_firstobject);
}

t_object *jpatcher_get_lastobject(t_object *p)
{
    return object_attr_getobj(p, ps_lastobject);
}

t_object *jpatcher_get_firstline(t_object *p)
{
    return object_attr_getobj(p, ps_firstline);
}

t_object *jpatcher_get_firstview(t_object *p)
{
    return object_attr_getobj(p, ps_firstview);
}

t_symbol *jpatcher_get_title(t_object *p)
{
    return object_attr_getsym(p, ps_title);
}

t_kiv_err jpatcher_set_title(t_object *p, t_symbol *title)
{
    return static_cast<t_kiv_err>(object_attr_setsym(p, ps_title, title));
}

t_symbol *jpatcher_get_name(t_object *p)
{
    return object_attr_getsym(p, ps_name);
}

t_symbol *jpatcher_get_filepath(t_object *p)
{
    return object_attr_getsym(p, ps_filepath);
}

t_symbol *jpatcher_get_filename(t_object *p)
{
    return object_attr_getsym(p, ps_filename);
}

char jpatcher_get_dirty(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, ps_dirty));
}

t_kiv_err jpatcher_set_dirty(t_object *p, char dirty)
{
    return static_cast<t_kiv_err>(object_attr_setchar(p, ps_dirty, dirty));
}

char jpatcher_get_bglocked(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, ps_bglocked));
}

t_kiv_err jpatcher_get_bgcolor(t_object *p, t_jrgba *color)
{
    // The background colour here is the locked_bgcolor attribute, not the bgcolor field of the
    // record's style colours. The colour used while editing has its own getter below.
    return object_attr_getcolor(p, ps_locked_bgcolor, color);
}

t_kiv_err jpatcher_set_bgcolor(t_object *p, const t_jrgba *color)
{
    return object_attr_setcolor(p, ps_locked_bgcolor, color);
}

t_kiv_err jpatcher_get_editing_bgcolor(t_object *p, t_jrgba *color)
{
    return object_attr_getcolor(p, ps_editing_bgcolor, color);
}

// Either pointer may be null when the caller wants only one of the spacings. Both numbers are read
// before either is stored, and every read error comes back as -1.
t_kiv_err jpatcher_get_gridsize(t_object *p, double *x, double *y)
{
    if (!p)
        return -1;
    double v[2];
    if (get_numbers(p, ps_gridsize, 2, v) != 0)
        return -1;
    if (x)
        *x = v[0];
    if (y)
        *y = v[1];
    return 0;
}

t_kiv_err jpatcher_set_gridsize(t_object *p, double x, double y)
{
    if (!p)
        return -1;
    const double v[2] = {x, y};
    return set_numbers(p, ps_gridsize, 2, v);
}

t_object *jpatcher_get_controller(t_object *p)
{
    return object_attr_getobj(p, ps_controller);
}

t_object *jpatcher_get_parentpatcher(t_object *p)
{
    // Asks the patcher function directly instead of reading an attribute, as the top patcher's
    // getter below does.
    return jpatcher_getparentpatcher(p);
}

t_object *jpatcher_get_toppatcher(t_object *p)
{
    return object_attr_getobj(p, ps_toppatcher);
}

t_symbol *jpatcher_get_kivclass(t_object *p)
{
    return object_attr_getsym(p, ps_kivclass);
}

t_symbol *jpatcher_get_parentclass(t_object *p)
{
    return object_attr_getsym(p, ps_parentclass);
}

t_kiv_err jpatcher_get_rect(t_object *p, t_rect *rect)
{
    return object_attr_get_rect(p, ps_rect, rect);
}

t_kiv_err jpatcher_set_rect(t_object *p, const t_rect *rect)
{
    return object_attr_set_rect(p, ps_rect, rect);
}

// Reads the attribute "defrect", which is separate from the "rect" that jpatcher_get_rect reads;
// setting one through these accessors does not name the other.
t_kiv_err jpatcher_get_defrect(t_object *p, t_rect *rect)
{
    return object_attr_get_rect(p, sym("defrect"), rect);
}

t_kiv_err jpatcher_set_defrect(t_object *p, const t_rect *rect)
{
    return object_attr_set_rect(p, sym("defrect"), rect);
}

t_symbol *jpatcher_get_default_fontname(t_object *p)
{
    return object_attr_getsym(p, ps_fontname);
}

float jpatcher_get_default_fontsize(t_object *p)
{
    // Narrowed from the double that the record keeps, so a size such as 12.1 comes back rounded to
    // float precision.
    return static_cast<float>(object_attr_getfloat(p, ps_fontsize));
}

long jpatcher_get_default_fontface(t_object *p)
{
    return object_attr_getlong(p, ps_fontface);
}

char jpatcher_get_imprint(t_object *p)
{
    return static_cast<char>(object_attr_getchar(p, sym("imprint")));
}

long jpatcher_get_fileversion(t_object *p)
{
    // Keeps the low eight bits as a signed number: 1 stays 1, while 255 would come back as -1.
    return static_cast<signed char>(object_attr_getlong(p, sym("fileversion")));
}

long jpatcher_get_currentfileversion(void)
{
    // A constant that depends on no patcher, unlike jpatcher_get_fileversion, which reads the
    // version one patcher carries.
    return 1;
}

char jpatcher_get_outletsdisabled(t_object *p)
{
    // Read straight from the record, without the attribute layer; an object that is not a patcher
    // answers 0.
    return jpatcher_is_patcher(p) ? jp(p)->outletsdisabled : 0;
}

void jpatcher_set_outletsdisabled(t_object *p, char flag)
{
    // Stored as given, with no attribute set and so no notification from here. Other objects, null
    // included, are ignored silently.
    if (jpatcher_is_patcher(p))
        jp(p)->outletsdisabled = flag;
}

char jpatcher_is_box_namespace(t_object *p)
{
    t_symbol *ns = object_attr_getsym(p, ps_classnamespace);
    // A missing or empty namespace counts as "box", so patchers that name none are treated as
    // ordinary ones. The null test must come first, as the next one reads the name.
    return !ns || !*ns->name || ns == ps_box;
}

long jpatcher_inc_kivsendcontext(void)
{
    // Returns the value after the increment, so the first call gives 1. The counter is atomic:
    // calls from two threads at once get different numbers.
    return ++s_kivsendcontext;
}
