// The loopback MIDI driver: two inputs and two outputs, where whatever is
// sent to "Loopback Out n" comes back in on "Loopback In n". Like a driver
// of a real device it hands every packet to the layer from a thread of its
// own. Its "packet" and "flood" messages queue bytes on an input from that
// thread, as a device would, and "flush" waits until the thread has handed
// over all it was given; "wire 1" makes what the outputs are sent come back
// as whole messages, as the receiving end of a cable parses its bytes (a box
// sending raw bytes sends them one at a time); ports made on request can be
// deleted again, its own four cannot.
#include "kiv.h"
#include "kiv_midi.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

struct Packet {
    t_midiportinfo *port;
    std::vector<unsigned char> bytes;
    long repeat;
};

class Worker
{
  public:
    Worker() : thread([this] { run(); }) {}
    ~Worker() { stop(); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void push(Packet p)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return;
            queue.push_back(std::move(p));
        }
        wake.notify_one();
    }
    // Waits until every queued packet has been handed to the layer.
    void flush()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return stopping || (queue.empty() && !busy); });
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }

  private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) {
                idle.notify_all();
                return;
            }
            Packet p = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            for (long i = 0; i < p.repeat; ++i)
                sysmidi_enqbigpacket(p.port, p.bytes.data(), t_atom_long(p.bytes.size()), 1, 0);
            lock.lock();
            busy = false;
            if (queue.empty())
                idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Packet> queue;
    bool stopping = false;
    bool busy = false;
    std::thread thread;
};

struct t_wires;

struct t_loopback {
    t_sysmididriver d;
    t_midiportinfo *in[2];
    t_midiportinfo *out[2];
    Worker *worker;
    t_wires *wires;
};

t_kivclass *s_class;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// What a device's receiving end does with the bytes on the wire: they come
// back as whole messages (a box sending raw bytes sends them one at a time),
// with running status written out, real-time bytes at once and a
// system-exclusive message when its end arrives or its buffer is full.
struct Wire {
    std::vector<unsigned char> pending;
    unsigned char running = 0;
    bool sysex = false;
};

struct t_wires {
    std::mutex mutex; // a box may send from the main thread and the scheduler's
    bool on = false;  // else each send comes back as it was sent
    Wire out[2];
};

long data_count(unsigned char status)
{
    if (status >= 0xf0)
        return status == 0xf2 ? 2 : (status == 0xf1 || status == 0xf3) ? 1 : 0;
    return (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
}

// The whole messages the byte completes, in *out.
void wire_byte(Wire &w, unsigned char b, std::vector<std::vector<unsigned char>> *out)
{
    const size_t k_sysex_chunk = 256;
    if (b >= 0xf8) {
        out->push_back({b});
        return;
    }
    if (w.sysex && b < 0x80) {
        w.pending.push_back(b);
        if (w.pending.size() >= k_sysex_chunk) {
            out->push_back(std::move(w.pending));
            w.pending.clear();
        }
        return;
    }
    if (w.sysex) { // any status byte ends it
        if (b == 0xf7)
            w.pending.push_back(b);
        if (!w.pending.empty())
            out->push_back(std::move(w.pending));
        w.pending.clear();
        w.sysex = false;
        if (b == 0xf7)
            return;
    }
    if (b == 0xf0) {
        w.sysex = true;
        w.pending.assign(1, b);
        w.running = 0;
        return;
    }
    if (b >= 0x80) {
        w.running = b < 0xf0 ? b : 0;
        w.pending.assign(1, b);
    } else if (w.pending.empty()) {
        if (!w.running)
            return; // a data byte with no status on the wire
        w.pending.assign(1, w.running);
        w.pending.push_back(b);
    } else {
        w.pending.push_back(b);
    }
    if (long(w.pending.size()) == 1 + data_count(w.pending[0])) {
        out->push_back(std::move(w.pending));
        w.pending.clear();
    }
}

void loopback_send(t_object *driver, t_midiportinfo *port, long count, long b1, long b2, long b3)
{
    auto *x = reinterpret_cast<t_loopback *>(driver);
    for (int k = 0; k < 2; ++k) {
        if (port == x->out[k] && x->worker && x->wires) {
            const long all[3] = {b1, b2, b3};
            std::vector<std::vector<unsigned char>> messages;
            {
                std::lock_guard<std::mutex> lock(x->wires->mutex);
                if (!x->wires->on) {
                    messages.emplace_back();
                    for (long i = 0; i < count && i < 3; ++i)
                        messages.back().push_back(static_cast<unsigned char>(all[i]));
                }
                for (long i = 0; x->wires->on && i < count && i < 3; ++i)
                    wire_byte(x->wires->out[k], static_cast<unsigned char>(all[i]), &messages);
            }
            for (std::vector<unsigned char> &m : messages)
                x->worker->push({x->in[k], std::move(m), 1});
        }
    }
}

void *loopback_new()
{
    auto *x = static_cast<t_loopback *>(object_alloc(s_class));
    if (x) {
        x->worker = new Worker;
        x->wires = new t_wires;
    }
    return x;
}

void loopback_stop(t_loopback *x)
{
    if (x->worker)
        x->worker->stop();
}

void loopback_free(t_loopback *x)
{
    delete x->worker;
    x->worker = nullptr;
    delete x->wires;
    x->wires = nullptr;
}

void loopback_info(t_loopback *x)
{
    x->d.name = gensym("loopback");
    x->d.send = loopback_send;
    x->d.usable = 1;
}

void loopback_setup(t_loopback *x, t_object *)
{
    const char *ins[2] = {"Loopback In 1", "Loopback In 2"};
    const char *outs[2] = {"Loopback Out 1", "Loopback Out 2"};
    for (int k = 0; k < 2; ++k) {
        x->in[k] = sysmidi_createport(sysmidi_uniqueid(), k + 1, gensym(ins[k]), &x->d.ob, 1, 1);
        x->out[k] = sysmidi_createport(sysmidi_uniqueid(), k + 1, gensym(outs[k]), &x->d.ob, 0, 1);
    }
}

// input (1 or 2), [count,] bytes
void queue_bytes(t_loopback *x, long argc, t_atom *argv, bool counted)
{
    const long first = counted ? 2 : 1;
    if (argc < first || !x->worker)
        return;
    const t_atom_long k = atom_getlong(argv);
    if (k < 1 || k > 2)
        return;
    std::vector<unsigned char> bytes;
    for (long i = first; i < argc; ++i)
        bytes.push_back(static_cast<unsigned char>(atom_getlong(argv + i)));
    x->worker->push({x->in[k - 1], std::move(bytes), counted ? long(atom_getlong(argv + 1)) : 1});
}

void loopback_packet(t_loopback *x, t_symbol *, long argc, t_atom *argv)
{
    queue_bytes(x, argc, argv, false);
}

void loopback_flood(t_loopback *x, t_symbol *, long argc, t_atom *argv)
{
    queue_bytes(x, argc, argv, true);
}

void create_port(t_loopback *x, long argc, t_atom *argv, long isinput)
{
    if (argc >= 1 && argv[0].type == A_SYM)
        sysmidi_createport(sysmidi_uniqueid(), 0, argv[0].value.w_sym, &x->d.ob, isinput, 3);
}

void loopback_createinport(t_loopback *x, t_symbol *, long argc, t_atom *argv)
{
    create_port(x, argc, argv, 1);
}

void loopback_createoutport(t_loopback *x, t_symbol *, long argc, t_atom *argv)
{
    create_port(x, argc, argv, 0);
}

void loopback_deleteport(t_loopback *, t_midiportinfo *port, long, int16_t *result)
{
    *result = port && port->created;
}

void loopback_flush(t_loopback *x)
{
    if (x->worker)
        x->worker->flush();
}

// "wire 1": what the outputs are sent comes back as whole messages.
void loopback_wire(t_loopback *x, t_atom_long on)
{
    if (!x->wires)
        return;
    std::lock_guard<std::mutex> lock(x->wires->mutex);
    x->wires->on = on != 0;
    x->wires->out[0] = Wire{};
    x->wires->out[1] = Wire{};
}

void loopback_nothing(t_loopback *) {}

} // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    s_class = class_new("loopback", as_method(loopback_new), as_method(loopback_free), long(sizeof(t_loopback)),
                        nullptr, 0, 0);
    class_addmethod(s_class, as_method(loopback_info), "mididriverinfo", 0);
    class_addmethod(s_class, as_method(loopback_setup), "setup", A_CANT, 0);
    class_addmethod(s_class, as_method(loopback_stop), "stop", 0);
    class_addmethod(s_class, as_method(loopback_nothing), "openports", 0);
    class_addmethod(s_class, as_method(loopback_nothing), "portenable", A_CANT, 0);
    class_addmethod(s_class, as_method(loopback_packet), "packet", A_GIMME, 0);
    class_addmethod(s_class, as_method(loopback_flood), "flood", A_GIMME, 0);
    class_addmethod(s_class, as_method(loopback_flush), "flush", 0);
    class_addmethod(s_class, as_method(loopback_wire), "wire", A_LONG, 0);
    class_addmethod(s_class, as_method(loopback_createinport), "createinport", A_GIMME, 0);
    class_addmethod(s_class, as_method(loopback_createoutport), "createoutport", A_GIMME, 0);
    class_addmethod(s_class, as_method(loopback_deleteport), "deleteinport", A_CANT, 0);
    class_addmethod(s_class, as_method(loopback_deleteport), "deleteoutport", A_CANT, 0);
    class_register(gensym("box"), s_class);
}
