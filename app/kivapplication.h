// The application object "kivapplication": owns the main-thread pump,
// follows the global receiver's event interval, and runs the nested dispatch
// loops the message debugger steps with. Exactly one exists while the
// application runs, bound to the symbol "kivapplication".
#pragma once

#include "app/main_thread_event_handler.h"
#include "kiv.h"

struct t_kivapplication {
    t_object ob;
    t_atom_long runDepth; // nested dispatch loops running
    MainThreadEventHandler *handler;
};

// Registers the class, makes the application object and its pump, reads
// the event interval and asks for the first system-queue and queue-element
// services. Once, after the main start-up.
void kivapplication_init(void);
// Frees the application object (shutdown); from then on the hooks do nothing.
void kivapplication_free(void);
// The application object, or null.
t_kivapplication *kivapplication_get(void);

// What "quit" with a nonzero flag and no nested loop does: ask the toolkit
// to end its loop. Replaceable for tests, which run no application.
void kivapplication_setquitfn(void (*fn)(void));

// The three kernel hooks, installed at the very start of start-up; each
// reaches the application object's pump when there is one.
void kivapplication_triggerscheddequeue();
void kivapplication_triggersysqelemdequeue();
void kivapplication_triggerschedpoll();
// Installs the three hooks into the kernel.
void kivapplication_installtriggers();
