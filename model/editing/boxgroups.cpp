// Box groups of the patcher model. A group is a client of each of its
// boxes, so a box that goes away leaves its groups by itself.
#include "model/editing/boxgroups.h"

#include "model/patcher/jpatcher_local.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_registry.h"

#include "kernel/seams/seam_table.h"

#include <algorithm>
#include <vector>

using jplocal::sym;

namespace
{
// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_class = nullptr;
t_linklist *s_log = nullptr;
t_seam_table<t_boxgroup_view_services> s_view;

t_symbol *listkey()
{
    return JP_SYM("##jboxgrouplist##");
}

std::vector<t_object *> members(t_linklist *l)
{
    std::vector<t_object *> out;
    if (l)
        linklist_funall(
            l,
            [](void *o, void *arg) -> t_atom_long {
                static_cast<std::vector<t_object *> *>(arg)->push_back(static_cast<t_object *>(o));
                return 0;
            },
            &out);
    return out;
}

std::vector<t_jboxgroup *> groups_of(t_object *patcher)
{
    std::vector<t_jboxgroup *> out;
    for (t_object *o : members(jpatcher_getgrouplist(patcher)))
        out.push_back(reinterpret_cast<t_jboxgroup *>(o));
    return out;
}

t_linklist *grouplist_make(t_object *patcher)
{
    if (t_linklist *l = jpatcher_getgrouplist(patcher))
        return l;
    t_linklist *l = linklist_new();
    if (l)
        object_obex_storeflags(patcher, listkey(), reinterpret_cast<t_object *>(l), 0);
    return l;
}

bool contains(t_jboxgroup *g, t_object *box)
{
    return g->boxes && linklist_objptr2index(g->boxes, box) >= 0;
}

void renumber(t_object *patcher)
{
    t_atom_long i = 1;
    for (t_jboxgroup *g : groups_of(patcher))
        g->index = i++;
}

// The outline of a group is the view's own; without the view's services a
// group is only a model.
void show_in(t_object *view, t_jboxgroup *g, long init = 0)
{
    const t_boxgroup_view_services *v = s_view.get();
    if (view && g && v && v->show)
        v->show(g, view, init);
}

// Every group of the patcher shown again in each of its views: their
// rectangles and numbers changed.
void show_everywhere(t_object *patcher)
{
    t_jpatcher *x = patcher ? jplocal::jp(patcher) : nullptr;
    for (t_object *view : members(x ? x->views : nullptr))
        for (t_jboxgroup *g : groups_of(patcher))
            show_in(view, g);
}

t_object *patcher_of_box(t_object *box)
{
    return box ? jbox_get_patcher(box) : nullptr;
}

void *jboxgroup_create(t_symbol *s, long argc, t_atom *argv)
{
    return jboxgroup_new(s, argc, argv);
}

void jboxgroup_notify(t_jboxgroup *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (msg == JP_SYM("free") && sender && x->boxes && linklist_objptr2index(x->boxes, sender) >= 0) {
        object_detach_byptr(&x->ob, sender);
        linklist_chuckobject(x->boxes, sender);
    }
    // The outlines forget a box that goes as well.
    const t_boxgroup_view_services *v = s_view.get();
    if (v && v->notify)
        v->notify(x, msg, sender, data);
    else if (msg == JP_SYM("free") && sender)
        object_detach_byptr(&x->ob, sender);
}

// The patcher of a view, or else of the first of the boxes.
t_object *patcher_for(t_object *view, long count, t_atom *boxes)
{
    if (t_object *p = view ? object_attr_getobj(view, sym("patcher")) : nullptr)
        return p;
    for (long i = 0; i < count && boxes; i++)
        if (atom_gettype(boxes + i) == A_OBJ && atom_getobj(boxes + i))
            return patcher_of_box(static_cast<t_object *>(atom_getobj(boxes + i)));
    return nullptr;
}

t_atom_long jboxgroup_getindex(t_jboxgroup *x)
{
    return x->index;
}

t_kiv_err atoms_of(const std::vector<t_object *> &boxes, long *count, t_atom **out)
{
    if (!count || !out)
        return -1;
    *count = 0;
    *out = nullptr;
    if (boxes.empty())
        return -1;
    *out = static_cast<t_atom *>(sysmem_newptr(long(boxes.size() * sizeof(t_atom))));
    if (!*out)
        return -1;
    for (t_object *b : boxes)
        atom_setobj(*out + (*count)++, b);
    return 0;
}

t_dictionary *group_entry(t_jboxgroup *g)
{
    std::vector<t_atom> ids;
    for (t_object *b : members(g->boxes))
        if (t_symbol *id = jbox_get_id(b)) {
            t_atom a;
            atom_setsym(&a, id);
            ids.push_back(a);
        }
    if (ids.empty())
        return nullptr;
    t_dictionary *e = dictionary_new();
    if (e)
        dictionary_appendatoms(e, JP_SYM("boxes"), long(ids.size()), ids.data());
    return e;
}

void write_groups(t_dictionary *d, const std::vector<t_jboxgroup *> &groups)
{
    std::vector<t_atom> entries;
    for (t_jboxgroup *g : groups)
        if (t_dictionary *e = group_entry(g)) {
            t_atom a;
            atom_setobj(&a, e);
            entries.push_back(a);
        }
    if (entries.empty())
        return;
    dictionary_deleteentry(d, JP_SYM("boxgroups"));
    dictionary_appendatoms(d, JP_SYM("boxgroups"), long(entries.size()), entries.data());
}

} // namespace

extern "C" {

void jboxgroup_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jboxgroup", as_method(jboxgroup_create), as_method(jboxgroup_free),
                              sizeof(t_jboxgroup), nullptr, A_GIMME, 0);
    class_addmethod(c, as_method(jboxgroup_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(jboxgroup_getindex), "getindex", A_CANT, 0);
    class_addmethod(c, as_method(jboxgroup_getboxes), "getboxes", A_CANT, 0);
    class_addmethod(c, as_method(jboxgroup_componentnotify), "componentnotify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
    gensym("##jboxgrouplist##");
    gensym("boxgroups");
}

t_jboxgroup *jboxgroup_new(t_symbol *, long count, t_atom *boxes)
{
    jboxgroup_initclass();
    auto *x = static_cast<t_jboxgroup *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->index = 0;
    x->boxes = x->components = nullptr;
    if (count > 0) {
        x->boxes = linklist_new();
        if (x->boxes)
            linklist_flags(x->boxes, CONTAINER_FLAG_REF);
        for (long i = 0; i < count && boxes; i++)
            if (atom_gettype(boxes + i) == A_OBJ && atom_getobj(boxes + i))
                jboxgroup_appendbox(x, static_cast<t_object *>(atom_getobj(boxes + i)));
        x->components = linklist_new();
        if (x->components)
            linklist_flags(x->components, CONTAINER_FLAG_REF);
    }
    if (s_log)
        linklist_append(s_log, x);
    return x;
}

void jboxgroup_free(t_jboxgroup *x)
{
    if (s_log)
        linklist_chuckobject(s_log, x);
    for (t_object *b : members(x->boxes))
        object_detach_byptr(&x->ob, b);
    if (x->boxes)
        object_free(x->boxes);
    const t_boxgroup_view_services *v = s_view.get();
    if (x->components && v && v->freecomponents)
        v->freecomponents(x);
    if (x->components)
        object_free(x->components);
    x->boxes = x->components = nullptr;
}

t_kiv_err jboxgroup_getboxes(t_jboxgroup *x, long *count, t_atom **boxes)
{
    if (count)
        *count = 0;
    if (boxes)
        *boxes = nullptr;
    if (!x)
        return -1;
    std::vector<t_object *> m = members(x->boxes);
    if (m.empty())
        return 0;
    return atoms_of(m, count, boxes);
}

void jboxgroup_appendbox(t_jboxgroup *x, t_object *box)
{
    if (!x || !box || !x->boxes || contains(x, box))
        return;
    linklist_append(x->boxes, box);
    object_attach_byptr_register(&x->ob, box, sym("box"));
}

long jboxgroup_removebox(t_jboxgroup *x, t_object *box, t_object *view)
{
    if (!x || !box || !contains(x, box))
        return 0;
    object_detach_byptr(&x->ob, box);
    linklist_chuckobject(x->boxes, box);
    if (linklist_getsize(x->boxes) <= 1) {
        jpatcher_freegroup(patcher_of_box(box), x);
        return 1;
    }
    show_in(view, x);
    return 0;
}

void jpatcher_freegroup(t_object *patcher, t_jboxgroup *group)
{
    if (!group)
        return;
    if (t_linklist *l = patcher ? jpatcher_getgrouplist(patcher) : nullptr)
        if (linklist_objptr2index(l, group) >= 0) {
            linklist_deleteobject(l, group); // the list owns and frees it
            renumber(patcher);
            return;
        }
    object_free(group);
}

t_linklist *jpatcher_getgrouplist(t_object *patcher)
{
    t_object *l = nullptr;
    if (!patcher || object_obex_lookup(patcher, listkey(), &l) != 0)
        return nullptr;
    return reinterpret_cast<t_linklist *>(l);
}

t_kiv_err jboxgroup_boxes_forgroup(t_jboxgroup *x, long *count, t_atom **boxes)
{
    if (!x || !count || !boxes)
        return -1;
    return atoms_of(members(x->boxes), count, boxes);
}

t_kiv_err jboxgroup_boxes_forbox(t_object *box, long *count, t_atom **boxes)
{
    std::vector<t_jboxgroup *> gs = groups_of(patcher_of_box(box));
    for (auto it = gs.rbegin(); it != gs.rend(); ++it)
        if (contains(*it, box))
            return count && boxes ? jboxgroup_boxes_forgroup(*it, count, boxes) : 0;
    return -1;
}

long jboxgroup_boxisgrouped(t_object *box)
{
    return jboxgroup_boxes_forbox(box, nullptr, nullptr) == 0 ? 1 : 0;
}

t_kiv_err jboxgroup_newforpatcherview(t_object *view, t_object *patcher, long count, t_atom *boxes)
{
    if (!patcher || count <= 0 || !boxes)
        return -1;
    t_linklist *l = grouplist_make(patcher);
    t_jboxgroup *g = jboxgroup_new(nullptr, count, boxes);
    if (!l || !g) {
        if (g)
            object_free(g);
        return -1;
    }
    linklist_append(l, g);
    g->index = linklist_getsize(l);
    show_in(view, g, 1);
    return 0;
}

void jboxgroup_attach_patcherview(t_object *view)
{
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    for (t_jboxgroup *g : groups_of(patcher))
        show_in(view, g);
}

t_kiv_err patcherview_creategroup_withboxes(t_object *view, t_object *patcher, long count, t_atom *boxes)
{
    return jboxgroup_newforpatcherview(view, patcher, count, boxes);
}

t_kiv_err patcherview_removefromgroup_withboxes(t_object *view, t_object *patcher, long count, t_atom *boxes,
                                                long *outcount, t_atom **outboxes)
{
    if (outcount)
        *outcount = 0;
    if (outboxes)
        *outboxes = nullptr;
    std::vector<t_jboxgroup *> touched;
    for (t_jboxgroup *g : groups_of(patcher))
        for (long i = 0; i < count && boxes; i++)
            if (contains(g, static_cast<t_object *>(atom_getobj(boxes + i)))) {
                touched.push_back(g);
                break;
            }
    if (touched.size() == 1 && outcount && outboxes)
        jboxgroup_boxes_forgroup(touched[0], outcount, outboxes);
    for (t_jboxgroup *g : touched)
        for (long i = 0; i < count; i++)
            if (jboxgroup_removebox(g, static_cast<t_object *>(atom_getobj(boxes + i)), view))
                break; // dissolved
    return 0;
}

t_kiv_err patcherview_appendtogroup_withboxes(t_object *view, t_object *patcher, long count, t_atom *boxes,
                                              long *addedcount, t_atom **added)
{
    if (addedcount)
        *addedcount = 0;
    if (added)
        *added = nullptr;
    std::vector<t_object *> given;
    for (long i = 0; i < count && boxes; i++)
        if (t_object *b = jpatcher_boxfromatom(patcher, boxes + i))
            given.push_back(b);
    t_jboxgroup *only = nullptr;
    for (t_jboxgroup *g : groups_of(patcher))
        if (std::any_of(given.begin(), given.end(), [&](t_object *b) { return contains(g, b); })) {
            if (only)
                return -1;
            only = g;
        }
    if (!only)
        return -1;
    std::vector<t_object *> fresh;
    for (t_object *b : given)
        if (!contains(only, b) && std::find(fresh.begin(), fresh.end(), b) == fresh.end()) {
            jboxgroup_appendbox(only, b);
            fresh.push_back(b);
        }
    if (fresh.empty())
        return -1;
    if (addedcount && added)
        atoms_of(fresh, addedcount, added);
    show_in(view, only);
    return 0;
}

long jboxgroup_places_forbox(t_object *box, t_atom **places)
{
    if (places)
        *places = nullptr;
    std::vector<t_atom> out;
    for (t_jboxgroup *g : groups_of(patcher_of_box(box))) {
        const t_atom_long at = g->boxes ? linklist_objptr2index(g->boxes, box) : -1;
        if (at < 0)
            continue;
        t_atom a[2];
        atom_setobj(a, g);
        atom_setlong(a + 1, at);
        out.insert(out.end(), a, a + 2);
    }
    if (out.empty() || !places)
        return 0;
    *places = static_cast<t_atom *>(sysmem_newptr(long(out.size() * sizeof(t_atom))));
    if (!*places)
        return 0;
    std::copy(out.begin(), out.end(), *places);
    return long(out.size());
}

void jboxgroup_restoreplaces(t_object *patcher, t_object *oldbox, t_object *newbox, long count, t_atom *places)
{
    if (!patcher || !newbox || !places)
        return;
    const std::vector<t_jboxgroup *> alive = groups_of(patcher);
    for (long i = 0; i + 1 < count; i += 2) {
        auto *g = static_cast<t_jboxgroup *>(atom_getobj(places + i));
        if (std::find(alive.begin(), alive.end(), g) == alive.end() || !g->boxes || contains(g, newbox))
            continue;
        // The old box may not have left yet when its freeing waits.
        if (oldbox && contains(g, oldbox)) {
            object_detach_byptr(&g->ob, oldbox);
            linklist_chuckobject(g->boxes, oldbox);
        }
        const t_atom_long at = atom_getlong(places + i + 1);
        if (at < linklist_getsize(g->boxes))
            linklist_insertindex(g->boxes, newbox, at);
        else
            linklist_append(g->boxes, newbox);
        object_attach_byptr_register(&g->ob, newbox, sym("box"));
    }
}

long patcherview_removalwoulddeletegroup(t_object *patcher, long count, t_atom *boxes, t_linklist **groups)
{
    long n = 0;
    for (t_jboxgroup *g : groups_of(patcher)) {
        long left = linklist_getsize(g->boxes), hit = 0;
        for (long i = 0; i < count && boxes; i++)
            hit += contains(g, static_cast<t_object *>(atom_getobj(boxes + i)));
        if (hit && left - hit < 2) {
            n++;
            if (groups && !*groups) {
                *groups = linklist_new();
                if (*groups)
                    linklist_flags(*groups, CONTAINER_FLAG_REF);
            }
            if (groups && *groups)
                linklist_append(*groups, g);
        }
    }
    return n;
}

t_linklist *patcherview_getgroupsforboxes(t_object *view, long count, t_atom *boxes)
{
    t_linklist *out = nullptr;
    const std::vector<t_jboxgroup *> gs = groups_of(patcher_for(view, count, boxes));
    for (auto it = gs.rbegin(); it != gs.rend(); ++it)
        for (long i = 0; i < count && boxes; i++)
            if (contains(*it, static_cast<t_object *>(atom_getobj(boxes + i)))) {
                if (!out) {
                    out = linklist_new();
                    linklist_flags(out, CONTAINER_FLAG_REF);
                }
                linklist_append(out, *it);
                break;
            }
    return out;
}

void patcherview_iterategroupsforboxes(t_object *view, t_boxgroup_iterfn fn, void *data, long count,
                                       t_atom *boxes)
{
    if (!fn)
        return;
    const std::vector<t_jboxgroup *> gs = groups_of(patcher_for(view, count, boxes));
    for (auto it = gs.rbegin(); it != gs.rend(); ++it)
        for (long i = 0; i < count && boxes; i++)
            if (fn(*it, static_cast<t_object *>(atom_getobj(boxes + i)), view, data))
                break;
}

void jboxgroup_componentnotify(t_jboxgroup *x, t_symbol *msg, void *component)
{
    if (x && x->components && msg == JP_SYM("free") && component)
        linklist_chuckobject(x->components, component);
}

void boxgroup_view_services_set(const t_boxgroup_view_services *s)
{
    s_view.set(s);
}

void jboxgroup_showall(t_object *patcher)
{
    renumber(patcher);
    show_everywhere(patcher);
}

void jboxgroup_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (patcher && d)
        write_groups(d, groups_of(patcher));
}

void patcherview_appendgroupstodictionary(t_object *patcher, t_dictionary *d, long count, t_atom *boxes)
{
    if (!patcher || !d)
        return;
    std::vector<t_object *> given;
    for (long i = 0; i < count && boxes; i++)
        if (t_object *b = jpatcher_boxfromatom(patcher, boxes + i))
            given.push_back(b);
    std::sort(given.begin(), given.end());
    std::vector<t_jboxgroup *> whole;
    for (t_jboxgroup *g : groups_of(patcher)) {
        std::vector<t_object *> m = members(g->boxes);
        if (!m.empty() && std::all_of(m.begin(), m.end(), [&](t_object *b) {
                return std::binary_search(given.begin(), given.end(), b);
            }))
            whole.push_back(g);
    }
    write_groups(d, whole);
}

void jboxgroup_restorefromdictionary(t_object *patcher, t_dictionary *d)
{
    long n = 0;
    t_atom *entries = nullptr;
    if (!patcher || !d || dictionary_getatoms(d, JP_SYM("boxgroups"), &n, &entries) != 0)
        return;
    t_jpatcher *x = jplocal::jp(patcher);
    t_object *view = x->views && linklist_getsize(x->views) > 0
                         ? static_cast<t_object *>(linklist_getindex(x->views, 0))
                         : nullptr;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (t_dictionary *e = jplocal::as_dict(entries + i)) {
            if (dictionary_getatoms(e, JP_SYM("boxes"), &ac, &av) != 0)
                continue;
        } else if (atom_gettype(entries + i) == A_OBJ && atom_getobj(entries + i) &&
                   object_classname(atom_getobj(entries + i)) == JP_SYM("atomarray")) {
            atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(entries + i)), &ac, &av);
        } else {
            continue;
        }
        std::vector<t_atom> found;
        for (long k = 0; k < ac; k++) {
            // Ids in a nested array come as strings.
            t_symbol *id = atom_gettype(av + k) == A_SYM ? atom_getsym(av + k) : nullptr;
            if (atom_gettype(av + k) == A_OBJ && atom_getobj(av + k) &&
                object_classname(atom_getobj(av + k)) == JP_SYM("string"))
                id = gensym(string_getptr(static_cast<t_string *>(atom_getobj(av + k))));
            if (!id)
                continue;
            t_symbol *renamed = nullptr;
            if (x->namechanges &&
                dictionary_getsym(reinterpret_cast<t_dictionary *>(x->namechanges), id, &renamed) == 0 &&
                renamed)
                id = renamed;
            if (t_object *b = jpatcher_getboxfromid(patcher, id)) {
                t_atom a;
                atom_setobj(&a, b);
                found.push_back(a);
            }
        }
        if (found.size() > 1)
            jboxgroup_newforpatcherview(view, patcher, long(found.size()), found.data());
    }
}

void jboxgroup_beginlognewgroups(void)
{
    if (s_log)
        object_free(s_log);
    s_log = linklist_new();
    if (s_log)
        linklist_flags(s_log, CONTAINER_FLAG_REF);
}

long jboxgroup_loggedgroupscount(void)
{
    return s_log ? long(linklist_getsize(s_log)) : 0;
}

t_kiv_err jboxgroup_boxes_forloggedgroup(long index, long *count, t_atom **boxes)
{
    if (!s_log || index < 0 || index >= linklist_getsize(s_log))
        return -1;
    return jboxgroup_boxes_forgroup(static_cast<t_jboxgroup *>(linklist_getindex(s_log, index)), count,
                                    boxes);
}

void jboxgroup_endlognewgroups(void)
{
    if (s_log)
        object_free(s_log);
    s_log = nullptr;
}

} // extern "C"
