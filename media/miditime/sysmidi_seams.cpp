// The MIDI layer in the seams of those who were built before it: the
// scheduler's poll and the built-in MIDI boxes.
#include "media/miditime/media.h"

#include "kernel/object/sched_seams.h"
#include "kernel/seams/audio_services.h"
#include "kiv_itm.h"
#include "kiv_midi.h"
#include "kiv_sndfile.h"
#include "objects/objects_seams.h"

namespace media
{
namespace
{

long port_count(long direction)
{
    // Without ports the layer counts one (its channel count is 16 then);
    // the boxes want the true size.
    long n = 0;
    sysmidi_iterate([](t_midiportinfo *, void *arg) { ++*static_cast<long *>(arg); }, &n, direction);
    return n;
}

t_midiportinfo *port_nth(long direction, long index)
{
    struct Walk {
        long index;
        t_midiportinfo *found;
    } w = {index, nullptr};
    sysmidi_iterate(
        [](t_midiportinfo *p, void *arg) {
            auto *w = static_cast<Walk *>(arg);
            if (w->index-- == 0)
                w->found = p;
        },
        &w, direction);
    return w.found;
}

void sendbytes(t_midiportinfo *port, long count, long status, long data1, long data2)
{
    sysmidi_sendbytes(port, count, status, data1, data2);
}

const t_objects_midi_services k_boxes = {port_count, port_nth, sendbytes, sysmidi_openports,
                                         sysmidi_listinfo};

t_object *global_source()
{
    return reinterpret_cast<t_object *>(itm_getglobal());
}

const t_schedseam_midi k_scheduler = {sysmidi_usingdriver, sysmidi_haspacket, sysmidi_rcvpacket, sysmidi_stop,
                                      global_source};

} // namespace

// The channel count of a sound file for the patcher's drop of an audio file.
long channels_of(const char *name, short path, t_fourcc type, long *channels)
{
    t_sndfileinfo info;
    const long err = ::soundfile_info(name, path, type, &info);
    if (err)
        return err;
    *channels = info.nchans;
    if (info.inst)
        sysmem_freeptr(info.inst);
    if (info.mark)
        sysmem_freeptr(info.mark);
    return 0;
}

const t_audio_services k_audio = {channels_of};

void sysmidi_install_seams()
{
    schedseam_set_midi(&k_scheduler);
    objects_midi_services_set(&k_boxes);
    audio_services_set(&k_audio);
}

} // namespace media
