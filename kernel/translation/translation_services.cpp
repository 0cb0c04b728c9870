/*
 * Forwards requests to functions in a table that is installed from outside. A table may leave
 * entries null: each call tests both the table and its own entry, and without them it does nothing
 * or answers 0.
 */
#include "kernel/translation/translation_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_translation_services> s_table;
}

void translation_services_set(const t_translation_services *s)
{
    s_table.set(s);
}

namespace translation
{
short advise_explain(const char *message, const char *explanation, const char *b1, const char *b2,
                     const char *b3)
{
    // Fetched once, so the test and the call use the same table.
    const t_translation_services *t = s_table.get();
    return (t && t->advise_explain) ? t->advise_explain(message, explanation, b1, b2, b3) : 0;
}

void relaunch(void)
{
    if (const t_translation_services *t = s_table.get(); t && t->relaunch)
        t->relaunch();
}

void setdroponquit(long flag)
{
    if (const t_translation_services *t = s_table.get(); t && t->setdroponquit)
        t->setdroponquit(flag);
}

void packages_settranslation(const char *translation, int16_t folder)
{
    if (const t_translation_services *t = s_table.get(); t && t->packages_settranslation)
        t->packages_settranslation(translation, folder);
}
} // namespace translation
