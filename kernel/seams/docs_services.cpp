/*
 * Hands lesson files to the installed viewer, and answers -1 when the table or its entry is
 * absent, since 0 means opened.
 */
#include "kernel/seams/docs_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_docs_services> s_table;

const t_docs_services *table()
{
    return s_table.get();
}
} // namespace

void docs_services_set(const t_docs_services *s)
{
    s_table.set(s);
}

short docs_lesson_open(const char *name, short path, long show)
{
    const t_docs_services *t = table();
    return (t && t->lesson_open) ? t->lesson_open(name, path, show) : -1;
}
