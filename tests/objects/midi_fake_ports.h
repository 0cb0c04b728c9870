// A port layer for the MIDI box suites: ports made by the test, every byte
// sent logged as "<port name>: <bytes>", and packets delivered through the
// scheduler as a driver would hand them over. No device is ever opened.
#pragma once

#include "objects/midi_ports.h"
#include "objects/objects_seams.h"
#include "tests/objects/objects_test_support.h"

#include <deque>
#include <string>
#include <vector>

namespace objtest
{

class FakePorts
{
  public:
    FakePorts()
    {
        s_current = this;
        objects_midi_services_set(&s_table);
    }
    ~FakePorts()
    {
        objects_midi_services_set(nullptr);
        s_current = nullptr;
    }
    FakePorts(const FakePorts &) = delete;
    FakePorts &operator=(const FakePorts &) = delete;

    // A port of a direction (1 input, 0 output) with letter 1 = "a".
    t_objects_midiport *add(long direction, const char *name, short letter, short offset)
    {
        Port &p = ports_.emplace_back();
        p.record.chanoffset = offset;
        p.info.record = direction ? &p.record : nullptr;
        p.info.name = gensym(name);
        p.info.id = long(ports_.size());
        p.info.abbrev = letter;
        p.info.chanoffset = offset;
        p.info.direction = char(direction);
        return &p.info;
    }

    // One packet from an input port, through the scheduler's hooks.
    static void deliver(t_objects_midiport *port, std::vector<unsigned char> bytes)
    {
        sched_midipacket_scheduler(port->record, bytes.data(), long(bytes.size()), nullptr, 0.0);
    }

    Lines take_sent()
    {
        Lines out;
        out.swap(sent_);
        return out;
    }

    long dialog_result = 0;
    t_objects_midiport *dialog_choice = nullptr;
    long last_dialog_flags = -1;

  private:
    struct Port {
        t_midiport record{};
        t_objects_midiport info{};
    };

    static long count(long direction)
    {
        long n = 0;
        for (const Port &p : s_current->ports_)
            n += p.info.direction == direction;
        return n;
    }
    static t_objects_midiport *nth(long direction, long index)
    {
        for (Port &p : s_current->ports_)
            if (p.info.direction == direction && index-- == 0)
                return &p.info;
        return nullptr;
    }
    static void sendbytes(t_objects_midiport *port, long n, long status, long d1, long d2)
    {
        std::string line = std::string(port->name->name) + ":";
        const long bytes[3] = {status, d1, d2};
        for (long i = 0; i < n; ++i)
            line += " " + std::to_string(bytes[i]);
        s_current->sent_.push_back(line);
    }
    static long dialog(long, long flags, t_objects_midiport **chosen)
    {
        s_current->last_dialog_flags = flags;
        *chosen = s_current->dialog_choice;
        return s_current->dialog_result;
    }

    static inline FakePorts *s_current = nullptr;
    static inline const t_objects_midi_services s_table = {count,  nth,     sendbytes, nullptr,
                                                           dialog, nullptr, nullptr};
    std::deque<Port> ports_;
    Lines sent_;
};

// Two input and two output ports, the second of each with the channel offset 16.
class TwoPortsEach : public testing::Test
{
  protected:
    void SetUp() override
    {
        ina = ports.add(1, "Keys A", 1, 0);
        inb = ports.add(1, "Pads B", 2, 16);
        outa = ports.add(0, "Synth A", 1, 0);
        outb = ports.add(0, "Drums B", 2, 16);
    }
    FakePorts ports;
    t_objects_midiport *ina = nullptr, *inb = nullptr, *outa = nullptr, *outb = nullptr;
};

// The binding record at the start of every MIDI box.
inline objects::t_midicommon *midicommon(const Box &b)
{
    return reinterpret_cast<objects::t_midicommon *>(b.get());
}

} // namespace objtest
