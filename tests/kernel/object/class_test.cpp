/*
 * Checks the class layer through its own calls: a record is built with class_new, given methods,
 * registered under a namespace symbol, then found again by name or through an object allocated
 * from it. No test takes a registered class out again, so each test uses class names of its own
 * and does not meet the records of another test in the same process. class_free is called only on
 * classes that were never stored by class_register. Shared counters are set to 0 or start at 0,
 * and the loader test puts the loader back to null.
 */
#include "kiv.h"

#include "tests/support/kernel_fixtures.h"
#include "kernel/object/seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Empty because only the addresses matter: they show which of the two functions a lookup returned.
void m_first(t_object *) {}
void m_second(t_object *) {}
// Returning null is enough, since the tests get their objects from object_alloc and not through
// this constructor.
void *m_new(void)
{
    return nullptr;
}

t_symbol *nobox()
{
    return gensym("nobox");
}
t_symbol *box()
{
    return gensym("box");
}

// The class comes back unregistered, so the caller must either register it or free it. The closing
// 0 ends the variadic type list, and the default size is a bare object header with no fields
// behind it.
t_kivclass *plain(const char *name, long size = sizeof(t_object))
{
    return class_new(name, as_method(m_new), nullptr, size, nullptr, A_LONG, A_DEFSYM, 0);
}

TEST(Class, NewClassRecord)
{
    t_kivclass *c = plain("class_test_new");
    ASSERT_NE(c, nullptr);
    // The count takes in the closing null entry: record, classname and terminator make 3, so one
    // added method makes 4.
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->name, gensym("class_test_new"));
    EXPECT_EQ(c->filename, c->name);
    EXPECT_EQ(c->flags, 0);
    // Entry 0 holds the record and the obex magic; entry 1 is classname.
    EXPECT_EQ(reinterpret_cast<t_kivclass *>(c->messlist[0].sym), c);
    // The magic lies in the bytes of the type array, so it is copied out with memcpy, which needs
    // neither uint64_t alignment nor a pointer cast.
    uint64_t magic = 0;
    std::memcpy(&magic, c->messlist[0].type, sizeof magic);
    EXPECT_EQ(magic, KIV_MESSLIST_MAGIC_OBEX);
    EXPECT_EQ(c->messlist[1].sym, gensym("classname"));
    EXPECT_EQ(c->messlist[1].type[0], A_CANT);
    EXPECT_EQ(c->messlist[2].sym, nullptr);
    // The constructor entry is named after the class and keeps its types.
    EXPECT_EQ(c->newmess->sym, c->name);
    EXPECT_EQ(c->newmess->type[0], A_LONG);
    EXPECT_EQ(c->newmess->type[1], A_DEFSYM);
    EXPECT_EQ(c->newmess->type[2], 0);
    class_register(nobox(), c);
    auto *x = static_cast<t_object *>(object_alloc(c));
    // The entry is marked A_CANT, yet object_method still calls it and hands back its result.
    EXPECT_EQ(object_method(x, gensym("classname")), c->name);
    object_free(x);

    // Reading stops after gimme.
    t_kivclass *g =
        class_new("class_test_gimme", as_method(m_new), nullptr, sizeof(t_object), nullptr, A_GIMME, A_LONG, 0);
    EXPECT_EQ(g->newmess->type[0], A_GIMME);
    EXPECT_EQ(g->newmess->type[1], 0);
    class_free(g);
}

TEST(Class, AddingASelectorTwiceReplaces)
{
    t_kivclass *c = plain("class_test_twice");
    EXPECT_EQ(class_addmethod(c, as_method(m_first), "bang", 0), 0);
    EXPECT_EQ(class_addmethod(c, as_method(m_second), "bang", 0), 0);
    // Two adds raise the count only from 3 to 4, because the second reuses the entry of the first.
    EXPECT_EQ(c->count, 4);
    int bangs = 0;
    // The walk starts at entry 1 because the sym field of entry 0 holds the class pointer, not a
    // symbol. The entry with a null sym ends it.
    for (t_messlist *m = c->messlist + 1; m->sym; ++m)
        bangs += m->sym == gensym("bang");
    EXPECT_EQ(bangs, 1);
    EXPECT_EQ(class_method(c, gensym("bang")), as_method(m_second));
    EXPECT_EQ(class_addmethod(nullptr, as_method(m_first), "bang", 0), -2);
    class_free(c);
}

// Objects point into their class's message list; methods added after an
// object exists (start-up adds messages to classes whose objects are up)
// must leave that object's view of its class valid and reach it.
int s_late_calls = 0;
void m_late(t_object *)
{
    ++s_late_calls;
}

TEST(Class, MethodsAddedAfterAnObjectExistsReachIt)
{
    t_kivclass *c = plain("class_test_late");
    class_register(nobox(), c);
    auto *x = static_cast<t_object *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    char name[32];
    // Forty additions grow the list far past the three entries it had when x was allocated. If its
    // storage has to move on the way, x must still find its class.
    for (int i = 0; i < 40; ++i) {
        snprintf(name, sizeof name, "late%d", i);
        ASSERT_EQ(class_addmethod(c, as_method(m_late), name, 0), 0);
    }
    EXPECT_EQ(object_class(x), c);
    s_late_calls = 0;
    // The first and the last added name are tried, so both ends of the grown part are reached.
    object_method(x, gensym("late0"));
    object_method(x, gensym("late39"));
    EXPECT_EQ(s_late_calls, 2);
    object_free(x);
}

TEST(Class, TooManyArgumentTypes)
{
    t_kivclass *c = plain("class_test_many_args");
    // The result is dropped on purpose: the checks below expect only lines posted after this call.
    console_texts(POST_LEVEL_BUG);
    class_addmethod(c, as_method(m_first), "six", A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, 0);
    EXPECT_TRUE(console_texts(POST_LEVEL_BUG).empty());
    // Eight types are passed here. The seventh, A_FLOAT, lands in type[6]; A_SYM is dropped,
    // because type[7] has to stay 0 to end the list. The method is still added, with one message
    // posted.
    class_addmethod(c, as_method(m_first), "seven", A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_FLOAT, A_SYM,
                    0);
    EXPECT_EQ(console_texts(POST_LEVEL_BUG), std::vector<std::string>{"class_addmethod: too many args!"});
    t_messlist *m = class_mess(c, gensym("seven"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type[6], A_FLOAT); // the seventh is kept
    EXPECT_EQ(m->type[7], 0);       // nothing after it
    class_free(c);
}

TEST(Class, MethodAndEntryLookups)
{
    t_kivclass *c = plain("class_test_lookup");
    class_addmethod(c, as_method(m_first), "go", 0);
    // No free entry was added, and a new list ends right after classname, yet both lookups answer
    // with object_free.
    EXPECT_EQ(class_method(c, gensym("free")), as_method(object_free));
    // The two lookups differ on a missing selector: class_method gives method_false, which can be
    // called, while class_mess gives null and its caller must check. For a null class, class_mess
    // does return an entry, whose function is method_false.
    EXPECT_EQ(class_method(c, gensym("absent")), as_method(method_false));
    EXPECT_EQ(class_method(nullptr, gensym("go")), as_method(method_false));
    EXPECT_EQ(class_mess(nullptr, gensym("go"))->fun, as_method(method_false));
    EXPECT_EQ(class_mess(c, gensym("free"))->fun, as_method(object_free));
    EXPECT_EQ(class_mess(c, gensym("absent")), nullptr);
    EXPECT_EQ(class_mess(c, gensym("go"))->fun, as_method(m_first));
    class_free(c);
}

TEST(Class, DuplicateNamesKeepTheFirst)
{
    t_kivclass *a = plain("class_test_dup");
    t_kivclass *b = plain("class_test_dup");
    EXPECT_EQ(class_register(nobox(), a), 0);
    EXPECT_EQ(class_register(nobox(), b), -3);
    EXPECT_EQ(class_findbyname(nobox(), gensym("class_test_dup")), a);
    EXPECT_EQ(class_namespace(a), nobox());

    // In box the result is 0 either way, and the first keeps the name.
    t_kivclass *c = plain("class_test_boxdup");
    t_kivclass *d = plain("class_test_boxdup");
    EXPECT_EQ(class_register(box(), c), 0);
    EXPECT_EQ(class_register(box(), d), 0);
    EXPECT_EQ(class_findbyname(box(), gensym("class_test_boxdup")), c);
    // Freeing these is right only because the registry still points to a and c, which must stay
    // alive.
    class_free(b); // neither was stored
    class_free(d);
    // Registering in box marks the class and gives it a sendbox entry, which a new class does not
    // have.
    EXPECT_TRUE(class_is_box(c));
    EXPECT_NE(class_mess(c, gensym("sendbox")), nullptr);

    EXPECT_EQ(class_register(nobox(), nullptr), -2);
}

long s_loads = 0;
// A load reports success by returning 0, but the class itself reaches the caller through the
// registry: it is registered here, while class_findbyname is still running.
long counting_load(t_symbol *name)
{
    ++s_loads;
    if (name == gensym("class_test_ondemand")) {
        class_register(nobox(), plain("class_test_ondemand"));
        return 0;
    }
    return -1;
}

TEST(Class, LookupLoadsOnlyWhatIsMissing)
{
    // Static storage keeps the record valid for as long as the loader may be set, even when an
    // ASSERT leaves the test early.
    static const t_objseam_loader loader = {counting_load, nullptr};
    objseam_set_loader(&loader);
    s_loads = 0;
    // These two lookups come back null without asking the loader, so the count stays 0.
    EXPECT_EQ(class_findbyname(box(), gensym("patcher")), nullptr);
    EXPECT_EQ(class_findbyname(nullptr, gensym("p")), nullptr);
    EXPECT_EQ(s_loads, 0);
    // class_getifloaded looks only at what is registered; the loader could supply this name but is
    // not asked.
    EXPECT_EQ(class_getifloaded(nobox(), gensym("class_test_ondemand")), nullptr);
    EXPECT_EQ(s_loads, 0);
    t_kivclass *c = class_findbyname(nobox(), gensym("class_test_ondemand"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s_loads, 1);
    // The class is registered by now, so the count stays at 1. The unknown name below does reach
    // the loader and makes it 2.
    EXPECT_EQ(class_findbyname(nobox(), gensym("class_test_ondemand")), c);
    EXPECT_EQ(s_loads, 1);
    EXPECT_EQ(class_findbyname(nobox(), gensym("class_test_nowhere")), nullptr);
    EXPECT_EQ(s_loads, 2);
    objseam_set_loader(nullptr);
}

TEST(Class, CaseFreeAndSuffixedNames)
{
    t_kivclass *c = plain("class_test_metro");
    class_register(box(), c);
    // The plain lookup minds case, the casefree ones do not, and both kinds accept the name with
    // .kvo behind it.
    EXPECT_EQ(class_getifloaded(box(), gensym("Class_Test_Metro")), nullptr);
    EXPECT_EQ(class_getifloaded_casefree(box(), gensym("Class_Test_Metro")), c);
    EXPECT_EQ(class_findbyname_casefree(box(), gensym("CLASS_TEST_METRO")), c);
    EXPECT_EQ(class_getifloaded(box(), gensym("class_test_metro.kvo")), c);
    EXPECT_EQ(class_getifloaded_casefree(box(), gensym("CLASS_test_metro.kvo")), c);
    EXPECT_EQ(classname_isexternal(gensym("class_test_metro")), 0);
    // The name alone does not decide whether a class is external: the answer goes from 0 to 1 once
    // a path is set.
    class_setpath(c, 7);
    EXPECT_EQ(class_getpath(c), 7);
    EXPECT_EQ(classname_isexternal(gensym("class_test_metro")), 1);
}

TEST(Class, AliasesAndCopies)
{
    t_kivclass *c = plain("class_test_orig");
    class_addmethod(c, as_method(m_first), "go", 0);
    class_register(box(), c);
    EXPECT_EQ(class_alias(c, gensym("class_test_alias")), 0);
    t_kivclass *a = class_findbyname(box(), gensym("class_test_alias"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS);
    // An alias is a record of its own that shares the message list of the original, so the same
    // pointer is expected and not an equal copy.
    EXPECT_EQ(a->messlist, c->messlist);
    EXPECT_EQ(class_method(a, gensym("go")), as_method(m_first));
    EXPECT_EQ(class_getifloaded(nobox(), gensym("class_test_alias")), nullptr);

    EXPECT_EQ(class_copy(box(), gensym("class_test_orig"), nobox(), gensym("class_test_copy")), 0);
    t_kivclass *k = class_findbyname(nobox(), gensym("class_test_copy"));
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flags & CLASS_FLAG_ALIAS);
    // The box flag comes along from the source, although the copy is registered in nobox.
    EXPECT_TRUE(k->flags & CLASS_FLAG_BOX);
    EXPECT_EQ(class_method(k, gensym("go")), as_method(m_first));
    EXPECT_EQ(class_copy(box(), gensym("class_test_missing"), nullptr, nullptr), -1);
}

TEST(Class, ExtraTableAndStickySettings)
{
    t_kivclass *c = plain("class_test_sticky");
    t_kivclass *holder = plain("class_test_sticky_value");
    class_register(nobox(), holder);
    auto *v1 = static_cast<t_object *>(object_alloc(holder));
    auto *v2 = static_cast<t_object *>(object_alloc(holder));
    EXPECT_EQ(class_sticky(c, gensym("sticky_attr"), gensym("a"), v1), 0);
    EXPECT_EQ(class_sticky(c, gensym("sticky_attr"), gensym("b"), v2), 0);
    // Settings of one kind sit in a hashtab of their own, stored in the class's extra table under
    // the kind's symbol and keyed by the setting's name.
    auto *kind = static_cast<t_hashtab *>(class_extra_lookup(c, gensym("sticky_attr")));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(hashtab_getsize(kind), 2);
    EXPECT_EQ(class_sticky_clear(c, gensym("sticky_attr"), gensym("a")), 0);
    EXPECT_EQ(hashtab_getsize(kind), 1);
    // The name all clears the whole kind and takes its table out of the extra table, so the
    // pointer in kind must not be used after this.
    EXPECT_EQ(class_sticky_clear(c, gensym("sticky_attr"), gensym("all")), 0);
    EXPECT_EQ(class_extra_lookup(c, gensym("sticky_attr")), nullptr);
    EXPECT_EQ(class_sticky_clear(c, gensym("sticky_attr"), gensym("a")), -1);
    EXPECT_EQ(class_sticky(c, nullptr, gensym("a"), v1), -2);

    // The value 5 is a bare bit pattern, not an object. It is only compared, never followed, and
    // it is still stored when the class is freed.
    EXPECT_EQ(class_extra_storeflags(c, gensym("k"), reinterpret_cast<t_object *>(5), 2), 0);
    EXPECT_EQ(class_extra_lookup(c, gensym("k")), reinterpret_cast<void *>(5));
    EXPECT_EQ(class_extra_store(nullptr, gensym("k"), nullptr), -2);
    class_free(c);
}

TEST(Class, NamespaceListing)
{
    t_symbol *ns = gensym("class_test_space");
    class_register(ns, plain("class_test_in_space_a"));
    class_register(ns, plain("class_test_in_space_b"));
    long count = 0;
    t_symbol **names = nullptr;
    EXPECT_EQ(class_namespace_getclassnames(ns, &count, &names), 0);
    // An ASSERT, because the next lines index both names.
    ASSERT_EQ(count, 2);
    std::vector<std::string> got{names[0]->name, names[1]->name};
    // Sorted so that the test does not depend on the order of the listing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"class_test_in_space_a", "class_test_in_space_b"}));
    // The array belongs to the caller; the names were copied into strings before it is freed.
    sysmem_freeptr(names);
    EXPECT_EQ(class_findbyname(nobox(), gensym("class_test_in_space_a")), nullptr);
}

t_atom_long s_box_got = 0;
void box_hello(t_object *, t_atom_long n)
{
    s_box_got = n;
}

TEST(Class, SendboxForwardsToTheBox)
{
    t_kivclass *bc = plain("class_test_thebox");
    class_addmethod(bc, as_method(box_hello), "hello", A_LONG, 0);
    class_register(nobox(), bc);
    t_kivclass *c = plain("class_test_inbox");
    class_register(box(), c);
    auto *x = static_cast<t_object *>(object_alloc(c));
    auto *b = static_cast<t_object *>(object_alloc(bc));
    // The first atom names the message and the rest are its arguments, so this sends hello with 5.
    t_atom av[2];
    av[0].type = A_SYM;
    av[0].value.w_sym = gensym("hello");
    av[1].type = A_LONG;
    av[1].value.w_long = 5;
    using sendbox_fn = t_atom_long (*)(t_object *, t_symbol *, long, t_atom *);
    method m = zgetfn(x, gensym("sendbox"));
    ASSERT_NE(m, nullptr);
    // The pointer is called directly with no dispatcher between, so sendbox_fn must match the
    // method's real signature.
    auto sendbox = reinterpret_cast<sendbox_fn>(reinterpret_cast<void (*)(void)>(m));
    // Without a box there is nowhere to send.
    EXPECT_EQ(sendbox(x, gensym("sendbox"), 2, av), -1);
    EXPECT_EQ(s_box_got, 0);
    // The box is looked up in the object's obex under this symbol, so storing it is all that
    // connects the two.
    object_obex_store(x, gensym("#B"), b);
    // With a box but no atoms there is no message name to send, and the result is again -1.
    EXPECT_EQ(sendbox(x, gensym("sendbox"), 0, av), -1);
    EXPECT_EQ(sendbox(x, gensym("sendbox"), 2, av), 0);
    EXPECT_EQ(s_box_got, 5);
    // b is freed separately afterwards, so the test counts on the freeing of x leaving the stored
    // box alive.
    object_free(x);
    object_free(b);
}

} // namespace
