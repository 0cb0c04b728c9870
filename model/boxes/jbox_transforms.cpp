/*
 * Keeps, for each class, a registry of named transforms that turn a box into a dictionary
 * describing its replacement, and supplies one that folds an object's changed attributes into its
 * typed text. Registering a transform adds its message to the class and records its label, its
 * text and the message that tells whether it applies. The supplied transform reads the text field,
 * merges typed attributes with the object's current values and hands back a new dictionary, which
 * the caller frees. Its enabling message runs the same transform and compares the texts. Whether
 * an attribute is dirty or frozen is asked through two replaceable function pointers shared by the
 * file.
 */
#include "model/boxes/jbox_transforms.h"

#include "kiv_jbox.h"
#include "kiv_translation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// A null member means that the property was not given at registration.
struct Properties {
    t_symbol *transform = nullptr, *label = nullptr, *enabler = nullptr;
};

// Per class, per transform name. Classes live for the program's life.
std::map<t_kivclass *, std::map<t_symbol *, Properties>> &table()
{
    // Made on first use and never deleted, so it can be used during static initialisation and
    // until the program ends.
    static auto *s_table = new std::map<t_kivclass *, std::map<t_symbol *, Properties>>();
    return *s_table;
}

// Per class, the transform names in the order they were registered: the
// order a menu lists them in.
std::map<t_kivclass *, std::vector<t_symbol *>> &order()
{
    static auto *s_order = new std::map<t_kivclass *, std::vector<t_symbol *>>();
    return *s_order;
}

template <class F> method fm(F f)
{
    // Going through void (*)() converts between unrelated function types; whoever calls the result
    // must use the function's real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Set or touched since last cleaned: the attribute's own flag, until the
// inspector's tools tell changed from touched.
long flag_dirty(t_object *obj, t_symbol *name)
{
    auto *a = reinterpret_cast<t_attr *>(obj && name ? object_attr_get(obj, name) : nullptr);
    return a && (a->flags & attrflag_dirty) ? 1 : 0;
}

long never_frozen(t_object *, t_symbol *)
{
    return 0;
}

// Neither pointer is ever null, because the setter puts the default back in place of a null. The
// two functions below rely on this and call without a test.
long (*s_dirty)(t_object *, t_symbol *) = flag_dirty;
long (*s_frozen)(t_object *, t_symbol *) = never_frozen;

long attr_dirty(t_object *obj, t_symbol *name)
{
    return s_dirty(obj, name);
}

long attr_frozen(t_object *obj, t_symbol *name)
{
    return s_frozen(obj, name);
}

// The typed text is cut to this many bytes, as the box's text buffer holds.
constexpr size_t k_textmax = 2048;

void append_attrs(std::string &text, t_dictionary *d)
{
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < count; i++) {
        long argc = 0;
        t_atom *argv = nullptr;
        // An attribute without atoms is left out, so no bare "@name" is written. An entry size
        // holding 12 adds " @size 12".
        if (dictionary_getatoms(d, keys[i], &argc, &argv) != 0 || argc < 1)
            continue;
        long size = 0;
        char *value = nullptr;
        if (atom_gettext(argc, argv, &size, &value, 0) != 0 || !value)
            continue;
        text += " @";
        text += keys[i]->name;
        text += ' ';
        text += value;
        sysmem_freeptr(value);
    }
    dictionary_freekeys(d, count, keys);
}

} // namespace

void jbox_transforms_attrstate_set(long (*dirty)(t_object *, t_symbol *),
                                   long (*frozen)(t_object *, t_symbol *))
{
    // Both are replaced on each call: a null brings back the default, it does not keep the
    // function set before.
    s_dirty = dirty ? dirty : flag_dirty;
    s_frozen = frozen ? frozen : never_frozen;
}

extern "C" {

void object_transform_changedattrs(t_object *box, t_symbol *, t_dictionary **out)
{
    if (!out)
        return;
    *out = nullptr;
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    t_object *tf = box ? jbox_get_textfield(box) : nullptr;
    // The text field is asked for its text only if it has a "getptr" method; otherwise the
    // transform gives no result.
    const char *typed = (obj && tf && zgetfn(tf, sym("getptr")))
                            ? static_cast<const char *>(object_method(tf, sym("getptr")))
                            : nullptr;
    if (!obj || !typed)
        return;

    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, typed);
    t_dictionary *d = dictionary_new();
    if (!d) {
        sysmem_freeptr(av);
        return;
    }
    // The argument functions count in shorts, so the atom count is capped at 32767 before the
    // conversion.
    const short n = short(ac > 0x7fff ? 0x7fff : ac);
    // The offset is the number of atoms before the first attribute. For "foo 3 @size 12" it is 2,
    // and the dictionary is filled from the last two atoms.
    const long offset = attr_args_offset(n, av);
    attr_args_dictionary(d, short(n - offset), av + offset);
    sysmem_freeptr(av);

    long count = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(obj, &count, &names);
    const long nameclass = get_object_name_class(typed);
    bool rotation = false;
    for (long i = 0; i < count && names; i++) {
        t_symbol *name = names[i];
        // Skipping an attribute here does not remove it: if it was typed, its entry stays in the
        // dictionary with the typed value.
        if (!object_attr_usercanset(obj, name) || object_attr_isblacklisted(obj, name, nameclass))
            continue;
        // One that was typed, is dirty or is frozen takes the object's current value. With "@size
        // 12" typed and the object now at 20, the text ends up with "@size 20".
        if (!dictionary_hasentry(d, name) && !attr_dirty(obj, name) && !attr_frozen(obj, name))
            continue;
        long argc = 0;
        t_atom *argv = nullptr;
        if (object_attr_getvalueof(obj, name, &argc, &argv) == 0 && argc > 0 &&
            !(atom_gettype(argv) == A_SYM && atom_getsym(argv) == sym(""))) {
            // In place: a typed attribute keeps its place among the others.
            dictionary_appendatoms(d, name, argc, argv);
        }
        // Freed outside the test, since the atoms may be there even when the value was not used.
        if (argv)
            sysmem_freeptr(argv);
        if (nameclass == 2 && (name == sym("rotate") || name == sym("rotatexyz") || name == sym("quat")))
            rotation = true;
    }
    if (names)
        sysmem_freeptr(names);
    // This waits until the loop is over, because the three rotation attributes may come in any
    // order.
    if (rotation)
        ob3d_consolodate_rotation_attributes(obj, d);

    // The class name and the plain arguments: the text up to its first "@",
    // without the blank before it, which the first attribute brings again.
    std::string text(typed, strnlen(typed, k_textmax - 1));
    // From "foo 3 @size 12" this and the trimming below leave "foo 3", to which the attributes are
    // then added again from the dictionary.
    if (const size_t at = text.find('@'); at != std::string::npos)
        text.resize(at);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    append_attrs(text, d);
    object_free(d);

    t_dictionary *result = dictionary_new();
    if (!result)
        return;
    dictionary_appendsym(result, sym("kivclass"), sym("newobj"));
    dictionary_appendstring(result, sym("text"), text.c_str());
    *out = result;
}

// The transform applies when it would change the box's text: a box whose
// attributes were all left alone has nothing to fold in.
static void *object_transform_changedattrs_enable(t_object *box, long *out)
{
    if (!out)
        return nullptr;
    *out = 0;
    t_dictionary *d = nullptr;
    // The answer costs a complete run of the transform. A null dictionary leaves the answer at 0.
    object_transform_changedattrs(box, sym("transform_changedattrs"), &d);
    if (!d)
        return nullptr;
    const char *made = nullptr;
    t_object *tf = jbox_get_textfield(box);
    const char *typed = tf && zgetfn(tf, sym("getptr")) ? static_cast<const char *>(object_method(tf, sym("getptr")))
                                                         : nullptr;
    if (dictionary_getstring(d, sym("text"), &made) == 0 && made && typed) {
        std::string now(typed);
        // The transform trims the text it makes, so the typed text is trimmed as well; otherwise
        // "foo 3 " would count as a change from "foo 3".
        while (!now.empty() && now.back() == ' ')
            now.pop_back();
        *out = now != made ? 1 : 0;
    }
    // The made text belongs to this dictionary, so it can be freed only after the comparison.
    object_free(d);
    return nullptr;
}

void jnewobj_addstandardtransforms(t_kivclass *c)
{
    // class_addtransform records just the name of the enabling message, so the method behind it
    // has to be added separately.
    if (c)
        class_addmethod(c, fm(object_transform_changedattrs_enable), "transform_changedattrs_enable", A_CANT, 0);
    if (c)
        class_addtransform(c, fm(object_transform_changedattrs), "transform_changedattrs",
                           "transform_changedattrs_enable", str_tr("Changed Attributes to Arguments"),
                           nullptr);
}

t_kiv_err class_addtransform(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                             const char *label, const char *text)
{
    if (!c || !name || !*name)
        return -1;
    // Without a function of its own the transform is answered by object_transform_parse, which
    // builds its result from the recorded text.
    class_addmethod(c, fn ? fn : fm(object_transform_parse), name, A_CANT, 0);
    std::vector<t_symbol *> &names = order()[c];
    // Registering a name again replaces its properties but keeps its first place in the order.
    if (std::find(names.begin(), names.end(), gensym(name)) == names.end())
        names.push_back(gensym(name));
    Properties &p = table()[c][gensym(name)];
    // Kept as the one symbol each is: a text of several words stays whole.
    p.transform = text ? gensym(text) : nullptr;
    p.label = label ? gensym(label) : nullptr;
    p.enabler = enablemsg && *enablemsg ? gensym(enablemsg) : nullptr;
    return 0;
}

t_symbol *class_transform_getproperty(t_kivclass *c, t_symbol *name, t_symbol *property)
{
    // Looking up with find keeps a mere question from creating empty entries. Null covers an
    // unknown class, name or property as well as one that was not given.
    auto cls = table().find(c);
    if (cls == table().end())
        return nullptr;
    auto it = cls->second.find(name);
    if (it == cls->second.end())
        return nullptr;
    if (property == gensym("transform"))
        return it->second.transform;
    if (property == gensym("transformlabel"))
        return it->second.label;
    if (property == gensym("transformenabler"))
        return it->second.enabler;
    return nullptr;
}

void object_transform_parse(t_object *x, t_symbol *name, t_dictionary **out)
{
    if (!out)
        return;
    *out = nullptr;
    t_symbol *text = x ? class_transform_getproperty(object_class(x), name, gensym("transform")) : nullptr;
    // The text goes in as an argument of "%s", so percent signs in it are not taken as formats.
    if (text && *text->name)
        *out = dictionary_sprintf("%s", text->name);
}

long get_object_name_class(const char *text)
{
    if (!text)
        return 0;
    // The longer prefix must be tested first: "vzt.gl.mesh" also begins with "vzt." and would
    // otherwise give 1.
    if (!std::strncmp(text, "vzt.gl.", 7))
        return 2;
    if (!std::strncmp(text, "vzt.", 4))
        return 1;
    return 0;
}

long object_attr_isblacklisted(t_object *, t_symbol *attr, long nameclass)
{
    // Symbols are unique for each name, so comparing pointers is enough. The object itself plays
    // no part in the answer.
    return nameclass == 2 && attr && (attr == gensym("boundcalc") || attr == gensym("bounds"));
}

void ob3d_consolodate_rotation_attributes(t_object *x, t_dictionary *d)
{
    if (!d)
        return;
    for (const char *name : {"rotate", "quat"})
        if (dictionary_hasentry(d, gensym(name)))
            dictionary_deleteentry(d, gensym(name));
    // A rotatexyz already present keeps its value and place. Otherwise it is read from the object,
    // so a dictionary holding only rotate comes out holding only rotatexyz.
    if (dictionary_hasentry(d, gensym("rotatexyz")) || !x || !object_attr_get(x, gensym("rotatexyz")))
        return;
    long argc = 0;
    t_atom *argv = nullptr;
    if (object_attr_getvalueof(x, gensym("rotatexyz"), &argc, &argv) == 0 && argc > 0)
        dictionary_appendatoms(d, gensym("rotatexyz"), argc, argv);
    if (argv)
        sysmem_freeptr(argv);
}

} // extern "C"

std::vector<t_symbol *> class_transform_names(t_kivclass *c)
{
    auto it = order().find(c);
    // The caller gets a copy, which later registrations do not alter; an unknown class gives an
    // empty list.
    return it == order().end() ? std::vector<t_symbol *>() : it->second;
}
