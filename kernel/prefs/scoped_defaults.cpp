// Named defaults scoped to a patcher and every patcher nested in it, or to
// all patchers (scope -1): a nearer patcher's value wins.
#include "kiv.h"
#include "kiv_smallstores.h"

#include <map>
#include <mutex>
#include <vector>

namespace
{

using t_value = std::vector<t_atom>;
// name -> scope -> value
std::map<t_symbol *, std::map<t_object *, t_value>> s_table;
std::mutex s_mutex;

// Serves as a map key and is not dereferenced; patcher_getdefault stops its walk before reading a
// parent from it.
t_object *all_patchers()
{
    return reinterpret_cast<t_object *>(-1);
}

} // namespace

t_kiv_err patcher_setdefault(t_object *scope, t_symbol *name, long count, t_atom *atoms)
{
    // A count of 0 is accepted, even with null atoms, and stores an empty value that
    // patcher_getdefault finds; it is not a removal.
    if (!name || count < 0 || count > PATCHER_DEFAULT_MAXATOMS || (count && !atoms))
        return -1;
    std::lock_guard<std::mutex> lock(s_mutex);
    s_table[name][scope] = t_value(atoms, atoms + count);
    return 0;
}

t_kiv_err patcher_getdefault(t_object *patcher, t_symbol *name, long *count, t_atom *atoms)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto byname = s_table.find(name);
    if (!name || byname == s_table.end())
        return -1;
    const auto &scopes = byname->second;
    const t_value *found = nullptr;
    // With a patcher inside A, A inside B and values on both, the walk stops at A's. s_mutex is
    // held throughout, so reading parentpatcher must not lead back into these functions.
    for (t_object *p = patcher; p && p != all_patchers() && !found;) {
        auto it = scopes.find(p);
        if (it != scopes.end())
            found = &it->second;
        else
            p = object_attr_getobj(p, gensym("parentpatcher"));
    }
    if (!found) {
        auto it = scopes.find(all_patchers());
        if (it == scopes.end())
            return -1;
        found = &it->second;
    }
    if (count)
        *count = static_cast<long>(found->size());
    // The copy is not bounded by *count, which is just written: the caller's array needs room for
    // PATCHER_DEFAULT_MAXATOMS atoms.
    if (atoms)
        std::copy(found->begin(), found->end(), atoms);
    return 0;
}

t_kiv_err patcher_removedefault(t_object *scope, t_symbol *name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto byname = s_table.find(name);
    if (!name || byname == s_table.end() || !byname->second.erase(scope))
        return -1;
    return 0;
}
