/*
 * Drives named registration, attachment, subscription and notification, along with the per-object
 * attribute lock, on small objects whose "notify" method writes down what it hears. The fixture
 * points s_log at its own vector, party_notify appends one record per delivery, and the tests
 * compare receiver, sender name, message and order with what they expect. A server has to be
 * registered before a client can attach to it, while a subscription may come first and wait. Names
 * carry a running number, so registrations left by one test do not meet those of another. Several
 * tests also read the side record directly, where attachedto is a bare pointer for one server and
 * a list for more.
 */
#include "kernel/object/registry_internal.h"

#include "kernel/object/attributes_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// One notification as a client heard it.
struct Heard {
    // The object whose notify method ran. The sender below is the object the news came from, which
    // can be the box when the news began at the object inside it.
    t_object *client;
    t_symbol *sender_name;
    t_symbol *message;
    t_object *sender;
    void *data;
};

// Null except while a Notify test runs. The lock tests use no fixture, so nothing is recorded
// during them.
std::vector<Heard> *s_log;

struct Party {
    t_object ob;
    // Slot for the extension table. The class is told its offset, so an instance has a side record
    // from allocation on and the tests can read it before storing anything.
    t_object *obex;
};

// Called through an untyped method pointer, so the parameters have to stay in this order: sender's
// name, message, sender, data.
void *party_notify(Party *x, t_symbol *sender_name, t_symbol *msg, t_object *sender, void *data)
{
    // The log is a member of the fixture and ends with it. TearDown clears the pointer, so a
    // message that comes later is dropped instead of written to a dead vector.
    if (s_log)
        s_log->push_back({&x->ob, sender_name, msg, sender, data});
    return nullptr;
}

// Builds and registers a class of Party instances that can hear notifications. The offset, the
// method and the flags are all in place before class_register runs.
t_kivclass *make_class(const char *name, long flags)
{
    t_kivclass *k = class_new(name, nullptr, nullptr, sizeof(Party), nullptr, 0);
    class_obexoffset_set(k, offsetof(Party, obex));
    class_addmethod(k, as_method(party_notify), "notify", A_CANT, 0);
    k->flags |= flags;
    class_register(gensym("nobox"), k);
    return k;
}

t_kivclass *party_class()
{
    // A local static is initialised once, on first use, so the name is registered a single time
    // however many tests ask for the class.
    static t_kivclass *c = make_class("notify_test_party", 0);
    return c;
}
t_kivclass *other_class()
{
    static t_kivclass *c = make_class("notify_test_other", 0);
    return c;
}
t_kivclass *boxed_class()
{
    // The box flag sets this class apart for the test in which a notification travels on from an
    // object to the box around it.
    static t_kivclass *c = make_class("notify_test_boxed", CLASS_FLAG_BOX);
    return c;
}

t_object *make(t_kivclass *c = party_class())
{
    return static_cast<t_object *>(object_alloc(c));
}

t_symbol *ns()
{
    return gensym("notify_test");
}

t_symbol *fresh(const char *what)
{
    // One counter serves all the labels. If the first call asks for "server" and the second for
    // "self", the names are notify_test.server.0 and notify_test.self.1.
    static std::atomic<int> counter{0};
    return gensym((std::string("notify_test.") + what + "." + std::to_string(counter++)).c_str());
}

class Notify : public ::testing::Test
{
  protected:
    void SetUp() override { s_log = &log; }
    void TearDown() override { s_log = nullptr; }
    // Picks out what one receiver heard, in order of arrival. Tests with several clients use it so
    // that the records of the others do not disturb the comparison.
    std::vector<t_symbol *> messages_to(t_object *client) const
    {
        std::vector<t_symbol *> out;
        for (const Heard &h : log)
            if (h.client == client)
                out.push_back(h.message);
        return out;
    }
    std::vector<Heard> log;
};

// Asked for again at each check, because attaching and detaching change the flags, the count and
// the server pointer kept there.
t_obex_side *side(t_object *x)
{
    return object_obex_side(x);
}

// ---------------------------------------------------------------- attach and notify

TEST_F(Notify, AttachedClientHearsServerNameMessageServerAndData)
{
    t_symbol *name = fresh("server");
    t_object *server = make(), *client = make();
    object_register(ns(), name, server);
    EXPECT_EQ(object_attach(ns(), name, client), server);
    EXPECT_EQ(object_attach(ns(), name, client), server); // twice: stored once
    // The data pointer has to arrive as it was sent, so the test compares the address of this
    // local and not its value.
    int data = 7;
    EXPECT_EQ(object_notify(server, gensym("changed"), &data), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].client, client);
    EXPECT_EQ(log[0].sender_name, name);
    EXPECT_EQ(log[0].message, gensym("changed"));
    EXPECT_EQ(log[0].sender, server);
    EXPECT_EQ(log[0].data, &data);

    // Attaching returns the server, so failure shows as a null pointer; notifying returns an error
    // code, so failure shows as -1.
    EXPECT_EQ(object_attach(ns(), fresh("nobody"), client), nullptr);
    EXPECT_EQ(object_attach(ns(), name, nullptr), nullptr);
    EXPECT_EQ(object_notify(nullptr, gensym("x"), nullptr), -1);
    // Freeing the client first ends its attachment while the server still exists.
    object_free(client);
    object_free(server);
}

TEST_F(Notify, AnObjectAttachedToItselfHearsItselfUntilItDetaches)
{
    t_symbol *name = fresh("self");
    t_object *x = make();
    object_register(ns(), name, x);
    EXPECT_EQ(object_attach(ns(), name, x), x);
    // Attachment to oneself is kept as a flag. The count stays 0 and the object does not appear
    // among its own servers.
    EXPECT_TRUE(side(x)->flags & OBEX_FLAG_AUTOSTIMULATE);
    EXPECT_EQ(side(x)->attachcount, 0);
    object_notify(x, gensym("ping"), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sender_name, name);
    EXPECT_EQ(object_detach(ns(), name, x), 0);
    // Sent after the detach, so the log has to stay at the one record from the first ping.
    object_notify(x, gensym("ping"), nullptr);
    EXPECT_EQ(log.size(), 1u);
    object_free(x);
}

TEST_F(Notify, ServerListGoesFromOneToListAndBack)
{
    t_symbol *n1 = fresh("s1"), *n2 = fresh("s2"), *n3 = fresh("s3");
    t_object *s1 = make(), *s2 = make(), *s3 = make(), *client = make();
    object_register(ns(), n1, s1);
    object_register(ns(), n2, s2);
    object_register(ns(), n3, s3);
    object_attach(ns(), n1, client);
    // With a single server the field holds the server itself. From the second on it holds a
    // linklist, so the cast further down is valid only while attachcount is above 1.
    EXPECT_EQ(side(client)->attachedto, s1);
    object_attach(ns(), n2, client);
    object_attach(ns(), n3, client);
    EXPECT_EQ(side(client)->attachcount, 3);
    auto *list = static_cast<t_linklist *>(side(client)->attachedto);
    EXPECT_EQ(linklist_getindex(list, 0), s1);
    EXPECT_EQ(linklist_getindex(list, 2), s3);

    // One server goes by pointer and one by name, from both ends of the list. Only s2 is left, and
    // the field turns from a list back into a bare pointer.
    EXPECT_EQ(object_detach_byptr(client, s1), 0);
    EXPECT_EQ(object_detach(ns(), n3, client), 0);
    EXPECT_EQ(side(client)->attachcount, 1);
    EXPECT_EQ(side(client)->attachedto, s2);
    EXPECT_EQ(object_detach(ns(), n3, client), 0); // not attached: nothing changes
    EXPECT_EQ(side(client)->attachedto, s2);

    object_free(client); // detaches from s2 as it goes
    // The flag sits on the server's side. Seeing it cleared shows that freeing the client undid
    // the link at both ends.
    EXPECT_FALSE(side(s2)->flags & OBEX_FLAG_ATTACHED);
    object_notify(s2, gensym("after"), nullptr);
    EXPECT_TRUE(log.empty());
    for (t_object *s : {s1, s2, s3})
        object_free(s);
}

// Past a few servers the client finds them through an index: taken off in
// an order of their own, detached twice, attached again and freed with the
// client, the list keeps the others in the order they came.
TEST_F(Notify, ManyServersGoInAnyOrderAndTheRestKeepTheirOrder)
{
    // Large enough that the client has to work through its index and not a short scan.
    const int n = 100;
    std::vector<t_object *> servers;
    t_object *client = make();
    for (int i = 0; i < n; i++) {
        servers.push_back(make());
        object_register(ns(), fresh("many"), servers.back());
        EXPECT_EQ(object_attach_byptr(client, servers.back()), 0);
    }
    EXPECT_EQ(side(client)->attachcount, n);
    // Every third from the middle outwards, then the rest of a range twice.
    std::vector<int> gone;
    // Gives 50, 53 and so on up to 98, which is 17 positions.
    for (int i = n / 2; i < n; i += 3)
        gone.push_back(i);
    // Gives 47, 44 and so on down to 2, another 16. Together 33 servers go and 67 stay.
    for (int i = n / 2 - 3; i >= 0; i -= 3)
        gone.push_back(i);
    for (int i : gone)
        EXPECT_EQ(object_detach_byptr(client, servers[size_t(i)]), 0);
    for (int i : gone)
        EXPECT_EQ(object_detach_byptr(client, servers[size_t(i)]), 0); // not attached: nothing changes
    EXPECT_EQ(side(client)->attachcount, n - long(gone.size()));
    std::vector<t_object *> kept;
    for (int i = 0; i < n; i++)
        if (std::find(gone.begin(), gone.end(), i) == gone.end())
            kept.push_back(servers[size_t(i)]);
    // A server attached again joins at the end and does not return to its old place. Server 50
    // therefore becomes the 68th entry, after server 99.
    object_attach_byptr(client, servers[size_t(gone[0])]);
    kept.push_back(servers[size_t(gone[0])]);
    auto *list = static_cast<t_linklist *>(side(client)->attachedto);
    ASSERT_EQ(linklist_getsize(list), long(kept.size()));
    for (size_t i = 0; i < kept.size(); i++)
        EXPECT_EQ(linklist_getindex(list, long(i)), kept[i]);
    // Every server still in the list has to reach the client exactly once, so the log ends with as
    // many records as there are kept servers.
    for (t_object *s : kept) {
        object_notify(s, gensym("ping"), nullptr);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().sender, s);
    }
    EXPECT_EQ(log.size(), kept.size());

    // All but one go, newest first: the client is back to one server.
    for (size_t i = kept.size() - 1; i > 0; i--)
        EXPECT_EQ(object_detach_byptr(client, kept[i]), 0);
    // Servers with an index two above a multiple of three were taken off, so kept[0] is server 0,
    // and it alone remains.
    EXPECT_EQ(side(client)->attachcount, 1);
    EXPECT_EQ(side(client)->attachedto, kept[0]);
    // A new list for the same client starts its own index.
    for (int i = 0; i < n; i++)
        object_attach_byptr(client, servers[size_t(i)]);
    // Server 0 was still attached when the loop began, so attaching it again added nothing. The
    // other 99 bring the count from 1 to 100.
    EXPECT_EQ(side(client)->attachcount, n);
    object_free(client); // detaches from them all as it goes
    for (t_object *s : servers) {
        EXPECT_FALSE(side(s)->flags & OBEX_FLAG_ATTACHED);
        object_free(s);
    }
}

TEST_F(Notify, DetachingTheLastClientSilencesTheServer)
{
    t_symbol *name = fresh("last");
    t_object *server = make(), *client = make();
    object_register(ns(), name, server);
    object_attach(ns(), name, client);
    // Set on the server while it has a client; the detach of the last one clears it.
    EXPECT_TRUE(side(server)->flags & OBEX_FLAG_ATTACHED);
    EXPECT_EQ(object_detach(ns(), name, client), 0);
    EXPECT_FALSE(side(server)->flags & OBEX_FLAG_ATTACHED);
    object_notify(server, gensym("quiet"), nullptr);
    EXPECT_TRUE(log.empty());
    // An unknown name or a null client gives -1. A known name whose client is simply not attached
    // gives 0, as the list test shows, so 0 does not prove that something was removed.
    EXPECT_EQ(object_detach(ns(), fresh("nobody"), client), -1);
    EXPECT_EQ(object_detach(ns(), name, nullptr), -1);
    object_free(client);
    object_free(server);
}

TEST_F(Notify, AttachByPointerNeedsARegisteredServer)
{
    t_object *server = make(), *client = make();
    // An attachment belongs to the server's registration. Without one there is nothing to attach
    // to or detach from, and both calls return -1.
    EXPECT_EQ(object_attach_byptr(client, server), -1);
    EXPECT_EQ(object_detach_byptr(client, server), -1);
    // Registers the server in the given namespace under a generated name and then attaches, which
    // is why the name can be looked up and is unique.
    EXPECT_EQ(object_attach_byptr_register(client, server, ns()), 0);
    t_symbol *space = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&space, &name, server), 0);
    EXPECT_EQ(space, ns());
    EXPECT_TRUE(symbol_is_unique(name));
    object_notify(server, gensym("hello"), nullptr);
    EXPECT_EQ(messages_to(client), std::vector<t_symbol *>{gensym("hello")});
    object_free(client);
    object_free(server);
}

TEST_F(Notify, AttachByPointerReachesTheRegistrationTheServerHoldsNow)
{
    t_object *server = make(), *before = make(), *after = make();
    t_symbol *first = fresh("first"), *second = fresh("second");
    object_register(ns(), first, server);
    EXPECT_EQ(object_attach_byptr(before, server), 0);
    // Registered again under another name: the first registration ends, and
    // its client with it.
    object_register(ns(), second, server);
    ASSERT_EQ(object_findregistered(ns(), second), server);
    EXPECT_EQ(object_findregistered(ns(), first), nullptr);
    EXPECT_EQ(object_attach_byptr(after, server), 0);
    // Whatever the change of registration sent is thrown away here, so that only "hello" is
    // judged.
    log.clear();
    object_notify(server, gensym("hello"), nullptr);
    EXPECT_TRUE(messages_to(before).empty());
    EXPECT_EQ(messages_to(after), std::vector<t_symbol *>{gensym("hello")});
    // The name finds the same client list the pointer reached.
    object_detach(ns(), second, after);
    log.clear();
    object_notify(server, gensym("again"), nullptr);
    EXPECT_TRUE(log.empty());
    // Attaching and detaching by pointer have to meet in the same client list, so the message
    // after them reaches nobody.
    EXPECT_EQ(object_attach_byptr(after, server), 0);
    EXPECT_EQ(object_detach_byptr(after, server), 0);
    log.clear();
    object_notify(server, gensym("gone"), nullptr);
    EXPECT_TRUE(log.empty());
    for (t_object *x : {server, before, after})
        object_free(x);
}

TEST_F(Notify, UnregisteringSendsFreeAndLeavesClientsWithoutTheServer)
{
    t_symbol *name = fresh("ending");
    t_object *server = make(), *a = make(), *b = make(), *other = make();
    object_register(ns(), name, server);
    t_symbol *othername = fresh("other");
    object_register(ns(), othername, other);
    object_attach(ns(), name, a);
    object_attach(ns(), name, b);
    object_attach(ns(), othername, b);
    // The clients hear "free" and then lose the link. For a that was the only server, so its field
    // becomes null; b had two and falls back to the bare pointer of the other.
    object_unregister(server);
    EXPECT_EQ(messages_to(a), std::vector<t_symbol *>{gensym("free")});
    EXPECT_EQ(messages_to(b), std::vector<t_symbol *>{gensym("free")});
    EXPECT_EQ(side(a)->attachcount, 0);
    EXPECT_EQ(side(a)->attachedto, nullptr);
    EXPECT_EQ(side(b)->attachcount, 1);
    EXPECT_EQ(side(b)->attachedto, other);
    log.clear();
    // The server still exists as an object, but without a registration it has no clients to reach.
    object_notify(server, gensym("gone"), nullptr);
    EXPECT_TRUE(log.empty());
    for (t_object *x : {server, a, b, other})
        object_free(x);
}

// ---------------------------------------------------------------- subscriptions

TEST_F(Notify, ClientAttachedByNameBeforeTheObjectExistsHearsItOnceRegistered)
{
    t_symbol *name = fresh("later");
    t_object *client = make();
    EXPECT_EQ(object_subscribe(ns(), name, nullptr, client), nullptr); // nothing there yet: waits
    t_object *server = make();
    object_register(ns(), name, server);
    // The waiting client is told of the attachment by a message of its own, which arrives at
    // registration, before the server has sent anything.
    EXPECT_EQ(messages_to(client), std::vector<t_symbol *>{gensym("subscribe_attach")});
    object_notify(server, gensym("news"), nullptr);
    EXPECT_EQ(messages_to(client), (std::vector<t_symbol *>{gensym("subscribe_attach"), gensym("news")}));

    // the subscription outlives the object: the next one under the name is attached too
    object_free(server);
    // Drops what the client heard while the first server went, leaving the log to the second one.
    log.clear();
    t_object *again = make();
    object_register(ns(), name, again);
    object_notify(again, gensym("more"), nullptr);
    EXPECT_EQ(messages_to(client), (std::vector<t_symbol *>{gensym("subscribe_attach"), gensym("more")}));
    // Ending the subscription also ends the attachment it made, since "unheard" does not arrive. A
    // second call finds no subscription and returns -1.
    EXPECT_EQ(object_unsubscribe(ns(), name, nullptr, client), 0);
    EXPECT_EQ(object_unsubscribe(ns(), name, nullptr, client), -1);
    log.clear();
    object_notify(again, gensym("unheard"), nullptr);
    EXPECT_TRUE(log.empty());
    object_free(again);
    object_free(client);
}

TEST_F(Notify, ClassFilterDecidesLateAttachmentOnly)
{
    t_symbol *name = fresh("filtered");
    t_object *client = make();
    // The third argument names the class to wait for. The object of another class registered under
    // the name is passed over, and the subscription goes on waiting.
    object_subscribe(ns(), name, gensym("notify_test_party"), client);
    t_object *wrong = make(other_class());
    object_register(ns(), name, wrong);
    object_notify(wrong, gensym("wrong"), nullptr);
    EXPECT_TRUE(messages_to(client).empty());
    // Has to go before the next object takes the same name.
    object_free(wrong);

    t_object *right = make(party_class());
    object_register(ns(), name, right);
    object_notify(right, gensym("right"), nullptr);
    EXPECT_EQ(messages_to(client), (std::vector<t_symbol *>{gensym("subscribe_attach"), gensym("right")}));
    object_unsubscribe(ns(), name, nullptr, client);
    object_free(right);
    object_free(client);
}

TEST_F(Notify, SubscribingToARegisteredNameAttachesAtOnceWhateverTheFilter)
{
    t_symbol *name = fresh("present");
    t_object *server = make(other_class()), *bystander = make(), *client = make();
    object_register(ns(), name, server);
    object_attach(ns(), name, bystander);
    // The filter asks for the party class and the server is of the other one, yet the client is
    // attached, because the object was already registered.
    EXPECT_EQ(object_subscribe(ns(), name, gensym("notify_test_party"), client), server);
    EXPECT_EQ(messages_to(client), std::vector<t_symbol *>{gensym("subscribe_attach")});
    // Word of the attachment goes to the new client, not to those already attached.
    EXPECT_TRUE(messages_to(bystander).empty());
    // Null means refused here, but for a name with no object yet it means waiting, so the return
    // value alone does not tell the two apart.
    EXPECT_EQ(object_subscribe(ns(), name, nullptr, client), nullptr); // twice: refused, one subscription
    object_notify(server, gensym("once"), nullptr);
    // One "subscribe_attach" and one "once". A second attachment would make it three.
    EXPECT_EQ(messages_to(client).size(), 2u);
    object_unsubscribe(ns(), name, nullptr, client);
    for (t_object *x : {client, bystander, server})
        object_free(x);
}

// ---------------------------------------------------------------- order of delivery

TEST_F(Notify, ObjectInABoxReachesItselfThenItsClientsThenTheBoxAndItsClients)
{
    t_symbol *boxname = fresh("box"), *objname = fresh("inner");
    t_object *box = make(), *obj = make(boxed_class());
    t_object *objclient = make(), *boxclient = make();
    // Names box as the one around obj. This is the link the notification follows after obj's own
    // clients.
    object_obex_store(obj, gensym("#B"), box);
    object_register(ns(), boxname, box);
    object_register(ns(), objname, obj);
    object_attach(ns(), objname, obj); // autostimulate
    object_attach(ns(), objname, objclient);
    object_attach(ns(), boxname, boxclient);
    object_notify(obj, gensym("m"), nullptr);
    // One call gives three deliveries. The box is not attached to itself and leaves no record of
    // its own.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].client, obj);
    EXPECT_EQ(log[1].client, objclient);
    EXPECT_EQ(log[2].client, boxclient);
    // On the second leg the box appears as sender, under its own name, because boxclient attached
    // to the box and not to the object inside.
    EXPECT_EQ(log[2].sender, box);
    EXPECT_EQ(log[2].sender_name, boxname);
    // The link is cleared before the frees, so nothing sent while obj goes is passed on to the
    // box.
    object_obex_store(obj, gensym("#B"), nullptr);
    for (t_object *x : {objclient, boxclient, obj, box})
        object_free(x);
}

TEST_F(Notify, SpecificNotificationReachesOneClient)
{
    t_symbol *name = fresh("specific");
    t_object *server = make(), *a = make(), *b = make();
    object_register(ns(), name, server);
    object_attach(ns(), name, a);
    object_attach(ns(), name, b);
    // Client a attached first and would head the log if this went to everyone. Client b still gets
    // the registered name, as with an ordinary notification.
    EXPECT_EQ(object_notify_specific(server, gensym("you"), nullptr, b), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].client, b);
    EXPECT_EQ(log[0].sender_name, name);
    EXPECT_EQ(object_notify_specific(nullptr, gensym("you"), nullptr, b), -1);
    for (t_object *x : {a, b, server})
        object_free(x);
}

// ---------------------------------------------------------------- attribute lock

TEST(AttrLock, IsRecursiveAndExcludesOtherThreads)
{
    t_object *x = make();
    EXPECT_EQ(object_attr_unlock(x), -1); // no lock made yet
    EXPECT_EQ(object_attr_lock(x), 0);
    // The same thread locks again without waiting for itself. Each lock then needs an unlock of
    // its own.
    EXPECT_EQ(object_attr_lock(x), 0);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        object_attr_lock(x);
        entered = true;
        object_attr_unlock(x);
    });
    // Gives the other thread time to get in if the lock failed to hold it. A late start cannot
    // fail the check, since entered is false until that thread has the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    EXPECT_EQ(object_attr_unlock(x), 0);
    // One of two levels is released, so this thread still holds the lock.
    EXPECT_FALSE(entered);
    EXPECT_EQ(object_attr_unlock(x), 0);
    // Joined before the flag is read and before x is freed, because the thread uses both.
    other.join();
    EXPECT_TRUE(entered);
    object_free(x);
}

TEST(AttrLock, ThreadsLockingAFreshObjectShareOneMutex)
{
    // No lock exists yet, so the eight threads race to make it on their first call.
    t_object *x = make();
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; i++) {
                object_attr_lock(x);
                // If two threads had made different mutexes, both could be inside together and one
                // would see a count of 2 here.
                int now = ++inside;
                int seen = most.load();
                // Raises the maximum without a lock. A failed exchange reloads seen, so the loop
                // ends once this value is stored or another thread has stored one at least as
                // high.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                --inside;
                object_attr_unlock(x);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(most, 1);
    object_free(x);
}

} // namespace
