/*
 * Forwards calls about projects, packages and collectives to whatever table is installed. Each
 * call fetches the table afresh and tests both it and the one entry it needs, so a table may leave
 * entries null. Short results fall back to -1, pointer results to null.
 */
#include "kernel/seams/projects_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_projects_services> s_table;

const t_projects_services *table()
{
    return s_table.get();
}
} // namespace

void projects_services_set(const t_projects_services *s)
{
    // Only the pointer is kept, not a copy, so the table must outlive the calls made through it.
    s_table.set(s);
}

short projects_xpcoll_extload(const char *name, short vol, t_symbol *classname)
{
    const t_projects_services *t = table();
    return (t && t->xpcoll_extload) ? t->xpcoll_extload(name, vol, classname) : -1;
}

short projects_xpcoll_open(const char *name, short path, long argc, t_atom *argv)
{
    const t_projects_services *t = table();
    return (t && t->xpcoll_open) ? t->xpcoll_open(name, path, argc, argv) : -1;
}

t_object *projects_project_load(const char *name, short path)
{
    const t_projects_services *t = table();
    return (t && t->project_load) ? t->project_load(name, path) : nullptr;
}

struct _dictionary *projects_serverpackages(void)
{
    const t_projects_services *t = table();
    return (t && t->serverpackages) ? t->serverpackages() : nullptr;
}

t_object *projects_project_open_patcher(t_object *project, t_symbol *name, long visible)
{
    const t_projects_services *t = table();
    return (t && t->project_open_patcher) ? t->project_open_patcher(project, name, visible) : nullptr;
}
