// Reading standard MIDI files in one pass over the bytes, with every read
// checked against the end of its chunk.

#include "media/midi/smf_reader.h"

#include <algorithm>
#include <cstring>

namespace
{

uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t be16(const uint8_t *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// A variable-length quantity of at most four bytes within [*p, end).
bool varlen(const uint8_t *&p, const uint8_t *end, uint32_t *value)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        if (p >= end)
            return false;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

int data_bytes(uint8_t status)
{
    switch (status & 0xf0) {
    case 0xc0:
    case 0xd0:
        return 1;
    default:
        return 2;
    }
}

// The bytes were sized for the file: no event is longer written out than
// read (running status adds a byte where the delta time took one).
struct Writer {
    t_smf *smf;
    size_t used;
};

void add(Writer *w, uint64_t tick, uint32_t track, const uint8_t *head, size_t headlen, const uint8_t *body,
         size_t bodylen)
{
    if (w->used + headlen + bodylen > w->smf->bytes.size())
        w->smf->bytes.resize(w->used + headlen + bodylen); // never, by the rule above
    t_smf_event e;
    e.tick = tick;
    e.offset = uint32_t(w->used);
    e.length = uint32_t(headlen + bodylen);
    e.track = track;
    std::memcpy(w->smf->bytes.data() + w->used, head, headlen);
    if (bodylen)
        std::memcpy(w->smf->bytes.data() + w->used + headlen, body, bodylen);
    w->used += headlen + bodylen;
    w->smf->events.push_back(e);
}

// One track chunk's events; false when it ended before its end of track.
bool read_track(const uint8_t *p, const uint8_t *end, uint32_t track, Writer *out)
{
    uint64_t tick = 0;
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta = 0;
        if (!varlen(p, end, &delta) || p >= end)
            return false;
        tick += delta;
        uint8_t status = *p;
        if (status < 0x80) {
            if (!running)
                return false; // running status with nothing to run on
            status = running;
        } else {
            p++;
        }
        if (status < 0xf0) {
            const int n = data_bytes(status);
            if (end - p < n)
                return false;
            for (int i = 0; i < n; i++)
                if (p[i] & 0x80)
                    return false;
            running = status;
            add(out, tick, track, &status, 1, p, size_t(n));
            p += n;
            continue;
        }
        const uint8_t *head = p - 1;
        if (status == 0xff) {
            if (p >= end)
                return false;
            const uint8_t type = *p++;
            uint32_t len = 0;
            if (!varlen(p, end, &len) || uint64_t(end - p) < len)
                return false;
            if (type == 0x2f)
                return true;
            if (type == 0x51) {
                const uint32_t us = len == 3 ? (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2] : 0;
                if (us == 0) { // no time could pass at it
                    p += len;
                    continue;
                }
                out->smf->tempi.push_back({tick, us});
            }
            add(out, tick, track, head, size_t(p - head), p, len);
            p += len;
        } else if (status == 0xf0 || status == 0xf7) {
            uint32_t len = 0;
            if (!varlen(p, end, &len) || uint64_t(end - p) < len)
                return false;
            if (status == 0xf0) // the message without its length
                add(out, tick, track, &status, 1, p, len);
            p += len; // an escaped packet is not a message of its own
        } else {
            return false; // system common and real-time bytes have no place in a file
        }
    }
    return false;
}

// Ticks per quarter note, or an SMPTE frame rate with ticks per frame.
bool sound_division(int division)
{
    if (division >= 0)
        return division > 0;
    const int fps = -(division >> 8);
    return (division & 0xff) != 0 && (fps == 24 || fps == 25 || fps == 29 || fps == 30);
}

} // namespace

int smf_read(const uint8_t *data, size_t size, t_smf *out, const char **error)
{
    const char *dummy = nullptr;
    const char *&why = error ? *error : dummy;
    *out = t_smf{};
    static const uint8_t k_none = 0;
    if (!data || !size) { // nothing read is no MIDI file either
        data = &k_none;
        size = 0;
    }
    const uint8_t *p = data;
    const uint8_t *end = data + size;
    if (size >= 12 && std::memcmp(p, "RIFF", 4) == 0) {
        // A RIFF wrapper ("RMID"): the file starts at its "MThd".
        for (size_t at = 4; at + 4 <= 36 && at + 4 <= size; at += 4)
            if (std::memcmp(p + at, "MThd", 4) == 0) {
                p += at;
                break;
            }
    }
    if (end - p < 14 || std::memcmp(p, "MThd", 4) != 0) {
        why = "not a MIDI file";
        return -1;
    }
    const uint32_t headlen = be32(p + 4);
    if (headlen < 6 || headlen > uint64_t(end - p - 8)) {
        why = "bad header length";
        return -1;
    }
    const int format = be16(p + 8);
    const uint32_t ntracks = be16(p + 10);
    const int division = int16_t(be16(p + 12));
    if (format > 2) {
        why = "unknown format";
        return -1;
    }
    if (!sound_division(division)) {
        why = "bad time division";
        return -1;
    }
    out->format = format;
    out->division = division;
    p += 8 + headlen;
    out->bytes.resize(size);
    out->events.reserve(size / 4);
    Writer w{out, 0};
    while (out->tracks < ntracks) {
        if (end - p < 8) {
            out->cut = true;
            break;
        }
        const uint32_t len = be32(p + 4);
        const bool mtrk = std::memcmp(p, "MTrk", 4) == 0;
        p += 8;
        const uint8_t *chunkend = uint64_t(end - p) < len ? end : p + len;
        if (mtrk) {
            if (!read_track(p, chunkend, out->tracks, &w))
                out->cut = true;
            out->tracks++;
        }
        if (chunkend == end && p + len != end) {
            out->cut = true; // the chunk ran past the file's end
            break;
        }
        p = chunkend;
    }
    if (out->tracks < ntracks)
        out->cut = true;
    out->bytes.resize(w.used);
    return 0;
}

SmfClock::SmfClock(const t_smf &smf)
{
    if (smf.division < 0) {
        const int fps = -(smf.division >> 8);
        smpte_per_tick = 1.0 / (double(fps) * double(smf.division & 0xff));
        return;
    }
    const double tick_len = 1.0 / double(smf.division);
    std::vector<t_smf_tempo> tempi = smf.tempi;
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const t_smf_tempo &a, const t_smf_tempo &b) { return a.tick < b.tick; });
    points.push_back({0, 0.0, 0.5 * tick_len});
    for (const t_smf_tempo &t : tempi) {
        Point &last = points.back();
        const double per_tick = tick_len * double(t.usperquarter) * 1.0e-6;
        if (t.tick == last.tick) {
            last.per_tick = per_tick; // the later of two at one tick holds
            continue;
        }
        points.push_back({t.tick, last.seconds + double(t.tick - last.tick) * last.per_tick, per_tick});
    }
}

double SmfClock::seconds(uint64_t tick) const
{
    if (points.empty())
        return double(tick) * smpte_per_tick;
    auto it = std::upper_bound(points.begin(), points.end(), tick,
                               [](uint64_t t, const Point &p) { return t < p.tick; });
    const Point &p = *(it - 1);
    return p.seconds + double(tick - p.tick) * p.per_tick;
}

double SmfClock::seconds(uint64_t tick, size_t *cursor) const
{
    if (points.empty())
        return double(tick) * smpte_per_tick;
    size_t &i = *cursor;
    if (i >= points.size() || points[i].tick > tick)
        i = 0;
    while (i + 1 < points.size() && points[i + 1].tick <= tick)
        i++;
    const Point &p = points[i];
    return p.seconds + double(tick - p.tick) * p.per_tick;
}
