// Fuzzing the standard MIDI file reader: any bytes give a refusal or
// events whose bytes lie inside what was read, each a whole message, in
// tick order within its track, with times from the tempo map that are
// finite and never go back.
#include "media/midi/smf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

size_t message_length(uint8_t status)
{
    switch (status & 0xf0) {
    case 0xc0:
    case 0xd0:
        return 2;
    default:
        return 3;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    t_smf smf;
    const char *why = nullptr;
    if (smf_read(data, size, &smf, &why) != 0) {
        if (!why || !smf.events.empty())
            abort();
        return 0;
    }
    std::vector<uint64_t> last(smf.tracks, 0);
    for (const t_smf_event &e : smf.events) {
        if (e.track >= smf.tracks || e.length == 0 || uint64_t(e.offset) + e.length > smf.bytes.size())
            abort();
        const uint8_t status = smf.bytes[e.offset];
        if (status < 0x80 || (status < 0xf0 && e.length != message_length(status)))
            abort();
        if (status == 0xff && e.length < 3)
            abort(); // type and length at least
        if (e.tick < last[e.track])
            abort();
        last[e.track] = e.tick;
    }
    for (const t_smf_tempo &t : smf.tempi)
        if (t.usperquarter == 0)
            abort();
    const SmfClock clock(smf);
    size_t cursor = 0;
    double before = 0;
    std::vector<uint64_t> ticks;
    for (const t_smf_event &e : smf.events)
        ticks.push_back(e.tick);
    std::vector<uint64_t> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    for (uint64_t tick : sorted) {
        const double s = clock.seconds(tick, &cursor);
        if (!std::isfinite(s) || s < before || s != clock.seconds(tick))
            abort();
        before = s;
    }
    return 0;
}
