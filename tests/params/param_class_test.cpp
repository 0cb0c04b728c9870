// What a class declares about its instances as parameters: attributes fixed
// in its parameter prototype, a range tied to the class's own attributes by
// the styles and overrides, and messages wrapped for parameter mode.

#include "params_test_support.h"

#include "params/param_class.h"

#include <cstddef>
#include <string>
#include <vector>

using namespace paramtest;

namespace
{

// A value-capable class with the attributes a range can be tied to.
struct Ranged {
    // ob has to stay the first member: me() casts a t_object pointer straight to Ranged, which
    // works only while the header sits at offset zero.
    t_object ob;
    void *obex;
    double value;
    // ranged_class() registers these three as float64 attributes by byte offset, so they must
    // remain doubles. They are what a mappable record can name as the ends or the size of a range.
    double low, high, size;
    // Running sum of the values sent with "int"; "clear" sets it to -1, which shows that its
    // method ran.
    long ints;
};

// Builds and registers a box class whose value, low, high and size live in Ranged. The attributes
// and the optional wrapped messages are added before class_register(), and the mappable record
// goes in last, once the attributes it may name exist. Each test passes a class name of its own,
// because registration outlives the test and the constructor finds the class by name.
t_kivclass *ranged_class(const char *name, t_parameter_mappable rec, bool withmethod = false)
{
    // The lambda captures nothing, so unary plus can turn it into a plain function pointer. It
    // therefore can't hold the class and looks it up by the name it is created under.
    auto mnew = [](t_symbol *s, long, t_atom *) -> void * {
        return object_alloc(class_findbyname(gensym("box"), s));
    };
    t_kivclass *k = class_new(name, fn(+mnew), nullptr, sizeof(Ranged), nullptr, A_GIMME, 0);
    class_obexoffset_set(k, offsetof(Ranged, obex));
    auto get = [](Ranged *x, long *ac, t_atom **av) -> t_kiv_err {
        char alloc = 0;
        // atom_alloc() provides the output atoms if the caller brought none; a nonzero result
        // means there is nowhere to write, so the getter gives up before touching *av.
        if (atom_alloc(ac, av, &alloc))
            return -4;
        atom_setfloat(*av, x->value);
        *ac = 1;
        return 0;
    };
    auto set = [](Ranged *x, long ac, t_atom *av) -> t_kiv_err {
        // An empty or null list leaves the old value in place and still reports success.
        if (ac > 0 && av)
            x->value = atom_getfloat(av);
        return 0;
    };
    class_addmethod(k, fn(+get), "getvalueof", A_CANT, 0);
    class_addmethod(k, fn(+set), "setvalueof", A_CANT, 0);
    for (auto [attr, off] : {std::pair{"low", offsetof(Ranged, low)}, std::pair{"high", offsetof(Ranged, high)},
                             std::pair{"size", offsetof(Ranged, size)}})
        class_addattr(k, attr_offset_new(attr, gensym("float64"), 0, nullptr, nullptr, long(off)));
    if (withmethod) {
        auto real = [](Ranged *x, t_atom_long v) { x->ints += v; };
        // With flags 0 the message is wrapped: the real method runs and the value also goes on to
        // the parameter.
        class_parameter_addmethod(k, fn(+real), "int", 0, A_LONG, 0);
        auto plain = [](Ranged *x) { x->ints = -1; };
        class_parameter_addmethod(k, fn(+plain), "clear", 0x8000, 0);
    }
    class_register(gensym("box"), k);
    class_parameter_mappable(k, &rec);
    return k;
}

class ParamClass : public ParamFixture
{
  protected:
    // Makes a box of the class and returns the object it holds, not the box, with its parameter
    // switched on so that param() can be asked for it at once. Returns null if the box could not
    // be made.
    t_object *ranged(const char *classname)
    {
        t_object *box = newobj(classname);
        t_object *k = box ? objbox::held(box) : nullptr;
        if (k)
            object_attr_setlong(k, gensym("parameter_enable"), 1);
        return k;
    }
    static Ranged *me(t_object *k) { return reinterpret_cast<Ranged *>(k); }
};

TEST_F(ParamClass, ThePrototypeHoldsWhatTheClassFixed)
{
    t_kivclass *c = ranged_class("protoknob", {});
    t_atom hi;
    atom_setfloat(&hi, 42.5);
    // Slot 7 of the prototype shows up as mmax in a new instance. The write comes before ranged()
    // creates that instance, so the 42.5 is there to be picked up.
    ASSERT_EQ(class_parameter_setinfo(c, 7, 1, &hi), 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, 7, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 42.5);
    // The atoms from getinfo belong to the caller, who has to free them.
    sysmem_freeptr(av);
    // An index outside the prototype is refused with -1 for writing and for reading alike.
    EXPECT_EQ(class_parameter_setinfo(c, 999, 1, &hi), -1);
    EXPECT_EQ(class_parameter_getinfo(c, 999, &n, &av), -1);
    // Every new instance starts from it.
    t_param_object *p = param(ranged("protoknob"));
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->mmax, 42.5);
}

TEST_F(ParamClass, StyleFourMakesFixedIntParameters)
{
    t_parameter_mappable rec{};
    // Flag 4 by itself, with no attributes named, settles the type as 1 and the range as 0 to 127.
    rec.flags = 4;
    ranged_class("styleknob", rec);
    t_object *k = ranged("styleknob");
    t_param_object *p = param(k);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 1);
    EXPECT_DOUBLE_EQ(p->mmin, 0);
    EXPECT_DOUBLE_EQ(p->mmax, 127);
    EXPECT_EQ(object_attr_attr_getlong(k, gensym("##parameter_minmax##"), gensym("readonly")), 1);
    t_atom mm[2];
    atom_setfloat(mm, 1);
    atom_setfloat(mm + 1, 2);
    // The readonly mark is enforced as well as reported: writing 1 and 2 to the range returns an
    // error.
    EXPECT_NE(object_attr_setvalueof(k, gensym("##parameter_minmax##"), 2, mm), 0);
}

TEST_F(ParamClass, MinimumAndMaximumAttributesFollowTheRangeAndBack)
{
    t_parameter_mappable rec{};
    rec.flags = 0x10;
    // Kind 1 reads first as the attribute for the minimum and second as the one for the maximum.
    rec.override_kind = 1;
    rec.first = gensym("low");
    rec.second = gensym("high");
    ranged_class("lowhighknob", rec);
    t_object *k = ranged("lowhighknob");
    t_param_object *p = param(k);
    ASSERT_NE(p, nullptr);
    set(p, "parameter_type", "0");
    set(p, "parameter_range", "10 20");
    EXPECT_DOUBLE_EQ(me(k)->low, 10);
    EXPECT_DOUBLE_EQ(me(k)->high, 20);
    // Now the other direction: the range "10 20" has already filled low and high, and writing 50
    // to high moves mmax from 20 to 50.
    object_attr_setfloat(k, gensym("high"), 50);
    EXPECT_DOUBLE_EQ(me(k)->high, 50);
    EXPECT_DOUBLE_EQ(p->mmax, 50);
}

TEST_F(ParamClass, ASizeAttributeMakesTheEnumeration)
{
    t_parameter_mappable rec{};
    rec.flags = 0x10;
    // Kind 2 needs one attribute, whose value is the number of enumeration items; size 4 gives the
    // items 0, 1, 2 and 3.
    rec.override_kind = 2;
    rec.first = gensym("size");
    ranged_class("sizeknob", rec);
    t_object *k = ranged("sizeknob");
    t_param_object *p = param(k);
    ASSERT_NE(p, nullptr);
    set(p, "parameter_type", "2");
    object_attr_setfloat(k, gensym("size"), 4);
    EXPECT_DOUBLE_EQ(me(k)->size, 4);
    std::vector<std::string> items;
    for (long i = 0; i < p->enumcount; ++i)
        items.push_back(std::to_string(atom_getlong(p->enumvals + i)));
    EXPECT_EQ(items, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(ParamClass, WrappedMessagesReachTheParameterInParameterMode)
{
    ranged_class("wrappedknob", {}, true);
    t_object *k = ranged("wrappedknob");
    ASSERT_NE(param(k), nullptr);
    set(param(k), "parameter_type", "0");
    set(param(k), "parameter_range", "0 100");
    loadbang();
    // object_method() takes untyped arguments, so the integer is widened to pointer size to match
    // the t_atom_long the method reads.
    object_method(k, gensym("int"), reinterpret_cast<void *>(intptr_t(7)));
    EXPECT_EQ(me(k)->ints, 7) << "the real method runs";
    EXPECT_DOUBLE_EQ(object_attr_getfloat(k, gensym("valueof")), 7) << "and the value reaches the parameter";
    method real = nullptr, pre = nullptr, post = nullptr;
    EXPECT_EQ(parameter_get_methods(k, gensym("int"), 1, &real, &pre, &post), 0);
    EXPECT_NE(real, nullptr);
    // No pre method was given when "int" was added, so the lookup succeeds and reports null for
    // it.
    EXPECT_EQ(pre, nullptr);
    // Flag 0x8000 installs the method itself.
    EXPECT_EQ(parameter_get_methods(k, gensym("clear"), 0, &real, nullptr, nullptr), -1);
    object_method(k, gensym("clear"));
    EXPECT_EQ(me(k)->ints, -1);
}

} // namespace
