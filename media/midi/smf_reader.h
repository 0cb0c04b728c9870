// The standard MIDI file reader, apart from the toolkit so that it can be
// fuzzed on its own: the header and the track chunks of a file's bytes,
// walked once, each event's bytes kept as a message would hold them
// (running status written out, a system-exclusive message without its
// length, a meta event with its type and length). What is unsound ends the
// read of its track or of the file, never the bytes around it: a track
// whose chunk runs past the file's end is read up to the end; an event cut
// short, running status with no status before it, a status byte where a
// data byte belongs or a system common message ends its track there; a
// tempo of zero is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct t_smf_event {
    uint64_t tick;   // since the track's start
    uint32_t offset; // into t_smf::bytes
    uint32_t length;
    uint32_t track;
};

struct t_smf_tempo {
    uint64_t tick;
    uint32_t usperquarter;
};

struct t_smf {
    int format = 0;
    int division = 0; // the header's raw division (negative: SMPTE)
    uint32_t tracks = 0;
    std::vector<t_smf_event> events; // track by track, each in file order
    std::vector<t_smf_tempo> tempi;  // in the order they were met
    std::vector<uint8_t> bytes;
    bool cut = false; // a track or the file ended early
};

// 0 when the header is sound (the tracks read as far as they are), -1 when
// the bytes are no standard MIDI file or its header or time division is
// unsound; *error (when given) says which in the system's words.
int smf_read(const uint8_t *data, size_t size, t_smf *out, const char **error);

// The time in seconds of each tick of the file's tempo map (the tempo in
// force before a tick; 120 bpm before the first change), ticks in
// ascending order.
class SmfClock
{
  public:
    explicit SmfClock(const t_smf &smf);
    double seconds(uint64_t tick) const;
    // The same for ticks asked in ascending order, *cursor (0 at first)
    // keeping the place in the map between them.
    double seconds(uint64_t tick, size_t *cursor) const;

  private:
    struct Point {
        uint64_t tick;
        double seconds;
        double per_tick;
    };
    std::vector<Point> points;
    double smpte_per_tick = 0;
};
