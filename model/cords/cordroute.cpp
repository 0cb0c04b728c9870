// The grid search behind cord routing and the cord's "route".
//
// The open list is an ordered set keyed by (total cost, newest first), which
// gives the list order the search relies on (a node goes in front of the
// first node of equal or higher total cost) in logarithmic time; the open
// and closed sets are hash maps keyed by the exact cell, so no two cells
// share a key however far the search strays.

#include "model/cords/cordroute.h"

#include "model/patcher/jpatcher_internal.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_systime.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The first coordinate is multiplied before the second is mixed in, so swapped pairs such as (2,5)
// and (5,2) are not forced together as a plain xor would do. A collision costs only time, since
// the maps still compare the full pair.
struct CellHash {
    size_t operator()(const std::pair<t_atom_long, t_atom_long> &c) const
    {
        return std::hash<t_atom_long>()(c.first) * 1000003u ^ std::hash<t_atom_long>()(c.second);
    }
};

using t_cell = std::pair<t_atom_long, t_atom_long>;
using t_rank = std::pair<t_atom_long, int64_t>; // total cost, minus the insertion number

// A node waiting to be expanded is in open, list and rank at once, and open_insert and open_remove
// change all three together. closed holds the expanded cells, and no cell is in both maps. made
// owns the nodes; the other tables only point at them.
struct SearchImpl {
    std::unordered_map<t_cell, t_astarnode *, CellHash> open, closed;
    std::set<std::pair<t_rank, t_astarnode *>> list;
    std::unordered_map<t_astarnode *, t_rank> rank;
    std::vector<t_astarnode *> made; // every node, freed once with the search
    // Grows with every insertion and is never reset, so no two ranks are equal and the pointer in
    // list never decides the order.
    int64_t serial = 0;
};

SearchImpl *impl(t_astar *x)
{
    return static_cast<SearchImpl *>(x->impl);
}

t_kivclass *s_astar_class = nullptr;
t_kivclass *s_astarnode_class = nullptr;

// Testing the first class is enough because both are registered together. astar_new calls this
// before allocating, so the node class is set up before a search can run.
void astar_initclasses()
{
    if (s_astar_class)
        return;
    s_astar_class = class_new("astar", nullptr, nullptr, sizeof(t_astar), nullptr, 0);
    class_register(sym("nobox"), s_astar_class);
    s_astarnode_class = class_new("astarnode", nullptr, nullptr, sizeof(t_astarnode), nullptr, 0);
    class_register(sym("nobox"), s_astarnode_class);
}

// Column and row steps, read together by direction: 3 is (1, 0), one cell right, and 4 is (1, 1).
// The odd entries have one zero component, which orth_dirs in astar_process relies on.
constexpr int k_dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int k_dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

using t_movefn = t_atom_long (*)(t_astar *, t_astarnode *, t_atom_long, t_atom_long, t_atom_long);
using t_estfn = t_atom_long (*)(t_astar *, t_atom_long, t_atom_long);

// The node's f, x and y must be final before this call, since they become its keys. With two nodes
// of cost 40 inserted fifth and sixth, the ranks are (40, -5) and (40, -6), and the sixth sorts
// first.
void open_insert(SearchImpl *s, t_astarnode *n)
{
    const t_rank r{n->f, -(++s->serial)};
    s->rank[n] = r;
    s->list.insert({r, n});
    s->open[{n->x, n->y}] = n;
}

// Finds the list entry through the stored rank, not through n->f, so it matches what was inserted.
// The cell entry is erased by n->x and n->y, which must still be those of the insertion.
void open_remove(SearchImpl *s, t_astarnode *n)
{
    auto it = s->rank.find(n);
    if (it != s->rank.end()) {
        s->list.erase({it->second, n});
        s->rank.erase(it);
    }
    s->open.erase({n->x, n->y});
}

// ---------------------------------------------------------------- route data

struct IRect {
    long x, y, w, h;
};

// Integer rectangles overlap when they share area; touching edges do not.
bool overlaps(const IRect &a, const IRect &b)
{
    // The strict comparisons leave out shared edges: a cell from 0 to 3 does not overlap a box
    // starting at 3, because 0 + 3 > 3 is false.
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x + a.w > b.x && a.y + a.h > b.y &&
           a.x < b.x + b.w && a.y < b.y + b.h;
}

// What the step cost reads during one routing. The vectors free themselves, but boxes is a sysmem
// array that jpatchline_route_uninit must release before deleting the struct.
struct RouteData {
    std::vector<IRect> obstacles;
    std::vector<IRect> margins;
    t_atom *boxes = nullptr;
    long count = 0;
};

t_jpatchline *jl(t_object *c)
{
    return reinterpret_cast<t_jpatchline *>(c);
}

t_rect box_rect(t_object *box)
{
    return reinterpret_cast<t_jbox *>(box)->patching_rect;
}

// The drawing layer's containment test (edges included); the model library
// does not link the drawing layer.
bool contains(const t_rect &outer, const t_rect &inner)
{
    return inner.x >= outer.x && inner.x + inner.width <= outer.x + outer.width && inner.y >= outer.y &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Rounds toward zero, so 3.7 gives 3 and -3.7 gives -3.
long trunc_long(double v)
{
    return static_cast<long>(std::trunc(v));
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- the search

t_astar *astar_new(t_object *owner, t_atom_long budget_ms)
{
    astar_initclasses();
    auto *x = static_cast<t_astar *>(object_alloc(s_astar_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->openlist = nullptr;
    x->openset = x->closedset = nullptr;
    x->reserved[0] = x->reserved[1] = nullptr;
    x->startx = x->starty = x->goalx = x->goaly = 0;
    x->orthogonal = 0;
    x->budget = budget_ms;
    // The nothrow form keeps a C++ exception from crossing the C interface; a failed allocation
    // gives null and the bare object is freed again.
    x->impl = new (std::nothrow) SearchImpl;
    if (!x->impl) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Nodes are freed through made, which lists each one once whether it ended open, closed or in hand
// when the search stopped. Parent links are not followed, as many nodes can share a parent.
void astar_free(t_astar *x)
{
    if (!x)
        return;
    if (SearchImpl *s = impl(x)) {
        for (t_astarnode *n : s->made)
            object_free(n);
        delete s;
        x->impl = nullptr;
    }
    object_free(x);
}

t_atom_long astar_defaultmovementcost(t_astar *, t_astarnode *from, t_atom_long nx, t_atom_long ny,
                                      t_atom_long)
{
    if (!from)
        return 0;
    // Equal distances count as a diagonal, so a step of (1, 1) costs 14 and one of (1, 0) costs
    // 10.
    const t_atom_long dx = std::llabs(from->x - nx), dy = std::llabs(from->y - ny);
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

t_atom_long astar_defaultheuristiccost(t_astar *x, t_atom_long nx, t_atom_long ny)
{
    return x ? 10 * (std::llabs(nx - x->goalx) + std::llabs(ny - x->goaly)) : 0;
}

// Expands the cheapest open node until the goal itself is taken from the list. With the default
// costs, an orthogonal search from (0,0) to (2,0) gives cell (1,0) f = 10 + 10 and cell (0,-1) f =
// 10 + 30, so (1,0) is expanded next. The tables are not cleared here, so a second run would still
// find the cells closed by the first.
t_kiv_err astar_process(t_astar *x, t_atom_long startx, t_atom_long starty, t_atom_long goalx,
                        t_atom_long goaly)
{
    if (!x || !impl(x))
        return -2;
    SearchImpl *s = impl(x);
    const uint32_t began = systime_ms();
    x->startx = startx;
    x->starty = starty;
    x->goalx = goalx;
    x->goaly = goaly;
    t_movefn move = astar_defaultmovementcost;
    t_estfn estimate = astar_defaultheuristiccost;
    // The owner's methods are looked up once, before the loop, and either may be missing, which
    // leaves that default in place. The casts drop all type checking, so a method must have
    // exactly the signature of t_movefn or t_estfn.
    if (x->owner && !object_isnogood(x->owner)) {
        if (method m = zgetfn(x->owner, sym("movementcost")))
            move = reinterpret_cast<t_movefn>(reinterpret_cast<void (*)()>(m));
        if (method m = zgetfn(x->owner, sym("heuristiccost")))
            estimate = reinterpret_cast<t_estfn>(reinterpret_cast<void (*)()>(m));
    }
    // Each node is recorded in made before it is handed out, so every failing return below can
    // leave the clean-up to astar_free. The start node counts toward the limit too.
    auto make = [&]() -> t_astarnode * {
        if (s->made.size() >= ASTAR_MAX_NODES)
            return nullptr;
        auto *n = static_cast<t_astarnode *>(object_alloc(s_astarnode_class));
        if (!n)
            return nullptr;
        n->parent = nullptr;
        n->direction = n->x = n->y = n->f = n->g = n->h = 0;
        s->made.push_back(n);
        return n;
    };
    t_astarnode *current = make();
    if (!current)
        return -1;
    current->x = startx;
    current->y = starty;
    const int all_dirs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int orth_dirs[4] = {1, 3, 5, 7};
    while (current) {
        // Checked once per expanded cell; with a budget of 1500 the search goes on at 1500 ms
        // elapsed and stops at 1501.
        if (static_cast<t_atom_long>(systime_ms() - began) > x->budget)
            return -1;
        // The current node has already left the open map, so it is closed here. This must come
        // before the goal test, because astar_getpath looks the goal up in closed.
        const t_cell here{current->x, current->y};
        if (!s->open.count(here))
            s->closed[here] = current;
        if (current->x == goalx && current->y == goaly)
            return 0;
        const int *dirs = x->orthogonal ? orth_dirs : all_dirs;
        const int ndirs = x->orthogonal ? 4 : 8;
        for (int i = 0; i < ndirs; i++) {
            const int d = dirs[i];
            const t_atom_long nx = current->x + k_dx[d], ny = current->y + k_dy[d];
            const t_cell cell{nx, ny};
            // A closed cell is final: it is not reopened even if a cheaper way to it turns up
            // later.
            if (s->closed.count(cell))
                continue;
            t_atom_long g = current->g;
            // The step into the goal is free and the owner is not asked about it, so a goal lying
            // on or close to a box carries no penalty.
            if (nx != goalx || ny != goaly)
                g += move(x, current, nx, ny, d);
            t_astarnode *n = nullptr;
            auto found = s->open.find(cell);
            if (found != s->open.end()) {
                // On equal cost the earlier parent stays. A cheaper way takes the node out before
                // its costs change and inserts it again, which also makes it the newest among
                // equals.
                if (g >= found->second->g)
                    continue;
                n = found->second;
                open_remove(s, n);
            } else {
                n = make();
                if (!n)
                    return -1; // the cell limit: give up rather than grow without bound
            }
            n->g = g;
            n->h = estimate(x, nx, ny);
            n->f = n->g + n->h;
            n->parent = current;
            n->direction = d;
            n->x = nx;
            n->y = ny;
            open_insert(s, n);
        }
        if (s->list.empty())
            return -1;
        current = s->list.begin()->second;
        open_remove(s, current);
    }
    return -1;
}

// Works after astar_process has closed the goal cell. The parent links run from goal to start, so
// one pass counts them and a second fills the array from its end: with three cells the goal lands
// at indexes 4 and 5 and the start at 0 and 1.
t_kiv_err astar_getpath(t_astar *x, long *count, t_atom_long **cells)
{
    if (!x || !impl(x) || !count || !cells)
        return -1;
    *count = 0;
    *cells = nullptr;
    SearchImpl *s = impl(x);
    auto goal = s->closed.find({x->goalx, x->goaly});
    if (goal == s->closed.end())
        return 0;
    long n = 0;
    for (t_astarnode *p = goal->second; p; p = p->parent)
        n++;
    auto *out = static_cast<t_atom_long *>(sysmem_newptr(static_cast<long>(sizeof(t_atom_long)) * 2 * n));
    if (!out)
        return -4;
    long i = n;
    for (t_astarnode *p = goal->second; p; p = p->parent) {
        --i;
        out[2 * i] = p->x;
        out[2 * i + 1] = p->y;
    }
    *count = n;
    *cells = out;
    return 0;
}

// ---------------------------------------------------------------- the cord's route

void jpatchline_route_init(t_jpatchline *cord)
{
    if (!cord)
        return;
    // Releases data left by an earlier call, since the pointer is overwritten at the end. If the
    // new block cannot be allocated, routedata stays null and the step cost works without boxes.
    jpatchline_route_uninit(cord);
    auto *rd = new (std::nothrow) RouteData;
    if (!rd)
        return;
    t_object *patcher = reinterpret_cast<t_object *>(cord->patcher);
    if (patcher && jpatcher_getboxes(patcher, &rd->count, &rd->boxes) != 0) {
        rd->count = 0;
        rd->boxes = nullptr;
    }
    t_rect src{0, 0, 0, 0}, dst{0, 0, 0, 0};
    if (cord->box1)
        src = box_rect(cord->box1);
    if (cord->box2)
        dst = box_rect(cord->box2);
    for (long i = 0; i < rd->count; i++) {
        auto *box = static_cast<t_object *>(atom_getobj(rd->boxes + i));
        if (!box)
            continue;
        // The test below never skips an end box for containing itself, so the cord's own two boxes
        // normally become obstacles as well.
        const t_rect r = box_rect(box);
        // A panel behind both ends is not in the way.
        if ((box != cord->box1 && cord->box1 && contains(r, src)) ||
            (box != cord->box2 && cord->box2 && contains(r, dst)))
            continue;
        if (r.width <= 0 || r.height <= 0)
            continue;
        const IRect ob{trunc_long(r.x), trunc_long(r.y), trunc_long(r.width), trunc_long(r.height)};
        if (ob.w > 0 && ob.h > 0)
            rd->obstacles.push_back(ob);
        // The margin reaches 10 units past each side: a box at (100, 50) of 60 by 20 gives (90,
        // 40) of 80 by 40. It covers the box itself, which is why the step cost tests obstacles
        // first.
        IRect m{ob.x - 10, ob.y - 10, ob.w + 20, ob.h + 20};
        if (m.w < 0)
            m.w = 0;
        if (m.h < 0)
            m.h = 0;
        if (m.w > 0 && m.h > 0)
            rd->margins.push_back(m);
    }
    cord->routedata = rd;
}

// Clearing the pointer makes a repeated call harmless, which jpatchline_route_init relies on when
// it starts with this call.
void jpatchline_route_uninit(t_jpatchline *cord)
{
    if (!cord || !cord->routedata)
        return;
    auto *rd = static_cast<RouteData *>(cord->routedata);
    if (rd->boxes)
        sysmem_freeptr(rd->boxes);
    delete rd;
    cord->routedata = nullptr;
}

// The factors multiply: a straight step costs 10 in the open, 20 in a margin and 500 on a box, and
// a turn doubles each. Boxes are dear but never forbidden, so a cord can still get out of an
// enclosed spot. The search owner must be a cord, because it is cast to one.
t_atom_long jpatchline_movementcost(t_astar *search, t_astarnode *node, t_atom_long nx, t_atom_long ny,
                                    t_atom_long direction)
{
    t_atom_long c = astar_defaultmovementcost(search, node, nx, ny, direction);
    // The start node has direction 0, which an orthogonal search never uses, so the first step is
    // doubled whichever way it goes.
    if (node && direction != node->direction)
        c *= 2;
    if (nx < 0 || ny < 0)
        c *= 10;
    t_object *owner = search ? search->owner : nullptr;
    const RouteData *rd = owner ? static_cast<const RouteData *>(jl(owner)->routedata) : nullptr;
    if (!rd)
        return c;
    // One cell covers 3 by 3 patcher units: cell (10, 4) spans 30 to 33 across and 12 to 15 down.
    const IRect cell{static_cast<long>(nx * 3), static_cast<long>(ny * 3), 3, 3};
    // The first hit decides, so overlapping boxes do not add up.
    for (const IRect &o : rd->obstacles)
        if (overlaps(cell, o))
            return c * 50;
    for (const IRect &m : rd->margins)
        if (overlaps(cell, m))
            return c * 2;
    return c;
}

t_kiv_err jpatchline_route(t_jpatchline *cord)
{
    if (!cord || object_isnogood(cord))
        return -2;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(cord, &sx, &sy);
    jpatchline_getendpoint(cord, &ex, &ey);
    // The boxes must be collected before the search runs, since the step cost reads them through
    // the cord. Every exit from here on has to release them, and the search as well once it
    // exists.
    jpatchline_route_init(cord);
    t_astar *search = astar_new(&cord->ob, 1500);
    if (!search) {
        jpatchline_route_uninit(cord);
        jpatchline_lineup(cord);
        return -1;
    }
    search->orthogonal = 1;
    // The search starts one cell below the start point and ends one cell above the end point: y
    // values of 50 and 200 give rows 17 and 65.
    const t_atom_long startx = trunc_long(sx) / 3, starty = trunc_long(sy) / 3 + 1;
    const t_atom_long goalx = trunc_long(ex) / 3, goaly = trunc_long(ey) / 3 - 1;
    t_kiv_err err = astar_process(search, startx, starty, goalx, goaly);
    long n = 0;
    t_atom_long *cells = nullptr;
    if (err == 0)
        astar_getpath(search, &n, &cells);
    // A failed astar_getpath leaves n at 0, so it ends in the same fallback as a failed search.
    if (err != 0 || n <= 0) {
        astar_free(search);
        jpatchline_route_uninit(cord);
        jpatchline_lineup(cord);
        return err != 0 ? err : -1;
    }
    std::vector<t_cell> path;
    for (long i = 0; i < n; i++)
        path.push_back({cells[2 * i], cells[2 * i + 1]});
    sysmem_freeptr(cells);
    // When start and goal are the same cell, it is doubled so that there is a first and a last
    // corner.
    if (path.size() == 1)
        path.push_back(path.front());
    std::vector<std::pair<double, double>> corners;
    auto scaled = [](const t_cell &c) { return std::make_pair(c.first * 3.0, c.second * 3.0); };
    corners.push_back(scaled(path.front()));
    // Only cells where the step changes are kept. For (0,0), (0,1), (0,2), (1,2), (2,2) that is
    // (0,2), giving corners (0,0), (0,6) and (6,6) after scaling.
    for (size_t i = 1; i + 1 < path.size(); i++) {
        const t_cell before{path[i].first - path[i - 1].first, path[i].second - path[i - 1].second};
        const t_cell after{path[i + 1].first - path[i].first, path[i + 1].second - path[i].second};
        if (before != after)
            corners.push_back(scaled(path[i]));
    }
    corners.push_back(scaled(path.back()));
    // A straight path becomes one horizontal segment at the height of its first cell, even if the
    // path ran down.
    if (corners.size() == 2) {
        corners[1].second = corners[0].second;
    } else if (corners.size() * 2 >= 5) {
        // A vertical first or last run is trimmed to its bend: (30,51), (30,90), (90,90), (90,195)
        // becomes (30,90), (90,90). Runs alternate between vertical and horizontal, so at least
        // two corners remain.
        if (corners[corners.size() - 1].first == corners[corners.size() - 2].first)
            corners.pop_back();
        if (corners.size() >= 2 && corners[0].first == corners[1].first)
            corners.erase(corners.begin());
    }
    // Cells lie on multiples of 3, so the outer corners take the exact x of the cord's ends. The
    // segments next to them are horizontal by now, and the shift does not tilt them.
    corners.front().first = sx;
    corners.back().first = ex;
    std::vector<t_atom> av(corners.size() * 2);
    for (size_t i = 0; i < corners.size(); i++) {
        atom_setfloat(&av[2 * i], corners[i].first);
        atom_setfloat(&av[2 * i + 1], corners[i].second);
    }
    object_attr_setvalueof(&cord->ob, sym("midpoints"), static_cast<long>(av.size()), av.data());
    astar_free(search);
    jpatchline_route_uninit(cord);
    return 0;
}

} // extern "C"
