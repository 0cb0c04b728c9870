/*
 * Lets the loader reach the built-in objects through a table installed at run time, without
 * linking to them directly. Each call reads the table once into a local and tests it and the
 * wanted entry before use. Missing entries are handled one by one: the loadbang calls do nothing,
 * and the others return 0 or null.
 */
#include "kernel/seams/builtin_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_builtin_services> s_table;

const t_builtin_services *table()
{
    return s_table.get();
}
} // namespace

void builtin_services_set(const t_builtin_services *s)
{
    s_table.set(s);
}

void builtin_loadbang_clearqueue(void)
{
    const t_builtin_services *t = table();
    if (t && t->loadbang_clearqueue)
        t->loadbang_clearqueue();
}

void builtin_loadbang_queueobject(t_object *patcher)
{
    const t_builtin_services *t = table();
    if (t && t->loadbang_queueobject)
        t->loadbang_queueobject(patcher);
}

void builtin_loadbang_deleteobject(t_object *patcher)
{
    const t_builtin_services *t = table();
    if (t && t->loadbang_deleteobject)
        t->loadbang_deleteobject(patcher);
}

void builtin_loadbang_dequeue(void)
{
    const t_builtin_services *t = table();
    if (t && t->loadbang_dequeue)
        t->loadbang_dequeue();
}

void builtin_loadbang_patcher(t_object *x)
{
    const t_builtin_services *t = table();
    if (t && t->loadbang_patcher)
        t->loadbang_patcher(x);
}

long builtin_opened_load(const char *name, short path, t_atom_long type)
{
    const t_builtin_services *t = table();
    // 0 also stands for a file that no object took, so the caller cannot tell that from an empty
    // table.
    return (t && t->opened_load) ? t->opened_load(name, path, type) : 0;
}

t_object *builtin_legacy_new(t_symbol *selector, long argc, t_atom *argv)
{
    const t_builtin_services *t = table();
    return (t && t->legacy_new) ? t->legacy_new(selector, argc, argv) : nullptr;
}

void *builtin_thispatcher_outlet2(void)
{
    const t_builtin_services *t = table();
    return (t && t->thispatcher_outlet2) ? t->thispatcher_outlet2() : nullptr;
}
