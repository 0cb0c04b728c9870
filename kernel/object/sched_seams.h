// Services that the scheduler, the queues and the timer need from
// subsystems built elsewhere. Each service is a table of functions that its
// own subsystem installs once; until then the seam does what the system does
// when the service has nothing to offer, as said beside each call.
#pragma once

#include "kiv_sched.h"

// ---------------------------------------------------------------- MIDI layer and time sources
struct t_schedseam_midi {
    // Nonzero when the MIDI layer exists and has at least one driver.
    long (*usingdriver)(void);
    // Nonzero when the MIDI packet queue holds a packet.
    long (*haspacket)(void);
    // Takes one packet (under the global clock mutex): 0, or -1 when none.
    long (*rcvpacket)(t_midipacket_header *header, void *buffer);
    // Saves each driver's settings and stops it.
    void (*stop)(void);
    // The global time source, or null.
    t_object *(*itm_getglobal)(void);
};
void schedseam_set_midi(const t_schedseam_midi *s);
// Without the MIDI layer there is no driver, no packet ever arrives, there is
// nothing to stop and there is no global time source.
long schedseam_midi_usingdriver();
long schedseam_midi_haspacket();
long schedseam_midi_rcvpacket(t_midipacket_header *header, void *buffer);
void schedseam_midi_stop();
t_object *schedseam_itm_getglobal();

// ---------------------------------------------------------------- application shell, windows, debugger
struct t_schedseam_shell {
    // Shows an alert with an OK button (on the main thread).
    void (*ouchstring)(const char *text);
    // Nonzero while Command-period is held with the application in front.
    long (*cmdperioddown)(void);
    // Nonzero when the kiv setting that disables scheduler stopping is on.
    long (*stopdisabled)(void);
    // Nonzero while the message debugger's nested trace loop holds the main
    // thread.
    long (*intraceloop)(void);
};
void schedseam_set_shell(const t_schedseam_shell *s);
// Without an alert window the text is posted to the console as an error.
void schedseam_ouchstring(const char *text);
// Without the window layer no key is ever held.
long schedseam_cmdperioddown();
// Without the global receiver's settings stopping is allowed.
long schedseam_stopdisabled();
// Without the message debugger there is no trace loop.
long schedseam_intraceloop();
