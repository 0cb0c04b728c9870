// The snapping candidates of one gesture in a grid of cells.
#include "model/editing/snapindex.h"

#include "model/editing/boxqueries.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_local.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

using namespace jplocal;

namespace
{

// Each box is filed under every cell that its rectangle touches. A box at x 100 with width 60 ends
// at 160, so it goes into columns 0 and 1.
constexpr double k_cell = 128;
// A box over more cells than this on a side is looked at by every query.
constexpr long k_maxspan = 16;

// Rounds down rather than toward zero, so that -1 falls in cell -1 and not in cell 0 with the
// small positive values. The clamp keeps the conversion to long, and the 32-bit halves of the cell
// key, in range for huge coordinates.
long cell_of(double v)
{
    return long(std::clamp(std::floor(v / k_cell), -1.0e9, 1.0e9));
}

t_rect rect_of(t_object *box, t_symbol *name)
{
    t_rect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(box, name, &r);
    return r;
}

// As the patcher's rectangle test: touching edges do not meet.
bool meets(const t_rect &r, const t_rect &o)
{
    return r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height;
}

// The default case is the bottom edge, so a caller must refuse unknown edge codes first, as snap
// does.
double edge_of(const t_rect &r, long edge)
{
    switch (edge) {
    case JPATCHER_EDGE_LEFT:
        return r.x;
    case JPATCHER_EDGE_HCENTER:
        return r.x + r.width * 0.5;
    case JPATCHER_EDGE_RIGHT:
        return r.x + r.width;
    case JPATCHER_EDGE_TOP:
        return r.y;
    case JPATCHER_EDGE_VCENTER:
        return r.y + r.height * 0.5;
    default:
        return r.y + r.height;
    }
}

// The left, centre and right edges are positions along x; the other three are positions along y.
// snap uses this to choose which coordinate it compares and changes.
bool is_vertical_edge(long edge)
{
    return edge == JPATCHER_EDGE_LEFT || edge == JPATCHER_EDGE_HCENTER || edge == JPATCHER_EDGE_RIGHT;
}

} // namespace

// The stamps and their round counters are reset together: a counter that restarted beside old
// stamps could match one of them and hide a box.
void t_snapindex::clear()
{
    patcher = view = nullptr;
    rectname = nullptr;
    entries.clear();
    cells.clear();
    large.clear();
    stamp.clear();
    round = 0;
    inView.clear();
    visibleKnown = false;
    readRects.clear();
    readRound.clear();
    queryRound = 0;
    querying = false;
}

// A new round number makes every kept rectangle stale at once, without touching the array.
void t_snapindex::beginQueries() const
{
    if (readRound.size() != entries.size()) {
        readRound.assign(entries.size(), 0);
        readRects.resize(entries.size());
        queryRound = 0;
    }
    // Zero means "never read", so when the counter wraps around to 0 the marks are wiped and
    // counting restarts at 1.
    if (++queryRound == 0) {
        std::fill(readRound.begin(), readRound.end(), 0);
        queryRound = 1;
    }
    querying = true;
}

void t_snapindex::endQueries() const
{
    querying = false;
}

// Between beginQueries and endQueries the first request for a place reads the box and later ones
// reuse that rectangle. Outside them every call reads the box again.
t_rect t_snapindex::current(uint32_t place) const
{
    if (!querying)
        return rect_of(entries[place].box, rectname);
    if (readRound[place] != queryRound) {
        readRects[place] = rect_of(entries[place].box, rectname);
        readRound[place] = queryRound;
    }
    return readRects[place];
}

// A null patcher leaves the index cleared, so built() stays false and snap finds nothing.
void t_snapindex::build(t_object *p, t_object *v, long exn, const t_atom *exboxes)
{
    clear();
    if (!p)
        return;
    patcher = p;
    view = v;
    const bool pres = v && object_attr_getchar(v, JP_SYM("presentation"));
    rectname = pres ? JP_SYM("presentation_rect") : JP_SYM("patching_rect");
    std::unordered_set<t_object *> changed;
    for (long i = 0; exboxes && i < exn; i++)
        if (atom_gettype(exboxes + i) == A_OBJ)
            if (t_object *b = jpatcher_boxfromatom(p, const_cast<t_atom *>(exboxes + i)))
                changed.insert(b);
    // Entries keep the list's order, so a higher place is a box further to the front. The sort in
    // collect and the choice of the front-most box in snap rely on this.
    if (t_linklist *list = jp(p)->boxes)
        for (t_linklist_node *n = list->head; n; n = n->next)
            if (auto *b = static_cast<t_object *>(n->element); b && !changed.count(b))
                entries.push_back({b, rect_of(b, rectname)});
    stamp.assign(entries.size(), 0);
    for (uint32_t i = 0; i < entries.size(); i++) {
        const t_rect &r = entries[i].rect;
        const long x0 = cell_of(r.x), x1 = cell_of(r.x + r.width), y0 = cell_of(r.y),
                   y1 = cell_of(r.y + r.height);
        // A difference of 15 is 16 cells and still goes into the grid; from 17 cells on either
        // side the box goes to the large list. One box thus fills at most 256 cells.
        if (x1 - x0 >= k_maxspan || y1 - y0 >= k_maxspan) {
            large.push_back(i);
            continue;
        }
        for (long cx = x0; cx <= x1; cx++)
            for (long cy = y0; cy <= y1; cy++)
                cells[key(cx, cy)].push_back(i);
    }
}

// Gives a first selection only, found by the rectangles of build time: boxes that share a cell
// with rect, plus the large ones. The caller must still test them.
void t_snapindex::collect(const t_rect &rect, std::vector<uint32_t> &out) const
{
    out.clear();
    if (entries.empty())
        return;
    if (++round == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        round = 1;
    }
    // A box can be listed in several cells; its stamp lets it into the result once per round.
    auto take = [&](uint32_t i) {
        if (stamp[i] != round) {
            stamp[i] = round;
            out.push_back(i);
        }
    };
    const long x0 = cell_of(rect.x), x1 = cell_of(rect.x + rect.width), y0 = cell_of(rect.y),
               y1 = cell_of(rect.y + rect.height);
    // Counted in double, because the product for a huge rectangle would not fit a 32-bit long. A
    // rectangle of 1280 by 1280 at the origin covers 11 by 11 cells, 121 in all; with 40 cells
    // filled, those 40 are walked instead.
    const double span = double(x1 - x0 + 1) * double(y1 - y0 + 1);
    if (span > double(cells.size())) {
        // A rectangle over more cells than are filled: every filled one.
        for (const auto &[k, members] : cells)
            for (uint32_t i : members)
                take(i);
    } else {
        for (long cx = x0; cx <= x1; cx++)
            for (long cy = y0; cy <= y1; cy++)
                if (auto it = cells.find(key(cx, cy)); it != cells.end())
                    for (uint32_t i : it->second)
                        take(i);
    }
    for (uint32_t i : large)
        take(i);
    // Cells are visited in no useful order, so sorting restores the patcher's order.
    std::sort(out.begin(), out.end());
}

void t_snapindex::intersecting(const t_rect &rect, std::vector<uint32_t> &out) const
{
    std::vector<uint32_t> found;
    collect(rect, found);
    out.clear();
    for (uint32_t i : found)
        if (meets(current(i), rect))
            out.push_back(i);
}

t_object *t_snapindex::snap(double *x, double *y, const std::vector<uint32_t> *among, double tolerance,
                            long edge) const
{
    if (!patcher || !x || !y || edge < 1 || edge > 6)
        return nullptr;
    // Only what the user can see: without a view that answers, every box.
    std::vector<uint32_t> cands;
    const bool answers = view && !object_isnogood(view) && zgetfn(view, JP_SYM("getvisiblecanvasrect"));
    t_rect visible = {0, 0, 0, 0};
    if (answers)
        object_method(view, JP_SYM("getvisiblecanvasrect"), &visible);
    if (among && !among->empty()) {
        for (uint32_t i : *among)
            if (!answers || meets(current(i), visible))
                cands.push_back(i);
    } else if (answers) {
        // A step asks up to eight times with the view where it was.
        if (!visibleKnown || std::memcmp(&visible, &lastVisible, sizeof visible) != 0) {
            // The test reads all boxes near the view, so its result is kept until the visible
            // rectangle differs.
            intersecting(visible, inView);
            lastVisible = visible;
            visibleKnown = true;
        }
        cands = inView;
    } else {
        for (uint32_t i = 0; i < entries.size(); i++)
            cands.push_back(i);
    }
    const double at = is_vertical_edge(edge) ? *x : *y;
    // The nearest as jpatcher_nearestbox finds it: the front-most box
    // holding the point, else the first at the least distance.
    t_object *holding = nullptr, *nearest = nullptr;
    t_rect holdingRect = {0, 0, 0, 0}, nearestRect = {0, 0, 0, 0};
    // This is a squared distance, so a box 100000 units away or more is not chosen.
    double best = 1.0e10;
    for (uint32_t i : cands) {
        t_object *b = entries[i].box;
        const t_rect r = current(i);
        // Written as a negation so that a NaN coordinate is skipped too.
        if (!(std::fabs(edge_of(r, edge) - at) <= tolerance))
            continue;
        // Later candidates overwrite earlier ones, so with places in ascending order the
        // front-most box holding the point wins.
        if (*x >= r.x && *x < r.x + r.width && *y >= r.y && *y < r.y + r.height) {
            holding = b;
            holdingRect = r;
        }
        if (holding)
            continue;
        // Each distance is 0 within the box's extent. For the point 10, 10 and a box starting at
        // 13, 14 they are 3 and 4, so d is 25.
        const double dx = r.x > *x ? r.x - *x : (*x > r.x + r.width ? *x - (r.x + r.width) : 0);
        const double dy = r.y > *y ? r.y - *y : (*y > r.y + r.height ? *y - (r.y + r.height) : 0);
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = b;
            nearestRect = r;
        }
    }
    t_object *b = holding ? holding : nearest;
    if (!b)
        return nullptr;
    const t_rect &r = holding ? holdingRect : nearestRect;
    if (is_vertical_edge(edge))
        *x = edge_of(r, edge);
    else
        *y = edge_of(r, edge);
    return b;
}
