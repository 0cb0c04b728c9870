/*
 * Tests deriving one class from another: construction, freeing, and calls to a superclass's
 * version of a method. Four test classes form a line; their constructors call up through
 * class_super_construct and their int methods through object_super_method, while g_log records
 * which functions ran and in what order. The fixture builds the classes once and empties g_log and
 * the console lines before each test, so expected lists can be exact. The last test does the same
 * kind of checks on two tester classes that come with the kernel.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A line of four classes, each one deriving from the one before:
// Base <- Mid <- Leaf <- Deep. Every method and free function writes what
// ran into the log.
std::vector<std::string> g_log;

// Each of the four structs has its parent as the first member, so one address serves as a pointer
// to the object, to Base and to the derived struct. Putting a field before the parent would break
// the casts in the constructors and methods.
struct Base {
    t_object ob;
    t_atom_long value;
};
struct Mid {
    Base base;
    t_atom_long mid;
};
struct Leaf {
    Mid mid;
    t_atom_long leaf;
};
struct Deep {
    Leaf leaf;
    // Makes Deep larger than Leaf, so the size check in the first test can tell which class the
    // memory was allocated for.
    char more[64];
};

t_kivclass *s_base, *s_mid, *s_leaf, *s_deep;

void *base_new(t_atom_long v)
{
    // The call names s_base, but during the construction of a derived class the object must come
    // out with that class and its size. For inherit_test_deep that is s_deep and sizeof(Deep), as
    // the first test checks.
    auto *x = static_cast<Base *>(object_alloc(s_base));
    if (x)
        x->value = v;
    return x;
}
void base_free(Base *)
{
    g_log.push_back("Base free");
}
void base_int(Base *, t_atom_long n)
{
    g_log.push_back("Base int " + std::to_string(n));
}
void base_bang(Base *)
{
    g_log.push_back("Base bang");
}
void *base_tag(Base *)
{
    return gensym("Base");
}

void *mid_new(t_atom_long v)
{
    // The argument is the class this constructor belongs to, not the class of the object being
    // made; the kernel then runs the constructor of its superclass. For a Leaf the calls go
    // leaf_new, mid_new, base_new, and the fields are set on the way back: value, mid, leaf. A
    // null from below is passed on untouched.
    auto *x = static_cast<Mid *>(class_super_construct(s_mid, v));
    if (x)
        x->mid = 2;
    return x;
}
// Does not call Base's free function: object_free runs the whole line by itself, and a call here
// would log "Base free" twice.
void mid_free(Mid *)
{
    g_log.push_back("Mid free");
}
void *mid_tag(Mid *)
{
    return gensym("Mid");
}
void mid_int(Mid *x, t_atom_long n)
{
    // The running class's own version, even when the object is of a class
    // further down that replaces it.
    auto *tag = static_cast<t_symbol *>(object_this_method(&x->base.ob, gensym("tag")));
    g_log.push_back(std::string("Mid int ") + std::to_string(n) + " this=" + (tag ? tag->name : "null"));
    // Super is counted from the class whose method is running, which is Mid here even for a Leaf
    // object. Counted from the object's class, the superclass of Leaf would be Mid again and this
    // call would never end.
    object_super_method(&x->base.ob, gensym("int"), n);
}

void *leaf_new(t_atom_long v)
{
    auto *x = static_cast<Leaf *>(class_super_construct(s_leaf, v));
    if (x)
        x->leaf = 3;
    return x;
}
void leaf_free(Leaf *)
{
    g_log.push_back("Leaf free");
}
void *leaf_tag(Leaf *)
{
    return gensym("Leaf");
}
void leaf_int(Leaf *x, t_atom_long n)
{
    g_log.push_back("Leaf int " + std::to_string(n));
    object_super_method(&x->mid.base.ob, gensym("int"), n);
}

void *deep_new(t_atom_long v)
{
    // Sets no fields, but is still needed to enter the chain with s_deep.
    return class_super_construct(s_deep, v);
}

t_kivclass *derive(t_kivclass *super, const char *name, method mnew, method mfree, long size)
{
    // With A_CANT the constructor gets its argument as a plain C value, such as the 7 passed in
    // the first test. The superclass is linked here, before the caller adds methods and registers
    // the class.
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_CANT, 0);
    EXPECT_EQ(class_subclass(super, c), 0);
    return c;
}

void make_classes()
{
    // The classes stay registered for the whole run, so later calls from SetUp must do nothing.
    // The order below matters too: each derive needs the class pointer made just before it.
    if (s_base)
        return;
    s_base = class_new("inherit_test_base", kiv_fn<method>(base_new), kiv_fn<method>(base_free), sizeof(Base),
                       nullptr, A_CANT, 0);
    class_addmethod(s_base, kiv_fn<method>(base_int), "int", A_LONG, 0);
    class_addmethod(s_base, kiv_fn<method>(base_bang), "bang", 0);
    class_addmethod(s_base, kiv_fn<method>(base_tag), "tag", A_CANT, 0);
    class_register(gensym("nobox"), s_base);

    s_mid =
        derive(s_base, "inherit_test_mid", kiv_fn<method>(mid_new), kiv_fn<method>(mid_free), sizeof(Mid));
    class_addmethod(s_mid, kiv_fn<method>(mid_int), "int", A_LONG, 0);
    class_addmethod(s_mid, kiv_fn<method>(mid_tag), "tag", A_CANT, 0);
    class_register(gensym("nobox"), s_mid);

    s_leaf =
        derive(s_mid, "inherit_test_leaf", kiv_fn<method>(leaf_new), kiv_fn<method>(leaf_free), sizeof(Leaf));
    class_addmethod(s_leaf, kiv_fn<method>(leaf_int), "int", A_LONG, 0);
    class_addmethod(s_leaf, kiv_fn<method>(leaf_tag), "tag", A_CANT, 0);
    class_register(gensym("nobox"), s_leaf);

    // No free function and no methods of its own.
    s_deep = derive(s_leaf, "inherit_test_deep", kiv_fn<method>(deep_new), nullptr, sizeof(Deep));
    class_register(gensym("nobox"), s_deep);
}

class Inheritance : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_classes();
        g_log.clear();
        drain_lines();
    }
};

TEST_F(Inheritance, ConstructionAllocatesTheMostDerivedClass)
{
    struct Case {
        t_kivclass *cls;
        const char *name;
        size_t size;
    } cases[] = {{s_mid, "inherit_test_mid", sizeof(Mid)},
                 {s_leaf, "inherit_test_leaf", sizeof(Leaf)},
                 {s_deep, "inherit_test_deep", sizeof(Deep)}};
    for (const Case &c : cases) {
        auto *x = static_cast<Base *>(object_new(gensym("nobox"), gensym(c.name), 7));
        ASSERT_TRUE(x) << c.name;
        EXPECT_EQ(object_class(x), c.cls) << c.name;
        EXPECT_EQ(static_cast<size_t>(sysmem_ptrsize(x)), c.size) << c.name;
        EXPECT_EQ(x->value, 7) << "the base constructor ran on it";
        EXPECT_EQ(class_inheritance_stack_get(), nullptr) << "the slot is clear after construction";
        object_free(x);
    }
    // s_base was not derived from anything, so there is no constructor to call and the answer is
    // null.
    EXPECT_EQ(class_super_construct(s_base, 1), nullptr) << "no superclass";
}

TEST_F(Inheritance, FreeRunsEveryAncestorsFreeFunctionOnce)
{
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("inherit_test_deep"), 1));
    ASSERT_TRUE(x);
    g_log.clear();
    object_free(x);
    // The order is from the most derived class up. Deep has no free function and shares Leaf's
    // pointer, yet "Leaf free" must appear once: calling the pointer of each class in turn would
    // log it twice.
    const std::vector<std::string> want = {"Leaf free", "Mid free", "Base free"};
    EXPECT_EQ(g_log, want);
}

TEST_F(Inheritance, SuperMethodThroughTwoLevels)
{
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("inherit_test_leaf"), 1));
    ASSERT_TRUE(x);
    object_method(x, gensym("int"), 5);
    // The 5 is logged by Leaf, handed up to Mid and from there to Base. Mid's log also shows its
    // lookup of tag, which finds Mid's version although the object is a Leaf with its own.
    const std::vector<std::string> want = {"Leaf int 5", "Mid int 5 this=Mid", "Base int 5"};
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(static_cast<t_symbol *>(object_this_method(x, gensym("tag"))), gensym("Leaf"))
        << "outside any method the object's own class";

    // Inherited methods are answered, and the class stack is back where it
    // was after the calls.
    g_log.clear();
    object_method(x, gensym("bang"));
    object_method(x, gensym("int"), 6);
    // bang is defined in Base alone and is reached directly. The second int gives the same three
    // steps as the first, which it would not if the earlier calls had left something on the class
    // stack.
    const std::vector<std::string> again = {"Base bang", "Leaf int 6", "Mid int 6 this=Mid", "Base int 6"};
    EXPECT_EQ(g_log, again);

    // Another thread's super calls see their own class stack.
    g_log.clear();
    // join is called at once, so the two threads do not touch g_log at the same time.
    std::thread([&] { object_method(x, gensym("int"), 8); }).join();
    EXPECT_EQ(g_log.size(), 3u);
    object_free(x);
}

TEST_F(Inheritance, MethodObjectsAreMarkedDerivedOrOverridden)
{
    t_object *bang = class_getmethod_object(s_mid, gensym("bang"));
    ASSERT_TRUE(bang);
    // Mid adds no bang, so its entry is marked with the class it came from. int, which Mid
    // replaces, is marked as overridden instead.
    EXPECT_EQ(object_attr_getsym(bang, gensym("derived")), gensym("inherit_test_base"));
    t_object *intm = class_getmethod_object(s_mid, gensym("int"));
    ASSERT_TRUE(intm);
    EXPECT_EQ(object_attr_getlong(intm, gensym("overridden")), 1);
    EXPECT_EQ(s_deep->free, s_leaf->free) << "a class without a free function takes its superclass's";
}

TEST_F(Inheritance, MissingSuperOrMethodIsReported)
{
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("inherit_test_mid"), 1));
    ASSERT_TRUE(x);
    auto *base = static_cast<t_object *>(object_new(gensym("nobox"), gensym("inherit_test_base"), 1));
    ASSERT_TRUE(base);
    // Called from outside any method, so the search starts at the object's own class, and Base has
    // nothing above it.
    EXPECT_EQ(object_super_method(base, gensym("int"), 1), nullptr);
    EXPECT_EQ(object_super_method(x, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_this_method(x, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_super_method(nullptr, gensym("int")), nullptr);
    // One line per failed call, in call order. The null object gives the same text as the missing
    // superclass, so the message alone does not tell those cases apart.
    const std::vector<std::string> want = {"object_super_method: no super class or method for int",
                                           "object_super_method: no super class or method for nosuch",
                                           "object_this_method: no method for nosuch",
                                           "object_super_method: no super class or method for int"};
    EXPECT_EQ(drain_lines(), want);
    EXPECT_TRUE(g_log.empty());
    object_free(x);
    object_free(base);
}

} // namespace

namespace
{

// ---------------------------------------------------------------- the kernel's test classes

t_object *make_tester(const char *cls)
{
    t_dictionary *d = dictionary_new();
    t_atom a;
    atom_setobj(&a, d);
    // The first gensym(cls) picks the class. The second, with the count and the atom, forms the
    // symbol, argc and argv that the constructor receives.
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym(cls), gensym(cls), 1, &a));
    // The dictionary belongs to this function and is released whether or not construction worked;
    // callers check x for null.
    object_free(d);
    return x;
}

TEST_F(Inheritance, TesterSubclassCallsItsSuperclassThroughTheKernel)
{
    EXPECT_EQ(object_new(gensym("nobox"), gensym("obex_tester"), gensym("obex_tester"), 0, nullptr), nullptr)
        << "a dictionary is required";
    t_object *x = make_tester("obex_tester_subclass");
    ASSERT_TRUE(x);
    t_kivclass *sub = class_findbyname(gensym("nobox"), gensym("obex_tester_subclass"));
    EXPECT_EQ(object_class(x), sub);
    EXPECT_EQ(sub->superclass, class_findbyname(gensym("nobox"), gensym("obex_tester")));
    EXPECT_EQ(object_attr_getlong(x, gensym("anotherattrint")), 93);
    long values[4] = {};
    EXPECT_EQ(object_attr_getlong_array(x, gensym("attrintarray"), 4, values), 4);
    EXPECT_EQ(values[3], 30);
    drain_lines();

    object_method(x, gensym("int"), 5);
    // The subclass logs and calls the superclass's int, which logs in turn. After that returns,
    // fakebang leads to the superclass's bang.
    const std::vector<std::string> want = {"SUBCLASS int 5", "SUBCLASS calling super int",
                                           "obex tester int 5", "SUBCLASS calling fakebang",
                                           "obex tester bang"};
    EXPECT_EQ(drain_lines(), want);

    t_atom arg, rv;
    atom_setlong(&arg, 7);
    // The return value is only an error code, 0 for success. The result comes back through rv,
    // where the argument 7 gives 49.
    EXPECT_EQ(object_method_typed(x, gensym("gimmeback"), 1, &arg, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 49);
    EXPECT_EQ(drain_lines(), std::vector<std::string>{"obex tester gimmeback av = 7"});

    // Declarations made at start-up: attribute attributes, sticky settings
    // and method attributes, inherited by the subclass.
    t_kivclass *tester = sub->superclass;
    EXPECT_TRUE(class_attr_attr_get(tester, gensym("attrchar"), gensym("default")));
    EXPECT_EQ(object_attr_attr_getsym(x, gensym("attrfloat"), gensym("category")), gensym("group2"));
    EXPECT_EQ(object_attr_attr_getsym(x, gensym("attrchar"), gensym("category")), gensym("group1"));
    EXPECT_EQ(object_attr_attr_getsym(x, gensym("attrint"), gensym("anotherthing")),
              gensym("so damn sticky"));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(tester, gensym("cant")), gensym("documentable")), 1);
    // Looked up in the subclass but declared in the tester, so it must carry the flags set there
    // as well as the name of the class it came from. The last check, on gimme, shows that a mark
    // on one method does not spread to another.
    t_object *hidden = class_getmethod_object(sub, gensym("myhiddenmess"));
    EXPECT_EQ(object_attr_getlong(hidden, gensym("undocumented")), 1);
    EXPECT_EQ(object_attr_getlong(hidden, gensym("obsolete")), 1);
    EXPECT_EQ(object_attr_getsym(hidden, gensym("derived")), gensym("obex_tester"));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(tester, gensym("gimme")), gensym("undocumented")),
              0);
    object_free(x);
}

} // namespace
