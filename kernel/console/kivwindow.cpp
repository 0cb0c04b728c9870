// The console object. Posting threads make rows and put them in the ring;
// everything else (the store, the pending row of the flag protocol, the
// filter tables, the notices) belongs to the main thread.
#include "kernel/console/kivwindow.h"

#include "kernel/console/msg_stack.h"
#include "kernel/console/postseams.h"

#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

// Lives in memory from object_alloc, so no constructor runs: make sets the fields by hand. The
// containers are pointers that kivwindow_free deletes. Posting threads touch the queue, the
// atomics and the queue elements; the rest is used without a lock and relies on staying on one
// thread.
struct t_kivwindow {
    t_object ob;
    // Owns its rows: kivwindow_clear, kivwindow_delete and kivwindow_free release them with
    // postrow_free, so a row pointer handed to a client is good only until one of these runs.
    std::vector<Postrow *> *rows;
    Postqueue *queue;
    // Set when make built the ring itself. The process-wide console borrows the ring of
    // postqueue_console(), which kivwindow_free must leave alone.
    bool ownsqueue;
    bool echo; // the process-wide console shows stored rows on standard error
    t_qelem *rowelem;
    t_qelem *noticeelem;
    t_qelem *overflowelem;
    // The debugger's nested loop runs only the system queue: while it holds
    // the program, rows travel through this element instead.
    t_object *traceelem;
    // Opened by the first dropped row and closed by kivwindow_takeoverflow. While it is set,
    // further drops neither replace overflowobject nor set the overflow element again.
    std::atomic<bool> overflowed;
    std::atomic<t_object *> overflowobject;
    t_object *loop;
    // The line in progress. Until its stored mark is set it belongs to this field alone; after
    // that the same pointer is also in rows, and the row must be freed once only.
    Postrow *pending;
    std::unordered_map<t_symbol *, long> *classes;
    std::unordered_set<t_object *> *patchers;
    std::unordered_set<t_object *> *objects;
    std::unordered_map<t_object *, long> *devices;
    // Raised by posting threads before the row reaches the ring, so it also counts rows the ring
    // then refuses.
    std::atomic<int64_t> errorcount;
    // Row and error counts as of the last update notice; kivwindow_pvqfn compares against them to
    // decide whether to tell clients and with which value.
    int64_t lastrows;
    int64_t lasterrors;
};

namespace
{

t_kivclass *s_class = nullptr;
// Published with release order once the console is fully set up, so a thread that loads it with
// acquire order sees every field make filled in.
std::atomic<t_kivwindow *> s_instance{nullptr};
std::once_flag s_init_once;

// Objects that posted and were not freed since. Posting threads enter
// objects; the main thread hears of frees. One lock for both.
std::mutex s_referents_lock;
// Allocated once and not deleted, so threads still posting while static objects are destroyed find
// a valid table. Callers must hold s_referents_lock for as long as they use the reference.
std::unordered_set<t_object *> &referents()
{
    static auto *s = new std::unordered_set<t_object *>;
    return *s;
}

// Data argument shared by the "add" and "clear" notices. A client that wrote to it would change
// what later notices carry.
long s_zero_words[2] = {0, 0};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// write may take only part of the line, so the loop advances by what was accepted. An interrupted
// call is repeated; any other error drops the remainder without a report, since reporting it would
// need another post.
void write_stderr(const std::string &line)
{
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += static_cast<size_t>(n);
        left -= static_cast<size_t>(n);
    }
}

// A row with refname "foo" and text "bar" gives "foo: bar" and a line feed; without a refname the
// ": " goes too. Null text counts as empty, so each row still yields a line.
void append_rowtext(std::string &out, const Postrow *row)
{
    const char *name = postrow_refnametext(row);
    if (name[0]) {
        out += name;
        out += ": ";
    }
    out += row->text ? row->text : "";
    out += '\n';
}

// Looks the object up without entering it. Only the address is compared, so a pointer to a freed
// object can be asked about without being read.
bool alive(t_object *x)
{
    return kivwindow_getlivereference(x, 0) != nullptr;
}

// The tables take in only rows with a class name whose object is still in the referent table,
// because the patcher lookup needs an object that exists.
void hash_row(t_kivwindow *x, Postrow *row)
{
    if (!row->classname || !alive(row->object))
        return;
    (*x->classes)[row->classname] += 1;
    if (t_object *patcher = postseam_patcher(row->object)) {
        // A patcher is entered once, and only when it has a name. Attaching to it makes its "free"
        // notice reach m_notify, which takes the pointer out of the set again.
        if (postseam_patchername(patcher) && !x->patchers->count(patcher)) {
            object_attach_byptr_register(&x->ob, patcher, sym("nobox"));
            x->patchers->insert(patcher);
        }
    }
    x->objects->insert(row->object);
    if (row->device)
        (*x->devices)[row->device] += 1;
}

// Must run before the row is freed, as it reads the row's class name, object and device.
void unhash_row(t_kivwindow *x, Postrow *row)
{
    if (!row->classname || !alive(row->object))
        return;
    auto c = x->classes->find(row->classname);
    // A count of 2 drops to 1 and stays; a count of 1 drops to 0 and the entry goes.
    // kivwindow_tables and kivwindow_hasdevice rely on this, as they look at the keys and not at
    // the counts.
    if (c != x->classes->end() && --c->second <= 0)
        x->classes->erase(c);
    if (row->device) {
        auto d = x->devices->find(row->device);
        if (d != x->devices->end() && --d->second <= 0)
            x->devices->erase(d);
    }
}

void store_row(t_kivwindow *x, Postrow *row)
{
    // Marked before it enters the store, so that close_pending and the 0x04 case of add_rows do
    // not store the same row twice.
    row->stored = 1;
    x->rows->push_back(row);
    hash_row(x, row);
    // Until a console window shows the store, the process-wide console shows
    // its rows on standard error, unless the mirror already logged them there.
    if (x->echo && !g_kiv_mirrortoconsole) {
        std::string line;
        append_rowtext(line, row);
        write_stderr(line);
    }
}

// Closes the pending row with r's text. The store changed only when the
// pending row was not stored yet.
bool close_pending(t_kivwindow *x, Postrow *r)
{
    Postrow *p = x->pending;
    // r is used up here: its text moves to the end of the pending row and r is freed, so the
    // caller must not touch it afterwards.
    postrow_appendtext(p, r->text);
    postrow_free(r);
    x->pending = nullptr;
    if (!p->stored) {
        store_row(x, p);
        return true;
    }
    return false;
}

// The flag protocol: rows that end, continue, show or take over the line
// in progress. True when the store changed.
bool add_rows(t_kivwindow *x, const std::vector<Postrow *> &rows)
{
    bool changed = false;
    for (Postrow *r : rows) {
        if (!r)
            continue;
        const unsigned f = r->flags;
        Postrow *p = x->pending;
        // Bit 0x01 is tested first and ends the line, so the other bits of such a row have no
        // effect. With no line in progress the row is stored as a line of its own.
        if (f & 0x01) {
            if (p)
                changed |= close_pending(x, r);
            else {
                store_row(x, r);
                changed = true;
            }
            continue;
        }
        // Bit 0x08 closes the line in progress when the row comes from another object. Both sides
        // go through the live table, so objects no longer in it compare as null and count as the
        // same poster.
        if ((f & 0x08) && p && kivwindow_getlivereference(r->object, 0) != kivwindow_getlivereference(p->object, 0)) {
            changed |= close_pending(x, r);
            continue;
        }
        // Tells whether the 0x02 branch has already dealt with r, either by making it the pending
        // row or by appending and freeing it. Without it the last step would free the pending row
        // or free r twice.
        bool kept = false;
        // Rows "ab" with 0x06, "cd" with 0x02 and "ef" with 0x01 make one stored row: "ab" becomes
        // pending and is stored at once, "cd" makes it "abcd", and "ef" closes it as "abcdef".
        if (f & 0x02) {
            if (p) {
                postrow_appendtext(p, r->text);
                postrow_free(r);
                changed = true;
            } else
                x->pending = r;
            kept = true;
        }
        // Read again because the branch above may just have made r the pending row, which bit 0x04
        // then has to store.
        p = x->pending;
        if (f & 0x04) {
            if (p && !p->stored) {
                store_row(x, p);
                changed = true;
            }
        }
        if (!kept)
            postrow_free(r);
    }
    return changed;
}

// Called from any posting thread, so it only sets queue elements; the rows move later, when the
// element's function runs kivwindow_qfn.
void request_transfer(t_kivwindow *x)
{
    if (g_kiv_trace && x->traceelem) {
        sysqelem_set(reinterpret_cast<t_sysqelem *>(x->traceelem));
        return;
    }
    qelem_set(x->rowelem);
    qelem_set(x->noticeelem);
}

void run_rows(void *x)
{
    kivwindow_qfn(static_cast<t_kivwindow *>(x));
}
void run_notice(void *x)
{
    kivwindow_pvqfn(static_cast<t_kivwindow *>(x));
}
void run_overflow(void *x)
{
    kivwindow_notifyoverflow(static_cast<t_kivwindow *>(x));
}

// Casts by way of void (*)(), the generic form compilers accept between function pointer types.
// The function must still be called with its real signature.
template <class F> method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// ---------------------------------------------------------------- messages

void m_getsize(t_kivwindow *x, long *count)
{
    if (count)
        *count = kivwindow_getsize(x);
}

void m_getdata(t_kivwindow *x, long index, void **row, t_object **obj, t_object **context, char **refname,
               char **text, long *kind)
{
    kivwindow_getdata(x, index, row, obj, context, refname, text, kind);
}

void m_clear(t_kivwindow *x)
{
    kivwindow_clear(x);
}

void m_getalltext(t_kivwindow *x, char **handle)
{
    if (!handle)
        return;
    // One byte more than the text for the closing zero: an empty store gives a handle of 1 byte,
    // and one row of "foo" and "bar" gives 9 characters in 10 bytes.
    const std::string all = kivwindow_gettext(*x->rows);
    const long size = static_cast<long>(all.size() + 1);
    // The caller's handle keeps its identity; only the block it holds moves.
    if (sysmem_resizehandle(handle, size) != 0 || sysmem_handlesize(handle) != size)
        return;
    std::memcpy(*handle, all.c_str(), static_cast<size_t>(size));
}

// Hears of each object this console is attached to. On "free" the pointer leaves the patcher set
// and the referent table, after which lookups of that address answer null.
void m_notify(t_kivwindow *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (msg != sym("free") || !sender)
        return;
    x->patchers->erase(sender);
    kivwindow_clearlivereference(sender);
}

void *kivwindow_classnew(t_symbol *, long, t_atom *)
{
    return kivwindow_new();
}

void register_class()
{
    // Only a class registered already: looking the name up on disk posts
    // when nothing is found (a standalone says so), and a post needs this
    // class.
    if (t_kivclass *existing = class_getifloaded(sym("nobox"), sym("kivwindow"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("kivwindow", as_method(kivwindow_classnew), as_method(kivwindow_free),
                              sizeof(t_kivwindow), nullptr, A_GIMME, 0);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, as_method(m_getdata), "getdata", A_CANT, 0);
    class_addmethod(c, as_method(m_clear), "clear", A_CANT, 0);
    class_addmethod(c, as_method(m_getalltext), "getalltext", A_CANT, 0);
    postseam_addloopattribute(c, offsetof(t_kivwindow, loop));
    class_register(sym("nobox"), c);
    s_class = c;
}

t_kivwindow *make(Postqueue *ring)
{
    // Registration happens on the first make, which kivwindow_initclass runs under its once flag;
    // kivwindow_new passes through there first, so s_class is set by the time it calls make.
    if (!s_class)
        register_class();
    auto *x = static_cast<t_kivwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->rows = new std::vector<Postrow *>;
    x->ownsqueue = ring == nullptr;
    x->queue = ring ? ring : new Postqueue(static_cast<int>(postqueue_setqueuesize(-1)));
    x->echo = false;
    x->rowelem = qelem_new(x, as_method(run_rows));
    x->noticeelem = qelem_new(x, as_method(run_notice));
    x->overflowelem = qelem_new(x, as_method(run_overflow));
    sysqelem_initclass();
    x->traceelem = static_cast<t_object *>(
        object_new(sym("nobox"), sym("sysqelem"), x, as_method(run_rows), nullptr, nullptr));
    // The memory came from object_alloc and holds no constructed objects, so the atomics are built
    // in place before any thread can reach the console.
    new (&x->overflowed) std::atomic<bool>(false);
    new (&x->overflowobject) std::atomic<t_object *>(nullptr);
    new (&x->errorcount) std::atomic<int64_t>(0);
    x->loop = nullptr;
    x->pending = nullptr;
    x->classes = new std::unordered_map<t_symbol *, long>;
    x->patchers = new std::unordered_set<t_object *>;
    x->objects = new std::unordered_set<t_object *>;
    x->devices = new std::unordered_map<t_object *, long>;
    x->lastrows = x->lasterrors = 0;
    return x;
}

} // namespace

extern "C" {

t_kivwindow *kivwindow_new(void)
{
    kivwindow_initclass();
    return make(nullptr);
}

void kivwindow_free(t_kivwindow *x)
{
    // A null rows pointer marks a console that was not set up or is already torn down, so a second
    // call does nothing.
    if (!x || !x->rows)
        return;
    // The elements go before the store, because their functions take this console as argument and
    // read its rows and ring.
    for (t_qelem *q : {x->rowelem, x->noticeelem, x->overflowelem})
        if (q)
            qelem_free(q);
    if (x->traceelem)
        object_free(x->traceelem);
    x->traceelem = nullptr;
    for (Postrow *r : *x->rows)
        postrow_free(r);
    if (x->pending && !x->pending->stored)
        postrow_free(x->pending);
    delete x->rows;
    x->rows = nullptr;
    if (x->ownsqueue)
        delete x->queue;
    delete x->classes;
    delete x->patchers;
    delete x->objects;
    delete x->devices;
}

void kivwindow_initclass(void)
{
    // Threads arriving together wait here until one has built the console. Nothing inside may
    // post: a post asks for kivwindow_instance, finds null and would enter the same once flag
    // again on the same thread, which blocks forever.
    std::call_once(s_init_once, [] {
        register_class();
        t_kivwindow *x = make(&postqueue_console());
        if (!x)
            return;
        // Set after make, so private consoles from kivwindow_new keep false and do not write their
        // rows to standard error.
        x->echo = true;
        sym("__kivwindow__")->thing = &x->ob;
        object_register_unique(sym("nobox"), sym("kivwindow"), &x->ob);
        sym("now");
        sym("kivwindow_posttext");
        // Stored last, after the symbol and the registration are in place. If make fails the
        // pointer stays null, the once flag is used up and later posts return at the null test in
        // kivwindow_poststring.
        s_instance.store(x, std::memory_order_release);
    });
}

t_kivwindow *kivwindow_instance(void)
{
    t_kivwindow *x = s_instance.load(std::memory_order_acquire);
    if (!x) {
        kivwindow_initclass();
        x = s_instance.load(std::memory_order_acquire);
    }
    return x;
}

void kivwindow_shutdown(void)
{
    // Threads may post until the process ends; the instance stays, its
    // store is emptied.
    if (t_kivwindow *x = s_instance.load())
        kivwindow_clear(x);
}

void kivwindow_poststring(t_kivwindow *x, t_object *poster, long kind, long flags, char *text)
{
    if (!x)
        return;
    char empty[1] = {'\0'};
    if (!text)
        text = empty;
    t_object *shown = poster;
    t_atom_long tag = 0;
    // A forwarded post is shown under the object and tag that postseam_info supplies, and as a
    // plain post, so it does not raise the error count.
    if (kind == POST_LEVEL_FORWARD) {
        postseam_info(poster, &shown, &tag);
        kind = POST_LEVEL_POST;
    } else if (kind != POST_LEVEL_POST)
        x->errorcount.fetch_add(1, std::memory_order_relaxed);

    Postrow *row = postrow_new(shown, kind, flags, text, tag, x->loop);
    if (!row)
        return;
    // A true result means that the ring refused the row, which then still belongs to this thread
    // and is freed here. Its object is read first, because the overflow notice needs it.
    if (x->queue->enqueue(&row, 1)) {
        t_object *first = row->object;
        postrow_free(row);
        // exchange lets one thread through per episode: of 500 dropped rows only the first records
        // its object and sets the element, so the user gets one notice.
        if (!x->overflowed.exchange(true)) {
            x->overflowobject.store(first);
            qelem_set(x->overflowelem);
        }
    }
    request_transfer(x);
}

// Rows of one pass give at most one "add" notice, however many were stored. The return value
// counts what left the ring, including rows that were merged or freed.
long kivwindow_qfn(t_kivwindow *x)
{
    std::vector<Postrow *> rows;
    long n = x->queue->dequeue(rows, static_cast<int>(postqueue_setchunksize(-1)));
    if (n <= 0)
        return 0;
    if (add_rows(x, rows))
        object_notify(&x->ob, sym("add"), s_zero_words);
    // One chunk per pass, so that a flood cannot hold the main thread.
    if (x->queue->ready() > 0)
        request_transfer(x);
    return n;
}

// Sends 1 when only the row count changed and -1 when the error count changed too; kivwindow_clear
// sends 0. With 10 rows and 3 errors last time, 12 rows and 4 errors send -1.
void kivwindow_pvqfn(t_kivwindow *x)
{
    const int64_t count = static_cast<int64_t>(x->rows->size());
    if (count == x->lastrows)
        return;
    x->lastrows = count;
    long change = 1;
    const int64_t errors = x->errorcount.load(std::memory_order_relaxed);
    if (errors != x->lasterrors) {
        x->lasterrors = errors;
        change = -1;
    }
    object_notify(&x->ob, sym("kivwindow_updated"), reinterpret_cast<void *>(change));
}

bool kivwindow_overflowed(t_kivwindow *x)
{
    return x && x->overflowed.load();
}

// The exchange hands the object out once, so a second call gets null. The result is whether an
// episode was open, which can be true with a null object.
bool kivwindow_takeoverflow(t_kivwindow *x, t_object **first)
{
    bool was = x->overflowed.load();
    t_object *o = x->overflowobject.exchange(nullptr);
    x->overflowed.store(false);
    if (first)
        *first = o;
    return was;
}

void kivwindow_notifyoverflow(t_kivwindow *x)
{
    t_object *first = nullptr;
    // The episode is closed before anything is posted, so if the notice below overflows the ring
    // as well, that counts as a new episode.
    kivwindow_takeoverflow(x, &first);
    // With no object, or one freed since, the episode ends without a message, as the error is
    // posted in that object's name.
    if (!first || !alive(first))
        return;
    // The message names the default size, whatever size the ring has now.
    char text[POST_LINE_SIZE];
    std::snprintf(text, sizeof(text),
                  postseam_translate("Too many lines (more than %ld) were posted to the Kiv Console at once; "
                                     "output truncated."),
                  static_cast<long>(POSTQUEUE_DEFAULT_SIZE));
    object_error_obtrusive(first, "%s", text);
}

long kivwindow_getsize(t_kivwindow *x)
{
    return x ? static_cast<long>(x->rows->size()) : 0;
}

void kivwindow_getdata(t_kivwindow *x, long index, void **row, t_object **obj, t_object **context, char **refname,
                       char **text, long *kind)
{
    if (!x || index < 0 || index >= static_cast<long>(x->rows->size())) {
        if (obj)
            *obj = nullptr;
        return;
    }
    Postrow *r = (*x->rows)[static_cast<size_t>(index)];
    if (row)
        *row = r;
    if (obj)
        *obj = kivwindow_getlivereference(r->object, 0);
    if (context)
        *context = r->context;
    // The const is cast away to fit the message's signature; the text still belongs to the row and
    // its refname, so callers must not write to it.
    if (refname)
        *refname = const_cast<char *>(postrow_refnametext(r));
    if (text)
        *text = r->text;
    if (kind)
        *kind = r->kind;
}

void kivwindow_clear(t_kivwindow *x)
{
    if (!x)
        return;
    for (Postrow *r : *x->rows)
        postrow_free(r);
    x->rows->clear();
    if (x->pending && !x->pending->stored)
        postrow_free(x->pending);
    x->pending = nullptr;
    // Counts and remembered counts return to zero together; otherwise kivwindow_pvqfn would
    // compare the next rows with figures from before the clear.
    x->errorcount.store(0);
    x->lastrows = x->lasterrors = 0;
    object_notify(&x->ob, sym("kivwindow_updated"), nullptr);
    object_notify(&x->ob, sym("clear"), s_zero_words);
}

// Rows are matched by address against the store before they are read, so a pointer that is not
// stored is skipped and one listed twice is freed once. Each row is searched from the front.
void kivwindow_delete(t_kivwindow *x, const std::vector<Postrow *> &rows)
{
    if (!x)
        return;
    for (Postrow *r : rows) {
        for (auto it = x->rows->begin(); it != x->rows->end(); ++it) {
            if (*it != r)
                continue;
            // Erasing makes the iterator invalid, so the loop must leave by the break below and
            // not step on.
            x->rows->erase(it);
            unhash_row(x, r);
            if (x->pending == r)
                x->pending = nullptr;
            postrow_free(r);
            break;
        }
    }
    object_notify(&x->ob, sym("clear"), s_zero_words);
}

int64_t kivwindow_errorcount(t_kivwindow *x)
{
    return x ? x->errorcount.load() : 0;
}

long kivwindow_classcount(t_kivwindow *x, t_symbol *classname)
{
    auto it = x->classes->find(classname);
    return it == x->classes->end() ? 0 : it->second;
}

bool kivwindow_hasobject(t_kivwindow *x, t_object *o)
{
    return x->objects->count(o) != 0;
}

bool kivwindow_haspatcher(t_kivwindow *x, t_object *patcher)
{
    return x->patchers->count(patcher) != 0;
}

// Class names are added to whatever the vector holds, while patchers and objects replace its
// contents. Null vectors are skipped.
void kivwindow_tables(t_kivwindow *x, std::vector<t_symbol *> *classes, std::vector<t_object *> *patchers,
                      std::vector<t_object *> *objects)
{
    if (!x)
        return;
    if (classes)
        for (const auto &c : *x->classes)
            classes->push_back(c.first);
    if (patchers)
        patchers->assign(x->patchers->begin(), x->patchers->end());
    if (objects)
        objects->assign(x->objects->begin(), x->objects->end());
}

bool kivwindow_hasdevice(t_kivwindow *x, t_object *device)
{
    return x->devices->count(device) != 0;
}

Postqueue &kivwindow_queue(t_kivwindow *x)
{
    return *x->queue;
}

void kivwindow_attach(t_object *patcherview)
{
    if (patcherview)
        object_attach_byptr_register(patcherview, &kivwindow_instance()->ob, sym("nobox"));
}

// Does not create the console: without an instance nothing can be attached to it.
void kivwindow_detach(t_object *patcherview)
{
    if (patcherview && s_instance.load())
        object_detach_byptr(patcherview, &s_instance.load()->ob);
}

t_object *kivwindow_getlivereference(t_object *x, long enter)
{
    if (!x)
        return nullptr;
    {
        // The lock covers only the table. It is released before the attach below, because the
        // mutex is not recursive and a call back into this function from there would block.
        std::lock_guard<std::mutex> lock(s_referents_lock);
        if (referents().count(x))
            return x;
        // An object is checked once, when it is entered. After that its presence in the table
        // vouches for it until clearlivereference removes it.
        if (!enter || object_isnogood(x))
            return nullptr;
        referents().insert(x);
    }
    // The console hears of the object's free and drops it from the table.
    if (t_kivwindow *console = s_instance.load(std::memory_order_acquire); console && &console->ob != x)
        object_attach_byptr_register(&console->ob, x, sym("nobox"));
    return x;
}

void kivwindow_clearlivereference(t_object *x)
{
    std::lock_guard<std::mutex> lock(s_referents_lock);
    referents().erase(x);
}

// The text is trimmed in place, so the caller's buffer must be writable; the local empty buffer
// stands in for null. Only the error and post levels go on to postseam_dispatch, while every kind
// is sent to the console.
void object_poststring(t_object *x, long kind, long flags, char *text)
{
    char empty[1] = {'\0'};
    if (!text)
        text = empty;
    postrow_trimlineends(text);
    t_symbol *refname = postrow_refname(x);
    kivwindow_poststring(kivwindow_instance(), x, kind, flags, text);
    if (g_kiv_mirrortoconsole)
        cpost("%s\n", text);
    if (kind == POST_LEVEL_ERROR || kind == POST_LEVEL_POST)
        postseam_dispatch(kind, x, refname && refname->name ? refname->name : "", text);
}

void object_consolepurge(t_object *) {}

} // extern "C"

std::string kivwindow_gettext(const std::vector<Postrow *> &rows)
{
    std::string out;
    for (const Postrow *r : rows)
        if (r)
            append_rowtext(out, r);
    return out;
}
