// The lessons' place in the start-up: the patcher model's set-up steps they
// fill, the global receiver's messages they answer, and the seams of the
// loader and the packages they serve.
#pragma once

#include "docs/lessons/lessonbrowser.h"

// Fills the patcher model's steps "lesson_initclass" and
// "lessonbrowser_initclass", the drawer's Lessons tab and the loader's and
// packages' lesson seams; before the patcher model's set-up runs. The
// application hands over its file browser window.
void lessons_fill_startup(t_lessonbrowser_showbrowser showbrowserwindow);
// The global receiver's "openlesson", "listexamples", "example",
// "examplebyname" and "lessonbrowser" (Window ▸ Lessons).
void lessons_receiver_initclass(t_kivclass *c);
