/*
 * Sends messages to small test classes and checks which method ran, what arguments reached it and
 * which rows were posted. The stub methods write what they receive into the shared g_seen, and the
 * tests read it back after each send. dclass() registers the stubs under short selectors once, and
 * the Dispatch fixture makes a fresh object, clears g_seen and empties the console queue around
 * each of its tests. The later tests stand outside the fixture: they build their own classes for
 * table lookup, attributes and the video hooks, and reset the shared state themselves where they
 * need it.
 */
#include "kiv.h"
#include "tests/support/atom_builders.h"

#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// What the last method call received.
struct Seen {
    // Raised by nearly every stub on entry, so a count that stays put proves a send was refused
    // before any method ran.
    int calls = 0;
    // Longs and floats are numbered separately, in parameter order within their own type: a float,
    // long, float, long call fills f[0], l[0], f[1], l[1].
    t_atom_long l[4] = {};
    double f[4] = {};
    t_symbol *s = nullptr;
    t_object *o = nullptr;
    t_symbol *sel = nullptr;
    // Starts at -1 so that a call with zero atoms can be told from no call at all.
    long argc = -1;
    void *w[8] = {};
};
// Stubs overwrite only the fields they receive and calls keeps adding up, so values from an
// earlier send stay visible until a test assigns a fresh Seen.
Seen g_seen;

// The object header must stay the first member, because the same address is used as a t_object by
// make() and as a t_dtest by the methods.
struct t_dtest {
    t_object ob;
    long value;
};

void m_long_deffloat(t_dtest *, t_atom_long a, double b)
{
    ++g_seen.calls;
    g_seen.l[0] = a;
    g_seen.f[0] = b;
}
void m_sym(t_dtest *, t_symbol *s)
{
    ++g_seen.calls;
    g_seen.s = s;
}
void m_long_long(t_dtest *, t_atom_long a, t_atom_long b)
{
    ++g_seen.calls;
    g_seen.l[0] = a;
    g_seen.l[1] = b;
}
// Also the stock method of the table tests, where often only its address is compared.
void m_long(t_dtest *, t_atom_long a)
{
    ++g_seen.calls;
    g_seen.l[0] = a;
}
void m_float(t_dtest *, double f)
{
    ++g_seen.calls;
    g_seen.f[0] = f;
}
void m_obj(t_dtest *, t_object *o)
{
    ++g_seen.calls;
    g_seen.o = o;
}
// Integer and floating parameters travel in different registers under the common 64-bit calling
// conventions, so the dispatcher must call through a matching signature. Interleaving the two
// kinds shows up any argument delivered to the wrong place.
void m_mixed(t_dtest *, double a, t_atom_long b, double c, t_atom_long d)
{
    ++g_seen.calls;
    g_seen.f[0] = a;
    g_seen.l[0] = b;
    g_seen.f[1] = c;
    g_seen.l[1] = d;
}
// Declared with one float and four longs, a combination the typed send has no call for. Reaching
// this body would raise calls and fail the FailureTexts case.
void m_five(t_dtest *, double, t_atom_long, t_atom_long, t_atom_long, t_atom_long)
{
    ++g_seen.calls;
}
// The selector handed in is the one that was sent, not the name the method is registered under.
void m_anything(t_dtest *, t_symbol *s, long argc, t_atom *)
{
    ++g_seen.calls;
    g_seen.sel = s;
    g_seen.argc = argc;
}
// The answer goes into rv and the return value is only a status. Sending 7 leaves 49 in rv, and an
// empty argument list leaves -1. rv is written without a check, so the dispatcher must refuse the
// call when it has no result atom to pass.
t_atom_long m_gimmeback(t_dtest *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    ++g_seen.calls;
    rv->type = A_LONG;
    rv->value.w_long = argc ? argv[0].value.w_long * argv[0].value.w_long : -1;
    return 0;
}
void m_cant(t_dtest *)
{
    ++g_seen.calls;
}
void m_bad_code(t_dtest *, t_atom_long)
{
    ++g_seen.calls;
}
// Takes eight words after the object, the number an untyped call is expected to fill. The fixed 42
// lets a test see that the return value comes back through object_method unchanged.
void *m_words(t_dtest *, void *a, void *b, void *c, void *d, void *e, void *f, void *g, void *h)
{
    ++g_seen.calls;
    void *w[8] = {a, b, c, d, e, f, g, h};
    std::memcpy(g_seen.w, w, sizeof w);
    return reinterpret_cast<void *>(42);
}

// Declared early because the two functions need each other: dclass() takes this address and
// dtest_new() calls dclass().
void *dtest_new(void);
t_kivclass *s_dclass;

// Builds and registers the class on the first call and returns the same pointer afterwards, so
// each test shares one class and the name is registered once.
t_kivclass *dclass()
{
    if (s_dclass)
        return s_dclass;
    t_kivclass *c = class_new("dispatch_tester", as_method(dtest_new), nullptr, sizeof(t_dtest), nullptr, 0);
    // The type codes end with a 0 that closes the variadic list; their order must match the
    // parameters of the stub, since as_method drops the real signature.
    class_addmethod(c, as_method(m_long_deffloat), "ldf", A_LONG, A_DEFFLOAT, 0);
    class_addmethod(c, as_method(m_sym), "sym", A_SYM, 0);
    class_addmethod(c, as_method(m_long_long), "ll", A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(m_long), "l", A_LONG, 0);
    class_addmethod(c, as_method(m_float), "f", A_FLOAT, 0);
    class_addmethod(c, as_method(m_obj), "o", A_OBJ, 0);
    class_addmethod(c, as_method(m_mixed), "mixed", A_FLOAT, A_LONG, A_FLOAT, A_LONG, 0);
    class_addmethod(c, as_method(m_five), "five", A_FLOAT, A_LONG, A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(m_gimmeback), "gb", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_cant), "cant", A_CANT, 0);
    // The A_GIMME following a plain type is the code a typed send reports as unknown when it
    // converts the second atom.
    class_addmethod(c, as_method(m_bad_code), "badcode", A_LONG, A_GIMME, 0);
    class_addmethod(c, as_method(m_words), "words", A_CANT, 0);
    // Messages naming a registered object of this class arrive here.
    class_addmethod(c, as_method(m_sym), "dispatch_tester", A_SYM, 0);
    // The "nobox" used here is also the middle part of the "obj:nobox:name" selectors tested
    // below.
    class_register(gensym("nobox"), c);
    s_dclass = c;
    return c;
}

void *dtest_new(void)
{
    return object_alloc(dclass());
}

// Allocates straight from the class without a "new" message. The caller owns the object and must
// release it with object_free.
t_object *make()
{
    return static_cast<t_object *>(object_alloc(dclass()));
}

class Dispatch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_seen = Seen{};
        x = make();
        // The rows are thrown away; the call is made to empty the queue, because the tests compare
        // exact row counts or expect none.
        console_rows();
    }
    void TearDown() override
    {
        object_free(x);
        console_rows();
    }
    // Takes the atoms by value so that typedmess gets a writable array that lives until the call
    // returns. The count is narrowed to short, which the handful of atoms used here fits easily.
    void *send(const char *sel, std::vector<t_atom> av)
    {
        return typedmess(x, gensym(sel), static_cast<short>(av.size()), av.data());
    }
    t_object *x = nullptr;
};

// Follows g_seen across seven accepted sends without resetting it, so each check has to be read
// against what the previous send left behind.
TEST_F(Dispatch, DeclaredTypesConvertAndDefault)
{
    // Only the long is given; the absent A_DEFFLOAT argument arrives as 0.0 instead of making the
    // send fail.
    send("ldf", {L(3)});
    EXPECT_EQ(g_seen.l[0], 3);
    EXPECT_EQ(g_seen.f[0], 0.0);

    send("ldf", {F(3.7), F(2.5)});
    EXPECT_EQ(g_seen.l[0], 3);
    EXPECT_EQ(g_seen.f[0], 2.5);

    // Rounding down would give -4, so a negative value is needed to tell the two conversions
    // apart.
    send("ldf", {F(-3.7)});
    EXPECT_EQ(g_seen.l[0], -3); // toward zero

    // "#1" and "#2" are accepted for a number and become zero, while an ordinary symbol such as
    // "a" is refused in TypedWithResultAtom. f[0] already holds 0.0 here, so the call total at the
    // end is what shows this method ran.
    send("f", {S("#2")});
    EXPECT_EQ(g_seen.f[0], 0.0);
    send("l", {S("#1")});
    EXPECT_EQ(g_seen.l[0], 0);
    send("f", {L(4)});
    EXPECT_EQ(g_seen.f[0], 4.0);

    // The atoms do not match the declared types exactly: the long 3 widens to 3.0 for the third
    // parameter and 4.9 is cut to 4 for the fourth.
    send("mixed", {F(1.5), L(2), L(3), F(4.9)});
    EXPECT_EQ(g_seen.f[0], 1.5);
    EXPECT_EQ(g_seen.l[0], 2);
    EXPECT_EQ(g_seen.f[1], 3.0);
    EXPECT_EQ(g_seen.l[1], 4);
    // Three "ldf", two "f", one "l" and one "mixed" make seven, so none of the sends was quietly
    // dropped.
    EXPECT_EQ(g_seen.calls, 7);
    EXPECT_TRUE(console_rows().empty());
}

TEST_F(Dispatch, ObjectArgumentFromBoundSymbol)
{
    t_object *target = make();
    t_symbol *name = gensym("dispatch_test_bound");
    // Setting thing directly is enough for the lookup by name; the object is not registered
    // anywhere.
    name->thing = target;
    send("o", {S("dispatch_test_bound")});
    EXPECT_EQ(g_seen.o, target);

    // An atom that already holds an object passes through without any symbol lookup.
    t_atom direct;
    direct.type = A_OBJ;
    direct.value.w_obj = target;
    send("o", {direct});
    EXPECT_EQ(g_seen.o, target);

    // With nothing bound, two rows appear: the first names the symbol that failed, the second the
    // message that was refused because of it.
    name->thing = nullptr;
    send("o", {S("dispatch_test_bound")});
    auto lines = console_rows();
    EXPECT_TRUE(posted(lines, "dispatch_test_bound: no such object", POST_LEVEL_ERROR));
    EXPECT_TRUE(posted(lines, "bad arguments for message \"o\"", POST_LEVEL_ERROR));

    // A zero-filled object lacks KIV_OBJECT_MAGIC, so a non-null binding alone does not get it
    // through. This is posted at the bug level, unlike the plain missing object above.
    t_object garbage{};
    name->thing = &garbage;
    send("o", {S("dispatch_test_bound")});
    lines = console_rows();
    EXPECT_TRUE(posted(lines, "dispatch_test_bound: garbage object", POST_LEVEL_BUG));
    EXPECT_TRUE(posted(lines, "bad arguments for message \"o\"", POST_LEVEL_ERROR));
    // The symbol outlives this test while garbage is a local, so the binding has to be cleared
    // before the function returns.
    name->thing = nullptr;
    // Only the two sends with a usable target count; both refusals stopped before m_obj.
    EXPECT_EQ(g_seen.calls, 2);
    object_free(target);
}

// Every refusal of a typed send: the text posted, its level, and whether the
// method ran.
TEST_F(Dispatch, FailureTexts)
{
    // One refusal may post several rows, so a case lists all of them. Only the "l" case with
    // surplus atoms expects a call, because extra arguments earn a warning and not a refusal.
    struct Case {
        const char *sel;
        std::vector<t_atom> av;
        std::vector<std::pair<const char *, int>> lines;
        int calls;
    } cases[] = {
        {"sym", {L(5)}, {{"bad arguments for message \"sym\"", POST_LEVEL_ERROR}}, 0},
        {"ll", {L(1)}, {{"missing arguments for message \"ll\"", POST_LEVEL_ERROR}}, 0},
        {"l",
         {L(1), L(2), L(3)},
         {{"dispatch_tester: extra arguments for message \"l\"", POST_LEVEL_WARN}},
         1},
        {"nosuch", {}, {{"doesn't understand \"nosuch\"", POST_LEVEL_ERROR}}, 0},
        {"badcode",
         {L(1), L(2)},
         {{"unknown message argument type", POST_LEVEL_BUG},
          {"bad arguments for message \"badcode\"", POST_LEVEL_ERROR}},
         0},
        {"cant", {}, {{"missing arguments for message \"cant\"", POST_LEVEL_ERROR}}, 0},
        {"cant",
         {L(1)},
         {{"unknown message argument type", POST_LEVEL_BUG},
          {"bad arguments for message \"cant\"", POST_LEVEL_ERROR}},
         0},
        {"five",
         {F(1), L(1), L(1), L(1), L(1)},
         {{"five: 69906: unknown argument combination", POST_LEVEL_ERROR}},
         0},
    };
    for (Case &c : cases) {
        // Reset for each case, so calls is 0 or 1 for that send alone.
        g_seen = Seen{};
        send(c.sel, c.av);
        auto lines = console_rows();
        for (auto &[text, kind] : c.lines)
            EXPECT_TRUE(posted(lines, text, kind)) << c.sel << ": " << text;
        // Matching the number of rows as well rejects any text posted beyond the expected ones.
        EXPECT_EQ(lines.size(), c.lines.size()) << c.sel;
        EXPECT_EQ(g_seen.calls, c.calls) << c.sel;
    }
    // The extra atoms are dropped, the declared one arrives.
    send("l", {L(1), L(2), L(3)});
    EXPECT_EQ(g_seen.l[0], 1);
}

// Covers targets that must be stopped before any method list is searched: an object without its
// magic value, a null object and a null selector.
TEST_F(Dispatch, CorruptAndNullTargets)
{
    t_object dead{};
    // The borrowed list is valid and does contain "l", so the refusal can only come from the check
    // on the object itself.
    dead.messlist = x->messlist;
    EXPECT_EQ(typedmess(&dead, gensym("l"), 0, nullptr), nullptr);
    // The three getters answer nullfn and not a null pointer, so a caller that invokes the result
    // at once still has something callable.
    EXPECT_EQ(getfn(&dead, gensym("l")), as_method(nullfn));
    EXPECT_EQ(egetfn(&dead, gensym("l")), as_method(nullfn));
    EXPECT_EQ(zgetfn(&dead, gensym("l")), as_method(nullfn));
    auto lines = console_rows();
    EXPECT_TRUE(posted(lines, "typedmess: l: corrupt object", POST_LEVEL_BUG));
    EXPECT_TRUE(posted(lines, "getfn (l): corrupt object", POST_LEVEL_BUG));
    EXPECT_TRUE(posted(lines, "egetfn (l): corrupt object", POST_LEVEL_BUG));
    EXPECT_TRUE(posted(lines, "zgetfn (l): corrupt object", POST_LEVEL_BUG));

    EXPECT_EQ(object_method(x, nullptr), nullptr);
    EXPECT_EQ(object_method(nullptr, gensym("l")), nullptr);
    // The typed call returns a status, hence -1, where the untyped calls above return null.
    EXPECT_EQ(object_method_typed(nullptr, gensym("l"), 0, nullptr, nullptr), -1);
    lines = console_rows();
    EXPECT_TRUE(posted(lines, "trying to call NULL method", POST_LEVEL_WARN));
    EXPECT_TRUE(posted(lines, "method l called on invalid object", POST_LEVEL_WARN));
    EXPECT_EQ(g_seen.calls, 0);
}

// The lookups differ in how they report a miss: zgetfn gives null, egetfn gives nullfn without a
// word, getfn gives nullfn and posts an error, and object_getmethod gives method_false.
TEST_F(Dispatch, FunctionLookups)
{
    EXPECT_EQ(zgetfn(x, gensym("nosuch")), nullptr);
    method e = egetfn(x, gensym("nosuch"));
    EXPECT_EQ(e, as_method(nullfn));
    EXPECT_EQ(e(nullptr), nullptr);
    // Must come before the getfn call, the first one here that posts.
    EXPECT_TRUE(console_rows().empty());
    EXPECT_EQ(getfn(x, gensym("nosuch")), as_method(nullfn));
    EXPECT_TRUE(posted(console_rows(), "doesn't understand \"nosuch\"", POST_LEVEL_ERROR));
    EXPECT_EQ(zgetfn(x, gensym("l")), as_method(m_long));
    EXPECT_EQ(object_getmethod(x, gensym("l")), as_method(m_long));
    EXPECT_EQ(object_getmethod(x, gensym("nosuch")), as_method(method_false));
    EXPECT_EQ(getml(x, gensym("sym"))->fun, as_method(m_sym));
}

TEST_F(Dispatch, TypedWithResultAtom)
{
    t_atom rv;
    t_atom in = L(7);
    EXPECT_EQ(object_method_typed(x, gensym("gb"), 1, &in, &rv), 0);
    EXPECT_EQ(rv.type, A_LONG);
    EXPECT_EQ(rv.value.w_long, 49);
    // Without a place for the result the method is not entered, which is why calls is still 1 on
    // the next line.
    EXPECT_EQ(object_method_typed(x, gensym("gb"), 1, &in, nullptr), -1);
    EXPECT_EQ(g_seen.calls, 1);

    // A plain typed send has no result atom to give.
    send("gb", {});
    EXPECT_TRUE(posted(console_rows(), "missing arguments for message \"gb\"", POST_LEVEL_ERROR));
    // The message changes with the atom count: none sent reads as missing arguments, one sent as
    // bad arguments, though neither can succeed.
    send("gb", {L(2)});
    EXPECT_TRUE(posted(console_rows(), "bad arguments for message \"gb\"", POST_LEVEL_ERROR));
    EXPECT_EQ(g_seen.calls, 1);

    // A refused conversion is a failure, not a success.
    t_atom sym = S("a");
    EXPECT_EQ(object_method_typed(x, gensym("l"), 1, &sym, nullptr), -1);
    EXPECT_EQ(object_method_typed(x, gensym("l"), 1, &in, nullptr), 0);
    EXPECT_EQ(object_method_typed(x, gensym("cant"), 0, nullptr, nullptr), -1);
    // Without a selector the first symbol atom names the message.
    t_atom named[2] = {S("l"), L(9)};
    // The leading symbol is used up as the selector, so m_long receives 9 and not the symbol in
    // front of it.
    EXPECT_EQ(object_method_typed(x, nullptr, 2, named, nullptr), 0);
    EXPECT_EQ(g_seen.l[0], 9);
    console_rows();
}

// A selector of the form "obj:nobox:name" is resolved through the registered object. The target's
// class is dispatch_tester, so x is searched for a method of that name, finds m_sym, and receives
// the object's name as its symbol argument.
TEST_F(Dispatch, ReferencesToRegisteredObjects)
{
    t_object *target = make();
    ASSERT_EQ(object_register(gensym("nobox"), gensym("dispatch_target"), target), target);
    send("obj:nobox:dispatch_target", {});
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.s, gensym("dispatch_target"));
    EXPECT_EQ(typedmess_lookup(x, gensym("obj:nobox:dispatch_target"), 0)->fun, as_method(m_sym));
    EXPECT_TRUE(console_rows().empty());
    // Nothing registered under the name: an ordinary unknown selector.
    send("obj:nobox:dispatch_nobody", {});
    EXPECT_TRUE(posted(console_rows(), "doesn't understand \"obj:nobox:dispatch_nobody\"", POST_LEVEL_ERROR));
    object_free(target);
}

TEST_F(Dispatch, AnythingCatchesUnknownSelectors)
{
    // Having no constructor is fine here, because the object is allocated directly from the class.
    t_kivclass *c = class_new("dispatch_anything", nullptr, nullptr, sizeof(t_dtest), nullptr, 0);
    class_addmethod(c, as_method(m_anything), "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    auto *y = static_cast<t_object *>(object_alloc(c));
    t_atom av[2] = {L(1), L(2)};
    typedmess(y, gensym("whatever"), 2, av);
    // The method is stored under "anything" but must be told the selector really sent, or it could
    // not tell one unknown message from another.
    EXPECT_EQ(g_seen.sel, gensym("whatever"));
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_TRUE(console_rows().empty());
    object_free(y);
}

// An untyped call can reach "words" although it is declared A_CANT, a type that typed sends
// refuse.
TEST_F(Dispatch, UntypedCallPassesWordsAndPadsWithZero)
{
    void *r = object_method(x, gensym("words"), reinterpret_cast<void *>(1), reinterpret_cast<void *>(2), 3L);
    EXPECT_EQ(r, reinterpret_cast<void *>(42));
    EXPECT_EQ(g_seen.w[0], reinterpret_cast<void *>(1));
    EXPECT_EQ(g_seen.w[2], reinterpret_cast<void *>(3));
    // Three arguments were given, so words 3 to 7 must be zero and not whatever the registers or
    // stack happened to hold.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(g_seen.w[i], nullptr);
    // Missing methods answer 0 without a word.
    EXPECT_EQ(object_method(x, gensym("nosuch")), nullptr);
    // The class adds no "classname" method, yet the untyped call answers with the class's name
    // symbol.
    EXPECT_EQ(object_method(x, gensym("classname")), dclass()->name);
    EXPECT_TRUE(console_rows().empty());
}

// A message or lookup aimed at the reference acts on x: the word 5 lands in x's method, and the
// direct lookup returns x itself.
TEST_F(Dispatch, ReferenceReachesItsObject)
{
    t_object *ref = object_reference_new(x);
    ASSERT_NE(ref, nullptr);
    object_method(ref, gensym("words"), reinterpret_cast<void *>(5));
    EXPECT_EQ(g_seen.w[0], reinterpret_cast<void *>(5));
    EXPECT_EQ(object_getmethod(ref, gensym("l")), as_method(m_long));
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("l")), x);
    object_free(ref);
    EXPECT_FALSE(object_isnogood(x)); // freeing the reference leaves x alone
}

// A class past 20 entries is served from its methods table once registered.
TEST(DispatchTable, LongClassesUseTheMethodsTable)
{
    t_kivclass *c = class_new("dispatch_many", nullptr, nullptr, sizeof(t_dtest), nullptr, 0);
    char name[16];
    // Names run from m0 to m24, enough to pass CLASS_MESSLIST_SCANMAX, which the assertion below
    // confirms before the rest relies on it.
    for (int i = 0; i < 25; ++i) {
        std::snprintf(name, sizeof name, "m%d", i);
        class_addmethod(c, as_method(m_long), name, A_LONG, 0);
    }
    ASSERT_GT(c->count, CLASS_MESSLIST_SCANMAX);
    t_messlist *before = class_mess(c, gensym("m24"));
    ASSERT_NE(before, nullptr);
    // An address inside the class's own array shows the entry came from the list; the same range
    // test after registration shows it no longer does.
    EXPECT_TRUE(before >= c->messlist && before < c->messlist + c->count); // found by scanning

    class_register(gensym("nobox"), c);
    // The table is expected only once the class is registered, so the lookup above had to be made
    // first.
    ASSERT_NE(c->methods, nullptr);
    t_messlist *after = class_mess(c, gensym("m24"));
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after >= c->messlist && after < c->messlist + c->count); // inside the method object
    EXPECT_EQ(after, method_object_getmesslist(
                         reinterpret_cast<t_method_object *>(class_getmethod_object(c, gensym("m24")))));

    g_seen = Seen{};
    auto *y = static_cast<t_object *>(object_alloc(c));
    t_atom a = L(24);
    typedmess(y, gensym("m24"), 1, &a);
    EXPECT_EQ(g_seen.l[0], 24);
    EXPECT_EQ(zgetfn(y, gensym("m3")), as_method(m_long));
    // The last method is m24, so this is a miss in the table and must give null.
    EXPECT_EQ(zgetfn(y, gensym("m25")), nullptr);
    object_free(y);
}

// Lookups made before a class's method is replaced see the replacement, in
// a short class (found by scanning its list) as in a long one (found in its
// methods table).
TEST(DispatchTable, LookupsFollowReplacedMethods)
{
    // With "list" added, the two classes hold 1 and CLASS_MESSLIST_SCANMAX + 1 methods, one on
    // each side of the scanning limit.
    for (int extra : {0, CLASS_MESSLIST_SCANMAX}) {
        // The number in the name keeps the two classes apart, since both are registered under
        // "nobox".
        const std::string name = "dispatch_replacing" + std::to_string(extra);
        t_kivclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_dtest), nullptr, 0);
        class_addmethod(c, as_method(m_long), "list", A_GIMME, 0);
        char sel[16];
        for (int i = 0; i < extra; ++i) {
            std::snprintf(sel, sizeof sel, "g%d", i);
            class_addmethod(c, as_method(m_long), sel, A_LONG, 0);
        }
        class_register(gensym("nobox"), c);
        auto *y = static_cast<t_object *>(object_alloc(c));
        // Asked twice so that an answer remembered from the first lookup would already be in use
        // when the method is replaced.
        EXPECT_EQ(zgetfn(y, gensym("list")), as_method(m_long)) << extra;
        EXPECT_EQ(zgetfn(y, gensym("list")), as_method(m_long)) << extra;
        class_replacemethod(c, as_method(m_sym), "list", A_GIMME, 0);
        EXPECT_EQ(zgetfn(y, gensym("list")), as_method(m_sym)) << extra;
        // A second replacement checks that the lookup made after the first one does not stick
        // either.
        class_replacemethod(c, as_method(m_obj), "list", A_GIMME, 0);
        EXPECT_EQ(zgetfn(y, gensym("list")), as_method(m_obj)) << extra;
        object_free(y);
    }
}

// Attribute access through messages: the attribute's name sets it, "get" and
// the name reads it, and an attribute closed to users is not reached.
struct t_attrobj {
    t_object ob;
    t_atom_long level;
    t_atom_long hidden;
};

TEST(DispatchAttributes, SelectorsReachAttributes)
{
    t_kivclass *c = class_new("dispatch_attrs", nullptr, nullptr, sizeof(t_attrobj), nullptr, 0);
    class_addattr(c,
                  attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, offsetof(t_attrobj, level)));
    // Both flags are needed to close the attribute completely, one for setting and one for
    // reading; each direction is tried below.
    class_addattr(c, attr_offset_new("hidden", gensym("long"), attrflag_nouserset | attrflag_nouserget,
                                     nullptr, nullptr, offsetof(t_attrobj, hidden)));
    class_register(gensym("nobox"), c);
    auto *x = static_cast<t_attrobj *>(object_alloc(c));
    console_rows();

    t_atom v = L(7);
    typedmess(&x->ob, gensym("level"), 1, &v);
    EXPECT_EQ(x->level, 7);
    // Attribute messages resolve to shared global entries, one for setting and one for "get" plus
    // the name, so comparing addresses tells them from methods the class added itself.
    EXPECT_EQ(typedmess_lookup(&x->ob, gensym("level"), 1), &g_mess_attr_setvalueof);
    EXPECT_EQ(typedmess_lookup(&x->ob, gensym("getlevel"), 1), &g_mess_attr_getdump);
    EXPECT_EQ(object_attr_getlong(&x->ob, gensym("level")), 7);

    // A closed attribute behaves like an unknown selector. The check for 0 also relies on
    // object_alloc handing out zeroed memory.
    typedmess(&x->ob, gensym("hidden"), 1, &v);
    EXPECT_EQ(x->hidden, 0);
    EXPECT_TRUE(posted(console_rows(), "doesn't understand \"hidden\"", POST_LEVEL_ERROR));
    EXPECT_EQ(typedmess_lookup(&x->ob, gensym("gethidden"), 0), nullptr);
    console_rows();

    // An untyped call reaches the setter directly.
    t_atom w = L(11);
    // The atom count and the atom pointer are passed as plain words, in the order the setter
    // expects them.
    object_method(&x->ob, gensym("level"), 1L, &w);
    EXPECT_EQ(x->level, 11);
    object_free(x);
}

// The video layer: objects whose list carries VZT! are served by the hooks
// of the object bound to "glimra".
void *vzt_object_method(void *x, t_symbol *sel, void *a1, void *, void *, void *, void *, void *, void *,
                        void *)
{
    ++g_seen.calls;
    g_seen.sel = sel;
    // Keeps the first argument and the object apart, so the test can see that the hook was given
    // the original object and not the one bound to "glimra".
    g_seen.w[0] = a1;
    g_seen.w[1] = x;
    return reinterpret_cast<void *>(7);
}
// Fills the hook slots that are never called here; only its address matters.
void *vzt_other(void *)
{
    return nullptr;
}

TEST(DispatchVideo, HooksServeVideoObjects)
{
    // An object of an older-style list marked VZT! that has no methods of its own.
    t_kivclass rec{};
    // The first entry is a header: its sym slot holds the class pointer and its type bytes hold
    // the magic. The object points at the second entry, so the header sits just before the list,
    // and the zeroed second entry holds no methods.
    t_messlist list[2]{};
    list[0].sym = reinterpret_cast<t_symbol *>(&rec);
    const uint64_t magic = KIV_MESSLIST_MAGIC_VZT;
    // The magic is copied as bytes because type is an array, not a 64-bit field.
    std::memcpy(list[0].type, &magic, sizeof magic);
    t_object vob{};
    vob.messlist = &list[1];
    vob.magic = KIV_OBJECT_MAGIC;

    g_seen = Seen{};
    EXPECT_EQ(obex_vzt_init(), 0); // nothing bound yet
    EXPECT_EQ(object_method(&vob, gensym("vzt_matrix"), reinterpret_cast<void *>(3)), nullptr);
    EXPECT_EQ(g_seen.calls, 0);

    // The order matters to glimra_with: the first name gets the recording hook, the others get
    // vzt_other.
    const char *names[12] = {"exp_vzt_object_method",
                             "exp_vzt_object_getmethod",
                             "exp_vzt_object_findregistered",
                             "exp_kiv_vzt_obex_vztob_get",
                             "exp_kiv_vzt_method_is_attr",
                             "exp_kiv_vzt_method_is_undocumented",
                             "exp_kiv_vzt_method_is_groupreference",
                             "exp_kiv_vzt_obex_attrlist_get",
                             "exp_vzt_mop_ioproc_tosym",
                             "exp_kiv_vzt_classex_get",
                             "exp_kiv_defer_method",
                             "exp_kiv_vzt_usurp_method"};
    // A glimra object with one hook missing binds nothing.
    auto glimra_with = [&](const char *cname, int hooks) {
        t_kivclass *gc = class_new(cname, nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(gc, as_method(vzt_object_method), names[0], A_CANT, 0);
        // Starts at 1 because names[0] is already added, so hooks is the total. With 11, the last
        // name is the one left out.
        for (int i = 1; i < hooks; ++i)
            class_addmethod(gc, as_method(vzt_other), names[i], A_CANT, 0);
        class_register(gensym("nobox"), gc);
        return static_cast<t_object *>(object_alloc(gc));
    };
    t_object *incomplete = glimra_with("dispatch_glimra11", 11);
    gensym("glimra")->thing = incomplete;
    EXPECT_EQ(obex_vzt_init(), 0);
    object_free(incomplete);
    gensym("glimra")->thing = glimra_with("dispatch_glimra12", 12);
    // Returns 1 only now that all twelve hooks are found, and the same untyped call that answered
    // null before goes through the first of them.
    EXPECT_EQ(obex_vzt_init(), 1);

    EXPECT_EQ(object_method(&vob, gensym("vzt_matrix"), reinterpret_cast<void *>(3)),
              reinterpret_cast<void *>(7));
    EXPECT_EQ(g_seen.sel, gensym("vzt_matrix"));
    EXPECT_EQ(g_seen.w[0], reinterpret_cast<void *>(3));
    EXPECT_EQ(g_seen.w[1], &vob);
    // This is the hook the eleven-method object lacked, so finding it shows the complete object is
    // the one in use.
    EXPECT_EQ(obex_vzt_hook(gensym("exp_kiv_vzt_usurp_method")), as_method(vzt_other));
}

} // namespace
