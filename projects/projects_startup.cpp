// Start-up of projects, packages and collectives.

#include "projects/projects_startup.h"
#include "projects/dependencylist.h"
#include "projects/packages.h"
#include "projects/project.h"

#include "kernel/object/eventcontext_internal.h"
#include "kernel/seams/seam_table.h"
#include "model/patcher/patcher_seams.h"

namespace
{

t_symbol *name_of_project(t_object *p)
{
    return p && object_classname(p) == gensym("project") ? project_getname(reinterpret_cast<t_project *>(p))
                                                         : nullptr;
}

// The event reporter names the project of a top-level patcher, or of a
// project itself.
t_symbol *event_projectname(t_object *x)
{
    if (t_symbol *own = name_of_project(x))
        return own;
    t_object *project = x && object_attr_get(x, gensym("project")) ? object_attr_getobj(x, gensym("project")) : nullptr;
    t_symbol *name = name_of_project(project);
    return name ? name : gensym("");
}

// A patcher given a project becomes its client, so that it hears the
// project's notices and forgets it when it is freed.
void attach_project(t_object *patcher, t_object *oldproject, t_object *project)
{
    if (!patcher || oldproject == project)
        return;
    if (oldproject)
        object_detach_byptr(patcher, oldproject);
    if (project)
        object_attach_byptr(patcher, project);
}

// The patcher model installs these tables at its start-up, before this one;
// the projects' entries join them.
void join_patcher_model()
{
    static t_evseam_patcher s_events{};
    if (const t_evseam_patcher *t = t_seam_table<t_evseam_patcher>::installed())
        s_events = *t;
    s_events.projectname = event_projectname;
    eventcontext_setpatcherseam(&s_events);
    static t_patcher_model_services s_model{};
    if (const t_patcher_model_services *t = t_seam_table<t_patcher_model_services>::installed())
        s_model = *t;
    s_model.project_attach = attach_project;
    patcher_model_services_set(&s_model);
}

} // namespace

void projects_startup(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    projects_collectives_startup();
    packages_seams_startup();
    dependencylist_startup();
    project_init();
    join_patcher_model();
}
