// Start-up of projects, packages and collectives.

#include "projects/projects_startup.h"
#include "projects/dependencylist.h"
#include "projects/packages.h"
#include "projects/project.h"

void projects_startup(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    projects_collectives_startup();
    packages_startup();
    dependencylist_startup();
    project_init();
}
