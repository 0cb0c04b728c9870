// The hub's answers: queries by index over the indexed parameters, queries
// by long name, focus and selection for the host's device, the device
// state bits, mapping mode and the queries of the parameter query object.
// Messages that carry a double are called directly (found with zgetfn),
// since untyped calls carry pointer-sized words only.

#include "params/param_api.h"
#include "params/param_hub_internal.h"

#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_traverse.h"
#include "kernel/platform/host_device.h"

#include <cstring>

using namespace params;

namespace
{

// The indexed parameter at index i of the current view, or null.
t_param_object *at(t_param_hub *x, long i)
{
    // A view whose count is still negative answers null for every index, because any i from 0 up
    // is already at or past it. The size is tested separately, since count and the vector are two
    // fields and only the size bounds the access. No gathering happens here: a query by index sees
    // the view as it stands.
    t_hub_data *v = x->st->current;
    if (!v || i < 0 || i >= v->count || size_t(i) >= v->indexed.size())
        return nullptr;
    // The slot itself may be empty, so callers test the returned pointer and not just the index.
    return v->indexed[size_t(i)];
}

// The indexed parameter of that long name, gathering first when need be.
t_param_object *named(t_param_hub *x, t_symbol *name)
{
    // The loop below reads the current view without testing it and relies on this call having put
    // one there.
    ensure_gathered(x);
    if (!name)
        return nullptr;
    // Symbols are interned, so equal names are the same pointer and no text is compared. The first
    // match wins.
    for (t_param_object *p : x->st->current->indexed)
        if (p && p->longname == name)
            return p;
    return nullptr;
}

// The parameters the query object counts: numbers that work, whatever
// their visibility.
bool api_counted(const t_param_object *p)
{
    // This relies on the order of the type constants: everything up to k_enum counts as a number.
    // A new type that is not a number has to come after k_enum.
    return p->type <= k_enum && p->bogus == 0;
}

// Unlike named, this never gathers and searches the view's list instead of its indexed vector, so
// a parameter without an index can be found too. Without a current view the answer is null.
t_param_object *api_named(t_param_hub *x, t_symbol *name)
{
    if (!x->st->current || !name)
        return nullptr;
    // The holder's name table finds a registered parameter at once (a
    // mapped controller asks for every message); the list serves the rest.
    t_object *found = nullptr;
    // What the table finds is tested again by the same two conditions as the list walk. An entry
    // that is not counted, or that now carries another long name, falls through to the list
    // instead of being returned.
    if (x->owner) {
        t_hashtab *names = name_table(param_object_patcher_to_hashtab_name(x->owner));
        if (names && hashtab_lookup(names, name, &found) == 0 && found) {
            auto *p = reinterpret_cast<t_param_object *>(found);
            if (api_counted(p) && p->longname == name)
                return p;
        }
    }
    // Entries of list are used without a null test, here and in the other walks over it in these
    // queries, while those of indexed are tested first.
    for (t_param_object *p : x->st->current->list)
        if (api_counted(p) && p->longname == name)
            return p;
    return nullptr;
}

// ---------------------------------------------------------------- by index

void *getparamname(t_param_hub *x, long i, const char **out)
{
    // The result is cleared before anything is checked, so a failed query leaves null behind and
    // not what the caller had there. Most queries by index begin this way.
    if (out)
        *out = nullptr;
    t_param_object *p = at(x, i);
    // The pointer handed out is the symbol's own text, not a copy, so the caller must not free or
    // change it.
    if (!p || !p->longname || !out)
        return answer(-1);
    *out = p->longname->name;
    return answer(0);
}

// A missing short name is a success with an empty text, whereas a missing long name makes
// getparamname fail.
void *getparamshortname(t_param_hub *x, long i, const char **out)
{
    if (out)
        *out = nullptr;
    t_param_object *p = at(x, i);
    if (!p || !out)
        return answer(-1);
    *out = p->shortname ? p->shortname->name : "";
    return answer(0);
}

void *getparamtype(t_param_hub *x, long i, long *out)
{
    // Zero could be taken for a type, so -1 stands for no answer.
    if (out)
        *out = -1;
    t_param_object *p = at(x, i);
    if (!p || !out)
        return answer(-1);
    *out = p->type;
    return answer(0);
}

// The queries answering two floats of the parameter at index i.
template <typename F> void *two_floats(t_param_hub *x, long i, float *lo, float *hi, F get)
{
    // Each float is cleared on its own, so a caller passing just one pointer still gets a 0 there
    // along with the failure. The getter runs only once the parameter and both pointers are known
    // to be there, so the lambdas below need no tests.
    if (lo)
        *lo = 0;
    if (hi)
        *hi = 0;
    t_param_object *p = at(x, i);
    if (!p || !lo || !hi)
        return answer(-1);
    get(p, lo, hi);
    return answer(0);
}

void *getparamvaluerange(t_param_hub *x, long i, float *lo, float *hi)
{
    // The range comes from effective_min and effective_max, not from the raw mmin and mmax that
    // api_getinfo reports, so the two answers need not agree.
    return two_floats(x, i, lo, hi, [](t_param_object *p, float *a, float *b) {
        *a = float(effective_min(p));
        *b = float(effective_max(p));
    });
}

// A float parameter reports its mode as stored. An integer one reports only mode 4 and anything
// else as 0: modmode 2 answers 0, modmode 4 answers 4. All other types answer 0 whatever they
// store.
void *getparammodmode(t_param_hub *x, long i, long *out)
{
    if (out)
        *out = 0;
    t_param_object *p = at(x, i);
    if (!p || !out)
        return answer(-1);
    *out = p->type == k_float ? p->modmode : p->type == k_int && p->modmode == 4 ? 4 : 0;
    return answer(0);
}

// The stored range is answered whatever the mode is, even where getparammodmode answers 0.
void *getparammodrange(t_param_hub *x, long i, float *lo, float *hi)
{
    return two_floats(x, i, lo, hi, [](t_param_object *p, float *a, float *b) {
        *a = float(p->modmin);
        *b = float(p->modmax);
    });
}

// The value is tarnval put through param_object_real2linear, where getparamcurrentvalue hands out
// tarnval itself. The has flag is 1 for every parameter found; it is 0 only together with a
// failure.
void *getparamdefault(t_param_hub *x, long i, float *value, long *has)
{
    if (value)
        *value = 0;
    if (has)
        *has = 0;
    t_param_object *p = at(x, i);
    if (!p || !value || !has)
        return answer(-1);
    *has = 1;
    *value = float(param_object_real2linear(pub(p), p->tarnval));
    return answer(0);
}

// The result is not cleared first, so after a failure the caller's double still holds what it held
// before.
void *getparamcurrentvalue(t_param_hub *x, long i, double *out)
{
    t_param_object *p = at(x, i);
    if (!p || !out)
        return answer(-1);
    *out = p->tarnval;
    return answer(0);
}

// The text is made for the value v the caller passes, not for the parameter's present value, and
// the parameter is not changed. The status is a plain long, not wrapped by answer, as these
// methods take a double and are called through their real signature.
long valuestring(t_param_hub *x, long i, char **out, double v, bool edit)
{
    if (out)
        *out = nullptr;
    t_param_object *p = at(x, i);
    if (!p || !out) {
        // One zeroed byte is an empty C string in memory of its own, so even a bad index gives the
        // caller a text it can read and then free.
        if (out)
            *out = static_cast<char *>(sysmem_newptrclear(1));
        return -1;
    }
    if (edit)
        param_object_parameter_editstring_get(pub(p), out, v);
    else
        param_object_parameter_string_get(pub(p), out, v);
    return 0;
}

long getparamvaluestring(t_param_hub *x, long i, char **out, double v)
{
    return valuestring(x, i, out, v, false);
}

long getparamvalueeditstring(t_param_hub *x, long i, char **out, double v)
{
    return valuestring(x, i, out, v, true);
}

// Both enum queries end here. A parameter of another type is a failure, not an empty list, and
// leaves a null array with a count of 0.
void *enumtexts(t_param_hub *x, long i, const char ***out, long *count, bool icons)
{
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    t_param_object *p = at(x, i);
    if (!p || p->type != k_enum || !out || !count)
        return answer(-1);
    // Names and icons have a buffer each, so asking for icons leaves an earlier array of names
    // intact. The buffers belong to the hub and not to the parameter: asking for the names of
    // parameter 2 overwrites the array given for parameter 1.
    std::vector<const char *> &buf = icons ? x->st->enumicons : x->st->enumnames;
    const long n = icons ? p->enumiconcount : p->enumcount;
    const t_atom *av = icons ? p->enumicons : p->enumvals;
    // A new buffer each time: the caller's earlier one stays valid until this call.
    buf.assign(size_t(n), "");
    // The array holds pointers to the symbols' own texts, so the caller frees neither the array
    // nor the strings. With n at 0 nothing is filled in and the array pointer may be null, so the
    // caller has to go by the count.
    for (long k = 0; k < n; ++k)
        buf[size_t(k)] = atom_getsym(av + k)->name;
    *out = buf.data();
    *count = n;
    return answer(0);
}

void *getparamenumnames(t_param_hub *x, long i, const char ***out, long *count)
{
    return enumtexts(x, i, out, count, false);
}

void *getparamenumicons(t_param_hub *x, long i, const char ***out, long *count)
{
    return enumtexts(x, i, out, count, true);
}

// The text is only converted here; the parameter keeps its value. The edit flag chooses the parser
// that matches the string made by valuestring with the same flag.
void *stringparamvalue(t_param_hub *x, long i, float *out, const char *text, bool edit)
{
    if (out)
        *out = 0;
    t_param_object *p = at(x, i);
    if (!p || !out || !text)
        return answer(-1);
    double v = 0;
    const long r = edit ? param_object_parameter_editstringtovalue(pub(p), &v, text)
                        : param_object_parameter_stringtovalue(pub(p), &v, text);
    // A nonzero result means the text could not be converted. The caller's float then stays at the
    // 0 set above, so only the answer tells a failure from a real 0.
    if (r)
        return answer(-1);
    *out = float(v);
    return answer(0);
}

void *getstringparamvalue(t_param_hub *x, long i, float *out, const char *text)
{
    return stringparamvalue(x, i, out, text, false);
}

void *geteditstringparamvalue(t_param_hub *x, long i, float *out, const char *text)
{
    return stringparamvalue(x, i, out, text, true);
}

// Only the bits in mask change: with autostate 5, mask 2 switched on gives 7, and mask 4 switched
// off gives 1. An unknown index is ignored and still answers 0.
void *paramautomationstate(t_param_hub *x, long i, long mask, long on)
{
    if (t_param_object *p = at(x, i))
        p->autostate = on ? int32_t(p->autostate | mask) : int32_t(p->autostate & ~mask);
    return answer(0);
}

// The kind selects one of three assignment fields, 1 for MIDI, 2 for key and 3 for macro. Any
// other kind changes nothing, and the answer is 0 in every case.
void *assignment_changed(t_param_hub *x, long i, long kind, const char *text)
{
    t_param_object *p = at(x, i);
    if (!p)
        return answer(0);
    // A null text becomes the empty symbol, so clearing an assignment never stores a null pointer
    // in the field.
    t_symbol *s = text ? gensym(text) : syms().empty;
    if (kind == 1)
        p->assign_midi = s;
    else if (kind == 2)
        p->assign_key = s;
    else if (kind == 3)
        p->assign_macro = s;
    return answer(0);
}

void *getparamcount(t_param_hub *x, long *count)
{
    // Without a place for the count the call returns before gathering, so it has no side effect.
    if (!count)
        return answer(0);
    // A hub that was never gathered gathers now.
    ensure_gathered(x);
    *count = long(x->st->current->count);
    return answer(0);
}

// ---------------------------------------------------------------- by name

void *getnamedparameter(t_param_hub *x, t_symbol *name, t_param_object **out)
{
    // The answer travels through out alone; the return value is null whether or not a parameter
    // was found. Unlike the other queries by long name over the indexed parameters, this one does
    // not gather, so a hub without a view leaves out at null.
    if (out) {
        *out = nullptr;
        if (x->st->current && name)
            for (t_param_object *p : x->st->current->indexed)
                if (p && p->longname == name)
                    *out = p;
    }
    return nullptr;
}

long setparamvaluebyname(t_param_hub *x, t_symbol *name, double value)
{
    t_param_object *p = named(x, name);
    // The value is set through the owner object, so a parameter without one cannot be set by name.
    if (!p || !p->owner)
        return -1;
    // The caller's value goes in the second double; the first is passed as 0.
    double d = 0, real = value;
    return object_parameter_value_set(p->owner, 1, &d, &real, 1);
}

void *getparamvaluebyname(t_param_hub *x, t_symbol *name, double *out)
{
    t_param_object *p = named(x, name);
    // On failure the caller's double is left untouched, so the answer has to be checked before it
    // is read.
    if (!p || !out || !p->owner)
        return answer(-1);
    object_parameter_value_get(p->owner, 0, 2, out);
    return answer(0);
}

// The answer is three pairs of a key and a value, always in the order min, max, units, so that a
// reader can go by position or by key.
void *getparaminfobyname(t_param_hub *x, t_symbol *name, long *ac, t_atom **av)
{
    t_param_object *p = named(x, name);
    if (!p || !ac || !av)
        return answer(-1);
    char alloc = 0;
    // No atoms to write into answers -4, which a caller can tell from the -1 for an unknown name
    // or a missing pointer.
    if (atom_alloc_array(6, ac, av, &alloc))
        return answer(-4);
    atom_setsym(*av, gensym("min"));
    // An enum ranges over its item positions and not over mmin and mmax: with four items it
    // reports min 0 and max 3.
    atom_setfloat(*av + 1, p->type == k_enum ? 0.0 : p->mmin);
    atom_setsym(*av + 2, gensym("max"));
    atom_setfloat(*av + 3, p->type == k_enum ? double(p->enumcount - 1) : p->mmax);
    atom_setsym(*av + 4, gensym("units"));
    // Missing units become the empty symbol, so the sixth atom is always a symbol.
    atom_setsym(*av + 5, p->units ? p->units : syms().empty);
    *ac = 6;
    return answer(0);
}

// ---------------------------------------------------------------- focus and device state

void unselect(t_param_hub *x)
{
    // The old parameter's flag is cleared before the pointer is dropped, since afterwards nothing
    // here would know which parameter to clear. This keeps at most one parameter focused through
    // wantsfocus.
    if (x->selected && x->selected->focus)
        x->selected->focus = 0;
    x->selected = nullptr;
}

// Only the hub's own state changes; the device is not told.
void *unselectdevice(t_param_hub *x)
{
    unselect(x);
    return nullptr;
}

void *wantsfocus(t_param_hub *x, t_param_object *p)
{
    // The old focus goes first, even for a null p, so passing null simply removes the focus.
    unselect(x);
    if (!p)
        return nullptr;
    p->focus = 1;
    x->selected = p;
    if (x->device) {
        // A parameter without an index has no number the device could be given, so the device is
        // told that it is selected as a whole. Otherwise the index is sent, provided the device
        // has a focus method.
        if (p->index < 0)
            hostdevice_send(x->device, gensym("deviceselected"));
        else if (zgetfn(x->device, gensym("focus")))
            object_method(x->device, gensym("focus"), p->index);
    }
    return nullptr;
}

void *boxclicked(t_param_hub *x, t_object *box)
{
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    const bool takesfocus = obj && zgetfn(obj, gensym("focusgained"));
    // A user interface object that is a parameter and can gain focus returns before unselect runs,
    // so clicking it keeps the present selection and sends nothing to the device.
    if (obj && (object_class(obj)->flags & CLASS_FLAG_UI) && takesfocus && object_parameter_is_parameter(obj))
        return nullptr;
    unselect(x);
    // An object that cannot take focus passes the selection to the first view of its patcher. The
    // patcher pointer starts at null and stays so when the lookup finds nothing, and then no view
    // is selected.
    if (obj && !takesfocus) {
        t_object *patcher = nullptr;
        object_obex_lookup(obj, syms().P, &patcher);
        if (t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr)
            object_method(view, gensym("select"));
    }
    hostdevice_send(x->device, gensym("deviceselected"));
    return nullptr;
}

// The bits in mask are set or cleared in a 32-bit word and the others are kept. Notices go out
// only when the word really changes: switching on a bit that is already on is silent.
void *devicestate(t_param_hub *x, long mask, long on)
{
    const uint32_t before = x->devicestate;
    x->devicestate =
        on ? uint32_t(x->devicestate | uint32_t(mask)) : uint32_t(x->devicestate & ~uint32_t(mask));
    // Every parameter in the list is notified, with or without an index, and is given the whole
    // new word and not the mask.
    if (x->devicestate != before && x->st->current)
        for (t_param_object *p : x->st->current->list)
            object_notify(p, syms().devicestatechanged, reinterpret_cast<void *>(intptr_t(x->devicestate)));
    return nullptr;
}

void *getdevicestate(t_param_hub *x)
{
    if (x->device && zgetfn(x->device, syms().getdevicestate)) {
        // The atom starts with the word the hub already has, so a device that reports success
        // without writing an answer leaves it unchanged. Without a device, or without the method,
        // the last known word is answered.
        t_atom rv;
        atom_setlong(&rv, x->devicestate);
        if (object_method_typed(x->device, syms().getdevicestate, 0, nullptr, &rv) == 0)
            x->devicestate = uint32_t(atom_getlong(&rv));
    }
    return answer(long(x->devicestate));
}

// The data pointer is not an address but the on flag, packed in by enablemapping. Objects without
// a learning attribute are passed over, so the walk may meet any kind of object.
long learning_fn(void *data, t_object *obj, void *, void *, void *, void *)
{
    t_symbol *learning = gensym("learning");
    if (obj && object_attr_get(obj, learning))
        object_attr_setlong(obj, learning, data ? 1 : 0);
    return 0;
}

void *enablemapping(t_param_hub *x, long on)
{
    // The flag is reduced to 1 or 0 before it is packed into the pointer, as learning_fn only
    // tests it for null.
    if (x->owner)
        jpatcher_iterate(x->owner, learning_fn, reinterpret_cast<void *>(intptr_t(on ? 1 : 0)), 5, nullptr);
    return nullptr;
}

// ---------------------------------------------------------------- the query object's queries

void *api_getparamcount(t_param_hub *x)
{
    // This counts over list with the api_counted filter, so the number can differ from
    // getparamcount, which reports the view's own count. A hub without a view answers 0 and does
    // not gather.
    long n = 0;
    if (x->st->current)
        for (t_param_object *p : x->st->current->list)
            n += api_counted(p);
    return answer(n);
}

void *api_getparamnames(t_param_hub *x)
{
    // No view gives null, while a view without a counted parameter gives an array of length 0. The
    // filter and the walk are those of api_getparamcount, so the length equals that count as long
    // as the view does not change in between.
    if (!x->st->current)
        return nullptr;
    std::vector<t_atom> names;
    for (t_param_object *p : x->st->current->list)
        if (api_counted(p)) {
            t_atom a;
            atom_setsym(&a, p->longname);
            names.push_back(a);
        }
    return atomarray_new(long(names.size()), names.data());
}

void *api_verify_paramname(t_param_hub *x, t_symbol *name)
{
    return answer(api_named(x, name) != nullptr);
}

// The caller gets the owner's box when it has one and the owner itself when it does not, so the
// result is not always a box.
void *api_box_fromparamname(t_param_hub *x, t_symbol *name)
{
    t_param_object *p = api_named(x, name);
    if (!p || !p->owner)
        return nullptr;
    t_object *box = nullptr;
    object_obex_lookup(p->owner, syms().B, &box);
    return box ? box : p->owner;
}

// The range is mmin and mmax as stored, also for an enum, where getparaminfobyname would report
// item positions. On failure the structure is left as it was.
void *api_getinfo(t_param_hub *x, t_symbol *name, t_parameter_api_info *out)
{
    t_param_object *p = api_named(x, name);
    if (!p || !out)
        return answer(-1);
    *out = {p->owner, p->longname, p->shortname, p->type, p->mmin, p->mmax};
    return answer(0);
}

// ---------------------------------------------------------------- the rest

void *has_gathered(t_param_hub *x)
{
    // A negative count marks a view that was never gathered, so a hub that gathered and found
    // nothing still answers yes.
    return answer(x->st->current && x->st->current->count >= 0);
}

void *hasparameters(t_param_hub *x)
{
    // Only bogus is tested here, so a blob or a file counts as a parameter, although the query
    // object would not count it.
    if (x->st->current)
        for (t_param_object *p : x->st->current->list)
            if (p->bogus == 0)
                return answer(1);
    return answer(0);
}

void *getowner(t_param_hub *x)
{
    return x->owner;
}

// The window class lives with the windows; it is made by name, and a
// program without it shows nothing.
void *show_window(t_param_hub *x)
{
    // The hub has one window at most: while the pointer is set, that window is shown again and no
    // second one is made or filled.
    if (x->window) {
        object_method(x->window, gensym("vis"));
        return nullptr;
    }
    t_atom a;
    atom_setobj(&a, &x->ob);
    auto *w = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("param_hub_window"), 1, &a));
    if (!w)
        return nullptr;
    x->window = w;
    // Attaching makes the hub a client of the window, so it receives the window's notifications.
    object_attach_byptr_register(&x->ob, w, gensym("nobox"));
    long count = 0;
    _param_object **all = nullptr;
    // The array comes from param_hub_getparamarray and is freed right after the rows are added, so
    // the window must take what it needs during the call and not keep the array pointer.
    if (param_hub_getparamarray(&x->ob, &count, &all) == 0 && all) {
        object_method(w, gensym("addsomerows"), reinterpret_cast<void *>(intptr_t(count)), all);
        sysmem_freeptr(all);
    }
    return nullptr;
}

// The scheduler is the owner patcher's; a hub without an owner answers null.
void *getscheduler(t_param_hub *x)
{
    return x->owner ? scheduler_fromobject(x->owner) : nullptr;
}

void *is_in_endrestorepreset(t_param_hub *x)
{
    return answer(x->device && object_parameter_is_in_endrestorepreset(x->device));
}

void setsr(t_param_hub *x, double sr)
{
    x->st->samplerate = float(sr);
    // At 48000 this is 1 / 48, about 0.0208 milliseconds per sample. A rate of 0 or below gives 0,
    // which avoids the division by zero.
    x->st->mspersample = sr > 0 ? 1.0 / (sr / 1000.0) : 0.0;
}

} // namespace

namespace params
{
void hub_queries_init(t_kivclass *c)
{
    // Functions of different signatures share one entry type here, so the compiler cannot check
    // callers against them. Changing a parameter list above means changing every sender of that
    // message, and those that take a double must stay direct calls.
    const t_method_entry k[] = {{fn(getparamname), "getparamname"},
                                {fn(getparamshortname), "getparamshortname"},
                                {fn(getparamtype), "getparamtype"},
                                {fn(getparamvaluerange), "getparamvaluerange"},
                                {fn(getparammodmode), "getparammodmode"},
                                {fn(getparammodrange), "getparammodrange"},
                                {fn(getparamdefault), "getparamdefault"},
                                {fn(getparamcurrentvalue), "getparamcurrentvalue"},
                                {fn(getparamvaluestring), "getparamvaluestring"},
                                {fn(getparamvalueeditstring), "getparamvalueeditstring"},
                                {fn(getparamenumnames), "getparamenumnames"},
                                {fn(getparamenumicons), "getparamenumicons"},
                                {fn(getstringparamvalue), "getstringparamvalue"},
                                {fn(geteditstringparamvalue), "geteditstringparamvalue"},
                                {fn(paramautomationstate), "paramautomationstate"},
                                {fn(assignment_changed), "assignment_changed"},
                                {fn(getparamcount), "getparamcount"},
                                {fn(getnamedparameter), "getnamedparameter"},
                                {fn(setparamvaluebyname), "setparamvaluebyname"},
                                {fn(getparamvaluebyname), "getparamvaluebyname"},
                                {fn(getparaminfobyname), "getparaminfobyname"},
                                {fn(unselectdevice), "unselectdevice"},
                                {fn(wantsfocus), "wantsfocus"},
                                {fn(boxclicked), "boxclicked"},
                                {fn(devicestate), "devicestate"},
                                {fn(getdevicestate), "getdevicestate"},
                                {fn(enablemapping), "enablemapping"},
                                {fn(api_getparamcount), "api_getparamcount"},
                                {fn(api_getparamnames), "api_getparamnames"},
                                {fn(api_verify_paramname), "api_verify_paramname"},
                                {fn(api_box_fromparamname), "api_box_fromparamname"},
                                {fn(api_getinfo), "api_getinfo"},
                                {fn(has_gathered), "has_gathered"},
                                {fn(hasparameters), "hasparameters"},
                                {fn(getowner), "getowner"},
                                {fn(show_window), "show_window"},
                                {fn(getscheduler), "getscheduler"},
                                {fn(is_in_endrestorepreset), "is_in_endrestorepreset"},
                                {fn(setsr), "setsr"}};
    // The number of entries is taken from the array, so a new message only needs its own row
    // above.
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}
} // namespace params
