// The parameter record: the class param_object, its parameter_ attributes,
// the parameter-setting contexts, the info codes and the notifications the
// record hears from its owner.

#include "params/param_object.h"

#include "params/attr_param.h"
#include "params/param_api.h"
#include "params/param_banks.h"
#include "params/param_class.h"
#include "params/param_colors.h"
#include "params/param_hub.h"
#include "params/param_map.h"
#include "params/snapshotlist.h"

#include "kernel/object/registry_internal.h"
#include "kernel/seams/seam_table.h"
#include "model/patcher/patcher_seams.h"

#include "model/patcher/jpatcher_script.h"
#include "kernel/platform/host_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace params
{
namespace
{
// Set as the last step of param_class_init. param_new allocates from it, and parameter_init takes
// a non-null value to mean that set-up has already run.
t_kivclass *s_class = nullptr;
t_syms s_syms{};
// Indexed by info code plus one, so that code -1 has slot 0. A code without a name leaves its slot
// null.
t_symbol *s_code2sym[41];

t_symbol *sym(const char *s)
{
    return gensym(s);
}

} // namespace

const t_syms &syms()
{
    return s_syms;
}

// Replaces an array held by the record and its count together. The old array is freed before src
// is read, so src must not point into it. The count is held to 0..256: 300 atoms keep the first
// 256. Empty input, a null src or a failed allocation all leave a null pointer with a count of 0.
void set_atoms(t_atom *&av, long &ac, long n, const t_atom *src)
{
    if (av)
        sysmem_freeptr(av);
    av = nullptr;
    ac = 0;
    n = std::clamp<long>(n, 0, 256);
    if (!n || !src)
        return;
    av = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * size_t(n)));
    if (!av)
        return;
    // A plain copy of the atoms: an atom that holds an object gives the copy the same object, not
    // a clone.
    std::memcpy(av, src, sizeof(t_atom) * size_t(n));
    ac = n;
}

// Sets one attribute of the record for each dictionary entry, going through the attribute's own
// setter. The setters run in the order in which the dictionary lists its keys, so an entry that
// has to be applied at another moment is named in skip1 or skip2.
void apply_entries(t_param_object *x, t_dictionary *d, t_symbol *skip1, t_symbol *skip2)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!d || dictionary_getkeys(d, &n, &keys))
        return;
    for (long i = 0; i < n; ++i) {
        if (keys[i] == skip1 || keys[i] == skip2)
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        // The atoms still belong to the dictionary and are not freed here, unlike the key list
        // below. An entry without atoms is passed over, so it leaves the attribute as it was.
        if (dictionary_getatoms(d, keys[i], &ac, &av) == 0 && ac > 0)
            object_attr_setvalueof(&x->ob, keys[i], ac, av);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
}

// Builds an atom array that does not lean on the caller's objects: parameter_atom_fix_objects
// first turns strings into symbols and clones dictionaries. The caller owns the result, which is
// null if the array can't be made.
t_atomarray *fixed_atomarray(long ac, t_atom *av)
{
    long n = 0;
    t_atom *fixed = nullptr;
    parameter_atom_fix_objects(ac, av, &n, &fixed);
    t_atomarray *arr = atomarray_new(n, fixed);
    // The array has its own copy of the atoms by now, so the temporary buffer goes whether or not
    // the array was made.
    if (fixed)
        sysmem_freeptr(fixed);
    if (arr)
        atomarray_flags(arr, 1);
    return arr;
}

// Adds the entries as A_CANT methods: code can call them by name, but they can't be sent as
// messages from a patcher, and their arguments are not type-checked.
void add_cant_methods(t_kivclass *c, const t_method_entry *entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        class_addmethod(c, entries[i].m, entries[i].name, A_CANT, 0);
}

// Forgets the three looked-up objects without releasing them, as the record does not own them.
// With the flags at 0, the next param_object_get_hub, param_object_get_plugdevice or
// param_object_get_valueof looks its object up again.
void clear_caches(t_param_object *x)
{
    x->hub = nullptr;
    x->hubcached = 0;
    x->plugdevice = nullptr;
    x->plugdevicecached = 0;
    x->valueof = nullptr;
    x->valueofcached = 0;
}

namespace
{
// Counts changes to records. It only grows, so two equal readings tell a reader that no counted
// change came between them.
std::atomic<uint64_t> s_record_writes{0};
}

uint64_t record_writes()
{
    // The acquire pairs with the increment in record_written: a reader that sees the new count
    // also sees the fields written before it.
    return s_record_writes.load(std::memory_order_acquire);
}

// Called after the field has been written, so that a reader who sees the new count can't still
// meet the old value. A new setter for a field that counts here has to keep that order.
void record_written()
{
    s_record_writes.fetch_add(1, std::memory_order_acq_rel);
}

// Finds the record kept in the owner's object storage under _parameter. Null means no owner, or an
// owner that has no record.
t_param_object *lookup(t_object *owner)
{
    t_object *p = nullptr;
    if (!owner || object_obex_lookup(owner, s_syms._parameter, &p))
        return nullptr;
    return reinterpret_cast<t_param_object *>(p);
}

// Each call needs one matching end_state, in nested order, because the end call names no record
// and simply closes the newest context.
void begin_state(t_param_object *x, long state, long notify)
{
    param_begin_setting_state(x, state, notify);
}

void end_state()
{
    param_end_setting_state();
}

namespace
{
// ---------------------------------------------------------------- registering in box order

// A patcher tells its clients of its loadbang in the order of its client
// table, which follows their addresses. Left to that, which of two boxes
// wanting one long name keeps it, and which is numbered, would change from
// one opening of a document to the next; its parameters register in the
// order of its boxes instead.
struct t_batch {
    // An entry turns null when its parameter is freed while the batch is running; it keeps its
    // place so that the positions of the others don't move.
    std::vector<t_param_object *> params;
    // The batch that was running when this one began, put back in s_batches at the end.
    t_batch *outer;
};
// The batches being registered, innermost first: one registration's output
// may free a parameter that is still to come.
t_batch *s_batches = nullptr;

// Whether the patcher's loadbang still has to register the parameter.
bool waits_for(const t_param_object *p, const t_object *patcher)
{
    // A null p answers false, which is how entries emptied by forget_in_batches drop out of the
    // loop in register_in_box_order.
    return p && p->owner && p->patcher == patcher && !p->initialized && !p->bogus;
}

// Works in two passes. The first walks the boxes and notes the parameters that wait for this
// patcher; the second registers them. Registering while walking would leave the walk exposed to
// boxes that go away through a registration's output.
void register_in_box_order(t_object *patcher)
{
    t_batch batch{{}, s_batches};
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        t_param_object *p = lookup(jbox_get_object(b));
        if (waits_for(p, patcher))
            batch.params.push_back(p);
    }
    // From here on param_free_method can reach this batch. The batch lives on the stack, so it has
    // to be unlinked again before the function returns.
    s_batches = &batch;
    // The test is made again right before each registration, because an earlier one may have freed
    // this parameter or registered it.
    for (size_t i = 0; i < batch.params.size(); ++i)
        if (waits_for(batch.params[i], patcher))
            param_object_loadfn(pub(batch.params[i]));
    s_batches = batch.outer;
}

// Goes through the outer batches too, since a registration can start another patcher's batch while
// its own is unfinished. Entries are nulled rather than erased: erasing would shift the list under
// the running index loop, which would then pass over a parameter.
void forget_in_batches(const t_param_object *x)
{
    for (t_batch *b = s_batches; b; b = b->outer)
        std::replace(b->params.begin(), b->params.end(), const_cast<t_param_object *>(x),
                     static_cast<t_param_object *>(nullptr));
}

// ---------------------------------------------------------------- symbols and codes

void parameter_symbol_init()
{
    // Interning gives one pointer per text, so the rest of the code compares names by pointer.
    // This has to run before parameter_symtab_init and param_class_init, which both read s_syms.
    t_syms &s = s_syms;
    s.empty = sym("");
    s.valueof = sym("valueof");
    s.parameter_enable = sym("parameter_enable");
    s.parameter_mappable = sym("parameter_mappable");
    s.parameter_kivval = sym("parameter_kivval");
    s.parameter_tarnval = sym("parameter_tarnval");
    s.parameter_longname = sym("parameter_longname");
    s.parameter_shortname = sym("parameter_shortname");
    s.parameter_type = sym("parameter_type");
    s.parameter_range = sym("parameter_range");
    s.parameter_bogus = sym("parameter_bogus");
    s.parameter_initial = sym("parameter_initial");
    s.parameter_invisible = sym("parameter_invisible");
    s.parameter_units = sym("parameter_units");
    s.parameter_unitstyle = sym("parameter_unitstyle");
    s.parameter_enum = sym("parameter_enum");
    s.parameter_mmin = sym("parameter_mmin");
    s.parameter_mmax = sym("parameter_mmax");
    s.parameter_order = sym("parameter_order");
    s.parameter_modmode = sym("parameter_modmode");
    s.parameter_modrange = sym("parameter_modrange");
    s.parameter_scriptname = sym("parameter_scriptname");
    s.parameter_initial_enable = sym("parameter_initial_enable");
    s.param_object = sym("param_object");
    s.param_hub = sym("param_hub");
    s._parameter = sym("_parameter");
    s._parameter_hub = sym("_parameter_hub");
    s._parameter_hash = sym("_parameter_hash");
    s._parameter_initinfo = sym("_parameter_initinfo");
    s.loadbang_parameter = sym("loadbang_parameter");
    s.param_automate = sym("param_automate");
    s.param_modulate = sym("param_modulate");
    s.param_modify = sym("param_modify");
    s.param_add = sym("param_add");
    s.param_remove = sym("param_remove");
    s.param_valuechanged = sym("param_valuechanged");
    s.attr_modified = sym("attr_modified");
    s.modified = sym("modified");
    s.setvalueof = sym("setvalueof");
    s.free = sym("free");
    s.willfree = sym("willfree");
    s.rename = sym("rename");
    s.getplugdevice = sym("getplugdevice");
    s.getparameterstate = sym("getparameterstate");
    s.getlearningcolor = sym("getlearningcolor");
    s.begingesture = sym("begingesture");
    s.contextmenu_items = sym("contextmenu_items");
    s.contextmenu_action = sym("contextmenu_action");
    s.kft_device = sym("kft_device");
    s.tarnowner = sym("tarnowner");
    s.kivtilde_plugdevice = sym("kivtilde_plugdevice");
    s.devicestatechanged = sym("devicestatechanged");
    s.getdevicestate = sym("getdevicestate");
    s.wantsfocus = sym("wantsfocus");
    s.getscheduler = sym("getscheduler");
    s.getcachedvalsforboxpath = sym("getcachedvalsforboxpath");
    s.substitute_curdata = sym("substitute_curdata");
    s.has_gathered = sym("has_gathered");
    s.varname = sym("varname");
    s.annotation = sym("annotation");
    s.annotation_name = sym("annotation_name");
    s.getname = sym("getname");
    s.P = sym("#P");
    s.B = sym("#B");
    s.D = sym("#D");
    s.S = sym("#S");
    s.nobox = sym("nobox");
    s.box = sym("box");
    // The double quotes are part of the symbol's text.
    s.parameter_ns = sym("\"parameter\"");
    s.float64 = sym("float64");
    s.atom = sym("atom");
    s.symbol = sym("symbol");
    s.long_ = sym("long");
    s.char_ = sym("char");
    s.int32 = sym("int32");
    s.parameter_valuemodified = sym("parameter_valuemodified");
    s.hashtab_entry_new = sym("hashtab_entry_new");
    s.hashtab_entry_free = sym("hashtab_entry_free");
    // The names from here to parameter_minmax carry ## on both sides, which the field names don't
    // show: s.parameter_minmax is not the symbol "parameter_minmax".
    s.plugdevice_key = sym("##plugdevice##");
    s.pluginterface_key = sym("##pluginterface##");
    s.parameter_prototype = sym("##parameter_prototype##");
    s.parameter_hasminmax = sym("##parameter_hasminmax##");
    s.parameter_minmax = sym("##parameter_minmax##");
    s.saved_attribute_attributes = sym("saved_attribute_attributes");
    s.saved_object_attributes = sym("saved_object_attributes");
    s.getvalueof = sym("getvalueof");
    s.valuetostring = sym("valuetostring");
    s.valuetoeditstring = sym("valuetoeditstring");
    s.stringtovalue = sym("stringtovalue");
    s.editstringtovalue = sym("editstringtovalue");
    s.parameter_attr_override = sym("parameter_attr_override");
    s.filepath = sym("filepath");
    s.sprintf_ = sym("sprintf");
    s.getargs = sym("getargs");
    s.eval = sym("eval");
    s.update_values_for_param = sym("update_values_for_param");
    s.mouseup = sym("mouseup");
}

// The position in this table is the info code, so moving an entry changes the code that callers
// use. Code 19 has no name; its null has to stay to keep the later codes in place.
const char *const k_codes[40] = {"parameter_kivval",
                                 "parameter_type",
                                 "parameter_type_enable",
                                 "parameter_order",
                                 "parameter_longname",
                                 "parameter_shortname",
                                 "parameter_mmin",
                                 "parameter_mmax",
                                 "parameter_enum",
                                 "parameter_modmode",
                                 "parameter_modmin",
                                 "parameter_modmax",
                                 "parameter_initial_enable",
                                 "parameter_initial",
                                 "parameter_initial_editable",
                                 "parameter_unitstyle",
                                 "parameter_exponent",
                                 "parameter_steps",
                                 "parameter_speedlim",
                                 nullptr,
                                 "parameter_units",
                                 "parameter_info",
                                 "parameter_focus",
                                 "parameter_invisible",
                                 "parameter_automation_value",
                                 "parameter_automation_state",
                                 "parameter_modulation_value",
                                 "parameter_dirty",
                                 "parameter_assignment_text_midi",
                                 "parameter_assignment_text_key",
                                 "parameter_assignment_text_macro",
                                 "parameter_learning_mode",
                                 "parameter_fileref_path",
                                 "parameter_fileref_displaypath",
                                 "parameter_fileref_displayname",
                                 "devicestatechanged",
                                 "parameter_defer",
                                 "parameter_mapping_index",
                                 "parameter_noblobcache",
                                 "parameter_range"};

void parameter_symtab_init()
{
    s_code2sym[0] = s_syms.empty;
    // Code i goes to slot i + 1: parameter_type is code 1 and sits in slot 2. The null of code 19
    // is kept as null.
    for (int i = 0; i < 40; ++i)
        s_code2sym[i + 1] = k_codes[i] ? sym(k_codes[i]) : nullptr;
}

// ---------------------------------------------------------------- atoms

// The text of atoms joined by blanks, at most limit characters.
std::string atoms_text(long ac, t_atom *av, size_t limit)
{
    std::string out;
    for (long i = 0; i < ac; ++i) {
        char buf[1100];
        switch (atom_gettype(av + i)) {
        case A_SYM:
            std::snprintf(buf, sizeof buf, "%s", atom_getsym(av + i)->name);
            break;
        case A_LONG:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(atom_getlong(av + i)));
            break;
        case A_FLOAT:
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(av + i));
            break;
        // Atoms of other types add no text but still get their blank: 1, an object and 2.5 give
        // "1", two blanks and "2.5".
        default:
            buf[0] = 0;
        }
        if (i)
            out += ' ';
        out += buf;
        // Stops at the first atom that reaches the limit, so a long list costs no more than the
        // text that is kept.
        if (out.size() >= limit) {
            out.resize(limit);
            break;
        }
    }
    return out;
}

// A number becomes a symbol of its digits: the integer 3 gives the symbol "3".
t_symbol *atom_as_text_symbol(t_atom *a)
{
    return gensym(atoms_text(1, a, 1024).c_str());
}

// Clears the pointer and the count as well, so that a second call does nothing.
void free_atoms(t_atom *&av, long &ac)
{
    if (av)
        sysmem_freeptr(av);
    av = nullptr;
    ac = 0;
}

// Each atom as its text, stored as a symbol: enumeration items and icons.
void store_texts(t_atom *&dst, long &dn, long ac, t_atom *av)
{
    // The cut to 256 matches the limit of set_atoms. Callers pass a count above zero: a negative
    // one would turn into a huge vector size.
    ac = std::min<long>(ac, 256);
    std::vector<t_atom> items(static_cast<size_t>(ac));
    for (long i = 0; i < ac; ++i)
        atom_setsym(&items[size_t(i)], atom_as_text_symbol(av + i));
    // All texts are made before set_atoms frees the old array, so av may point into the very array
    // that is being replaced.
    set_atoms(dst, dn, ac, items.data());
}

// Hands a copy of stored atoms to the caller of a getter, who then owns any array that
// atom_alloc_array made. A count of zero or less is a valid empty answer and returns 0; a failed
// allocation returns -4.
long answer_atoms(long n, const t_atom *src, long *ac, t_atom **av)
{
    char alloc = 0;
    if (n <= 0) {
        *ac = 0;
        return 0;
    }
    if (atom_alloc_array(n, ac, av, &alloc))
        return -4;
    std::memcpy(*av, src, sizeof(t_atom) * size_t(n));
    *ac = n;
    return 0;
}

// The same answer for a single value, with the atom passed by value so that callers can build it
// in place.
long answer_one(long *ac, t_atom **av, t_atom a)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    **av = a;
    *ac = 1;
    return 0;
}

t_atom make_float(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom make_long(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Sets an attribute of the owner's proxy and of the valueof attribute
// disabled or enabled, only where the state differs.
void set_disabled(t_param_object *x, const char *name, bool disabled)
{
    if (!x->owner)
        return;
    char proxy[128];
    // The owner carries the parameter's attributes as proxies with a leading underscore:
    // parameter_units is _parameter_units there.
    std::snprintf(proxy, sizeof proxy, "_%s", name);
    t_symbol *ps = sym(proxy);
    if (object_attr_get(x->owner, ps) && (object_attr_getdisabled(x->owner, ps) != 0) != disabled)
        object_attr_setdisabled(x->owner, ps, disabled);
    // The valueof attribute has the attribute under its plain name. Here the state is set without
    // a comparison; the one above is for the proxy alone.
    if (t_object *v = param_object_get_valueof(x))
        if (object_attr_get(v, sym(name)))
            object_attr_setdisabled(v, sym(name), disabled);
}

// Turns a string of flags into one atom per choice of an enumerated attribute: "1 0 0 0 1" enables
// the first and the last of five choices. Characters other than 0 and 1 are separators, and flags
// after the sixteenth are ignored.
void set_enumenabled(t_param_object *x, const char *name, const char *items)
{
    t_atom av[16];
    long n = 0;
    for (const char *p = items; *p && n < 16; ++p)
        if (*p == '0' || *p == '1')
            atom_setlong(av + n++, *p - '0');
    char proxy[128];
    std::snprintf(proxy, sizeof proxy, "_%s", name);
    if (x->owner && object_attr_get(x->owner, sym(proxy))) {
        object_attr_setenumenabled(x->owner, sym(proxy), n, av);
        // The record listens to its owner, so this notice also comes back to param_object_notify,
        // with the proxy's name.
        object_notify(x->owner, s_syms.attr_modified, object_attr_get(x->owner, sym(proxy)));
    }
    if (t_object *v = param_object_get_valueof(x))
        if (object_attr_get(v, sym(name)))
            object_attr_setenumenabled(v, sym(name), n, av);
}

// ---------------------------------------------------------------- attribute setters and getters

using t_get = long (*)(t_param_object *, void *, long *, t_atom **);
using t_set = long (*)(t_param_object *, void *, long, t_atom *);

// Answers two values that are read live. Any other name returns -1.
long forward_get(t_param_object *x, t_symbol *name, long *ac, t_atom **av)
{
    if (name == s_syms.parameter_tarnval)
        return answer_one(ac, av, make_float(x->tarnval));
    if (name == s_syms.parameter_kivval) {
        // Without an owner the last cached atoms are the answer; with one, the owner is asked for
        // its value and the cache is not used.
        if (!x->owner)
            return answer_atoms(x->cachedcount, x->cached, ac, av);
        return object_valueof_get(x->owner, nullptr, ac, av);
    }
    return -1;
}

long set_order(t_param_object *x, void *, long ac, t_atom *av)
{
    // Anything but an integer atom is ignored and still returns 0, so a float 2.0 leaves the order
    // as it was.
    if (ac > 0 && atom_gettype(av) == A_LONG) {
        x->order = atom_getlong(av);
        record_written();
    }
    return 0;
}

// Joins the atoms with blanks, so the two symbols Filter and Cutoff give the long name "Filter
// Cutoff". An empty text is ignored, so a name can't be cleared this way. Outside class loading, a
// new name also makes the parameter register again.
long set_longname(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    t_symbol *name = gensym(atoms_text(ac, av, 1024).c_str());
    if (name == s_syms.empty)
        return 0;
    // Kept before the field is overwritten, so that the name the parameter had until now can still
    // be found. It is the empty symbol if there was none.
    x->old_longname = x->longname ? x->longname : s_syms.empty;
    x->longname = name;
    record_written();
    if (x->linknames && x->owner) {
        t_object *box = nullptr;
        object_obex_lookup(x->owner, s_syms.B, &box);
        // Setting the box's scripting name makes the owner report a varname change, and
        // param_object_notify answers such a change by calling this setter. The renaming flag
        // breaks that circle.
        if (box) {
            x->renaming = 1;
            jbox_set_varname(box, name);
            x->renaming = 0;
        }
    }
    // The whole chain of contexts is searched, since class loading may lie several levels out from
    // the innermost one.
    t_eventcontext *c = eventcontext_get();
    bool loading = false;
    for (; c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            loading = true;
    // Clearing initialized first makes param_object_loadfn treat the parameter as one still to be
    // registered, now under the new name. While a class is loading there is no registration to
    // redo.
    if (!loading && x->owner) {
        x->initialized = 0;
        param_object_loadfn(x);
    }
    return 0;
}

long set_shortname(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    std::string t = atoms_text(ac, av, 1024);
    // Empty text is ignored, so the short name that was there stays.
    if (!t.empty())
        x->shortname = gensym(t.c_str());
    return 0;
}

long set_invisible_value(t_param_object *x, long v);

long set_enum(t_param_object *x, void *, long ac, t_atom *av);

// Brings the rest of the record in line with x->type: limits, value, visibility, modulation mode,
// and which attributes and choices are enabled. The type must already lie in 0..4, because it
// indexes the tables below. It can run again for an unchanged type, which is how set_enum uses it.
void apply_type_rules(t_param_object *x, long oldtype)
{
    const long t = x->type;
    if (t <= k_enum) {
        // An enumeration needs at least two items. set_enum stores "0" and "1" and comes back here
        // through set_type, so that inner call does all the rest and this one ends. A list of a
        // single item is replaced in the same way.
        if (t == k_enum && x->enumcount < 2) {
            t_atom two[2];
            atom_setlong(two, 0);
            atom_setlong(two + 1, 1);
            set_enum(x, nullptr, 2, two);
            return;
        }
        // The value of an enumeration is an item's position, so three items give the limits 0 and
        // 2.
        if (t == k_enum) {
            x->lmin = 0;
            x->lmax = double(x->enumcount - 1);
            // Only unit styles 9 and 10 are enabled for an enumeration in the table below, so a
            // lower style moves to 10.
            if (x->unitstyle <= 8)
                x->unitstyle = 10;
        } else {
            // Coming from an enumeration, the limits still describe its items; the numeric types
            // take back their own bounds.
            x->lmin = x->mmin;
            x->lmax = x->mmax;
        }
        // The limits may have moved, so the current value is set again with the new ones in place.
        param_object_parameter_settarnval(x, x->tarnval);
    }
    // The permitted values depend on the type: a visibility of 0 turns into 1 once the type is
    // k_blob or above.
    set_invisible_value(x, x->invisible);
    if (x->owner) {
        const bool blobfile = t >= k_blob;
        if (object_attr_get(x->owner, s_syms.parameter_mappable) &&
            (object_attr_getdisabled(x->owner, s_syms.parameter_mappable) != 0) != blobfile)
            object_attr_setdisabled(x->owner, s_syms.parameter_mappable, blobfile);
        for (const char *n :
             {"parameter_range", "parameter_exponent", "parameter_steps", "parameter_speedlim",
              "parameter_defer", "parameter_unitstyle", "parameter_info"})
            set_disabled(x, n, blobfile);
        // Custom units belong to unit style 9 in an enumeration, so the field is closed for its
        // other style. The float and integer types keep it open in any style.
        set_disabled(x, "parameter_units", blobfile || (t == k_enum && x->unitstyle != 9));
        set_disabled(x, "parameter_modmode", t > k_int);
        set_disabled(x, "parameter_modrange", !(t <= k_int && x->modmode == 4));
        set_disabled(x, "parameter_enum_icons", t != k_enum);
    }
    // Each table has one row per type, in the order of the type values, and each row one flag per
    // choice of the attribute.
    static const char *const mod[] = {"1 1 1 1 1", "1 0 0 0 1", "1 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"};
    static const char *const vis[] = {"1 1 1", "1 1 1", "1 1 1", "0 1 1", "0 1 1"};
    static const char *const us[] = {"1 1 1 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1 1 1 1",
                                     "0 0 0 0 0 0 0 0 0 1 1", "0 0 0 0 0 0 0 0 0 0 1",
                                     "0 0 0 0 0 0 0 0 0 0 1"};
    // An integer parameter has only the modes 0 and 4, so any other mode brought along from
    // another type becomes 4. The check on oldtype limits this to a real change of type.
    if (t == k_int && oldtype != k_int && x->modmode != 0)
        x->modmode = 4;
    set_enumenabled(x, "parameter_modmode", mod[t]);
    set_enumenabled(x, "parameter_invisible", vis[t]);
    set_enumenabled(x, "parameter_unitstyle", us[t]);
}

long get_range(t_param_object *x, void *, long *ac, t_atom **av);
long set_range(t_param_object *x, void *, long ac, t_atom *av);

// Clamps the type to 0..4 (7 becomes 4, -1 becomes 0), applies the rules of the type, and then
// passes the range through the new type.
long set_type(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    const long old = x->type;
    x->type = int32_t(std::clamp<t_atom_long>(atom_getlong(av), 0, 4));
    // Counted before the rules are applied, since those may call setters of their own that count
    // again.
    record_written();
    apply_type_rules(x, old);
    // Reads the range as the new type shows it and stores that. A float range of 0.25 to 10.5,
    // with no range held by the owner, becomes 0 to 10 for an integer. For an enumeration
    // set_range leads to set_enum and back here with the same type, where the comparison with old
    // ends the recursion.
    if (x->type != old && x->type <= k_enum) {
        long n = 0;
        t_atom *r = nullptr;
        if (get_range(x, nullptr, &n, &r) == 0 && n >= 2)
            set_range(x, nullptr, n, r);
        if (r)
            sysmem_freeptr(r);
    }
    return 0;
}

// Shared by both bound setters. The value is set again only if the new limits change it, so
// widening a range causes no output, and before registration the value is left alone.
void bound_changed(t_param_object *x)
{
    const double before = x->tarnval;
    const double clipped = param_object_clip_and_step(x, before);
    if (clipped != before && x->initialized)
        param_object_parameter_settarnval(x, clipped);
}

// Takes a number and ignores a symbol. An enumeration starts at 0 whatever is asked. An integer
// range spans at most 255, measured from the current upper bound: with mmax at 300, a lower bound
// of 0 becomes 45.
long set_mmin(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av || atom_gettype(av) == A_SYM)
        return 0;
    double v = atom_getfloat(av);
    if (x->type == k_enum)
        v = 0;
    else if (x->type == k_int)
        v = std::max(v, x->mmax - 255);
    x->mmin = v;
    // Keeps the automation value from falling below the new bound.
    x->autoval = std::max(x->autoval, v);
    x->lmin = v;
    bound_changed(x);
    return 0;
}

// The counterpart of set_mmin: for an integer with mmin at 10, an upper bound of 400 becomes 265.
long set_mmax(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av || atom_gettype(av) == A_SYM)
        return 0;
    double v = atom_getfloat(av);
    if (x->type == k_int)
        v = std::min(v, x->mmin + 255);
    x->mmax = v;
    x->autoval = std::min(x->autoval, v);
    x->lmax = v;
    // An enumeration that has no items yet gets numbered ones from its upper bound: 3 makes "0",
    // "1", "2" and "3". A negative bound gives one item, which apply_type_rules then replaces with
    // "0" and "1".
    if (x->type == k_enum && !x->enumcount) {
        const long n = v < 0 ? 1 : long(v) + 1;
        std::vector<t_atom> items(static_cast<size_t>(std::min<long>(n, 256)));
        for (size_t i = 0; i < items.size(); ++i)
            atom_setlong(&items[i], t_atom_long(i));
        set_enum(x, nullptr, long(items.size()), items.data());
    }
    bound_changed(x);
    return 0;
}

long get_mmin(t_param_object *x, void *, long *ac, t_atom **av)
{
    return answer_one(ac, av, x->type == k_enum ? make_long(0) : make_float(x->mmin));
}

long get_mmax(t_param_object *x, void *, long *ac, t_atom **av)
{
    // An enumeration answers with its last position and not with the stored mmax: four items give
    // 3.
    return answer_one(ac, av, x->type == k_enum ? make_long(x->enumcount - 1) : make_float(x->mmax));
}

long get_enum(t_param_object *x, void *, long *ac, t_atom **av)
{
    return answer_atoms(x->enumcount, x->enumvals, ac, av);
}

// Stores the items as text whatever the type is, but does not change the type. An empty list is
// ignored, so items can be replaced but not removed.
long set_enum(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    store_texts(x->enumvals, x->enumcount, ac, av);
    // While this context is open, param_get_notify_state answers 0 for the record, so code that
    // asks can keep quiet about the value being set again.
    param_begin_setting_state(x, 0, 0);
    t_atom t = make_long(x->type);
    // Setting the type to itself runs apply_type_rules, which fits the limits and the value to the
    // new number of items.
    set_type(x, nullptr, 1, &t);
    param_end_setting_state();
    return 0;
}

long get_icons(t_param_object *x, void *, long *ac, t_atom **av)
{
    return answer_atoms(x->enumiconcount, x->enumicons, ac, av);
}

long set_icons(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    store_texts(x->enumicons, x->enumiconcount, ac, av);
    return 0;
}

// The range as the type shows it: the items of an enumeration, two integers or two floats. Types
// from k_blob up have no range and return -1.
long get_range(t_param_object *x, void *, long *ac, t_atom **av)
{
    if (x->type == k_enum)
        return answer_atoms(x->enumcount, x->enumvals, ac, av);
    if (x->type >= k_blob)
        return -1;
    double lo = x->mmin, hi = x->mmax;
    // If the owner ties the range to attributes of its own, those win over the stored bounds,
    // provided they give exactly two atoms.
    if (x->owner && object_attr_get(x->owner, s_syms.parameter_minmax)) {
        long n = 0;
        t_atom *mm = nullptr;
        if (object_attr_getvalueof(x->owner, s_syms.parameter_minmax, &n, &mm) == 0 && n == 2) {
            lo = atom_getfloat(mm);
            hi = atom_getfloat(mm + 1);
        }
        if (mm)
            sysmem_freeptr(mm);
    }
    t_atom r[2];
    if (x->type == k_float) {
        atom_setfloat(r, lo);
        atom_setfloat(r + 1, hi);
    } else {
        // The conversion drops the fraction, so both -0.5 and 0.5 become 0.
        atom_setlong(r, t_atom_long(lo));
        atom_setlong(r + 1, t_atom_long(hi));
    }
    return answer_atoms(2, r, ac, av);
}

// Needs at least two atoms. An enumeration takes them as items; float and integer types need two
// numbers and accept them in either order. Types from k_blob up ignore the call.
long set_range(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac < 2 || !av)
        return 0;
    if (x->type == k_enum)
        return set_enum(x, nullptr, ac, av);
    if (x->type >= k_blob || atom_gettype(av) == A_SYM || atom_gettype(av + 1) == A_SYM)
        return 0;
    // A class that ties the range to its own attributes takes it first, and
    // the range is what the class then shows.
    t_atom *shown = nullptr;
    if (x->owner && object_attr_get(x->owner, s_syms.parameter_minmax)) {
        object_parameter_minmax_take_range(x->owner, x->type, ac, av);
        long n = 0;
        if (object_parameter_range_from_minmax(x->owner, x->type, &n, &shown) == 0 && n >= 2)
            av = shown;
    }
    // Frees the array that the owner's class handed out when the function returns, by either
    // branch. Freeing it earlier would leave av dangling, since av may point into it.
    struct Free {
        t_atom *p;
        ~Free()
        {
            if (p)
                sysmem_freeptr(p);
        }
    } free_shown{shown};
    if (x->type == k_int) {
        // The order is put right first and the span cut afterwards, so 400 and 10 become 10 to
        // 265, with the lower bound kept.
        t_atom_long a = atom_getlong(av), b = atom_getlong(av + 1);
        if (a > b)
            std::swap(a, b);
        b = std::min<t_atom_long>(b, a + 255);
        // The fields first, so that each bound's own limit sees the other.
        x->mmin = double(a);
        x->mmax = double(b);
        t_atom lo = make_long(a), hi = make_long(b);
        // If the range was 500 to 600 and is to be 0 to 100, set_mmin working against the old
        // upper bound would give 345 instead of 0.
        set_mmin(x, nullptr, 1, &lo);
        set_mmax(x, nullptr, 1, &hi);
    } else {
        double a = atom_getfloat(av), b = atom_getfloat(av + 1);
        if (a > b)
            std::swap(a, b);
        x->mmin = a;
        x->mmax = b;
        t_atom lo = make_float(a), hi = make_float(b);
        set_mmin(x, nullptr, 1, &lo);
        set_mmax(x, nullptr, 1, &hi);
    }
    return 0;
}

long get_tarnval(t_param_object *x, void *, long *ac, t_atom **av)
{
    return forward_get(x, s_syms.parameter_tarnval, ac, av);
}

long set_tarnval(t_param_object *x, void *, long ac, t_atom *av)
{
    // Ignored until the parameter is registered and while it has no owner. The new value then goes
    // through the parameter's value setter, not straight into the field.
    if (ac > 0 && av && x->initialized && x->owner)
        param_object_parameter_tarnval_setter(x, atom_getfloat(av));
    return 0;
}

long get_kivval(t_param_object *x, void *, long *ac, t_atom **av)
{
    return forward_get(x, s_syms.parameter_kivval, ac, av);
}

// The value belongs to the owner, so it is set there and the record stores nothing here. Without
// an owner the result is -1.
long set_kivval(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    if (!x->owner)
        return -1;
    return object_valueof_set(x->owner, nullptr, ac, av);
}

// A float takes any mode from 0 to 4. An integer takes 4 for 4 and above and 0 for anything less,
// so 3 becomes 0. Other types get 0.
long set_modmode(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    t_atom_long m = std::clamp<t_atom_long>(atom_getlong(av), 0, 4);
    if (x->type == k_int) {
        const t_atom_long raw = atom_getlong(av);
        m = raw >= 4 ? 4 : 0;
    } else if (x->type != k_float)
        m = 0;
    x->modmode = int32_t(m);
    set_disabled(x, "parameter_modrange", m != 4);
    // A change of mode restarts the modulation from that mode's neutral start: 1.0 for mode 1 and
    // 0 for the others.
    x->modval = m == 1 ? 1.0 : 0.0;
    x->modrate = 0;
    return 0;
}

long get_modmode(t_param_object *x, void *, long *ac, t_atom **av)
{
    // The stored mode may date from another type, so the answer is filtered by the present one: an
    // integer shows 0 or 4, and an enumeration shows 0 whatever is stored.
    long m = 0;
    if (x->type == k_float)
        m = x->modmode;
    else if (x->type == k_int)
        m = x->modmode == 4 ? 4 : 0;
    return answer_one(ac, av, make_long(m));
}

long get_modrange(t_param_object *x, void *, long *ac, t_atom **av)
{
    t_atom r[2] = {make_float(x->modmin), make_float(x->modmax)};
    return answer_atoms(2, r, ac, av);
}

long set_modrange(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac < 2 || !av || atom_gettype(av) == A_SYM || atom_gettype(av + 1) == A_SYM)
        return 0;
    double a = atom_getfloat(av), b = atom_getfloat(av + 1);
    // Reversed bounds are swapped, so modmin is not above modmax after this setter.
    if (a > b)
        std::swap(a, b);
    x->modmin = a;
    x->modmax = b;
    return 0;
}

long set_initial_enable(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    const char was = x->initial_enable;
    x->initial_enable = atom_getlong(av) ? 1 : 0;
    // Only the step from off to on, on a registered parameter, takes the current value as the
    // initial one. Setting the flag before registration leaves a separately set initial value as
    // it is.
    if (x->initial_enable && !was && x->initialized && x->owner)
        object_parameter_current_to_initial(x->owner);
    return 0;
}

// Without an initial value the answer is an empty list, not an error.
long get_initial(t_param_object *x, void *, long *ac, t_atom **av)
{
    if (!x->initial) {
        *ac = 0;
        return 0;
    }
    long n = 0;
    t_atom *a = nullptr;
    atomarray_getatoms(x->initial, &n, &a);
    return answer_atoms(n, a, ac, av);
}

// Takes either plain atoms or one atom holding an atomarray object. Calling it without atoms
// removes the initial value.
long set_initial(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av) {
        if (x->initial)
            object_free(x->initial);
        x->initial = nullptr;
        return 0;
    }
    t_atomarray *arr = nullptr;
    if (atom_gettype(av) == A_OBJ && atom_getobj(av) &&
        object_classname(atom_getobj(av)) == gensym("atomarray")) {
        // The caller's array is cloned, since the record frees its own one when the value is
        // replaced.
        arr = reinterpret_cast<t_atomarray *>(object_clone(static_cast<t_object *>(atom_getobj(av))));
    } else {
        // Types up to k_enum have a single value, so 5 6 7 keeps only the 5; the others keep the
        // whole list.
        arr = fixed_atomarray(x->type <= k_enum ? 1 : ac, av);
    }
    if (!arr)
        return -4;
    atomarray_flags(arr, 1);
    // The old array goes only after the new one exists, so a failure above leaves the earlier
    // initial value in place.
    if (x->initial)
        object_free(x->initial);
    x->initial = arr;
    // Until registration the initial value also serves as the stored value.
    // param_object_parameter_setblobval decides by type and visibility whether to keep it.
    if (!x->initialized) {
        long n = 0;
        t_atom *a = nullptr;
        atomarray_getatoms(arr, &n, &a);
        param_object_parameter_setblobval(reinterpret_cast<_param_object *>(x), n, a);
    }
    return 0;
}

// An enumeration is limited to 9 and 10, so 3 becomes 9; the other types are clamped to 0..10.
long set_unitstyle(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    const t_atom_long v = atom_getlong(av);
    if (x->type == k_enum)
        x->unitstyle = v < 10 ? 9 : 10;
    else
        x->unitstyle = int32_t(std::clamp<t_atom_long>(v, 0, 10));
    // The same condition as in apply_type_rules, repeated here because the style can change
    // without the type. The two have to stay alike.
    set_disabled(x, "parameter_units", x->type >= k_blob || (x->type == k_enum && x->unitstyle != 9));
    return 0;
}

long set_steps(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    // A negative number of steps becomes 0. The current value is then set again so that it follows
    // the new steps.
    x->steps = std::max<t_atom_long>(0, atom_getlong(av));
    if (x->initialized && x->owner)
        param_object_parameter_settarnval(x, x->tarnval);
    return 0;
}

long set_units(t_param_object *x, void *, long ac, t_atom *av)
{
    // Unlike the name setters, an empty list clears the units.
    x->units = ac > 0 && av ? gensym(atoms_text(ac, av, 4096).c_str()) : s_syms.empty;
    return 0;
}

long set_annotation_name(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    x->annotation_name = gensym(atoms_text(ac, av, 4096).c_str());
    // The owner shows the same title in an attribute of its own. Its change notice leads to
    // param_object_notify, which writes the field directly and does not call this setter again.
    if (x->owner && object_attr_get(x->owner, s_syms.annotation_name))
        object_attr_setsym(x->owner, s_syms.annotation_name, x->annotation_name);
    return 0;
}

long set_info(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    x->info = gensym(atoms_text(ac, av, 4096).c_str());
    // The same two-way link as for the title, here between parameter_info and the owner's
    // annotation.
    if (x->owner && object_attr_get(x->owner, s_syms.annotation))
        object_attr_setsym(x->owner, s_syms.annotation, x->info);
    return 0;
}

// Up to k_enum the values are 0, 1 and 2, and anything outside is pulled to the nearest. From
// k_blob up there is no 0: it becomes 1, while 5 becomes 2.
long set_invisible_value(t_param_object *x, long v)
{
    if (x->type <= k_enum)
        x->invisible = v <= 0 ? 0 : v == 1 ? 1 : 2;
    else
        x->invisible = v < 2 ? 1 : 2;
    record_written();
    return 0;
}

long set_invisible(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    return set_invisible_value(x, long(atom_getlong(av)));
}

long get_invisible(t_param_object *x, void *, long *ac, t_atom **av)
{
    long v = x->invisible;
    if (x->type >= k_blob)
        v = v <= 1 ? 1 : 2;
    return answer_one(ac, av, make_long(v));
}

long set_type_enable(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    x->type_enable = char(atom_getlong(av));
    // The valueof attribute has a copy of this flag, which is kept in step if it exists.
    if (t_object *v = param_object_get_valueof(x))
        if (object_attr_get(v, sym("parameter_type_enable")))
            object_attr_setlong(v, sym("parameter_type_enable"), x->type_enable);
    return 0;
}

long get_learning_mode(t_param_object *x, void *, long *ac, t_atom **av)
{
    // Asked of the device on each read; the field behind the attribute is not consulted.
    return answer_one(ac, av, make_long(hostdevice_learningcolor(param_object_get_plugdevice(x))));
}

// Accepts an integer only and returns -1 for anything else. An index that is already taken causes
// a warning but is stored all the same.
long set_mapping_index(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av || atom_gettype(av) != A_LONG)
        return -1;
    const t_atom_long idx = atom_getlong(av);
    // Index 0 skips the search for duplicates, so several parameters can have it without a
    // warning.
    if (idx) {
        t_object *hub = param_object_get_hub(x);
        t_atom_long exists = 0;
        // The method is looked up first, so a hub that lacks it counts as having no such index.
        if (hub && zgetfn(hub, sym("automappingindexexists")))
            object_method(hub, sym("automappingindexexists"), reinterpret_cast<void *>(idx), &exists);
        if (exists && x->initialized && x->owner)
            object_warn(x->owner, "Automapping index exists.");
    }
    x->mapping_index = idx;
    return 0;
}

long set_fileref_path(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av || atom_gettype(av) != A_SYM)
        return 0;
    x->fileref_path = atom_getsym(av);
    // The path has to be in the field by now, because this call is given nothing but the record.
    param_object_fileref_changed(pub(x));
    return 0;
}

long forward_valueof_get(t_param_object *x, const char *name, long *ac, t_atom **av)
{
    t_object *v = param_object_get_valueof(x);
    // An owner without this attribute gives an empty answer and no error, so reading the attribute
    // list of such a parameter does not fail.
    if (!v || !object_attr_get(v, sym(name))) {
        *ac = 0;
        return 0;
    }
    return object_attr_getvalueof(v, sym(name), ac, av);
}

long get_scriptname(t_param_object *x, void *, long *ac, t_atom **av)
{
    return forward_valueof_get(x, "parameter_scriptname", ac, av);
}

long get_initial_editable(t_param_object *x, void *, long *ac, t_atom **av)
{
    return forward_valueof_get(x, "parameter_initial_editable", ac, av);
}

long set_forward(t_param_object *x, const char *name, long ac, t_atom *av)
{
    t_object *v = param_object_get_valueof(x);
    // Where the valueof attribute lacks the name, the value is dropped and the result is still 0.
    if (v && object_attr_get(v, sym(name)))
        return object_attr_setvalueof(v, sym(name), ac, av);
    return 0;
}

long set_scriptname(t_param_object *x, void *, long ac, t_atom *av)
{
    return set_forward(x, "parameter_scriptname", ac, av);
}

long set_initial_editable(t_param_object *x, void *, long ac, t_atom *av)
{
    return set_forward(x, "parameter_initial_editable", ac, av);
}

// ---------------------------------------------------------------- the class

void add_offset(t_kivclass *c, const char *name, t_symbol *type, long offset, t_get get, t_set set,
                const char *label = nullptr, long flags = 0)
{
    // A null getter or setter leaves the attribute with plain access to the field at this offset,
    // so such a write runs no rules and is not counted by record_written.
    class_addattr(c, attr_offset_new(name, type, flags, fn(get), fn(set), offset));
    if (label)
        class_attr_addattr_format(c, name, "label", s_syms.symbol, 0, "s", gensym(label));
}

void add_custom(t_kivclass *c, const char *name, t_symbol *type, t_get get, t_set set,
                const char *label = nullptr, long flags = 0)
{
    // No field stands behind such an attribute, so its getter and setter have to do all the work.
    class_addattr(c, attribute_new(name, type, flags, fn(get), fn(set)));
    if (label)
        class_attr_addattr_format(c, name, "label", s_syms.symbol, 0, "s", gensym(label));
}

// The two flags the gather reads that have no rules of their own are set
// as the plain attribute would set them, and counted.
long set_bogus(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return -2;
    x->bogus = int32_t(atom_getlong(av));
    record_written();
    return 0;
}

long set_index(t_param_object *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return -2;
    x->index = atom_getlong(av);
    record_written();
    return 0;
}

// The attribute reads and writes raw memory at this offset. The type symbol given with it must
// therefore match the field's width: int32 for an int32_t, char for a char, float64 for a double.
#define OFF(f) long(offsetof(t_param_object, f))

// Makes a record tied to its owner, with listening set up in both directions. It does not store
// the record in the owner under _parameter, so lookup finds it only after that has been done.
void *param_new(t_object *owner)
{
    if (!owner)
        return nullptr;
    auto *x = static_cast<t_param_object *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // object_alloc zeroes the record; what follows are the other initial values.
    new (&x->intick) std::atomic<int32_t>(0);
    // Zeroed memory is not yet a constructed atomic, so both atomics are created in place.
    new (&x->autosetting) std::atomic<int32_t>(0);
    x->owner = owner;
    record_written();
    x->type_enable = 1;
    // Below zero means that no index has been given; param_object_is_automated and
    // param_object_get_automation_state test for that.
    x->index = -1;
    // The symbol fields start as the empty symbol and not as null, so their text can be read
    // without a test.
    x->longname = x->shortname = x->units = x->info = x->annotation_name = s_syms.empty;
    x->tablename = x->boxpath = x->assign_midi = x->assign_key = x->assign_macro = s_syms.empty;
    x->fileref_path = x->fileref_displaypath = x->fileref_displayname = s_syms.empty;
    x->mmax = x->lmax = x->modmax = 127.0;
    x->unitstyle = 10;
    x->exponent = 1.0;
    x->speedlim = 1.0;
    x->marksdocument = 1;
    x->awaiting_initial = 1;
    // Guards the blobval pointer while param_object_parameter_setblobval exchanges it.
    systhread_mutex_new(&x->bloblock, 0);
    critical_new(&x->outputlock);
    // A queue element moves the call to the main thread's queue, so a gesture can be signalled
    // from another thread. Several signals before it runs lead to a single call.
    x->gesture = qelem_new(x, fn(+[](t_param_object *p) {
                               hostdevice_send(param_object_get_plugdevice(p), s_syms.begingesture);
                           }));
    // Registering under a unique name is what lets other objects attach to the record and hear its
    // notifications.
    object_register_unique(s_syms.nobox, symbol_unique(), &x->ob);
    // The record hears its owner through this attachment, and the owner hears the record through
    // the next one. param_free_method undoes both.
    object_attach_byptr_register(x, owner, s_syms.box);
    object_attach_byptr(owner, x);
    t_object *patcher = nullptr;
    object_obex_lookup(owner, s_syms.P, &patcher);
    // The attachment brings the patcher's loadbang_parameter and free notices to
    // param_object_notify. An owner outside a patcher leaves the field null.
    if (patcher) {
        object_attach_byptr_register(x, patcher, s_syms.nobox);
        x->patcher = patcher;
    }
    t_object *sched = nullptr;
    if (object_obex_lookup(owner, s_syms.S, &sched) == 0 && sched)
        object_obex_storeflags(x, s_syms.S, sched, 2);
    return x;
}

void param_free_method(t_param_object *x)
{
    // Freeing a record changes the set of records, so it is counted like a write.
    record_written();
    // Has to happen before the memory goes: a batch further up the stack may still have this
    // record ahead of it.
    forget_in_batches(x);
    // The clock and the deferred call go before anything else of the record is released, so that
    // neither can fire on a record that is partly gone.
    if (x->speedclock)
        object_free(x->speedclock);
    if (x->deferelem)
        object_free(x->deferelem);
    x->speedclock = nullptr;
    x->speedwanted = 0;
    x->deferelem = nullptr;
    if (x->owner) {
        object_detach_byptr(x, x->owner);
        object_detach_byptr(x->owner, x);
        // The owner's slot is emptied only if it still holds this record; by now another one may
        // have taken its place.
        if (lookup(x->owner) == x)
            object_obex_chuck(x->owner, s_syms._parameter);
    }
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    object_unregister(&x->ob);
    free_atoms(x->enumvals, x->enumcount);
    free_atoms(x->enumicons, x->enumiconcount);
    free_atoms(x->cached, x->cachedcount);
    if (x->initial)
        object_free(x->initial);
    if (x->blobval)
        object_free(x->blobval);
    // The stored value is freed above, before the lock that guards it.
    systhread_mutex_free(x->bloblock);
    critical_free(x->outputlock);
    if (x->gesture)
        qelem_free(x->gesture);
    if (x->overrides)
        object_free(x->overrides);
    // An empty table name means there is no entry to remove.
    if (x->tablename && x->tablename != s_syms.empty)
        tables_remove(x);
    boxpath_forget(x);
}

void notify_method(t_param_object *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    param_object_notify(reinterpret_cast<_param_object *>(x), s, msg, sender, data);
}

// Describes the class, registers it and sets s_class at the end. The symbols must exist by then,
// because attribute types and the namespace come from s_syms.
void param_class_init()
{
    t_kivclass *c = class_new("param_object", fn(param_new), fn(param_free_method),
                              long(sizeof(t_param_object)), nullptr, A_CANT, 0);
    class_addmethod(c, fn(notify_method), "notify", A_CANT, 0);
    class_addmethod(c, fn(param_object_automate), "param_automate", A_CANT, 0);
    class_addmethod(c, fn(param_object_modulate), "param_modulate", A_CANT, 0);
    class_addmethod(c, fn(parameter_autoclient_add), "parameter_autoclient_add", A_CANT, 0);
    class_addmethod(c, fn(parameter_autoclient_remove), "parameter_autoclient_remove", A_CANT, 0);
    const t_syms &s = s_syms;
    // Both flag sets keep the user's hands off. The first still lets code read and write the
    // attribute; the second blocks writing through the attribute altogether, so such a field
    // changes only when code writes it directly.
    const long invisible = attrflag_nouserget | attrflag_nouserset;
    const long readonly = attrflag_noset | attrflag_nouserset;
    add_offset(c, "parameter_order", s.long_, OFF(order), nullptr, set_order, "Order");
    add_offset(c, "parameter_index", s.long_, OFF(index), nullptr, set_index, nullptr, invisible);
    add_offset(c, "parameter_linknames", s.char_, OFF(linknames), nullptr, nullptr, "Link to Scripting Name");
    add_offset(c, "parameter_longname", s.symbol, OFF(longname), nullptr, set_longname, "Long Name");
    add_custom(c, "parameter_scriptname", s.symbol, get_scriptname, set_scriptname);
    add_offset(c, "parameter_shortname", s.symbol, OFF(shortname), nullptr, set_shortname, "Short Name");
    add_offset(c, "parameter_type", s.int32, OFF(type), nullptr, set_type, "Type");
    add_offset(c, "parameter_mmin", s.float64, OFF(mmin), get_mmin, set_mmin);
    add_offset(c, "parameter_mmax", s.float64, OFF(mmax), get_mmax, set_mmax);
    add_custom(c, "parameter_kivval", s.atom, get_kivval, set_kivval, "Parameter Value");
    add_custom(c, "parameter_enum", s.atom, get_enum, set_enum, "Enumeration Values");
    add_custom(c, "parameter_enum_icons", s.atom, get_icons, set_icons, "Enumeration Icons");
    add_custom(c, "parameter_range", s.atom, get_range, set_range, "Range/Enum");
    add_offset(c, "parameter_lmin", s.float64, OFF(lmin), nullptr, nullptr);
    add_offset(c, "parameter_lmax", s.float64, OFF(lmax), nullptr, nullptr);
    add_offset(c, "parameter_tarnval", s.float64, OFF(tarnval), get_tarnval, set_tarnval);
    add_offset(c, "parameter_modmode", s.int32, OFF(modmode), get_modmode, set_modmode, "Modulation Mode");
    add_offset(c, "parameter_modmin", s.float64, OFF(modmin), nullptr, nullptr, "Modulation Min");
    add_offset(c, "parameter_modmax", s.float64, OFF(modmax), nullptr, nullptr, "Modulation Max");
    add_custom(c, "parameter_modrange", s.atom, get_modrange, set_modrange, "Modulation Range");
    add_offset(c, "parameter_initial_enable", s.char_, OFF(initial_enable), nullptr, set_initial_enable,
               "Initial Enable");
    add_custom(c, "parameter_initial", s.atom, get_initial, set_initial, "Initial Value");
    add_custom(c, "parameter_initial_editable", s.char_, get_initial_editable, set_initial_editable);
    add_offset(c, "parameter_unitstyle", s.int32, OFF(unitstyle), nullptr, set_unitstyle, "Unit Style");
    add_offset(c, "parameter_exponent", s.float64, OFF(exponent), nullptr, nullptr, "Exponent");
    add_offset(c, "parameter_steps", s.long_, OFF(steps), nullptr, set_steps, "Steps");
    add_offset(c, "parameter_speedlim", s.float64, OFF(speedlim), nullptr, nullptr, "Update Limit (ms)");
    add_offset(c, "parameter_defer", s.char_, OFF(defer), nullptr, nullptr, "Defer Automation Output");
    add_offset(c, "parameter_units", s.symbol, OFF(units), nullptr, set_units, "Custom Units");
    add_offset(c, "parameter_annotation_name", s.symbol, OFF(annotation_name), nullptr, set_annotation_name,
               "Info View Title");
    add_offset(c, "parameter_info", s.symbol, OFF(info), nullptr, set_info, "Info View Text");
    add_offset(c, "parameter_bogus", s.int32, OFF(bogus), nullptr, set_bogus);
    add_offset(c, "parameter_focus", s.char_, OFF(focus), nullptr, nullptr, nullptr, readonly);
    add_offset(c, "parameter_invisible", s.char_, OFF(invisible), get_invisible, set_invisible,
               "Parameter Visibility");
    add_offset(c, "parameter_type_enable", s.char_, OFF(type_enable), nullptr, set_type_enable);
    add_offset(c, "parameter_automation_value", s.float64, OFF(autoval), nullptr, nullptr);
    add_offset(c, "parameter_modulation_value", s.float64, OFF(modval), nullptr, nullptr);
    add_offset(c, "parameter_automation_state", s.int32, OFF(autostate), nullptr, nullptr);
    add_offset(c, "parameter_dirty", s.char_, OFF(dirty), nullptr, nullptr);
    add_offset(c, "parameter_assignment_text_midi", s.symbol, OFF(assign_midi), nullptr, nullptr);
    add_offset(c, "parameter_assignment_text_key", s.symbol, OFF(assign_key), nullptr, nullptr);
    add_offset(c, "parameter_assignment_text_macro", s.symbol, OFF(assign_macro), nullptr, nullptr);
    add_offset(c, "parameter_learning_mode", s.int32, OFF(learning_mode), get_learning_mode, nullptr, nullptr,
               readonly);
    add_offset(c, "parameter_mapping_index", s.long_, OFF(mapping_index), nullptr, set_mapping_index,
               "Automapping Index");
    // Keeps the mapping index out of the inspector, while it can still be set by name.
    class_attr_addattr_parse(c, "parameter_mapping_index", "invisible", s.long_, 0, "1");
    add_offset(c, "parameter_fileref_path", s.symbol, OFF(fileref_path), nullptr, set_fileref_path, nullptr,
               attrflag_nouserset);
    add_offset(c, "parameter_fileref_displaypath", s.symbol, OFF(fileref_displaypath), nullptr, nullptr,
               nullptr, readonly);
    add_offset(c, "parameter_fileref_displayname", s.symbol, OFF(fileref_displayname), nullptr, nullptr,
               nullptr, readonly);
    add_offset(c, "parameter_noblobcache", s.char_, OFF(noblobcache), nullptr, nullptr);
    // param_object_new creates records by this namespace and the class name, so the two have to
    // agree.
    class_register(s.nobox, c);
    s_class = c;
}

} // namespace
} // namespace params

using namespace params;

// ---------------------------------------------------------------- the exported record functions

_param_object *param_object_new(t_object *owner)
{
    // Creation goes through the class registry and ends in param_new with the owner as its
    // argument. A null owner gives null.
    return owner ? reinterpret_cast<_param_object *>(object_new(s_syms.nobox, s_syms.param_object, owner))
                 : nullptr;
}

void param_object_free(_param_object *x)
{
    if (x)
        object_free(x);
}

void parameter_init()
{
    // Makes further calls do nothing, since s_class is set during the first one.
    if (s_class)
        return;
    for (const char *n :
         {"param_global_instance", "tarn_current_colors", "tarnowner", "kft_device", "kivpcre", "execute"})
        gensym(n);
    // The order matters: the code table and the class both read the symbols, and records can be
    // created only once the class is registered.
    parameter_symbol_init();
    parameter_symtab_init();
    param_class_init();
    attr_param_init();
    param_global_init();
    jsutils_init();
    hub_init();
    param_banks_init();
    datatimers_init();
    parameter_api_init();
    object_params_install();
    // Static, so that the entry outlives this call and is still there at shutdown.
    static const t_regseam_shutdown s_shutdown{nullptr, parameter_free};
    regseam_add_shutdown(&s_shutdown);
    // The patcher model restores a document's "parameters" through the hub,
    // and its undoable attribute edits reach a parameter by name.
    static t_patcher_params_services s_model{};
    // Starts from a table that is already installed and replaces only the two entries below.
    // Installing a blank table would wipe out the services that others had filled in.
    if (const t_patcher_params_services *t = t_seam_table<t_patcher_params_services>::installed())
        s_model = *t;
    s_model.hub_for_patcher = parameter_get_hub_for_patcher;
    s_model.param_object = object_parameter_get_param_object;
    patcher_params_services_set(&s_model);
    snapshotlist_init();
    // Mapping sources come with the patcher model's class set-up, once the
    // event notifier they listen to exists.
    jpatcher_api_setinitfn("parameter_map_init", parameter_map_init);
}

void parameter_free()
{
    param_global_free();
}

t_symbol *object_parameter_type2symbol(long code)
{
    // Code -1, codes outside the table and the unnamed code 19 all give the empty symbol, so the
    // result can be used without a null test. Before set-up s_syms.empty is still null, and the
    // symbol is interned on the spot.
    if (code < -1 || code > 39 || !s_code2sym[code + 1])
        return s_syms.empty ? s_syms.empty : gensym("");
    return s_code2sym[code + 1];
}

long object_parameter_symbol2type(t_symbol *name)
{
    // Without this test a null name would match the null slot of code 19 and return 19.
    if (!name)
        return -1;
    // Slot 0 is left out of the search, so the empty symbol gives -1 like any unknown name.
    for (long i = 0; i < 40; ++i)
        if (s_code2sym[i + 1] == name)
            return i;
    return -1;
}

// ---------------------------------------------------------------- setting contexts

void param_begin_setting_state(_param_object *x, long state, long notify)
{
    // Packs state and notify into one number. States 1 to 4 are added to the base, -1 and 0 leave
    // the base alone, and anything else counts as 2. State 3 with notify is base + 3 with the
    // notify bit on top, and param_get_setting_state reads 3 back from it. State -1 is read back
    // as 0.
    long variant = PARAM_SETTING_VARIANT;
    if (state >= 1 && state <= 4)
        variant += state;
    else if (state != -1 && state != 0)
        variant += 2;
    if (notify)
        variant |= PARAM_SETTING_NOTIFY;
    eventcontext_begin(PARAM_EVENTCONTEXT_KIND, variant, nullptr, reinterpret_cast<t_object *>(x));
}

void param_end_setting_state()
{
    // Closes the newest context, whichever record opened it. A path that returns without this call
    // would leave its state in force for later code.
    eventcontext_end();
}

namespace
{
t_eventcontext *innermost(_param_object *x)
{
    // Runs from the newest context outward and passes over those of other records, so nested
    // settings of different parameters don't disturb one another.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == PARAM_EVENTCONTEXT_KIND && c->object == reinterpret_cast<t_object *>(x))
            return c;
    return nullptr;
}
} // namespace

long param_get_setting_state(_param_object *x)
{
    t_eventcontext *c = innermost(x);
    if (!c)
        return -1;
    // The notify bit is masked off before the base is subtracted. -1 means that no setting is
    // under way for this record.
    const long s = long((c->variant & ~t_atom_long(PARAM_SETTING_NOTIFY)) - PARAM_SETTING_VARIANT);
    return s >= 0 && s <= 4 ? s : -1;
}

long param_get_notify_state(_param_object *x)
{
    t_eventcontext *c = innermost(x);
    // Without a context the answer is 1, so notifying is the normal case and has to be switched
    // off on purpose.
    return c ? (c->variant & PARAM_SETTING_NOTIFY) != 0 : 1;
}

// ---------------------------------------------------------------- caches and host device

t_object *param_object_get_hub(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x)
        return nullptr;
    if (!x->hubcached && x->owner) {
        // Not attached to the hub: every parameter would hear every value
        // change of all the others. The hub clears this cache when it goes.
        x->hub = object_parameter_get_hub(x->owner);
        // Only a hub that was found is remembered. A null result is looked up again at the next
        // call, since the hub may come later than the parameter.
        x->hubcached = x->hub != nullptr;
    }
    return x->hub;
}

t_object *param_object_get_plugdevice(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x || !x->owner)
        return nullptr;
    if (!x->plugdevicecached) {
        t_object *d = nullptr;
        object_parameter_getplugdevice(reinterpret_cast<t_object *>(x), &d);
        x->plugdevice = d;
        // Here a null answer is remembered too, so a parameter without a device does not search
        // again at each call. clear_caches makes it look anew.
        x->plugdevicecached = 1;
    }
    return x->plugdevice;
}

t_object *param_object_get_valueof(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x || !x->owner)
        return nullptr;
    if (!x->valueofcached) {
        x->valueof = object_attr_get(x->owner, s_syms.valueof);
        // As with the hub, a missing attribute is not remembered and is asked for again.
        x->valueofcached = x->valueof != nullptr;
    }
    return x->valueof;
}

t_symbol *param_object_get_boxpath(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x || !x->owner)
        return gensym("");
    // The valueof attribute's path names a box inside an instance holder by
    // the instance too; the box's own path is the answer of boxes without it.
    static t_symbol *const s_path = gensym("parameter_path");
    // The valueof attribute is looked up once for all three questions.
    if (t_object *v = object_attr_get(x->owner, s_syms.valueof); v && object_attr_get(v, s_path)) {
        t_symbol *path = object_attr_getsym(v, s_path);
        // An empty path does not count as an answer; the box's own path is then tried.
        if (path && path->name[0])
            return path;
    }
    t_object *box = nullptr;
    object_obex_lookup(x->owner, s_syms.B, &box);
    t_symbol *p = box ? jbox_get_boxpath(box) : nullptr;
    return p ? p : gensym("");
}

long param_object_get_automation_state(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x)
        return 0;
    // Without an index the device isn't asked, and the state is 0.
    t_object *dev = x->index >= 0 ? param_object_get_plugdevice(px) : nullptr;
    x->autostate = dev ? int32_t(hostdevice_parameterstate(dev, x->index)) : 0;
    return x->autostate;
}

void param_object_update_values(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    // Silent while the parameter's own output is running; the count in intick is above zero during
    // that time.
    if (!x || x->intick.load())
        return;
    if (t_object *hub = param_object_get_hub(px))
        param_hub_update_values_for_param(hub, px);
}

long param_object_is_visible(_param_object *px)
{
    return px && reinterpret_cast<t_param_object *>(px)->invisible != 2;
}

long param_object_is_automated(_param_object *px)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    // Needs a single-valued type, a given index and a visibility of exactly 0. Visibility 1 is
    // therefore visible to param_object_is_visible but not automated.
    return x && x->type <= k_enum && x->index >= 0 && x->invisible == 0;
}

void param_object_automate(_param_object *px, void *data)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    // With no clients counted, the notification is not sent at all. A listener has to call
    // parameter_autoclient_add as well as attach, or it hears nothing.
    if (x && x->autoclients)
        object_notify(x, s_syms.param_automate, data);
}

void param_object_modulate(_param_object *px, void *data)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (x && x->autoclients)
        object_notify(x, s_syms.param_modulate, data);
}

void parameter_autoclient_add(_param_object *px)
{
    if (px)
        reinterpret_cast<t_param_object *>(px)->autoclients++;
}

void parameter_autoclient_remove(_param_object *px)
{
    // The count stops at zero, so one removal too many doesn't cancel a later addition.
    if (px && reinterpret_cast<t_param_object *>(px)->autoclients > 0)
        reinterpret_cast<t_param_object *>(px)->autoclients--;
}

long param_plugdevice_is_Tarn(t_object *device)
{
    return hostdevice_is_host(device);
}

long object_parameter_is_in_Tarn(t_object *x)
{
    t_object *d = nullptr;
    object_parameter_getplugdevice(x, &d);
    return hostdevice_is_host(d);
}

long object_parameter_is_in_kivtilde(t_object *x)
{
    t_object *d = nullptr;
    object_parameter_getplugdevice(x, &d);
    return hostdevice_is_plugin(d);
}

// ---------------------------------------------------------------- stored values

void parameter_atom_fix_objects(long argc, t_atom *argv, long *outc, t_atom **out)
{
    *outc = 0;
    *out = nullptr;
    // The outputs have been cleared before this test, so empty input and a failed allocation both
    // leave a null array with a count of 0.
    if (argc <= 0 || !argv)
        return;
    *out = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * size_t(argc)));
    if (!*out)
        return;
    for (long i = 0; i < argc; ++i) {
        t_atom *a = argv + i;
        if (atom_gettype(a) != A_OBJ) {
            (*out)[i] = *a;
            continue;
        }
        t_object *o = static_cast<t_object *>(atom_getobj(a));
        t_symbol *cls = o ? object_classname(o) : nullptr;
        // A string object becomes a symbol of its text, and a dictionary becomes a clone that
        // belongs to the result. Any other object, or a null one, becomes the empty symbol, so no
        // pointer to a foreign object is carried over.
        if (cls == gensym("string"))
            atom_setsym(*out + i, gensym(string_getptr(reinterpret_cast<t_string *>(o))));
        else if (cls == gensym("dictionary"))
            atom_setobj(*out + i, dictionary_clone(reinterpret_cast<t_dictionary *>(o)));
        else
            atom_setsym(*out + i, gensym(""));
    }
    *outc = argc;
}

void param_object_parameter_setblobval(_param_object *px, long argc, t_atom *argv)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x)
        return;
    // The stored copy is kept for single-valued types only at visibility 1, for k_blob unless it
    // is 2, and for k_file unless it is 2 or the owner is in Tarn. In other cases the call leaves
    // the earlier copy untouched. param_object_notify makes the same choice and has to agree with
    // this.
    const bool keep = (x->type <= k_enum && x->invisible == 1) || (x->type == k_blob && x->invisible != 2) ||
                      (x->type == k_file && x->invisible != 2 && !object_parameter_is_in_Tarn(x->owner));
    if (!keep)
        return;
    t_atomarray *arr = fixed_atomarray(argc, argv);
    // Copying the atoms comes before the lock and freeing the old array after it, so the lock
    // covers nothing but the exchange of the pointer.
    systhread_mutex_lock(x->bloblock);
    t_atomarray *old = x->blobval;
    x->blobval = arr;
    systhread_mutex_unlock(x->bloblock);
    if (old)
        object_free(old);
}

// ---------------------------------------------------------------- notifications

void param_object_notify(_param_object *px, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    auto *x = reinterpret_cast<t_param_object *>(px);
    if (!x)
        return;
    const t_syms &s = s_syms;
    auto *from = static_cast<t_object *>(sender);
    // The owner (or the box that holds it) goes before it unregisters: a
    // tick on the host's thread would otherwise notify it through the
    // registration the main thread is taking apart. Between two ticks, the
    // owner goes now, while its box can still give its path.
    if (msg == s.willfree && x->owner && from) {
        t_object *box = nullptr;
        // The notice may come from the owner or from the box around it; a willfree from any other
        // sender is ignored.
        object_obex_lookup(x->owner, s.B, &box);
        if (from == x->owner || from == box)
            param_object_bogusify(px, x->owner);
        return;
    }
    if (msg == s.free) {
        // The second test keeps a null sender from matching a record that has no owner.
        if (from == x->owner && x->owner)
            param_object_bogusify(px, x->owner);
        else if (from == x->patcher) {
            object_detach_byptr(x, x->patcher);
            // With the field cleared, waits_for no longer matches this patcher and
            // param_free_method doesn't detach from an object that is gone.
            x->patcher = nullptr;
        } else if (from == x->hub) {
            object_detach_byptr(x, x->hub);
            x->hub = nullptr;
            // The next param_object_get_hub looks for a hub again instead of returning the freed
            // one.
            x->hubcached = 0;
        } else if (from)
            object_detach_byptr(x, from);
        return;
    }
    if (msg == s.loadbang_parameter) {
        // The first parameter of a box to hear it registers those of all the
        // patcher's boxes; the others find themselves registered already.
        t_object *box = nullptr;
        // An owner without a box isn't found by the walk over the boxes, so it skips this step and
        // registers itself below.
        if (from && waits_for(x, from) && object_obex_lookup(x->owner, s.B, &box) == 0 && box)
            register_in_box_order(from);
        param_object_loadfn(px);
        return;
    }
    // What follows concerns the owner alone; notices from other senders end here.
    if (!x->owner || from != x->owner)
        return;
    if (msg == s.attr_modified) {
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(data, s.getname)) : nullptr;
        if (!name)
            return;
        // With linked names, a new scripting name becomes the long name. When set_longname itself
        // caused the change, renaming is set and nothing happens here.
        if (name == s.varname && x->linknames && !x->renaming) {
            t_object *box = nullptr;
            object_obex_lookup(x->owner, s.B, &box);
            t_symbol *vn = box ? jbox_get_varname(box) : nullptr;
            if (vn && vn != s.empty) {
                t_atom a;
                atom_setsym(&a, vn);
                set_longname(x, nullptr, 1, &a);
            }
        } else if (name == s.annotation) {
            // The field is written directly. Going through set_info would set the owner's
            // attribute again from inside its own notice. The touch then tells the record's
            // listeners.
            x->info = object_attr_getsym(x->owner, s.annotation);
            object_attr_touch(&x->ob, gensym("parameter_info"));
        } else if (name == s.annotation_name) {
            x->annotation_name = object_attr_getsym(x->owner, s.annotation_name);
            object_attr_touch(&x->ob, gensym("parameter_annotation_name"));
        }
        // On a registered read-only parameter, a change made through an owner's proxy is noted as
        // an override.
        if (x->initialized && x->readonly && std::strncmp(name->name, "_parameter_", 11) == 0) {
            long n = 0;
            t_atom *av = nullptr;
            if (object_attr_getvalueof(x->owner, name, &n, &av) == 0) {
                if (!x->overrides)
                    x->overrides = dictionary_new();
                if (x->overrides) {
                    // Dropping the first character turns _parameter_units into parameter_units,
                    // the record's own name for the attribute.
                    t_symbol *key = gensym(name->name + 1);
                    // The earlier entry is removed first, so the last value set is the one that
                    // remains.
                    dictionary_deleteentry(x->overrides, key);
                    dictionary_appendatoms_flags(x->overrides, key, n, av, 0x2000);
                }
            }
            if (av)
                sysmem_freeptr(av);
        }
        return;
    }
    if (msg == s.modified || msg == s.setvalueof) {
        // The parameter's own output coming back: a number that is not
        // stored has nothing to take from it, and the hub hears of the
        // output when it ends.
        if (x->intick.load() && x->type <= k_enum && x->invisible != 1)
            return;
        t_object *hub = param_object_get_hub(px);
        // While the hub is restoring, values come from it, so they are neither stored nor reported
        // back.
        if (hub && zgetfn(hub, gensym("isrestoring")) && object_method(hub, gensym("isrestoring")))
            return;
        // Only a file parameter asks where it runs: the question walks the patchers.
        const bool intarn = x->type == k_file && object_parameter_is_in_Tarn(x->owner);
        const bool store = (x->type <= k_enum && x->invisible == 1) ||
                           (x->type == k_blob && x->invisible != 2) ||
                           (x->type == k_file && x->invisible != 2 && !intarn);
        if (store) {
            long n = 0;
            t_atom *av = nullptr;
            if (object_getvalueof_ext(x->owner, &n, &av, nullptr) == 0)
                param_object_parameter_setblobval(px, n, av);
            if (av)
                sysmem_freeptr(av);
        } else if (x->type <= k_enum && x->intick.load() == 0 &&
                   (object_class(x->owner)->flags & CLASS_FLAG_PARAMETER)) {
            long n = 0;
            t_atom *av = nullptr;
            object_getvalueof_ext(x->owner, &n, &av, nullptr);
            // The extended reading may give something other than a number, such as an object. The
            // plain reading is then tried instead, after the first array has been freed.
            if (n > 0 && atom_gettype(av) != A_LONG && atom_gettype(av) != A_FLOAT) {
                sysmem_freeptr(av);
                av = nullptr;
                n = 0;
                object_getvalueof(x->owner, &n, &av);
            }
            if (n > 0) {
                double d = 0, r = atom_getfloat(av);
                object_parameter_value_set(x->owner, 4, &d, &r, 0);
            }
            if (av)
                sysmem_freeptr(av);
        }
        // Comes after the value has been taken over, so the hub reads the new value and not the
        // old one.
        param_object_update_values(px);
    }
}
