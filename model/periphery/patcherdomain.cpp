// The patcher-domain toolkit: namespaces set up with object boxes and
// comments, a multigraph per patcher and domain name kept in step with the
// cords, connections that would close a loop refused, and the inlet and
// outlet arrays of domain objects.
#include "model/periphery/patcherdomain.h"

#include "kiv_jpatchline.h"

#include <cstdio>
#include <vector>

namespace
{

// Lets the objects of a domain share one multigraph per patcher, found through the object
// registry. patcherdomain_node_new adds an object's node, making the graph when there is none, and
// patcherdomain_node_free takes the node out again. The domain, node and graph for a cord come
// from the objects themselves through their patcherdomain_ methods:
// patcherdomain_simple_connectionaccept uses them to judge a cord,
// patcherdomain_simple_patchlineupdate to record it. The array functions make, resize and free
// proxy and outlet arrays that have a null slot at the end.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *patcher_of(t_object *x)
{
    t_object *p = nullptr;
    if (x)
        object_obex_lookup(x, sym("#P"), &p);
    return p;
}

// The registry namespace of a patcher's domain graphs.
t_symbol *graph_space(t_object *patcher)
{
    // The patcher's address is part of the name, so graphs of different patchers do not meet under
    // one domain. patcherdomain_node_free unregisters a graph before freeing it, so a later
    // patcher at the same address does not find it.
    char name[64];
    std::snprintf(name, sizeof name, "patcherdomain-%p", static_cast<void *>(patcher));
    return sym(name);
}

// Objects take part by having this method; zgetfn looks first, so an object without it simply has
// no domain. node_of and graph_of work the same way.
t_symbol *domain_of(t_object *o, long isoutlet, long index)
{
    return o && zgetfn(o, sym("patcherdomain_getdomain"))
               ? static_cast<t_symbol *>(object_method(o, sym("patcherdomain_getdomain"),
                                                       reinterpret_cast<void *>(isoutlet),
                                                       reinterpret_cast<void *>(index)))
               : nullptr;
}

t_multinode *node_of(t_object *o, t_symbol *domain, long isoutlet, long index)
{
    return o && domain && zgetfn(o, sym("patcherdomain_getmultinode"))
               ? static_cast<t_multinode *>(object_method(o, sym("patcherdomain_getmultinode"), domain,
                                                          reinterpret_cast<void *>(isoutlet),
                                                          reinterpret_cast<void *>(index)))
               : nullptr;
}

t_multigraph *graph_of(t_object *o, t_symbol *domain)
{
    return o && domain && zgetfn(o, sym("patcherdomain_getmultigraph"))
               ? static_cast<t_multigraph *>(object_method(o, sym("patcherdomain_getmultigraph"), domain))
               : nullptr;
}

} // namespace

t_kivclass *patcherdomain_namespace_init(t_symbol *ns, t_classfactory_fn creator)
{
    if (!ns)
        return nullptr;
    if (creator && !object_findregistered(sym("jpatcher_classfactory"), ns))
        if (t_object *f = jpatcher_classfactory_new(ns, creator))
            object_register(sym("jpatcher_classfactory"), ns, f);
    if (t_kivclass *c = class_findbyname(ns, sym("newobj")))
        return c;
    class_copy(sym("box"), sym("newobj"), ns, sym("newobj"));
    class_copy(sym("box"), sym("comment"), ns, sym("comment"));
    return class_findbyname(ns, sym("comment"));
}

t_kiv_err patcherdomain_class_register(t_symbol *ns, t_kivclass *c, long)
{
    if (!c)
        return -1;
    // class_register sees the class without the box flag. The flag is set afterwards in every
    // case, also for a class that came in without it.
    c->flags &= ~static_cast<decltype(c->flags)>(CLASS_FLAG_BOX);
    class_register(ns, c);
    c->flags |= CLASS_FLAG_BOX;
    return 0;
}

t_multigraph *patcherdomain_graph(t_object *x, t_symbol *domain)
{
    t_object *p = patcher_of(x);
    return p && domain ? reinterpret_cast<t_multigraph *>(object_findregistered(graph_space(p), domain)) : nullptr;
}

t_multinode *patcherdomain_node_new(t_object *x, t_symbol *domain, long inlets, long outlets, t_multigraph **graph)
{
    if (graph)
        *graph = nullptr;
    // Nodes and graphs only refer to their objects: an object frees its own
    // node, which must not free the object again.
    t_multinode *node = multinode_new(inlets < 0 ? 0 : inlets, outlets < 0 ? 0 : outlets, x, CONTAINER_FLAG_REF);
    if (!node)
        return nullptr;
    t_multigraph *g = patcherdomain_graph(x, domain);
    if (!g) {
        g = multigraph_new(x, CONTAINER_FLAG_REF);
        t_object *p = patcher_of(x);
        // Registering lets the next node of the same patcher and domain find this graph instead of
        // making its own.
        if (g && p && domain)
            object_register(graph_space(p), domain, &g->ob);
    }
    if (g)
        multigraph_add(g, node);
    if (graph)
        *graph = g;
    return node;
}

t_kiv_err patcherdomain_node_free(t_object *x, t_symbol *domain, t_multinode *node)
{
    t_multigraph *g = patcherdomain_graph(x, domain);
    if (!g || !node)
        return 0;
    // On an answer of 0 the graph goes too. It leaves the registry first, so that
    // patcherdomain_graph cannot return it once freed.
    if (multigraph_remove(g, node) == 0) {
        object_unregister(&g->ob);
        object_free(&g->ob);
    }
    object_free(node); // its class frees the lists; the object is only referred to
    return 0;
}

// With A feeding B and B feeding C, a cord from C to A is refused because A already has C as a
// descendant; a cord from a node to itself is refused as well. So is a destination that gives no
// node for the source's domain.
long patcherdomain_simple_connectionaccept(t_object *src, t_object *dst, long outlet, long inlet)
{
    t_symbol *domain = domain_of(src, 1, outlet);
    t_multinode *from = node_of(src, domain, 1, outlet);
    if (!from)
        return 0;
    t_multinode *to = node_of(dst, domain, 0, inlet);
    // A cord back into an object upstream would close a loop.
    return to && to != from && !multinode_hasdescendant(to, from) ? 1 : 0;
}

// Orders edges by their cord's endpoint, first x and then y: (10, 5) against (10, 3) gives 1,
// equal points give 0. An edge without a cord counts as lying at 0, 0.
t_atom_long patcherdomain_patchline_cmpfn(void *a, void *b)
{
    auto *ea = static_cast<t_multiedge *>(a), *eb = static_cast<t_multiedge *>(b);
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (ea && ea->data)
        jpatchline_get_endpoint(static_cast<t_object *>(ea->data), &ax, &ay);
    if (eb && eb->data)
        jpatchline_get_endpoint(static_cast<t_object *>(eb->data), &bx, &by);
    return ax > bx || (ax == bx && ay > by) ? 1 : 0;
}

void patcherdomain_simple_patchlineupdate(t_object *x, t_object *cord, long type, t_object *src, long outlet,
                                          t_object *dst, long inlet)
{
    // Only the source end acts, so a cord reported to both its objects is recorded once.
    if (x != src)
        return;
    t_symbol *domain = domain_of(src, 1, outlet);
    t_multigraph *g = graph_of(src, domain);
    t_multinode *from = node_of(src, domain, 1, outlet);
    t_multinode *to = node_of(dst, domain, 0, inlet);
    if (!g || !from || !to)
        return;
    if (type == 1) {
        if (inlet == 0 && to->inletcount == 0)
            return;
        if (multigraph_connect(g, from, outlet, to, inlet, cord, 1) != 0) {
            object_error(src, "infinite loop connecting outlet %ld to (%s) inlet %ld", outlet,
                         object_classname(dst)->name, inlet);
            return;
        }
    }
    // A new edge (type 1) or an update of an existing one (type 2) can upset the order of the
    // outlet's edges, hence the sort. Type 0 removes an edge, which leaves the others in order.
    if (type == 1 || type == 2) {
        if (outlet >= 0 && outlet < from->outletcount && from->outlets && from->outlets[outlet] &&
            linklist_getsize(from->outlets[outlet]) > 1)
            linklist_sort(from->outlets[outlet], patcherdomain_patchline_cmpfn);
    } else if (type == 0) {
        multigraph_disconnect(g, from, outlet, to, inlet);
    }
}

t_kiv_err patcherdomain_makeinlets(t_object *x, long count, t_proxy ***array, t_atom_long *store)
{
    *array = nullptr;
    if (count < 2)
        return 0;
    *array = static_cast<t_proxy **>(sysmem_newptrclear(static_cast<long>(sizeof(t_proxy *)) * count));
    if (!*array)
        return -1;
    // The object itself has inlet 0, so a count of 4 gives proxies for inlets 3, 2 and 1, in that
    // order. The fourth slot stays null and ends the loop in patcherdomain_freeinlets.
    for (long i = count - 1, at = 0; i >= 1; i--, at++)
        (*array)[at] = proxy_new(x, i, store);
    return 0;
}

t_kiv_err patcherdomain_makeoutlets(t_object *x, long count, t_outlet ***array, t_symbol *type)
{
    *array = nullptr;
    if (count < 1)
        return 0;
    *array = static_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *)) * (count + 1)));
    if (!*array)
        return -1;
    // Made from the last to the first, as outlet_new puts each outlet to the left of those already
    // there; the array is still in index order.
    for (long i = count - 1; i >= 0; i--)
        (*array)[i] = outlet_new(x, type ? type->name : nullptr);
    return 0;
}

t_kiv_err patcherdomain_inlets_resize(t_object *x, long newcount, t_proxy ***array, long oldcount)
{
    // Where the class has its own first inlet, proxies stand only for the
    // inlets after it; a class without one has a proxy for every inlet.
    t_kivclass *c = x ? object_class(x) : nullptr;
    // Going from 3 to 5 inlets, a class with its own first inlet goes from 2 proxies to 4: two
    // move over and two are appended.
    if (!c || !c->noinlet) {
        newcount = newcount > 0 ? newcount - 1 : 0;
        oldcount = oldcount > 0 ? oldcount - 1 : 0;
    }
    newcount = newcount > 0 ? newcount : 0;
    oldcount = oldcount > 0 ? oldcount : 0;
    // Allocated before anything is changed, so a failure leaves the old array and its proxies as
    // they were. The extra slot holds the closing null.
    auto *fresh = static_cast<t_proxy **>(sysmem_newptrclear(static_cast<long>(sizeof(t_proxy *)) * (newcount + 1)));
    if (!fresh)
        return -1;
    t_proxy **old = *array;
    for (long i = 0; i < newcount; i++)
        fresh[i] = i < oldcount && old ? old[i] : proxy_append(x, i, nullptr);
    for (long i = newcount; old && i < oldcount; i++)
        if (old[i])
            proxy_delete(old[i]);
    sysmem_freeptr(old);
    *array = fresh;
    return 0;
}

t_kiv_err patcherdomain_outlets_resize(t_object *x, long newcount, t_outlet ***array, long oldcount, t_symbol *type)
{
    if (newcount < 1) {
        for (long i = oldcount - 1; i >= 0; i--)
            if (t_outlet *o = outlet_nth(x, i))
                outlet_delete(o);
        sysmem_freeptr(*array);
        *array = nullptr;
        return 0;
    }
    auto *fresh = static_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *)) * (newcount + 1)));
    if (!fresh)
        return -1;
    t_outlet **old = *array;
    for (long i = 0; i < newcount && i < oldcount && old; i++)
        fresh[i] = old[i];
    for (long i = oldcount; i < newcount; i++)
        fresh[i] = outlet_append(x, nullptr, type);
    // Surplus outlets go from the last down, so the indexes still to be visited do not shift: from
    // 4 to 2 it deletes outlet 3, then 2.
    for (long i = oldcount - 1; i >= newcount; i--)
        if (t_outlet *o = outlet_nth(x, i))
            outlet_delete(o);
    sysmem_freeptr(old);
    *array = fresh;
    return 0;
}

t_kiv_err patcherdomain_freeinlets(t_object *, t_proxy ***array)
{
    if (!array || !*array)
        return 0;
    for (t_proxy **p = *array; *p; p++)
        proxy_delete(*p);
    sysmem_freeptr(*array);
    *array = nullptr;
    return 0;
}

// Frees only the array; unlike patcherdomain_freeinlets it does not delete the entries.
t_kiv_err patcherdomain_freeoutlets(t_object *, t_outlet ***array)
{
    if (array && *array) {
        sysmem_freeptr(*array);
        *array = nullptr;
    }
    return 0;
}
