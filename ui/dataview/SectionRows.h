// The flat rows of a sectioned list: each section gives its header row
// (when visible) and, while open, its items (the default count of them
// unless it shows all). Shared by the one-column and the table lists,
// whose models answer the same questions.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace sectionrows
{

template <class M> int rowCount(M *m, void *section)
{
    if (!m)
        return 0;
    const int h = m->isSectionHeaderVisible(section) ? 1 : 0;
    if (!m->isSectionOpen(section))
        return h;
    int n = m->getNumRowsForSection(section);
    const int d = m->getSectionDefaultShowingItemCount(section);
    if (d != 0 && !m->sectionShowsAll(section))
        n = std::min(n, d);
    return n + h;
}

template <class M> int numRows(M *m)
{
    int total = 0;
    for (int i = 0, n = m ? m->getNumSections() : 0; i < n; i++)
        total += rowCount(m, m->getSectionAtIndex(i));
    return total;
}

// A row outside every section leaves section null, header false and index
// untouched.
template <class M> void toSectionAndRow(M *m, int row, void **section, int &index, bool &header)
{
    if (section)
        *section = nullptr;
    header = false;
    if (!m || row < 0)
        return;
    int start = 0;
    for (int i = 0, n = m->getNumSections(); i < n; i++) {
        void *s = m->getSectionAtIndex(i);
        const int count = rowCount(m, s);
        if (row < start + count) {
            const bool visible = m->isSectionHeaderVisible(s);
            if (section)
                *section = s;
            index = row - start - (visible ? 1 : 0);
            header = visible && row == start;
            return;
        }
        start += count;
    }
}

// The start row of a section and whether the model lists it.
template <class M> bool sectionStart(M *m, void *section, int &start)
{
    start = 0;
    for (int i = 0, n = m ? m->getNumSections() : 0; i < n; i++) {
        void *s = m->getSectionAtIndex(i);
        if (s == section)
            return true;
        start += rowCount(m, s);
    }
    return false;
}

// The result is shared and overwritten by the next call.
template <class M> juce::SparseSet<int> &transform(M *m, const juce::SparseSet<int> &rows, void **section)
{
    static juce::SparseSet<int> s_transformed;
    s_transformed.clear();
    if (section)
        *section = nullptr;
    for (int r = 0; r < rows.getNumRanges(); r++) {
        const juce::Range<int> range = rows.getRange(r);
        int index = 0;
        bool header = false;
        toSectionAndRow(m, range.getStart(), section, index, header);
        s_transformed.addRange({index, index + range.getLength()});
    }
    return s_transformed;
}

// Moves the selection by one row, skipping unselectable headers, wrapping
// at most once; past the end a selectable top takes the selection instead.
template <class Skip, class Top>
void step(juce::ListBox &list, int direction, bool circular, bool topSelectable, Skip unselectable, Top topSelected)
{
    const int cur = list.getSelectedRow();
    const int n = list.getModel() ? list.getModel()->getNumRows() : 0;
    if (n == 0)
        return;
    bool wrapped = false;
    int i = cur;
    if (direction < 0 && cur < 0) {
        if (!circular)
            return;
        i = n;
        wrapped = true;
    }
    for (;;) {
        i += direction;
        if (i >= n || i < 0) {
            if (direction > 0 && !circular)
                return;
            if (topSelectable) {
                list.deselectAllRows();
                topSelected();
                return;
            }
            if (!circular || wrapped)
                return;
            wrapped = true;
            i = direction > 0 ? 0 : n - 1;
        }
        if (i == cur)
            return;
        if (unselectable(i))
            continue;
        list.selectRow(i);
        return;
    }
}

} // namespace sectionrows
