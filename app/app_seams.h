// What the application shell calls of subsystems built later. Two seams:
//
// Named entry points. The start-up and shutdown sequences, the pump's first
// pass and the quit request name every step of those subsystems; each step
// starts as an empty stand-in in its fixed place and its subsystem fills it
// by name before start-up (app_setentry). A stand-in does nothing, which is
// what the program does without that subsystem.
//
// Windows. The alerts and the modifier keys held at start go through one
// table that the windows layer installs; without it no alert can be shown
// and no key is held.
#pragma once

#include "kiv.h"

// Fills the named step (every place it occurs); null empties it again.
// 0 when the name is one of the known steps, -1 otherwise.
t_kiv_err app_setentry(const char *name, void (*fn)(void));
// The same for the steps that take a folder or file name.
t_kiv_err app_setentry_arg(const char *name, void (*fn)(const char *arg));
// Runs the named step: the recorder sees it, then the entry (if filled) runs.
void app_runentry(const char *name);
void app_runentry_arg(const char *name, const char *arg);
// The names of every known step, in no particular order (for tests and the
// README's table).
long app_entrycount(void);
const char *app_entryname(long index);
// Whether the named step has been filled.
long app_entryfilled(const char *name);

// Every step of start-up and shutdown as it runs, built or stand-in, with
// its argument (null when it takes none). Null stops recording.
void app_setrecorder(void (*rec)(const char *name, const char *arg));
void app_record(const char *name, const char *arg);

// ---------------------------------------------------------------- windows
struct t_app_windows_services {
    // cocoa_utils_advise: a native alert with a message, an explanation and
    // up to three buttons (null or empty: left out), as a sheet on the
    // native window when one is given. firstdisabled greys the first
    // button. Answers 1 for the first button, 3 for the second, 2 for the
    // third.
    long (*advise)(void *syswindow, const char *message, const char *explanation, const char *button1,
                   const char *button2, const char *button3, long firstdisabled);
    // jkeyboard_getcurrentmodifiers: the kernel's modifier bits held now
    // (1 Command, 2 Shift, 4 Control, 8 Option); 0 without a display.
    long (*modifiers)(void);
};
void app_windows_services_set(const t_app_windows_services *s);
// Without windows no alert is shown: it answers as an alert dismissed
// without a button press does, 2 when it has a third button and 3
// otherwise; the text goes to the console so that it is not lost.
long appseam_advise(void *syswindow, const char *message, const char *explanation, const char *button1,
                    const char *button2, const char *button3, long firstdisabled);
// Whether the windows layer installed its table.
long appseam_haswindows(void);
// Without windows no key is held.
long appseam_modifiers(void);
