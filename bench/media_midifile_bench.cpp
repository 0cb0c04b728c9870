// Standard MIDI files and the sequencer: a 1 MB format 1 file (a tempo
// track with tempo changes and eight tracks of notes) read by a jmidifile,
// in ms per file; and a seq box playing 10,000 events a second through a
// midiout box on the loopback driver, back in on a notein box, with the
// lateness of each event from the time the sequence gives it to its arrival,
// while the timer thread runs the scheduler in overdrive.
#include "media/midi/jmidifile.h"
#include "media/midi/midiseq.h"
#include "tests/media/miditime/midi_test_support.h"

#include "kiv.h"
#include "kiv_midi.h"
#include "objects/objects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

double steady_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long send(t_object *o, const char *message, void *a = nullptr, void *b = nullptr)
{
    return long(reinterpret_cast<t_atom_long>(object_method(o, gensym(message), a, b)));
}

// About a megabyte: tempo changes every quarter note, then tracks of notes
// on and off, an eighth note apart, with a controller between them.
std::string one_megabyte_file()
{
    const std::string name = kivtest::fresh_folder("midibench") + "/big.mid";
    juce::MidiFile mf;
    mf.setTicksPerQuarterNote(960);
    juce::MidiMessageSequence tempo;
    for (int q = 0; q < 2000; q++)
        tempo.addEvent(juce::MidiMessage::tempoMetaEvent(400000 + (q % 7) * 20000), q * 960.0);
    mf.addTrack(tempo);
    for (int t = 0; t < 8; t++) {
        juce::MidiMessageSequence s;
        for (int i = 0; i < 11000; i++) {
            const double at = i * 480.0 + t;
            const int note = 36 + (i * 7 + t) % 60;
            s.addEvent(juce::MidiMessage::noteOn(t + 1, note, uint8_t(100)), at);
            s.addEvent(juce::MidiMessage::controllerEvent(t + 1, 7, i % 128), at + 10);
            s.addEvent(juce::MidiMessage::noteOff(t + 1, note), at + 400);
        }
        mf.addTrack(s);
    }
    juce::File file(juce::String::fromUTF8(name.c_str()));
    file.deleteFile();
    juce::FileOutputStream out(file);
    mf.writeTo(out);
    return name;
}

void BM_ReadOneMegabyteFile(benchmark::State &state)
{
    jmidifile_initclass();
    static const std::string name = one_megabyte_file();
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jmidifile")));
    long events = 0;
    for (auto _ : state) {
        if (send(x, "read", const_cast<char *>(name.c_str()), nullptr) != 0)
            state.SkipWithError("the file was not read");
        events = send(x, "getnumevents");
    }
    const double bytes = double(std::filesystem::file_size(name));
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["file_kb"] = bytes / 1024;
    state.counters["events"] = double(events);
    object_free(x);
}
BENCHMARK(BM_ReadOneMegabyteFile)->Unit(benchmark::kMillisecond);

struct Arrivals {
    t_object ob;
    std::vector<double> *times; // steady-clock ms of each note number
};

void arrivals_int(Arrivals *x, t_atom_long)
{
    x->times->push_back(steady_ms());
}

t_kivclass *arrivals_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("media_bench_arrivals", nullptr, nullptr, sizeof(Arrivals), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(arrivals_int)), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_object *port_box(const char *cls, const char *port, long channel)
{
    t_atom a[2];
    atom_setsym(a, gensym(port));
    atom_setlong(a + 1, channel);
    return static_cast<t_object *>(object_new_typed(gensym("box"), gensym(cls), channel ? 2 : 1, a));
}

// seq -> midiout "Loopback Out 1" ... notein "Loopback In 1" -> arrivals.
void BM_SequencerLatenessThroughTheLoopback(benchmark::State &state)
{
    const long per_second = long(state.range(0));
    const long total = per_second; // one second of events
    internals_initclass();
    midiseq_initclass();
    sysmidi_createinstance();
    sysmidi_loaddrivers(miditest::driver_folder());
    std::vector<double> times;
    times.reserve(size_t(total) * 4);
    t_object *seq = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("seq"), 0, nullptr));
    t_object *out = port_box("midiout", "Loopback Out 1", 0);
    t_object *in = port_box("notein", "Loopback In 1", 1);
    auto *arrivals = static_cast<Arrivals *>(object_alloc(arrivals_class()));
    arrivals->times = &times;
    if (!seq || !out || !in) {
        state.SkipWithError("the boxes were not made");
        return;
    }
    // The midiout box sends the sequence's bytes one at a time.
    t_midiportinfo *port = sysmidi_nametoport(gensym("Loopback Out 1"), 0);
    object_method_long(port->driver, gensym("wire"), 1, nullptr);
    outlet_add(outlet_nth(seq, 0), out);
    outlet_add(outlet_nth(in, 0), arrivals);

    // The sequence in the sequencer's text format: events at whole
    // milliseconds, per_second / 1000 of them at each; the note numbers
    // cycle so that every note-on is a new one.
    const std::string text = kivtest::fresh_folder("seqbench") + "/events.txt";
    {
        std::string lines;
        for (long i = 0; i < total; i++)
            lines += std::to_string(i * 1000 / per_second) + " 144 " + std::to_string(1 + i % 127) + " 100;\n";
        kivtest::write_file(text, lines);
    }
    if (midiseq_locate(reinterpret_cast<t_midiseq *>(seq), gensym(text.c_str())) != 0) {
        state.SkipWithError("the sequence was not read");
        return;
    }

    sched_init();
    std::atomic_ref<char>(g_kiv_preempt).store(1);
    systimer_start();
    std::vector<double> late;
    long lost = 0;
    for (auto _ : state) {
        times.clear();
        const double started = steady_ms();
        send(seq, "bang");
        const double deadline = started + 1000.0 + 3000.0;
        while (long(times.size()) < total && steady_ms() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        send(seq, "stop");
        state.PauseTiming();
        lost += total - long(times.size());
        for (size_t i = 0; i < times.size(); i++)
            late.push_back(times[i] - (started + double(long(i) * 1000 / per_second)));
        state.ResumeTiming();
    }
    systimer_stop();
    std::atomic_ref<char>(g_kiv_preempt).store(0);
    std::sort(late.begin(), late.end());
    if (!late.empty()) {
        state.counters["p50_ms"] = late[late.size() / 2];
        state.counters["p99_ms"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        state.counters["max_ms"] = late.back();
    }
    state.counters["events/s"] = double(per_second);
    state.counters["lost"] = double(lost);
    state.counters["poll_interval_ms"] = systimer_getinterval();
    object_free(in);
    object_free(out);
    object_free(seq);
    object_free(arrivals);
    sysmidi_stop();
    sysmidi_freeinstance();
}
BENCHMARK(BM_SequencerLatenessThroughTheLoopback)->Arg(10000)->Iterations(3)->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace
