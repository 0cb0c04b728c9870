// File watchers shared by every patcher showing one file: one manager and
// one operating-system watch per file, many clients. Saving a file tells
// the other patchers using it at once, without waiting for the watch.
// Main thread: the kernel's watcher reports there and all lists change
// there.
#include "model/document/jpatcher_filewatch_internal.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_script.h"

#include "kiv_filewatcher.h"

#include <cstdio>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_manager_class = nullptr;
t_kivclass *s_client_class = nullptr;
t_hashtab *s_managers = nullptr;

// The key joins folder and file name, so path 3 with "a.json" gives "3-a.json"; a null name counts
// as empty. Managers are stored and found by this text alone.
t_symbol *key_of(int16_t path, const char *name)
{
    char key[768];
    std::snprintf(key, sizeof key, "%ld-%s", long(path), name ? name : "");
    return sym(key);
}

t_filewatchermanager *mgr(t_object *x)
{
    return reinterpret_cast<t_filewatchermanager *>(x);
}

t_filewatcherclient *cl(t_object *x)
{
    return reinterpret_cast<t_filewatcherclient *>(x);
}

// Guards the public calls against null, freed objects and objects of another class. Before the
// client class exists nothing passes.
bool is_client(t_object *x)
{
    return x && s_client_class && !object_isnogood(x) && object_class(x) == s_client_class;
}

bool listed(t_linklist *l, void *o)
{
    return l && linklist_objptr2index(l, o) >= 0;
}

// Takes the entry out without freeing it. A null list or an absent entry is fine, so callers need
// not know which list holds a client.
void chuck_from(t_linklist *l, void *o)
{
    if (!l)
        return;
    const long i = long(linklist_objptr2index(l, o));
    if (i >= 0)
        linklist_chuckindex(l, i);
}

// A copy of the list's pointers, so that a loop over it survives owners that add or free clients
// meanwhile.
std::vector<t_object *> members(t_linklist *l)
{
    std::vector<t_object *> out;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    for (t_atom_long i = 0; i < n; i++)
        out.push_back(static_cast<t_object *>(linklist_getindex(l, i)));
    return out;
}

// Also runs on a half-built manager when filewatchermanager_new fails, hence the null tests. The
// table entry goes only if it points to this very manager, so a failed one cannot remove another
// stored under the same key.
void manager_free(t_filewatchermanager *x)
{
    if (x->clients)
        object_free(x->clients);
    x->clients = nullptr;
    if (x->pending)
        object_free(x->pending);
    x->pending = nullptr;
    if (x->watcher) {
        if (x->started)
            filewatcher_stop(x->watcher);
        object_free(x->watcher);
    }
    x->watcher = nullptr;
    x->started = 0;
    if (s_managers && x->key) {
        t_object *held = nullptr;
        if (hashtab_lookup(s_managers, x->key, &held) == 0 && held == &x->ob)
            hashtab_chuckkey(s_managers, x->key);
    }
}

void manager_filechanged(t_filewatchermanager *x, char *, t_atom_long)
{
    filewatchermanager_notify(&x->ob);
}

// The one place an owner is told. The muted test here is what lets filewatcherclient_notifyothers
// leave out the client that caused the change.
void client_filechanged(t_filewatcherclient *x)
{
    if (!x->muted && x->owner && !object_isnogood(x->owner))
        object_method(x->owner, sym("filechanged"));
}

// The last client to leave frees the manager. While a pending list exists a notification is still
// using the manager, so freeing is left to the end of filewatchermanager_notify.
void client_free(t_filewatcherclient *x)
{
    t_filewatchermanager *m = x->manager;
    x->manager = nullptr;
    if (!m)
        return;
    chuck_from(m->clients, x);
    chuck_from(m->pending, x);
    if (!m->pending && (!m->clients || linklist_getsize(m->clients) == 0))
        object_free(&m->ob);
}

// Lists hold clients by reference: freeing a list never frees the clients in it.
t_linklist *ref_list()
{
    t_linklist *l = linklist_new();
    if (l)
        linklist_flags(l, CONTAINER_FLAG_REF);
    return l;
}

} // namespace

extern "C" {

void filewatchermanager_initclass(void)
{
    if (s_manager_class)
        return;
    t_kivclass *c = class_new("filewatchermanager", nullptr, jp_method(manager_free),
                              sizeof(t_filewatchermanager), nullptr, 0);
    class_addmethod(c, jp_method(manager_filechanged), "filechanged", A_CANT, 0);
    s_manager_class = c;
    s_managers = hashtab_new(0);
    if (s_managers)
        hashtab_flags(s_managers, CONTAINER_FLAG_REF);
}

void filewatcherclient_initclass(void)
{
    if (s_client_class)
        return;
    t_kivclass *c = class_new("filewatcherclient", nullptr, jp_method(client_free),
                              sizeof(t_filewatcherclient), nullptr, 0);
    class_addmethod(c, jp_method(client_filechanged), "filechanged", A_CANT, 0);
    s_client_class = c;
}

t_object *filewatchermanager_new(int16_t path, const char *name)
{
    filewatchermanager_initclass();
    if (!s_manager_class || !s_managers)
        return nullptr;
    auto *x = static_cast<t_filewatchermanager *>(object_alloc(s_manager_class));
    if (!x)
        return nullptr;
    // All fields are set before anything can fail, because object_free below runs manager_free on
    // them.
    x->watcher = nullptr;
    x->started = 0;
    x->pending = nullptr;
    x->key = key_of(path, name);
    x->clients = ref_list();
    x->watcher = filewatcher_new(&x->ob, path, name);
    if (!x->clients || !x->watcher) {
        object_free(&x->ob);
        return nullptr;
    }
    // Stored only when complete, and by reference: the table finds managers but does not keep them
    // alive.
    hashtab_storeflags(s_managers, x->key, &x->ob, CONTAINER_FLAG_REF);
    return &x->ob;
}

t_object *filewatchermanager_find(int16_t path, const char *name)
{
    t_object *m = nullptr;
    if (!s_managers || hashtab_lookup(s_managers, key_of(path, name), &m) != 0)
        return nullptr;
    return m;
}

long filewatchermanager_clientcount(t_object *manager)
{
    return manager && mgr(manager)->clients ? long(linklist_getsize(mgr(manager)->clients)) : 0;
}

// Example: A and B are clients, and A's reload frees B and makes C. The copied list is A, B; B is
// skipped as no longer listed, and C waits in the pending list, untold, until the loop ends. The
// clients are then A and C.
void filewatchermanager_notify(t_object *manager)
{
    if (!manager || object_isnogood(manager))
        return;
    t_filewatchermanager *x = mgr(manager);
    // A notification inside one (an owner that saves while it reloads)
    // tells the clients without a second pending list.
    const bool outer = !x->pending;
    if (outer) {
        x->pending = ref_list();
        if (!x->pending)
            return;
    }
    for (t_object *c : members(x->clients)) {
        // A client freed by an earlier owner's reload is no longer listed.
        if (listed(x->clients, c))
            client_filechanged(cl(c));
    }
    if (!outer)
        return;
    // Clients made during the loop join the regular list only now; each call also takes its client
    // off the pending list.
    for (t_object *c : members(x->pending))
        filewatcherclient_appendclient(c);
    t_linklist *pending = x->pending;
    x->pending = nullptr;
    object_free(pending);
    // client_free held back while the pending list existed, so a manager that lost its last client
    // during the loop is freed here.
    if (!x->clients || linklist_getsize(x->clients) == 0)
        object_free(manager);
}

void filewatcherclient_appendclient(t_object *client)
{
    if (!is_client(client) || !cl(client)->manager)
        return;
    t_filewatchermanager *m = cl(client)->manager;
    chuck_from(m->pending, client);
    if (m->clients && !listed(m->clients, client))
        linklist_append(m->clients, client);
}

// Clients of the same file share one manager, made by the first. If none can be made the client is
// still returned, with a null manager; starting it then gives -1 and stopping it 0.
t_object *filewatcherclient_new(t_object *owner, int16_t path, const char *name)
{
    filewatcherclient_initclass();
    if (!s_client_class)
        return nullptr;
    auto *x = static_cast<t_filewatcherclient *>(object_alloc(s_client_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->muted = 0;
    t_object *m = filewatchermanager_find(path, name);
    if (!m)
        m = filewatchermanager_new(path, name);
    x->manager = m ? mgr(m) : nullptr;
    if (x->manager) {
        // During a notification the new client goes to the pending list, so it is not told of the
        // change that led to its making.
        t_linklist *to = x->manager->pending ? x->manager->pending : x->manager->clients;
        linklist_append(to, x);
    }
    return &x->ob;
}

// The watch belongs to the manager: when another client has already started it, this returns 0
// without a second start.
t_kiv_err filewatcherclient_start(t_object *client)
{
    if (!is_client(client) || !cl(client)->manager)
        return -1;
    t_filewatchermanager *m = cl(client)->manager;
    if (m->started)
        return 0;
    if (filewatcher_start(m->watcher) != 0)
        return -1;
    m->started = 1;
    return 0;
}

// Stops the watch the manager holds for the file, so filewatcherclient_watching then gives 0 for
// its other clients too.
long filewatcherclient_stop(t_object *client)
{
    if (!is_client(client) || !cl(client)->manager || !cl(client)->manager->started)
        return 0;
    filewatcher_stop(cl(client)->manager->watcher);
    cl(client)->manager->started = 0;
    return 1;
}

long filewatcherclient_watching(t_object *client)
{
    return is_client(client) && cl(client)->manager && cl(client)->manager->started;
}

t_object *filewatcherclient_getmanager(t_object *client)
{
    return is_client(client) && cl(client)->manager ? &cl(client)->manager->ob : nullptr;
}

void filewatcherclient_notifyothers(t_object *client)
{
    if (!is_client(client) || !cl(client)->manager)
        return;
    t_filewatcherclient *x = cl(client);
    x->muted = 1;
    filewatchermanager_notify(&x->manager->ob);
    // Only the client's own owner frees it, and a muted client tells its
    // owner nothing: it is still there to be unmuted.
    x->muted = 0;
}

} // extern "C"
