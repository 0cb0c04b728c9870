/*
 * Checks how objects read, write and announce attributes: by name, from "@name value" arguments,
 * from dictionaries, and through hooks that redirect the lookup. The tests work mostly on a small
 * class whose attributes map straight to struct fields, so they can compare the attribute calls
 * with the raw memory. Its notify and dumpout methods write what they receive into vectors
 * borrowed from the test. Classes are built once per process and their attributes are shared by
 * all instances, so flags such as the dirty mark carry over between tests unless they are cleaned.
 * Pointers set for a single test, such as the patcher seam, have to be taken back at its end.
 */
#include "kernel/object/attributes_internal.h"
#include "kernel/object/seams.h"

#include "kiv.h"
#include "tests/support/atom_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

// A class with attributes of its own, a recorder of notifications and a
// dumpout method.
struct Thing {
    // The header comes first, so a Thing pointer and a pointer to its ob are the same address and
    // can be cast into each other.
    t_object ob;
    // The slot for per-object extras; thing_class tells the class its offset.
    t_object *obex;
    int64_t size[4];
    // How many entries of size are in use, from 0 to 4. The size attribute updates it together
    // with the values, and readers get this many atoms.
    int64_t sizecount;
    t_symbol *color;
    int64_t locked;
    int64_t level;
    t_symbol *label;
    int64_t param;
    // Both recorders are borrowed and may be null, which turns recording off. new_thing does not
    // set dumped, so the code relies on object_alloc handing out zeroed fields.
    std::vector<std::string> *heard;
    std::vector<std::string> *dumped;
};

// Records one line per message. For attr_modified the data argument is the attribute object, which
// is asked for its name, giving a line such as "attr_modified:color"; other messages are recorded
// by their bare name.
void *thing_notify(Thing *x, t_symbol *, t_symbol *msg, t_object *, void *data)
{
    if (x->heard) {
        std::string line = msg->name;
        if (data && msg == gensym("attr_modified"))
            line += std::string(":") + static_cast<t_symbol *>(object_method(data, gensym("getname")))->name;
        x->heard->push_back(line);
    }
    return nullptr;
}

// Turns one dumpout call into a line of the name and its values, for example "size 3 4". The
// values are read as longs, so this recorder suits numeric attributes.
void *thing_dumpout(Thing *x, t_symbol *name, long count, t_atom *atoms)
{
    if (x->dumped) {
        std::string line = name->name;
        for (long i = 0; i < count; i++)
            line += " " + std::to_string(atom_getlong(atoms + i));
        x->dumped->push_back(line);
    }
    return nullptr;
}

// The class is built on first use and kept for the whole run. Its attribute objects are shared by
// every Thing, so a dirty flag set through one instance is seen through all of them.
t_kivclass *thing_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("attr_access_test_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_obexoffset_set(k, offsetof(Thing, obex));
        class_addmethod(k, as_method(thing_notify), "notify", A_CANT, 0);
        class_addmethod(k, as_method(thing_dumpout), "dumpout", A_CANT, 0);
        t_symbol *lng = gensym("long");
        // Takes the maximum count, 4, and two offsets: first the field that holds the current
        // count, then the array itself. Swapping them would write values over the count.
        class_addattr(k, attr_offset_array_new("size", lng, 4, 0, nullptr, nullptr,
                                               offsetof(Thing, sizecount), offsetof(Thing, size)));
        class_addattr(
            k, attr_offset_new("color", gensym("symbol"), 0, nullptr, nullptr, offsetof(Thing, color)));
        // The flag keeps "@locked" arguments from setting this attribute; calls such as
        // object_attr_setlong still reach it.
        class_addattr(
            k, attr_offset_new("locked", lng, attrflag_nouserset, nullptr, nullptr, offsetof(Thing, locked)));
        // The flag leaves this attribute out when a dictionary is applied to the object.
        class_addattr(k, attr_offset_new("level", lng, attrflag_nodictionary, nullptr, nullptr,
                                         offsetof(Thing, level)));
        class_addattr(
            k, attr_offset_new("label", gensym("symbol"), 0, nullptr, nullptr, offsetof(Thing, label)));
        class_addattr(k,
                      attr_offset_new("parameter_enable", lng, 0, nullptr, nullptr, offsetof(Thing, param)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Objects come from object_alloc, so they have to go back through object_free and not through
// delete.
struct ThingDeleter {
    void operator()(Thing *x) const { object_free(x); }
};
using ThingPtr = std::unique_ptr<Thing, ThingDeleter>;

// Notifications are switched on only when there is a vector to receive them. The tests declare
// that vector before the object, so it is destroyed after it and the borrowed pointer stays valid.
ThingPtr new_thing(std::vector<std::string> *heard = nullptr)
{
    auto *x = static_cast<Thing *>(object_alloc(thing_class()));
    x->heard = heard;
    if (heard)
        object_obex_autostimulate_set(&x->ob, 1);
    return ThingPtr(x);
}

// The name must exist on the object, since the lookup result is used without a null test. For a
// class attribute these are the shared flags, not a copy for this instance.
uint64_t flags_of(t_object *obj, const char *name)
{
    return reinterpret_cast<t_attr *>(object_attr_get(obj, gensym(name)))->flags;
}

// ---------------------------------------------------------------- set, get and notification

TEST(AttrAccess, SetByNameMarksDirtyAndNotifiesAttrModified)
{
    std::vector<std::string> heard;
    ThingPtr x = new_thing(&heard);
    t_object *o = &x->ob;
    // Earlier tests may have left the shared class attributes dirty. Without this cleaning, the
    // dirty check below could pass for the wrong reason.
    object_attr_cleanall(o);
    EXPECT_EQ(object_attr_setsym(o, gensym("color"), gensym("red")), 0);
    EXPECT_EQ(x->color, gensym("red"));
    EXPECT_TRUE(flags_of(o, "color") & attrflag_dirty);
    EXPECT_EQ(heard, std::vector<std::string>{"attr_modified:color"});
    EXPECT_EQ(object_attr_getsym(o, gensym("color")), gensym("red"));

    EXPECT_EQ(object_attr_setlong(o, gensym("nosuch"), 1), -1);
    EXPECT_EQ(object_attr_setlong(nullptr, gensym("color"), 1), -1);
    EXPECT_EQ(object_attr_getsym(o, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_attr_getlong(o, gensym("nosuch")), 0);
    // Failed sets notify nobody, so the one line from the successful set is still all there is.
    EXPECT_EQ(heard.size(), 1u);
}

// The single-value getters take the first atom and convert it by the atom rules, so the symbol
// "12" reads as 12 or 12.0. On the way in, the field's type decides: 7.9 stored in a long
// attribute becomes 7.
TEST(AttrAccess, CValueGettersConvertTheFirstAtom)
{
    ThingPtr x = new_thing();
    t_object *o = &x->ob;
    object_attr_setsym(o, gensym("color"), gensym("12"));
    EXPECT_EQ(object_attr_getlong(o, gensym("color")), 12);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(o, gensym("color")), 12.0);
    object_attr_setlong(o, gensym("locked"), 200);
    // 200 does not fit a signed 8-bit value and wraps to 200 - 256 = -56, while the field still
    // holds 200.
    EXPECT_EQ(object_attr_getchar(o, gensym("locked")), -56); // cut to a signed 8-bit value
    object_attr_setchar(o, gensym("locked"), static_cast<char>(-3));
    EXPECT_EQ(x->locked, -3);
    object_attr_setfloat(o, gensym("level"), 7.9);
    EXPECT_EQ(x->level, 7);
}

// The getters return how many values the attribute has, which can exceed what they wrote: room for
// 2 out of 4 fills two entries and returns 4. Callers must bound their loops by their own capacity
// and not by the result.
TEST(AttrAccess, ArraysReportTheFullCountAndStoreAtMostTheLimit)
{
    ThingPtr x = new_thing();
    t_object *o = &x->ob;
    const long in[4] = {5, 6, 7, 8};
    EXPECT_EQ(object_attr_setlong_array(o, gensym("size"), 4, in), 0);
    long out[2] = {0, 0};
    EXPECT_EQ(object_attr_getlong_array(o, gensym("size"), 2, out), 4);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    double d[4] = {};
    EXPECT_EQ(object_attr_getdouble_array(o, gensym("size"), 4, d), 4);
    EXPECT_DOUBLE_EQ(d[3], 8.0);

    std::vector<long> many(300, 1);
    // A count this large is refused before anything is stored, so the first value stays 5.
    EXPECT_EQ(object_attr_setlong_array(o, gensym("size"), 300, many.data()), -2); // past the stack array
    EXPECT_EQ(x->size[0], 5);
    EXPECT_EQ(object_attr_setlong_array(o, gensym("size"), 2, nullptr), -1);
    EXPECT_EQ(object_attr_getlong_array(o, gensym("nosuch"), 2, out), 0);
}

// Touching marks an attribute as changed without setting a value, and sends the same message as a
// real change. touch_parse takes several names separated by spaces and handles them in order. Its
// result is -1 here although both names were touched, so callers cannot read success from it.
TEST(AttrAccess, TouchMarksDirtyAndNotifies)
{
    std::vector<std::string> heard;
    ThingPtr x = new_thing(&heard);
    t_object *o = &x->ob;
    object_attr_cleanall(o);
    EXPECT_EQ(object_attr_touch(o, gensym("nosuch")), -1);
    EXPECT_EQ(object_attr_touch_parse(o, "color label"), -1);
    EXPECT_TRUE(flags_of(o, "color") & attrflag_dirty);
    EXPECT_TRUE(flags_of(o, "label") & attrflag_dirty);
    EXPECT_EQ(heard, (std::vector<std::string>{"attr_modified:color", "attr_modified:label"}));
}

// The selector is the attribute name with "get" in front. The prefix is removed again for the
// output, so "getsize" arrives at dumpout as "size", followed by the two values in use.
TEST(AttrAccess, GetDumpSendsTheValueOutThroughDumpout)
{
    ThingPtr x = new_thing();
    std::vector<std::string> dumped;
    x->dumped = &dumped;
    const long in[2] = {3, 4};
    object_attr_setlong_array(&x->ob, gensym("size"), 2, in);
    object_attr_getdump(&x->ob, gensym("getsize"), 0, nullptr);
    EXPECT_EQ(dumped, std::vector<std::string>{"size 3 4"});
}

// ---------------------------------------------------------------- own attributes and names

TEST(AttrAccess, OwnAttributesComeFirstInLookupAndAfterTheClassInNames)
{
    std::vector<std::string> heard;
    ThingPtr x = new_thing(&heard);
    t_object *o = &x->ob;
    object_addattr(o, attribute_new("mine", gensym("long"), 0, nullptr, nullptr));
    object_addattr(o, attribute_new("color", gensym("long"), 0, nullptr, nullptr)); // shadows the class's
    object_attr_setlong(o, gensym("color"), 4);
    EXPECT_EQ(x->color, nullptr); // the own attribute took the value
    EXPECT_EQ(object_attr_getlong(o, gensym("color")), 4);

    long count = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(o, &count, &names), 0);
    std::vector<t_symbol *> got(names, names + count);
    sysmem_freeptr(names);
    ASSERT_EQ(got.size(), 7u); // six class attributes, then "mine" once
    EXPECT_EQ(got.back(), gensym("mine"));
    EXPECT_EQ(std::count(got.begin(), got.end(), gensym("color")), 1);

    // Adding attributes and setting a value may have been recorded already, so the list is emptied
    // to isolate the messages of the deletions.
    heard.clear();
    // Deleting a name that is not there counts as success and sends no message; a null object is
    // an error, -2.
    EXPECT_EQ(object_deleteattr(o, gensym("nosuch")), 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(object_deleteattr(o, gensym("mine")), 0);
    EXPECT_EQ(heard, std::vector<std::string>{"attr_deleted"});
    EXPECT_EQ(object_attr_get(o, gensym("mine")), nullptr);
    EXPECT_EQ(object_deleteattr(nullptr, gensym("mine")), -2);

    // The pointer is fetched before the attribute is removed, because a later lookup by that name
    // finds the class's attribute instead. Chucking detaches without freeing, so this pointer is
    // then the only way to free it.
    t_object *own_color = object_attr_get(o, gensym("color"));
    EXPECT_EQ(object_chuckattr(o, gensym("color")), 0);
    EXPECT_NE(object_attr_get(o, gensym("color")), own_color); // the class's again
    object_free(own_color);                                    // chucked: still ours to free
}

// Maps a message name to an accessor. The plain name gives the setter with isget 0, and the name
// with "get" in front gives the getter with isget 1; attr receives the attribute in both cases.
// Own attributes are found the same way as the class's.
TEST(AttrAccess, DispatchFindsAccessorsForGetAndSetSelectors)
{
    ThingPtr x = new_thing();
    t_object *attr = nullptr;
    long isget = -1;
    method setter = object_attr_method(&x->ob, gensym("color"), &attr, &isget);
    EXPECT_NE(setter, nullptr);
    EXPECT_EQ(attr, object_attr_get(&x->ob, gensym("color")));
    EXPECT_EQ(isget, 0);
    method getter = object_attr_method(&x->ob, gensym("getcolor"), &attr, &isget);
    EXPECT_NE(getter, nullptr);
    EXPECT_EQ(isget, 1);
    EXPECT_EQ(object_attr_method(&x->ob, gensym("nosuch"), &attr, &isget), nullptr);

    object_addattr(&x->ob, attribute_new("mine", gensym("long"), 0, nullptr, nullptr));
    EXPECT_NE(object_attr_method(&x->ob, gensym("getmine"), &attr, &isget), nullptr);
    EXPECT_EQ(isget, 1);
    EXPECT_EQ(attr, object_attr_get(&x->ob, gensym("mine")));
}

// ---------------------------------------------------------------- attribute arguments

TEST(AttrArgs, EachAtNameTakesTheValuesUpToTheNext)
{
    ThingPtr x = new_thing();
    std::vector<t_atom> args = {L(1), L(2), S("@size"), L(3), L(4), S("@color"), S("red")};
    EXPECT_EQ(attr_args_offset(static_cast<short>(args.size()), args.data()), 2);
    attr_args_process(&x->ob, static_cast<short>(args.size()), args.data());
    EXPECT_EQ(x->sizecount, 2);
    EXPECT_EQ(x->size[1], 4);
    EXPECT_EQ(x->color, gensym("red"));

    std::vector<t_atom> none = {L(1), S("@")};
    // With no attribute name present the offset equals the argument count, so all of them are
    // plain arguments.
    EXPECT_EQ(attr_args_offset(2, none.data()), 2);
}

TEST(AttrArgs, ALoneAtSignIsAValue)
{
    ThingPtr x = new_thing();
    // Set to values that differ from a fresh object, so it shows which fields the arguments
    // touched and which they left alone.
    x->color = gensym("before");
    x->sizecount = 3;
    std::vector<t_atom> args = {S("@"), S("foo"), S("@size")};
    EXPECT_EQ(attr_args_offset(3, args.data()), 2);
    attr_args_process(&x->ob, 3, args.data());
    EXPECT_EQ(x->sizecount, 0); // size set with no atoms
    EXPECT_EQ(x->color, gensym("before"));
}

// A refused or unknown name is skipped together with its values, and processing carries on with
// the next name.
TEST(AttrArgs, NotUserSettableKeepsTheDefault)
{
    ThingPtr x = new_thing();
    x->locked = 9;
    std::vector<t_atom> args = {S("@locked"), L(1), S("@nosuch"), L(2), S("@label"), S("ok")};
    attr_args_process(&x->ob, 6, args.data());
    EXPECT_EQ(x->locked, 9);
    EXPECT_EQ(x->label, gensym("ok")); // later arguments still apply
}

// The number of values decides the shape of an entry: two values for size make an atom array, one
// for color stays a single atom, and none for empty makes no entry. Plain arguments before the
// first name are left out.
TEST(AttrArgs, DictionaryKeepsOneValueAsAtomAndSeveralAsArray)
{
    t_dictionary *d = dictionary_new();
    std::vector<t_atom> args = {L(7), S("@size"), L(3), L(4), S("@color"), S("red"), S("@empty")};
    attr_args_dictionary(d, static_cast<short>(args.size()), args.data());
    EXPECT_TRUE(dictionary_entryisatomarray(d, gensym("size")));
    t_symbol *color = nullptr;
    dictionary_getsym(d, gensym("color"), &color);
    EXPECT_EQ(color, gensym("red"));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("empty")));
    object_free(d);
}

// ---------------------------------------------------------------- dictionaries

TEST(AttrDictionary, AppliesEntriesThenLeavesEveryAttributeClean)
{
    ThingPtr x = new_thing();
    t_object *o = &x->ob;
    t_dictionary *d = dictionary_new();
    t_atom three[3] = {L(1), L(2), L(3)};
    dictionary_appendatoms(d, gensym("size"), 3, three);
    dictionary_appendstring(d, gensym("color"), "blue green");
    dictionary_appendlong(d, gensym("level"), 5); // not applied from dictionaries
    dictionary_appendlong(d, gensym("parameter_enable"), 1);
    dictionary_appendlong(d, gensym("nosuch"), 1);
    // The label is not in the dictionary but is dirty beforehand, which proves that the cleaning
    // at the end covers every attribute and not just the ones applied.
    object_attr_setsym(o, gensym("label"), gensym("dirty"));
    attr_dictionary_process(o, d);
    EXPECT_EQ(x->sizecount, 3);
    EXPECT_EQ(x->size[2], 3);
    EXPECT_EQ(x->color, gensym("blue green"));
    EXPECT_EQ(x->level, 0);
    EXPECT_EQ(x->param, 1);
    for (const char *name : {"size", "color", "label", "parameter_enable"})
        EXPECT_FALSE(flags_of(o, name) & attrflag_dirty) << name;
    attr_dictionary_check(o, d); // reports "level" and "nosuch"; changes nothing
    EXPECT_EQ(x->level, 0);
    object_free(d);
}

// A class of thousands of attributes fills each slot of its table with
// dozens; an own attribute of the same name takes a class one's place.
TEST(AttrDictionary, CleaningLeavesEveryClassAttributeCleanButOneAnOwnReplaces)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("attr_access_test_crowd", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_obexoffset_set(k, offsetof(Thing, obex));
        // All 4000 attributes share one field, which is enough because the test looks at their
        // flags and not at their values.
        for (int i = 0; i < 4000; i++)
            class_addattr(k, attr_offset_new(("a" + std::to_string(i)).c_str(), gensym("long"), 0, nullptr,
                                             nullptr, offsetof(Thing, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    ThingPtr x(static_cast<Thing *>(object_alloc(c)));
    t_object *o = &x->ob;
    // Fetched before the own "a7" is added, since after that a lookup through the object returns
    // the own one.
    t_object *classa7 = object_attr_get(o, gensym("a7"));
    object_addattr(o, attribute_new("a7", gensym("long"), 0, nullptr, nullptr));
    for (int i = 0; i < 4000; i++)
        attr_flags_set(reinterpret_cast<t_attr *>(class_attr_get(c, gensym(("a" + std::to_string(i)).c_str()))),
                       attrflag_dirty);
    object_attr_touch(o, gensym("a7")); // the own one
    // Cleaning covers the attributes the object actually resolves to. The class's "a7" is hidden
    // by the own one, so it stays dirty and is the single attribute counted below.
    object_attr_cleanall(o);
    int dirty = 0;
    // Counts through the class and not the object, so the hidden attribute is included.
    for (int i = 0; i < 4000; i++)
        if (reinterpret_cast<t_attr *>(class_attr_get(c, gensym(("a" + std::to_string(i)).c_str())))->flags &
            attrflag_dirty)
            dirty++;
    EXPECT_EQ(dirty, 1);
    EXPECT_TRUE(reinterpret_cast<t_attr *>(classa7)->flags & attrflag_dirty);
    EXPECT_FALSE(flags_of(o, "a7") & attrflag_dirty);
}

// The same dictionary entry is applied twice. By default the array is unpacked and the attribute
// holds three atoms; once the attribute carries an "atomarray" attribute of its own set to 1, it
// holds one atom that points at the array object.
TEST(AttrDictionary, AtomArrayFlagPassesTheArrayObjectItself)
{
    ThingPtr x = new_thing();
    t_object *o = &x->ob;
    object_addattr(o, attribute_new("list", gensym("atom"), 0, nullptr, nullptr));
    t_object *listattr = object_attr_get(o, gensym("list"));
    t_dictionary *d = dictionary_new();
    t_atom three[3] = {L(1), S("b"), L(3)};
    dictionary_appendatoms(d, gensym("list"), 3, three);

    attr_dictionary_process(o, d);
    long count = 0;
    t_atom *atoms = nullptr;
    object_attr_getvalueof(o, gensym("list"), &count, &atoms);
    EXPECT_EQ(count, 3);
    sysmem_freeptr(atoms);

    object_addattr(listattr, attribute_new("atomarray", gensym("long"), 0, nullptr, nullptr));
    object_attr_setlong(listattr, gensym("atomarray"), 1);
    attr_dictionary_process(o, d);
    // The old array has just been freed, so count and pointer are reset before they are passed in
    // again; a stale pair would look like an array supplied by the caller.
    count = 0;
    atoms = nullptr;
    object_attr_getvalueof(o, gensym("list"), &count, &atoms);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(atomisatomarray(atoms));
    sysmem_freeptr(atoms);
    // The second value refers to the array inside the dictionary, so the dictionary is freed only
    // after the last check on it.
    object_free(d);
}

// ---------------------------------------------------------------- boxes

t_object *s_held;
// Stands in for the patcher's answer to what a box contains. It goes by class name, so the box
// class in the test below has to be called "newobj" for the lookup to reach s_held.
t_object *held_by_box(t_object *box)
{
    return object_classname(box) == gensym("newobj") ? s_held : nullptr;
}

// The box has no color attribute, so setting and getting it act on the held object. The
// notification comes from the box the caller addressed, and the held object stays silent.
TEST(AttrAccess, ABoxPassesAttributesItLacksToTheObjectItHolds)
{
    static t_kivclass *boxclass = [] {
        t_kivclass *k = class_new("newobj", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_obexoffset_set(k, offsetof(Thing, obex));
        class_addmethod(k, as_method(thing_notify), "notify", A_CANT, 0);
        class_register(gensym("attr_access_test"), k);
        return k;
    }();
    // Static because the kernel is given its address and not a copy made here. The seam's last
    // entry is the one that tells what a box holds.
    static const t_objseam_patcher seam = {nullptr, nullptr, nullptr, held_by_box};
    objseam_set_patcher(&seam);

    std::vector<std::string> box_heard, held_heard;
    ThingPtr held = new_thing(&held_heard);
    s_held = &held->ob;
    auto *box = static_cast<Thing *>(object_alloc(boxclass));
    box->heard = &box_heard;
    object_obex_autostimulate_set(&box->ob, 1);

    EXPECT_EQ(object_attr_setsym(&box->ob, gensym("color"), gensym("teal")), 0);
    EXPECT_EQ(held->color, gensym("teal"));
    EXPECT_EQ(box_heard, std::vector<std::string>{"attr_modified:color"});
    EXPECT_TRUE(held_heard.empty());
    EXPECT_EQ(object_attr_getsym(&box->ob, gensym("color")), gensym("teal"));

    // The seam is global, so it is removed before the held object goes away; otherwise later tests
    // would still be sent to s_held.
    objseam_set_patcher(nullptr);
    s_held = nullptr;
    object_free(box);
}

// ---------------------------------------------------------------- typed-method attributes

std::vector<std::string> *s_called;
// Records the selector and the atom count, for example "doit/2". It writes through s_called
// without a null test, so a test must set that pointer first.
void *typed_target(Thing *, t_symbol *sel, long count, t_atom *)
{
    s_called->push_back(std::string(sel->name) + "/" + std::to_string(count));
    return nullptr;
}

// The setter finds its method object in an attribute named "typedfun" on the attribute itself. An
// A_GIMME method is called with the selector, count and atoms; an A_CANT one is not called, which
// is why the list stays at one entry.
TEST(AttrTypedfun, CallsTheMethodObjectByItsFirstTypeCode)
{
    std::vector<std::string> called;
    s_called = &called;
    ThingPtr x = new_thing();
    t_object *attr = attribute_new("doit", gensym("atom"), 0, nullptr, nullptr);
    t_atom args[2] = {L(1), L(2)};
    // Returns 0 even though nothing was called, so the result does not tell whether a method ran.
    EXPECT_EQ(attr_typedfun_set(x.get(), attr, 2, args), 0); // no method object: an error, nothing called
    EXPECT_TRUE(called.empty());

    object_addattr(attr, attribute_new("typedfun", gensym("object"), 0, nullptr, nullptr));
    t_method_object *gimme = method_object_new(as_method(typed_target), "doit", A_GIMME, 0);
    object_attr_setobj(attr, gensym("typedfun"), &gimme->ob);
    EXPECT_EQ(attr_typedfun_set(x.get(), attr, 2, args), 0);
    EXPECT_EQ(called, std::vector<std::string>{"doit/2"});

    t_method_object *cant = method_object_new(as_method(typed_target), "doit", A_CANT, 0);
    object_attr_setobj(attr, gensym("typedfun"), &cant->ob);
    attr_typedfun_set(x.get(), attr, 2, args);
    EXPECT_EQ(called.size(), 1u);
    EXPECT_EQ(attr_typedfun_set(x.get(), nullptr, 2, args), -2);
    // Storing a method object in the attribute leaves it with the test, which frees both. The
    // attribute was never added to an object, so it needs freeing here as well.
    object_free(gimme);
    object_free(cant);
    object_free(attr);
}

// ---------------------------------------------------------------- class hooks

// A class whose attributes live elsewhere: "attr_get" answers for a name the
// class does not declare and "attr_gettarget" points at the holder.
struct Proxy {
    t_object ob;
    t_object *obex;
    // Borrowed: the test owns the holder and frees it after the proxy.
    Thing *holder;
    int lookups;
};

// Belongs to no class or object, so the test that creates it also frees it.
t_object *s_virtual_attr;

void *proxy_attr_get(Proxy *x, t_symbol *name)
{
    x->lookups++;
    return name == gensym("virtual") ? s_virtual_attr : nullptr;
}

// Sends every attribute access to the holder, whatever the name. The attribute's offset is then
// applied to the holder's memory and not to the proxy's.
void *proxy_attr_gettarget(Proxy *x, t_symbol *)
{
    return x->holder;
}

// The array comes from sysmem_newptr because the caller of object_attr_getnames releases it with
// sysmem_freeptr.
void *proxy_attr_getnames(Proxy *, long *count, t_symbol ***names)
{
    *count = 1;
    *names = static_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *)));
    (*names)[0] = gensym("virtual");
    return nullptr;
}

TEST(AttrAccess, ClassHooksFindTheAttributeItsTargetAndItsNames)
{
    static t_kivclass *proxyclass = [] {
        t_kivclass *k = class_new("attr_access_test_proxy", nullptr, nullptr, sizeof(Proxy), nullptr, 0);
        class_obexoffset_set(k, offsetof(Proxy, obex));
        class_addmethod(k, as_method(proxy_attr_get), "attr_get", A_CANT, 0);
        class_addmethod(k, as_method(proxy_attr_gettarget), "attr_gettarget", A_CANT, 0);
        class_addmethod(k, as_method(proxy_attr_getnames), "attr_getnames", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // The offset is that of level inside Thing, which lies past the end of the smaller Proxy.
    // Access therefore has to go through the target hook; applied to the proxy itself, it would
    // touch memory outside the object.
    s_virtual_attr = attr_offset_new("virtual", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, level));
    ThingPtr holder = new_thing();
    auto *p = static_cast<Proxy *>(object_alloc(proxyclass));
    p->holder = holder.get();

    EXPECT_EQ(object_attr_get(&p->ob, gensym("virtual")), s_virtual_attr);
    EXPECT_EQ(object_attr_get(&p->ob, gensym("other")), nullptr);
    EXPECT_EQ(object_attr_setlong(&p->ob, gensym("virtual"), 12), 0);
    EXPECT_EQ(holder->level, 12); // the setter wrote into the target
    EXPECT_EQ(object_attr_getlong(&p->ob, gensym("virtual")), 12);

    long count = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(&p->ob, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], gensym("virtual"));
    sysmem_freeptr(names);
    // The proxy goes first, while the attribute and the holder it refers to still exist.
    object_free(p);
    object_free(s_virtual_attr);
}

} // namespace
