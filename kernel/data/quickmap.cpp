// The quick map pairs keys both ways. The forward side is a hash table that
// grows with the map; the backward side is kept ordered by key2 as a signed
// number, which makes the approximate lookup a search of the order instead
// of a sort of every pair on each miss, so large maps cost no more per
// lookup than the small note-value table.
#include "kiv_quickmap.h"

#include "kiv_class.h"
#include "kiv_object.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

struct _quickmap_tables {
    std::unordered_map<void *, void *> forward;
    std::map<int64_t, void *> backward;
    std::mutex lock;
    bool readonly = false;
};

namespace
{

t_kivclass *s_quickmap_class;

// Like the slot lists of a hash table, the map locks itself unless it was
// declared read-only.
class Guard
{
  public:
    explicit Guard(_quickmap_tables *t) : t_(t->readonly ? nullptr : t)
    {
        if (t_)
            t_->lock.lock();
    }
    ~Guard()
    {
        if (t_)
            t_->lock.unlock();
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

  private:
    _quickmap_tables *t_;
};

int64_t as_number(void *key)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(key));
}

void *as_key(int64_t n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

} // namespace

void quickmap_initclass(void)
{
    if (s_quickmap_class)
        return;
    t_kivclass *c = class_new("quickmap", data_method(quickmap_new), data_method(quickmap_free),
                              long(sizeof(t_quickmap)), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, data_method(quickmap_add), "add", A_CANT, 0);
    class_addmethod(c, data_method(quickmap_drop), "drop", A_CANT, 0);
    class_addmethod(c, data_method(quickmap_lookup_key1), "lookup_key1", A_CANT, 0);
    class_addmethod(c, data_method(quickmap_lookup_key2), "lookup_key2", A_CANT, 0);
    class_addmethod(c, data_method(quickmap_lookup_key2_approximate), "lookup_key2_approximate", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_quickmap_class = c;
}

t_quickmap *quickmap_new(void)
{
    quickmap_initclass();
    if (!s_quickmap_class)
        return nullptr;
    auto *q = static_cast<t_quickmap *>(object_alloc(s_quickmap_class));
    if (!q)
        return nullptr;
    q->tables = new (std::nothrow) _quickmap_tables;
    if (!q->tables) {
        object_free(q);
        return nullptr;
    }
    return q;
}

void quickmap_free(t_quickmap *q)
{
    if (!q)
        return;
    delete q->tables;
    q->tables = nullptr;
}

t_kiv_err quickmap_add(t_quickmap *q, void *key1, void *key2)
{
    if (!q || !q->tables)
        return KIV_ERR_GENERIC;
    Guard g(q->tables);
    q->tables->forward[key1] = key2;
    q->tables->backward[as_number(key2)] = key1;
    return KIV_ERR_NONE;
}

t_kiv_err quickmap_drop(t_quickmap *q, void *key1, void *key2)
{
    if (!q || !q->tables)
        return KIV_ERR_GENERIC;
    Guard g(q->tables);
    q->tables->forward.erase(key1);
    return q->tables->backward.erase(as_number(key2)) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

t_kiv_err quickmap_lookup_key1(t_quickmap *q, void *key1, void **key2)
{
    if (key2)
        *key2 = nullptr;
    if (!q || !q->tables || !key2)
        return KIV_ERR_GENERIC;
    Guard g(q->tables);
    auto it = q->tables->forward.find(key1);
    if (it == q->tables->forward.end())
        return KIV_ERR_GENERIC;
    *key2 = it->second;
    return KIV_ERR_NONE;
}

t_kiv_err quickmap_lookup_key2(t_quickmap *q, void *key2, void **key1)
{
    if (key1)
        *key1 = nullptr;
    if (!q || !q->tables || !key1)
        return KIV_ERR_GENERIC;
    Guard g(q->tables);
    auto it = q->tables->backward.find(as_number(key2));
    if (it == q->tables->backward.end())
        return KIV_ERR_GENERIC;
    *key1 = it->second;
    return KIV_ERR_NONE;
}

t_kiv_err quickmap_lookup_key2_approximate(t_quickmap *q, void *key2, void **key1, void **found)
{
    if (key1)
        *key1 = nullptr;
    if (found)
        *found = key2;
    if (!q || !q->tables || !key1)
        return KIV_ERR_GENERIC;
    Guard g(q->tables);
    const auto &backward = q->tables->backward;
    const int64_t target = as_number(key2);
    // The smallest key2 not below the target, as an ascending walk that
    // starts from a previous value of -1 finds it: the first key qualifies
    // only when -1 is not above the target, and a result of -1 counts as
    // none.
    auto it = backward.lower_bound(target);
    if (it == backward.end())
        return KIV_ERR_GENERIC;
    if (it->first != target) {
        if ((it == backward.begin() && target < -1) || it->first == -1)
            return KIV_ERR_GENERIC;
    }
    *key1 = it->second;
    if (found)
        *found = as_key(it->first);
    return KIV_ERR_NONE;
}

void quickmap_readonly(t_quickmap *q, long readonly)
{
    if (!q || !q->tables)
        return;
    Guard g(q->tables);
    q->tables->readonly = readonly != 0;
}
