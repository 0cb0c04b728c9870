// The host's remote objects ("tarn.remote~"): they store themselves in the
// owner patcher's "_remote_hash" table and get their indexes from the hub,
// ordered by the index they last had. Only the host application makes
// them; without it the table is absent and the count 0.

#include "params/param_hub_internal.h"

#include "model/patcher/jpatcher_script.h"

#include <algorithm>

using namespace params;

namespace
{

t_atom_long lastindex(t_object *r)
{
    // An object without the attribute counts as never indexed, the same as one that reports -1.
    return object_attr_get(r, gensym("lastindex")) ? object_attr_getlong(r, gensym("lastindex")) : -1;
}

// Never indexed (-1) sorts last: the comparison is unsigned.
void sort_remotes(std::vector<t_object *> &list)
{
    // Cast to unsigned, -1 becomes the largest value, so last indexes -1, 2, 0 come out as 0, 2,
    // -1. The sort is stable, so remotes with equal indexes, and all the new ones among
    // themselves, keep the order they came in.
    std::stable_sort(list.begin(), list.end(), [](t_object *a, t_object *b) {
        return t_atom_ulong(lastindex(a)) < t_atom_ulong(lastindex(b));
    });
}

t_hashtab *remote_table(t_param_hub *x)
{
    t_object *t = nullptr;
    // A missing owner, a failed lookup and a null entry all end in null, so a non-null result is a
    // table.
    if (!x->owner || object_obex_lookup(x->owner, gensym("_remote_hash"), &t) || !t)
        return nullptr;
    return reinterpret_cast<t_hashtab *>(t);
}

std::vector<t_object *> table_remotes(t_param_hub *x)
{
    return hashtab_values(remote_table(x));
}

void send_index(t_object *remote, t_atom_long index)
{
    // Null pointers and objects without an index method are passed over, so restore_remotes can
    // hand over whatever object a saved path leads to.
    if (remote && zgetfn(remote, gensym("index")))
        object_method(remote, gensym("index"), index);
}

void *getremotecount(t_param_hub *x, long *count)
{
    // A negative count means that this view has not collected its remotes yet. Gathering swaps the
    // current view, which is why it is read afresh below and not kept in a variable.
    if (!x->st->current || x->st->current->remotecount < 0)
        hub_gather_and_swap(x);
    if (count)
        *count = long(std::max<t_atom_long>(0, x->st->current->remotecount));
    return answer(0);
}

void *getremoteindex(t_param_hub *x, t_symbol *path, long *index)
{
    if (!index)
        return answer(0);
    *index = -1;
    // The path is resolved to an object first, and the object is then looked up in the current
    // view. A path that leads nowhere, or to an object that is no remote, leaves -1, and the
    // answer is 0 all the same.
    t_object *obj = x->owner && path ? jpatcher_resolveobj_boxpath(x->owner, path) : nullptr;
    if (obj && x->st->current) {
        const auto &r = x->st->current->remotes;
        const auto it = std::find(r.begin(), r.end(), obj);
        // The index is simply the position in the list, the same number that send_index gave out.
        // Entries cleared by hub_forget_remote keep their slots, so later positions do not shift.
        if (it != r.end())
            *index = long(it - r.begin());
    }
    return answer(0);
}

void *resendremotes(t_param_hub *x)
{
    if (x->st->current)
        for (t_object *r : x->st->current->remotes)
            if (r && zgetfn(r, gensym("relink")))
                object_method(r, gensym("relink"));
    return nullptr;
}

// Each remote is saved under its box path with the index it last had, the form restore_remotes
// reads back. A remote without a box has no path and is left out. Without a view nothing is
// written and the result is still 0.
long save_remotes(t_param_hub *x, t_dictionary *d)
{
    if (!d)
        return -1;
    if (x->st->current)
        for (t_object *r : x->st->current->remotes) {
            t_object *box = nullptr;
            if (r && object_obex_lookup(r, syms().B, &box) == 0 && box)
                dictionary_appendlong(d, jbox_get_boxpath(box), lastindex(r));
        }
    return 0;
}

long restore_remotes(t_param_hub *x, t_dictionary *d)
{
    if (!d)
        return -1;
    // The order of the three steps matters. Every remote is reset to -1, then those named in the
    // dictionary get their saved index, and only then is the list sorted and numbered. Without the
    // reset, a remote the dictionary does not name could keep an old index.
    for (t_object *r : table_remotes(x))
        send_index(r, -1);
    long n = 0;
    t_symbol **keys = nullptr;
    if (x->owner && dictionary_getkeys(d, &n, &keys) == 0) {
        for (long i = 0; i < n; ++i) {
            t_atom_long saved = -1;
            t_object *obj = jpatcher_resolveobj_boxpath(x->owner, keys[i]);
            if (obj && dictionary_getlong(d, keys[i], &saved) == 0)
                send_index(obj, saved);
        }
        dictionary_freekeys(d, n, keys);
    }
    if (x->st->current && !x->st->current->remotes.empty()) {
        auto &r = x->st->current->remotes;
        // Slots cleared by hub_forget_remote are removed before the sort, which reads an attribute
        // of each entry, and the count is then brought back in line with the list.
        r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
        sort_remotes(r);
        x->st->current->remotecount = t_atom_long(r.size());
        // The final indexes have no gaps: remotes saved with 0, 3 and 7 end up as 0, 1 and 2.
        for (size_t i = 0; i < r.size(); ++i)
            send_index(r[i], t_atom_long(i));
    }
    return 0;
}

void *saveremotestodictionary(t_param_hub *x, t_dictionary *d)
{
    return answer(save_remotes(x, d));
}

void *restoreremotesfromdictionary(t_param_hub *x, t_dictionary *d)
{
    return answer(restore_remotes(x, d));
}

void *saveremotestojson(t_param_hub *x, char **out)
{
    // The caller's pointer must be null on entry, so a text it already holds is refused and not
    // overwritten.
    if (!out || *out)
        return answer(-1);
    t_dictionary *d = dictionary_new();
    long r = save_remotes(x, d);
    if (r == 0)
        r = hub_dictionary_tojson(d, out);
    object_free(d);
    return answer(r);
}

void *restoreremotesfromjson(t_param_hub *x, const char *text)
{
    t_dictionary *d = hub_json_todictionary(text);
    // Text that does not yield a dictionary answers -1 before any remote has been reset.
    const long r = d ? restore_remotes(x, d) : -1;
    if (d)
        object_free(d);
    return answer(r);
}

} // namespace

namespace params
{
void hub_gather_remotes(t_param_hub *x, t_hub_data &v)
{
    // Even without remotes the count becomes 0, which marks the view as collected and keeps
    // getremotecount from gathering again.
    v.remotecount = 0;
    std::vector<t_object *> list = table_remotes(x);
    if (list.empty())
        return;
    sort_remotes(list);
    v.remotes = list;
    v.remotecount = t_atom_long(list.size());
}

// Brings the hub's attachments in line with the view: remotes that left are detached, new ones are
// attached once, and then each one is told its position.
void hub_index_remotes(t_param_hub *x, t_hub_data &v)
{
    std::unordered_set<t_object *> keep(v.remotes.begin(), v.remotes.end());
    for (auto it = x->st->attached_remotes.begin(); it != x->st->attached_remotes.end();) {
        if (!keep.count(*it)) {
            object_detach_byptr(x, *it);
            // Erasing yields the next iterator, so the loop advances only in the other branch.
            it = x->st->attached_remotes.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < v.remotes.size(); ++i) {
        t_object *r = v.remotes[i];
        // The insertion reports whether the remote was new, so a remote that stays over several
        // gatherings is attached only once. Its index is sent every time, since its position may
        // have changed.
        if (x->st->attached_remotes.insert(r).second)
            object_attach_byptr_register(x, r, syms().nobox);
        send_index(r, t_atom_long(i));
    }
}

bool hub_forget_remote(t_param_hub *x, t_object *remote)
{
    // Returns false for an object that the hub had not attached, which tells the caller that it
    // was no remote of this hub. Otherwise the pointer is cleared in both views and not just in
    // the current one, as a stale pointer would be used again after a swap.
    if (!x->st->attached_remotes.erase(remote))
        return false;
    object_detach_byptr(x, remote);
    // The entry is cleared; the count stays as it was.
    for (t_hub_data *v : {&x->st->a, &x->st->b})
        for (auto &r : v->remotes)
            if (r == remote)
                r = nullptr;
    return true;
}

void hub_remotes_init(t_kivclass *c)
{
    // The senders find these functions by name and signature alone, so both must stay as they are.
    const t_method_entry k[] = {{fn(getremotecount), "getremotecount"},
                                {fn(getremoteindex), "getremoteindex"},
                                {fn(resendremotes), "resendremotes"},
                                {fn(saveremotestodictionary), "saveremotestodictionary"},
                                {fn(restoreremotesfromdictionary), "restoreremotesfromdictionary"},
                                {fn(saveremotestojson), "saveremotestojson"},
                                {fn(restoreremotesfromjson), "restoreremotesfromjson"}};
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}
} // namespace params
