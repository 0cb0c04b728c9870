// The system's MIDI driver: the ALSA sequencer. Every port of another
// client that can be read from is an input, every port that can be written
// to an output. The driver opens one port of its own, subscribes it to each
// input and sends to outputs directly; a thread of its own decodes incoming
// events into MIDI bytes and hands them to the layer. Where the sequencer
// cannot be opened the driver says so once (plainly where the machine has
// no sequencer at all) and reports itself unusable.
#include "kiv.h"
#include "kiv_midi.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <vector>

namespace
{

struct t_alsaseq {
    t_sysmididriver d;
    snd_seq_t *seq;
    int myport;
    snd_midi_event_t *encoder;
    std::thread *reader;
    std::atomic<bool> *stopping;
    std::vector<t_midiportinfo *> *inputs;
};

t_kivclass *s_class;
bool s_said = false;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A port's reference: client × 256 + port.
t_atom_long address_of(int client, int port)
{
    return t_atom_long(client) * 256 + port;
}

void alsaseq_send(t_object *driver, t_midiportinfo *port, long count, long b1, long b2, long b3)
{
    auto *x = reinterpret_cast<t_alsaseq *>(driver);
    if (!x->seq || !x->encoder)
        return;
    const long all[3] = {b1, b2, b3};
    for (long i = 0; i < count; ++i) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (snd_midi_event_encode_byte(x->encoder, int(all[i] & 255), &ev) == 1) {
            snd_seq_ev_set_source(&ev, x->myport);
            snd_seq_ev_set_dest(&ev, int(port->reference / 256), int(port->reference % 256));
            snd_seq_ev_set_direct(&ev);
            snd_seq_event_output_direct(x->seq, &ev);
        }
    }
}

void read_events(t_alsaseq *x)
{
    snd_midi_event_t *decoder = nullptr;
    if (snd_midi_event_new(256, &decoder) < 0)
        return;
    snd_midi_event_no_status(decoder, 1);
    const int n = snd_seq_poll_descriptors_count(x->seq, POLLIN);
    std::vector<pollfd> fds(size_t(n > 0 ? n : 1));
    snd_seq_poll_descriptors(x->seq, fds.data(), unsigned(fds.size()), POLLIN);
    unsigned char bytes[256];
    while (!x->stopping->load()) {
        if (poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
            continue;
        snd_seq_event_t *ev = nullptr;
        while (snd_seq_event_input(x->seq, &ev) >= 0 && ev) {
            const t_atom_long from = address_of(ev->source.client, ev->source.port);
            t_midiportinfo *port = nullptr;
            for (t_midiportinfo *p : *x->inputs)
                if (p->reference == from)
                    port = p;
            const long len = snd_midi_event_decode(decoder, bytes, sizeof bytes, ev);
            if (port && len > 0)
                sysmidi_enqbigpacket(port, bytes, len, 1, 0);
            if (snd_seq_event_input_pending(x->seq, 0) <= 0)
                break;
        }
    }
    snd_midi_event_free(decoder);
}

void *alsaseq_new()
{
    auto *x = static_cast<t_alsaseq *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->stopping = new std::atomic<bool>(false);
    x->inputs = new std::vector<t_midiportinfo *>;
    return x;
}

void alsaseq_stop(t_alsaseq *x)
{
    x->stopping->store(true);
    if (x->reader) {
        x->reader->join();
        delete x->reader;
        x->reader = nullptr;
    }
}

void alsaseq_free(t_alsaseq *x)
{
    alsaseq_stop(x);
    if (x->encoder)
        snd_midi_event_free(x->encoder);
    if (x->seq)
        snd_seq_close(x->seq);
    delete x->stopping;
    delete x->inputs;
}

void quiet(const char *, int, const char *, int, const char *, ...) {}

void alsaseq_info(t_alsaseq *x)
{
    x->d.name = gensym("alsaseq");
    x->d.send = alsaseq_send;
    x->d.usable = 0;
    // The library's own report goes to standard error; the driver says it
    // once, in the console, itself.
    snd_lib_error_set_handler(quiet);
    const int err = snd_seq_open(&x->seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
    snd_lib_error_set_handler(nullptr);
    if (err < 0) {
        x->seq = nullptr;
        // A machine without a sequencer (a container, a remote desktop) is
        // normal: one plain line says why there is no MIDI. Any other
        // failure is a fault of the machine's setup and is an error.
        if (!s_said && (err == -ENOENT || err == -ENODEV))
            post("MIDI is off: this machine has no ALSA sequencer");
        else if (!s_said)
            error("alsaseq: the ALSA sequencer cannot be opened (%s): no MIDI ports", snd_strerror(err));
        s_said = true;
        return;
    }
    snd_seq_set_client_name(x->seq, "Kiv");
    x->myport = snd_seq_create_simple_port(x->seq, "Kiv",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE |
                                               SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (x->myport < 0 || snd_midi_event_new(16, &x->encoder) < 0) {
        snd_seq_close(x->seq);
        x->seq = nullptr;
        return;
    }
    x->d.usable = 1;
}

void alsaseq_setup(t_alsaseq *x, t_object *)
{
    if (!x->seq)
        return;
    const int me = snd_seq_client_id(x->seq);
    snd_seq_client_info_t *client;
    snd_seq_port_info_t *port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(x->seq, client) >= 0) {
        const int c = snd_seq_client_info_get_client(client);
        if (c == me || c == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(x->seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const int p = snd_seq_port_info_get_port(port);
            t_symbol *name = gensym(snd_seq_port_info_get_name(port));
            if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ)) {
                if (t_midiportinfo *in =
                        sysmidi_createport(sysmidi_uniqueid(), address_of(c, p), name, &x->d.ob, 1, 1)) {
                    x->inputs->push_back(in);
                    snd_seq_connect_from(x->seq, x->myport, c, p);
                }
            }
            if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE))
                sysmidi_createport(sysmidi_uniqueid(), address_of(c, p), name, &x->d.ob, 0, 1);
        }
    }
}

void alsaseq_openports(t_alsaseq *x)
{
    if (x->seq && !x->reader)
        x->reader = new std::thread([x] { read_events(x); });
}

void alsaseq_nothing(t_alsaseq *) {}

} // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    s_class = class_new("alsaseq", as_method(alsaseq_new), as_method(alsaseq_free), long(sizeof(t_alsaseq)),
                        nullptr, 0, 0);
    class_addmethod(s_class, as_method(alsaseq_info), "mididriverinfo", 0);
    class_addmethod(s_class, as_method(alsaseq_setup), "setup", A_CANT, 0);
    class_addmethod(s_class, as_method(alsaseq_openports), "openports", 0);
    class_addmethod(s_class, as_method(alsaseq_stop), "stop", 0);
    class_addmethod(s_class, as_method(alsaseq_nothing), "portenable", A_CANT, 0);
    class_register(gensym("box"), s_class);
}
