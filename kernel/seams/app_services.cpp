#include "kernel/seams/app_services.h"

#include <atomic>

namespace
{
std::atomic<const t_app_services *> s_table{nullptr};
} // namespace

void app_services_set(const t_app_services *s)
{
    s_table.store(s, std::memory_order_release);
}

void app_recent_add(const char *name, short path)
{
    const t_app_services *t = s_table.load(std::memory_order_acquire);
    if (t && t->recent_add)
        t->recent_add(name, path);
}
