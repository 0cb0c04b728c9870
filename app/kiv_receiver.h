// The global receiver `kiv`: its class set-up (the settings messages and
// the quit), the object-creation receiver's bindings and the video layer's
// placeholder. The kernel makes the class and its preference attributes;
// the application adds its messages through the class hook.
#pragma once

#include "kiv.h"

// Makes the class (with the messages below), the global receiver bound to
// "kiv", the binding of "g_kiv_newest" and the placeholder bound to
// "glimra" and "vzt". Once, in early start-up.
void m_obj_init(void);
// Adds the application's messages to the class.
void kiv_initclass(t_kivclass *c);
// The object bound to "glimra" when there is one, else a new placeholder.
t_object *glimradummy_new(void);
// The overdrive lock the message debugger holds while tracing (called
// directly: "lockoverdrive", "unlockoverdrive").
void kiv_lockoverdrive(t_object *x, t_atom_long request);
void kiv_unlockoverdrive(t_object *x, t_atom_long flag);
// Whether the debugger holds the overdrive lock now.
long kiv_overdrive_locked(void);
