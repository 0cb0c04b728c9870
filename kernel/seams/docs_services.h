// Services of documentation and help that the loader calls: the lesson
// viewer. The documentation layer installs its table once
// (docs_services_set); until then no lesson opens.
#pragma once

#include "kiv_types.h"

struct t_docs_services {
    // lesson_open: opens a lesson file in the lesson viewer; 0 when opened.
    short (*lesson_open)(const char *name, short path, long show);
};

void docs_services_set(const t_docs_services *s);

// -1 without the documentation layer: no lesson viewer exists.
short docs_lesson_open(const char *name, short path, long show);
