/*
 * Keeps two tables of functions, one for the MIDI layer and one for the application shell, and
 * forwards each call to the matching entry when the table is installed and that entry is filled.
 * Otherwise the call gives a fallback: 0, null, -1 for a packet, or a console post for the alert
 * text. The table is fetched afresh on each call, so one installed late takes effect from the next
 * call on.
 */
#include "kernel/object/sched_seams.h"

#include "kernel/seams/seam_table.h"

#include "kiv_post.h"

#include <atomic>

namespace
{
t_seam_table<t_schedseam_midi> s_midi;
t_seam_table<t_schedseam_shell> s_shell;

const t_schedseam_midi *midi()
{
    return s_midi.get();
}
const t_schedseam_shell *shell()
{
    return s_shell.get();
}
} // namespace

void schedseam_set_midi(const t_schedseam_midi *s)
{
    s_midi.set(s);
}

long schedseam_midi_usingdriver()
{
    const t_schedseam_midi *m = midi();
    return (m && m->usingdriver) ? m->usingdriver() : 0;
}

long schedseam_midi_haspacket()
{
    const t_schedseam_midi *m = midi();
    return (m && m->haspacket) ? m->haspacket() : 0;
}

long schedseam_midi_rcvpacket(t_midipacket_header *header, void *buffer)
{
    const t_schedseam_midi *m = midi();
    // The fallback is -1 and not 0, because 0 would tell the caller that header and buffer had
    // been filled.
    return (m && m->rcvpacket) ? m->rcvpacket(header, buffer) : -1;
}

void schedseam_midi_stop()
{
    const t_schedseam_midi *m = midi();
    if (m && m->stop)
        m->stop();
}

t_object *schedseam_itm_getglobal()
{
    const t_schedseam_midi *m = midi();
    return (m && m->itm_getglobal) ? m->itm_getglobal() : nullptr;
}

void schedseam_set_shell(const t_schedseam_shell *s)
{
    s_shell.set(s);
}

void schedseam_ouchstring(const char *text)
{
    const t_schedseam_shell *s = shell();
    if (s && s->ouchstring)
        s->ouchstring(text);
    else
        post("%s", text); // what to do next, not a failure
}

long schedseam_cmdperioddown()
{
    const t_schedseam_shell *s = shell();
    return (s && s->cmdperioddown) ? s->cmdperioddown() : 0;
}

long schedseam_stopdisabled()
{
    const t_schedseam_shell *s = shell();
    return (s && s->stopdisabled) ? s->stopdisabled() : 0;
}

long schedseam_intraceloop()
{
    const t_schedseam_shell *s = shell();
    return (s && s->intraceloop) ? s->intraceloop() : 0;
}
