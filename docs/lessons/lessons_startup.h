// The lessons' place in the start-up: the patcher model's set-up steps they
// fill, the global receiver's messages they answer, and the seams of the
// loader and the packages they serve.
#pragma once

#include "kiv.h"

// Fills the patcher model's steps "lesson_initclass" and
// "lessonbrowser_initclass" and the loader's and packages' lesson seams;
// before the patcher model's set-up runs.
void lessons_fill_startup(void);
// The global receiver's "openlesson", "listexamples", "example" and
// "examplebyname".
void lessons_receiver_initclass(t_kivclass *c);
