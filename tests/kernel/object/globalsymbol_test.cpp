/*
 * Tests named bindings between objects and the clients that refer to them, then a writer of
 * ten-byte floats and a few small helper classes. A binding is found by a name together with the
 * class name of the bound object. Clients append the notifications they get to a vector owned by
 * the test, and the tests compare that vector after each bind, notify, unbind or dereference.
 * References and bindings outlive the call that made them, so a test undoes its own before it
 * frees the objects.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The strings are copies, so an entry can still be read after its sender is gone. data is kept
// only to compare addresses.
struct Heard {
    std::string message;
    std::string globalname; // the sender's answer to "getname"
    void *data;
};

// ob has to come first, because the kernel's object pointer and the Client pointer are used as the
// same address. heard is borrowed from the test and may be null, which makes the object ignore
// notifications.
struct Client {
    t_object ob;
    t_object *obex;
    std::vector<Heard> *heard;
};

void *client_notify(Client *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (!x->heard)
        return nullptr;
    std::string name;
    // The sender is not called back on "free", so globalname stays empty for that message.
    if (msg != gensym("free"))
        if (auto *s = static_cast<t_symbol *>(object_method(sender, gensym("getname"))))
            name = s->name;
    x->heard->push_back({msg->name, name, data});
    return nullptr;
}

t_kivclass *make_class(const char *name)
{
    t_kivclass *k = class_new(name, nullptr, nullptr, sizeof(Client), nullptr, 0);
    // Tells the class where in Client the obex pointer lives. Moving the field is fine as long as
    // the offset is taken from it like this.
    class_obexoffset_set(k, offsetof(Client, obex));
    class_addmethod(k, kiv_fn<method>(client_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), k);
    return k;
}

// The function-local static builds and registers the class on the first call and returns the same
// one afterwards. Separate classes are needed because the class name is half of what identifies a
// binding.
t_kivclass *client_class()
{
    static t_kivclass *c = make_class("gsym_test_client");
    return c;
}
t_kivclass *bound_class()
{
    static t_kivclass *c = make_class("gsym_test_x");
    return c;
}
t_kivclass *other_class()
{
    static t_kivclass *c =
        make_class("b_gsym_test_x"); // "a" + this name makes the same key as "a_b" + gsym_test_x
    return c;
}

// heard is set on each object, since the class has no constructor function to do it. Objects that
// are only there to be bound leave it null.
Client *make(t_kivclass *c, std::vector<Heard> *heard = nullptr)
{
    auto *x = static_cast<Client *>(object_alloc(c));
    x->heard = heard;
    return x;
}

TEST(GlobalSymbol, ClientsHearBindingsMadeAfterTheyReferenced)
{
    std::vector<Heard> heard;
    Client *client = make(client_class(), &heard);
    Client *first = make(bound_class());
    Client *second = make(bound_class());

    // The answer is null, but the client is registered all the same, which is why the bind on the
    // next line reaches it.
    EXPECT_EQ(globalsymbol_reference(&client->ob, "gs.one", "gsym_test_x"), nullptr) << "nothing bound yet";
    ASSERT_EQ(globalsymbol_bind(&first->ob, "gs.one"), 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, "globalsymbol_binding");
    EXPECT_EQ(heard[0].globalname, "gs.one");
    EXPECT_EQ(heard[0].data, first);

    ASSERT_EQ(globalsymbol_bind(&second->ob, "gs.one"), 0)
        << "a second object of the class replaces the first";
    ASSERT_EQ(heard.size(), 2u);
    // Replacing the bound object sends one more binding message and no unbinding message in
    // between: the count goes from 1 to 2.
    EXPECT_EQ(heard[1].data, second);
    // A null client just looks the object up. These lookups are paired with a dereference too,
    // even when the answer is null.
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs.one", "gsym_test_x"), second);
    globalsymbol_dereference(nullptr, "gs.one", "gsym_test_x");

    int payload = 7;
    // first is no longer the bound object, yet its notification reaches the client. The payload
    // pointer arrives unchanged.
    globalsymbol_notify(&first->ob, "gs.one", gensym("hello"), &payload);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].message, "hello");
    EXPECT_EQ(heard[2].data, &payload);

    // Unbinding by any object of the class ends the binding, whoever holds it.
    globalsymbol_unbind(&first->ob, "gs.one");
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].message, "globalsymbol_unbinding");
    // data is the object passed to unbind, not second, which held the binding.
    EXPECT_EQ(heard[3].data, first);
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs.one", "gsym_test_x"), nullptr);
    globalsymbol_dereference(nullptr, "gs.one", "gsym_test_x");

    globalsymbol_dereference(&client->ob, "gs.one", "gsym_test_x");
    object_free(client);
    object_free(first);
    object_free(second);
}

TEST(GlobalSymbol, TheBindingLastsWhileReferencedOrBound)
{
    // left belongs to a, which drops its reference first, and heard to b, which drops the last
    // one.
    std::vector<Heard> heard, left;
    Client *a = make(client_class(), &left);
    Client *b = make(client_class(), &heard);
    globalsymbol_reference(&a->ob, "gs.two", "gsym_test_x");
    globalsymbol_reference(&b->ob, "gs.two", "gsym_test_x");
    globalsymbol_dereference(&a->ob, "gs.two", "gsym_test_x");
    EXPECT_TRUE(heard.empty()) << "one reference remains";
    globalsymbol_dereference(&b->ob, "gs.two", "gsym_test_x");
    EXPECT_TRUE(left.empty());
    // The last client hears the binding go ("willfree", then "free" as its
    // registration ends); the one that left before hears nothing.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().message, "free");

    // With an object bound, the references can all go and the binding stays.
    heard.clear();
    // From here a and b write to the same vector.
    a->heard = &heard;
    Client *obj = make(bound_class());
    globalsymbol_reference(&a->ob, "gs.two", "gsym_test_x");
    ASSERT_EQ(globalsymbol_bind(&obj->ob, "gs.two"), 0);
    globalsymbol_dereference(&a->ob, "gs.two", "gsym_test_x");
    heard.clear();
    // No reference was held just before this call, so getting obj back shows that the bind alone
    // kept the entry alive.
    EXPECT_EQ(globalsymbol_reference(&b->ob, "gs.two", "gsym_test_x"), obj);
    globalsymbol_dereference(&b->ob, "gs.two", "gsym_test_x");
    globalsymbol_unbind(&obj->ob, "gs.two");
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs.two", "gsym_test_x"), nullptr)
        << "unbound with no references";
    globalsymbol_dereference(nullptr, "gs.two", "gsym_test_x");
    object_free(a);
    object_free(b);
    object_free(obj);
}

TEST(GlobalSymbol, ClassNamesKeepBindingsApart)
{
    drain_lines();
    Client *x = make(bound_class());
    Client *y = make(client_class());
    ASSERT_EQ(globalsymbol_bind(&x->ob, "gs.three"), 0);
    ASSERT_EQ(globalsymbol_bind(&y->ob, "gs.three"), 0);
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs.three", "gsym_test_x"), x);
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs.three", "gsym_test_client"), y);
    globalsymbol_dereference(nullptr, "gs.three", "gsym_test_x");
    globalsymbol_dereference(nullptr, "gs.three", "gsym_test_client");

    // Two pairs that spell the same key: the second is refused and told why.
    Client *z = make(other_class());
    ASSERT_EQ(globalsymbol_bind(&x->ob, "a_b"), 0);
    // With an underscore between name and class, "a" and "b_gsym_test_x" give a_b_gsym_test_x, and
    // so do "a_b" and "gsym_test_x". The second bind must fail, or z would take over the entry of
    // x. The drain at the top of the test makes the refusal the only line to compare.
    EXPECT_EQ(globalsymbol_bind(&z->ob, "a"), -1);
    EXPECT_EQ(drain_lines(), std::vector<std::string>{"a: already bound to a gsym_test_x"});

    EXPECT_EQ(globalsymbol_bind(&x->ob, ""), -1);
    EXPECT_EQ(globalsymbol_reference(nullptr, "", "gsym_test_x"), nullptr);
    const std::string huge(1100, 'n');
    EXPECT_EQ(globalsymbol_bind(&x->ob, huge.c_str()), -1) << "a name too long for a key";
    drain_lines();

    // x holds two names and y one. z was refused, so it has nothing to unbind.
    for (const char *n : {"gs.three", "a_b"})
        globalsymbol_unbind(&x->ob, n);
    globalsymbol_unbind(&y->ob, "gs.three");
    object_free(x);
    object_free(y);
    object_free(z);
}

TEST(ExtendedFloat, WritesTheTenBytes)
{
    // The bytes are big-endian: sign and 15-bit exponent in the first two, then a 64-bit mantissa
    // whose leading 1 is stored. For 44100 the exponent is 16383 + 15 = 0x400E, and 44100 = 0xAC44
    // already has its top bit set. Negative zero is expected to lose its sign, and 0.1 keeps the
    // rounding of a double, hence the ending D0 00.
    struct Case {
        double x;
        std::array<unsigned char, 10> want;
    } cases[] = {
        {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0.1, {0x3F, 0xFB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
        {1.0 / 0.0, {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        // Just below a power of two: the exponent must not round up to it.
        {0x1.fffffffffffffp+0, {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0x00}},
    };
    for (const Case &c : cases) {
        std::array<unsigned char, 10> out{};
        // Most rows expect zeros, so the buffer is filled with something else to expose a byte
        // that was not written.
        out.fill(0xEE);
        double_to_ieee_80(out.data(), c.x);
        EXPECT_EQ(out, c.want) << c.x;
    }
    std::array<unsigned char, 10> nan{};
    double_to_ieee_80(nan.data(), __builtin_nan(""));
    // Same exponent bytes as infinity; the third byte, C0 against 80, tells the two apart.
    EXPECT_EQ(nan[0], 0x7F);
    EXPECT_EQ(nan[1], 0xFF);
    EXPECT_EQ(nan[2], 0xC0);
}

TEST(SmallClasses, EventNotifierSymobjectAndHelpers)
{
    EXPECT_EQ(global_eventnotifier_init(), 1);
    t_object *notifier = gensym("##eventnotifier##")->thing;
    ASSERT_TRUE(notifier);
    EXPECT_EQ(global_eventnotifier_init(), 1);
    EXPECT_EQ(gensym("##eventnotifier##")->thing, notifier) << "one instance";
    EXPECT_EQ(object_classname(notifier), gensym("##global_eventnotifier##"));

    t_symobject *s = symobject_new(gensym("hello"));
    t_symobject *empty = static_cast<t_symobject *>(object_new(gensym("nobox"), gensym("symobject")));
    ASSERT_TRUE(s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sym, gensym(""));
    t_linklist *list = linklist_new();
    linklist_append(list, empty);
    linklist_append(list, s);
    void *found = nullptr;
    // empty was appended first, so the match has to pass over it and report index 1, not 0.
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("hello")), 1);
    EXPECT_EQ(found, s);
    object_free(list); // frees both

    t_object *onecopy = onecopy_new();
    ASSERT_TRUE(onecopy);
    t_atom a[3], b[3];
    atom_setobj(a, onecopy);
    atom_setlong(a + 1, 5);
    atom_setsym(a + 2, gensym("x"));
    atom_copy(3, a, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    // The object is returned only when the atom holds one of the named class: another class name
    // gives null, and so does the atom holding the long 5.
    EXPECT_EQ(atom_getobjclass(b, gensym("onecopy")), onecopy);
    EXPECT_EQ(atom_getobjclass(b, gensym("symobject")), nullptr);
    EXPECT_EQ(atom_getobjclass(b + 1, gensym("onecopy")), nullptr);

    EXPECT_EQ(my_object_getmethod(onecopy, gensym("nosuchmessage")), nullptr);
    t_symobject *probe = symobject_new(nullptr);
    EXPECT_NE(my_object_getmethod(probe, gensym("classname")), nullptr);
    object_free(probe);
    EXPECT_EQ(onecopy_fileload("nowhere.kvp", 0), nullptr) << "no document loader: nothing is opened";
    object_free(onecopy);
}

} // namespace
