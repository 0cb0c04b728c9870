// The parameter hub of a hub holder: it gathers the holder's parameters into
// one list in order (ascending parameter_order, ties by long name), gives
// the indexed ones consecutive indexes, follows their changes and tells its
// clients, and owns the holder's name tables.

#include "params/param_hub_internal.h"
#include "params/param_map.h"

#include "kernel/data/hashtab_internal.h"

#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_traverse.h"
#include "params/param_banks.h"
#include "kernel/platform/host_device.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

using namespace params;

namespace
{

t_kivclass *s_class = nullptr;

// The first eight bytes of a name, in an order that agrees with strcmp's.
uint64_t name_head(const char *name)
{
    uint64_t h = 0;
    int i = 0;
    for (; i < 8 && name[i]; ++i)
        h = (h << 8) | static_cast<unsigned char>(name[i]);
    // An empty text (the tail of a name of eight bytes) is 0; shifting by
    // the whole width is undefined.
    return i ? h << (8 * (8 - i)) : 0;
}

// The sort keys are read once into one block: comparing thousands of
// parameters by reading each from its own object cost more than the sort,
// and so did following each name to its text at every comparison; the
// text is read only when two names begin alike.
template <class List> void sort_list(List &list)
{
    struct Keyed {
        t_atom_long order;
        uint64_t head;
        const char *name;
        t_param_object *p;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (t_param_object *p : list) {
        const char *name = p->longname->name;
        keyed.push_back({p->order, name_head(name), name, p});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.head != b.head)
            return a.head < b.head;
        return a.name != b.name && std::strcmp(a.name, b.name) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].p;
}

// The next eight bytes of a name that is at least eight long, else 0: two
// names with the same head differ only there or later.
uint64_t name_tail(const char *name)
{
    for (int i = 0; i < 8; ++i)
        if (!name[i])
            return 0;
    return name_head(name + 8);
}

// The gather's sort of the table's values, keyed side by side. The names'
// heads are kept from the last gather where the same parameter still has
// the same name at the same place (names are never rewritten, so a head
// stays true to its name): a gather of an unchanged document reads no
// name text; and when every value, order and name is as the last gather
// had them, so is its sorted order. The order comes out in the state's
// `sorted`; whether each is indexed in list order; `tied` tells whether two
// different parameters compared equal, whose order is then the values' own;
// `twice` whether one is listed twice; `bogus` whether any is a placeholder.
struct t_gather_sort {
    std::vector<char> indexed;
    bool tied = false;
    bool twice = false;
    bool bogus = false;
};

// The keys as the records hold them now. Builds that check themselves
// compare them at every gather that trusts the write count: a write the
// count missed would give a list that is plainly wrong, and seldom.
void check_heads(const std::vector<t_hub_namehead> &heads)
{
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    for (const t_hub_namehead &h : heads) {
        const t_param_object *p = h.p;
        if (h.name != p->longname || h.order != p->order || h.indexed != char(indexable(p)) ||
            h.bogus != char(is_placeholder(p))) {
            std::fprintf(stderr, "parameter %p: written without counting the write\n", static_cast<const void *>(p));
            std::abort();
        }
    }
#else
    (void)heads;
#endif
}

t_gather_sort gather_sort(t_hub_state *st, const std::vector<t_object *> &values, bool stable)
{
    t_gather_sort out;
    const size_t n = values.size();
    std::vector<t_hub_namehead> &heads = st->heads;
    // While no record was written since the keys were read, and the table
    // hands the same values in the same places, the keys are current: the
    // records, spread over the heap, are not read again.
    const uint64_t writes = record_writes();
    bool known = writes == st->heads_writes && n == heads.size();
    for (size_t i = 0; known && i < n; ++i)
        known = heads[i].p == reinterpret_cast<t_param_object *>(values[i]);
    bool same = n == heads.size() && st->sorted.size() == n && !st->sorted_tied;
    if (known) {
        check_heads(heads);
        if (same && st->sorted_indexed.size() == n) {
            out.indexed = st->sorted_indexed;
            out.bogus = st->sorted_bogus;
            return out;
        }
    } else {
        heads.resize(n);
        for (size_t i = 0; i < n; ++i) {
            auto *p = reinterpret_cast<t_param_object *>(values[i]);
            t_hub_namehead &h = heads[i];
            if (h.p != p || h.name != p->longname) {
                h.p = p;
                h.name = p->longname;
                h.text = p->longname->name;
                h.head = name_head(h.text);
                h.tail = name_tail(h.text);
                same = false;
            }
            if (h.order != p->order) {
                h.order = p->order;
                same = false;
            }
            h.indexed = char(indexable(p));
            h.bogus = char(is_placeholder(p));
        }
        st->heads_writes = writes;
    }
    for (const t_hub_namehead &h : heads)
        out.bogus |= h.bogus != 0;
    out.indexed.resize(n);
    if (same) {
        for (size_t i = 0; i < n; ++i)
            out.indexed[i] = heads[st->sorted[i]].indexed;
        st->sorted_indexed = out.indexed;
        st->sorted_bogus = out.bogus;
        return out;
    }
    struct Keyed {
        t_atom_long order;
        uint64_t head, tail;
        uint32_t at;
    };
    std::vector<Keyed> keyed(n);
    for (size_t i = 0; i < n; ++i)
        keyed[i] = {heads[i].order, heads[i].head, heads[i].tail, uint32_t(i)};
    auto less = [&heads](const Keyed &a, const Keyed &b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.head != b.head)
            return a.head < b.head;
        if (a.tail != b.tail)
            return a.tail < b.tail;
        const char *x = heads[a.at].text, *y = heads[b.at].text;
        return x != y && std::strcmp(x, y) < 0;
    };
    if (stable)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::sort(keyed.begin(), keyed.end(), less);
    st->sorted.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t a = keyed[i].at;
        st->sorted[i] = a;
        out.indexed[i] = heads[a].indexed;
        if (i && values[keyed[i - 1].at] == values[a])
            out.twice = true;
        else if (i && !less(keyed[i - 1], keyed[i]))
            out.tied = true;
    }
    st->sorted_tied = out.tied || out.twice;
    st->sorted_indexed = out.indexed;
    st->sorted_bogus = out.bogus;
    return out;
}

t_hashtab *table_of(t_param_hub *x)
{
    return x->owner ? name_table(param_object_patcher_to_hashtab_name(x->owner)) : nullptr;
}

void tell(t_param_hub *x, t_symbol *msg, void *data)
{
    object_notify(&x->ob, msg, data);
}

// The hub stays attached to a parameter from the first view that holds it
// until it leaves the views: re-attaching thousands at every swap would
// cost the registry more than the gathering itself.
void attach_param(t_param_hub *x, t_param_object *p)
{
    if (p && x->st->attached.set(p, 1))
        object_attach_byptr_register(x, p, syms().nobox);
}

void detach_param(t_param_hub *x, t_param_object *p)
{
    if (p)
        hub_untouch(x, p);
    if (p && x->st->attached.erase(p)) {
        x->st->list_attached = false;
        if (!object_isnogood(p))
            object_detach_byptr(x, p);
    }
}

// Attached to the view's parameters, and to no others. `known`: the view
// lists the parameters of a list that all are attached still.
void attach_view(t_param_hub *x, t_hub_data &v, bool known = false)
{
    if (!known)
        for (t_param_object *p : v.list)
            attach_param(x, p);
    // The view's parameters are all attached now: others are attached only
    // when there are more (the list holds each parameter once), which a
    // save's gather of an unchanged document does not find.
    if (x->st->attached.size() > v.list.size()) {
        std::unordered_set<t_param_object *> keep(v.list.begin(), v.list.end());
        std::vector<t_param_object *> gone;
        x->st->attached.each([&](t_param_object *p, char) {
            if (!keep.count(p))
                gone.push_back(p);
        });
        for (t_param_object *p : gone)
            detach_param(x, p);
    }
    v.attached = true;
    x->st->list_attached = true;
}

void detach_all(t_param_hub *x)
{
    std::vector<t_param_object *> all;
    x->st->attached.each([&all](t_param_object *p, char) { all.push_back(p); });
    for (t_param_object *p : all)
        detach_param(x, p);
}

// The long-name index follows every change of the list's members.
void name_index(t_hub_data &v);

// The long-name index of a view, made from its list first when it waits.
void ensure_named(t_hub_data &v)
{
    if (!v.named) {
        const bool inorder = v.inorder;
        name_index(v);
        v.inorder = inorder;
    }
}

void name_forget(t_hub_data &v, t_param_object *p)
{
    ensure_named(v);
    t_symbol **name = v.nameof.find(p);
    if (!name)
        return;
    t_param_object **named = v.byname.find(*name);
    if (named && *named == p)
        v.byname.erase(*name);
    v.nameof.erase(p);
}

void name_enter(t_hub_data &v, t_param_object *p)
{
    ensure_named(v);
    name_forget(v, p);
    v.byname.set(p->longname, p);
    v.nameof.set(p, p->longname);
}

void name_index(t_hub_data &v)
{
    v.byname.clear();
    v.nameof.clear();
    v.byname.reserve(v.list.size());
    v.nameof.reserve(v.list.size());
    v.named = true;
    // The first of a name wins, as the scan it replaces found it first.
    for (auto it = v.list.rbegin(); it != v.list.rend(); ++it)
        name_enter(v, *it);
    v.inorder = true;
}

// The first parameter of the list under p's long name, as a scan from the
// front finds it. A listed parameter renamed without the hub hearing of it
// (registration renames before its table tells the hub) enters the index
// under its name now.
t_param_object *named_like(t_hub_data &v, t_param_object *p)
{
    ensure_named(v);
    t_param_object *q = nullptr;
    if (t_param_object **named = v.byname.find(p->longname); named && (*named)->longname == p->longname)
        q = *named;
    t_symbol **held = v.nameof.find(p);
    if (!held || *held == p->longname)
        return q;
    if (q && q != p) {
        const auto at_p = std::find(v.list.begin(), v.list.end(), p);
        const auto at_q = std::find(v.list.begin(), v.list.end(), q);
        if (at_q < at_p)
            return q;
    }
    name_enter(v, p);
    return p;
}

void list_erase(t_hub_data &v, t_param_object *p)
{
    v.list.erase(std::remove(v.list.begin(), v.list.end(), p), v.list.end());
    name_forget(v, p);
}

void clear_view(t_hub_data &v)
{
    v.byname.clear();
    v.nameof.clear();
    v.named = true;
    v.inorder = true;
    v.list.clear();
    v.indexed.clear();
    v.count = -1;
    v.remotes.clear();
    v.remotecount = -1;
    v.attached = false;
}

// Each indexed parameter's automation state as the device reports it.
void gather_automation_state(t_param_hub *x, t_symbol *, short, t_atom *)
{
    if (!x->st->current)
        return;
    for (t_param_object *p : x->st->current->indexed)
        if (p)
            param_object_get_automation_state(pub(p));
}

t_hub_data &target_of(t_param_hub *x)
{
    return x->st->current == &x->st->a ? x->st->b : x->st->a;
}

// Every parameter of the table in list order.
std::vector<t_param_object *> table_params(t_param_hub *x)
{
    std::vector<t_param_object *> out;
    for (t_object *v : hashtab_values(table_of(x)))
        out.push_back(reinterpret_cast<t_param_object *>(v));
    sort_list(out);
    return out;
}

void forget_hub(t_param_hub *x);

// Frees the placeholders among the table's values (in the table's order:
// what is pruned does not depend on it). True when it freed any.
bool prune(t_param_hub *x, const std::vector<t_object *> &values)
{
    bool pruned = false;
    for (t_object *v : values) {
        auto *p = reinterpret_cast<t_param_object *>(v);
        if (!is_placeholder(p))
            continue;
        pruned = true;
        if (t_hub_data *v = x->st->current) {
            list_erase(*v, p);
            if (p->index >= 0 && size_t(p->index) < v->indexed.size() && v->indexed[size_t(p->index)] == p)
                v->indexed[size_t(p->index)] = nullptr;
        }
        if (x->selected == p)
            x->selected = nullptr;
        detach_param(x, p);
        tables_remove(p);
        p->tablename = syms().empty;
        object_free(p);
    }
    return pruned;
}

// The table's values for a gather: those it keeps side by side when it
// can (walked is then false), else a walk of its slot lists, sized by the
// views, not by asking the table, which counts its slot lists one by one.
std::vector<t_object *> gather_values(t_hashtab *t, size_t expect, bool &walked)
{
    std::vector<t_object *> out;
    walked = !(t && hashtab_keep_values(t) && hashtab_kept_values(t, out));
    if (walked)
        out = hashtab_values(t, expect);
    return out;
}

void gather(t_param_hub *x, long update)
{
    // The values come as the table keeps them, in an order of their own.
    // Where that order could show, the table is walked as before: the
    // placeholders are freed in the walk's order (their clients hear of each
    // free), and parameters that compare equal keep the walk's order.
    t_hashtab *table = table_of(x);
    const size_t expect = std::max(x->st->a.list.size(), x->st->b.list.size()) + 1;
    bool walked = false;
    std::vector<t_object *> values = gather_values(table, expect, walked);
    t_gather_sort found = gather_sort(x->st, values, walked);
    if (found.bogus) {
        if (!walked)
            values = hashtab_values(table, expect);
        walked = true;
        if (prune(x, values))
            values = gather_values(table, expect, walked);
        found = gather_sort(x->st, values, walked);
    }
    if (found.tied && !walked) {
        values = hashtab_values(table, expect);
        found = gather_sort(x->st, values, true);
    }
    t_hub_data &v = target_of(x);
    clear_view(v);
    const std::vector<uint32_t> &sorted = x->st->sorted;
    for (uint32_t at : sorted)
        v.list.push_back(reinterpret_cast<t_param_object *>(values[at]));
    v.named = false;
    v.count = 0;
    for (size_t i = 0; i < v.list.size(); ++i) {
        t_param_object *p = v.list[i];
        if (!found.indexed[i])
            continue;
        t_object *pp = nullptr;
        if (update && p->index == -1 && object_obex_lookup(p->owner, syms().P, &pp) == 0 && pp == x->owner)
            continue;
        v.count++;
    }
    hub_gather_remotes(x, v);
}

void swap(t_param_hub *x)
{
    t_hub_data &v = target_of(x);
    if (v.count < 0)
        return;
    // The swap's own writes of the indexes are not counted: it keeps what
    // it wrote, and a swap of the same list finds them all in place unless
    // something else wrote a record since.
    const uint64_t writes = record_writes();
    if (writes == x->st->swap_writes && v.count == x->st->swapped_count && v.list == x->st->swapped_list) {
        v.indexed = x->st->swapped_indexed;
    } else {
        v.indexed.assign(size_t(v.count), nullptr);
        t_atom_long next = 0;
        for (t_param_object *p : v.list) {
            if (next >= v.count)
                break;
            if (indexable(p)) {
                v.indexed[size_t(next)] = p;
                p->index = next++;
            } else {
                p->index = -1;
            }
        }
        x->st->swapped_list = v.list;
        x->st->swapped_indexed = v.indexed;
        x->st->swapped_count = v.count;
        x->st->swap_writes = writes;
    }
    // A view that lists what the current one lists needs no one attached:
    // asking the attachments for each parameter read a cold line apiece.
    t_hub_data *old = x->st->current;
    const bool known = old && x->st->list_attached && old->list == v.list;
    if (old)
        clear_view(*old);
    x->st->current = &v;
    attach_view(x, v, known);
    hub_index_remotes(x, v);
    // The device's automation states, asked at low priority.
    if (x->device)
        defer_low(x, fn(gather_automation_state), nullptr, 0, nullptr);
}

void add_parameter(t_param_hub *x, t_param_object *p)
{
    if (!x->st->current)
        x->st->current = &x->st->a;
    t_hub_data &v = *x->st->current;
    t_param_object *old = named_like(v, p);
    auto same = old ? std::find(v.list.begin(), v.list.end(), old) : v.list.end();
    if (same != v.list.end()) {
        if (old == p && p->bogus <= 1) {
            attach_param(x, p);
            return;
        }
        if (old != p && old->bogus <= 1)
            object_error(&x->ob, "attempting to replace a non-bogus object in param_hub_add_parameter!");
        *same = p;
        if (old != p) {
            name_forget(v, old);
            if (old->order != p->order)
                v.inorder = false;
        }
        name_enter(v, p);
        // An indexed parameter sits at its index.
        const size_t at = size_t(old->index);
        if (old->index >= 0 && at < v.indexed.size() && v.indexed[at] == old) {
            v.indexed[at] = p;
            p->index = old->index;
            record_written();
        } else {
            for (size_t i = 0; i < v.indexed.size(); ++i)
                if (v.indexed[i] == old) {
                    v.indexed[i] = p;
                    p->index = t_atom_long(i);
                    record_written();
                }
        }
        if (old != p)
            detach_param(x, old);
    } else {
        // Before the first of its order or a later one.
        auto later = [p](t_param_object *q) { return q->order >= p->order; };
        // Mostly the front, which the last one added made warm: the search
        // would read cold parameters all over the list to find it.
        auto at = !v.list.empty() && later(v.list.front()) ? v.list.begin()
                  : v.inorder ? std::partition_point(v.list.begin(), v.list.end(),
                                                     [&later](t_param_object *q) { return !later(q); })
                              : std::find_if(v.list.begin(), v.list.end(), later);
        v.list.insert(at, p);
        name_enter(v, p);
    }
    attach_param(x, p);
}

void forget_parameter(t_param_hub *x, t_param_object *p)
{
    if (t_hub_data *v = x->st->current) {
        list_erase(*v, p);
        for (auto &q : v->indexed)
            if (q == p)
                q = nullptr;
    }
    if (x->selected == p)
        x->selected = nullptr;
}

bool is_param(void *sender)
{
    return sender && object_classname(static_cast<t_object *>(sender)) == syms().param_object;
}

// ---------------------------------------------------------------- messages

void highlander(t_param_hub *x);

void hub_notify(t_param_hub *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    const t_syms &s = syms();
    t_hashtab *table = table_of(x);
    // A bank record sent by whoever edits banks beside the hub.
    if (msg == gensym("bankschanged") && data) {
        param_banks_editbank_direct(&x->ob, nullptr, static_cast<const t_param_bank *>(data));
        return;
    }
    if (msg == s.attr_modified && is_param(sender)) {
        auto *p = static_cast<t_param_object *>(sender);
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(data, s.getname)) : nullptr;
        if (!name || name == s.parameter_kivval)
            return;
        if (name == s.parameter_tarnval) {
            param_hub_update_values_for_param(&x->ob, p);
            return;
        }
        if (name == s.parameter_order && x->st->current) {
            // The index is made from the list as the gather left it.
            ensure_named(*x->st->current);
            sort_list(x->st->current->list);
            x->st->current->inorder = true;
        }
        if (name == s.parameter_longname && x->st->current) {
            ensure_named(*x->st->current);
            if (x->st->current->nameof.contains(p))
                name_enter(*x->st->current, p);
        }
        if (name == s.parameter_bogus && x->selected == p)
            x->selected = nullptr;
        t_param_modify rec = {p, name, data};
        tell(x, s.param_modify, &rec);
        return;
    }
    if ((msg == s.hashtab_entry_new || msg == s.hashtab_entry_free) && sender == table) {
        t_object *v = nullptr;
        if (hashtab_lookup(table, static_cast<t_symbol *>(data), &v) || !v)
            return;
        auto *p = reinterpret_cast<t_param_object *>(v);
        if (msg == s.hashtab_entry_new) {
            add_parameter(x, p);
            tell(x, s.param_add, p);
        } else {
            detach_param(x, p);
            tell(x, s.param_remove, p);
        }
        return;
    }
    if (msg == gensym("loadbang_start") && sender == x->owner) {
        if (!x->created_outside_load)
            highlander(x);
        return;
    }
    if (msg == gensym("pupdate") && sender == x->owner) {
        gather(x, 1);
        if (!x->device)
            swap(x);
        return;
    }
    if (msg == s.free) {
        if (sender == x->owner) {
            if (jpatcher_get_hubholder(x->owner) == x->owner)
                x->owner_freed = 1;
            object_detach_byptr(x, x->owner);
            forget_hub(x);
            tables_free(x->owner);
            x->owner = nullptr;
        } else if (sender == x->window) {
            object_detach_byptr(x, x->window);
            x->window = nullptr;
        } else if (param_banks_forget_window(&x->ob, static_cast<t_object *>(sender))) {
            // the banks window: forgotten by the banks
        } else if (is_param(sender)) {
            auto *p = static_cast<t_param_object *>(sender);
            detach_param(x, p);
            forget_parameter(x, p);
            tell(x, s.param_remove, p);
        } else if (sender && !hub_forget_remote(x, static_cast<t_object *>(sender))) {
            object_detach_byptr(x, sender);
        }
    }
}

void *hub_gather(t_param_hub *x, long update)
{
    gather(x, update);
    return nullptr;
}

void *hub_swap(t_param_hub *x)
{
    swap(x);
    return nullptr;
}

void *hub_substitute(t_param_hub *x, t_param_object *old, t_param_object *now)
{
    t_hub_data *v = x->st->current;
    if (!v || !table_of(x))
        return nullptr;
    const std::vector<t_param_object *> found = table_params(x);
    v->list.assign(found.begin(), found.end());
    name_index(*v);
    attach_view(x, *v);
    for (auto &q : v->indexed)
        if (q == old) {
            q = now;
            now->index = old->index;
            record_written();
            break;
        }
    return nullptr;
}

long bogusify_box(void *, t_object *obj, void *, void *, void *, void *)
{
    t_object *p = nullptr;
    if (obj && object_obex_lookup(obj, syms()._parameter, &p) == 0 && p) {
        param_object_bogusify(reinterpret_cast<_param_object *>(p), obj);
        object_obex_chuck(obj, syms()._parameter);
    }
    return 0;
}

void *hub_bogusify(t_param_hub *, t_object *patcher)
{
    if (patcher)
        jpatcher_iterate(patcher, bogusify_box, nullptr, 11, nullptr);
    return nullptr;
}

void *hub_update_values(t_param_hub *x, t_param_object *p)
{
    param_hub_update_values_for_param(&x->ob, p);
    return nullptr;
}

void blobchanged_qfn(t_param_hub *x)
{
    hostdevice_send(x->device, gensym("blob_changed"));
}

void valuechanged_qfn(t_param_hub *x)
{
    const long visible = x->visible_changed;
    x->visible_changed = 0;
    tell(x, syms().param_valuechanged, reinterpret_cast<void *>(intptr_t(visible)));
}

// A patcher inside the holder's tree that is not a hub holder itself may
// have been given a hub before it knew its holder (made outside a load):
// only the holder's hub stands.
long highlander_visit(t_object *patcher, void *data)
{
    auto *x = static_cast<t_param_hub *>(data);
    if (patcher == x->owner || jpatcher_get_hubholder(patcher) == patcher)
        return 0;
    t_object *hub = nullptr;
    if (object_obex_lookup(patcher, syms()._parameter_hub, &hub) != 0 || !hub || hub == &x->ob)
        return 0;
    object_obex_chuck(patcher, syms()._parameter_hub);
    object_free(hub);
    return 0;
}

void highlander(t_param_hub *x)
{
    if (x->owner && jpatcher_get_hubholder(x->owner) == x->owner)
        jpatcher_traverse(x->owner, highlander_visit, x, nullptr);
}

void *hub_new(t_object *patcher)
{
    if (!patcher || !s_class)
        return nullptr;
    auto *x = static_cast<t_param_hub *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = patcher;
    x->st = new t_hub_state();
    x->valuechanged = qelem_new(x, fn(valuechanged_qfn));
    x->blobchanged = qelem_new(x, fn(blobchanged_qfn));
    object_attach_byptr_register(x, patcher, syms().nobox);
    t_object *pi = nullptr;
    if (object_obex_lookup(patcher, syms().pluginterface_key, &pi) == 0 && pi &&
        object_attr_getlong(pi, gensym("plugcontext")) == 1) {
        x->pluginterface = pi;
        object_obex_lookup(patcher, syms().plugdevice_key, &x->device);
    }
    if (t_hashtab *t = table_of(x))
        object_attach_byptr(x, reinterpret_cast<t_object *>(t));
    x->created_outside_load = char(!jpatcher_loading_eventcontext());
    x->highlander = qelem_new(x, fn(highlander));
    if (x->created_outside_load)
        qelem_set(x->highlander);
    parameter_map_initpatcher(patcher);
    return x;
}

// Parameters cache their hub without hearing from it: they forget it here.
void forget_hub(t_param_hub *x)
{
    for (t_param_object *p : table_params(x))
        if (p->hub == &x->ob) {
            p->hub = nullptr;
            p->hubcached = 0;
        }
    x->st->attached.each([x](t_param_object *p, char) {
        if (p->hub == &x->ob) {
            p->hub = nullptr;
            p->hubcached = 0;
        }
    });
}

void hub_free(t_param_hub *x)
{
    forget_hub(x);
    for (t_object *r : x->st->attached_remotes)
        object_detach_byptr(x, r);
    x->st->attached_remotes.clear();
    if (x->window)
        object_detach_byptr(x, x->window);
    detach_all(x);
    if (x->owner) {
        if (t_hashtab *t = table_of(x))
            object_detach_byptr(x, reinterpret_cast<t_object *>(t));
        tables_free(x->owner);
    }
    if (x->valuechanged)
        qelem_free(x->valuechanged);
    if (x->blobchanged)
        qelem_free(x->blobchanged);
    if (x->highlander)
        qelem_free(x->highlander);
    hub_save_free(x);
    hub_blob_free(x);
    param_banks_free(&x->ob);
    delete x->st;
}

} // namespace

namespace params
{
void hub_blob_changed(t_param_hub *x, t_param_object *p)
{
    // The device stores the blob again only for values that travel in it,
    // and not while it is itself restoring or handing the blob over.
    if (x->device && stored_in_blob(p) && !x->st->open && !x->st->applying && !x->st->in_setblob)
        qelem_set(x->blobchanged);
}

std::vector<t_object *> hashtab_values(t_hashtab *t, size_t expect)
{
    std::vector<t_object *> out;
    if (!t)
        return out;
    // The entries walked in slot order (the keys' order), each value read
    // where it lies: looking every key up again cost as much as the rest of
    // a save of thousands of parameters.
    out.reserve(expect ? expect : size_t(hashtab_getsize(t)));
    hashtab_funall(
        t,
        [](t_hashtab_entry *e, void *arg) -> t_atom_long {
            if (e && e->value)
                static_cast<std::vector<t_object *> *>(arg)->push_back(e->value);
            return 0;
        },
        &out);
    return out;
}

bool indexable(const t_param_object *p)
{
    return p->owner && p->type <= k_enum && p->bogus == 0 && p->invisible == 0;
}

void hub_gather_and_swap(t_param_hub *x)
{
    gather(x, 0);
    swap(x);
}

void ensure_gathered(t_param_hub *x)
{
    if (!x->st->current || x->st->current->count < 0) {
        gather(x, 0);
        swap(x);
    }
}

void hub_init()
{
    if (s_class)
        return;
    t_kivclass *c =
        class_new("param_hub", fn(hub_new), fn(hub_free), long(sizeof(t_param_hub)), nullptr, A_CANT, 0);
    class_addmethod(c, fn(hub_notify), "notify", A_CANT, 0);
    class_addmethod(c, fn(hub_gather), "gather", A_CANT, 0);
    class_addmethod(c, fn(hub_swap), "swap", A_CANT, 0);
    class_addmethod(c, fn(hub_substitute), "substitute_curdata", A_CANT, 0);
    class_addmethod(c, fn(hub_bogusify), "bogusify", A_CANT, 0);
    class_addmethod(c, fn(hub_update_values), "update_values_for_param", A_CANT, 0);
    hub_queries_init(c);
    hub_save_init(c);
    hub_automation_init(c);
    hub_blob_init(c);
    hub_fileref_init(c);
    hub_remotes_init(c);
    param_banks_addmethods(c);
    class_register(gensym("nobox"), c);
    s_class = c;
}
} // namespace params

void param_hub_update_values_for_param(t_object *hub, _param_object *pp)
{
    auto *x = reinterpret_cast<t_param_hub *>(hub);
    auto *p = reinterpret_cast<t_param_object *>(pp);
    if (!x || !p || object_classname(hub) != syms().param_hub)
        return;
    // A change the hub itself made is the host's already.
    if (!p->autosetting.load())
        param_hub_create_param_automation(hub, pp);
    hub_blob_changed(x, p);
    tell(x, syms().parameter_valuemodified, p->longname);
    // A controller mapped to it hears the new value.
    if (p->longname)
        parameter_map_valueof_set(x->owner, p->longname);
    if (param_object_is_visible(pp))
        x->visible_changed = 1;
    qelem_set(x->valuechanged);
}

void param_hub_flush_valuechanged(t_object *hub)
{
    auto *x = reinterpret_cast<t_param_hub *>(hub);
    if (!x || !x->valuechanged || !x->visible_changed)
        return;
    qelem_unset(x->valuechanged);
    valuechanged_qfn(x);
}

t_atom_long param_hub_get_param_index(t_object *hub, t_symbol *name)
{
    auto *x = reinterpret_cast<t_param_hub *>(hub);
    if (!x || !name || !x->st->current)
        return -1;
    for (t_param_object *p : x->st->current->indexed)
        if (p && p->longname == name)
            return p->index;
    return -1;
}

long param_hub_getparamarray(t_object *hub, long *count, _param_object ***out)
{
    auto *x = reinterpret_cast<t_param_hub *>(hub);
    if (!count || !out)
        return -2;
    *count = 0;
    *out = nullptr;
    if (!x || !x->st->current)
        return -1;
    const auto &list = x->st->current->list;
    if (list.empty())
        return 0;
    *out = static_cast<_param_object **>(sysmem_newptr(long(sizeof(void *) * list.size())));
    if (!*out)
        return -4;
    for (size_t i = 0; i < list.size(); ++i)
        (*out)[i] = reinterpret_cast<_param_object *>(list[i]);
    *count = long(list.size());
    return 0;
}
