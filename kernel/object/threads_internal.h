// What other kernel files need of the thread layer beyond its public calls.
#pragma once

// Run on a thread started by systhread_create when it ends after having run
// scheduler work (it carries the timer mark): the outlet layer releases its
// per-thread send-depth record here. One hook; a later call replaces it.
void systhread_setthreadendhook(void (*hook)());
