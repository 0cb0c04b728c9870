// The dependency multigraph: nodes with numbered inlets and outlets, edges
// between them, the loop test, the dependency chain, the run scheduler and
// the parallel iterator.
#include "kiv_depgraph.h"

#include "kernel/object/object_internal.h"
#include "kiv_class.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"
#include "kiv_taskpool.h"
#include "kiv_threads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{

// These pointers are null until multinode_init and multigraph_init have run. Each constructor that
// allocates from one of them calls the matching init first, and the once flags let threads that
// create their first node or graph together register the classes a single time.
t_kivclass *s_node_class = nullptr;
t_kivclass *s_edge_class = nullptr;
t_kivclass *s_graph_class = nullptr;
t_kivclass *s_sched_class = nullptr;
std::once_flag s_node_once, s_graph_once;

// Sent with a graph's change notices and filled in by multinode_init. multigraph_init runs that
// first, so a graph made by multigraph_new can announce from its first multigraph_add on.
struct GraphSyms {
    t_symbol *add, *remove, *connect, *disconnect;
};
GraphSyms s_syms{};

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// The live elements of a list, in order; walks over a copy so that the
// caller may change the list as it goes.
template <class T> std::vector<T *> elements(t_linklist *list)
{
    std::vector<T *> out;
    if (!list)
        return out;
    // The lock covers just the copying. The caller then works on its own vector, so it may unlink
    // elements from the list, but an element it has not reached yet must stay alive.
    linklist_lock_read(list);
    for (t_linklist_node *n = list->head; n; n = n->next)
        if (!n->marked && n->element)
            out.push_back(static_cast<T *>(n->element));
    linklist_unlock_read(list);
    return out;
}

// Visits the live elements in place (no copy) for read-only walks.
template <class T, class F> void each(t_linklist *list, F f)
{
    // There is no lock and no copy here: f must not unlink elements of this list, because the loop
    // reads n->next after f has returned.
    if (!list)
        return;
    for (t_linklist_node *n = list->head; n; n = n->next)
        if (!n->marked && n->element)
            f(static_cast<T *>(n->element));
}

// Settles who frees the data of a node or an edge, by the flags given when it was made. REF or
// DATA leaves it to the caller, MEMORY marks a plain block, and anything else is freed as an
// object. REF and DATA are tested first, so they win over MEMORY.
void free_data(void *data, t_atom_ulong flags)
{
    if (!data)
        return;
    if (flags & (CONTAINER_FLAG_REF | CONTAINER_FLAG_DATA))
        return;
    if (flags & CONTAINER_FLAG_MEMORY)
        sysmem_freeptr(data);
    else
        object_free(data);
}

// Null stands both for a count of zero and for a failed allocation, which is why multinode_new
// compares the result with the count it asked for.
t_linklist **new_lists(t_atom_long count)
{
    if (count <= 0)
        return nullptr;
    auto **lists =
        static_cast<t_linklist **>(sysmem_newptrclear(static_cast<long>(count * sizeof(t_linklist *))));
    if (!lists)
        return nullptr;
    for (t_atom_long i = 0; i < count; i++) {
        lists[i] = linklist_new();
        // Edges belong to the graph (or to whoever made them): the lists
        // only point at them.
        linklist_flags(lists[i], CONTAINER_FLAG_REF);
    }
    return lists;
}

// Drops the lists from index from up to, but not including, to. The edges in them live on, and the
// array itself is left to the caller. multinode_free passes the whole range, resize_side the tail
// it cuts off.
void chuck_lists(t_linklist **lists, t_atom_long from, t_atom_long to)
{
    if (!lists)
        return;
    for (t_atom_long i = from; i < to; i++)
        if (lists[i])
            linklist_chuck(lists[i]);
}

// Taken before an edge is made or removed, so that multigraph_updatefast can tell which counts
// have just left or reached zero.
t_multinode_counts counts_of(t_multinode *n)
{
    return {n->incoming, n->outgoing};
}

bool has(t_linklist *list, void *o)
{
    return linklist_objptr2index(list, o) >= 0;
}

// ---------------------------------------------------------------- walk

struct Walk {
    t_atom_long flags;
    t_multinode_iterfn fn;
    void *arg;
    t_hashtab *visited;
    std::vector<t_multinode *> path; // nodes being expanded, outermost first
};

// Asking is also marking: an item that is new gets recorded at once. The item's own pointer serves
// as the key, and the stored value is a null that nobody reads.
bool visited_before(Walk &w, void *item)
{
    t_object *value = nullptr;
    if (hashtab_lookup(w.visited, static_cast<t_symbol *>(item), &value) == 0)
        return true;
    hashtab_storeflags(w.visited, static_cast<t_symbol *>(item), nullptr, CONTAINER_FLAG_DATA);
    return false;
}

// Goes depth first and calls back before descending: with edges A to B, B to D and A to C, in that
// order on A's outlets, a downstream walk from A reports B, D, C. Upstream, the same code reads
// the inlets and the edges' sources. The start node is left to multinode_iterfun.
void walk_imp(Walk &w, t_multinode *node)
{
    const bool up = w.flags & MULTINODE_ITER_UPSTREAM;
    // The counts decide here, not the lists. multiedge_new does not raise them, so code that calls
    // it directly has to count the edge itself, as multinode_connect does.
    if ((up ? node->incoming : node->outgoing) <= 0)
        return;
    t_linklist **lists = up ? node->inlets : node->outlets;
    const t_atom_long count = up ? node->inletcount : node->outletcount;
    if (!lists)
        return;
    // The path holds just the nodes of the current descent. Without MULTINODE_ITER_ONCE, a node
    // reached by two separate routes is therefore reported and expanded for each, since it has
    // left the path when the second route arrives.
    w.path.push_back(node);
    for (t_atom_long i = 0; i < count; i++) {
        bool stop = false;
        for (t_multiedge *e : elements<t_multiedge>(lists[i])) {
            t_multinode *far = up ? e->source : e->destination;
            if (!far)
                continue;
            // EDGES wins over DATA, and without either the node is the item. With
            // MULTINODE_ITER_ONCE this is also what gets compared: in data mode, two nodes that
            // share one data pointer count as one item, and the second is not expanded either.
            void *item = (w.flags & MULTINODE_ITER_EDGES)  ? static_cast<void *>(e)
                         : (w.flags & MULTINODE_ITER_DATA) ? far->data
                                                           : static_cast<void *>(far);
            if (w.visited && visited_before(w, item))
                continue;
            const t_atom_long r = w.fn(item, w.arg);
            if ((w.flags & MULTINODE_ITER_BREAK) && r) {
                stop = true;
                break;
            }
            if (w.flags & MULTINODE_ITER_SHALLOW)
                continue;
            // A node on the current descent closes a loop: descending again
            // would never end.
            if (std::find(w.path.begin(), w.path.end(), far) != w.path.end())
                continue;
            walk_imp(w, far);
        }
        if (stop)
            break;
    }
    w.path.pop_back();
}

// ---------------------------------------------------------------- dependency chain

struct Chain {
    // Numbers follow the order of the list, starting at 1. A node that is moved to the back gets a
    // new, higher number, so comparing two numbers tells which node is further back.
    t_hashtab *numbers;
    t_linklist *list;
    t_atom_long next;
    t_multinode *cycle;
    std::vector<t_multinode *> shifting; // nodes whose shift is under way
};

// 0 means that the node has no number yet: v is preset to it, and chain_begin starts the count at
// 1.
t_atom_long number_of(Chain &c, t_multinode *n)
{
    t_atom_long v = 0;
    hashtab_lookuplong(c.numbers, reinterpret_cast<t_symbol *>(n), &v);
    return v;
}

void give_number(Chain &c, t_multinode *n)
{
    hashtab_storelong(c.numbers, reinterpret_cast<t_symbol *>(n), c.next++);
}

template <class F> void each_incoming(t_multinode *n, F f)
{
    if (!n->inlets)
        return;
    for (t_atom_long i = 0; i < n->inletcount; i++)
        each<t_multiedge>(n->inlets[i], f);
}

// Moves s behind everything numbered so far, then its own sources behind it.
long dependency_shift(Chain &c, t_multinode *s, t_multinode *origin)
{
    // A loop that does not pass through origin would shift its nodes round
    // for ever: it is reported where it closes.
    if (std::find(c.shifting.begin(), c.shifting.end(), s) != c.shifting.end()) {
        c.cycle = s;
        return -1;
    }
    // Taking s out first keeps it in the list once. A source that had no number yet is not in the
    // list, and this becomes its first entry.
    linklist_chuckobject(c.list, s);
    give_number(c, s);
    linklist_append(c.list, s);
    const t_atom_long mine = number_of(c, s);
    std::vector<t_multinode *> sources;
    each_incoming(s, [&](t_multiedge *e) { sources.push_back(e->source); });
    c.shifting.push_back(s);
    long result = 0;
    for (t_multinode *src : sources) {
        if (!src)
            continue;
        // origin depends on s, so meeting origin among the sources closes a loop. With A to B, B
        // to A and B to C, expanding C, B and then A shifts B with A as origin, finds A as a
        // source of B and reports A.
        if (src == origin) {
            c.cycle = origin;
            result = -1;
            break;
        }
        // A source with a higher number already sits behind s and can stay. A lower number, or 0
        // for none, means that it has to move behind s.
        if (number_of(c, src) < mine && dependency_shift(c, src, origin) != 0) {
            result = -1;
            break;
        }
    }
    c.shifting.pop_back();
    return result;
}

// Numbers the sources of node first and then recurses into those that were new. The list thus runs
// from a node to what it depends on, and dependency_finish turns it round.
long dependency_imp(Chain &c, t_multinode *node)
{
    if (number_of(c, node) == 0) {
        give_number(c, node);
        linklist_append(c.list, node);
    }
    std::vector<t_multinode *> sources;
    each_incoming(node, [&](t_multiedge *e) { sources.push_back(e->source); });
    std::vector<t_multinode *> remembered;
    for (t_multinode *s : sources) {
        if (!s)
            continue;
        const t_atom_long n = number_of(c, s);
        if (n == 0) {
            give_number(c, s);
            linklist_append(c.list, s);
            remembered.push_back(s);
        } else if (n < number_of(c, node)) {
            // s stands in front of node although node needs it. With edges A to C, B to C and A to
            // B, in that order, C, A and B get 1, 2 and 3. Expanding B finds A at 2, so A moves to
            // the back as 4, and the reversed list reads A, B, C.
            if (dependency_shift(c, s, node) != 0)
                return -1;
        }
    }
    for (t_multinode *s : remembered)
        if (dependency_imp(c, s) != 0)
            return -1;
    return 0;
}

// Frees the number table on both outcomes. On success the caller gets the list and has to free it,
// but not the nodes in it. On failure the list is dropped and cycle, if wanted, receives the node
// recorded by dependency_shift.
t_linklist *dependency_finish(Chain &c, long result, t_multinode **cycle)
{
    object_free(c.numbers);
    if (result != 0) {
        linklist_chuck(c.list);
        if (cycle)
            *cycle = c.cycle;
        return nullptr;
    }
    if (cycle)
        *cycle = nullptr;
    linklist_reverse(c.list);
    return c.list;
}

bool chain_begin(Chain &c, t_atom_long slots)
{
    c.numbers = hashtab_new(slots);
    c.list = linklist_new();
    c.next = 1;
    c.cycle = nullptr;
    // If either container is missing the other is given up, so a false return leaves the caller
    // nothing to clean up.
    if (!c.numbers || !c.list) {
        if (c.numbers)
            object_free(c.numbers);
        if (c.list)
            linklist_chuck(c.list);
        return false;
    }
    hashtab_flags(c.numbers, CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
    linklist_flags(c.list, CONTAINER_FLAG_REF);
    return true;
}

// ---------------------------------------------------------------- scheduler helpers

bool ready_to_run(t_multinode *n)
{
    // Both numbers count edges, not source nodes: two edges from one source add two to each. A
    // node without incoming edges passes at once, as 0 >= 0.
    return std::atomic_ref<int32_t>(n->completed).load() >= n->incoming;
}

void notify(t_multigraph *x, t_symbol *msg, void *data)
{
    object_notify(&x->ob, msg, data);
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- classes

void multinode_init(void)
{
    std::call_once(s_node_once, [] {
        t_symbol *nobox = gensym("nobox");
        s_syms.add = gensym("add");
        s_syms.remove = gensym("remove");
        s_syms.connect = gensym("connect");
        s_syms.disconnect = gensym("disconnect");
        s_node_class = class_new("multinode", as_method(multinode_new), as_method(multinode_free),
                                 sizeof(t_multinode), nullptr, A_CANT, 0);
        class_register(nobox, s_node_class);
        s_edge_class = class_new("multiedge", as_method(multiedge_new), as_method(multiedge_free),
                                 sizeof(t_multiedge), nullptr, A_CANT, 0);
        class_register(nobox, s_edge_class);
    });
}

void multigraph_init(void)
{
    multinode_init();
    std::call_once(s_graph_once, [] {
        t_symbol *nobox = gensym("nobox");
        s_sched_class = class_new("multigraph_scheduler", as_method(multigraph_scheduler_new),
                                  as_method(multigraph_scheduler_free), sizeof(t_multigraph_scheduler),
                                  nullptr, A_CANT, 0);
        class_register(nobox, s_sched_class);
        s_graph_class = class_new("graph", as_method(multigraph_new), as_method(multigraph_free),
                                  sizeof(t_multigraph), nullptr, A_CANT, 0);
        class_register(nobox, s_graph_class);
    });
}

// ---------------------------------------------------------------- nodes and edges

t_multinode *multinode_new(t_atom_long inlets, t_atom_long outlets, void *data, t_atom_ulong flags)
{
    multinode_init();
    // A negative count is taken as 0. That side then has no lists, and multiedge_new refuses to
    // attach an edge to it.
    inlets = std::max<t_atom_long>(inlets, 0);
    outlets = std::max<t_atom_long>(outlets, 0);
    auto *x = static_cast<t_multinode *>(object_alloc(s_node_class));
    if (!x)
        return nullptr;
    x->flags = flags;
    x->data = data;
    x->inletcount = inlets;
    x->inlets = new_lists(inlets);
    x->outletcount = outlets;
    x->outlets = new_lists(outlets);
    if ((inlets && !x->inlets) || (outlets && !x->outlets)) {
        x->data = nullptr; // not ours to free on a failed creation
        object_free(x);
        return nullptr;
    }
    return x;
}

// Leaves the edges in its lists alive and does not tell the nodes at their other ends. In a graph
// that lives on, multigraph_remove has to come first, so that no edge keeps pointing at a freed
// node.
void multinode_free(t_multinode *x)
{
    if (!x)
        return;
    chuck_lists(x->inlets, 0, x->inletcount);
    chuck_lists(x->outlets, 0, x->outletcount);
    sysmem_freeptr(x->inlets);
    sysmem_freeptr(x->outlets);
    x->inlets = x->outlets = nullptr;
    x->inletcount = x->outletcount = 0;
    free_data(x->data, x->flags);
    x->data = nullptr;
}

// Keeps the lists, and so the edges, of the ports that exist before and after. From 3 ports to 5,
// lists 0 to 2 move over and 3 and 4 are new; from 3 to 1, list 0 stays and the other two are
// dropped. Wanting 0 leaves a null array, as multinode_new does for an empty side.
static void resize_side(t_linklist **&lists, t_atom_long &count, t_atom_long wanted)
{
    wanted = std::max<t_atom_long>(wanted, 0);
    if (wanted == count)
        return;
    t_linklist **fresh = nullptr;
    if (wanted > 0) {
        fresh =
            static_cast<t_linklist **>(sysmem_newptrclear(static_cast<long>(wanted * sizeof(t_linklist *))));
        if (!fresh)
            return; // keeps the old side whole rather than losing its edges
    }
    const t_atom_long kept = std::min(wanted, count);
    for (t_atom_long i = 0; i < kept; i++)
        fresh[i] = lists ? lists[i] : nullptr;
    for (t_atom_long i = kept; i < wanted; i++) {
        fresh[i] = linklist_new();
        linklist_flags(fresh[i], CONTAINER_FLAG_REF);
    }
    // The tail has to go while the old array can still be read. The kept lists now hang in fresh,
    // so the old array is freed without them.
    chuck_lists(lists, kept, count);
    sysmem_freeptr(lists);
    lists = fresh;
    count = wanted;
}

void multinode_resizeio(t_multinode *x, t_atom_long inlets, t_atom_long outlets)
{
    if (!x)
        return;
    resize_side(x->inlets, x->inletcount, inlets);
    resize_side(x->outlets, x->outletcount, outlets);
}

// Hangs the edge into the lists at both ends but raises neither outgoing nor incoming:
// multinode_connect and multigraph_connect_relaxed do that once they have the edge. Ports run from
// 0 to the count minus 1, and a null result leaves both nodes unchanged.
t_multiedge *multiedge_new(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                           t_atom_long inlet, void *data, t_atom_ulong flags)
{
    multinode_init();
    if (!source || !destination || !source->outlets || !destination->inlets)
        return nullptr;
    if (outlet < 0 || outlet >= source->outletcount || inlet < 0 || inlet >= destination->inletcount)
        return nullptr;
    if (!source->outlets[outlet] || !destination->inlets[inlet])
        return nullptr;
    auto *e = static_cast<t_multiedge *>(object_alloc(s_edge_class));
    if (!e)
        return nullptr;
    e->flags = flags;
    e->data = data;
    e->source = source;
    e->outlet = outlet;
    e->destination = destination;
    e->inlet = inlet;
    linklist_append(source->outlets[outlet], e);
    linklist_append(destination->inlets[inlet], e);
    return e;
}

// Does not unlink the edge, so multiedge_disconnect has to run first if its nodes live on. Neither
// end is read here, which lets multigraph_free free the edges after the nodes.
void multiedge_free(t_multiedge *x)
{
    if (!x)
        return;
    free_data(x->data, x->flags);
    x->data = nullptr;
}

void multiedge_disconnect(t_multiedge *x, t_multinode *except)
{
    if (!x)
        return;
    t_multinode *s = x->source, *d = x->destination;
    // The port is tested again because multinode_resizeio may have shrunk this side since the edge
    // was made. The counts are left to the caller.
    if (s && s != except && s->outlets && x->outlet >= 0 && x->outlet < s->outletcount)
        linklist_chuckobject(s->outlets[x->outlet], x);
    if (d && d != except && d->inlets && x->inlet >= 0 && x->inlet < d->inletcount)
        linklist_chuckobject(d->inlets[x->inlet], x);
}

t_multiedge *multinode_connect(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                               t_atom_long inlet, void *data, t_atom_ulong flags)
{
    t_multiedge *e = multiedge_new(source, outlet, destination, inlet, data, flags);
    if (e) {
        source->outgoing++;
        destination->incoming++;
    }
    return e;
}

// Returns the edge unlinked but not freed, so the caller decides what becomes of it. Several edges
// may join the same two ports; the first one in the outlet's list goes.
t_multiedge *multinode_disconnect(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                                  t_atom_long inlet)
{
    if (!source || !destination || !source->outlets || outlet < 0 || outlet >= source->outletcount)
        return nullptr;
    t_multiedge *found = nullptr;
    // The walk runs on the live list, so the match is just remembered here and unlinked
    // afterwards.
    each<t_multiedge>(source->outlets[outlet], [&](t_multiedge *e) {
        if (!found && e->source == source && e->outlet == outlet && e->destination == destination &&
            e->inlet == inlet)
            found = e;
    });
    if (!found)
        return nullptr;
    source->outgoing--;
    destination->incoming--;
    multiedge_disconnect(found, nullptr);
    return found;
}

// A nonzero answer from cmp means a match; without a cmp, the pointers are compared. The 1
// returned for a match has no effect on the walk unless MULTINODE_ITER_BREAK is set.
t_atom_long multinode_findfn(void *item, void *arg)
{
    auto *f = static_cast<t_multinode_find *>(arg);
    if (!f)
        return 0;
    const bool match = f->cmp ? f->cmp(item, f->target) != 0 : item == f->target;
    if (match)
        f->found = item;
    return match ? 1 : 0;
}

t_atom_long multinode_iterfun(t_multinode *node, t_atom_long flags, t_multinode_iterfn fn, void *arg)
{
    if (!node || !fn)
        return 0;
    Walk w{flags, fn, arg, nullptr, {}};
    if (flags & MULTINODE_ITER_ONCE) {
        w.visited = hashtab_new(13);
        hashtab_flags(w.visited, CONTAINER_FLAG_DATA | CONTAINER_FLAG_SILENT);
    }
    bool stop = false;
    if ((flags & MULTINODE_ITER_SELF) && !(flags & MULTINODE_ITER_EDGES)) {
        void *item = (flags & MULTINODE_ITER_DATA) ? node->data : static_cast<void *>(node);
        // Marks the start before the walk, so that a loop leading back to it does not report it a
        // second time.
        if (w.visited)
            visited_before(w, item);
        const t_atom_long r = fn(item, arg);
        stop = (flags & MULTINODE_ITER_BREAK) && r;
    }
    if (!stop)
        walk_imp(w, node);
    if (w.visited)
        object_free(w.visited);
    return 0;
}

// node itself is not tested, so it counts as its own descendant just when edges lead back to it.
// MULTINODE_ITER_ONCE keeps a node that several routes share from being expanded for each of them.
t_atom_long multinode_hasdescendant(t_multinode *node, t_multinode *other)
{
    if (!node || !other)
        return 0;
    t_multinode_find f{other, nullptr, nullptr};
    multinode_iterfun(node, MULTINODE_ITER_ONCE | MULTINODE_ITER_BREAK, multinode_findfn, &f);
    return f.found ? 1 : 0;
}

// Orders node and what lies upstream of it, with node last. Null with a null cycle means no node
// or no memory; null with a cycle names a node on the loop that was met.
t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!node)
        return nullptr;
    Chain c{};
    if (!chain_begin(c, HASHTAB_DEFAULT_SLOTS))
        return nullptr;
    const long r = dependency_imp(c, node);
    return dependency_finish(c, r, cycle);
}

// ---------------------------------------------------------------- graphs

t_multigraph *multigraph_new(t_object *owner, t_atom_ulong flags)
{
    multigraph_init();
    auto *x = static_cast<t_multigraph *>(object_alloc(s_graph_class));
    if (!x)
        return nullptr;
    x->flags = flags;
    x->owner = owner;
    x->nodes = linklist_new();
    x->edges = linklist_new();
    x->sources = linklist_new();
    x->sinks = linklist_new();
    if (!x->nodes || !x->edges || !x->sources || !x->sinks) {
        object_free(x);
        return nullptr;
    }
    // These two repeat nodes that the nodes list already holds, so they are flagged as references
    // and later dropped with linklist_chuck, whereas nodes and edges are freed with object_free.
    linklist_flags(x->sources, CONTAINER_FLAG_REF);
    linklist_flags(x->sinks, CONTAINER_FLAG_REF);
    return x;
}

void multigraph_free(t_multigraph *x)
{
    if (!x)
        return;
    if (x->sources)
        linklist_chuck(x->sources);
    if (x->sinks)
        linklist_chuck(x->sinks);
    if (x->nodes)
        object_free(x->nodes);
    if (x->edges)
        object_free(x->edges);
    x->sources = x->sinks = x->nodes = x->edges = nullptr;
}

// The node must be new to the graph, as it is appended without a search. It may already have
// edges: its counts decide whether it is listed as a source or a sink, and a node without edges is
// both.
t_atom_long multigraph_add(t_multigraph *x, t_multinode *node)
{
    if (!x || !node)
        return x ? linklist_getsize(x->nodes) : 0;
    linklist_append(x->nodes, node);
    if (node->incoming == 0)
        linklist_append(x->sources, node);
    if (node->outgoing == 0)
        linklist_append(x->sinks, node);
    notify(x, s_syms.add, node);
    return linklist_getsize(x->nodes);
}

t_atom_long multigraph_remove(t_multigraph *x, t_multinode *node)
{
    if (!x || !node)
        return x ? linklist_getsize(x->nodes) : 0;
    multigraph_disconnectnode(x, node);
    linklist_chuckobject(x->nodes, node);
    // Losing its edges has put the node into these lists, so this must follow
    // multigraph_disconnectnode. The node is not freed; the caller has it back.
    linklist_chuckobject(x->sources, node);
    linklist_chuckobject(x->sinks, node);
    notify(x, s_syms.remove, node);
    return linklist_getsize(x->nodes);
}

// Keeps sources and sinks right without walking the graph, since just a count that crosses zero
// matters: incoming 0 to 1 takes the node out of sources, 1 to 0 puts it back, 1 to 2 changes
// nothing. The has test stops a node that is both ends of an edge, and so updated twice, from
// being listed twice.
t_atom_long multigraph_updatefast(t_multigraph *x, t_multinode *node, const t_multinode_counts *before)
{
    if (!x || !node || !before)
        return 0;
    if (before->incoming == 0 && node->incoming > 0)
        linklist_chuckobject(x->sources, node);
    else if (before->incoming != 0 && node->incoming == 0 && !has(x->sources, node))
        linklist_append(x->sources, node);
    if (before->outgoing == 0 && node->outgoing > 0)
        linklist_chuckobject(x->sinks, node);
    else if (before->outgoing != 0 && node->outgoing == 0 && !has(x->sinks, node))
        linklist_append(x->sinks, node);
    return linklist_getsize(x->sources) + linklist_getsize(x->sinks);
}

t_atom_long multigraph_connect(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                               t_multinode *destination, t_atom_long inlet, void *data, t_atom_ulong flags)
{
    if (!x || !source || !destination)
        return -1;
    // If destination already leads to source, the new edge would close a loop. With A to B and B
    // to C, connecting C to A finds C below A and gives -1.
    if (multinode_hasdescendant(destination, source))
        return -1;
    return multigraph_connect_relaxed(x, source, outlet, destination, inlet, data, flags);
}

t_atom_long multigraph_connect_relaxed(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                                       t_multinode *destination, t_atom_long inlet, void *data,
                                       t_atom_ulong flags)
{
    if (!x || !source || !destination)
        return 0;
    const t_multinode_counts sb = counts_of(source), db = counts_of(destination);
    t_multiedge *e = multiedge_new(source, outlet, destination, inlet, data, flags);
    if (!e)
        return -1;
    source->outgoing++;
    destination->incoming++;
    linklist_append(x->edges, e);
    multigraph_updatefast(x, source, &sb);
    if (destination != source)
        multigraph_updatefast(x, destination, &db);
    else
        multigraph_updatefast(x, destination, &sb);
    notify(x, s_syms.connect, e);
    return 0;
}

t_atom_long multigraph_disconnect(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                                  t_multinode *destination, t_atom_long inlet)
{
    if (!x || !source || !destination)
        return 0;
    const t_multinode_counts sb = counts_of(source), db = counts_of(destination);
    t_multiedge *e = multinode_disconnect(source, outlet, destination, inlet);
    if (!e)
        return -1;
    // The notice goes out while the edge can still be read. By then it is off both nodes and their
    // counts are lowered, but sources and sinks are not brought up to date until after it.
    notify(x, s_syms.disconnect, e);
    linklist_chuckobject(x->edges, e);
    object_free(e);
    multigraph_updatefast(x, source, &sb);
    multigraph_updatefast(x, destination, destination != source ? &db : &sb);
    return 0;
}

t_atom_long multigraph_disconnectnode(t_multigraph *x, t_multinode *node)
{
    if (!x || !node)
        return 0;
    // The inlets first, then the outlets; each list is copied just before
    // its walk because every disconnection changes the lists of the node.
    for (t_atom_long i = 0; node->inlets && i < node->inletcount; i++)
        for (t_multiedge *e : elements<t_multiedge>(node->inlets[i]))
            multigraph_disconnect(x, e->source, e->outlet, e->destination, e->inlet);
    for (t_atom_long i = 0; node->outlets && i < node->outletcount; i++)
        for (t_multiedge *e : elements<t_multiedge>(node->outlets[i]))
            multigraph_disconnect(x, e->source, e->outlet, e->destination, e->inlet);
    return 0;
}

t_linklist *multigraph_dependency_chain(t_multigraph *x, t_multinode **cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!x)
        return nullptr;
    Chain c{};
    if (!chain_begin(c, linklist_getsize(x->nodes) <= 200 ? 13 : 57))
        return nullptr;
    long r = 0;
    // The sinks share one Chain, so a node that several of them need is listed once, moved far
    // enough back for each.
    for (t_multinode *sink : elements<t_multinode>(x->sinks))
        if ((r = dependency_imp(c, sink)) != 0)
            break;
    return dependency_finish(c, r, cycle);
}

// ---------------------------------------------------------------- scheduling

t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *graph)
{
    multigraph_init();
    auto *x = static_cast<t_multigraph_scheduler *>(object_alloc(s_sched_class));
    if (!x)
        return nullptr;
    if (systhread_mutex_new(&x->mutex, 0) != 0 || systhread_cond_new(&x->cond, 0) != 0) {
        object_free(x);
        return nullptr;
    }
    x->graph = graph;
    // The order is worked out once. Later changes to the graph do not reach pending, so a changed
    // graph needs a new scheduler.
    x->pending = multigraph_dependency_chain(graph, nullptr);
    x->done = linklist_new();
    linklist_flags(x->done, CONTAINER_FLAG_REF);
    // The mutex guards both lists.
    if (x->pending)
        linklist_readonly(x->pending, 1);
    linklist_readonly(x->done, 1);
    // Counts the nodes that could be handed out now. At the start these are the sources, which
    // have no incoming edge to wait for.
    x->ready = graph ? linklist_getsize(graph->sources) : 0;
    return x;
}

void multigraph_scheduler_free(t_multigraph_scheduler *x)
{
    if (!x)
        return;
    if (x->pending)
        linklist_chuck(x->pending);
    if (x->done)
        linklist_chuck(x->done);
    x->pending = x->done = nullptr;
    if (x->cond)
        systhread_cond_free(x->cond);
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->cond = x->mutex = nullptr;
}

t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *x)
{
    if (!x)
        return nullptr;
    systhread_mutex_lock(x->mutex);
    // active counts the workers that are not waiting here. multigraph_parallel_iterator_execute
    // starts it at the number of workers, so each one's first call has its own share to take off.
    x->active--;
    // Nothing left to hand out (a graph with a loop has no chain at all):
    // waiting would never end.
    while (x->ready == 0 && linklist_getsize(x->pending) > 0)
        systhread_cond_wait(x->cond, x->mutex);
    x->active++;
    t_multinode *node = nullptr;
    if (x->ready > 0 && x->pending) {
        t_linklist_node *found = nullptr;
        for (t_linklist_node *n = x->pending->head; n; n = n->next)
            if (!n->marked && n->element && ready_to_run(static_cast<t_multinode *>(n->element))) {
                found = n;
                break;
            }
        if (found) {
            node = static_cast<t_multinode *>(found->element);
            linklist_chuckptr(x->pending, found);
            // Nodes enter done in the order they are handed out, each after its sources, so the
            // list can serve as pending in the next pass.
            linklist_append(x->done, node);
            x->ready--;
        }
    }
    // A running worker comes back for its next node by itself, so a sleeper is needed just when
    // more nodes are ready than workers are active: 2 ready and 1 active wakes one, 1 and 1 none.
    const bool wake = x->ready > x->active;
    systhread_mutex_unlock(x->mutex);
    if (wake)
        systhread_cond_signal(x->cond);
    return node;
}

t_atom_long multigraph_scheduler_release(t_multigraph_scheduler *x, t_multinode *node)
{
    if (!x || !node)
        return 0;
    systhread_mutex_lock(x->mutex);
    t_atom_long n = 0;
    if (node->outgoing > 0 && node->outlets) {
        for (t_atom_long i = 0; i < node->outletcount; i++)
            each<t_multiedge>(node->outlets[i], [&](t_multiedge *e) {
                t_multinode *d = e->destination;
                if (!d)
                    return;
                // fetch_add returns the old value, hence the + 1. Testing for equality counts d in
                // n once, at its last incoming edge: with incoming 2, the releases give 1 and then
                // 2, and the second makes it ready.
                const int32_t c = std::atomic_ref<int32_t>(d->completed).fetch_add(1) + 1;
                if (c == d->incoming)
                    n++;
            });
    }
    x->ready += n;
    // Back to 0 for the next pass. This can be done now because the sources of node were released
    // before it was handed out and add nothing more in this pass.
    std::atomic_ref<int32_t>(node->completed).store(0);
    if (x->ready == 0 && linklist_getsize(x->pending) == 0) {
        // Nothing is ready or pending, so no later release would bring work for a sleeper. The
        // broadcast gets the waiting workers out of multigraph_scheduler_acquire, which returns
        // null to them.
        x->ready = -1;
        systhread_cond_broadcast(x->cond);
    }
    const bool wake = x->ready > x->active;
    systhread_mutex_unlock(x->mutex);
    if (wake)
        systhread_cond_signal(x->cond);
    return n;
}

// Prepares another pass over the same nodes without a new chain. It belongs after the last release
// of a pass: the completed counts are then back at 0, and the emptied pending list can collect as
// done.
void multigraph_scheduler_complete(t_multigraph_scheduler *x)
{
    if (!x)
        return;
    systhread_mutex_lock(x->mutex);
    std::swap(x->pending, x->done);
    if (!x->done) {
        // A graph with a loop had no chain: keep a list to hand out into.
        x->done = linklist_new();
        linklist_flags(x->done, CONTAINER_FLAG_REF);
        linklist_readonly(x->done, 1);
    }
    x->ready = x->graph ? linklist_getsize(x->graph->sources) : 0;
    systhread_mutex_unlock(x->mutex);
}

t_multigraph_parallel_iterator *multigraph_parallel_iterator_new(t_multigraph_scheduler *s, void *data,
                                                                 t_multigraph_iterator_fn fn, long workers,
                                                                 long priority)
{
    auto *x = static_cast<t_multigraph_parallel_iterator *>(
        sysmem_newptrclear(sizeof(t_multigraph_parallel_iterator)));
    if (!x)
        return nullptr;
    x->scheduler = s;
    x->fn = fn;
    // Without data the callback gets the iterator itself. multigraph_parallel_iterator_data has no
    // such fallback and stores a null as given.
    x->data = data ? data : x;
    x->task = sysparallel_task_new(x, as_method(multigraph_parallel_iterator_workerproc), workers);
    if (!x->task) {
        sysmem_freeptr(x);
        return nullptr;
    }
    x->task->priority = static_cast<char>(priority);
    return x;
}

void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *x, t_multigraph_scheduler *s)
{
    if (x)
        x->scheduler = s;
}

void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *x, void *data)
{
    if (x)
        x->data = data;
}

long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *x)
{
    if (!x || !x->task || !x->scheduler)
        return 0;
    t_multigraph_scheduler *s = x->scheduler;
    systhread_mutex_lock(s->mutex);
    // An empty graph shows 0 ready and 0 pending, and no worker is started for it.
    const bool nothing = s->ready == 0 && linklist_getsize(s->pending) == 0;
    if (!nothing)
        s->active = x->task->workercount;
    systhread_mutex_unlock(s->mutex);
    if (nothing)
        return 0;
    return sysparallel_task_execute(x->task);
}

// One worker takes nodes until there are none left. fn runs without the mutex, so callbacks for
// independent nodes may overlap and must guard what they share. The release follows fn, so a
// dependent node starts after the work it needs is finished.
long multigraph_parallel_iterator_workerproc(t_sysparallel_worker *worker)
{
    auto *x = static_cast<t_multigraph_parallel_iterator *>(worker->data);
    if (!x || !x->scheduler)
        return 0;
    t_multigraph_scheduler *s = x->scheduler;
    for (t_multinode *node = multigraph_scheduler_acquire(s); node; node = multigraph_scheduler_acquire(s)) {
        if (x->fn)
            x->fn(worker, node, x->data);
        multigraph_scheduler_release(s, node);
    }
    return 0;
}

void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *x)
{
    if (!x)
        return;
    if (x->task)
        object_free(x->task);
    sysmem_freeptr(x);
}

} // extern "C"
