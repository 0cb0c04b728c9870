#include "kernel/seams/patcher_services.h"

#include <atomic>

namespace
{
// Published once by the patcher model, read from the loading thread.
std::atomic<const t_patcher_services *> s_table{nullptr};

const t_patcher_services *table()
{
    return s_table.load(std::memory_order_acquire);
}
} // namespace

void patcher_services_set(const t_patcher_services *s)
{
    s_table.store(s, std::memory_order_release);
}

long patcherseam_isnewex(t_object *x)
{
    const t_patcher_services *t = table();
    return (t && t->isnewex) ? t->isnewex(x) : 0;
}

long patcherseam_ispatcher(t_object *x)
{
    const t_patcher_services *t = table();
    return (t && t->ispatcher) ? t->ispatcher(x) : 0;
}

t_object *patcherseam_box_get_textfield(t_object *box)
{
    const t_patcher_services *t = table();
    return (t && t->box_get_textfield) ? t->box_get_textfield(box) : nullptr;
}

long patcherseam_dictionaryfile_isjpatcher(const char *name, short path)
{
    const t_patcher_services *t = table();
    return (t && t->dictionaryfile_isjpatcher) ? t->dictionaryfile_isjpatcher(name, path) : 0;
}

t_object *patcherseam_load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *box)
{
    const t_patcher_services *t = table();
    return (t && t->load_namespace) ? t->load_namespace(name, path, argc, argv, box) : nullptr;
}

t_object *patcherseam_load_device(const char *name, short path, long argc, t_atom *argv)
{
    const t_patcher_services *t = table();
    return (t && t->load_device) ? t->load_device(name, path, argc, argv) : nullptr;
}
