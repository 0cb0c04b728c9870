// Attachment and notification: clients attach to registered objects (by name
// or pointer, or by subscribing before anything is registered) and hear what
// those objects send with object_notify. Also the per-object attribute lock
// and the mutex_object class it rests on.
#include "kernel/object/registry_internal.h"

#include "kernel/data/linklist_internal.h"
#include "kernel/object/attributes_internal.h"

#include "kiv.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{

constexpr long k_clients_slots = 13;
constexpr long k_subscribers_slots = 13;

struct Syms {
    t_symbol *subscribe_attach, *attr_lock, *nobox, *empty;
};

const Syms &syms()
{
    static const Syms s = {gensym("subscribe_attach"), gensym("attr_lock"), gensym("nobox"), gensym("")};
    return s;
}

t_kivclass *s_subscription_entry_class;
t_kivclass *s_subscriber_class;
t_kivclass *s_mutex_object_class;

// The subscription tables: namespace -> (name -> entry). Made on first use,
// never freed; every change and walk happens under s_subscriptions_lock.
t_hashtab *s_subscriptions;
std::mutex s_subscriptions_lock;

// Two threads locking a fresh object's attributes must share one mutex.
std::mutex s_attr_lock_create;
std::once_flag s_attr_lock_once;

typedef struct _reg_object_subscription_entry {
    t_object ob;
    t_symbol *name_space;
    t_symbol *name;
    t_hashtab *subscribers; // client -> subscriber record, owned
} t_reg_object_subscription_entry;

typedef struct _reg_object_subscriber {
    t_object ob;
    t_symbol *name_space;
    t_symbol *name;
    t_symbol *classname; // null or empty: any class
    t_object *client;
} t_reg_object_subscriber;

typedef struct _mutex_object {
    t_object ob;
    t_systhread_mutex mutex;
} t_mutex_object;

// Turns a client's address into a key for tables keyed by symbol. It is good only for comparing:
// no t_symbol lives there, so nothing may be read through it.
t_symbol *addr_key(const void *p)
{
    return reinterpret_cast<t_symbol *>(const_cast<void *>(p));
}

// Can return an entry whose subscribers table is null, when that table could not be made.
// object_subscribe and object_unsubscribe therefore test both before going on.
t_reg_object_subscription_entry *subscription_entry_new(t_symbol *name_space, t_symbol *name)
{
    auto *x = static_cast<t_reg_object_subscription_entry *>(object_alloc(s_subscription_entry_class));
    if (!x)
        return nullptr;
    x->name_space = name_space;
    x->name = name;
    x->subscribers = hashtab_new(k_subscribers_slots);
    if (x->subscribers)
        hashtab_flags(x->subscribers, CONTAINER_FLAG_SILENT);
    return x;
}

void subscription_entry_free(t_reg_object_subscription_entry *x)
{
    if (x->subscribers)
        object_free(x->subscribers);
    x->subscribers = nullptr;
}

t_reg_object_subscriber *subscriber_new(t_object *client, t_symbol *name_space, t_symbol *name,
                                        t_symbol *classname)
{
    auto *x = static_cast<t_reg_object_subscriber *>(object_alloc(s_subscriber_class));
    if (!x)
        return nullptr;
    x->client = client;
    x->name_space = name_space;
    x->name = name;
    x->classname = classname;
    return x;
}

t_mutex_object *mutex_object_make(long flags)
{
    if (!s_mutex_object_class)
        return nullptr;
    auto *x = static_cast<t_mutex_object *>(object_alloc(s_mutex_object_class));
    if (!x)
        return nullptr;
    // Cleared first because the result of the next call is not examined. If that call stores
    // nothing, the pointer stays null and object_attr_lock gives -1 instead of using it.
    x->mutex = nullptr;
    systhread_mutex_new(&x->mutex, flags);
    return x;
}

void mutex_object_free(t_mutex_object *x)
{
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

// The subscription entry for namespace and name, made (with the tables above
// it) when `make` is set. Caller holds s_subscriptions_lock.
t_reg_object_subscription_entry *subscription_entry(t_symbol *name_space, t_symbol *name, bool make)
{
    // Goes down two levels, first to the namespace's table of names and then to the entry. Without
    // make, a missing level ends the search with null and nothing is created. With make, null
    // means that a table or the entry could not be allocated.
    if (!s_subscriptions) {
        if (!make)
            return nullptr;
        s_subscriptions = hashtab_new(0);
        if (!s_subscriptions)
            return nullptr;
        hashtab_flags(s_subscriptions, CONTAINER_FLAG_SILENT);
    }
    t_object *found = nullptr;
    t_hashtab *names = nullptr;
    if (hashtab_lookup(s_subscriptions, name_space, &found) == 0 && found) {
        names = reinterpret_cast<t_hashtab *>(found);
    } else {
        if (!make)
            return nullptr;
        names = hashtab_new(0);
        if (!names)
            return nullptr;
        hashtab_flags(names, CONTAINER_FLAG_SILENT);
        hashtab_store(s_subscriptions, name_space, reinterpret_cast<t_object *>(names));
    }
    found = nullptr;
    if (hashtab_lookup(names, name, &found) == 0 && found)
        return reinterpret_cast<t_reg_object_subscription_entry *>(found);
    if (!make)
        return nullptr;
    t_reg_object_subscription_entry *entry = subscription_entry_new(name_space, name);
    if (entry)
        hashtab_store(names, name, reinterpret_cast<t_object *>(entry));
    return entry;
}

void subscription_entry_drop(t_symbol *name_space, t_symbol *name)
{
    t_object *names = nullptr;
    if (s_subscriptions && hashtab_lookup(s_subscriptions, name_space, &names) == 0 && names)
        hashtab_delete(reinterpret_cast<t_hashtab *>(names), name);
}

// A client attached to many servers (a hub to every parameter it watches)
// finds each server's node through an index of its list, so that servers
// taken off in any order cost no walk of the list. Made when the list grows
// past a few servers, dropped with the list; the registry mutex guards it,
// as it does the lists.
constexpr t_atom_long k_indexed_servers = 32;
using t_server_nodes = std::unordered_map<t_object *, t_linklist_node *>;

std::unordered_map<t_linklist *, t_server_nodes> &server_index()
{
    static auto *s_index = new std::unordered_map<t_linklist *, t_server_nodes>;
    return *s_index;
}

// Adds server to client's list of servers; registry mutex held.
void client_add_server(t_object *client, t_object *server)
{
    // attachcount decides what attachedto points to: nothing at 0, the server itself at 1, a list
    // of servers from 2 up. The count must therefore be read before the pointer is cast. A first
    // server A is stored directly; adding B builds the list A, B and sets the count to 2; adding C
    // appends it and makes the count 3.
    object_obex_enforce(client);
    t_obex_side *side = reg_side(client);
    if (!side)
        return;
    if (side->attachcount <= 0) {
        side->attachedto = server;
        side->attachcount = 1;
    } else if (side->attachcount == 1) {
        t_linklist *list = linklist_new();
        if (!list)
            return;
        linklist_flags(list, CONTAINER_FLAG_REF);
        linklist_append(list, side->attachedto);
        linklist_append(list, server);
        // Not one left behind by a list at the same address that was lost
        // with its client.
        server_index().erase(list);
        side->attachedto = list;
        side->attachcount = 2;
    } else {
        auto *list = static_cast<t_linklist *>(side->attachedto);
        t_linklist_node *node = linklist_append_node(list, server);
        if (!node)
            return;
        side->attachcount++;
        if (side->attachcount >= k_indexed_servers) {
            // The subscript makes an empty map when the list has none, and emptiness selects the
            // full walk. The new node is already in the list by then, so a list's first growth
            // from 31 to 32 servers indexes all 32 nodes, and the 33rd server adds just one.
            t_server_nodes &nodes = server_index()[list];
            if (nodes.empty()) {
                for (t_linklist_node *n = list->head; n; n = n->next)
                    if (n->element && n->marked != 1)
                        nodes.emplace(static_cast<t_object *>(n->element), n);
            } else {
                nodes.emplace(server, node);
            }
        }
    }
}

// A client without a notify method is passed over: object_obex_notify_get gives null for it, as it
// does when the look-up yields method_false.
void call_notify(t_object *client, t_symbol *sender_name, t_symbol *message, t_object *sender, void *data)
{
    if (method fn = object_obex_notify_get(client))
        fn(client, sender_name, message, sender, data);
}

struct NotifyWalk {
    t_symbol *name;
    t_symbol *message;
    t_object *sender;
    void *data;
};

t_atom_long notify_client(t_hashtab_entry *entry, void *arg)
{
    auto *walk = static_cast<NotifyWalk *>(arg);
    if (entry && entry->value)
        call_notify(entry->value, walk->name, walk->message, walk->sender, walk->data);
    return 0;
}

// Copies the record instead of keeping a pointer, because the copies are used after
// s_subscriptions_lock is released, when an unsubscribe may already have deleted the original.
t_atom_long collect_subscriber(t_hashtab_entry *entry, void *arg)
{
    if (entry && entry->value)
        static_cast<std::vector<t_reg_object_subscriber> *>(arg)->push_back(
            *reinterpret_cast<t_reg_object_subscriber *>(entry->value));
    return 0;
}

} // namespace

// ---------------------------------------------------------------- internals shared with the registry

void reg_client_remove_server(t_object *client, t_object *server)
{
    // The reverse of client_add_server, to be called with the registry mutex held. A server that
    // is not attached leaves the count as it was. With the list A, B, removing A brings the count
    // to 1, makes B the direct pointer again and gives up the list.
    t_obex_side *side = reg_side(client);
    if (!side || side->attachcount <= 0)
        return;
    if (side->attachcount == 1) {
        if (side->attachedto == server) {
            side->attachedto = nullptr;
            side->attachcount = 0;
        }
        return;
    }
    auto *list = static_cast<t_linklist *>(side->attachedto);
    // A client holds each server once (object_attach sees to it). A few
    // servers are searched for, from the last removal, which finds each at
    // once when they go in the order they came; many are indexed.
    auto &index = server_index();
    auto indexed = index.find(list);
    if (indexed != index.end()) {
        auto found = indexed->second.find(server);
        if (found == indexed->second.end())
            return;
        t_linklist_node *node = found->second;
        indexed->second.erase(found);
        if (linklist_chucknode(list, node) != 0)
            return;
    } else if (linklist_chuckunique(list, server) != 0) {
        return;
    }
    side->attachcount--;
    if (side->attachcount == 1) {
        // The index is keyed by the list's address, which a later list may reuse, so its entry
        // goes together with the list. The remaining server has to be read out before the list is
        // chucked.
        if (indexed != index.end())
            index.erase(indexed);
        side->attachedto = linklist_getindex(list, 0);
        linklist_chuck(list);
    }
}

void reg_subscriptions_registered(t_symbol *name_space, t_symbol *name, t_object *obj)
{
    // The object must already be registered, since object_attach finds it through its record.
    // Subscribers are copied under the lock and served after its release: object_notify below runs
    // client code that may subscribe or unsubscribe, and a std::mutex must not be locked twice by
    // one thread. If the name has no entry, nobody is attached or notified.
    std::vector<t_reg_object_subscriber> waiting;
    {
        std::lock_guard<std::mutex> guard(s_subscriptions_lock);
        t_reg_object_subscription_entry *entry = subscription_entry(name_space, name, false);
        if (!entry)
            return;
        hashtab_funall(entry->subscribers, collect_subscriber, &waiting);
    }
    t_symbol *classname = object_classname(obj);
    for (const t_reg_object_subscriber &s : waiting) {
        if (!s.client || !obj)
            continue;
        // Class names are compared as symbols, by pointer. A subscriber that asked for another
        // class is skipped but keeps its record, so it is considered again at the next
        // registration under this name.
        if (!s.classname || s.classname == syms().empty || s.classname == classname)
            object_attach(name_space, name, s.client);
    }
    object_notify(obj, syms().subscribe_attach, obj);
}

void reg_subscription_initclasses(void)
{
    if (s_subscription_entry_class)
        return;
    t_kivclass *c = class_new("reg_object_subscription_entry", as_method(subscription_entry_new),
                              as_method(subscription_entry_free), sizeof(t_reg_object_subscription_entry),
                              nullptr, A_CANT, 0);
    class_register(syms().nobox, c);
    s_subscription_entry_class = c;
    c = class_new("reg_object_subscriber", as_method(subscriber_new), nullptr,
                  sizeof(t_reg_object_subscriber), nullptr, A_CANT, 0);
    class_register(syms().nobox, c);
    s_subscriber_class = c;
}

// ---------------------------------------------------------------- attaching

namespace
{
t_object *attach_to(t_reg_object *rec, t_object *client);
long detach_from(t_reg_object *rec, t_object *client);

// The registration record of a registered server, from its side record: the
// attachments by pointer need no look-up of its name in the namespace, whose
// table grows with every object registered and is cold for each one.
t_reg_object *record_of(t_object *server)
{
    // Null unless the registered flag and both names are present. attach_to and detach_from take a
    // null record to mean that there is no such server.
    t_obex_side *side = reg_side(server);
    if (!side || !(reg_side_flags(side) & OBEX_FLAG_REGISTERED) || !side->regnamespace || !side->regname)
        return nullptr;
    return static_cast<t_reg_object *>(side->regentry);
}
} // namespace

t_object *object_attach(t_symbol *name_space, t_symbol *name, t_object *client)
{
    if (!client)
        return nullptr;
    return attach_to(reg_object_record(name_space, name), client);
}

namespace
{
t_object *attach_to(t_reg_object *rec, t_object *client)
{
    // Records the link on both sides: the client in the server's table, where object_notify finds
    // it, and the server in the client's side record, where object_obex_release finds it when the
    // client is freed.
    if (!rec || !rec->object)
        return nullptr;
    t_object *server = rec->object;
    // An object attached to itself gets a flag instead of an entry in its own client table. The
    // link does not count in attachcount and needs no detaching at release.
    if (server == client) {
        object_obex_autostimulate_set(client, 1);
        return server;
    }
    t_obex_side *side = reg_side(server);
    if (side)
        reg_side_flags_set(side, OBEX_FLAG_ATTACHED);
    RegLock lock;
    if (!rec->clients) {
        rec->clients = hashtab_new(k_clients_slots);
        if (!rec->clients)
            return nullptr;
        hashtab_flags(rec->clients, CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
    }
    // Keeps a server from being listed twice for one client, as reg_client_remove_server expects.
    // Repeated attachments are not counted: after two attaches, a single detach removes the
    // client.
    t_object *present = nullptr;
    if (hashtab_lookup(rec->clients, addr_key(client), &present) == 0) {
        if (g_kiv_debug)
            post("object_attach: object %p is already attached to object %p", static_cast<void *>(client),
                 static_cast<void *>(server));
    } else {
        hashtab_storeflags(rec->clients, addr_key(client), client,
                           CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
        client_add_server(client, server);
    }
    return server;
}
} // namespace

long object_detach(t_symbol *name_space, t_symbol *name, t_object *client)
{
    if (!client)
        return -1;
    return detach_from(reg_object_record(name_space, name), client);
}

namespace
{
long detach_from(t_reg_object *rec, t_object *client)
{
    // Gives -1 when there is no record or no client table, but 0 when the table exists and the
    // client was not in it. That case shows only in the debug post.
    if (!rec || !rec->object)
        return -1;
    t_object *server = rec->object;
    if (server == client) {
        object_obex_autostimulate_set(client, 0);
        return 0;
    }
    t_obex_side *side = reg_side(server);
    RegLock lock;
    if (!rec->clients) {
        if (side)
            reg_side_flags_clear(side, OBEX_FLAG_ATTACHED);
        return -1;
    }
    const bool was_there = hashtab_chuckkey(rec->clients, addr_key(client)) == 0;
    if (hashtab_getsize(rec->clients) == 0 && side)
        reg_side_flags_clear(side, OBEX_FLAG_ATTACHED);
    if (was_there)
        reg_client_remove_server(client, server);
    else if (g_kiv_debug)
        post("object_detach: object %p wasn't attached to object %p", static_cast<void *>(client),
             static_cast<void *>(server));
    return 0;
}
} // namespace

long object_attach_byptr(t_object *client, t_object *server)
{
    t_symbol *ns = nullptr, *name = nullptr;
    if (!server || object_findregisteredbyptr(&ns, &name, server) != 0) {
        error("object_attach_byptr: %s is not registered. trying to attach %s",
              object_classname(server)->name, object_classname(client)->name);
        return -1;
    }
    if (client)
        attach_to(record_of(server), client);
    return 0;
}

long object_attach_byptr_register(t_object *client, t_object *server, t_symbol *name_space)
{
    // A server that is already registered keeps its names, and name_space is ignored. Otherwise it
    // is registered under a fresh unique name first, so that record_of has a record to find.
    t_symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, server) != 0) {
        name = symbol_unique();
        ns = name_space;
        object_register(name_space, name, server);
    }
    if (client)
        attach_to(record_of(server), client);
    return 0;
}

long object_detach_byptr(t_object *client, t_object *server)
{
    // Returns 0 for a registered server whether or not client was attached to it. For that reason
    // object_obex_release watches attachcount rather than this result.
    t_symbol *ns = nullptr, *name = nullptr;
    if (!server || object_findregisteredbyptr(&ns, &name, server) != 0)
        return -1;
    if (client)
        detach_from(record_of(server), client);
    return 0;
}

// ---------------------------------------------------------------- subscribing

t_object *object_subscribe(t_symbol *name_space, t_symbol *name, t_symbol *classname, t_object *client)
{
    // Null does not always mean failure. When nothing is registered under the name yet, the record
    // is kept, and reg_subscriptions_registered attaches the client later if the class fits. Null
    // also answers a null client, a failed allocation and a repeated subscription, which leaves
    // the first record unchanged.
    if (!client)
        return nullptr;
    {
        // Covers the record only. The lock is released before the client is told of the
        // attachment, because its notify method may itself subscribe or unsubscribe.
        std::lock_guard<std::mutex> guard(s_subscriptions_lock);
        t_reg_object_subscription_entry *entry = subscription_entry(name_space, name, true);
        if (!entry || !entry->subscribers)
            return nullptr;
        t_object *present = nullptr;
        if (hashtab_lookup(entry->subscribers, addr_key(client), &present) == 0)
            return nullptr;
        t_reg_object_subscriber *s = subscriber_new(client, name_space, name, classname);
        if (!s)
            return nullptr;
        hashtab_store(entry->subscribers, addr_key(client), reinterpret_cast<t_object *>(s));
    }
    t_object *server = object_attach(name_space, name, client);
    if (!server)
        return nullptr;
    object_notify_specific(server, syms().subscribe_attach, server, client);
    return server;
}

long object_unsubscribe(t_symbol *name_space, t_symbol *name, t_symbol *, t_object *client)
{
    // The class argument is ignored, since a client has one subscription per name. A client that
    // only used object_attach has no record, so it gets -1 and stays attached; one that did both
    // loses the attachment along with the subscription.
    if (!client)
        return -1;
    {
        std::lock_guard<std::mutex> guard(s_subscriptions_lock);
        t_reg_object_subscription_entry *entry = subscription_entry(name_space, name, true);
        if (!entry || !entry->subscribers)
            return -1;
        if (hashtab_delete(entry->subscribers, addr_key(client)) != 0)
            return -1;
        if (hashtab_getsize(entry->subscribers) == 0)
            subscription_entry_drop(name_space, name);
    }
    object_detach(name_space, name, client);
    return 0;
}

// ---------------------------------------------------------------- notifying

long object_notify(t_object *obj, t_symbol *message, void *data)
{
    // Sends in a fixed order: to obj itself if it is attached to itself, then to its clients, then
    // through its box. The result is 0 even when nobody was listening.
    if (!obj || object_isnogood(obj))
        return -1;
    t_obex_side *side = reg_side(obj);
    if (!side)
        return 0;
    // Read once for both tests. If the attached flag is clear here and obj's own notify method
    // then attaches a first client, that client does not get this message.
    const t_atom_ulong flags = reg_side_flags(side);
    if (flags & OBEX_FLAG_AUTOSTIMULATE)
        call_notify(obj, side->regname, message, obj, data);
    if (flags & OBEX_FLAG_ATTACHED) {
        auto *rec = static_cast<t_reg_object *>(side->regentry);
        if (rec && rec->clients) {
            NotifyWalk walk{rec->name, message, obj, data};
            hashtab_funall(rec->clients, notify_client, &walk);
        }
    }
    t_kivclass *c = object_class(obj);
    // An object whose class has the box flag but not the UI flag repeats the message through its
    // box, and the box's clients see the box as sender. The last test keeps an object that is its
    // own box from recursing without end.
    if (c && (c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI) && side->box && side->box != obj)
        object_notify(side->box, message, data);
    return 0;
}

long object_notify_specific(t_object *server, t_symbol *message, void *data, t_object *client)
{
    // Attachment is neither needed nor checked, and the message does not go on to the box. A null
    // client gives 0, a null or bad server -1.
    if (!server || object_isnogood(server))
        return -1;
    t_obex_side *side = reg_side(server);
    if (!side || !client)
        return 0;
    call_notify(client, side->regname, message, server, data);
    return 0;
}

long object_obex_autostimulate_set(t_object *obj, long on)
{
    if (!obj || !object_obex_enforce(obj))
        return -1;
    t_obex_side *side = reg_side(obj);
    if (!side)
        return -1;
    if (on)
        reg_side_flags_set(side, OBEX_FLAG_AUTOSTIMULATE);
    else
        reg_side_flags_clear(side, OBEX_FLAG_AUTOSTIMULATE);
    return 0;
}

// ---------------------------------------------------------------- attribute lock

void mutex_object_init(void)
{
    // Repeated calls return here, but the test takes no lock. object_attr_lock comes through
    // std::call_once, so first callers on several threads register the class once.
    if (s_mutex_object_class)
        return;
    t_kivclass *c = class_new("mutex_object", as_method(mutex_object_make), as_method(mutex_object_free),
                              sizeof(t_mutex_object), nullptr, A_CANT, 0);
    class_register(syms().nobox, c);
    s_mutex_object_class = c;
}

t_object *mutex_object_new(long flags)
{
    return reinterpret_cast<t_object *>(mutex_object_make(flags));
}

namespace
{

t_mutex_object *attr_lock_of(t_object *obj, bool make)
{
    // The extension table makes its slot lists unguarded on first store, so
    // the lookup shares the creation lock rather than racing the store.
    std::lock_guard<std::mutex> guard(s_attr_lock_create);
    t_object *found = nullptr;
    if (object_obex_lookup(obj, syms().attr_lock, &found) == 0 && found)
        return reinterpret_cast<t_mutex_object *>(found);
    if (!make)
        return nullptr;
    t_mutex_object *m = mutex_object_make(2);
    if (!m)
        return nullptr;
    // A successful store is not enough: the mutex is used only if a look-up gives back the same
    // pointer. The flag value 0 is the one object_obex_store passes for owned values, so the mutex
    // is freed with the object's extension table.
    if (object_obex_storeflags(obj, syms().attr_lock, reinterpret_cast<t_object *>(m), 0) != 0 ||
        object_obex_lookup(obj, syms().attr_lock, &found) != 0 || found != reinterpret_cast<t_object *>(m)) {
        // the object cannot keep it: nothing would ever free it
        object_free(m);
        return nullptr;
    }
    return m;
}

} // namespace

long object_attr_lock(t_object *obj)
{
    std::call_once(s_attr_lock_once, [] {
        syms();
        mutex_object_init();
    });
    if (!obj)
        return -1;
    // The creation lock is released by the time this returns. The wait below is for this object's
    // mutex alone, so a thread held up here does not keep others from reaching theirs.
    t_mutex_object *m = attr_lock_of(obj, true);
    if (!m || !m->mutex)
        return -1;
    return systhread_mutex_lock(m->mutex);
}

long object_attr_unlock(t_object *obj)
{
    // An object that was never locked has no mutex; unlocking it gives -1 and does not create one.
    if (!obj)
        return -1;
    t_mutex_object *m = attr_lock_of(obj, false);
    if (!m || !m->mutex)
        return -1;
    return systhread_mutex_unlock(m->mutex);
}
