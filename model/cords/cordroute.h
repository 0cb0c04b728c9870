// The routing of patch cords around boxes: a grid search (A*) that finds the
// cheapest path between two cells within a time budget, with step and
// estimate costs its owner may supply, and the cord's "route", which lays a
// cord as right-angled segments around the boxes of its patcher. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _linklist;
struct _hashtab;
struct _jpatchline;

// One cell reached by the search. Fields in order.
typedef struct _astarnode {
    t_object ob;
    struct _astarnode *parent;
    t_atom_long direction; // 0 to 7, clockwise from the upper left; odd: orthogonal
    t_atom_long x;
    t_atom_long y;
    t_atom_long f; // total cost
    t_atom_long g; // cost so far
    t_atom_long h; // estimate
} t_astarnode;

// A search: made, run once, its path read, then freed. Fields in order up to
// `budget`. The open list and the two sets are kept in the search's private
// tables (`impl`), ordered and hashed without a size limit, so the fields
// that name them stay null.
typedef struct _astar {
    t_object ob;
    t_object *owner; // asked for "movementcost" and "heuristiccost"; may be null
    struct _linklist *openlist;
    struct _hashtab *openset;
    struct _hashtab *closedset;
    void *reserved[2];
    t_atom_long startx;
    t_atom_long starty;
    t_atom_long goalx;
    t_atom_long goaly;
    t_atom_long orthogonal; // nonzero: only the four orthogonal neighbours
    t_atom_long budget;     // milliseconds
    void *impl;
} t_astar;

// The most cells one search makes before it gives up (answering -1), so that
// a search over an unbounded grid with a large budget stays bounded in
// memory as well as in time.
enum { ASTAR_MAX_NODES = 400000 };

// A new search (registering "astar" and "astarnode" in nobox on first use);
// null without memory.
KIV_API t_astar *astar_new(t_object *owner, t_atom_long budget_ms);
// 0 when the goal was reached; -1 when the open list ran empty, the budget
// ran out or the cell limit was reached; -2 for a null search.
KIV_API t_kiv_err astar_process(t_astar *x, t_atom_long startx, t_atom_long starty, t_atom_long goalx,
                                t_atom_long goaly);
// After a successful search: count cells as a new array (freed by the caller
// with sysmem_freeptr) of x, y pairs from the start cell to the goal cell.
// Without a path the count is 0 and no array is made. 0, -1 for a missing
// argument, -4.
KIV_API t_kiv_err astar_getpath(t_astar *x, long *count, t_atom_long **cells);
KIV_API void astar_free(t_astar *x);
// The default costs: 14 per diagonal step, 10 per orthogonal one; and
// 10 x (|x - goal x| + |y - goal y|).
KIV_API t_atom_long astar_defaultmovementcost(t_astar *x, t_astarnode *from, t_atom_long nx, t_atom_long ny,
                                              t_atom_long direction);
KIV_API t_atom_long astar_defaultheuristiccost(t_astar *x, t_atom_long nx, t_atom_long ny);

// "route": lays the cord around the boxes of its patcher; 0 when a path was
// found, else -1 after giving the cord the "lineup" shape.
KIV_API t_kiv_err jpatchline_route(struct _jpatchline *cord);
// The cord's step cost for its search (owner method "movementcost").
KIV_API t_atom_long jpatchline_movementcost(t_astar *search, t_astarnode *node, t_atom_long nx,
                                            t_atom_long ny, t_atom_long direction);
// The obstacles and margins of the patcher's boxes, held while routing.
KIV_API void jpatchline_route_init(struct _jpatchline *cord);
KIV_API void jpatchline_route_uninit(struct _jpatchline *cord);

KIV_EXTERN_C_END
