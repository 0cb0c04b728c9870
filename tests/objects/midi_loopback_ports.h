// The MIDI boxes' suites run against the MIDI layer with the loopback
// driver: "Loopback In 1" and "2" with the letters a and b and the channel
// offsets 0 and 16, the same for "Loopback Out 1" and "2". What an output
// is sent comes back on the input of its number from the driver's thread;
// take_sent collects it as "<output name>: <bytes>", one line per send.
#pragma once

#include "objects/midi_ports.h"
#include "objects/objects_seams.h"
#include "tests/media/miditime/midi_test_support.h"
#include "tests/objects/objects_test_support.h"

#include <string>
#include <vector>

namespace objtest
{

class LoopbackPorts
{
  public:
    // Without the driver the layer has no ports at all.
    explicit LoopbackPorts(bool driver = true)
    {
        sysmidi_createinstance();
        if (!driver)
            return;
        EXPECT_EQ(sysmidi_loaddrivers(miditest::driver_folder()), 1);
        typedmess(sysmidi_getinstance(), gensym("autosetup"), 0, nullptr);
        for (int k = 0; k < 2; ++k) {
            in[k] = sysmidi_indextoport(k, 1);
            out[k] = sysmidi_indextoport(k, 0);
        }
    }
    ~LoopbackPorts()
    {
        sysmidi_stop();
        sysmidi_freeinstance();
    }
    LoopbackPorts(const LoopbackPorts &) = delete;
    LoopbackPorts &operator=(const LoopbackPorts &) = delete;

    // A port the driver makes on request, with the letter and offset that a
    // settings file would give it back.
    t_midiportinfo *add(long direction, const char *name, short letter, short offset)
    {
        t_atom a[2];
        atom_setsym(a, gensym(name));
        atom_setsym(a + 1, gensym("loopback"));
        typedmess(sysmidi_getinstance(), gensym(direction ? "createinport" : "createoutport"), 2, a);
        t_midiportinfo *p = sysmidi_nametoport(gensym(name), direction);
        if (p) {
            p->abbrev = letter;
            p->offset = offset;
            p->input.chanoffset = offset;
        }
        return p;
    }

    // One packet on an input port: from the driver's thread for the
    // loopback's own inputs, then the scheduler's poll.
    void deliver(t_midiportinfo *port, const std::vector<unsigned char> &bytes)
    {
        const int k = port == in[0] ? 1 : port == in[1] ? 2 : 0;
        if (k) {
            std::vector<t_atom> a(bytes.size() + 1);
            atom_setlong(a.data(), k);
            for (size_t i = 0; i < bytes.size(); ++i)
                atom_setlong(&a[i + 1], bytes[i]);
            typedmess(port->driver, gensym("packet"), short(a.size()), a.data());
            object_method(port->driver, gensym("flush"));
        } else {
            sysmidi_enqbigpacket(port, bytes.data(), t_atom_long(bytes.size()), 1, 0);
        }
        miditest::poll();
    }

    // What the outputs were sent since the last call, as it came back.
    Lines take_sent()
    {
        Lines sent;
        if (!in[0])
            return sent;
        object_method(in[0]->driver, gensym("flush"));
        t_midipacket_header h{};
        alignas(16) unsigned char buffer[16];
        while (sysmidi_rcvpacket(&h, buffer) == 0) {
            std::string line = h.port == &in[0]->input ? out[0]->name->name : out[1]->name->name;
            line += ":";
            for (t_atom_long i = 0; i < h.length; ++i)
                line += " " + std::to_string(buffer[i]);
            sent.push_back(line);
        }
        return sent;
    }

    t_midiportinfo *in[2] = {nullptr, nullptr};
    t_midiportinfo *out[2] = {nullptr, nullptr};
};

// The two inputs and two outputs of the loopback driver.
class TwoPortsEach : public testing::Test
{
  protected:
    void SetUp() override
    {
        ina = ports.in[0];
        inb = ports.in[1];
        outa = ports.out[0];
        outb = ports.out[1];
    }
    LoopbackPorts ports;
    t_midiportinfo *ina = nullptr, *inb = nullptr, *outa = nullptr, *outb = nullptr;
};

// The binding record at the start of every MIDI box.
inline objects::t_midicommon *midicommon(const Box &b)
{
    return reinterpret_cast<objects::t_midicommon *>(b.get());
}

} // namespace objtest
