// Start-up and shutdown of the application, in their fixed orders. Every
// step relies on the steps before it (symbols before classes, classes before
// the global receiver, paths before preferences, preferences before the
// folders loaded at start-up). Steps of subsystems not built yet are named
// entry points (app_seams.h) that run as empty stand-ins in their place.
#pragma once

#include "kiv.h"

// Early start-up: the kernel, the global receiver and the preferences. Runs
// first of all, before the toolkit's initialise. A start-up event context is
// left open until kiv_startup ends.
void kiv_early_startup(void);
// Main start-up: the scheduler, the classes, the folders loaded at start-up;
// 0 (it has no failure exits).
long kiv_startup(void);
// Shutdown, after the toolkit's message loop has ended. Writes no
// "Kiv is quitting" line when the early start-up never ran.
void kiv_shutdown(void);

// Safe mode: Control, Option and Shift held at start (or the message
// "safemode").
KIV_API extern char g_kiv_safemode;
// When the modifier bits hold Control, Option and Shift, sets safe mode and
// logs it.
void detect_safemode(long modifiers);

// The version text written to the system log at start and shown in the
// About window; fills at most size bytes.
KIV_API void sysabout_getversion(char *text, long size);

// The plug-in option words (audio, MIDI, extra).
extern "C" KIV_API void plug_setoptions(intptr_t audio, intptr_t midi, void *extra);
extern "C" KIV_API void plug_getoptions(intptr_t *audio, intptr_t *midi, void **extra);
// Seeds the C library's random generator and initialises the crypto library.
KIV_API long syscrypto_init(void);
