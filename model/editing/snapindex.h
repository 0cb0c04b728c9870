// The boxes a move or resize can snap to, found once when the gesture
// begins and kept in a grid of cells, so that a step looks at the boxes in
// view and near the changed box, not at every box of the patcher. The
// answers are those of jpatcher_snappointtoobject over every box less the
// changed ones, and of jpatcher_rectintersectsboxrect over the same boxes.
#pragma once

#include "kiv.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class t_snapindex
{
  public:
    // Every box of the patcher but the changed ones, by the rectangle the
    // view shows (presentation or patching).
    void build(t_object *patcher, t_object *view, long exn, const t_atom *exboxes);
    void clear();
    bool built() const { return patcher != nullptr; }
    t_object *builtFor() const { return patcher; }

    // The kept boxes whose rectangle meets rect (edges touching do not
    // count), by their places in the patcher's order (back-most first).
    void intersecting(const t_rect &rect, std::vector<uint32_t> &out) const;
    t_object *box(uint32_t place) const { return entries[place].box; }
    // As jpatcher_snappointtoobject with the changed boxes left out: among
    // the given places (null or none: every kept box), the boxes in view
    // whose edge of that kind is within tolerance; the nearest gives the
    // coordinate.
    t_object *snap(double *x, double *y, const std::vector<uint32_t> *among, double tolerance,
                   long edge) const;
    // Between these two, each box's rectangle is read once for all the
    // queries: a step asks up to eight times, and no box it may snap to
    // moves meanwhile.
    void beginQueries() const;
    void endQueries() const;

  private:
    struct Entry {
        t_object *box;
        t_rect rect; // when the gesture began; what is tested is read anew
    };
    static int64_t key(long cx, long cy) { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cy)); }
    void collect(const t_rect &rect, std::vector<uint32_t> &out) const;
    // The box's rectangle now.
    t_rect current(uint32_t place) const;

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    t_symbol *rectname = nullptr;
    std::vector<Entry> entries;
    std::unordered_map<int64_t, std::vector<uint32_t>> cells;
    // Boxes too large for cells, looked at by every query.
    std::vector<uint32_t> large;
    mutable std::vector<uint32_t> stamp;
    mutable uint32_t round = 0;
    // The boxes in view when last asked, while the view stays where it was:
    // the other boxes do not move while the index holds.
    mutable std::vector<uint32_t> inView;
    mutable t_rect lastVisible = {0, 0, 0, 0};
    mutable bool visibleKnown = false;
    // The rectangles read since beginQueries, by the round they were read in.
    mutable std::vector<t_rect> readRects;
    mutable std::vector<uint32_t> readRound;
    mutable uint32_t queryRound = 0;
    mutable bool querying = false;
};
