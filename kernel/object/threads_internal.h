// What other kernel files need of the thread layer beyond its public calls.
#pragma once

#include "kiv_threads.h"

// Run on a thread started by systhread_create when it ends after having run
// scheduler work (it carries the timer mark): the outlet layer releases its
// per-thread send-depth record here. One hook; a later call replaces it.
void systhread_setthreadendhook(void (*hook)());

// The room a mutex takes, and one (plain or recursive) made in such room the
// caller placed (see memory_group.h, a part with a block header):
// systhread_mutex_free then releases it like one systhread_mutex_new made.
constexpr long k_systhread_mutex_bytes = 40;
t_systhread_mutex systhread_mutex_place(void *room, bool recursive = false);
