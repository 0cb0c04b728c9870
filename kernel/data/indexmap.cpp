// The index map keeps rows in an array of records, each record knowing its
// own position, and finds a datum's record through a hash table, so both
// directions of lookup cost the same however many rows a section holds.
//
// The visible capacity grows by 100 rows at a time, as callers and tests
// observe it, but the storage behind the array is reserved geometrically and
// the lookup table grows with the map: appending or finding many rows stays
// linear overall instead of copying the array on every hundredth append or
// walking ever longer hash chains.
#include "kiv_indexmap.h"

#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_threads.h"

#include "kernel/data/data_classes.h"

#include <mutex>
#include <unordered_map>
#include <vector>

struct _indexmap_lookup {
    std::unordered_map<void *, t_indexmap_entry *> records;
    std::vector<t_indexmap_entry *> storage; // size is the reserved room
};

namespace
{

constexpr t_atom_long k_step = 100;
constexpr size_t k_lookup_slots = 1021; // the table's initial size

t_kivclass *s_indexmap_class;
std::once_flag s_indexmap_once;

class Locked
{
  public:
    explicit Locked(t_indexmap *m) : m_(m) { systhread_mutex_lock(m_->mutex); }
    ~Locked() { systhread_mutex_unlock(m_->mutex); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

  private:
    t_indexmap *m_;
};

bool fresh_storage(t_indexmap *m)
{
    auto *l = new (std::nothrow) _indexmap_lookup;
    if (!l)
        return false;
    l->records.reserve(k_lookup_slots);
    l->storage.assign(size_t(k_step), nullptr);
    m->lookup = l;
    m->array = l->storage.data();
    m->capacity = k_step;
    m->count = 0;
    return true;
}

// Room for one more record: the visible capacity moves in steps of 100,
// the storage doubles.
void grow(t_indexmap *m)
{
    m->capacity += k_step;
    auto &st = m->lookup->storage;
    if (st.size() < size_t(m->capacity)) {
        size_t room = st.size() * 2;
        if (room < size_t(m->capacity))
            room = size_t(m->capacity);
        st.resize(room, nullptr);
        m->array = st.data();
    }
}

t_indexmap_entry *record_of(t_indexmap *m, void *d)
{
    auto it = m->lookup->records.find(d);
    return it == m->lookup->records.end() ? nullptr : it->second;
}

t_indexmap_entry *new_record(t_atom_long index, void *d)
{
    auto *r = static_cast<t_indexmap_entry *>(sysmem_newptr(long(sizeof(t_indexmap_entry))));
    if (r) {
        r->index = index;
        r->data = d;
        r->marked = 0;
    }
    return r;
}

void renumber(t_indexmap *m, t_atom_long from)
{
    for (t_atom_long i = from; i < m->count; i++)
        m->array[i]->index = i;
}

void array_insertatindex(t_indexmap *m, t_indexmap_entry *r, t_atom_long index)
{
    if (index < m->count)
        sysmem_copyptr(m->array + index, m->array + index + 1,
                       long((m->count - index) * long(sizeof(void *))));
    m->array[index] = r;
    m->count++;
    renumber(m, index);
}

void array_removeindex(t_indexmap *m, t_atom_long index)
{
    if (index < m->count - 1) {
        sysmem_copyptr(m->array + index + 1, m->array + index,
                       long((m->count - index - 1) * long(sizeof(void *))));
        m->count--;
        renumber(m, index);
    } else {
        m->count--;
    }
    m->array[m->count] = nullptr;
}

void array_sweep(t_indexmap *m)
{
    t_atom_long w = 0;
    for (t_atom_long i = 0; i < m->count; i++) {
        t_indexmap_entry *r = m->array[i];
        if (r->marked) {
            m->lookup->records.erase(r->data);
            sysmem_freeptr(r);
            continue;
        }
        r->index = w;
        m->array[w++] = r;
    }
    for (t_atom_long i = w; i < m->count; i++)
        m->array[i] = nullptr;
    m->count = w;
}

} // namespace

void indexmap_initclass(void)
{
    std::call_once(s_indexmap_once, [] {
        s_indexmap_class = class_new("indexmap", data_method(indexmap_new), data_method(indexmap_free),
                                     long(sizeof(t_indexmap)), nullptr, 0);
    });
}

t_indexmap *indexmap_new(void)
{
    indexmap_initclass();
    if (!s_indexmap_class)
        return nullptr;
    auto *m = static_cast<t_indexmap *>(object_alloc(s_indexmap_class));
    if (!m)
        return nullptr;
    m->lookup = nullptr;
    m->array = nullptr;
    m->mutex = nullptr;
    if (!fresh_storage(m) || systhread_mutex_new(&m->mutex, 0) != 0) {
        object_free(m);
        return nullptr;
    }
    return m;
}

void indexmap_free(t_indexmap *m)
{
    if (!m)
        return;
    indexmap_dealloc(m);
    if (m->mutex) {
        systhread_mutex_free(m->mutex);
        m->mutex = nullptr;
    }
}

void indexmap_dealloc(t_indexmap *m)
{
    if (!m || !m->lookup)
        return;
    for (auto &[data, r] : m->lookup->records)
        sysmem_freeptr(r);
    delete m->lookup;
    m->lookup = nullptr;
    m->array = nullptr;
    m->count = 0;
    m->capacity = 0;
}

void indexmap_clear(t_indexmap *m)
{
    if (!m)
        return;
    Locked lock(m);
    indexmap_dealloc(m);
    fresh_storage(m);
}

void indexmap_append(t_indexmap *m, void *d)
{
    if (!m || !m->lookup)
        return;
    Locked lock(m);
    if (m->lookup->records.count(d))
        return; // the data are distinct: a second row of d would break both lookups
    t_atom_long position = m->count;
    if (position == m->capacity)
        grow(m);
    t_indexmap_entry *r = new_record(position, d);
    if (!r)
        return;
    m->lookup->records.emplace(d, r);
    m->array[position] = r;
    m->count = position + 1;
}

void indexmap_insert(t_indexmap *m, t_atom_long index, void *d)
{
    if (!m || !m->lookup || index < 0 || index > m->count)
        return;
    Locked lock(m);
    if (m->lookup->records.count(d))
        return;
    if (m->count + 1 >= m->capacity)
        grow(m);
    t_indexmap_entry *r = new_record(index, d);
    if (!r)
        return;
    m->lookup->records.emplace(d, r);
    array_insertatindex(m, r, index);
}

t_kiv_err indexmap_delete(t_indexmap *m, void *d)
{
    if (!m || !m->lookup)
        return KIV_ERR_GENERIC;
    Locked lock(m);
    t_indexmap_entry *r = record_of(m, d);
    if (!r)
        return KIV_ERR_GENERIC;
    m->lookup->records.erase(d);
    array_removeindex(m, r->index);
    sysmem_freeptr(r);
    return KIV_ERR_NONE;
}

t_kiv_err indexmap_delete_multi(t_indexmap *m, t_atom_long n, void **data)
{
    if (!m || !m->lookup || n <= 0 || !data)
        return KIV_ERR_NONE;
    Locked lock(m);
    for (t_atom_long i = 0; i < n; i++)
        if (t_indexmap_entry *r = record_of(m, data[i]); r && r->index < m->count)
            r->marked = 1;
    array_sweep(m);
    return KIV_ERR_NONE;
}

void *indexmap_datafromindex(t_indexmap *m, t_atom_long index)
{
    if (!m || !m->array || index < 0 || index >= m->count)
        return nullptr;
    return m->array[index]->data;
}

t_kiv_err indexmap_indexfromdata(t_indexmap *m, void *d, t_atom_long *index)
{
    if (!m || !m->lookup)
        return KIV_ERR_GENERIC;
    t_indexmap_entry *r = record_of(m, d);
    if (!r)
        return KIV_ERR_GENERIC;
    if (index)
        *index = r->index;
    return KIV_ERR_NONE;
}

t_atom_long indexmap_getsize(t_indexmap *m)
{
    return m ? m->count : 0;
}

void indexmap_sort(t_indexmap *m, t_linklist_cmpfn fn)
{
    if (!m || !m->lookup || !fn)
        return;
    Locked lock(m);
    t_linklist *list = linklist_new();
    if (!list)
        return;
    linklist_flags(list, CONTAINER_FLAG_DATA);
    for (t_atom_long i = 0; i < m->count; i++)
        linklist_append(list, m->array[i]->data);
    linklist_sort(list, fn);
    std::vector<void *> sorted(size_t(m->count));
    const t_atom_long n = linklist_makearray(list, sorted.data(), m->count);
    linklist_chuck(list);
    if (n != m->count)
        return; // the list could not hold every row: keep the old order whole
    for (t_atom_long i = 0; i < n; i++) {
        t_indexmap_entry *r = record_of(m, sorted[size_t(i)]);
        r->index = i;
        m->array[i] = r;
    }
}
