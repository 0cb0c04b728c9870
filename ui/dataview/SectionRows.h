// The flat rows of a sectioned list: each section gives its header row
// (when visible) and, while open, its items (the default count of them
// unless it shows all). Shared by the one-column and the table lists,
// whose models answer the same questions.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv_preferences.h"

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

// Where a flat row stands: its section (null outside every section), its
// item index, and whether it is the section's visible header.
struct Place {
    void *section = nullptr;
    int index = -1;
    bool header = false;
    // The item index a model is told of: -1 for the header.
    int item() const { return header ? -1 : index; }
};

template <class M> Place locate(M *m, int row)
{
    Place p;
    toSectionAndRow(m, row, &p.section, p.index, p.header);
    return p;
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
void step(juce::ListBox &list, int direction, bool circular, bool topSelectable, Skip unselectable,
          Top topSelected)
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

// The same move over a list of sections: headers the model does not let
// be selected are skipped, and a selectable top tells the model.
template <class M>
void stepOverSections(juce::ListBox &list, M *m, int direction, bool circular, bool topSelectable)
{
    step(
        list, direction, circular, topSelectable,
        [m](int r) {
            const Place p = locate(m, r);
            return p.header && !m->sectionHeaderIsSelectable(p.section);
        },
        [m] { m->topWasSelected(); });
}

// Up and Down move the selection of a sectioned list; whether the key was
// one of them.
template <class L> bool arrowKeyMoved(L &list, const juce::KeyPress &key)
{
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        list.selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        list.selectNext();
        return true;
    }
    return false;
}

// A section's header scrolled to the top of the list, or the list to its
// start when every row fits or the section is not shown.
template <class L, class M> void scrollToHeader(L &list, M *m, void *section)
{
    const int total = list.getNumRows();
    const int visible =
        list.getRowHeight() > 0 ? list.getViewport()->getMaximumVisibleHeight() / list.getRowHeight() : 0;
    int r = 0;
    list.sectionAndRowToRow(section, -(m->isSectionHeaderVisible(section) ? 1 : 0), r);
    if (visible >= total || r < 0) {
        list.setVerticalPosition(0.0);
        return;
    }
    list.setVerticalPosition(double(r) / double(total - visible));
}

// A section opened or closed, or made to show all its items or the
// default count: the model is told, then the list shows the new rows.
template <class M> void setOpen(juce::ListBox &list, M *m, void *section, bool open)
{
    m->sectionSetOpen(section, open);
    m->sectionOpeningChanged(section);
    list.updateContent();
    list.repaint();
}

template <class M, class Changed> void flipShowsAll(juce::ListBox &list, M *m, void *section, Changed changed)
{
    m->sectionSetShowsAll(section, !m->sectionShowsAll(section));
    (m->*changed)(section);
    list.updateContent();
    list.repaint();
}

template <class M> bool showsMoreOrLess(M *m, void *section)
{
    const int d = m->getSectionDefaultShowingItemCount(section);
    return d != 0 && d < m->getNumRowsForSection(section);
}

// What a drag of rows carries: the model's description of their items.
template <class M> juce::var dragDescription(M *m, const juce::SparseSet<int> &rows)
{
    void *section = nullptr;
    juce::SparseSet<int> &t = transform(m, rows, &section);
    return m ? juce::var(m->getSectionDragSourceDescription(section, t)) : juce::var();
}

// The header's disclosure triangle: pointing down while open, right while
// closed.
inline void drawDisclosureTriangle(juce::Graphics &g, int height, bool open, juce::Colour colour)
{
    const float c = float(height) * 0.5f;
    juce::Path p;
    if (open)
        p.addTriangle(9.0f, c - 4.0f, 13.5f, c + 4.0f, 18.0f, c - 4.0f);
    else
        p.addTriangle(10.0f, c - 4.5f, 17.0f, c, 10.0f, c + 4.5f);
    g.setColour(colour);
    g.fillPath(p);
}

inline juce::Font systemFont(float height, int style)
{
    t_symbol *name = preferences_getsystemfontname();
    return juce::Font(juce::String::fromUTF8(name && *name->name ? name->name : ""), height, style);
}

} // namespace sectionrows
