// The MIDI layer: drivers, the two port lists and the input ring.
//
// Driver threads and the scheduler's poll meet at the ring, under the global
// scheduler's clock mutex (the one that guards the clock list), so a ring
// that grows while the poll reads it is never seen half copied. Everything
// else runs on the main thread.
#include "media/miditime/media.h"
#include "media/miditime/sysmidi_internal.h"

#include "kernel/files/path_internal.h"
#include "kernel/seams/app_services.h"
#include "kiv_midi.h"
#include "kernel/platform/mididriver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

namespace media
{
namespace
{

// Every packet in the ring is this many header bytes followed directly by its data, without
// padding; the walk in sysmidi_deletemarked relies on that.
constexpr t_atom_long k_header = 32;
// The starting size only: ring_reserve doubles it when a packet does not fit, and it does not
// shrink again.
constexpr t_atom_long k_initial_capacity = 8192;
constexpr unsigned char k_nowflag = 128;

// The header as it lies in the ring.
struct t_ringheader {
    t_midiportinfo *port;
    uint64_t flags;
    int64_t length;
    double time;
};
// The header is copied to and from the ring as k_header raw bytes, so a field that changes its
// size must fail the build here.
static_assert(sizeof(t_ringheader) == k_header);

// The one layer object. The ring's fields are changed with RingLock held; the lists and the port
// records in them belong to the layer and are released in sysmidi_free.
struct t_sysmidi {
    t_object ob;
    unsigned char *ring; // capacity bytes
    t_atom_long capacity;
    // The write position is not stored: it is readpos plus ready, wrapped at the capacity.
    t_atom_long readpos;
    // Counts bytes, headers included, not packets.
    std::atomic<t_atom_long> ready; // read by the timer thread without the lock
    std::vector<t_object *> *drivers;
    std::vector<t_midiportinfo *> *ports[2]; // [0] outputs, [1] inputs
    int16_t portsopened;
};

t_kivclass *s_class = nullptr;
t_sysmidi *s_instance = nullptr;
std::atomic<t_atom_long> s_nextid{1};
// Drivers found that declined to run on this machine, this start.
long s_declined = 0;
// How many output ports have mapping switched on. sysmidi_mappingenable and sysmidi_deletemarked
// keep it in step, so that sysmidi_has_outgoing_mapping need not walk the list.
long s_mappedoutputs = 0;
// The lock of the ring before the scheduler exists.
std::mutex s_fallback;

bool debugging()
{
    // The environment is looked at once, on the first call; setting the variable later has no
    // effect.
    static const bool on = std::getenv("KIV_MIDI_DEBUG") != nullptr;
    return on;
}

// Any nonzero direction means inputs. The instance must exist, so the public functions test
// s_instance before they come here.
std::vector<t_midiportinfo *> &list(long isinput)
{
    return *s_instance->ports[isinput ? 1 : 0];
}

// ---------------------------------------------------------------- the ring

class RingLock
{
  public:
    // The mutex is picked once and remembered. If the global scheduler appeared while the lock was
    // held, the destructor would otherwise release a different mutex from the one taken.
    RingLock() : m(scheduler_get_clock_mutex(scheduler_getglobal()))
    {
        if (m)
            systhread_mutex_lock(m);
        else
            s_fallback.lock();
    }
    ~RingLock()
    {
        if (m)
            systhread_mutex_unlock(m);
        else
            s_fallback.unlock();
    }
    RingLock(const RingLock &) = delete;
    RingLock &operator=(const RingLock &) = delete;

  private:
    t_systhread_mutex m;
};

// Call it with the lock held and the room reserved by ring_reserve; it does not check for space
// and would overwrite unread bytes.
void ring_write(t_sysmidi *x, const void *src, t_atom_long n)
{
    const t_atom_long w = (x->readpos + x->ready.load(std::memory_order_relaxed)) % x->capacity;
    // Data that crosses the end is split. With a capacity of 8192, a write position of 8180 and 32
    // bytes, 12 go to the end and 20 to the start.
    const t_atom_long first = std::min(n, x->capacity - w);
    std::memcpy(x->ring + w, src, size_t(first));
    if (n > first)
        std::memcpy(x->ring, static_cast<const unsigned char *>(src) + first, size_t(n - first));
    // Raised only after the bytes are in place; the release pairs with the acquire in
    // sysmidi_haspacket, which reads the count without the lock.
    x->ready.fetch_add(n, std::memory_order_release);
}

// Takes n bytes off the ring, with the lock held and at least n ready. A null dst drops them,
// which keeps the ring aligned to the next header.
void ring_read(t_sysmidi *x, void *dst, t_atom_long n)
{
    const t_atom_long first = std::min(n, x->capacity - x->readpos);
    if (dst) {
        std::memcpy(dst, x->ring + x->readpos, size_t(first));
        if (n > first)
            std::memcpy(static_cast<unsigned char *>(dst) + first, x->ring, size_t(n - first));
    }
    x->readpos = (x->readpos + n) % x->capacity;
    x->ready.fetch_sub(n, std::memory_order_release);
}

// Doubles the capacity until the packet fits beside the ready bytes and the
// one byte the ring keeps empty; the ready bytes move over in order.
bool ring_reserve(t_sysmidi *x, t_atom_long need)
{
    const t_atom_long ready = x->ready.load(std::memory_order_relaxed);
    t_atom_long capacity = x->capacity;
    // With 8000 bytes ready in 8192, 191 are free; a packet needing 232 doubles the capacity to
    // 16384.
    while (capacity - ready - 1 < need)
        capacity *= 2;
    if (capacity == x->capacity)
        return true;
    // The old ring is given up only once the new one exists, so a failed allocation loses just the
    // new packet.
    auto *bytes = static_cast<unsigned char *>(sysmem_newptr(long(capacity)));
    if (!bytes)
        return false;
    const t_atom_long first = std::min(ready, x->capacity - x->readpos);
    std::memcpy(bytes, x->ring + x->readpos, size_t(first));
    std::memcpy(bytes + first, x->ring, size_t(ready - first));
    sysmem_freeptr(x->ring);
    x->ring = bytes;
    x->capacity = capacity;
    // The ready bytes now start at 0. Their count has not changed, so ready needs no update.
    x->readpos = 0;
    return true;
}

// ---------------------------------------------------------------- lookups

t_object *driver_named(t_symbol *name)
{
    // Driver names compare without regard to case, while port names are matched as exact symbols.
    for (t_object *d : *s_instance->drivers)
        if (strcasecmp(reinterpret_cast<t_sysmididriver *>(d)->name->name, name->name) == 0)
            return d;
    return nullptr;
}

t_symbol *driver_name(t_midiportinfo *p)
{
    return p->driver ? reinterpret_cast<t_sysmididriver *>(p->driver)->name : gensym("");
}

// Any symbol other than "innum" counts as the output direction, not only "outnum".
long direction_of(t_symbol *s)
{
    return s == gensym("innum") ? 1 : 0;
}

bool letter_taken(long letter, long isinput)
{
    for (t_midiportinfo *p : list(isinput))
        if (p->abbrev == letter)
            return true;
    return false;
}

// The offset is kept twice, in the port record and in the input record that received packets refer
// to, so both must change together.
void set_offset(t_midiportinfo *p, long offset)
{
    p->offset = int16_t(offset);
    p->input.chanoffset = int16_t(offset);
}

void set_abbrev(t_midiportinfo *p, long letter, long isinput)
{
    // Letter 0 means none and may be shared by many ports; other letters are unique within a
    // direction. Asking for the letter a port already has also ends here, with nothing to change.
    if (letter != 0 && letter_taken(letter, isinput))
        return;
    p->abbrev = int16_t(letter);
    sysmidi_updateobjects(p, isinput);
}

void set_enable(t_midiportinfo *p, long enable)
{
    // The driver is told after the change and gets the previous state as the argument, so it can
    // tell a real switch from a repeat.
    const long previous = p->enable;
    p->enable = enable != 0;
    if (p->driver)
        object_method(p->driver, gensym("portenable"), p, reinterpret_cast<void *>(previous));
}

// ---------------------------------------------------------------- messages

void sysmidi_abbrev(t_sysmidi *, t_symbol *dir, t_atom_long index, t_atom_long letter)
{
    // Without a driver the setting messages are ignored.
    if (!sysmidi_hasdriver())
        return;
    if (t_midiportinfo *p = sysmidi_indextoport(long(index), direction_of(dir)))
        set_abbrev(p, long(letter), direction_of(dir));
}

void sysmidi_offset(t_sysmidi *, t_symbol *dir, t_atom_long index, t_atom_long offset)
{
    if (!sysmidi_hasdriver())
        return;
    if (t_midiportinfo *p = sysmidi_indextoport(long(index), direction_of(dir))) {
        set_offset(p, long(offset));
        sysmidi_updateobjects(p, direction_of(dir));
    }
}

void sysmidi_portabbrev(t_sysmidi *, t_symbol *dir, t_symbol *name, t_atom_long letter)
{
    if (!sysmidi_hasdriver())
        return;
    if (t_midiportinfo *p = sysmidi_nametoport(name, direction_of(dir)))
        set_abbrev(p, long(letter), direction_of(dir));
}

void sysmidi_portoffset(t_sysmidi *, t_symbol *dir, t_symbol *name, t_atom_long offset)
{
    if (!sysmidi_hasdriver())
        return;
    if (t_midiportinfo *p = sysmidi_nametoport(name, direction_of(dir))) {
        set_offset(p, long(offset));
        sysmidi_updateobjects(p, direction_of(dir));
    }
}

void sysmidi_portenable(t_sysmidi *, t_symbol *name, t_atom_long enable, t_atom_long output)
{
    if (!sysmidi_hasdriver())
        return;
    // The output argument is optional and defaults to 0, so a message that leaves it out addresses
    // an input port.
    const long isinput = output ? 0 : 1;
    if (t_midiportinfo *p = sysmidi_nametoport(name, isinput)) {
        set_enable(p, long(enable));
        sysmidi_updateobjects(p, isinput);
    }
}

void sysmidi_mappingenable(t_sysmidi *, t_symbol *name, t_atom_long enable, t_atom_long output)
{
    if (!sysmidi_hasdriver())
        return;
    const long isinput = output ? 0 : 1;
    t_midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p)
        return;
    const char on = enable != 0;
    // Counted only on a real change, so repeating the message does not count the port twice. New
    // outputs start unmapped, which matches a count of 0.
    if (!isinput && on != p->mappingenable)
        s_mappedoutputs += on ? 1 : -1;
    p->mappingenable = on;
    // Mapping needs the ports open; once they have been opened this call does nothing.
    if (on)
        sysmidi_openports(nullptr);
    sysmidi_updateobjects(p, isinput);
}

void enable_nth(t_atom_long index, t_atom_long enable, long isinput)
{
    if (!sysmidi_hasdriver())
        return;
    if (t_midiportinfo *p = sysmidi_indextoport(long(index), isinput))
        set_enable(p, long(enable));
}

void sysmidi_enable(t_sysmidi *, t_atom_long index, t_atom_long enable)
{
    enable_nth(index, enable, 1);
}

void sysmidi_outenable(t_sysmidi *, t_atom_long index, t_atom_long enable)
{
    enable_nth(index, enable, 0);
}

// The name argument of the port requests, or null after the error.
t_symbol *request_name(t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 1) {
        error("sysmidi: %s: missing arguments", s->name);
        return nullptr;
    }
    if (argv[0].type != A_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return nullptr;
    }
    return argv[0].value.w_sym;
}

void create_port(t_symbol *s, long argc, t_atom *argv, long isinput)
{
    if (!s_instance->drivers->size())
        return;
    t_symbol *name = request_name(s, argc, argv);
    if (!name)
        return;
    if (sysmidi_nametoport(name, isinput)) {
        error("sysmidi: %s: port %s already exists", s->name, name->name);
        return;
    }
    // The driver may be named as the second argument; otherwise the platform's default driver is
    // asked.
    t_symbol *dname =
        (argc > 1 && argv[1].type == A_SYM) ? argv[1].value.w_sym : gensym(PLATFORM_MIDIDRIVER_NAME);
    t_object *d = driver_named(dname);
    if (!d) {
        error("sysmidi: %s: no driver %s", s->name, dname->name);
        return;
    }
    // The driver must have a method of the same name as the message, and it receives all the
    // arguments unchanged. The driver makes the port record itself, through sysmidi_createport.
    if (!zgetfn(d, s)) {
        error("sysmidi: %s: %s does not support dynamic port creation", s->name, dname->name);
        return;
    }
    typedmess(d, s, short(argc), argv);
}

void sysmidi_createinport(t_sysmidi *, t_symbol *s, long argc, t_atom *argv)
{
    create_port(s, argc, argv, 1);
}

void sysmidi_createoutport(t_sysmidi *, t_symbol *s, long argc, t_atom *argv)
{
    create_port(s, argc, argv, 0);
}

void delete_port(t_symbol *s, long argc, t_atom *argv, long isinput)
{
    if (!s_instance->drivers->size())
        return;
    t_symbol *name = request_name(s, argc, argv);
    if (!name)
        return;
    t_midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return;
    }
    if (!p->driver || !zgetfn(p->driver, s)) {
        error("sysmidi: %s: driver doesn't delete ports", s->name);
        return;
    }
    // The driver answers through this variable, and 0, its starting value, counts as a refusal.
    // Only when the driver agrees is the port marked and removed; the record is freed by that
    // call, so p must not be used after it.
    int16_t result = 0;
    object_method(p->driver, s, p, reinterpret_cast<void *>(isinput), &result);
    if (result) {
        p->deleted = 1;
        sysmidi_deletemarked(isinput);
    } else {
        error("sysmidi: %s: port %s cannot be deleted", s->name, name->name);
    }
}

void sysmidi_deleteinport(t_sysmidi *, t_symbol *s, long argc, t_atom *argv)
{
    delete_port(s, argc, argv, 1);
}

void sysmidi_deleteoutport(t_sysmidi *, t_symbol *s, long argc, t_atom *argv)
{
    delete_port(s, argc, argv, 0);
}

void driver_deferred(t_object *d, t_symbol *s, short argc, t_atom *argv)
{
    typedmess(d, s, argc, argv);
}

void sysmidi_driver(t_sysmidi *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1)
        return;
    if (argv[0].type != A_SYM) {
        error("sysmidi_driver: bad message");
        return;
    }
    sysmidi_openports(nullptr);
    t_symbol *sel = argv[0].value.w_sym;
    // The first argument is the selector and the rest are its arguments. Drivers without such a
    // method are passed over, and the others get the message through defer instead of directly.
    for (t_object *d : *s_instance->drivers)
        if (zgetfn(d, sel))
            defer(d, as_method(driver_deferred), sel, short(argc - 1), argv + 1);
}

void portinfo(t_symbol *name, t_symbol *receiver, long isinput)
{
    t_midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error(isinput ? "sysmidi: inportinfo: no port %s" : "sysmidi: outportinfo: no port %s", name->name);
        return;
    }
    // The receiver reads these eight values by position: name, driver, id, letter, offset,
    // enabled, created and mapping. Any new value belongs at the end.
    t_atom a[8];
    atom_setsym(a, p->name);
    atom_setsym(a + 1, driver_name(p));
    atom_setlong(a + 2, p->id);
    atom_setlong(a + 3, p->abbrev);
    atom_setlong(a + 4, p->offset);
    atom_setlong(a + 5, p->enable);
    atom_setlong(a + 6, p->created);
    atom_setlong(a + 7, p->mappingenable);
    // The receiver is looked up by what its symbol is bound to now; if nothing is bound, the list
    // is dropped.
    if (t_object *r = receiver ? receiver->thing : nullptr)
        typedmess(r, gensym("infolist"), 8, a);
}

void sysmidi_inportinfo(t_sysmidi *, t_symbol *name, t_symbol *receiver)
{
    portinfo(name, receiver, 1);
}

void sysmidi_outportinfo(t_sysmidi *, t_symbol *name, t_symbol *receiver)
{
    portinfo(name, receiver, 0);
}

void sysmidi_autosetup(t_sysmidi *x)
{
    if (!sysmidi_hasdriver())
        return;
    for (long isinput = 0; isinput < 2; ++isinput) {
        long position = 0;
        for (t_midiportinfo *p : list(isinput)) {
            // Letters and offsets follow the list position: the third port gets letter 3 and
            // offset 32. The letter is stored directly because set_abbrev would refuse one that a
            // later port still holds.
            p->abbrev = int16_t(position + 1);
            set_offset(p, position * 16);
            ++position;
        }
    }
    // A single notice at the end replaces an update for each port.
    object_method(x, gensym("midisetup_invalidate"));
}

void sysmidi_systemsetup(t_sysmidi *)
{
    for (t_object *d : *s_instance->drivers)
        object_method(d, gensym("setupdialog"));
}

void sysmidi_revert(t_sysmidi *)
{
    post("sysmidi: revert");
}

void sysmidi_nothing(t_sysmidi *) {}

// Accepted without effect: the settings files contain this message, so it has to exist.
void sysmidi_driverselect(t_sysmidi *, t_symbol *) {}

void sysmidi_notify(t_sysmidi *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("driverchanged"))
        object_notify(&x->ob, gensym("sysmidi_changed"), nullptr);
}

// Hands out the layer's own list, not a copy. It stays owned by the layer and changes as ports
// come and go.
void *sysmidi_getinports_method(t_sysmidi *x)
{
    return x->ports[1];
}

void *sysmidi_getoutports_method(t_sysmidi *x)
{
    return x->ports[0];
}

// Sends setup, appends the driver; its settings file is read by the layer's
// settings files when they are there.
void sysmidi_adddriver(t_sysmidi *x, t_symbol *, t_object *driver)
{
    if (!driver)
        return;
    // The order matters: while the settings file is read, its "createport" lines act only for a
    // driver already in the list, so the driver must be appended before its settings are restored.
    object_method(driver, gensym("setup"), x);
    x->drivers->push_back(driver);
    sysmidi_restoreprefs(driver);
}

// A settings file's line for a port made on request: made again through the
// driver being read ("#MD") when it is missing, and kept saved.
void sysmidi_createport_line(t_sysmidi *, t_symbol *dir, t_symbol *name)
{
    const long isinput = direction_of(dir);
    if (!name || sysmidi_nametoport(name, isinput))
        return;
    t_object *d = gensym("#MD")->thing;
    // Only a driver the layer holds may make the port; anything else bound to "#MD" is ignored.
    if (!d ||
        std::find(s_instance->drivers->begin(), s_instance->drivers->end(), d) == s_instance->drivers->end())
        return;
    t_atom a[2];
    atom_setsym(a, name);
    atom_setsym(a + 1, reinterpret_cast<t_sysmididriver *>(d)->name);
    create_port(gensym(isinput ? "createinport" : "createoutport"), 2, a, isinput);
    // Marked as saved so that the next settings file contains the port again. If the driver made
    // no such port, there is nothing to mark.
    if (t_midiportinfo *p = sysmidi_nametoport(name, isinput))
        p->saved = 1;
}

// Hooks that the port menus and the MIDI Setup window replace.
t_atom_long sysmidi_hook(t_sysmidi *)
{
    return 0;
}

void *sysmidi_new()
{
    auto *x = static_cast<t_sysmidi *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->ring = static_cast<unsigned char *>(sysmem_newptr(long(k_initial_capacity)));
    x->capacity = k_initial_capacity;
    // The object's memory comes from object_alloc, which runs no C++ constructor, so the atomic is
    // constructed in place.
    new (&x->ready) std::atomic<t_atom_long>(0);
    x->drivers = new std::vector<t_object *>;
    x->ports[0] = new std::vector<t_midiportinfo *>;
    x->ports[1] = new std::vector<t_midiportinfo *>;
    return x;
}

void sysmidi_free(t_sysmidi *x)
{
    {
        // The lock keeps the ring from being freed under a reader or writer. The block ends before
        // the drivers are freed, so they are not torn down with the mutex held.
        RingLock lock;
        sysmem_freeptr(x->ring);
        x->ring = nullptr;
        x->ready.store(0);
    }
    // The drivers go first, while the port records that refer to them still exist.
    for (t_object *d : *x->drivers)
        object_free(d);
    for (auto *l : x->ports) {
        for (t_midiportinfo *p : *l)
            sysmem_freeptr(p);
        delete l;
    }
    delete x->drivers;
    object_method(x, gensym("uninit"));
}

// Trying one file of a driver folder: the class named by the file, made with
// the layer bound to "#SM_DI"; kept when it says it is usable.
bool try_driver(const char *file, short path, t_fourcc type)
{
    loader_setpath(type, path);
    t_symbol *di = gensym("#SM_DI");
    // The earlier binding is put back right after the driver is made, so the layer is reachable
    // under this name only during its construction.
    t_object *previous = di->thing;
    di->thing = &s_instance->ob;
    auto *d = static_cast<t_object *>(newinstance(gensym(file), 0, nullptr));
    di->thing = previous;
    if (!d)
        return false;
    // A class that does not know this message is no MIDI driver. It is dropped without being
    // counted as declined.
    if (!zgetfn(d, gensym("mididriverinfo"))) {
        object_free(d);
        return false;
    }
    // The usable flag is read only after this message, which gives the driver its chance to set
    // it.
    object_method(d, gensym("mididriverinfo"));
    if (!reinterpret_cast<t_sysmididriver *>(d)->usable) {
        // The driver has said why it declines.
        ++s_declined;
        object_free(d);
        return false;
    }
    sysmidi_adddriver(s_instance, nullptr, d);
    return true;
}

void kiv_midi(t_object *, t_symbol *, long argc, t_atom *argv)
{
    t_object *layer = gensym("#SM")->thing;
    if (!layer || argc < 1 || argv[0].type != A_SYM)
        return;
    // The first argument becomes the message: "midi autosetup" sent to the global receiver reaches
    // the layer as "autosetup".
    typedmess(layer, argv[0].value.w_sym, short(argc - 1), argv + 1);
}

} // namespace

t_midiportinfo *port_of_record(t_midiport *record)
{
    // Steps back from the embedded input record to the port record around it. Null has to be
    // caught first, since subtracting the offset would turn it into a wild address. The record
    // must be the input member of a port record.
    if (!record)
        return nullptr;
    return reinterpret_cast<t_midiportinfo *>(reinterpret_cast<char *>(record) -
                                              offsetof(t_midiportinfo, input));
}

} // namespace media

using namespace media;

extern "C" {

void sysmidi_initclass(void)
{
    // The class is made once, and later calls do nothing.
    if (s_class)
        return;
    t_kivclass *c = class_new("sysmidi", as_method(sysmidi_new), as_method(sysmidi_free),
                              long(sizeof(t_sysmidi)), nullptr, 0, 0);
    class_addmethod(c, as_method(sysmidi_abbrev), "abbrev", A_SYM, A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_offset), "offset", A_SYM, A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_portabbrev), "portabbrev", A_SYM, A_SYM, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_portoffset), "portoffset", A_SYM, A_SYM, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_portenable), "portenable", A_SYM, A_LONG, A_DEFLONG, 0);
    class_addmethod(c, as_method(sysmidi_mappingenable), "mappingenable", A_SYM, A_LONG, A_DEFLONG, 0);
    class_addmethod(c, as_method(sysmidi_enable), "enable", A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_outenable), "outenable", A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(sysmidi_createinport), "createinport", A_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_createoutport), "createoutport", A_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_deleteinport), "deleteinport", A_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_deleteoutport), "deleteoutport", A_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_driver), "driver", A_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_createport_line), "createport", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(sysmidi_inportinfo), "inportinfo", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(sysmidi_outportinfo), "outportinfo", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(sysmidi_autosetup), "autosetup", 0);
    class_addmethod(c, as_method(sysmidi_systemsetup), "systemsetup", 0);
    class_addmethod(c, as_method(sysmidi_revert), "revert", 0);
    class_addmethod(c, as_method(sysmidi_driverselect), "driverselect", A_DEFSYM, 0);
    class_addmethod(c, as_method(sysmidi_nothing), "pclose", 0);
    class_addmethod(c, as_method(sysmidi_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(sysmidi_getinports_method), "getinports", A_CANT, 0);
    class_addmethod(c, as_method(sysmidi_getoutports_method), "getoutports", A_CANT, 0);
    class_addmethod(c, as_method(sysmidi_adddriver), "adddriver", A_CANT, 0);
    // These names get a do-nothing method, so the layer can send them whether or not anything has
    // replaced them.
    for (const char *hook :
         {"init", "uninit", "open", "updateobjects", "midisetup_invalidate", "reassignobjects"})
        class_addmethod(c, as_method(sysmidi_hook), hook, A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
    // The global receiver's "midi" message speaks to the layer.
    if (t_object *kiv = gensym("kiv")->thing) {
        class_addmethod(object_class(kiv), as_method(kiv_midi), "midi", A_GIMME, 0);
        class_addmethod(object_class(kiv), as_method(+[](t_object *) { sysmidi_listinfo(); }), "midilist", 0);
    }
}

void sysmidi_createinstance(void)
{
    if (s_instance)
        return;
    sysmidi_initclass();
    // The instance is set before it is bound and before "init" is sent, because the functions of
    // this layer do nothing while it is null.
    s_instance = static_cast<t_sysmidi *>(sysmidi_new());
    if (!s_instance)
        return;
    object_register(gensym("nobox"), symbol_unique(), &s_instance->ob);
    gensym("#SM")->thing = &s_instance->ob;
    // The quit task releases the layer, and sysmidi_freeinstance can run again after that without
    // harm.
    app_quittask_install([](void *) { sysmidi_freeinstance(); }, nullptr);
    sysmidi_install_seams();
    object_method(&s_instance->ob, gensym("init"));
}

void sysmidi_freeinstance(void)
{
    if (!s_instance)
        return;
    t_sysmidi *x = s_instance;
    // Cleared before the object is freed, so calls made during the teardown find no layer and
    // return early.
    s_instance = nullptr;
    // Unbound only if the symbol still points to this layer; another object bound there keeps its
    // place.
    if (gensym("#SM")->thing == &x->ob)
        gensym("#SM")->thing = nullptr;
    object_free(&x->ob);
    // The ports went with the layer without being counted down one by one.
    s_mappedoutputs = 0;
}

long sysmidi_loaddrivers(short path)
{
    if (!s_instance)
        return 0;
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 2, &ntypes); // external objects
    t_folderstate *folder = path_openfolder(path);
    if (!folder)
        return 0;
    long added = 0;
    char name[MAX_FILENAME_CHARS];
    t_fourcc type = 0;
    // The result counts the drivers kept, not the files tried: a file of another type, a class
    // that is no driver and a driver that declines add nothing.
    while (path_foldernextfile(folder, &type, name, 0))
        if (typelist_included(type, types, ntypes) && try_driver(name, path, type))
            ++added;
    path_closefolder(folder);
    return added;
}

void sysmidi_initdrivers(void)
{
    if (!s_instance)
        return;
    // Starts afresh, so drivers that declined in an earlier run do not hide the error below.
    s_declined = 0;
    long added = 0;
    int16_t path = 0;
    if (path_sysnameinpath("mididrivers", &path) == 0 && path)
        added = sysmidi_loaddrivers(path);
    // With nothing loaded from the driver folder, the default driver is looked for by name. If it
    // is found, the whole folder that holds it is loaded, not just that file.
    if (!added) {
        t_fourcc types[TYPELIST_MAX];
        short ntypes = 0;
        typelist_make(types, 2, &ntypes); // external objects
        char name[MAX_FILENAME_CHARS];
        strncpy_zero(name, PLATFORM_MIDIDRIVER_NAME, sizeof name);
        t_fourcc type = 0;
        // A probe: a standalone's collective holds no driver.
        t_locate_quietly quietly;
        if (locatefile_extended(name, &path, &type, types, ntypes) == 0)
            added = sysmidi_loaddrivers(path);
    }
    // Folders of drivers the installation does not ship (a user's own, or
    // the suites' loopback driver), named like a search path.
    if (const char *more = std::getenv("KIV_MIDIDRIVER_PATH")) {
        const std::string all = more;
        // A colon-separated list, where empty parts are passed over: "/a::/b" tries /a and /b. The
        // step past the colon, or past the end, is what ends the loop.
        for (size_t at = 0; at <= all.size();) {
            size_t end = all.find(':', at);
            if (end == std::string::npos)
                end = all.size();
            const std::string folder = all.substr(at, end - at);
            t_pathobject po;
            if (!folder.empty() && pathobject_fromstring(&po, folder.c_str()) == 0)
                if (const int16_t id = pathobject_genpath(&po))
                    added += sysmidi_loaddrivers(id);
            at = end + 1;
        }
    }
    // A driver that was found and declined (no sequencer on this machine)
    // has said so itself; only when none was found at all is that an error.
    if (!added && !s_declined)
        error("No midi driver folder or default driver");
}

void sysmidi_stop(void)
{
    if (!s_instance)
        return;
    // Every driver's settings are written before any driver stops: a
    // stopping driver may close ports that another's settings still name.
    for (t_object *d : *s_instance->drivers)
        sysmidi_savedriverprefs(d, &s_instance->ob);
    for (t_object *d : *s_instance->drivers)
        object_method(d, gensym("stop"));
}

t_object *sysmidi_getinstance(void)
{
    return s_instance ? &s_instance->ob : nullptr;
}

void *sysmidi_getinports(t_object *layer)
{
    // Only the current layer is answered; any other object, or a layer already released, gets
    // null.
    return layer && layer == sysmidi_getinstance() ? sysmidi_getinports_method(s_instance) : nullptr;
}

void *sysmidi_getoutports(t_object *layer)
{
    return layer && layer == sysmidi_getinstance() ? sysmidi_getoutports_method(s_instance) : nullptr;
}

t_atom_long sysmidi_uniqueid(void)
{
    // Ids start at 1 and are not reused in one run; the atomic lets any thread ask.
    return s_nextid.fetch_add(1);
}

t_midiportinfo *sysmidi_createport(t_atom_long id, t_atom_long reference, t_symbol *name, t_object *driver,
                                   long isinput, long flags)
{
    if (!s_instance)
        return nullptr;
    // The block is cleared, so a new port has no letter, offset 0 and no deletion mark. The layer
    // owns it and frees it in sysmidi_deletemarked or sysmidi_free.
    auto *p = static_cast<t_midiportinfo *>(sysmem_newptrclear(long(sizeof(t_midiportinfo))));
    if (!p)
        return nullptr;
    p->name = name ? name : gensym("");
    p->driver = driver;
    p->reference = reference;
    p->id = id;
    // The flags are bits: 1 enabled, 2 made on request, 4 kept in the settings file. A value of 5
    // makes an enabled, saved port that was not made on request.
    p->enable = flags & 1;
    p->created = (flags & 2) != 0;
    p->saved = (flags & 4) != 0;
    // Inputs start mapped and outputs unmapped; a new output therefore leaves s_mappedoutputs
    // unchanged.
    p->mappingenable = isinput ? 1 : 0;
    list(isinput).push_back(p);
    return p;
}

void sysmidi_deletemarked(long isinput)
{
    if (!s_instance)
        return;
    auto &l = list(isinput);
    // The index advances only past ports that stay, because erasing moves the next one into the
    // same place.
    for (size_t i = 0; i < l.size();) {
        t_midiportinfo *p = l[i];
        if (!p->deleted) {
            ++i;
            continue;
        }
        // Sent while the port is still in the list and its record whole, so objects that use it
        // can be moved elsewhere.
        object_method(&s_instance->ob, gensym("reassignobjects"), p, reinterpret_cast<void *>(isinput));
        if (!isinput && p->mappingenable)
            --s_mappedoutputs;
        l.erase(l.begin() + long(i));
        // A packet of this port may still wait in the ring: it must not
        // reach a freed record.
        {
            RingLock lock;
            t_sysmidi *x = s_instance;
            // The walk uses its own position and count, so it changes headers in place without
            // consuming any packet.
            t_atom_long pos = x->readpos, left = x->ready.load();
            while (left >= k_header) {
                t_ringheader h;
                // A header can lie across the end of the ring, so it is gathered from two pieces
                // and written back the same way. At position 8180 of 8192 the pieces are 12 and 20
                // bytes.
                const t_atom_long first = std::min(k_header, x->capacity - pos);
                std::memcpy(&h, x->ring + pos, size_t(first));
                std::memcpy(reinterpret_cast<char *>(&h) + first, x->ring, size_t(k_header - first));
                if (h.port == p) {
                    // The packet itself stays, without a port; sysmidi_rcvpacket later skips its
                    // data by its length.
                    h.port = nullptr;
                    std::memcpy(x->ring + pos, &h, size_t(first));
                    std::memcpy(x->ring, reinterpret_cast<char *>(&h) + first, size_t(k_header - first));
                }
                const t_atom_long step = k_header + std::max<int64_t>(h.length, 0);
                pos = (pos + step) % x->capacity;
                left -= step;
            }
        }
        sysmem_freeptr(p);
    }
}

void sysmidi_enqbigpacket(t_midiportinfo *port, const unsigned char *data, t_atom_long length, long nowflag,
                          double time)
{
    if (!port || length < 0 || (length && !data))
        return;
    // The lock covers the header and the data together. The unlocked sysmidi_haspacket may already
    // answer yes after the header alone, but sysmidi_rcvpacket then waits here until the data is
    // in too.
    RingLock lock;
    t_sysmidi *x = s_instance;
    // A disabled port's packets are dropped before they reach the ring; those already waiting are
    // still delivered.
    if (!x || !x->ring || !port->enable)
        return;
    // Room for both parts is made at once, so a header is never left without its data.
    if (!ring_reserve(x, k_header + length))
        return;
    const t_ringheader h = {port, uint64_t(nowflag ? k_nowflag : 0), int64_t(length), time};
    ring_write(x, &h, k_header);
    if (length)
        ring_write(x, data, length);
    systimer_signal();
}

long sysmidi_haspacket(void)
{
    t_sysmidi *x = s_instance;
    // Only a hint, cheap enough for the timer thread. The answer may be out of date by the time it
    // is used, so sysmidi_rcvpacket checks again under the lock.
    return x && x->ready.load(std::memory_order_acquire) >= k_header;
}

// Returns -1 when nothing waits and 0 when a packet was taken off. A dropped packet also gives 0,
// with a null port in the header, so the caller must test the port before using the data.
long sysmidi_rcvpacket(t_midipacket_header *header, void *buffer)
{
    RingLock lock;
    t_sysmidi *x = s_instance;
    if (!x || !x->ring || x->ready.load(std::memory_order_relaxed) < k_header)
        return -1;
    t_ringheader h;
    ring_read(x, &h, k_header);
    header->port = nullptr;
    header->flags = uint8_t(h.flags);
    header->length = 0;
    header->time = h.time;
    // A packet marked "now" gets the scheduler's time at delivery in place of the one it was
    // queued with.
    if (h.flags & k_nowflag)
        scheduler_gettime(scheduler_getglobal(), &header->time);
    const t_atom_long ready = x->ready.load(std::memory_order_relaxed);
    if (h.length < 0 || h.length > ready) {
        if (debugging())
            post("MIDI packet header contains bad length %ld", long(h.length));
        // Nothing after a broken header can be trusted.
        ring_read(x, nullptr, ready);
        return 0;
    }
    // The port is null when it was deleted while the packet waited. Its data is read away so that
    // the next header is found.
    if (!h.port || !h.port->driver) {
        if (debugging())
            post("MIDI packet header invalid");
        ring_read(x, nullptr, h.length);
        return 0;
    }
    auto *bytes = static_cast<unsigned char *>(buffer);
    // Up to 16 bytes go straight into the caller's buffer, which must have room for them. A longer
    // packet arrives in a block of its own, which the caller then has to free; header->length
    // tells the two cases apart.
    if (h.length <= 16) {
        ring_read(x, bytes, h.length);
    } else {
        auto *block = static_cast<unsigned char *>(sysmem_newptr(long(h.length)));
        // Called even when the allocation failed: with a null block it just drops the data, and
        // the packet is reported without a port.
        ring_read(x, block, h.length);
        if (!block)
            return 0;
        // The poll's buffer holds the block's address where the bytes would be.
        std::memcpy(bytes, &block, sizeof block);
    }
    header->port = &h.port->input;
    header->length = h.length;
    if (debugging())
        post("got data %ld bytes port %ld", long(h.length), long(h.port->id));
    return 0;
}

void sysmidi_iterate(void (*fn)(t_midiportinfo *port, void *arg), void *arg, long isinput)
{
    if (!s_instance || !fn)
        return;
    // The callback must not add or remove ports of this direction, which would invalidate the
    // running loop.
    for (t_midiportinfo *p : list(isinput))
        fn(p, arg);
}

t_midiportinfo *sysmidi_nametoport(t_symbol *name, long isinput)
{
    return sysmidi_nametoport_flags(name, isinput, 0);
}

t_midiportinfo *sysmidi_nametoport_flags(t_symbol *name, long isinput, long match)
{
    if (!s_instance || !name)
        return nullptr;
    // Match 0 wants the same symbol and also finds ports marked as deleted; match 1 takes the
    // first unmarked port whose name contains the text, so "Key" finds "My Keyboard". Any other
    // value finds nothing.
    for (t_midiportinfo *p : list(isinput)) {
        if (match == 0 && p->name == name)
            return p;
        if (match == 1 && !p->deleted && std::strstr(p->name->name, name->name))
            return p;
    }
    return nullptr;
}

t_midiportinfo *sysmidi_idtoport(t_atom_long id, long isinput)
{
    if (!s_instance)
        return nullptr;
    for (t_midiportinfo *p : list(isinput))
        if (p->id == id)
            return p;
    return nullptr;
}

t_midiportinfo *sysmidi_data1toport(void *datum, long isinput)
{
    if (!s_instance)
        return nullptr;
    for (t_midiportinfo *p : list(isinput)) {
        void *d = nullptr;
        // Compares the first pointer-sized part of the driver's own data; copying it out avoids
        // assumptions about its alignment and type.
        std::memcpy(&d, p->driverdata, sizeof d);
        if (d == datum)
            return p;
    }
    return nullptr;
}

t_symbol *sysmidi_indextoname(long position, long isinput)
{
    // The position counts all ports in the list, including those marked as deleted, unlike the
    // index of sysmidi_indextoport.
    if (!s_instance || position < 0 || size_t(position) >= list(isinput).size())
        return nullptr;
    return list(isinput)[size_t(position)]->name;
}

long sysmidi_numinports(void)
{
    const long n = s_instance ? long(list(1).size()) : 0;
    // Never less than 1, so the channel counts built on it are at least 16 even without ports.
    return n ? n : 1;
}

long sysmidi_numoutports(void)
{
    const long n = s_instance ? long(list(0).size()) : 0;
    return n ? n : 1;
}

t_atom_long sysmidi_parseport(t_symbol *name, long isinput, long *abbrev, long *found)
{
    *abbrev = 0;
    *found = 0;
    // These names choose no single port: the result is 0 and found stays 0.
    if (!name || name == gensym("none") || name == gensym("all"))
        return 0;
    t_midiportinfo *p = sysmidi_nametoport(name, isinput);
    // A name of one character is tried as a port letter once no port has that name: "c" is 99,
    // less 96 gives letter 3.
    if (!p && name->name[0] && !name->name[1])
        p = sysmidi_abbrevtoport(name->name[0] - 96, isinput);
    if (p) {
        *abbrev = p->abbrev;
        *found = 1;
        return p->id;
    }
    if (!s_instance || list(isinput).empty())
        return -1;
    // An unknown name falls back to the first port while found stays 0, so the caller can tell
    // this from a match. With no ports at all the result is -1.
    return list(isinput).front()->id;
}

t_midiportinfo *sysmidi_abbrevtoport(long letter, long isinput)
{
    // Letter 0 is refused because every port without a letter holds it and would match.
    if (!s_instance || letter == 0)
        return nullptr;
    for (t_midiportinfo *p : list(isinput))
        if (p->abbrev == letter && !p->deleted)
            return p;
    return nullptr;
}

t_midiportinfo *sysmidi_indextoport(long index, long isinput)
{
    if (!s_instance || index < 0)
        return nullptr;
    for (t_midiportinfo *p : list(isinput))
        if (!p->deleted && index-- == 0)
            return p;
    return nullptr;
}

long sysmidi_porttoindex(t_midiportinfo *port, long isinput)
{
    if (!s_instance)
        return -1;
    long index = 0;
    for (t_midiportinfo *p : list(isinput)) {
        if (p->deleted)
            continue;
        if (p == port)
            return index;
        ++index;
    }
    return -1;
}

long sysmidi_idtooffset(t_atom_long id, long isinput)
{
    t_midiportinfo *p = sysmidi_idtoport(id, isinput);
    // An unknown id also gives 0, which cannot be told from a port whose offset is 0.
    return p ? p->offset : 0;
}

t_midiportinfo *sysmidi_offsettoport(long offset, long isinput)
{
    if (!s_instance)
        return nullptr;
    // The first match wins. Ports start with offset 0, so several can share it until they are set
    // up.
    for (t_midiportinfo *p : list(isinput))
        if (p->offset == offset)
            return p;
    return nullptr;
}

long sysmidi_inchans(void)
{
    return 16 * sysmidi_numinports();
}

long sysmidi_outchans(void)
{
    return 16 * sysmidi_numoutports();
}

long sysmidi_getindexedports(long isinput, t_midiportinfo ***array)
{
    *array = nullptr;
    if (!s_instance)
        return 0;
    auto &l = list(isinput);
    *array =
        static_cast<t_midiportinfo **>(sysmem_newptrclear(long((l.size() + 1) * sizeof(t_midiportinfo *))));
    if (!*array)
        return 0;
    // The array has one entry more than the list, and unused entries stay null, so it ends in a
    // null even when no port is marked. The caller frees the array, but the records in it remain
    // the layer's.
    long n = 0;
    for (t_midiportinfo *p : l)
        if (!p->deleted)
            (*array)[n++] = p;
    return n;
}

void sysmidi_sendbytes(t_midiportinfo *port, long count, long b1, long b2, long b3)
{
    // Takes only short messages of 1 to 3 bytes and ignores other counts. A driver without a send
    // function is passed over.
    if (!s_instance || !port || !port->driver || count < 1 || count > 3)
        return;
    auto *d = reinterpret_cast<t_sysmididriver *>(port->driver);
    if (d->send)
        d->send(port->driver, port, count, b1, b2, b3);
}

void sysmidi_openports(t_object *context)
{
    if (!s_instance || s_instance->portsopened)
        return;
    // A null context opens the ports without this check; an object given as context can hold the
    // opening back for a later call.
    if (context && object_attr_getlong(context, gensym("plugcontext")) != 2)
        return;
    for (t_object *d : *s_instance->drivers)
        object_method(d, gensym("openports"));
    // Set once so that later calls return at the top; a driver added after this gets no
    // "openports" message from here.
    s_instance->portsopened = 1;
}

long sysmidi_hasdriver(void)
{
    return s_instance && !s_instance->drivers->empty();
}

long sysmidi_usingdriver(void)
{
    return sysmidi_hasdriver();
}

long sysmidi_has_outgoing_mapping(void)
{
    return s_mappedoutputs > 0;
}

void sysmidi_listinfo(void)
{
    if (!s_instance)
        return;
    for (long isinput = 1; isinput >= 0; --isinput) {
        post(isinput ? "input ports" : "output ports");
        long position = 1;
        // Marked ports are listed too, and positions start at 1. Letter 3 prints as "c", a port
        // without a letter as "-".
        for (t_midiportinfo *p : list(isinput))
            post(" %ld -- %s (%s) %c %ld %ld %ld", position++, p->name->name, driver_name(p)->name,
                 p->abbrev ? char('a' + p->abbrev - 1) : '-', long(p->reference), long(p->id),
                 long(p->offset));
    }
}

void sysmidi_updateobjects(t_midiportinfo *port, long isinput)
{
    if (s_instance)
        object_method(&s_instance->ob, gensym("updateobjects"), port, reinterpret_cast<void *>(isinput));
}

t_atom_long sysmidi_ringcapacity(void)
{
    // The lock keeps the capacity from being read while ring_reserve is replacing the ring.
    RingLock lock;
    return s_instance ? s_instance->capacity : 0;
}

t_midiportinfo *sysmidi_recordtoport(t_midiport *record)
{
    return port_of_record(record);
}

} // extern "C"
