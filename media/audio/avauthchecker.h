// Capture permission: whether the system lets the program record sound or
// pictures, asking for it, and the console's warning when sound capture is
// refused. The audio-device wrapper asks each time it opens a device with
// inputs.
#pragma once

#include "kiv.h"

// Registers the class "avauthchecker" (nobox; it holds and does nothing).
void avauthchecker_init(void);

long avauthchecker_hasaudioauthorization(void);
long avauthchecker_hasrequestedaudioauthorization(void);
// The answer reaches `obj` on the main thread as "audiocaptureauth" with 1
// or 0; nothing when no request is needed.
void avauthchecker_requestaudioauthorization(t_object *obj);
// media nonzero: audio; else video, answered as "videocaptureauth".
long avauthchecker_hasauthorizationformediatype(long audio);
long avauthchecker_hasrequestedauthorizationformediatype(long audio);
void avauthchecker_requestaccessformediatype(long audio, t_object *obj);
// Shows the console as its own window and puts "audio capture not
// authorized" in its patcher's error bar.
void avauthchecker_warnaudiocapturedenied(void);

// Where the status and the request come from (the platform's by default);
// null restores the platform's. For the suites, which play a system that
// refuses.
void avauthchecker_setplatform(long (*status)(long audio),
                               long (*request)(long audio, void (*answer)(void *, long), void *context));
// The console window's services: showing it as its own window and its
// patcher. Filled by the program's start-up; without them the warning goes
// to the console as a plain error.
void avauthchecker_setconsole(t_object *(*showstandalone)(void), t_object *(*standalonepatcher)(void));
