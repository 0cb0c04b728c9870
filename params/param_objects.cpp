// The parameter interface of objects: parameter mode on and off, the
// parameter record made from saved and class information, values in real
// and linear units or as distances, the valueof attribute that routes every
// value through the parameter-setting states, information by code, and the
// host device's gestures and context menu.

#include "params/param_object.h"

#include "params/attr_param.h"
#include "params/param_class.h"

#include "kernel/object/seams.h"
#include "model/document/jpatcher_paste.h"
#include "kernel/platform/host_device.h"
#include "projects/project.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace params;

namespace
{

// A record stays in the obex when parameter mode is switched off, so a non-null answer does not
// mean the object is a parameter now; enabled() tests that.
t_param_object *param_of(t_object *x)
{
    return lookup(x);
}

// This attribute lives on the single object and exists only between object_parameter_enable and
// object_parameter_free, so its presence tells whether values can be routed through the parameter.
t_object *valueof_attr(t_object *x)
{
    return x ? object_attr_get(x, syms().valueof) : nullptr;
}

// True also guarantees that param_of(x) is not null, which the callers below rely on when they use
// the record without a second test.
bool enabled(t_object *x)
{
    t_param_object *p = param_of(x);
    return p && p->enabled;
}

// The dictionary still belongs to the obex. A caller that wants to free it must first take it out
// with object_obex_chuck. The entry's class is not checked, so pass only keys that hold
// dictionaries.
t_dictionary *obex_dict(t_object *x, t_symbol *key)
{
    t_object *d = nullptr;
    if (!x || object_obex_lookup(x, key, &d) || !d)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(d);
}

double first_float(long ac, t_atom *av, double fallback)
{
    return ac > 0 && av ? atom_getfloat(av) : fallback;
}

// The owner's own value as atoms; false when it has none.
bool read_value(t_object *x, long *ac, t_atom **av)
{
    *ac = 0;
    *av = nullptr;
    // On success the atoms belong to the caller. Callers also pass them to free_atoms after a
    // false answer, because atoms may have been handed out with a count of zero.
    return object_getvalueof_ext(x, ac, av, nullptr) == 0 && *ac > 0;
}

void free_atoms(t_atom *av)
{
    if (av)
        sysmem_freeptr(av);
}

// A translated label as one atom (kept until the next call).
t_atom *make_label(const char *text)
{
    static t_atom a;
    atom_setsym(&a, gensym_tr(text));
    return &a;
}

// ---------------------------------------------------------------- class attributes

long enable_get(t_object *x, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    t_param_object *p = param_of(x);
    atom_setlong(*av, p ? p->enabled : 0);
    *ac = 1;
    return 0;
}

// Goes through object_parameter_enable_set, so the attribute switches the whole parameter
// machinery and not just a flag. Setting it with no atoms means 0, off.
long enable_set(t_object *x, t_object *, long ac, t_atom *av)
{
    return object_parameter_enable_set(x, ac > 0 && av ? long(atom_getlong(av)) : 0);
}

// The number is kept in the obex slot itself, in place of a pointer. An object that never stored
// one answers 1, the same as the attribute's declared default.
long mappable_get(t_object *x, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    t_atom_long v = 1;
    t_object *stored = nullptr;
    if (object_obex_lookup(x, syms().parameter_mappable, &stored) == 0)
        v = t_atom_long(reinterpret_cast<intptr_t>(stored));
    atom_setlong(*av, v);
    *ac = 1;
    return 0;
}

// Stored on the object and not in the parameter record, so the setting can be made before a record
// exists and survives switching parameter mode off. No atoms means 1.
long mappable_set(t_object *x, t_object *, long ac, t_atom *av)
{
    const t_atom_long v = ac > 0 && av ? atom_getlong(av) : 1;
    object_obex_storelong(x, syms().parameter_mappable, v);
    return 0;
}

void parameters_class_init(t_kivclass *c)
{
    class_parameter_init(c);
}

long parameters_object_alloc(t_object *x)
{
    return object_parameter_alloc(x);
}

// The install function hands over the address of this table, so it has to have static lifetime.
const t_objseam_parameters k_seam = {parameters_class_init, parameters_object_alloc};

// ---------------------------------------------------------------- the valueof attribute

long valueof_get(t_object *x, t_object *attr, long *ac, t_atom **av)
{
    // A typed wrapper: object_valueof_get takes the attribute as void *, while the attribute's
    // method is declared with t_object *.
    return object_valueof_get(x, attr, ac, av);
}

long valueof_set(t_object *x, t_object *attr, long ac, t_atom *av)
{
    return object_valueof_set(x, attr, ac, av);
}

// Takes the entry out of d and sets it on the parameter; true when present.
bool take_entry(t_param_object *p, t_dictionary *d, t_symbol *key)
{
    // Used for entries whose order matters. Deleting the entry keeps the later apply_entries from
    // setting it a second time. The delete comes after the set because av may point at the entry's
    // own atoms.
    long ac = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, key, &ac, &av) || ac <= 0)
        return false;
    object_attr_setvalueof(&p->ob, key, ac, av);
    dictionary_deleteentry(d, key);
    return true;
}

// Adds only the keys dst lacks, so the dictionary merged first wins: calling it for the prototype
// and then the initial info gives saved over prototype over initial info.
void copy_missing(t_dictionary *dst, t_dictionary *src)
{
    if (dst && src)
        dictionary_copyunique(dst, src);
}

} // namespace

namespace params
{
void object_params_install()
{
    objseam_set_parameters(&k_seam);
}
} // namespace params

// ---------------------------------------------------------------- the class interface

long class_parameter_init(t_kivclass *c)
{
    if (!c)
        return -2;
    t_atom cat;
    atom_setsym(&cat, gensym_tr("Parameter"));
    // The sticky category applies to each attribute added until class_sticky_clear below, the
    // dummy attributes included. An attribute added after the clear would fall outside the
    // category.
    class_sticky(c, gensym("sticky_attr"), gensym("category"),
                 attribute_new_atoms("category", syms().symbol, 0, 1, &cat));
    class_addattr(c, attribute_new("parameter_enable", syms().char_, 0, fn(enable_get), fn(enable_set)));
    class_attr_addattr_parse(c, "parameter_enable", "style", syms().symbol, 0, "onoff");
    class_attr_addattr_atoms(c, "parameter_enable", "label", syms().symbol, 0, 1,
                             make_label("Parameter Mode Enable"));
    class_attr_addattr_parse(c, "parameter_enable", "order", syms().long_, 0, "5");
    class_attr_addattr_parse(c, "parameter_enable", "save", syms().long_, 0, "1");
    class_addattr(c,
                  attribute_new("parameter_mappable", syms().char_, 0, fn(mappable_get), fn(mappable_set)));
    class_attr_addattr_parse(c, "parameter_mappable", "style", syms().symbol, 0, "onoff");
    class_attr_addattr_atoms(c, "parameter_mappable", "label", syms().symbol, 0, 1,
                             make_label("Visible to Mapping"));
    class_attr_addattr_parse(c, "parameter_mappable", "order", syms().long_, 0, "10");
    class_attr_addattr_parse(c, "parameter_mappable", "default", syms().char_, 0, "1");
    class_attr_addattr_parse(c, "parameter_mappable", "save", syms().long_, 0, "1");
    class_parameter_dummy_attr_init(c);
    // Must be reached once the sticky category is set, or attributes the class adds later would
    // land in this category too.
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));
    return 0;
}

// ---------------------------------------------------------------- parameter mode

long object_parameter_enable_set(t_object *x, long value)
{
    if (!x)
        return -2;
    // The record is made only when switching on. Switching off an object that has none is
    // therefore a success, while failing to make one when switching on gives -1.
    t_param_object *p = reinterpret_cast<t_param_object *>(object_parameter_lookup(x, value != 0));
    if (!p)
        return value ? -1 : 0;
    if (!value) {
        p->enabled = 0;
        // The value 1 marks a record whose parameter mode is off. It differs from the placeholder
        // values 2 and 3, and the switching-on path below looks for exactly this value.
        p->bogus = 1;
        // Enabled is not among the fields the gather reads but bogus is, so the count must go up
        // after it is written, or a gather would trust what it read earlier.
        record_written();
        object_attr_touch(&p->ob, syms().parameter_bogus);
        object_parameter_free(x);
        return 0;
    }
    p->enabled = 1;
    p->owner = x;
    record_written();
    // The valueof attribute is made only when missing, so enabling an object that is already
    // enabled does not add a second one.
    if (!valueof_attr(x) && object_parameter_enable(x, pub(p)))
        return -1;
    // Undoes what switching off did: object_parameter_free detached the record from its owner, so
    // it is attached again here. A newly made record with bogus 0 skips this.
    if (p->bogus == 1) {
        object_attach_byptr_register(p, x, syms().box);
        p->bogus = 0;
        record_written();
    }
    // Writes the type back unchanged. The value is not the point; it goes through the attribute so
    // that the setter runs for a record that is not yet initialized.
    if (!p->initialized) {
        t_atom t;
        atom_setlong(&t, p->type);
        object_attr_setvalueof(&p->ob, syms().parameter_type, 1, &t);
    }
    return 0;
}

long object_parameter_enable(t_object *x, _param_object *pp)
{
    t_param_object *p = reinterpret_cast<t_param_object *>(pp);
    if (!x || !p)
        return -1;
    // The attribute is added to this object and not to its class, so other objects of the class
    // are untouched. Its getter and setter are the wrappers above, which lead to
    // object_valueof_get and object_valueof_set.
    auto *attr = reinterpret_cast<t_object *>(
        attr_param_new(x, syms().valueof, syms().float64, 0, fn(valueof_get), fn(valueof_set)));
    if (!attr)
        return -1;
    // Until object_addattr succeeds the attribute belongs to this function, so it is freed here on
    // failure.
    if (object_addattr(x, attr)) {
        object_free(attr);
        return -1;
    }
    // Fills the record's cache with the attribute just made. It must be forgotten before the
    // attribute is deleted; object_parameter_free does that through clear_caches.
    p->valueof = attr;
    p->valueofcached = 1;
    // Gives an owner that has this method the chance to adjust the attribute once it is in place.
    // Owners without the method are not called.
    if (zgetfn(x, syms().parameter_attr_override))
        object_method(x, syms().parameter_attr_override, attr);
    object_parameter_enable_dummy_attrs(x);
    return 0;
}

// Despite its name this does not free the record. It cuts the ties to the owner and removes the
// valueof attribute; the record stays in the obex with its settings, so a later enable takes it up
// again.
void object_parameter_free(t_object *x)
{
    t_param_object *p = param_of(x);
    if (p) {
        object_detach_byptr(p, x);
        // The caches hold a pointer to the valueof attribute, which is deleted a few lines below;
        // clearing them first keeps the record from pointing at a freed attribute.
        clear_caches(p);
    }
    object_parameter_disable_dummy_attrs(x);
    if (valueof_attr(x))
        object_deleteattr(x, syms().valueof);
}

// ---------------------------------------------------------------- creating the record

long object_parameter_init(t_object *x, long type)
{
    return object_parameter_init_flags(x, type, 0);
}

// A type of -1 means that none was given. Nothing about the type is then written to the info, and
// object_parameter_lookup decides between Float and Blob when the record is made.
long object_parameter_alloc(t_object *x)
{
    return object_parameter_init_flags(x, -1, 0);
}

long object_parameter_init_flags(t_object *x, long type, long flags)
{
    if (!x)
        return -2;
    if (!object_obex_create(x))
        return -1;
    // An object that already has its record has consumed its initial info, so a repeated call must
    // not leave a new one behind.
    if (param_of(x))
        return 0;
    const t_syms &s = syms();
    // The saved parameter attributes wait in the box dictionary; they are
    // read from the saved attribute record when the record is made.
    // The dictionary of the box being made is bound to "#D" while it is made.
    t_object *bound = s.D->thing;
    // Another kind of object could be bound to the symbol, so the class name is checked before the
    // cast.
    if (auto *bd = bound && object_classname(bound) == gensym("dictionary")
                       ? reinterpret_cast<t_dictionary *>(bound)
                       : nullptr) {
        t_object *sub = nullptr;
        // When the box dictionary has a nested attribute dictionary, valueof is taken out of that
        // one; otherwise out of the box dictionary itself.
        if (dictionary_getobject(bd, s.saved_object_attributes, &sub) == 0 && sub)
            bd = reinterpret_cast<t_dictionary *>(sub);
        object_parameter_process_boxdict(x, bd);
    }
    // No record is made here. The info waits in the obex until object_parameter_lookup first
    // creates the record, which merges it and frees it.
    t_dictionary *info = dictionary_new();
    if (!info)
        return -4;
    if (type != -1)
        dictionary_appendlong(info, s.parameter_type, type);
    const bool capable = object_class(x)->flags & CLASS_FLAG_PARAMETER;
    // Switches mapping off and hides the attribute, but only on objects that have it; classes that
    // did not run class_parameter_init are left alone.
    auto no_mapping = [&] {
        if (object_attr_get(x, s.parameter_mappable)) {
            object_attr_setlong(x, s.parameter_mappable, 0);
            object_attr_setinvisible(x, s.parameter_mappable, 1);
        }
    };
    // Three codes result: 0 when flag bit 1 is set, 2 for a class with the parameter flag, 3 for a
    // Blob of another class. With 0 or 3 the given type overrides a saved one and parameter_type
    // is hidden from display. For example, type 3 with flags 0 on a class without the flag stores
    // type 3 and code 3.
    if (flags & 1) {
        dictionary_appendlong(info, gensym("parameter_type_enable"), 0);
        if (type == 3)
            no_mapping();
    } else if (capable) {
        dictionary_appendlong(info, gensym("parameter_type_enable"), 2);
    } else if (type == 3) {
        dictionary_appendlong(info, gensym("parameter_type_enable"), 3);
        no_mapping();
    }
    // From here the obex holds the dictionary. Object_parameter_lookup must chuck it before
    // freeing it, so that it is not released twice.
    object_obex_store(x, s._parameter_initinfo, reinterpret_cast<t_object *>(info));
    return 0;
}

void object_parameter_process_boxdict(t_object *, t_dictionary *d)
{
    // Chucked and not deleted: the entry leaves d without its object being freed. The saved
    // settings themselves are read later by object_parameter_process_obex from the saved attribute
    // record.
    if (d && dictionary_hasentry(d, syms().valueof))
        dictionary_chuckentry(d, syms().valueof);
}

_param_object *object_parameter_getparameter(t_object *x)
{
    return pub(param_of(x));
}

t_dictionary *object_parameter_process_obex(t_object *x)
{
    const t_syms &s = syms();
    t_dictionary *rec = obex_dict(x, s.saved_attribute_attributes);
    // The object's own obex is tried first, then that of its box, since an object that is not its
    // own box may have its saved attributes kept there.
    if (!rec) {
        t_object *box = nullptr;
        object_obex_lookup(x, s.B, &box);
        rec = obex_dict(box, s.saved_attribute_attributes);
    }
    t_object *sub = nullptr;
    if (!rec || dictionary_getobject(rec, s.valueof, &sub) || !sub)
        return nullptr;
    auto *d = reinterpret_cast<t_dictionary *>(sub);
    t_atom_long sl = 0;
    // These calls answer 0 for success. The value is first read as a whole number, which also
    // turns a float such as 0.4 into 0, so the atom's type is checked below before anything is
    // changed.
    if (dictionary_entryisatomarray(d, gensym("parameter_speedlim")) == 0 &&
        dictionary_getlong(d, gensym("parameter_speedlim"), &sl) == 0 && sl == 0) {
        // A speed limit saved as the whole number 0 was never meant as "no
        // limit": it loads as the default.
        t_atom a;
        dictionary_getatom(d, gensym("parameter_speedlim"), &a);
        // Only a whole-number 0 is replaced by 1.0. A saved 0.0 is a float and stays, and so does
        // 0.4, although both read as 0 above.
        if (atom_gettype(&a) == A_LONG) {
            dictionary_deleteentry(d, gensym("parameter_speedlim"));
            dictionary_appendfloat(d, gensym("parameter_speedlim"), 1.0);
        }
    }
    // Takes the dictionary out without freeing it, so it now belongs to the caller, who must free
    // it. A second call finds no entry and returns null.
    dictionary_chuckentry(rec, s.valueof);
    return d;
}

// Drops the owner's proxy attributes, whose names begin with an underscore, before the rest is
// applied. Keys that begin with plain "parameter_" are kept.
void object_parameter_dictionary_process(t_object *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys))
        return;
    // The keys were collected beforehand, so deleting entries of d does not disturb the walk. The
    // 11 is the length of "_parameter_".
    for (long i = 0; i < n; ++i)
        if (std::strncmp(keys[i]->name, "_parameter_", 11) == 0)
            dictionary_deleteentry(d, keys[i]);
    dictionary_freekeys(d, n, keys);
    attr_dictionary_process(x, d);
}

_param_object *object_parameter_lookup(t_object *x, long create)
{
    if (!x)
        return nullptr;
    // An existing record is returned whatever its state, enabled or not, and is never filled
    // again; the steps below run once for each record.
    if (t_param_object *p = param_of(x))
        return pub(p);
    if (!create)
        return nullptr;
    const t_syms &s = syms();
    // 1. The record.
    auto *p = static_cast<t_param_object *>(object_new(s.nobox, s.param_object, x));
    if (!p) {
        object_error(x, "%s: could not create parameter object", object_classname(x)->name);
        return nullptr;
    }
    t_kivclass *c = object_class(x);
    // An object that is not a UI object has a separate box, and the record listens to that box as
    // well. The test against x avoids a second attachment when the two are the same object.
    if ((c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI)) {
        t_object *box = nullptr;
        object_obex_lookup(x, s.B, &box);
        if (box && box != x)
            object_attach_byptr_register(p, box, s.box);
    }
    p->enabled = 1;
    // Stored before any value is set, so that code reached from the setters below finds this
    // record through param_of instead of making a second one.
    object_obex_storeflags(x, s._parameter, &p->ob, 2);
    // 2. The values: saved, then the class prototype, then the initial info.
    t_dictionary *d = object_parameter_process_obex(x);
    t_dictionary *proto = nullptr;
    if (t_dictionary *cp = dictionary_prototypefromclass(c)) {
        t_object *sub = nullptr;
        if (dictionary_getobject(cp, s.parameter_prototype, &sub) == 0 && sub)
            proto = reinterpret_cast<t_dictionary *>(sub);
    }
    // The prototype is cloned because d is changed and finally freed here, while the prototype
    // remains with the class. With saved values present, it only fills in the keys they lack.
    if (!d)
        d = proto ? dictionary_clone(proto) : dictionary_new();
    else
        copy_missing(d, proto);
    if (t_dictionary *info = obex_dict(x, s._parameter_initinfo)) {
        copy_missing(d, info);
        t_atom_long te = -1;
        // The exception to saved values coming first. With code 0 or 3 the object dictates its
        // type: if the document saved type 0 and the info says type 3 with code 3, both entries
        // are replaced and the record becomes a Blob.
        if (dictionary_getlong(info, gensym("parameter_type_enable"), &te) == 0 && (te == 0 || te == 3) &&
            dictionary_hasentry(info, s.parameter_type)) {
            t_atom_long t = 0;
            dictionary_getlong(info, s.parameter_type, &t);
            dictionary_deleteentry(d, s.parameter_type);
            dictionary_deleteentry(d, gensym("parameter_type_enable"));
            dictionary_appendlong(d, s.parameter_type, t);
            dictionary_appendlong(d, gensym("parameter_type_enable"), te);
        }
        // The info is needed once. Taking it out of the obex before freeing it leaves no stale
        // pointer behind under the key.
        object_obex_chuck(x, s._parameter_initinfo);
        object_free(info);
    }
    if (!d)
        return pub(p);
    // 3. Type and range first, so that the rest is read under them.
    take_entry(p, d, gensym("parameter_type_enable"));
    // Remembers whether any source named a type. It is used twice below: for the range of a
    // parameter made in a mapping context, and for the fallback type in the last step.
    const bool typed = take_entry(p, d, s.parameter_type);
    take_entry(p, d, s.parameter_mmin);
    take_entry(p, d, s.parameter_mmax);
    take_entry(p, d, gensym("parameter_exponent"));
    // 4. The class's own minimum and maximum.
    if (object_attr_get(x, s.parameter_minmax)) {
        // Turning the class's range on here also decides the last step: an untyped parameter of a
        // capable class then becomes a Float instead of a Blob.
        if (!typed && object_parameter_enable_inmapping())
            object_attr_setlong(x, s.parameter_hasminmax, 1);
        if (object_attr_get(x, s.parameter_hasminmax) && object_attr_getlong(x, s.parameter_hasminmax)) {
            long ac = 0;
            t_atom *av = nullptr;
            // At least two atoms are needed. They go straight into the fields and replace any
            // saved minimum and maximum taken above.
            if (object_attr_getvalueof(x, s.parameter_minmax, &ac, &av) == 0 && ac >= 2) {
                p->mmin = atom_getfloat(av);
                p->mmax = atom_getfloat(av + 1);
            }
            free_atoms(av);
        }
    }
    // 5. The saved value, the names, and everything else.
    t_atom kv;
    // Has to follow the range and the exponent, because the stored real value is turned into a
    // linear one here. A symbol is ignored. The automation value starts equal to the plain value,
    // so both kinds of object_parameter_value_get agree.
    if (dictionary_getatom(d, s.parameter_kivval, &kv) == 0 && atom_gettype(&kv) != A_SYM) {
        p->tarnval = param_object_real2linear(pub(p), atom_getfloat(&kv));
        p->autoval = p->tarnval;
    }
    // Removed even if it was not used, or apply_entries would set the value again through the
    // attribute.
    dictionary_deleteentry(d, s.parameter_kivval);
    t_symbol *ln = nullptr;
    // Written to the field directly and not through the attribute. The long name is one of the
    // fields the gather reads, so the write is counted.
    if (dictionary_getsym(d, s.parameter_longname, &ln) == 0 && ln) {
        p->longname = ln;
        record_written();
    }
    dictionary_deleteentry(d, s.parameter_longname);
    take_entry(p, d, gensym("parameter_linknames"));
    take_entry(p, d, s.parameter_initial_enable);
    // By now the entries handled above are gone from d, so nothing needs skipping and the order of
    // the rest does not matter to this function.
    apply_entries(p, d, nullptr, nullptr);
    // In each case d belongs to this function: the saved dictionary was taken out of its record,
    // and the others were cloned or newly made.
    object_free(d);
    // 6. An untyped parameter is a blob unless the class shows a range.
    if (!typed) {
        const bool ranged = (c->flags & CLASS_FLAG_PARAMETER) && object_attr_get(x, s.parameter_hasminmax) &&
                            object_attr_getlong(x, s.parameter_hasminmax);
        t_atom t;
        atom_setlong(&t, ranged ? k_float : k_blob);
        object_attr_setvalueof(&p->ob, s.parameter_type, 1, &t);
    }
    return pub(p);
}

// ---------------------------------------------------------------- values

long object_parameter_value_set(t_object *x, long kind, double *distance, double *real, long marksdoc)
{
    // Kinds 0 and 3 set from a distance, 1 and 4 from a real value, and 2 only reads. Kinds 3 and
    // 4 set without notifying. Distance and real are also outputs: after a set they carry the
    // value that resulted, which may differ from the one passed in.
    t_param_object *p = param_of(x);
    if (!p || !valueof_attr(x))
        return 0;
    _param_object *pp = pub(p);
    // State 3 is where object_valueof_set delivers a value to the owner. A new set from inside
    // that delivery is refused before any state is opened.
    const long current = param_get_setting_state(pp);
    if (current == 3)
        return -1;
    const long notify = kind != 3 && kind != 4;
    // The value -1 means that no state is open, so this is the outermost set: it begins the host
    // gesture and opens state 0. A nested set keeps the current state and changes only the notify
    // flag.
    if (current == -1) {
        param_object_tarn_gesture_begin(pp);
        param_begin_setting_state(pp, 0, notify);
    } else {
        param_begin_setting_state(pp, current, notify);
    }
    // Read again because opening the state may have turned -1 into 0. From here on there must be
    // no early return, since the state has to be closed at the end.
    const long state = param_get_setting_state(pp);
    p->marksdocument = char(marksdoc != 0);
    long r = 0;
    const double a = effective_min(p), b = effective_max(p);
    // Position within the effective range: for 0 to 127, a linear 63.5 gives 0.5. An empty range
    // gives 0 instead of a division by zero.
    auto distance_of = [&](double lin) { return b != a ? (lin - a) / (b - a) : 0.0; };
    // Reads back through the valueof attribute, so the caller sees what the parameter reports and
    // not its own input; for Int and Enum the getter floors the value.
    auto read_real = [&]() {
        long ac = 0;
        t_atom *av = nullptr;
        double v = 0;
        if (object_attr_getvalueof(x, syms().valueof, &ac, &av) == 0)
            v = first_float(ac, av, 0);
        free_atoms(av);
        return v;
    };
    if (p->type <= k_enum) {
        if (kind == 1 || kind == 4) {
            const double in = real ? *real : 0;
            // State 4 means that the owner is being given a value right now. Nothing is set then;
            // the other unit is still worked out for the caller, and -1 says that no value was
            // stored.
            if (state == 4) {
                if (distance)
                    *distance = param_object_real2distance(pp, in);
                r = -1;
            } else if (std::isfinite(in)) {
                // The setting call works in linear units, so the real value is converted first.
                // The distance below comes from the stored value, not from the input.
                param_object_set_automation_value(pp, param_object_real2linear(pp, in));
                if (real)
                    *real = read_real();
                if (distance)
                    *distance = distance_of(p->tarnval);
            } else {
                r = -1;
            }
        } else if (kind == 2) {
            const double v = read_real();
            if (real)
                *real = v;
            if (distance)
                *distance = param_object_real2distance(pp, v);
        } else {
            const double d = distance ? *distance : 0;
            // A NaN or infinite distance is rejected before the conversion, leaving both the
            // parameter and the caller's numbers as they were.
            if (!std::isfinite(d)) {
                r = -1;
            } else {
                const double v = param_object_distance2real(pp, d);
                if (state == 4) {
                    if (real)
                        *real = v;
                    r = -1;
                } else {
                    // The distance is first made real and then linear, so a set by distance and a
                    // set by real value reach the same setting call in the same units.
                    param_object_set_automation_value(pp, param_object_real2linear(pp, v));
                    if (real)
                        *real = read_real();
                    if (distance)
                        *distance = distance_of(p->tarnval);
                }
            }
        }
    } else {
        // Blob and File have no position in a range: setting by distance fails, and any distance
        // asked for is 0. A real value is sent as a single atom through the valueof attribute,
        // where object_valueof_set handles it.
        if (kind == 0 || kind == 3) {
            r = -1;
        } else if (kind == 2) {
            if (real)
                *real = read_real();
        } else if (state != 4 && real) {
            t_atom v;
            atom_setfloat(&v, *real);
            object_attr_setvalueof(x, syms().valueof, 1, &v);
        }
        if (distance)
            *distance = 0;
    }
    // Closes the state opened at the top; the branches above all lead here, including the
    // refusals.
    param_end_setting_state();
    return r;
}

long object_parameter_value_get(t_object *x, long kind, long form, double *out)
{
    t_param_object *p = param_of(x);
    if (!p || !out) {
        if (out)
            *out = 0;
        return 0;
    }
    // Kind 2 succeeds without touching *out, so a caller must set it beforehand if it uses the
    // result.
    if (kind == 2)
        return 0;
    // Kind 1 reads the automation value, rounded for an Int; other kinds read the plain value.
    // Form 2 gives real units, form 0 a distance, and other forms the linear value. With a range
    // of -10 to 10, a linear 5 has the distance 15 / 20 = 0.75.
    double v = kind == 1 ? (p->type == k_int ? round_half_away(p->autoval) : p->autoval) : p->tarnval;
    if (form == 2)
        v = param_object_linear2real(pub(p), v);
    else if (form == 0) {
        const double a = effective_min(p), b = effective_max(p);
        v = b != a ? (v - a) / (b - a) : 0;
    }
    *out = v;
    return 0;
}

long object_parameter_value_getvalueof(t_object *x, long *argc, t_atom **argv)
{
    if (!valueof_attr(x))
        return -1;
    return object_attr_getvalueof(x, syms().valueof, argc, argv);
}

long object_parameter_value_setvalueof(t_object *x, long argc, t_atom *argv, long marksdoc)
{
    t_param_object *p = param_of(x);
    if (!p)
        return -1;
    // Set here as well as in object_parameter_value_set, because the path for Blob and File does
    // not pass through that function.
    p->marksdocument = char(marksdoc != 0);
    // Numeric types use only the first atom, and the converted results in d and r are dropped. An
    // empty list, or a Blob or File, goes to the attribute as it is.
    if (p->type <= k_enum && argc > 0 && argv) {
        double d = 0, r = atom_getfloat(argv);
        return object_parameter_value_set(x, 1, &d, &r, marksdoc);
    }
    return valueof_attr(x) ? object_attr_setvalueof(x, syms().valueof, argc, argv) : -1;
}

long object_parameter_value_setvalueof_nonotify(t_object *x, long argc, t_atom *argv, long marksdoc)
{
    t_param_object *p = param_of(x);
    if (!p)
        return -1;
    p->marksdocument = char(marksdoc != 0);
    // Keeps the current state and only turns notification off. This matters for Blob and File,
    // whose values reach object_valueof_set directly: there the cleared flag keeps the value from
    // being sent back to the owner. Must be paired with the end below.
    param_begin_setting_state(pub(p), param_get_setting_state(pub(p)), 0);
    long r;
    if (p->type <= k_enum && argc > 0 && argv) {
        double d = 0, v = atom_getfloat(argv);
        r = object_parameter_value_set(x, 4, &d, &v, marksdoc);
    } else {
        r = valueof_attr(x) ? object_attr_setvalueof(x, syms().valueof, argc, argv) : -1;
    }
    param_end_setting_state();
    return r;
}

namespace
{
// Called when the owner's value has changed on its own side: it reads that value and feeds it to
// the parameter as a set. An owner with no value is not an error and gives 0.
long value_changed(t_object *x, long marksdoc, bool notify)
{
    t_param_object *p = param_of(x);
    if (!p)
        return -1;
    // In this case no value is read or stored; listeners are only told that valueof was modified.
    if (p->type == k_file && object_parameter_is_in_Tarn(x)) {
        p->marksdocument = char(marksdoc != 0);
        object_notify(&p->ob, syms().attr_modified, valueof_attr(x));
        return 0;
    }
    long ac = 0;
    t_atom *av = nullptr;
    if (!read_value(x, &ac, &av)) {
        free_atoms(av);
        return 0;
    }
    t_object *dev = param_object_get_plugdevice(pub(p));
    // No gesture begins here for a record that is not initialized, or while this device's
    // end-of-preset-restore context is open, since those changes do not come from a user's edit.
    if (p->initialized && dev && !object_parameter_is_in_endrestorepreset(dev))
        param_object_tarn_gesture_begin(pub(p));
    const long r = notify ? object_parameter_value_setvalueof(x, ac, av, marksdoc)
                          : object_parameter_value_setvalueof_nonotify(x, ac, av, marksdoc);
    free_atoms(av);
    return r;
}
} // namespace

long object_parameter_value_changed(t_object *x, long marksdoc)
{
    return value_changed(x, marksdoc, true);
}

long object_parameter_value_changed_nonotify(t_object *x, long marksdoc)
{
    return value_changed(x, marksdoc, false);
}

// The getter behind the valueof attribute. Its source depends on the notify flag: the owner's own
// value when notifying, the record's quietval when not. Without a record, or for Blob and File,
// the owner's atoms are passed on whole.
long object_valueof_get(t_object *x, void *, long *ac, t_atom **av)
{
    t_param_object *p = param_of(x);
    if (!p || p->type >= k_blob)
        return object_getvalueof_ext(x, ac, av, nullptr);
    char alloc = 0;
    if (param_get_notify_state(pub(p))) {
        long n = 0;
        t_atom *v = nullptr;
        double f = 0;
        if (read_value(x, &n, &v))
            f = atom_getfloat(v);
        // Int and Enum report the floor, not the nearest number: 2.7 gives 2 and -0.5 gives -1.
        if (p->type != k_float)
            f = std::floor(f);
        if (n > 0) {
            // Only the first atom is rewritten; any further atoms stay. The list now belongs to
            // the caller, so it is not freed here.
            atom_setfloat(v, f);
            *ac = n;
            *av = v;
            return 0;
        }
        // An owner without a value still gets an answer, a single 0.0, so a numeric parameter
        // reads as a number.
        free_atoms(v);
        if (atom_alloc(ac, av, &alloc))
            return -4;
        atom_setfloat(*av, 0.0);
        *ac = 1;
        return 0;
    }
    if (atom_alloc(ac, av, &alloc))
        return -4;
    // During a quiet set the owner has not been given the new value and would answer with its old
    // one. Object_valueof_set keeps the new one in quietval for this reading.
    atom_setfloat(*av, p->type != k_float ? std::floor(p->quietval) : p->quietval);
    *ac = 1;
    return 0;
}

// The setter behind the valueof attribute, and the point where the setting state decides a value's
// route. With no state or state 0, a number is sent on to the automation value; in state 3 it is
// delivered to the owner; in states 2 and 4 it is dropped, because another step is already at work
// on it.
long object_valueof_set(t_object *x, void *, long ac, t_atom *av)
{
    t_param_object *p = param_of(x);
    if (!p || ac <= 0 || !av)
        return 0;
    _param_object *pp = pub(p);
    const long state = param_get_setting_state(pp);
    // State 4 is opened below around the call that gives the owner its value. If the owner answers
    // by setting valueof again, that set ends here instead of running in a circle.
    if (state == 4)
        return 0;
    const long notify = param_get_notify_state(pp);
    if (p->type <= k_enum) {
        const double v = atom_getfloat(av);
        // Refused before anything is stored, so NaN and infinity reach neither the record nor the
        // owner.
        if (!std::isfinite(v))
            return -1;
        if (state == 3) {
            // Stored before the notify test, so that a quiet set, which does not reach the owner,
            // can still be read back by object_valueof_get.
            p->quietval = v;
            if (notify) {
                param_begin_setting_state(pp, 4, 1);
                t_atom a;
                atom_setfloat(&a, v);
                object_setvalueof_ext(x, 1, &a, nullptr);
                param_end_setting_state();
            }
            param_object_parameter_setblobval(pp, ac, av);
        } else if (state == -1 || state == 0) {
            // State 2 covers the call below, so a plain valueof set made from inside it returns at
            // once instead of starting another round. The caller's notify flag is carried into the
            // new state.
            param_begin_setting_state(pp, 2, notify);
            param_object_set_automation_value(pp, param_object_real2linear(pp, v));
            param_end_setting_state();
            param_object_parameter_setblobval(pp, ac, av);
        } else if (state == 2) {
            return 0;
        } else {
            // In the remaining states the value skips the conversion and goes straight to the
            // record and the owner, but only once the parameter is initialized.
            if (!p->initialized)
                return 0;
            param_object_parameter_setblobval(pp, ac, av);
            if (notify)
                object_setvalueof_ext(x, ac, av, nullptr);
            object_notify(&p->ob, syms().attr_modified, valueof_attr(x));
        }
        return 0;
    }
    // Blob and File.
    if (!p->initialized)
        return 0;
    param_object_parameter_setblobval(pp, ac, av);
    // A File parameter passes on nothing but a symbol; another kind of atom ends here, before the
    // owner and the listeners hear of it.
    if (p->type == k_file && atom_gettype(av) != A_SYM)
        return 0;
    // The notify flag governs only the call to the owner. The listeners of the record are told
    // below even for a quiet set. A File hands over just its first atom, a Blob the whole list.
    if (notify)
        object_setvalueof_ext(x, p->type == k_file ? 1 : ac, av, nullptr);
    object_notify(&p->ob, syms().attr_modified, valueof_attr(x));
    return 0;
}

long object_parameter_current_to_initial(t_object *x)
{
    if (!enabled(x))
        return -1;
    t_param_object *p = param_of(x);
    long ac = 0;
    t_atom *av = nullptr;
    // Reads through valueof, so the initial value gets what the parameter reports, for example a
    // floored Int. With no value, the old initial value stays.
    if (object_attr_getvalueof(x, syms().valueof, &ac, &av) == 0 && ac > 0)
        object_attr_setvalueof(&p->ob, syms().parameter_initial, ac, av);
    free_atoms(av);
    // The owner may have a proxy of the record's attribute, named with a leading underscore.
    // Touching it tells whoever watches the owner that the initial value changed.
    if (object_attr_get(x, gensym("_parameter_initial")))
        object_attr_touch(x, gensym("_parameter_initial"));
    return 0;
}

// ---------------------------------------------------------------- texts and information

long object_parameter_string_get(t_object *x, char **out, double v)
{
    if (!enabled(x))
        return -1;
    param_object_parameter_string_get(pub(param_of(x)), out, v);
    return 0;
}

long object_parameter_stringtovalue(t_object *x, double *out, const char *text)
{
    if (!enabled(x))
        return -1;
    return param_object_parameter_stringtovalue(pub(param_of(x)), out, text);
}

// Codes 35, 40, 41 and 42 are worked out here and do not require parameter mode to be on. Other
// codes stand for an attribute of the record and do. On success the caller owns the returned
// atoms.
long object_parameter_getinfo(t_object *x, long code, long *argc, t_atom **argv)
{
    if (!x || !argc || !argv)
        return -2;
    t_param_object *p = param_of(x);
    char alloc = 0;
    auto one_float = [&](double v) -> long {
        if (atom_alloc(argc, argv, &alloc))
            return -4;
        atom_setfloat(*argv, v);
        *argc = 1;
        return 0;
    };
    switch (code) {
    case 35: {
        // Asks the hub and not the record, so this works for an object without a parameter. The
        // state is 0 when there is no hub or it has no such method.
        t_object *hub = object_parameter_get_hub(x);
        t_atom_long state = 0;
        if (hub && zgetfn(hub, syms().getdevicestate))
            state = t_atom_long(reinterpret_cast<intptr_t>(object_method(hub, syms().getdevicestate)));
        if (atom_alloc(argc, argv, &alloc))
            return -4;
        atom_setlong(*argv, state);
        *argc = 1;
        return 0;
    }
    case 42:
        return p ? one_float(p->tarnval) : -1;
    case 41: {
        if (!p)
            return -1;
        const double a = effective_min(p), b = effective_max(p);
        // The range may run downwards, and std::clamp needs its bounds in order, hence the min and
        // max. With a = 10 and b = 0, a value of -3 is clamped to 0 and gives (0 - 10) / (0 - 10)
        // = 1.
        const double v = std::clamp(p->tarnval, std::min(a, b), std::max(a, b));
        return one_float(b != a ? (v - a) / (b - a) : 0);
    }
    case 40:
        return p ? one_float(param_object_linear2real(pub(p), p->tarnval)) : -1;
    default:
        break;
    }
    // This also makes the uses of p below valid, since an enabled object has a record.
    if (!enabled(x))
        return -1;
    t_symbol *name = object_parameter_type2symbol(code);
    if (!name || name == syms().empty || !object_attr_get(&p->ob, name))
        return -1;
    return object_attr_getvalueof(&p->ob, name, argc, argv);
}

long object_parameter_setinfo(t_object *x, long code, long argc, t_atom *argv)
{
    // Code 35 is the device state, which comes from the hub and can only be read.
    if (code == 35 || argc <= 0 || !argv || !enabled(x))
        return -1;
    t_param_object *p = param_of(x);
    t_symbol *name = object_parameter_type2symbol(code);
    t_object *attr = name && name != syms().empty ? object_attr_get(&p->ob, name) : nullptr;
    if (!attr)
        return -1;
    // An attribute that cannot be set is passed over and still answers 0; -1 is kept for codes and
    // objects that do not apply.
    if (reinterpret_cast<t_attr *>(attr)->flags & attrflag_noset)
        return 0;
    object_attr_setvalueof(&p->ob, name, argc, argv);
    return 0;
}

// Translates a notification from a parameter record into a code with its values. It returns 1 when
// out describes a change and 0 when the message is of no concern. The atoms in out belong to the
// caller, who must free them.
long object_parameter_notify(t_object *x, t_symbol *, t_symbol *msg, void *sender, void *data,
                             t_param_notify_record *out)
{
    if (!out)
        return 0;
    // Cleared first, so out is well defined on each early return, and so the calls that fill it
    // start from an empty list instead of leftover pointers.
    out->code = -1;
    out->argc = 0;
    out->argv = nullptr;
    if (!sender || object_classname(static_cast<t_object *>(sender)) != syms().param_object)
        return 0;
    if (msg == syms().attr_modified && data) {
        // With this message, data is the attribute that changed. Its name is turned into a code,
        // and attributes without a code are ignored.
        auto *name = static_cast<t_symbol *>(object_method(data, syms().getname));
        const long code = object_parameter_symbol2type(name);
        if (code < 0)
            return 0;
        out->code = code;
        object_attr_getvalueof(static_cast<t_object *>(sender), name, &out->argc, &out->argv);
        char proxy[256];
        // The owner's proxy has the same name behind an underscore: a change of parameter_units
        // touches _parameter_units on the owner, if it has one, so that its watchers are told too.
        std::snprintf(proxy, sizeof proxy, "_%s", name->name);
        if (x && object_attr_get(x, gensym(proxy)))
            object_attr_touch(x, gensym(proxy));
        return 1;
    }
    if (msg == syms().devicestatechanged) {
        out->code = 35;
        char alloc = 0;
        if (atom_alloc(&out->argc, &out->argv, &alloc) == 0) {
            // Here data carries the state number itself in the pointer argument, not an address,
            // and must not be dereferenced. The code is the one object_parameter_getinfo uses for
            // the same state.
            atom_setlong(out->argv, t_atom_long(reinterpret_cast<intptr_t>(data)));
            out->argc = 1;
        }
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- queries

long object_parameter_is_parameter(t_object *x)
{
    return enabled(x);
}

long object_parameter_is_initialized(t_object *x)
{
    // The test of enabled comes first and protects the use of the record after it.
    return enabled(x) && param_of(x)->initialized;
}

t_atom_long object_parameter_get_order(t_object *x)
{
    t_param_object *p = param_of(x);
    // An object without a record answers 0, which is also a possible order; use
    // object_parameter_is_parameter to tell the two apart.
    return p ? p->order : 0;
}

long object_parameter_is_automated(t_object *x)
{
    return param_object_is_automated(pub(param_of(x)));
}

long object_parameter_wants_focus(t_object *x)
{
    // Three kinds of answer: -1 for an object that is not a parameter, 0 when there is no hub able
    // to decide, and otherwise whatever the hub says about this record.
    if (!object_parameter_is_parameter(x))
        return -1;
    t_object *hub = object_parameter_get_hub(x);
    if (!hub || !zgetfn(hub, syms().wantsfocus))
        return 0;
    return long(reinterpret_cast<intptr_t>(object_method(hub, syms().wantsfocus, param_of(x))));
}

long object_parameter_is_in_endrestorepreset(t_object *device)
{
    // Walks the nested contexts from the innermost outwards. The variant holds the state together
    // with the notify bit, so the bit is masked off before comparing. The context must also belong
    // to this device; another device's restore does not count.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == PARAM_EVENTCONTEXT_KIND &&
            (c->variant & ~t_atom_long(PARAM_SETTING_NOTIFY)) == PARAM_SETTING_ENDRESTOREPRESET &&
            c->object == device)
            return 1;
    return 0;
}

long object_parameter_enable_inmapping(void)
{
    // A matching context counts at any depth, not just as the innermost one.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == 16 && c->variant == 0x1000)
            return 1;
    return 0;
}

// ---------------------------------------------------------------- hub and device

t_object *object_parameter_get_hub(t_object *x)
{
    if (!x)
        return nullptr;
    // A patcher stands for itself; other objects are asked for the patcher they are in. The hub is
    // kept in the obex of that patcher's hub holder, so objects in different patchers with the
    // same holder share one hub.
    t_object *patcher = nullptr;
    if (object_classname(x) == gensym("jpatcher"))
        patcher = x;
    else
        object_obex_lookup(x, syms().P, &patcher);
    t_object *holder = jpatcher_get_hubholder(patcher);
    t_object *hub = nullptr;
    if (holder)
        object_obex_lookup(holder, syms()._parameter_hub, &hub);
    return hub;
}

long object_parameter_getplugdevice(t_object *x, t_object **device)
{
    if (!device)
        return -2;
    *device = nullptr;
    if (!x)
        return -1;
    t_object *patcher = nullptr;
    t_symbol *cls = object_classname(x);
    if (cls == syms().param_hub) {
        // Reads the pointer that lies directly behind the object header, so the hub's structure
        // must keep its patcher as the first field there. Moving that field would break this
        // without a compile error.
        patcher = *reinterpret_cast<t_object **>(reinterpret_cast<char *>(x) + sizeof(t_object));
    } else if (cls == syms().param_object) {
        // A parameter record is not itself in a patcher, so its owner is asked. A record without
        // an owner ends with -1 below.
        t_object *owner = reinterpret_cast<t_param_object *>(x)->owner;
        if (owner)
            object_obex_lookup(owner, syms().P, &patcher);
    } else {
        object_obex_lookup(x, syms().P, &patcher);
    }
    if (!patcher)
        return -1;
    if (zgetfn(patcher, syms().getplugdevice))
        object_method(patcher, syms().getplugdevice, device);
    // The project is asked only when the patcher gave no device. A result of 0 with *device still
    // null means that there is none, so callers must test the pointer and not just the result.
    if (!*device) {
        if (t_object *project = event_getproject(nullptr))
            if (zgetfn(project, syms().getplugdevice))
                object_method(project, syms().getplugdevice, device);
    }
    return 0;
}

void param_object_tarn_gesture_begin(_param_object *pp)
{
    t_param_object *p = reinterpret_cast<t_param_object *>(pp);
    if (!p)
        return;
    t_object *dev = param_object_get_plugdevice(pp);
    if (!hostdevice_is_host(dev))
        return;
    // The host is messaged directly only on the main thread. From other threads the record's queue
    // element is set instead, which leaves the work to the main thread; a record without one sends
    // nothing.
    if (systhread_ismainthread())
        hostdevice_send(dev, syms().begingesture);
    else if (p->gesture)
        qelem_set(p->gesture);
}

long object_parameter_getcontextmenuitems(t_object *x, long *count, long **items, t_symbol ***texts,
                                          void *data)
{
    // Zeroed before any test, so a caller that gets no items reads a count of 0, also when the
    // device is not asked.
    if (count)
        *count = 0;
    t_param_object *p = param_of(x);
    if (!p)
        return -1;
    t_object *dev = param_object_get_plugdevice(pub(p));
    // Only automated parameters get items from the device. The device knows the parameter by its
    // index, which travels as a number in a pointer argument.
    if (dev && param_object_is_automated(pub(p)) && zgetfn(dev, syms().contextmenu_items))
        object_method(dev, syms().contextmenu_items, reinterpret_cast<void *>(intptr_t(p->index)), count,
                      items, texts, data);
    return 0;
}

long object_parameter_contextaction(t_object *x, long item)
{
    t_param_object *p = param_of(x);
    if (!p)
        return -1;
    t_object *dev = param_object_get_plugdevice(pub(p));
    if (dev && zgetfn(dev, syms().contextmenu_action))
        object_method(dev, syms().contextmenu_action, reinterpret_cast<void *>(intptr_t(p->index)),
                      reinterpret_cast<void *>(intptr_t(item)));
    return 0;
}

// Decides whether an attribute of the record is to be shown. The rules for particular names come
// first and return at once, so the owner's own hiding applies only to names not settled by them.
long param_object_display_enabled(_param_object *pp, t_symbol *name)
{
    t_param_object *p = reinterpret_cast<t_param_object *>(pp);
    if (!p || !name || p->bogus)
        return 0;
    const char *n = name->name;
    auto is = [n](const char *s) { return std::strcmp(n, s) == 0; };
    if (is("parameter_mapping_index"))
        return 0;
    // Codes 0 and 3 are those with which an object fixes its own type, as object_parameter_lookup
    // enforces, so there is no choice to show.
    if (is("parameter_type"))
        return p->type_enable != 0 && p->type_enable != 3;
    if (is("parameter_modmode"))
        return p->type <= k_int;
    if (is("parameter_info") || is("parameter_annotation_name"))
        return p->type <= k_enum;
    if (is("parameter_units"))
        return p->type <= k_int || (p->type == k_enum && p->unitstyle == 9);
    // The valueof attribute can carry an attribute of the same name that hides this one: by being
    // disabled, by being invisible, or by having an inspector value of 0. A missing inspector
    // value does not hide it.
    if (t_object *v = param_object_get_valueof(pp))
        if (t_object *a = object_attr_get(v, name))
            if (object_attr_getdisabled(v, name) || object_attr_getlong(a, gensym("invisible")) ||
                (object_attr_get(a, gensym("inspector")) && !object_attr_getlong(a, gensym("inspector"))))
                return 0;
    if (p->type <= k_enum)
        return 1;
    // For Blob and File the rule is reversed: a name is hidden unless it is listed here. A Blob
    // gets three more names just below.
    static const char *const filekeys[] = {"parameter_longname",       "parameter_order",
                                           "parameter_linknames",      "parameter_kivval",
                                           "parameter_initial_enable", "parameter_initial"};
    bool offered = false;
    for (const char *k : filekeys)
        offered = offered || is(k);
    if (p->type == k_blob)
        offered = offered || is("parameter_shortname") || is("parameter_invisible") || is("parameter_path");
    if (!offered)
        return 0;
    // These two can hold an object in place of plain atoms, and are then not shown. The first atom
    // decides, and an empty value counts as showable.
    if (is("parameter_kivval") || is("parameter_initial")) {
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(&p->ob, name, &ac, &av);
        const bool obj = ac > 0 && atom_gettype(av) == A_OBJ;
        free_atoms(av);
        if (obj)
            return 0;
    }
    return 1;
}
