// The standard MIDI file object over the toolkit's MIDI file, sequence and
// message classes: reading merges the tracks into one sequence in seconds
// without meta events; writing goes back to ticks at 960 per quarter note
// through the tempo map; recorded bytes are assembled into messages.

#include "media/midi/jmidifile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const int k_ticks = 960;
const double k_default_ms_per_tick = 60000.0 / 120.0 / k_ticks;

struct t_jmidifile {
    t_object ob;
    juce::MidiMessageSequence *sequence; // times in seconds
    juce::MidiFile *readfile;            // held when it had two or more tracks
    juce::MidiMessageSequence *recorded;
    std::vector<uint8_t> *buffer;
    uint8_t running;
    char insysex;
    double lasttime;
};

t_kivclass *s_class = nullptr;

juce::MidiMessageSequence &sequence(t_jmidifile *x)
{
    if (!x->sequence)
        x->sequence = new juce::MidiMessageSequence;
    return *x->sequence;
}

// The native path of a name in a folder (path 0: a full path name).
bool native_path(const char *name, int16_t path, juce::File *out)
{
    char potential[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
    if (!name || !*name)
        return false;
    if (path == 0)
        std::snprintf(potential, sizeof potential, "%s", name);
    else if (path_topotentialname(path, name, potential, 0) != 0)
        return false;
    if (path_nameconform(potential, native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0)
        return false;
    *out = juce::File(juce::String::fromUTF8(native));
    return true;
}

void *jmidifile_new()
{
    auto *x = static_cast<t_jmidifile *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->sequence = nullptr;
    x->readfile = nullptr;
    x->recorded = new juce::MidiMessageSequence;
    x->buffer = new std::vector<uint8_t>;
    x->buffer->reserve(64);
    x->running = 0;
    x->insysex = 0;
    x->lasttime = 0;
    return x;
}

void jmidifile_free(t_jmidifile *x)
{
    delete x->sequence;
    delete x->readfile;
    delete x->recorded;
    delete x->buffer;
}

t_atom_long jmidifile_read(t_jmidifile *x, const char *name, int16_t path)
{
    juce::File file;
    if (!native_path(name, path, &file))
        return -1;
    juce::FileInputStream in(file);
    auto mf = std::make_unique<juce::MidiFile>();
    if (!in.openedOk() || !mf->readFrom(in))
        return -1;
    mf->convertTimestampTicksToSeconds();
    auto merged = std::make_unique<juce::MidiMessageSequence>();
    for (int t = 0; t < mf->getNumTracks(); t++)
        merged->addSequence(*mf->getTrack(t), 0);
    for (int i = merged->getNumEvents(); --i >= 0;)
        if (merged->getEventPointer(i)->message.isMetaEvent())
            merged->deleteEvent(i, false);
    merged->updateMatchedPairs();
    delete x->sequence;
    x->sequence = merged.release();
    delete x->readfile;
    x->readfile = mf->getNumTracks() >= 2 ? mf.release() : nullptr;
    return 0;
}

struct t_tempo {
    double seconds;
    double mspertick;
};

void add_tempi(const juce::MidiMessageSequence &s, std::vector<t_tempo> &map)
{
    for (int i = 0; i < s.getNumEvents(); i++) {
        const juce::MidiMessage &m = s.getEventPointer(i)->message;
        if (m.isTempoMetaEvent()) {
            const double usperquarter = m.getTempoSecondsPerQuarterNote() * 1.0e6;
            if (usperquarter > 0)
                map.push_back({m.getTimeStamp(), 60000.0 / (60000000.0 / usperquarter) / k_ticks});
        }
    }
    std::stable_sort(map.begin(), map.end(),
                     [](const t_tempo &a, const t_tempo &b) { return a.seconds < b.seconds; });
}

// The track in ticks: each interval divided by the ms per tick of the tempo
// in force (the last tempo before the event), without the end of track.
juce::MidiMessageSequence to_ticks(const juce::MidiMessageSequence &s, const std::vector<t_tempo> &map)
{
    juce::MidiMessageSequence out;
    double previous = 0, ticks = 0;
    for (int i = 0; i < s.getNumEvents(); i++) {
        juce::MidiMessage m = s.getEventPointer(i)->message;
        if (m.isEndOfTrackMetaEvent())
            continue;
        const double when = m.getTimeStamp();
        double mspertick = k_default_ms_per_tick;
        for (const t_tempo &t : map)
            if (t.seconds < when)
                mspertick = t.mspertick;
        ticks += (when - previous) * 1000.0 / mspertick;
        previous = when;
        m.setTimeStamp(std::round(ticks));
        out.addEvent(m);
    }
    out.updateMatchedPairs();
    return out;
}

bool has_channel(const juce::MidiMessageSequence &s, int channel)
{
    for (int i = 0; i < s.getNumEvents(); i++)
        if (s.getEventPointer(i)->message.isForChannel(channel))
            return true;
    return false;
}

t_atom_long jmidifile_write(t_jmidifile *x, const char *name, int16_t path, long multitrack)
{
    juce::File file;
    if (!native_path(name, path, &file) || !x->sequence)
        return -1;
    juce::MidiFile single;
    const juce::MidiFile *source = nullptr;
    if (!multitrack) {
        single.addTrack(*x->sequence);
        source = &single;
    } else {
        source = x->readfile;
    }
    if (!source)
        return -1;
    std::vector<t_tempo> map;
    for (int t = 0; t < source->getNumTracks(); t++)
        add_tempi(*source->getTrack(t), map);
    juce::MidiFile out;
    out.setTicksPerQuarterNote(k_ticks);
    if (!multitrack) {
        juce::MidiMessageSequence all;
        for (int t = 0; t < source->getNumTracks(); t++)
            all.addSequence(to_ticks(*source->getTrack(t), map), 0);
        all.updateMatchedPairs();
        out.addTrack(all);
    } else {
        std::vector<juce::MidiMessageSequence> tracks;
        for (int t = 0; t < source->getNumTracks(); t++)
            tracks.push_back(to_ticks(*source->getTrack(t), map));
        if (x->recorded->getNumEvents() > 0) {
            add_tempi(*x->recorded, map);
            const juce::MidiMessageSequence rec = to_ticks(*x->recorded, map);
            juce::MidiMessageSequence meta;
            for (int i = 0; i < rec.getNumEvents(); i++)
                if (rec.getEventPointer(i)->message.isMetaEvent())
                    meta.addEvent(rec.getEventPointer(i)->message);
            if (meta.getNumEvents() > 0) {
                if (tracks.empty())
                    tracks.emplace_back();
                tracks[0].addSequence(meta, 0);
            }
            for (int channel = 1; channel <= 16; channel++) {
                juce::MidiMessageSequence mine;
                rec.extractMidiChannelMessages(channel, mine, false);
                if (mine.getNumEvents() == 0)
                    continue;
                size_t target = tracks.size();
                for (size_t t = 0; t < size_t(x->readfile->getNumTracks()) && target == tracks.size(); t++)
                    if (has_channel(*x->readfile->getTrack(int(t)), channel))
                        target = t;
                if (target == tracks.size())
                    tracks.emplace_back();
                tracks[target].addSequence(mine, 0);
            }
        }
        for (juce::MidiMessageSequence &t : tracks) {
            t.updateMatchedPairs();
            out.addTrack(t);
        }
    }
    if (!file.replaceWithData(nullptr, 0))
        return -1; // the target emptied first
    juce::FileOutputStream stream(file, 16384);
    if (!stream.openedOk())
        return -1;
    stream.setPosition(0);
    stream.truncate();
    return out.writeTo(stream, 1) ? 0 : -1;
}

t_atom_long jmidifile_getnumevents(t_jmidifile *x)
{
    return x->sequence ? x->sequence->getNumEvents() : 0;
}

t_atom_long jmidifile_getevent(t_jmidifile *x, long index, t_midifile_event *event)
{
    if (!x->sequence || !event || index < 0 || index >= x->sequence->getNumEvents())
        return -1;
    const juce::MidiMessage &m = x->sequence->getEventPointer(int(index))->message;
    event->time = m.getTimeStamp() * 1000.0;
    event->length = m.getRawDataSize();
    event->bytes = m.getRawData();
    return 0;
}

t_atom_long jmidifile_delayevents(t_jmidifile *x, double *ms)
{
    const double d = ms ? *ms : 0;
    if (d == 0 || !x->sequence || x->sequence->getNumEvents() == 0 ||
        x->sequence->getStartTime() + d / 1000.0 < 0)
        return -1;
    x->sequence->addTimeToMessages(d / 1000.0);
    return 0;
}

t_atom_long jmidifile_scaleevents(t_jmidifile *x, double *factor)
{
    if (!x->sequence || !factor)
        return 0;
    for (int i = 0; i < x->sequence->getNumEvents(); i++) {
        juce::MidiMessage &m = x->sequence->getEventPointer(i)->message;
        m.setTimeStamp(m.getTimeStamp() * *factor);
    }
    return 0;
}

void jmidifile_clear(t_jmidifile *x)
{
    if (x->sequence)
        x->sequence->clear();
    x->recorded->clear();
    delete x->readfile;
    x->readfile = nullptr;
}

t_atom_long jmidifile_setinitialdelay(t_jmidifile *x, double *ms)
{
    if (!ms || *ms < 0 || !x->sequence || x->sequence->getNumEvents() == 0)
        return -1;
    x->sequence->getEventPointer(0)->message.setTimeStamp(*ms / 1000.0);
    return 0;
}

int message_length(uint8_t status)
{
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 3;
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        return 0; // complete at once
    }
}

t_atom_long jmidifile_addbyte(t_jmidifile *x, t_midifile_byte *b)
{
    if (!b)
        return 0;
    std::vector<uint8_t> &buf = *x->buffer;
    buf.push_back(b->byte);
    x->lasttime = b->time;
    const uint8_t byte = b->byte;
    if (byte == 0xF0) {
        x->insysex = 1;
    } else if (byte == 0xF7) {
        if (!x->insysex)
            cpost("jmidifile_addbytes: end sysex without start\n");
        x->insysex = 0;
    } else if ((byte & 0x80) && !x->insysex) {
        if (buf.size() > 1)
            cpost("jmidifile_addbytes: status byte should be first\n");
        x->running = byte;
    }
    if (x->insysex)
        return 0;
    if (!(x->running & 0x80) && byte != 0xF7) {
        cpost("unknown status byte %d\n", int(x->running));
        return 0;
    }
    const int wanted = byte == 0xF7 ? 0 : message_length(x->running);
    // Data bytes after a completed message count against the last status.
    const bool hasstatus = (buf[0] & 0x80) != 0;
    if (wanted && int(buf.size()) + (hasstatus ? 0 : 1) < wanted)
        return 0;
    int used = 0;
    juce::MidiMessage m;
    try {
        m = juce::MidiMessage(buf.data(), int(buf.size()), used, x->running, b->time / 1000.0, false);
    } catch (...) {
        used = 0;
    }
    const int buffered = int(buf.size());
    buf.clear();
    if (used <= 0)
        return 0;
    if (used < buffered)
        cpost("jmidifile_addbytes: only used %d bytes from %d. MIDI stream probably corrupt.\n", used,
              buffered);
    sequence(x).addEvent(m);
    x->recorded->addEvent(m);
    return used;
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void jmidifile_initclass(void)
{
    if (s_class)
        return;
    s_class = class_new("jmidifile", M(jmidifile_new), M(jmidifile_free), sizeof(t_jmidifile), nullptr, 0);
    const std::pair<method, const char *> k_messages[] = {
        {M(jmidifile_read), "read"},
        {M(jmidifile_write), "write"},
        {M(jmidifile_getnumevents), "getnumevents"},
        {M(jmidifile_getevent), "getevent"},
        {M(jmidifile_delayevents), "delayevents"},
        {M(jmidifile_scaleevents), "scaleevents"},
        {M(jmidifile_clear), "clear"},
        {M(jmidifile_setinitialdelay), "setinitialdelay"},
        {M(jmidifile_addbyte), "addbyte"},
    };
    for (const auto &[fn, name] : k_messages)
        class_addmethod(s_class, fn, name, A_CANT, 0);
    class_register(sym("nobox"), s_class);
}
