/*
 * Exercises attribute objects by sending them messages such as "set", "get" and "gettext" and
 * checking the atoms, text or fields that result. Some attributes keep their value in themselves;
 * others read and write a field at a byte offset in an Owner, which is why the messages carry an
 * owner pointer. Filters sit between the message and the stored value and may change the atoms on
 * the way in or out. The helpers set, fetch and text_of wrap the untyped calls and release
 * returned blocks, while AttrPtr frees the attribute itself. Tests share only the owner class and
 * build their own attributes and owners, so they do not depend on their order.
 */
#include "kernel/object/attributes_internal.h"

#include "kiv.h"
#include "tests/support/atom_builders.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// An owner whose fields hold one value of every attribute type.
struct Owner {
    // Must stay first, since an Owner is passed around as a t_object.
    t_object ob;
    uint8_t c;
    int64_t l;
    int32_t i32;
    int64_t al;
    float f32;
    double f64;
    t_symbol *s;
    t_object *o;
    void *p;
    t_atom a;
    // Only 16 bits wide, so a "filepath" value wraps: 70000 is stored as 70000 - 65536 = 4464.
    int16_t fp;
    int64_t arr[4];
    // Says how many elements of arr are in use, but only for an attribute that is given this
    // field's offset.
    int64_t arrcount;
    int64_t big[16];
    int64_t bigcount;
};

t_kivclass *owner_class()
{
    static t_kivclass *c = [] {
        // The class has no constructor method, so owners come from object_alloc in new_owner.
        t_kivclass *k = class_new("attributes_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Owner *new_owner()
{
    return static_cast<Owner *>(object_alloc(owner_class()));
}

// Attributes are kernel objects and must go through object_free, not delete.
struct AttrDeleter {
    void operator()(t_object *o) const { object_free(o); }
};
using AttrPtr = std::unique_ptr<t_object, AttrDeleter>;

// Sends "set" and returns the setter's error code, which object_method hands back as a pointer: 0
// for success, -2 for a refused call. An empty list is sent as count 0 with a null array.
long set(t_object *attr, void *owner, std::vector<t_atom> atoms)
{
    return reinterpret_cast<long>(object_method(attr, gensym("set"), owner, static_cast<long>(atoms.size()),
                                                atoms.empty() ? nullptr : atoms.data()));
}

// What attr hands back for a "get"-like message, its block freed.
std::vector<t_atom> fetch(t_object *attr, const char *sel, void *owner)
{
    // A zero count and a null pointer ask the attribute to allocate the block; a caller's own
    // array is covered by CallerArrayReceivesAtMostItsCount.
    long count = 0;
    t_atom *atoms = nullptr;
    object_method(attr, gensym(sel), owner, &count, &atoms);
    // With no atoms the range is empty, even when the pointer is still null.
    std::vector<t_atom> out(atoms, atoms + count);
    if (atoms && count)
        sysmem_freeptr(atoms);
    return out;
}

std::vector<t_atom> get(t_object *attr, void *owner)
{
    return fetch(attr, "get", owner);
}

// ---------------------------------------------------------------- every type

struct TypeCase {
    const char *type;
    size_t offset;
    t_atom in;
    t_atom out; // what reading gives back
};

// Each row writes one atom through a fresh attribute into the same owner and reads it back. Rows
// that share a field overwrite each other, so the checks after the loop see the last one: -7 in l
// and 200 in c.
TEST(AttrOffset, EveryTypeStoresInTheOwnerAndReadsBack)
{
    Owner *x = new_owner();
    // Serves only as a pointer value to store. It has to live until the comparisons are done and
    // is freed by the test.
    t_object *other = reinterpret_cast<t_object *>(new_owner());
    t_atom whole = S("whole");
    t_atom objatom;
    atom_setobj(&objatom, other);
    // Narrow fields keep the low bits: 300 as a char is 300 - 256 = 44, and 2^32 + 5 as an int32
    // is 5. A float stored as a long loses its fraction, so 2.9 becomes 2, and 0.1 comes back from
    // float32 with single precision.
    const TypeCase cases[] = {
        {"long", offsetof(Owner, l), F(2.9), L(2)},
        {"long", offsetof(Owner, l), L(-7), L(-7)},
        {"char", offsetof(Owner, c), L(300), L(44)},
        {"char", offsetof(Owner, c), L(200), L(200)},
        {"int32", offsetof(Owner, i32), L((1LL << 32) + 5), L(5)},
        {"atom_long", offsetof(Owner, al), L(1LL << 40), L(1LL << 40)},
        {"float32", offsetof(Owner, f32), F(0.1), F(static_cast<double>(0.1f))},
        {"float64", offsetof(Owner, f64), L(3), F(3.0)},
        {"symbol", offsetof(Owner, s), S("hello"), S("hello")},
        {"object", offsetof(Owner, o), objatom, objatom},
        {"pointer", offsetof(Owner, p), objatom, objatom},
        {"atom", offsetof(Owner, a), whole, whole},
        {"filepath", offsetof(Owner, fp), L(70000), L(70000 - 65536)},
    };
    for (const TypeCase &tc : cases) {
        SCOPED_TRACE(std::string(tc.type) + " from " + std::to_string(atom_getfloat(&tc.in)));
        AttrPtr attr(
            attr_offset_new("v", gensym(tc.type), 0, nullptr, nullptr, static_cast<long>(tc.offset)));
        ASSERT_TRUE(attr);
        EXPECT_EQ(set(attr.get(), x, {tc.in}), 0);
        std::vector<t_atom> back = get(attr.get(), x);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].type, tc.out.type);
        // Either match will do: equal atoms, or the same pointer in the value, which covers the
        // object and pointer rows.
        EXPECT_TRUE(atom_equal(&back[0], const_cast<t_atom *>(&tc.out)) ||
                    back[0].value.w_obj == tc.out.value.w_obj);
    }
    EXPECT_EQ(x->c, 200);
    EXPECT_EQ(x->l, -7);
    EXPECT_EQ(x->fp, 70000 - 65536);
    EXPECT_EQ(x->a.value.w_sym, gensym("whole"));
    object_free(other);
    object_free(x);
}

// These attributes hold the value themselves, so the owner can be null. They also take as many
// atoms as they are given, unlike a single field at an offset.
TEST(Attribute, EveryTypeKeepsItsValueInTheAttribute)
{
    struct Case {
        const char *type;
        std::vector<t_atom> in, out;
    };
    const std::vector<Case> cases = {
        {"long", {F(2.9), L(-4)}, {L(2), L(-4)}},
        {"char", {L(300), L(255)}, {L(44), L(255)}},
        {"int32", {L(-1)}, {L(-1)}},
        {"atom_long", {L(9), L(8), L(7)}, {L(9), L(8), L(7)}},
        {"float32", {F(0.5)}, {F(0.5)}},
        {"float64", {L(1), F(2.25)}, {F(1.0), F(2.25)}},
        {"symbol", {S("a"), S("b")}, {S("a"), S("b")}},
        {"atom", {S("a"), L(3), F(1.5)}, {S("a"), L(3), F(1.5)}},
        {"filepath", {L(-2)}, {L(-2)}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.type);
        AttrPtr attr(attribute_new("v", gensym(tc.type), 0, nullptr, nullptr));
        ASSERT_TRUE(attr);
        // A new attribute reports size 1 before anything is set; afterwards the size follows the
        // number of atoms.
        EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getsize"))), 1);
        EXPECT_EQ(set(attr.get(), nullptr, tc.in), 0);
        std::vector<t_atom> back = get(attr.get(), nullptr);
        ASSERT_EQ(back.size(), tc.out.size());
        for (size_t i = 0; i < back.size(); i++)
            EXPECT_TRUE(atom_equal(&back[i], const_cast<t_atom *>(&tc.out[i]))) << "atom " << i;
        EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getsize"))),
                  static_cast<long>(tc.out.size()));
    }
}

TEST(Attribute, NullOrEmptyTypeBecomesAtomAndZeroAtomsEmptyTheValue)
{
    AttrPtr untyped(attribute_new("v", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<t_symbol *>(object_method(untyped.get(), gensym("gettype"))), gensym("atom"));
    AttrPtr empty(attribute_new("v", gensym(""), 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<t_symbol *>(object_method(empty.get(), gensym("gettype"))), gensym("atom"));

    AttrPtr attr(attribute_new("v", gensym("symbol"), 0, nullptr, nullptr));
    set(attr.get(), nullptr, {S("x"), S("y")});
    // Zero atoms are a valid value for an attribute that holds its own data. One that writes to a
    // field in an owner refuses them with -2.
    EXPECT_EQ(set(attr.get(), nullptr, {}), 0);
    EXPECT_TRUE(get(attr.get(), nullptr).empty());

    // "size" grows with zeroed elements
    AttrPtr longs(attribute_new("n", gensym("long"), 0, nullptr, nullptr));
    set(longs.get(), nullptr, {L(5)});
    // Growing from one element to three keeps the 5 and gives 5, 0, 0.
    object_method(longs.get(), gensym("size"), 3L);
    std::vector<t_atom> grown = get(longs.get(), nullptr);
    ASSERT_EQ(grown.size(), 3u);
    EXPECT_EQ(atom_getlong(&grown[0]), 5);
    EXPECT_EQ(atom_getlong(&grown[2]), 0);
}

TEST(Attribute, CallerArrayReceivesAtMostItsCount)
{
    AttrPtr attr(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    set(attr.get(), nullptr, {L(1), L(2), L(3)});
    t_atom buffer[2];
    long count = 2;
    // A non-null pointer means the caller supplies the array and count is its capacity. Three
    // values are stored, so the third is left out and the pointer must come back unchanged.
    t_atom *atoms = buffer;
    object_method(attr.get(), gensym("get"), nullptr, &count, &atoms);
    EXPECT_EQ(atoms, buffer);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(&buffer[1]), 2);
}

TEST(AttrOffsetArray, SetClearsOrKeepsTheTailDependingOnTheCountField)
{
    Owner *x = new_owner();
    // A count offset of 0 means there is no count field; that offset could not name one anyway, as
    // the object header is there. With nothing to record the length, setting 7 8 over 1 2 3 4
    // zeroes the rest, and reading returns all four elements.
    AttrPtr fixed(
        attr_offset_array_new("arr", gensym("long"), 4, 0, nullptr, nullptr, 0, offsetof(Owner, arr)));
    set(fixed.get(), x, {L(1), L(2), L(3), L(4)});
    set(fixed.get(), x, {L(7), L(8)});
    EXPECT_EQ(std::vector<int64_t>(x->arr, x->arr + 4), (std::vector<int64_t>{7, 8, 0, 0}));
    EXPECT_EQ(get(fixed.get(), x).size(), 4u);

    // With a count field the tail is left alone: the array holds 7 8 3 4, but the count of 2 means
    // that reading returns only 7 8.
    AttrPtr counted(attr_offset_array_new("arr", gensym("long"), 4, 0, nullptr, nullptr,
                                          offsetof(Owner, arrcount), offsetof(Owner, arr)));
    set(counted.get(), x, {L(1), L(2), L(3), L(4)});
    set(counted.get(), x, {L(7), L(8)});
    EXPECT_EQ(std::vector<int64_t>(x->arr, x->arr + 4), (std::vector<int64_t>{7, 8, 3, 4}));
    EXPECT_EQ(x->arrcount, 2);
    std::vector<t_atom> back = get(counted.get(), x);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(atom_getlong(&back[1]), 8);

    // more atoms than the array holds: the rest is dropped
    set(counted.get(), x, {L(1), L(2), L(3), L(4), L(5), L(6)});
    // Six atoms were sent to four elements, so the count must stop at the capacity or a later read
    // would run past the array.
    EXPECT_EQ(x->arrcount, 4);
    object_free(x);
}

TEST(AttrOffset, SetWithoutAtomsIsRefused)
{
    Owner *x = new_owner();
    x->l = 5;
    AttrPtr attr(attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, l)));
    // The refusal must leave the field as it was, not reset it to zero.
    EXPECT_EQ(set(attr.get(), x, {}), -2);
    EXPECT_EQ(x->l, 5);
    object_free(x);
}

TEST(AttrOffset, UnknownTypeReadsZeroAndWritesNothing)
{
    Owner *x = new_owner();
    x->l = 5;
    AttrPtr attr(attr_offset_new("l", gensym("no_such_type"), 0, nullptr, nullptr, offsetof(Owner, l)));
    // An unknown type is not an error when setting: the call returns 0 and the field keeps its 5.
    // Reading does not show that 5 but a long 0.
    EXPECT_EQ(set(attr.get(), x, {L(9)}), 0);
    EXPECT_EQ(x->l, 5);
    std::vector<t_atom> back = get(attr.get(), x);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].type, A_LONG);
    EXPECT_EQ(atom_getlong(&back[0]), 0);
    object_free(x);
}

// ---------------------------------------------------------------- filters

TEST(ClipFilter, BoundsAndScaleOnIntegerAndFloatAttributes)
{
    Owner *x = new_owner();
    // stored is what the long field holds after filtering and conversion, so a fraction that
    // survives the clip is dropped at the end, as with 4.9 giving 4.
    struct Case {
        const char *what;
        double scale;
        bool usescale;
        double in;
        int64_t stored;
    };
    // Scaling comes before clipping: 7 * 2 = 14 is cut to 10, where the other order would store
    // 14. For 3.2 the scaled 6.4 is in range and is stored as 6.
    const Case cases[] = {
        {"above max", 1, false, 12.7, 10}, {"below min", 1, false, -3, 0},      {"inside", 1, false, 4.9, 4},
        {"scaled", 2, true, 3.2, 6},       {"scaled past max", 2, true, 7, 10},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        // A new attribute for each row keeps the filter of one case from acting on the next.
        AttrPtr attr(attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, l)));
        ASSERT_EQ(tc.usescale ? attr_addfilterset_clip_scale(attr.get(), tc.scale, 0, 10, 1, 1)
                              : attr_addfilterset_clip(attr.get(), 0, 10, 1, 1),
                  0);
        set(attr.get(), x, {F(tc.in)});
        EXPECT_EQ(x->l, tc.stored);
    }

    // only the lower bound in use
    AttrPtr lower(attr_offset_new("f", gensym("float64"), 0, nullptr, nullptr, offsetof(Owner, f64)));
    // The last two arguments switch the bounds on or off. The upper bound of 1 is off, so 5.5
    // passes, while -5.5 is raised to 0.
    attr_addfilterset_clip(lower.get(), 0, 1, 1, 0);
    set(lower.get(), x, {F(5.5)});
    EXPECT_DOUBLE_EQ(x->f64, 5.5);
    set(lower.get(), x, {F(-5.5)});
    EXPECT_DOUBLE_EQ(x->f64, 0.0);

    // the filter takes the attribute's type, and symbols pass untouched
    AttrPtr syms(attr_offset_new("s", gensym("symbol"), 0, nullptr, nullptr, offsetof(Owner, s)));
    attr_addfilterset_clip(syms.get(), 0, 1, 1, 1);
    t_object *filter = static_cast<t_object *>(object_method(syms.get(), gensym("get_filterset")));
    ASSERT_TRUE(filter);
    EXPECT_EQ(object_attr_getsym(filter, gensym("type")), gensym("symbol"));
    set(syms.get(), x, {S("kept")});
    EXPECT_EQ(x->s, gensym("kept"));
    object_free(x);
}

TEST(AttrPart, FlagQueriesFilteredSetterDeleteAndClone)
{
    // The general flags also close access for the user: noget clears both get and userget. The
    // user flags leave the general access open.
    const struct {
        long flags;
        long get, set, userget, userset;
    } table[] = {
        {0, 1, 1, 1, 1},
        {attrflag_noget, 0, 1, 0, 1},
        {attrflag_noset, 1, 0, 1, 0},
        {attrflag_nouserget, 1, 1, 0, 1},
        {attrflag_nouserset | attrflag_nouserget, 1, 1, 0, 0},
    };
    for (const auto &row : table) {
        AttrPtr a(attr_offset_new("l", gensym("long"), row.flags, nullptr, nullptr, offsetof(Owner, l)));
        EXPECT_EQ(attr_canget(a.get()), row.get) << row.flags;
        EXPECT_EQ(attr_canset(a.get()), row.set) << row.flags;
        EXPECT_EQ(attr_usercanget(a.get()), row.userget) << row.flags;
        EXPECT_EQ(attr_usercanset(a.get()), row.userset) << row.flags;
    }
    // A null attribute answers 0 instead of failing.
    EXPECT_EQ(attr_canget(nullptr), 0);

    // A setter of the caller's goes through the attribute's set filters.
    Owner *x = new_owner();
    AttrPtr clipped(attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, l)));
    attr_addfilterset_clip(clipped.get(), 0, 10, 1, 1);
    t_atom big;
    atom_setlong(&big, 99);
    // The cast gives direct access to the attribute's fields, here its setter and set filter.
    t_attr *as_attr = reinterpret_cast<t_attr *>(clipped.get());
    // 99 is clipped to 10 before the given setter stores it.
    EXPECT_EQ(attr_filterset_wrap_method(x, clipped.get(), 1, &big, as_attr->set), 0);
    EXPECT_EQ(x->l, 10);
    EXPECT_EQ(atom_getlong(&big), 99); // the caller's atoms stay as they were
    // Without a setter to call, the result is -2.
    EXPECT_EQ(attr_filterset_wrap_method(x, clipped.get(), 1, &big, nullptr), -2);

    // A copy gets the attribute part with filters of its own.
    AttrPtr copy(attr_offset_new("other", gensym("float64"), 0, nullptr, nullptr, offsetof(Owner, f64)));
    t_object *own_filter = reinterpret_cast<t_attr *>(copy.get())->setfilter;
    EXPECT_EQ(own_filter, nullptr);
    // Overwrites the name "other" and the type float64 with those of the source, and builds a
    // second filter rather than sharing the first. A shared one would be freed by both attributes.
    attr_object_clone(clipped.get(), copy.get());
    t_attr *c = reinterpret_cast<t_attr *>(copy.get());
    EXPECT_EQ(c->name, gensym("l"));
    EXPECT_EQ(c->type, gensym("long"));
    ASSERT_NE(c->setfilter, nullptr);
    EXPECT_NE(c->setfilter, as_attr->setfilter);
    // Releases what the attribute part holds, not the object: c is still readable, and AttrPtr
    // frees the object later. The filter pointer has to be null by then so it is not freed again.
    attr_object_delete(copy.get());
    EXPECT_EQ(c->setfilter, nullptr);
    EXPECT_NE(as_attr->setfilter, nullptr);
    object_free(x);
}

TEST(ClipFilter, ScaleBothWaysGivesBackWhatWasSet)
{
    Owner *x = new_owner();
    AttrPtr attr(attr_offset_new("f", gensym("float64"), 0, nullptr, nullptr, offsetof(Owner, f64)));
    // Unlike the filterset calls, this one installs a filter on both sides. Setting 1.5 stores 1.5
    // * 4 = 6, and reading scales it back to 1.5.
    ASSERT_EQ(attr_addfilter_clip_scale(attr.get(), 4, 0, 100, 1, 1), 0);
    set(attr.get(), x, {F(1.5)});
    EXPECT_DOUBLE_EQ(x->f64, 6.0);
    std::vector<t_atom> back = get(attr.get(), x);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_DOUBLE_EQ(atom_getfloat(&back[0]), 1.5);
    object_free(x);
}

TEST(SetFilter, CutsMoreThan256AtomsTo256)
{
    AttrPtr attr(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    // The upper bound of 1000 lies above all the values sent, so the clip changes none of them and
    // only the number of atoms is cut.
    attr_addfilterset_clip(attr.get(), 0, 1000, 1, 1);
    std::vector<t_atom> many;
    for (int i = 0; i < 300; i++)
        many.push_back(L(i));
    set(attr.get(), nullptr, many);
    std::vector<t_atom> back = get(attr.get(), nullptr);
    // Of 0 to 299 the first 256 remain, so the last one kept is 255.
    ASSERT_EQ(back.size(), 256u);
    EXPECT_EQ(atom_getlong(&back[255]), 255);
}

// A filter procedure edits the atoms in place and returns 0. SetMethodNullRestoresTheClassDefault
// uses it too, merely as a method pointer that differs from the default.
long double_it(void *, void *, long count, t_atom *atoms)
{
    for (long i = 0; i < count; i++)
        atom_setlong(atoms + i, atom_getlong(atoms + i) * 2);
    return 0;
}

TEST(ProcFilter, RewritesTheAtomsBeforeTheSetterAndAfterTheGetter)
{
    Owner *x = new_owner();
    AttrPtr attr(attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, l)));
    ASSERT_EQ(attr_addfilterset_proc(attr.get(), as_method(double_it)), 0);
    set(attr.get(), x, {L(21)});
    // The set filter turns 21 into 42 before it is stored. The get filter added next doubles only
    // what is handed out, so reading gives 84 while the field still holds 42.
    EXPECT_EQ(x->l, 42);
    ASSERT_EQ(attr_addfilterget_proc(attr.get(), as_method(double_it)), 0);
    std::vector<t_atom> back = get(attr.get(), x);
    EXPECT_EQ(atom_getlong(&back[0]), 84);
    object_free(x);
}

TEST(Filters, ObjectWithoutFilterMethodIsRefusedAndNullRemoves)
{
    AttrPtr attr(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    Owner *notafilter = new_owner();
    // The refused object is not taken over: the filter slot stays null and the test frees the
    // object itself.
    EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("filterset"), notafilter)), -1);
    EXPECT_EQ(object_method(attr.get(), gensym("get_filterset")), nullptr);
    object_free(notafilter);

    attr_addfilterset_clip(attr.get(), 0, 1, 1, 1);
    // While a set filter is in place, "getmethod" answers with a different setter from the default
    // one. Removing the filter with null must bring the default back.
    method clipped = reinterpret_cast<method>(object_method(attr.get(), gensym("getmethod"), gensym("set")));
    EXPECT_NE(clipped, reinterpret_cast<method>(object_method(attr.get(), gensym("set_default"))));
    EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("filterset"), nullptr)), 0);
    EXPECT_EQ(reinterpret_cast<method>(object_method(attr.get(), gensym("getmethod"), gensym("set"))),
              reinterpret_cast<method>(object_method(attr.get(), gensym("set_default"))));
    EXPECT_EQ(attr_addfilterset_clip(nullptr, 0, 1, 1, 1), -1);
}

// ---------------------------------------------------------------- messages

TEST(AttributeMessages, MethodTypesFollowTheFlagsInOrder)
{
    struct Case {
        long flags;
        long get, set;
    };
    // The 0x?0000 values change only the get type and the 0x?000000 values only the set type.
    // 0xF000000 contains the bits of both other set rows yet gives A_USURP_LOW, so the result
    // depends on which flag is looked at first.
    const Case cases[] = {
        {0, A_GIMME, A_GIMME},
        {0x30000, A_USURP, A_GIMME},
        {0x90000, A_USURP_LOW, A_GIMME},
        {0x50000, A_DEFER_LOW, A_GIMME},
        {0x1000000, A_GIMME, A_DEFER},
        {0xF000000, A_GIMME, A_USURP_LOW},
        {0x5000000, A_GIMME, A_DEFER_LOW},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.flags);
        AttrPtr attr(attribute_new("v", gensym("long"), tc.flags, nullptr, nullptr));
        EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getmethodtype"), gensym("get"))),
                  tc.get);
        EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getmethodtype"), gensym("set"))),
                  tc.set);
        // A name other than get or set gets A_GIMME whatever the flags are.
        EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getmethodtype"), gensym("other"))),
                  A_GIMME);
    }
}

TEST(AttributeMessages, AccessQueriesNegateTheirFlags)
{
    AttrPtr open(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    // 0x303 closes all four kinds of access at once, while flags of 0 leave them open.
    AttrPtr closed(attribute_new("v", gensym("long"), 0x303, nullptr, nullptr));
    for (const char *q : {"canget", "canset", "usercanget", "usercanset"}) {
        EXPECT_EQ(reinterpret_cast<long>(object_method(open.get(), gensym(q))), 1) << q;
        EXPECT_EQ(reinterpret_cast<long>(object_method(closed.get(), gensym(q))), 0) << q;
    }
    // setflags replaces the whole value. If it only added bits, passing 0 would leave the
    // attribute closed.
    object_method(closed.get(), gensym("setflags"), 0L);
    EXPECT_EQ(reinterpret_cast<long>(object_method(closed.get(), gensym("usercanset"))), 1);
    // A null name turns into the empty symbol, and an empty type turns into "atom", just as when
    // an attribute is created.
    object_method(closed.get(), gensym("setname"), nullptr);
    EXPECT_EQ(static_cast<t_symbol *>(object_method(closed.get(), gensym("getname"))), gensym(""));
    object_method(closed.get(), gensym("settype"), gensym(""));
    EXPECT_EQ(static_cast<t_symbol *>(object_method(closed.get(), gensym("gettype"))), gensym("atom"));
}

TEST(AttributeMessages, SetMethodNullRestoresTheClassDefault)
{
    AttrPtr attr(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    // Taken before the method is replaced, to have something to compare with after the reset.
    method def = reinterpret_cast<method>(object_method(attr.get(), gensym("get_default")));
    object_method(attr.get(), gensym("setmethod"), gensym("get"), as_method(double_it));
    EXPECT_EQ(reinterpret_cast<method>(object_method(attr.get(), gensym("getmethod"), gensym("get"))),
              as_method(double_it));
    object_method(attr.get(), gensym("setmethod"), gensym("get"), nullptr);
    EXPECT_EQ(reinterpret_cast<method>(object_method(attr.get(), gensym("getmethod"), gensym("get"))), def);
}

std::vector<t_atom> format_of(t_object *attr, void *owner)
{
    return fetch(attr, "getformat", owner);
}

// The format holds placeholders, not values: three longs give $1 $2 $3, numbered from 1. An empty
// value still gives one placeholder.
TEST(AttributeMessages, FormatIsOneDollarPerValueBetweenOneAndNine)
{
    AttrPtr three(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    set(three.get(), nullptr, {L(1), L(2), L(3)});
    std::vector<t_atom> f = format_of(three.get(), nullptr);
    ASSERT_EQ(f.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(f[i].type, A_DOLLAR);
        EXPECT_EQ(f[i].value.w_long, i + 1);
    }
    set(three.get(), nullptr, {});
    EXPECT_EQ(format_of(three.get(), nullptr).size(), 1u);

    Owner *x = new_owner();
    // The count is written straight into the owner, since only the number of values matters here.
    // Twelve are in use out of sixteen, but the format stops at nine.
    x->bigcount = 12;
    AttrPtr big(attr_offset_array_new("big", gensym("long"), 16, 0, nullptr, nullptr,
                                      offsetof(Owner, bigcount), offsetof(Owner, big)));
    EXPECT_EQ(format_of(big.get(), x).size(), 9u);
    object_free(x);
}

// Zero size and a null pointer make the attribute allocate the text, which is copied and freed
// here. A limit of 0 for atoms or characters means no limit.
std::string text_of(t_object *attr, void *owner, long maxatoms, long maxchars)
{
    long size = 0;
    char *text = nullptr;
    object_method(attr, gensym("gettext"), owner, &size, &text, maxatoms, maxchars, 0L);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

TEST(AttributeMessages, TextIsCutByAtomsAndCharacters)
{
    Owner *x = new_owner();
    AttrPtr nums(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    set(nums.get(), nullptr, {L(1), L(2), L(3), L(4), L(5)});
    // Two of five atoms fit, and the dots mark the cut.
    EXPECT_EQ(text_of(nums.get(), x, 2, 0), "1 2 ...");
    EXPECT_EQ(text_of(nums.get(), x, 0, 0), "1 2 3 4 5");
    // The limit of 3 characters is used up by "1 2", so the rest is replaced by the dots, which do
    // not count towards it.
    EXPECT_EQ(text_of(nums.get(), x, 0, 3), "1 2 ...");

    AttrPtr word(attribute_new("w", gensym("symbol"), 0, nullptr, nullptr));
    set(word.get(), nullptr, {S("h\xc3\xa9llo")});
    // The limit counts characters, not bytes: the accented letter takes two bytes in UTF-8, and a
    // cut after two bytes would split it.
    EXPECT_EQ(text_of(word.get(), x, 1, 2), "h\xc3\xa9 ...");

    AttrPtr obj(attribute_new("o", gensym("object"), 0, nullptr, nullptr));
    // An object attribute that was never set gives empty text.
    EXPECT_EQ(text_of(obj.get(), x, 0, 0), "");
    long size = 0;
    char *text = nullptr;
    // "gettext" needs an owner even for an attribute that holds its own value, although "get"
    // works with null. That is why the calls above pass x.
    EXPECT_EQ(reinterpret_cast<long>(
                  object_method(nums.get(), gensym("gettext"), nullptr, &size, &text, 0L, 0L, 0L)),
              -1);
    object_free(x);
}

// ---------------------------------------------------------------- per-thread values and clones

TEST(AttributeThreadSpecific, EachThreadSeesItsOwnValue)
{
    AttrPtr attr(attribute_threadspecific_new("t", gensym("long"), 0, nullptr, nullptr));
    set(attr.get(), nullptr, {L(11)});
    // Starts at -1 so that a thread that never ran cannot be mistaken for the expected 0.
    long seen_there = -1, unset_there = -1;
    std::thread other([&] {
        // A thread that has not set the value reads a single zero, not the 11 of the main thread.
        unset_there = atom_getlong(&get(attr.get(), nullptr)[0]);
        set(attr.get(), nullptr, {L(22)});
        seen_there = atom_getlong(&get(attr.get(), nullptr)[0]);
    });
    // Must come before the checks: the thread writes to locals of this test and uses attr.
    other.join();
    EXPECT_EQ(unset_there, 0);
    EXPECT_EQ(seen_there, 22);
    EXPECT_EQ(atom_getlong(&get(attr.get(), nullptr)[0]), 11);
    EXPECT_EQ(reinterpret_cast<long>(object_method(attr.get(), gensym("getsize"))), 1);
}

TEST(AttributeClone, CopyOwnsItsValueAndFilters)
{
    AttrPtr attr(attribute_new("v", gensym("long"), 0, nullptr, nullptr));
    attr_addfilterset_clip(attr.get(), 0, 10, 1, 1);
    set(attr.get(), nullptr, {L(3), L(4)});
    // The clone starts with the same two values and a clip filter of its own, so 50 is stored in
    // it as 10. Setting one value there leaves the source with two.
    AttrPtr copy(object_clone(attr.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(get(copy.get(), nullptr).size(), 2u);
    set(copy.get(), nullptr, {L(50)});
    EXPECT_EQ(atom_getlong(&get(copy.get(), nullptr)[0]), 10); // its own filter still clips
    EXPECT_EQ(get(attr.get(), nullptr).size(), 2u);            // the source is untouched
    t_object *f1 = static_cast<t_object *>(object_method(attr.get(), gensym("get_filterset")));
    t_object *f2 = static_cast<t_object *>(object_method(copy.get(), gensym("get_filterset")));
    // Two filter objects are needed because each attribute frees its own.
    EXPECT_NE(f1, f2);
}

} // namespace
