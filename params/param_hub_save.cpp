// Hub saving and restoring: the "parameters" dictionary of a patcher
// document (long name, short name and order by box path), the cached copy a
// loaded document leaves for its re-created boxes, the values dictionary and
// its JSON form, and the restore bracket that collects values and applies
// them all at once, in list order.

#include "params/param_hub_internal.h"
#include "params/param_map.h"
#include "params/attr_param.h"

#include "kiv_translation.h"
#include "kiv_json.h"
#include "kiv_undo.h"
#include "model/patcher/docs_seams.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/periphery/jpatcher_canonical.h"
#include "params/param_banks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace params;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool has_initial(const t_param_object *p)
{
    // An enabled but empty initial value does not count as one.
    return p->initial_enable && p->initial && atomarray_getsize(p->initial) > 0;
}

void free_table(std::vector<std::pair<t_symbol *, t_atomarray *>> &t)
{
    // The table owns its arrays and the vector would not free them, so every way of emptying a
    // table has to go through here.
    for (auto &e : t)
        if (e.second)
            object_free(e.second);
    t.clear();
}

// Stores the values under the name; a later entry replaces an earlier one.
void table_store_imp(t_param_hub *x, t_symbol *name, long ac, t_atom *av)
{
    // When no array can be made, an earlier entry of that name stays as it was.
    t_atomarray *arr = fixed_atomarray(ac, av);
    if (!arr)
        return;
    // Replacing in place keeps one entry per name. The restore bracket depends on this:
    // beginrestore stores starting values, and values that arrive later take their place.
    for (auto &e : x->st->restore)
        if (e.first == name) {
            object_free(e.second);
            e.second = arr;
            return;
        }
    x->st->restore.emplace_back(name, arr);
}

// The array still belongs to the table; the caller only reads it and must not free it.
t_atomarray *table_find(std::vector<std::pair<t_symbol *, t_atomarray *>> &t, t_symbol *name)
{
    for (auto &e : t)
        if (e.first == name)
            return e.second;
    return nullptr;
}

// The model's comparison answers whether a sorts at or before b.
bool sorted_before(t_symbol *a, t_symbol *b)
{
    // Sorting needs a strict order, in which no name comes before itself. Names are interned, so
    // equal ones are the same pointer and the first test rules them out.
    return a != b && jpatcher_string_cmpfn(a->name, b->name);
}

// The first eight bytes of the name as a number ordered as sorted_before
// orders the names: each byte's sign flipped, so that the bytes compare as
// the model's comparison reads them, and the end padded with the least.
// Names whose numbers differ are ordered by them; others need the names.
uint64_t sort_prefix(const t_symbol *s)
{
    // For the name "ab" the bytes 0x61 and 0x62 become 0xE1 and 0xE2 and six zero bytes follow,
    // giving 0xE1E2000000000000. The name "a" gives 0xE100000000000000 and so sorts before it.
    uint64_t key = 0;
    const char *c = s->name;
    for (int i = 0; i < 8; ++i) {
        key <<= 8;
        if (*c)
            key |= uint8_t(uint8_t(*c++) ^ 0x80);
    }
    return key;
}

// A copy of d with its keys in sorted order.
t_dictionary *sorted_copy(t_dictionary *d)
{
    t_dictionary *out = dictionary_new();
    long n = 0;
    t_symbol **keys = nullptr;
    // When the keys cannot be read the result is an empty dictionary, not null.
    if (!out || dictionary_getkeys_ordered(d, &n, &keys))
        return out;
    std::vector<t_symbol *> k(keys, keys + n);
    std::sort(k.begin(), k.end(), sorted_before);
    for (t_symbol *key : k) {
        // The entries are copied one key at a time, with a null ending each list, so they enter
        // the new dictionary in sorted order.
        t_symbol *one[2] = {key, nullptr};
        dictionary_copyentries(d, out, one);
    }
    dictionary_freekeys(d, n, keys);
    return out;
}

// ---------------------------------------------------------------- the document's parameters

void *append_parameters(t_param_hub *x, t_dictionary *d)
{
    // Without an owner, a name table or a dictionary nothing is written, and the caller's
    // dictionary stays untouched.
    t_hashtab *table = x->owner ? name_table(param_object_patcher_to_hashtab_name(x->owner)) : nullptr;
    if (!table || !d)
        return nullptr;
    struct Entry {
        t_symbol *path;
        t_param_object *p;
        uint64_t prefix;
    };
    std::vector<Entry> entries;
    {
        // The boxes of a patcher share the holders' part of their paths.
        const t_boxpath_scope paths;
        for (t_object *v : hashtab_values(table)) {
            auto *p = reinterpret_cast<t_param_object *>(v);
            // Only parameters whose owner has a value attribute and a box path are written, as the
            // path is the key under which a re-created box finds its entry.
            if (!p->owner || !object_attr_get(p->owner, syms().valueof))
                continue;
            t_symbol *path = param_object_get_boxpath(pub(p));
            if (!path || path == syms().empty)
                continue;
            // The number is worked out once per entry, so the sort seldom has to compare texts.
            entries.push_back({path, p, sort_prefix(path)});
            if (p->index >= 0)
                p->dirty = 0;
        }
    }
    // This stands before the test for no entries, so a hub without a device gathers even when it
    // has nothing to write. The entries hold bare parameter pointers across the call.
    if (!x->device)
        hub_gather_and_swap(x);
    if (entries.empty())
        return nullptr;
    // Names are compared only when the first eight bytes agree, which is common for paths that
    // begin alike.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : sorted_before(a.path, b.path);
    });
    // One slot per few paths: a dictionary's table never grows, and a
    // document may hold thousands of parameters.
    t_dictionary *P = dictionary_new_hashsize(long(entries.size() / 4) | 1);
    t_dictionary *O = nullptr;
    for (const Entry &e : entries) {
        // The three atoms are long name, short name and order, the layout getcachedvalsforboxpath
        // hands back. A missing short name is written as the empty symbol, so the order stays in
        // third place.
        t_atom a[3];
        atom_setsym(a, e.p->longname);
        atom_setsym(a + 1, e.p->shortname ? e.p->shortname : syms().empty);
        atom_setlong(a + 2, e.p->order);
        dictionary_appendatoms(P, e.path, 3, a);
        if (e.p->overrides) {
            // Made at the first parameter that has overrides, so the key is absent from the
            // document when there are none.
            if (!O)
                O = dictionary_new();
            dictionary_appenddictionary(O, e.path, reinterpret_cast<t_object *>(sorted_copy(e.p->overrides)));
        }
    }
    if (O)
        dictionary_appenddictionary(P, sym("parameter_overrides"), reinterpret_cast<t_object *>(O));
    if (param_banks_made(&x->ob))
        dictionary_appenddictionary(P, sym("parameterbanks"), reinterpret_cast<t_object *>(param_banks_todictionary(&x->ob)));
    // This mark tells getcachedvalsforboxpath to blank the short name when the entry is read back.
    dictionary_appendlong(P, sym("inherited_shortname"), 1);
    dictionary_appenddictionary(d, sym("parameters"), reinterpret_cast<t_object *>(P));
    return nullptr;
}

// The mappings follow the parameters they name.
void *appendtodictionary(t_param_hub *x, t_dictionary *d)
{
    void *r = append_parameters(x, d);
    if (x->owner && d)
        parameter_map_appendtodictionary(x->owner, d);
    return r;
}

void *restorefromdictionary(t_param_hub *x, t_dictionary *d)
{
    if (x->st->cached)
        object_free(x->st->cached);
    // The hub keeps a clone, so the caller's dictionary stays its own, and entries can later be
    // removed from the cache without touching it. A null dictionary just drops the cache.
    x->st->cached = d ? dictionary_clone(d) : nullptr;
    // The claimed paths belong to the old cache. If they were kept, a box with the same path in
    // the new document would be refused its entry.
    x->st->claimed.clear();
    return nullptr;
}

bool in_paste_replace(t_param_hub *x)
{
    // The answer depends on the command the owner's controller is in at this moment, so it holds
    // only while that command runs.
    auto *c =
        x->owner ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->owner)) : nullptr;
    if (!c || !c->command || !c->command->name)
        return false;
    // The command is compared by its displayed name, so the text is looked up in the user's
    // language first, with the English one as the starting value.
    const char *text = "Paste Replace";
    localize_lookupstring(sym("transactions"), sym("Paste Replace"), &text);
    return std::strcmp(c->command->name, text) == 0;
}

void *getcachedvalsforboxpath(t_param_hub *x, t_symbol *path, t_dictionary **overrides)
{
    // From here on the pointer is either null or a dictionary made for the caller.
    if (overrides)
        *overrides = nullptr;
    if (!path)
        return nullptr;
    t_dictionary *C = x->st->cached;
    if (C) {
        t_object *o = nullptr;
        // Overrides are taken out as they are handed over: the clone is made before the entry is
        // deleted, and the surrounding dictionary is removed with its last entry. A second request
        // for the same path finds none in the cache.
        if (overrides && dictionary_getobject(C, sym("parameter_overrides"), &o) == 0 && o) {
            auto *od = reinterpret_cast<t_dictionary *>(o);
            t_object *mine = nullptr;
            if (dictionary_getobject(od, path, &mine) == 0 && mine) {
                *overrides = dictionary_clone(reinterpret_cast<t_dictionary *>(mine));
                dictionary_deleteentry(od, path);
                if (dictionary_getentrycount(od) == 0)
                    dictionary_deleteentry(C, sym("parameter_overrides"));
            }
        }
        long ac = 0;
        t_atom *av = nullptr;
        // A claimed path is gone from the cache: removing entries one by one
        // from a dictionary costs its whole order list each time.
        if (!x->st->claimed.count(path) && dictionary_getatoms(C, path, &ac, &av) == 0 && ac > 0) {
            t_atomarray *r = atomarray_new(ac, av);
            // The short name is blanked in the new array and not in the cache: an entry of "Filter
            // Cutoff", "Cutoff", 3 is returned as "Filter Cutoff", an empty symbol, 3. The length
            // test protects the second slot.
            if (r && ac >= 2 && dictionary_hasentry(C, sym("inherited_shortname"))) {
                long rn = 0;
                t_atom *rv = nullptr;
                atomarray_getatoms(r, &rn, &rv);
                atom_setsym(rv + 1, syms().empty);
            }
            // From now on the cache has nothing more for this path, so a second box with it goes
            // on to the placeholders below.
            x->st->claimed.insert(path);
            return r;
        }
    }
    // Placeholders may answer only while a patcher loads or a Paste Replace runs. At other times a
    // new box gets nothing from them.
    if (!jpatcher_loading_eventcontext() && !in_paste_replace(x))
        return nullptr;
    t_hub_data *v = x->st->current;
    // Only placeholders hold a box path: with none holding this one, no
    // parameter of the list can answer, and the walk would make a load
    // quadratic in its parameters.
    if (!v || !boxpath_held(path))
        return nullptr;
    for (t_param_object *p : v->list) {
        if (p->boxpath != path)
            continue;
        // The first parameter that holds the path decides. If it is not a placeholder, which here
        // means a bogus value below 2, there is nothing to take over.
        if (p->bogus < 2)
            return nullptr;
        const bool inherited = C && dictionary_hasentry(C, sym("inherited_shortname"));
        t_atom a[4];
        atom_setsym(a, p->longname);
        atom_setsym(a + 1, inherited ? syms().empty : p->shortname);
        atom_setlong(a + 2, p->order);
        long n = 3;
        // The layout is that of a cached document entry, with the placeholder's own values as a
        // fourth atom when it has any. The flag below is set only when that fourth atom, an
        // object, is there.
        if (p->cachedcount > 0) {
            atom_setobj(a + 3, atomarray_new(p->cachedcount, p->cached));
            n = 4;
        }
        t_atomarray *r = atomarray_new(n, a);
        if (r && n == 4)
            atomarray_flags(r, 1);
        if (overrides && p->overrides) {
            // The cache may already have supplied a clone above; it is freed before the
            // placeholder's overrides take its place.
            if (*overrides)
                object_free(*overrides);
            *overrides = dictionary_clone(p->overrides);
        }
        return r;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the restore bracket

void *beginrestore(t_param_hub *x)
{
    // A bracket opened twice starts afresh: what had been collected is dropped with a message, and
    // the walk below fills the table again.
    if (x->st->open) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        free_table(x->st->restore);
    }
    if (x->st->applying) {
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        free_table(x->st->inrestore);
        x->st->applying = false;
    }
    // From here on hub_restore_store accepts values. The table has one entry per name, so a value
    // stored later replaces the starting value collected below.
    x->st->open = true;
    // There are three cases: a device that param_plugdevice_is_Tarn accepts, any other device, and
    // no device at all. They differ in which parameters get a starting value.
    const bool host = x->device && param_plugdevice_is_Tarn(x->device);
    const bool plugin = x->device && !host;
    if (t_hub_data *v = x->st->current) {
        for (t_param_object *p : v->list) {
            if (!p->owner)
                continue;
            bool take;
            // With another device, every parameter with an owner takes part except one whose
            // invisible is 2 and that has no initial value.
            if (plugin)
                take = !(p->invisible == 2 && !has_initial(p));
            else if (host)
                take = !x->st->restored_once &&
                       ((p->type <= k_enum && p->invisible == 1) || (p->invisible == 2 && has_initial(p)) ||
                        (p->type == k_blob && p->invisible != 2) ||
                        (p->type == k_file && p->invisible != 2 && !object_parameter_is_in_Tarn(p->owner)));
            else
                take = has_initial(p);
            if (!take)
                continue;
            long ac = 0;
            t_atom *av = nullptr;
            // An enabled initial value goes before the current one. If its array is empty nothing
            // is stored; there is no falling back to the current value.
            if (p->initial_enable && p->initial) {
                t_atom *iv = nullptr;
                atomarray_getatoms(p->initial, &ac, &iv);
                if (ac > 0) {
                    // The atoms are copied, as the first one may be rewritten below and the
                    // parameter's own initial value must not change. It also lets both branches
                    // free the buffer in the same way.
                    av = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom)) * ac));
                    std::memcpy(av, iv, sizeof(t_atom) * size_t(ac));
                }
            } else {
                object_attr_getvalueof(p->owner, syms().valueof, &ac, &av);
            }
            if (ac > 0 && av) {
                // Only the first atom of an automated parameter is converted to linear form; any
                // further atoms go into the table as they are.
                if (param_object_is_automated(pub(p)))
                    atom_setfloat(av, param_object_real2linear(pub(p), atom_getfloat(av)));
                table_store_imp(x, p->longname, ac, av);
            }
            if (av)
                sysmem_freeptr(av);
        }
    }
    return nullptr;
}

void automation_path(t_param_object *p, double v)
{
    p->autoval = v;
    p->autorate = 0;
    // A counter and not a flag, so overlapping calls each take back only their own share. The
    // raise and the drop, like the begin and end of the setting state, must stay in pairs on every
    // path through here.
    p->autosetting.fetch_add(1);
    param_begin_setting_state(pub(p), 0, 1);
    param_object_parameter_settarnval(pub(p), v);
    param_end_setting_state();
    p->autosetting.fetch_sub(1);
}

// A parameter whose invisible is 2 gets its values on the parameter object itself, inside a
// setting state; any other gets them through its owner, which therefore must not be null. An empty
// array changes nothing.
void set_values(t_param_object *p, t_atomarray *arr)
{
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(arr, &ac, &av);
    if (ac <= 0)
        return;
    if (p->invisible == 2) {
        param_begin_setting_state(pub(p), 0, 1);
        object_attr_setvalueof(&p->ob, syms().parameter_kivval, ac, av);
        param_end_setting_state();
    } else {
        object_attr_setvalueof(p->owner, syms().valueof, ac, av);
    }
}

void *endrestore(t_param_hub *x)
{
    if (!x->st->open) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return nullptr;
    }
    // The collected values move to a second table, and whatever that one still held is freed. As
    // the bracket is now closed, hub_restore_store ignores values that arrive while these are
    // being applied, so the table does not change under the loop.
    x->st->inrestore.swap(x->st->restore);
    free_table(x->st->restore);
    x->st->open = false;
    x->st->applying = true;
    // This ends the collecting of starting values in beginrestore for the kind of device that
    // takes them only once.
    x->st->restored_once = true;
    const bool host = x->device && param_plugdevice_is_Tarn(x->device);
    const bool app = !x->device;
    if (!x->st->inrestore.empty() && x->st->current) {
        // The list may change while values go out: walk a copy.
        const std::vector<t_param_object *> list(x->st->current->list.begin(), x->st->current->list.end());
        for (t_param_object *p : list) {
            if (!p->owner)
                continue;
            // Marked before its value goes out, and also when it has none, so the set tells which
            // parameters the walk has come to so far.
            x->st->reached.insert(p);
            t_atomarray *arr = table_find(x->st->inrestore, p->longname);
            if (arr) {
                long ac = 0;
                t_atom *av = nullptr;
                atomarray_getatoms(arr, &ac, &av);
                if (p->type <= k_enum) {
                    // A visible number with an index goes through automation_path, which takes
                    // only the first atom. Hidden or unindexed numbers get the whole array through
                    // set_values.
                    if (p->index >= 0 && p->invisible == 0 && ac > 0)
                        automation_path(p, atom_getfloat(av));
                    else
                        set_values(p, arr);
                } else if (p->type == k_file &&
                           (p->invisible == 2 || object_parameter_is_in_Tarn(p->owner))) {
                    // A file is set only from a symbol, and not while its reference is being
                    // decoded. The event context around the call has to be closed again, so
                    // nothing may return between its begin and end.
                    if (ac > 0 && atom_gettype(av) == A_SYM && !fileref_in_decode(p)) {
                        eventcontext_begin(PARAM_EVENTCONTEXT_KIND, 0x906 | PARAM_SETTING_NOTIFY, nullptr,
                                           &p->ob);
                        object_attr_setvalueof(p->owner, syms().valueof, 1, av);
                        eventcontext_end();
                    }
                } else {
                    set_values(p, arr);
                }
            } else if (!app) {
                if (p->type <= k_enum && !host && p->invisible != 2)
                    automation_path(p, p->tarnval);
                else if (p->type == k_file && !fileref_in_decode(p) && p->fileref_path &&
                         p->fileref_path != syms().empty) {
                    t_atom a;
                    atom_setsym(&a, p->fileref_path);
                    object_attr_setvalueof(p->owner, syms().valueof, 1, &a);
                }
            }
        }
    }
    // The restore state is emptied on every way through, even when there was nothing to apply. The
    // applying flag falls last, so isrestoring answers yes until all is done.
    free_table(x->st->inrestore);
    x->st->restoreblob.clear();
    x->st->have_restoreblob = false;
    x->st->reached.clear();
    x->st->applying = false;
    return nullptr;
}

void *endrestorepreset(t_param_hub *x)
{
    // The whole application runs inside this context, so code reached from the value changes can
    // ask whether a preset restore is ending.
    eventcontext_begin(PARAM_EVENTCONTEXT_KIND, PARAM_SETTING_ENDRESTOREPRESET | PARAM_SETTING_NOTIFY,
                       nullptr, x->device);
    endrestore(x);
    eventcontext_end();
    return nullptr;
}

void *endrestorepreset_invalid(t_param_hub *x)
{
    // Closes the bracket without applying anything. The restored_once flag is not set here, so the
    // next beginrestore may still collect starting values.
    if (x->st->open) {
        free_table(x->st->restore);
        free_table(x->st->inrestore);
        x->st->open = false;
        x->st->restoreblob.clear();
        x->st->have_restoreblob = false;
    }
    return nullptr;
}

void *isrestoring(t_param_hub *x)
{
    // True from beginrestore until the values have gone out, which takes in the time when the
    // bracket is already closed but values are still being applied.
    return answer(x->st->open || x->st->applying);
}

// ---------------------------------------------------------------- values

long saveparams(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    // Gathering comes first, so the indexed parameters written below are the present ones and the
    // view is there to be read.
    hub_gather_and_swap(x);
    // The value written is autoval and not tarnval, under the long name; restoreparams looks it up
    // by the same name.
    for (t_param_object *p : x->st->current->indexed)
        if (p && p->longname)
            dictionary_appendfloat(d, p->longname, p->autoval);
    if (t_dictionary *blob = hub_getblob_dictionary(x))
        dictionary_appenddictionary(d, sym("blob"), reinterpret_cast<t_object *>(blob));
    if (t_dictionary *refs = hub_getfileref_dictionary(x))
        dictionary_appenddictionary(d, sym("fileref"), reinterpret_cast<t_object *>(refs));
    return 0;
}

void *saveparamstodictionary(t_param_hub *x, t_dictionary *d)
{
    return answer(saveparams(x, d));
}

long restoreparams(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    // The bracket opens first, so the table already holds the starting values and the dictionary's
    // values replace them name by name. A parameter the dictionary does not mention keeps its
    // starting value, if it has one.
    beginrestore(x);
    if (t_hub_data *v = x->st->current)
        for (t_param_object *p : v->indexed) {
            t_atom a;
            // A missing entry or a symbol is passed over without ending the restore.
            if (!p || dictionary_getatom(d, p->longname, &a) || atom_gettype(&a) == A_SYM)
                continue;
            const double value = atom_getfloat(&a);
            // A value that is not a number never reaches a parameter.
            if (!std::isfinite(value))
                continue;
            t_atom c;
            // The value is brought into range and onto a step before it enters the table, so
            // endrestore can send it out as it is.
            atom_setfloat(&c, param_object_clip_and_step(pub(p), value));
            table_store_imp(x, p->longname, 1, &c);
        }
    t_object *blob = nullptr;
    // The class is checked before the cast, because a dictionary entry may hold any object. Blob
    // and file references are handed over while the bracket is open, since endrestore clears the
    // restore blob once it is done.
    if (dictionary_getobject(d, sym("blob"), &blob) == 0 && blob &&
        object_classname(blob) == sym("dictionary"))
        hub_setblob_dictionary(x, reinterpret_cast<t_dictionary *>(blob));
    t_object *refs = nullptr;
    if (dictionary_getobject(d, sym("fileref"), &refs) == 0 && refs &&
        object_classname(refs) == sym("dictionary"))
        hub_setfileref_dictionary(x, reinterpret_cast<t_dictionary *>(refs));
    endrestore(x);
    return 0;
}

void *restoreparamsfromdictionary(t_param_hub *x, t_dictionary *d)
{
    return answer(restoreparams(x, d));
}

void *getvaluedictionary(t_param_hub *x, t_dictionary *d)
{
    if (!d)
        return answer(-1);
    // On success the new dictionary is handed to the caller's under "parameter_values"; on failure
    // nobody else holds it, so it is freed here.
    t_dictionary *values = dictionary_new();
    const long r = saveparams(x, values);
    if (r == 0)
        dictionary_appenddictionary(d, sym("parameter_values"), reinterpret_cast<t_object *>(values));
    else
        object_free(values);
    return answer(r);
}

void *setvaluedictionary(t_param_hub *x, t_dictionary *d)
{
    // The view is stale when there is none, when it was never gathered, or when one of its indexed
    // entries is still a placeholder. In each case it is gathered again, because restoreparams
    // walks exactly those entries.
    bool stale = !x->st->current || x->st->current->count < 0;
    if (!stale)
        for (t_param_object *p : x->st->current->indexed)
            stale = stale || (p && p->bogus >= 2);
    if (stale)
        hub_gather_and_swap(x);
    t_object *values = nullptr;
    // The view may have been gathered by now, but without a "parameter_values" entry no bracket is
    // opened and no value changes.
    if (!d || dictionary_getobject(d, sym("parameter_values"), &values) || !values)
        return answer(-1);
    return answer(restoreparams(x, reinterpret_cast<t_dictionary *>(values)));
}

void *saveparamstojson(t_param_hub *x, char **out)
{
    // As with saveremotestojson, the caller's pointer must start at null. The dictionary made
    // below is only a step on the way and is freed whether or not the writing worked.
    if (!out || *out)
        return answer(-1);
    t_dictionary *d = dictionary_new();
    long r = saveparams(x, d);
    if (r == 0)
        r = hub_dictionary_tojson(d, out);
    object_free(d);
    return answer(r);
}

void *restoreparamsfromjson(t_param_hub *x, const char *text)
{
    t_dictionary *d = hub_json_todictionary(text);
    // Text that gives no dictionary answers -1 and opens no bracket.
    const long r = d ? restoreparams(x, d) : -1;
    if (d)
        object_free(d);
    return answer(r);
}

void *backtodefault(t_param_hub *x)
{
    if (t_hub_data *v = x->st->current) {
        // A copy is walked, as setting a value can run code that changes the list.
        const std::vector<t_param_object *> list(v->list.begin(), v->list.end());
        for (t_param_object *p : list) {
            if (!p->owner || !p->initial_enable || !p->initial)
                continue;
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(p->initial, &ac, &av);
            // The whole initial array is set on the parameter object itself, outside the restore
            // bracket, so each value takes effect at once.
            if (ac > 0)
                object_attr_setvalueof(&p->ob, syms().parameter_kivval, ac, av);
        }
    }
    return nullptr;
}

void *quicksetup(t_param_hub *x)
{
    // The list is sorted first because endrestore sends values out in list order. Parameters of
    // equal order keep their places.
    if (t_hub_data *v = x->st->current)
        std::stable_sort(
            v->list.begin(), v->list.end(),
            [](const t_param_object *a, const t_param_object *b) { return a->order < b->order; });
    // An empty bracket is enough to apply the starting values that beginrestore collects by
    // itself. The gathering afterwards builds a new view from the result.
    beginrestore(x);
    endrestore(x);
    hub_gather_and_swap(x);
    return nullptr;
}

} // namespace

namespace params
{
long hub_dictionary_tojson(t_dictionary *d, char **out)
{
    if (!d || !out || *out)
        return -1;
    t_jsonwriter *w = jsonwriter_new();
    t_handle h = nullptr;
    long r = 0;
    // The steps run from left to right and stop at the first failure, so the text is read only
    // when there is one. On failure the caller's pointer stays null.
    if (!w || jsonwriter_writedictionary(w, d) || jsonwriter_getoutput(w, &h) || !h || !*h) {
        r = -1;
    } else {
        const size_t len = std::strlen(*h);
        *out = static_cast<char *>(sysmem_newptr(long(len + 1)));
        // The copy has a length of len + 1 to take in the ending zero, and it belongs to the
        // caller.
        if (*out)
            std::memcpy(*out, *h, len + 1);
        else
            r = -1;
    }
    if (w)
        object_free(w);
    return r;
}

t_dictionary *hub_json_todictionary(const char *text)
{
    if (!text)
        return nullptr;
    t_jsonreader *rd = jsonreader_new();
    t_atom result;
    // Preset to a null object, so the test below finds no dictionary unless the reader has stored
    // one.
    atom_setobj(&result, nullptr);
    t_dictionary *d = nullptr;
    if (rd && jsonreader_parse(rd, text, &result) == 0 && atom_gettype(&result) == A_OBJ &&
        atom_getobj(&result)) {
        auto *o = static_cast<t_object *>(atom_getobj(&result));
        // Valid JSON may have something other than a dictionary at its top, such as an array. That
        // object is freed here and the result is null. A dictionary is passed on to the caller,
        // who frees it.
        if (object_classname(o) == sym("dictionary"))
            d = reinterpret_cast<t_dictionary *>(o);
        else
            object_free(o);
    }
    if (rd)
        object_free(rd);
    return d;
}

bool hub_may_have_cached(t_object *hub)
{
    // An object that is no param_hub cannot be looked into, so the answer is the cautious yes.
    if (!hub || object_classname(hub) != syms().param_hub)
        return true;
    auto *x = reinterpret_cast<t_param_hub *>(hub);
    // These are the conditions under which getcachedvalsforboxpath can return something, so a no
    // means the caller can spare itself the question. They must be changed together with that
    // method.
    return x->st->cached || jpatcher_loading_eventcontext() || in_paste_replace(x);
}

void hub_save_init(t_kivclass *c)
{
    // The two halves of the restore bracket are separate messages, so a sender of beginrestore has
    // to follow it with endrestore, endrestorepreset or endrestorepreset_invalid; until then the
    // bracket stays open.
    const t_method_entry k[] = {{fn(appendtodictionary), "appendtodictionary"},
                                {fn(restorefromdictionary), "restorefromdictionary"},
                                {fn(getcachedvalsforboxpath), "getcachedvalsforboxpath"},
                                {fn(beginrestore), "beginrestore"},
                                {fn(endrestore), "endrestore"},
                                {fn(endrestorepreset), "endrestorepreset"},
                                {fn(endrestorepreset_invalid), "endrestorepreset_invalid"},
                                {fn(isrestoring), "isrestoring"},
                                {fn(saveparamstodictionary), "saveparamstodictionary"},
                                {fn(restoreparamsfromdictionary), "restoreparamsfromdictionary"},
                                {fn(getvaluedictionary), "getvaluedictionary"},
                                {fn(setvaluedictionary), "setvaluedictionary"},
                                {fn(saveparamstojson), "saveparamstojson"},
                                {fn(restoreparamsfromjson), "restoreparamsfromjson"},
                                {fn(backtodefault), "backtodefault"},
                                {fn(quicksetup), "quicksetup"}};
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}

void hub_restore_store(t_param_hub *x, t_symbol *name, long ac, t_atom *av)
{
    // Outside an open bracket the value is dropped without a message, also while endrestore is
    // applying.
    if (x->st->open)
        table_store_imp(x, name, ac, av);
}

void hub_save_free(t_param_hub *x)
{
    // Both tables are freed, as the hub may go away with a bracket still open.
    free_table(x->st->restore);
    free_table(x->st->inrestore);
    if (x->st->cached)
        object_free(x->st->cached);
    x->st->cached = nullptr;
}
} // namespace params
