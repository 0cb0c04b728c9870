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
