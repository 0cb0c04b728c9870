// What the language preference asks of the layers above the kernel: the
// restart dialog and the relaunch (application shell), dropping the file
// database at quit (database layer), the translation's copies of packages
// (packages). The application installs the table at start-up; until then
// the dialog answers as suppressed (0), nothing is relaunched or dropped
// and packages stay the application's.
#pragma once

#include "kiv.h"

struct t_translation_services {
    short (*advise_explain)(const char *message, const char *explanation, const char *b1, const char *b2,
                            const char *b3);
    void (*relaunch)(void);
    void (*setdroponquit)(long flag);
    void (*packages_settranslation)(const char *translation, int16_t folder);
};

void translation_services_set(const t_translation_services *s);

namespace translation
{
short advise_explain(const char *message, const char *explanation, const char *b1, const char *b2,
                     const char *b3);
void relaunch(void);
void setdroponquit(long flag);
void packages_settranslation(const char *translation, int16_t folder);
} // namespace translation
