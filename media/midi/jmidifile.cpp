// The standard MIDI file object: reading (the reader of smf_reader.h)
// merges the tracks into one sequence in seconds without meta events, as
// the toolkit's file reader would, in time linear in the file; writing goes
// through the toolkit's MIDI file classes back to ticks at 960 per quarter
// note through the tempo map; recorded bytes are assembled into messages.

#include "media/midi/jmidifile.h"
#include "media/midi/smf_reader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// The sequence in memory: each event's time in seconds and its bytes, up to
// four in place and longer ones in an arena, so that a large file read is
// two arrays rather than an allocation per event.
class Sequence
{
  public:
    struct Event {
        double seconds;
        uint32_t length;
        uint32_t at; // into the arena when longer than four bytes
        uint8_t small[4];
    };

    long size() const { return long(events.size()); }
    const uint8_t *bytes(const Event &e) const { return e.length <= 4 ? e.small : arena.data() + e.at; }
    Event &operator[](long i) { return events[size_t(i)]; }
    void reserve(size_t n) { events.reserve(n); }
    void clear()
    {
        events.clear();
        arena.clear();
    }
    // After the events of its time or earlier, as the toolkit's sequence adds.
    void add(double seconds, const uint8_t *b, size_t length)
    {
        Event e{seconds, uint32_t(length), 0, {0, 0, 0, 0}};
        if (length <= 4) {
            std::memcpy(e.small, b, length);
        } else {
            e.at = uint32_t(arena.size());
            arena.insert(arena.end(), b, b + length);
        }
        if (events.empty() || events.back().seconds <= seconds) {
            events.push_back(e);
            return;
        }
        auto it = events.end();
        while (it != events.begin() && (it - 1)->seconds > seconds)
            --it;
        events.insert(it, e);
    }
    std::vector<juce::MidiMessage> messages() const
    {
        std::vector<juce::MidiMessage> out;
        out.reserve(events.size());
        for (const Event &e : events)
            out.emplace_back(bytes(e), int(e.length), e.seconds);
        return out;
    }

  private:
    std::vector<Event> events;
    std::vector<uint8_t> arena;
};
const double k_default_ms_per_tick = 60000.0 / 120.0 / k_ticks;

struct t_jmidifile {
    t_object ob;
    Sequence *sequence;
    juce::MidiFile *readfile;            // the tracks of readsmf, made when asked
    t_smf *readsmf;                      // held when it had two or more tracks
    juce::MidiMessageSequence *recorded;
    std::vector<uint8_t> *buffer;
    uint8_t running;
    char insysex;
    double lasttime;
};

t_kivclass *s_class = nullptr;

Sequence &sequence(t_jmidifile *x)
{
    if (!x->sequence)
        x->sequence = new Sequence;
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
    x->readsmf = nullptr;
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
    delete x->readsmf;
    delete x->recorded;
    delete x->buffer;
}

// An event of a read file by its place, with its note (the key, channel *
// 128 + note, plus one: positive for a note-on, negative for a note-off,
// a note-on of velocity 0 too), or a note-off that the matching of note
// pairs added.
struct t_rec {
    uint64_t tick;
    uint32_t event;
    int16_t note;
    uint8_t added;
};

int16_t note_of(const t_smf &smf, uint32_t i)
{
    const t_smf_event &e = smf.events[i];
    const uint8_t *b = smf.bytes.data() + e.offset;
    if (e.length < 3 || (b[0] & 0xe0) != 0x80)
        return 0;
    const int key = (b[0] & 0x0f) * 128 + b[1] + 1;
    return int16_t((b[0] & 0xf0) == 0x90 && b[2] > 0 ? key : -key);
}

// The toolkit's matching of note pairs in one pass (its own searches ahead
// from every note-on): a note-on met again before a note-off of its key
// gets a note-off of its own just before it; each note-on's note-off is
// noted in *links (places in the result).
std::vector<t_rec> paired(const std::vector<t_rec> &in, std::vector<std::pair<size_t, size_t>> *links)
{
    std::vector<t_rec> out;
    out.reserve(in.size() + in.size() / 16);
    std::vector<long> open(16 * 128, -1);
    for (const t_rec &r : in) {
        const size_t key = size_t(r.note > 0 ? r.note - 1 : -r.note - 1);
        if (r.note > 0 && open[key] >= 0) {
            if (links)
                links->push_back({size_t(open[key]), out.size()});
            out.push_back({r.tick, r.event, int16_t(-r.note), 1});
        }
        out.push_back(r);
        if (r.note > 0) {
            open[key] = long(out.size() - 1);
        } else if (r.note < 0 && open[key] >= 0) {
            if (links)
                links->push_back({size_t(open[key]), out.size() - 1});
            open[key] = -1;
        }
    }
    return out;
}

// A note-off that ends a note-on of its key and channel at its own tick
// goes back behind that note-on: the toolkit's order would put it first
// and leave the note sounding until the key's next note-off. `file` is the
// group of one tick as the file has it, `sorted` the same group reordered.
void keep_zero_length_notes(const std::vector<t_rec> &file, std::vector<t_rec>::iterator sorted)
{
    std::vector<std::pair<uint32_t, int16_t>> open; // note-ons of the group not yet ended
    std::vector<std::pair<uint32_t, uint32_t>> notes;
    for (const t_rec &r : file) {
        if (r.note > 0) {
            open.push_back({r.event, r.note});
        } else if (r.note < 0) {
            const auto it =
                std::find_if(open.rbegin(), open.rend(), [&](const auto &o) { return o.second == -r.note; });
            if (it != open.rend()) {
                notes.push_back({it->first, r.event});
                open.erase(std::next(it).base());
            }
        }
    }
    const auto end = sorted + long(file.size());
    for (const auto &[on, off] : notes) {
        const auto at_on = std::find_if(sorted, end, [&](const t_rec &r) { return r.event == on; });
        const auto at_off = std::find_if(sorted, end, [&](const t_rec &r) { return r.event == off; });
        if (at_off < at_on)
            std::rotate(at_off, at_off + 1, at_on + 1);
    }
}

// Each track of a read file as the toolkit's file reader orders it:
// note-offs before note-ons at one time (note pairs not yet matched), but
// for one key and channel at one tick the file's order. The events of a
// track are in tick order already, so only a time holding a note-on before
// a note-off is sorted.
std::vector<std::vector<t_rec>> tracks_of(const t_smf &smf)
{
    std::vector<std::vector<t_rec>> tracks(smf.tracks);
    std::vector<size_t> counts(smf.tracks, 0);
    for (const t_smf_event &e : smf.events)
        counts[e.track]++;
    for (size_t t = 0; t < tracks.size(); t++)
        tracks[t].reserve(counts[t]);
    for (uint32_t i = 0; i < smf.events.size(); i++)
        tracks[smf.events[i].track].push_back({smf.events[i].tick, i, note_of(smf, i), 0});
    const auto before = [](const t_rec &a, const t_rec &b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        return a.note < 0 && b.note > 0;
    };
    for (std::vector<t_rec> &t : tracks) {
        for (size_t from = 0; from < t.size();) {
            size_t to = from + 1;
            bool on = t[from].note > 0, reorder = false;
            for (; to < t.size() && t[to].tick == t[from].tick; to++) {
                reorder = reorder || (on && t[to].note < 0);
                on = on || t[to].note > 0;
            }
            if (reorder) {
                const std::vector<t_rec> file(t.begin() + long(from), t.begin() + long(to));
                std::stable_sort(t.begin() + long(from), t.begin() + long(to), before);
                keep_zero_length_notes(file, t.begin() + long(from));
            }
            from = to;
        }
    }
    return tracks;
}

// Runs in tick order merged into one, the earlier run first at one tick,
// by merging neighbours until one is left.
std::vector<t_rec> merged_runs(std::vector<std::vector<t_rec>> runs)
{
    const auto by_tick = [](const t_rec &a, const t_rec &b) { return a.tick < b.tick; };
    while (runs.size() > 1) {
        std::vector<std::vector<t_rec>> next;
        next.reserve(runs.size() / 2 + 1);
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            std::vector<t_rec> m(runs[i].size() + runs[i + 1].size());
            std::merge(runs[i].begin(), runs[i].end(), runs[i + 1].begin(), runs[i + 1].end(), m.begin(), by_tick);
            next.push_back(std::move(m));
        }
        if (runs.size() % 2)
            next.push_back(std::move(runs.back()));
        runs = std::move(next);
    }
    return runs.empty() ? std::vector<t_rec>{} : std::move(runs[0]);
}

void bytes_of(const t_smf &smf, const t_rec &r, const uint8_t **b, size_t *length, uint8_t *noteoff)
{
    if (r.added) {
        const int key = -r.note - 1;
        noteoff[0] = uint8_t(0x80 | (key / 128));
        noteoff[1] = uint8_t(key % 128);
        noteoff[2] = 0;
        *b = noteoff;
        *length = 3;
        return;
    }
    *b = smf.bytes.data() + smf.events[r.event].offset;
    *length = smf.events[r.event].length;
}

juce::MidiMessageSequence sequence_of(const t_smf &smf, const SmfClock &clock, const std::vector<t_rec> &recs,
                                      const std::vector<std::pair<size_t, size_t>> &links)
{
    juce::MidiMessageSequence out;
    size_t cursor = 0;
    for (const t_rec &r : recs) {
        const uint8_t *b = nullptr;
        size_t length = 0;
        uint8_t noteoff[3];
        bytes_of(smf, r, &b, &length, noteoff);
        out.addEvent(juce::MidiMessage(b, int(length), clock.seconds(r.tick, &cursor)));
    }
    for (const auto &[on, off] : links)
        out.getEventPointer(int(on))->noteOffObject = out.getEventPointer(int(off));
    return out;
}

// The tracks of the file read last, made when a write asks for them.
juce::MidiFile *read_tracks(t_jmidifile *x)
{
    if (x->readfile || !x->readsmf)
        return x->readfile;
    const t_smf &smf = *x->readsmf;
    const SmfClock clock(smf);
    auto mf = std::make_unique<juce::MidiFile>();
    mf->setTicksPerQuarterNote(smf.division > 0 ? smf.division : k_ticks);
    for (const std::vector<t_rec> &t : tracks_of(smf)) {
        std::vector<std::pair<size_t, size_t>> links;
        const std::vector<t_rec> track = paired(t, &links);
        mf->addTrack(sequence_of(smf, clock, track, links));
    }
    x->readfile = mf.release();
    return x->readfile;
}

// The toolkit's matching of note pairs for messages in time order, in one
// pass.
juce::MidiMessageSequence paired(const std::vector<juce::MidiMessage> &messages)
{
    juce::MidiMessageSequence out;
    std::vector<int> open(16 * 128, -1);
    for (const juce::MidiMessage &m : messages) {
        const bool on = m.isNoteOn(), off = !on && m.isNoteOff();
        if (!on && !off) {
            out.addEvent(m);
            continue;
        }
        int &slot = open[size_t((m.getChannel() - 1) * 128 + m.getNoteNumber())];
        if (on && slot >= 0) {
            out.addEvent(juce::MidiMessage::noteOff(m.getChannel(), m.getNoteNumber()).withTimeStamp(m.getTimeStamp()));
            out.getEventPointer(slot)->noteOffObject = out.getEventPointer(out.getNumEvents() - 1);
            slot = -1;
        }
        out.addEvent(m);
        if (on) {
            slot = out.getNumEvents() - 1;
        } else if (slot >= 0) {
            out.getEventPointer(slot)->noteOffObject = out.getEventPointer(out.getNumEvents() - 1);
            slot = -1;
        }
    }
    return out;
}

std::vector<juce::MidiMessage> messages_of(const juce::MidiMessageSequence &s)
{
    std::vector<juce::MidiMessage> out;
    out.reserve(size_t(s.getNumEvents()));
    for (int i = 0; i < s.getNumEvents(); i++)
        out.push_back(s.getEventPointer(i)->message);
    return out;
}

void stable_by_time(std::vector<juce::MidiMessage> &v)
{
    std::stable_sort(v.begin(), v.end(), [](const juce::MidiMessage &a, const juce::MidiMessage &b) {
        return a.getTimeStamp() < b.getTimeStamp();
    });
}

// The bytes of a file, refused past what a user's MIDI files need: the
// reader holds some forty times the size of a file of notes.
bool file_bytes(const juce::File &file, juce::MemoryBlock *out)
{
    const juce::int64 k_largest = 16 * 1024 * 1024;
    if (!file.existsAsFile())
        return false;
    if (file.getSize() > k_largest) {
        cpost("jmidifile: %s: larger than 16 MB, not read\n", file.getFileName().toRawUTF8());
        return false;
    }
    juce::FileInputStream in(file);
    return in.openedOk() && in.readIntoMemoryBlock(*out, ssize_t(k_largest)) == size_t(file.getSize());
}

t_atom_long jmidifile_read(t_jmidifile *x, const char *name, int16_t path)
{
    juce::File file;
    juce::MemoryBlock bytes;
    if (!native_path(name, path, &file) || !file_bytes(file, &bytes))
        return -1;
    auto smf = std::make_unique<t_smf>();
    const char *why = nullptr;
    if (smf_read(static_cast<const uint8_t *>(bytes.getData()), bytes.getSize(), smf.get(), &why) != 0) {
        cpost("jmidifile: %s: bad MIDI file (%s)\n", name, why);
        return -1;
    }
    if (smf->cut)
        cpost("jmidifile: %s: bad MIDI file (truncated), read as far as it is sound\n", name);
    // The tracks merged without their meta events, in time order (the
    // tracks in file order at one time), note pairs matched again.
    std::vector<std::vector<t_rec>> tracks = tracks_of(*smf);
    for (std::vector<t_rec> &t : tracks) {
        t = paired(t, nullptr);
        t.erase(std::remove_if(t.begin(), t.end(),
                               [&](const t_rec &r) {
                                   return !r.added && smf->bytes[smf->events[r.event].offset] == 0xff;
                               }),
                t.end());
    }
    const std::vector<t_rec> all = paired(merged_runs(std::move(tracks)), nullptr);
    auto merged = std::make_unique<Sequence>();
    merged->reserve(all.size());
    const SmfClock clock(*smf);
    size_t cursor = 0;
    for (const t_rec &r : all) {
        const uint8_t *b = nullptr;
        size_t length = 0;
        uint8_t noteoff[3];
        bytes_of(*smf, r, &b, &length, noteoff);
        merged->add(clock.seconds(r.tick, &cursor), b, length);
    }
    delete x->sequence;
    x->sequence = merged.release();
    delete x->readfile;
    x->readfile = nullptr;
    delete x->readsmf;
    x->readsmf = smf->tracks >= 2 ? smf.release() : nullptr;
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
        // The last tempo before the event (the map is in time order).
        const auto it = std::lower_bound(map.begin(), map.end(), when,
                                         [](const t_tempo &t, double w) { return t.seconds < w; });
        const double mspertick = it == map.begin() ? k_default_ms_per_tick : (it - 1)->mspertick;
        ticks += (when - previous) * 1000.0 / mspertick;
        previous = when;
        m.setTimeStamp(std::round(ticks));
        out.addEvent(m);
    }
    return paired(messages_of(out));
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
        single.addTrack(paired(x->sequence->messages()));
        source = &single;
    } else {
        source = read_tracks(x);
    }
    if (!source)
        return -1;
    std::vector<t_tempo> map;
    for (int t = 0; t < source->getNumTracks(); t++)
        add_tempi(*source->getTrack(t), map);
    juce::MidiFile out;
    out.setTicksPerQuarterNote(k_ticks);
    if (!multitrack) {
        std::vector<juce::MidiMessage> all;
        for (int t = 0; t < source->getNumTracks(); t++) {
            const std::vector<juce::MidiMessage> track = messages_of(to_ticks(*source->getTrack(t), map));
            all.insert(all.end(), track.begin(), track.end());
        }
        stable_by_time(all);
        out.addTrack(paired(all));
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
        for (const juce::MidiMessageSequence &t : tracks)
            out.addTrack(paired(messages_of(t)));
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
    return x->sequence ? x->sequence->size() : 0;
}

t_atom_long jmidifile_getevent(t_jmidifile *x, long index, t_midifile_event *event)
{
    if (!x->sequence || !event || index < 0 || index >= x->sequence->size())
        return -1;
    const Sequence::Event &e = (*x->sequence)[index];
    event->time = e.seconds * 1000.0;
    event->length = e.length;
    event->bytes = x->sequence->bytes(e);
    return 0;
}

t_atom_long jmidifile_delayevents(t_jmidifile *x, double *ms)
{
    const double d = ms ? *ms : 0;
    if (d == 0 || !x->sequence || x->sequence->size() == 0 || (*x->sequence)[0].seconds + d / 1000.0 < 0)
        return -1;
    for (long i = 0; i < x->sequence->size(); i++)
        (*x->sequence)[i].seconds += d / 1000.0;
    return 0;
}

t_atom_long jmidifile_scaleevents(t_jmidifile *x, double *factor)
{
    if (!x->sequence || !factor)
        return 0;
    for (long i = 0; i < x->sequence->size(); i++)
        (*x->sequence)[i].seconds *= *factor;
    return 0;
}

void jmidifile_clear(t_jmidifile *x)
{
    if (x->sequence)
        x->sequence->clear();
    x->recorded->clear();
    delete x->readfile;
    x->readfile = nullptr;
    delete x->readsmf;
    x->readsmf = nullptr;
}

t_atom_long jmidifile_setinitialdelay(t_jmidifile *x, double *ms)
{
    if (!ms || *ms < 0 || !x->sequence || x->sequence->size() == 0)
        return -1;
    (*x->sequence)[0].seconds = *ms / 1000.0;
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
    sequence(x).add(m.getTimeStamp(), m.getRawData(), size_t(m.getRawDataSize()));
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
