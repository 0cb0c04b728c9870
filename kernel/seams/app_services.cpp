/*
 * Forwards calls meant for the application shell through one table of function pointers. Each
 * forwarding call fetches the table afresh and tests both it and the entry it needs, so a shell
 * may leave single entries null and only those calls fall back. Calls without a result then do
 * nothing, calls with one return 0, and the two list calls hand back an empty list.
 */
#include "kernel/seams/app_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_app_services> s_table;
} // namespace

void app_services_set(const t_app_services *s)
{
    s_table.set(s);
}

void app_recent_add(const char *name, short path)
{
    const t_app_services *t = s_table.get();
    if (t && t->recent_add)
        t->recent_add(name, path);
}

void app_quittask_install(void (*fn)(void *), void *arg)
{
    const t_app_services *t = s_table.get();
    if (t && t->quittask_install)
        t->quittask_install(fn, arg);
}

long app_single_check(void)
{
    const t_app_services *t = s_table.get();
    return (t && t->single_check) ? t->single_check() : 0;
}

namespace
{
// Sets both outputs so that a caller that loops over the list or frees it never reads unset
// variables. Either pointer may be null and is then skipped.
void empty_list(long *count, t_atom **list)
{
    if (count)
        *count = 0;
    if (list)
        *list = nullptr;
}
} // namespace

void app_recent_getlist(long *count, t_atom **list)
{
    const t_app_services *t = s_table.get();
    // The installed function gets both pointers unchanged, so the null tests of empty_list protect
    // only the fallback.
    if (t && t->recent_getlist)
        t->recent_getlist(count, list);
    else
        empty_list(count, list);
}

void app_recent_project_getlist(long *count, t_atom **list)
{
    const t_app_services *t = s_table.get();
    if (t && t->recent_project_getlist)
        t->recent_project_getlist(count, list);
    else
        empty_list(count, list);
}

long app_recent_initializing(void)
{
    const t_app_services *t = s_table.get();
    return (t && t->recent_initializing) ? t->recent_initializing() : 0;
}

t_atom_long app_recent_openfile(const char *name, short path, t_fourcc type)
{
    const t_app_services *t = s_table.get();
    return (t && t->recent_openfile) ? t->recent_openfile(name, path, type) : 0;
}

void app_startup_doload(short path)
{
    const t_app_services *t = s_table.get();
    if (t && t->startup_doload)
        t->startup_doload(path);
}

void app_extras_update(void)
{
    const t_app_services *t = s_table.get();
    if (t && t->extras_update)
        t->extras_update();
}

void app_showpackagebrowser(t_symbol *name)
{
    const t_app_services *t = s_table.get();
    if (t && t->showpackagebrowser)
        t->showpackagebrowser(name);
}

long app_cantclosetoplevelpatchers(void)
{
    const t_app_services *t = s_table.get();
    return (t && t->cantclosetoplevelpatchers) ? t->cantclosetoplevelpatchers() : 0;
}
