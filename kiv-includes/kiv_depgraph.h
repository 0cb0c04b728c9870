/* The dependency multigraph: a directed graph whose nodes have numbered
   inlets and outlets and whose edges run from an outlet of one node to an
   inlet of another, several edges per inlet or outlet allowed. It mirrors a
   patch (a node per box, an edge per patch cord) and offers what a data-flow
   engine needs: connections that would close a loop are refused, the
   dependency chain lists every node after all the nodes that feed it, a
   scheduler hands out nodes whose inputs are all complete, and a parallel
   iterator runs a callback on every node across the threads of a parallel
   task in dependency order.
   Graph, node and edge operations take no lock beyond those of the lists
   inside them: they belong to the main thread. A graph notifies its
   attached clients "add" and "remove" with the node, "connect" with a new
   edge and "disconnect" with an edge just before it is freed. */
#ifndef KIV_DEPGRAPH_H
#define KIV_DEPGRAPH_H

#include "kiv_linklist.h"
#include "kiv_taskpool.h"
#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Ownership of a node's or edge's data, as for linked lists: bit 0 or 1 not
   freed, bit 2 freed with sysmem_freeptr, otherwise freed as an object. */

typedef struct _multinode {
    t_object ob;
    t_atom_ulong flags;
    void *data;
    t_atom_long inletcount;
    t_linklist **inlets; /* per inlet, the edges arriving there, in connection order */
    t_atom_long incoming;
    t_atom_long outletcount;
    t_linklist **outlets; /* per outlet, the edges leaving there */
    t_atom_long outgoing;
    int32_t completed; /* during a scheduled run: incoming edges whose source is done */
} t_multinode;

typedef struct _multiedge {
    t_object ob;
    t_atom_ulong flags;
    void *data;
    t_multinode *source;
    t_atom_long outlet;
    t_multinode *destination;
    t_atom_long inlet;
} t_multiedge;

typedef struct _multigraph {
    t_object ob;
    t_atom_ulong flags;  /* stored, not interpreted */
    t_object *owner;     /* stored, not used */
    t_linklist *nodes;   /* every node, in order of addition; owns them */
    t_linklist *edges;   /* every edge made through the graph; owns them */
    t_linklist *sources; /* nodes without incoming edges */
    t_linklist *sinks;   /* nodes without outgoing edges */
} t_multigraph;

typedef struct _multigraph_scheduler {
    t_object ob;
    t_systhread_mutex mutex; /* guards everything below */
    t_systhread_cond cond;
    t_multigraph *graph;
    t_linklist
        *pending;     /* not yet handed out in this run, in dependency order; null for a graph with a loop */
    t_linklist *done; /* handed out in this run, in hand-out order */
    t_atom_long active; /* worker threads not waiting in acquire */
    t_atom_long ready;  /* nodes ready to be handed out; -1 once the run is finished */
} t_multigraph_scheduler;

/* The iterator's callback, once per node. */
typedef void (*t_multigraph_iterator_fn)(t_sysparallel_worker *worker, t_multinode *node, void *data);

typedef struct _multigraph_parallel_iterator {
    t_sysparallel_task *task;
    t_multigraph_scheduler *scheduler;
    void *data; /* the iterator itself when none was given */
    t_multigraph_iterator_fn fn;
} t_multigraph_parallel_iterator;

/* Walk flags of multinode_iterfun. */
enum {
    MULTINODE_ITER_UPSTREAM = 0x1, /* along inlets to each edge's source */
    MULTINODE_ITER_EDGES = 0x2,    /* pass the edge itself */
    MULTINODE_ITER_DATA = 0x4,     /* pass the node's data instead of the node */
    MULTINODE_ITER_ONCE = 0x8,     /* pass each item at most once */
    MULTINODE_ITER_BREAK = 0x10,   /* a nonzero result ends the expansion of the node being expanded */
    MULTINODE_ITER_SHALLOW = 0x20, /* only the immediate neighbours */
    MULTINODE_ITER_SELF = 0x40     /* first pass the start node (not with 0x2) */
};

/* A walk's callback: the item and the caller's argument. */
typedef t_atom_long (*t_multinode_iterfn)(void *item, void *arg);

/* The argument of multinode_findfn: target sought, optional comparison
   (nonzero for a match; identity without one) and the item found. */
typedef struct _multinode_find {
    void *target;
    t_atom_long (*cmp)(void *item, void *target);
    void *found;
} t_multinode_find;

/* Sets up "multinode" and "multiedge" and interns "add". */
KIV_API void multinode_init(void);
/* multinode_init, then "multigraph_scheduler" and "graph". Once, from the
   object system's start-up; later calls do nothing. */
KIV_API void multigraph_init(void);

/* ---------------------------------------------------------------- nodes and edges */

/* Negative counts become 0. Null without memory. */
KIV_API t_multinode *multinode_new(t_atom_long inlets, t_atom_long outlets, void *data, t_atom_ulong flags);
/* Discards the inlet and outlet lists without freeing the edges in them
   (remove the node from its graph first), then frees the data per flags. */
KIV_API void multinode_free(t_multinode *x);
/* Changes the inlet and outlet counts, keeping the lists of kept indexes.
   The lists of removed indexes are discarded with their edges left alone:
   disconnect those edges first. */
KIV_API void multinode_resizeio(t_multinode *x, t_atom_long inlets, t_atom_long outlets);
/* An edge appended to the source's outlet list and the destination's inlet
   list; counts are not changed. Null for a null node or an index past the
   node's count. */
KIV_API t_multiedge *multiedge_new(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                                   t_atom_long inlet, void *data, t_atom_ulong flags);
KIV_API void multiedge_free(t_multiedge *x);
/* Takes the edge (not freed) out of its source's outlet list unless the
   source is except, and out of its destination's inlet list unless the
   destination is except. */
KIV_API void multiedge_disconnect(t_multiedge *x, t_multinode *except);
/* multiedge_new and the counts raised; no loop test. */
KIV_API t_multiedge *multinode_connect(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                                       t_atom_long inlet, void *data, t_atom_ulong flags);
/* The edge with exactly these endpoints taken out of both nodes (not
   freed), or null. */
KIV_API t_multiedge *multinode_disconnect(t_multinode *source, t_atom_long outlet, t_multinode *destination,
                                          t_atom_long inlet);
/* 1 when other lies downstream of node (node itself not counted), else 0. */
KIV_API t_atom_long multinode_hasdescendant(t_multinode *node, t_multinode *other);
/* Depth-first walk (see the flags above). A walk never descends again into
   a node it is already descending through, so loops made without the loop
   test end. 0. */
KIV_API t_atom_long multinode_iterfun(t_multinode *node, t_atom_long flags, t_multinode_iterfn fn, void *arg);
/* The walk's search callback: arg is a t_multinode_find. Nonzero on a match. */
KIV_API t_atom_long multinode_findfn(void *item, void *arg);
/* The dependency chain of node and everything upstream of it (each node
   after all that feed it), as a new list that does not own its nodes; null
   on a loop, with *cycle (when given) set to the node where it was found. */
KIV_API t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cycle);

/* ---------------------------------------------------------------- graphs */

KIV_API t_multigraph *multigraph_new(t_object *owner, t_atom_ulong flags);
/* Frees every node and every edge. */
KIV_API void multigraph_free(t_multigraph *x);
/* The number of nodes. */
KIV_API t_atom_long multigraph_add(t_multigraph *x, t_multinode *node);
/* Disconnects all the node's edges and takes it out (not freed). The number
   of nodes left. */
KIV_API t_atom_long multigraph_remove(t_multigraph *x, t_multinode *node);
/* -1 for a null graph or node, or when source lies downstream of destination
   (the edge would close a loop; nothing is made); else as _relaxed. */
KIV_API t_atom_long multigraph_connect(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                                       t_multinode *destination, t_atom_long inlet, void *data,
                                       t_atom_ulong flags);
/* Without the loop test: 0; -1 when the edge cannot be made; 0 (nothing
   done) for null arguments. */
KIV_API t_atom_long multigraph_connect_relaxed(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                                               t_multinode *destination, t_atom_long inlet, void *data,
                                               t_atom_ulong flags);
/* Removes and frees the edge: 0; -1 when there is no such edge; 0 for null
   arguments. */
KIV_API t_atom_long multigraph_disconnect(t_multigraph *x, t_multinode *source, t_atom_long outlet,
                                          t_multinode *destination, t_atom_long inlet);
/* Disconnects every edge of node through the graph. 0. */
KIV_API t_atom_long multigraph_disconnectnode(t_multigraph *x, t_multinode *node);
/* Counts of a node before a change, for multigraph_updatefast. */
typedef struct _multinode_counts {
    t_atom_long incoming;
    t_atom_long outgoing;
} t_multinode_counts;
/* Keeps sources and sinks right for node after a change from `before`. The
   sizes of sources and sinks added. */
KIV_API t_atom_long multigraph_updatefast(t_multigraph *x, t_multinode *node,
                                          const t_multinode_counts *before);
/* The dependency chain of the whole graph, from every sink; null on a loop. */
KIV_API t_linklist *multigraph_dependency_chain(t_multigraph *x, t_multinode **cycle);

/* ---------------------------------------------------------------- scheduling */

KIV_API t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *graph);
KIV_API void multigraph_scheduler_free(t_multigraph_scheduler *x);
/* The next ready node, waiting while none is ready; null once the run is
   finished (or when nothing is left to hand out). */
KIV_API t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *x);
/* Reports node complete; the number of nodes that thereby became ready. */
KIV_API t_atom_long multigraph_scheduler_release(t_multigraph_scheduler *x, t_multinode *node);
/* Prepares the next run (its order is this run's hand-out order). */
KIV_API void multigraph_scheduler_complete(t_multigraph_scheduler *x);

/* workers: 0 or less for the processor count (at most 64); priority: the
   task's priority attribute. data null: the iterator itself. */
KIV_API t_multigraph_parallel_iterator *multigraph_parallel_iterator_new(t_multigraph_scheduler *s,
                                                                         void *data,
                                                                         t_multigraph_iterator_fn fn,
                                                                         long workers, long priority);
KIV_API void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *x,
                                                    t_multigraph_scheduler *s);
KIV_API void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *x, void *data);
/* Runs fn on every node across the workers and returns when all are done:
   the result of sysparallel_task_execute; 0 when there was nothing to run. */
KIV_API long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *x);
KIV_API long multigraph_parallel_iterator_workerproc(t_sysparallel_worker *worker);
KIV_API void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *x);

KIV_EXTERN_C_END

#endif
