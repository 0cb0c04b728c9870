/*
 * Exercises the registry that maps a namespace and a name to an object, using small records that
 * count their real frees and log the notifications they receive. A typical test allocates with
 * make, registers under ns() and a name from fresh, then drops references until the object goes,
 * checking lookups, counts and messages on the way. Registering an object again adds a reference,
 * so object_free destroys it only when the last one is dropped. The free counter is shared by the
 * tests, which therefore compare it with a value taken beforehand. Later tests cover unique names,
 * the locking around the "free" message and the number generator.
 */
#include "kernel/object/registry_internal.h"

#include "kernel/object/attributes_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Objects that count their frees and record what they hear.
struct Named {
    // Must stay first: O and the casts between Named and t_object rely on both having the same
    // address.
    t_object ob;
    // make_class hands the offset of this field to class_obexoffset_set, so it can move within the
    // struct but not be removed.
    t_object *obex;
    long id;
    // Not owned. The vector belongs to the test and must outlive the object, since messages still
    // arrive while it is being freed; null turns logging off.
    std::vector<std::string> *heard;
    std::atomic<int> *frees;
};

// Keeps only the message names, in order of arrival, which is enough to check sequences such as
// willfree before free.
void *named_notify(Named *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    if (x->heard)
        x->heard->push_back(msg->name);
    return nullptr;
}

// Runs when the object is really destroyed, not on each object_free call, so the counter tells a
// dropped reference from a real free.
void named_free(Named *x)
{
    if (x->frees)
        ++*x->frees;
}

t_kivclass *make_class(const char *name);

// Used by the registry when a shared object is given a new name. Adding 1000 to the id lets a test
// tell the copy from its source, 5 becoming 1005, and the shared counter makes the copy's free
// count too.
void *named_newcopy(Named *x)
{
    auto *copy = static_cast<Named *>(object_alloc(object_class(x)));
    copy->id = x->id + 1000;
    copy->frees = x->frees;
    return copy;
}

// The offset and both methods are added before class_register, so the class is complete by the
// time it can be looked up.
t_kivclass *make_class(const char *name)
{
    t_kivclass *k = class_new(name, nullptr, as_method(named_free), sizeof(Named), nullptr, 0);
    class_obexoffset_set(k, offsetof(Named, obex));
    class_addmethod(k, as_method(named_notify), "notify", A_CANT, 0);
    class_addmethod(k, as_method(named_newcopy), "newcopy", A_CANT, 0);
    class_register(gensym("nobox"), k);
    return k;
}

// The function-local static creates and registers the class once, on first use, however many
// objects are made.
t_kivclass *class_a()
{
    static t_kivclass *c = make_class("registry_test_a");
    return c;
}
// Same layout and methods as the other class; only its identity differs, which is what the test of
// a taken name needs.
t_kivclass *class_b()
{
    static t_kivclass *c = make_class("registry_test_b");
    return c;
}

// Never reset. Tests save it first and check the difference, so objects freed by earlier tests do
// not matter.
std::atomic<int> g_frees{0};

// The object starts unregistered and belongs to the caller, until a registration that is refused
// or finds the name taken frees it.
Named *make(t_kivclass *c = class_a(), long id = 0, std::vector<std::string> *heard = nullptr)
{
    auto *x = static_cast<Named *>(object_alloc(c));
    x->id = id;
    x->heard = heard;
    x->frees = &g_frees;
    return x;
}

t_object *O(Named *x)
{
    return &x->ob;
}

// The counter never repeats within the process, so a name left registered by one test cannot
// collide with another; what only makes the name readable.
std::string fresh(const char *what)
{
    static std::atomic<int> counter{0};
    return std::string("registry_test.") + what + "." + std::to_string(counter++);
}

t_symbol *ns()
{
    return gensym("registry_test");
}

// Reads the count from the registration record hanging off the object's side data. An object
// without a record gives 0.
long record_refcount(t_object *obj)
{
    auto *rec = static_cast<t_object *>(object_obex_side(obj)->regentry);
    return rec ? object_attr_getlong(rec, gensym("refcount")) : 0;
}

// ---------------------------------------------------------------- registering and counting

TEST(Registry, SameObjectTwiceCountsTwoReferencesAndFreesOnTheLast)
{
    t_symbol *name = gensym(fresh("twice").c_str());
    std::vector<std::string> client_heard;
    Named *x = make();
    Named *client = make(class_a(), 1, &client_heard);
    // Taken after both objects are made and before anything is freed, so the differences below
    // belong to x alone.
    const int frees = g_frees;
    EXPECT_EQ(object_register(ns(), name, O(x)), O(x));
    EXPECT_EQ(object_register(ns(), name, O(x)), O(x));
    EXPECT_EQ(record_refcount(O(x)), 2);
    ASSERT_EQ(object_attach(ns(), name, O(client)), O(x));

    object_free(x); // drops one reference only
    EXPECT_EQ(g_frees, frees);
    EXPECT_EQ(object_findregistered(ns(), name), O(x));
    EXPECT_EQ(record_refcount(O(x)), 1);
    EXPECT_TRUE(client_heard.empty());

    // This drops the last reference: the object is destroyed, its name disappears, and only now
    // does the attached client hear anything.
    object_free(x);
    EXPECT_EQ(g_frees, frees + 1);
    EXPECT_EQ(object_findregistered(ns(), name), nullptr);
    EXPECT_EQ(client_heard, (std::vector<std::string>{"willfree", "free"}));
    object_free(client);
}

// Registering second under the taken name frees it and adds a reference to first, whose count
// becomes 2. That is why first is freed twice at the end. The object of class_b is also freed, but
// adds no reference. The total is three real frees: second, other and first.
TEST(Registry, TakenNameHandsBackTheObjectAlreadyThere)
{
    t_symbol *name = gensym(fresh("taken").c_str());
    Named *first = make(class_a(), 1);
    ASSERT_EQ(object_register(ns(), name, O(first)), O(first));

    const int frees = g_frees;
    Named *second = make(class_a(), 2);
    EXPECT_EQ(object_register(ns(), name, O(second)), O(first)); // second is freed
    EXPECT_EQ(g_frees, frees + 1);
    EXPECT_EQ(record_refcount(O(first)), 2);

    Named *other = make(class_b(), 3);
    EXPECT_EQ(object_register(ns(), name, O(other)), nullptr); // another class: refused, freed
    EXPECT_EQ(g_frees, frees + 2);
    EXPECT_EQ(object_findregistered(ns(), name), O(first));

    object_free(first);
    object_free(first);
    EXPECT_EQ(g_frees, frees + 3);
}

// With one reference the registration simply moves, so name a stops resolving and b finds the same
// object.
TEST(Registry, NewNameMovesASingleReferenceAndCopiesAShared)
{
    t_symbol *a = gensym(fresh("move.a").c_str());
    t_symbol *b = gensym(fresh("move.b").c_str());
    Named *x = make(class_a(), 5);
    object_register(ns(), a, O(x));
    EXPECT_EQ(object_register(ns(), b, O(x)), O(x));
    EXPECT_EQ(object_findregistered(ns(), a), nullptr);
    EXPECT_EQ(object_findregistered(ns(), b), O(x));

    // held twice under b: a copy made by "newcopy" takes the new name
    t_symbol *c = gensym(fresh("move.c").c_str());
    // Raises the count under b to 2. Renaming x would now pull the name from under the other
    // holder, so one reference goes to a copy under c and x stays under b with a count of 1.
    object_register(ns(), b, O(x));
    t_object *got = object_register(ns(), c, O(x));
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, O(x));
    EXPECT_EQ(reinterpret_cast<Named *>(got)->id, 1005);
    EXPECT_EQ(object_findregistered(ns(), b), O(x));
    EXPECT_EQ(object_findregistered(ns(), c), got);
    EXPECT_EQ(record_refcount(O(x)), 1);
    object_free(got);
    object_free(x);

    // Unlike a clash of classes, this refusal does not free the object, so the test still has to.
    Named *y = make();
    object_register(gensym("registry_test_other"), gensym(fresh("elsewhere").c_str()), O(y));
    EXPECT_EQ(object_register(ns(), gensym(fresh("here").c_str()), O(y)), nullptr); // other namespace
    object_free(y);
}

TEST(Registry, EmptyNameUnregistersAndSingleSymbolNameIsRefused)
{
    t_symbol *name = gensym(fresh("empty").c_str());
    Named *x = make();
    object_register(ns(), name, O(x));
    EXPECT_EQ(object_register(ns(), gensym(""), O(x)), O(x));
    EXPECT_EQ(object_findregistered(ns(), name), nullptr);
    // A returned object does not prove a registration: x is handed back here, yet the lookup of
    // its name part finds nothing.
    EXPECT_EQ(object_register(ns(), gensym("obj:registry_test:x"), O(x)), O(x));
    EXPECT_EQ(object_findregistered(ns(), gensym("x")), nullptr);
    EXPECT_EQ(object_register(ns(), name, nullptr), nullptr);
    object_free(x);
}

// The name is not known in advance, so it is read back through object_findregisteredbyptr, which
// fills both out-parameters and returns 0. A null object gives -1.
TEST(Registry, NullNameTakesAUniqueNameAndNullNamespaceIsNobox)
{
    Named *x = make();
    ASSERT_EQ(object_register(nullptr, nullptr, O(x)), O(x));
    t_symbol *space = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&space, &name, O(x)), 0);
    EXPECT_EQ(space, gensym("nobox"));
    EXPECT_TRUE(symbol_is_unique(name));
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), O(x));
    object_free(x);
    EXPECT_EQ(object_findregisteredbyptr(&space, &name, nullptr), -1);
}

// Registration makes the count 1, retain 2, the first release 1 and the second 0, which frees the
// object. The 0 from object_retain means success and is not a count.
TEST(Registry, RetainAndReleaseShareTheCountWithRegistrations)
{
    t_symbol *name = gensym(fresh("retain").c_str());
    Named *x = make();
    const int frees = g_frees;
    object_register(ns(), name, O(x));
    EXPECT_EQ(object_retain(O(x)), 0);
    object_release(O(x));
    EXPECT_EQ(g_frees, frees);
    EXPECT_EQ(object_findregistered(ns(), name), O(x));
    object_release(O(x));
    EXPECT_EQ(g_frees, frees + 1);
    EXPECT_EQ(object_retain(nullptr), -1);
}

// Two registrations give a count of 2. The first unregister returns -1 because a reference remains
// and the name stands; the second returns 0 and removes the name. The object itself survives both
// and is freed separately.
TEST(Registry, UnregisterWhileOtherReferencesHoldIt)
{
    t_symbol *name = gensym(fresh("held").c_str());
    Named *x = make();
    object_register(ns(), name, O(x));
    object_register(ns(), name, O(x));
    EXPECT_EQ(object_unregister(O(x)), -1);
    EXPECT_EQ(object_findregistered(ns(), name), O(x));
    EXPECT_EQ(object_unregister(O(x)), 0);
    EXPECT_EQ(object_findregistered(ns(), name), nullptr);
    object_free(x);
}

// Unregistering is silent here both before and after autostimulation is switched on. Only the real
// free sends the two messages, and the object hears them itself.
TEST(Registry, NeverRegisteredObjectHearsFreeOnlyWhenAutostimulatedAndFreed)
{
    std::vector<std::string> heard;
    Named *x = make(class_a(), 0, &heard);
    EXPECT_EQ(object_unregister(O(x)), 0);
    object_obex_autostimulate_set(O(x), 1);
    EXPECT_EQ(object_unregister(O(x)), 0); // still referenced: nothing
    EXPECT_TRUE(heard.empty());
    object_free(x);
    EXPECT_EQ(heard, (std::vector<std::string>{"willfree", "free"}));
}

// ---------------------------------------------------------------- names

TEST(Registry, UniqueVariantsCountUpFromTheBaseName)
{
    const std::string base = fresh("unique");
    Named *a = make(), *b = make(), *c = make();
    object_register(ns(), gensym(base.c_str()), O(a));
    object_register(ns(), gensym((base + "[1]").c_str()), O(b));
    // The base name and [1] are taken but [3] is not, so the requested name is granted unchanged.
    EXPECT_EQ(object_register_unique(ns(), gensym((base + "[3]").c_str()), O(c)),
              gensym((base + "[3]").c_str()));
    Named *d = make();
    // Here [1] is held by b, so the number goes up to the first free one, [2].
    EXPECT_EQ(object_register_unique(ns(), gensym((base + "[1]").c_str()), O(d)),
              gensym((base + "[2]").c_str()));
    EXPECT_EQ(object_findregistered(ns(), gensym((base + "[2]").c_str())), O(d));
    EXPECT_EQ(object_register_unique(ns(), nullptr, O(d)), nullptr);
    for (Named *x : {a, b, c, d})
        object_free(x);
}

// The single symbol joins prefix, namespace and name with colons. Looking it up works only when
// the namespace passed in matches the one inside the symbol.
TEST(Registry, SingleSymbolFormFindsTheSameObject)
{
    t_symbol *name = gensym(fresh("single").c_str());
    Named *x = make();
    object_register(ns(), name, O(x));
    t_symbol *single = reg_object_singlesym(ns(), name);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(std::string(single->name), std::string("obj:registry_test:") + name->name);
    EXPECT_EQ(object_findregistered(ns(), single), O(x));
    EXPECT_EQ(object_findregistered(gensym("registry_test_other"), single), nullptr);

    t_symbol *space = nullptr, *part = nullptr;
    EXPECT_EQ(reg_object_singlesym_split(single, &space, &part), 0);
    EXPECT_EQ(space, ns());
    EXPECT_EQ(part, name);
    // Well formed, but nothing is registered under that name. Failure also clears both
    // out-parameters, so the values from the successful split above cannot be mistaken for a
    // result.
    EXPECT_EQ(reg_object_singlesym_split(gensym("obj:registry_test:nothing_here"), &space, &part), -1);
    EXPECT_EQ(space, nullptr);
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(reg_object_singlesym_split(gensym("obj:nocolon"), &space, &part), -1);
    EXPECT_EQ(reg_object_singlesym(ns(), gensym("nothing_here")), nullptr);

    // A name part of 3000 characters must end in the same plain -1 as any other unregistered name.
    std::string longname(3000, 'n');
    EXPECT_EQ(reg_object_singlesym_split(gensym(("obj:registry_test:" + longname).c_str()), &space, &part),
              -1);
    object_free(x);
}

// The namespace does not exist until the first registration creates it. The returned array belongs
// to the caller and is released with sysmem_freeptr; the symbols are copied into a set first,
// which also keeps the test independent of their order.
TEST(Registry, NamesOfANamespace)
{
    t_symbol *space = gensym(fresh("space").c_str());
    long count = 0;
    t_symbol **names = nullptr;
    EXPECT_EQ(reg_object_namespace_lookup(space), nullptr);
    Named *a = make(), *b = make();
    object_register(space, gensym("a"), O(a));
    object_register(space, gensym("b"), O(b));
    EXPECT_NE(reg_object_namespace_lookup(space), nullptr);
    ASSERT_EQ(object_register_getnames(space, &count, &names), 0);
    std::set<t_symbol *> got(names, names + count);
    sysmem_freeptr(names);
    EXPECT_EQ(got, (std::set<t_symbol *>{gensym("a"), gensym("b")}));
    EXPECT_EQ(object_register_getnames(gensym(""), &count, &names), -1);
    object_free(a);
    object_free(b);
}

// A unique name is the letter u followed by exactly nine digits: eight or ten digits, another
// first letter or a trailing letter all fail. A null symbol gives 0.
TEST(UniqueNames, FormAndRecognition)
{
    struct Case {
        const char *text;
        long unique;
    };
    const Case cases[] = {{"u123456789", 1}, {"u12345678", 0},  {"u1234567890", 0},
                          {"x123456789", 0}, {"u12345678a", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(symbol_is_unique(gensym(c.text)), c.unique) << c.text;
    EXPECT_EQ(symbol_is_unique(nullptr), 0);
    EXPECT_TRUE(symbol_is_unique(symbol_unique()));
}

TEST(UniqueNames, DifferAcrossThreads)
{
    constexpr int k_threads = 8, k_each = 500;
    // Sized before the threads start, so each thread appends to its own inner vector and no lock
    // is needed. The vectors are merged only after the joins.
    std::vector<std::vector<t_symbol *>> made(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < k_each; i++)
                made[t].push_back(symbol_unique());
        });
    for (std::thread &t : threads)
        t.join();
    std::set<t_symbol *> all;
    for (auto &v : made)
        all.insert(v.begin(), v.end());
    // The set drops duplicates, so a size of 8 * 500 = 4000 means that no name was handed out
    // twice.
    EXPECT_EQ(all.size(), static_cast<size_t>(k_threads * k_each));
}

TEST(UniqueNames, ReleasedNamesWaitUntilMoreThanTenThousandAreReleased)
{
    // Register and release 10,001 unique names in a namespace of our own.
    t_symbol *space = gensym(fresh("pool").c_str());
    std::vector<t_symbol *> released;
    for (int i = 0; i < 10001; i++) {
        Named *x = make();
        object_register(space, nullptr, O(x));
        t_symbol *s = nullptr, *name = nullptr;
        // The name must be read before object_free, since the lookup by pointer needs the
        // registration, and the free is what releases the name to the pool.
        object_findregisteredbyptr(&s, &name, O(x));
        released.push_back(name);
        object_free(x);
    }
    // Other tests may have released names too, so the pool holds at least
    // these; the first name handed out again is the oldest in the pool, and
    // none of the last 10,000 released comes back before it.
    std::set<t_symbol *> recent(released.begin() + 1, released.end());
    // released[0] is left out of recent because it may rightly come back: with 10,001 names
    // waiting, the limit of 10,000 is passed by one and the oldest can be reused.
    t_symbol *next = symbol_unique();
    EXPECT_EQ(recent.count(next), 0u);
    EXPECT_TRUE(symbol_is_unique(next));
}

// ---------------------------------------------------------------- the "free" notification

struct Detacher {
    t_object ob;
    t_object *obex;
    t_symbol *space;
    t_symbol *name;
    // This and the next two results are filled in while "free" is being handled and checked by the
    // test after the server is gone.
    bool heard_free;
    bool lock_was_free;
    bool still_found;
};

// Ignores every message but "free", so the earlier "willfree" neither probes the lock nor
// detaches.
void *detacher_notify(Detacher *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    if (msg != gensym("free"))
        return nullptr;
    x->heard_free = true;
    // What a client does on "free" may wait for another thread that needs
    // the registry mutex (here: one that looks a name up): the mutex is free.
    bool taken = false;
    // The attempt is made on another thread because a recursive mutex would let its own holder
    // lock it again, hiding a lock still held. The join comes before taken is read, so the plain
    // bool is enough.
    std::thread probe([&] {
        if (systhread_mutex_trylock(_reg_object_mutex) == 0) {
            taken = true;
            systhread_mutex_unlock(_reg_object_mutex);
        }
    });
    probe.join();
    x->lock_was_free = taken;
    // The registration still stands while its clients hear it go.
    x->still_found = object_findregistered(x->space, x->name) != nullptr;
    object_detach(x->space, x->name, &x->ob); // from inside the walk over the clients
    return nullptr;
}

TEST(Registry, FreeIsSentOutsideTheRegistryLockWhileTheNameStandsAndClientsMayDetachInsideIt)
{
    static t_kivclass *detacher_class = [] {
        t_kivclass *k = class_new("registry_test_detacher", nullptr, nullptr, sizeof(Detacher), nullptr, 0);
        class_obexoffset_set(k, offsetof(Detacher, obex));
        class_addmethod(k, as_method(detacher_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_symbol *name = gensym(fresh("server").c_str());
    Named *server = make();
    object_register(ns(), name, O(server));
    std::vector<Detacher *> clients;
    // Several clients are needed because each one detaches during the walk; a walk upset by
    // removals could skip a neighbour, whose heard_free would then fail below.
    for (int i = 0; i < 5; i++) {
        auto *c = static_cast<Detacher *>(object_alloc(detacher_class));
        c->space = ns();
        c->name = name;
        ASSERT_EQ(object_attach(ns(), name, &c->ob), O(server));
        clients.push_back(c);
    }
    object_free(server);
    EXPECT_EQ(object_findregistered(ns(), name), nullptr);
    for (Detacher *c : clients) {
        EXPECT_TRUE(c->heard_free);
        EXPECT_TRUE(c->lock_was_free);
        EXPECT_TRUE(c->still_found);
        // A count of 0 and a null attachedto show that the detach made inside the notification
        // really took effect on the client's side.
        EXPECT_EQ(object_obex_side(&c->ob)->attachcount, 0);
        EXPECT_EQ(object_obex_side(&c->ob)->attachedto, nullptr);
        object_free(c);
    }
}

TEST(Registry, FreedObjectsCannotRegister)
{
    // An object in the middle of being freed is in the free map.
    Named *x = make();
    // Sets the mark by hand, so the refusal can be seen without running a real free. The refused
    // object is not destroyed; the mark is cleared again before it is freed normally.
    object_infree(O(x), 1);
    EXPECT_EQ(object_register(ns(), gensym(fresh("dying").c_str()), O(x)), nullptr);
    object_infree(O(x), 0);
    object_free(x);
}

} // namespace

namespace
{

// The generator behind unique names.
TEST(Random, SameSeedSameSequenceAndNegativeSeedsCountAsPositive)
{
    // Three separate states, so the interleaved draws cannot move one another. Seeds 5 and -5 must
    // agree at every one of the 100 steps, not just at the end.
    int32_t table_a[32] = {}, table_b[32] = {}, table_c[32] = {};
    int32_t seed_a = 5, seed_b = 5, seed_c = -5, out_a = 0, out_b = 0, out_c = 0;
    for (int i = 0; i < 100; i++) {
        ran1s(&seed_a, table_a, &out_a);
        ran1s(&seed_b, table_b, &out_b);
        ran1s(&seed_c, table_c, &out_c);
        ASSERT_EQ(out_a, out_b);
        ASSERT_EQ(out_a, out_c);
        ASSERT_GE(out_a, 1);
        // The bound is 2^31 - 2, the largest remainder modulo 2^31 - 1.
        ASSERT_LE(out_a, 2147483646);
    }
    // This draws from the process-wide state, whose position depends on earlier use, so only the
    // range can be checked.
    const int32_t r = rerand();
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 2147483646);
}

} // namespace
