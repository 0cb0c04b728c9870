/*
 * Keeps at most one cord marked as hovered and sets the cursor of the canvas's content to match.
 * Entering a cord, box, inlet or outlet first unmarks the previous cord through
 * handleMouseExitLine, which also restores the normal cursor.
 */
#include "patcher/view/PatchlinePatcherComponentListener.h"

#include "patcher/view/PatchlineComponent.h"

#include "kiv_jpatchline.h"

PatchlineComponent *PatchlinePatcherComponentListener::getHoveredLine() const
{
    // Null once the cord's component has been deleted, as the safe pointer then clears itself.
    return dynamic_cast<PatchlineComponent *>(hoveredLine.getComponent());
}

void PatchlinePatcherComponentListener::mouseEnterLine(PatcherComponent *c)
{
    handleMouseExitLine();
    auto *line = dynamic_cast<PatchlineComponent *>(c->nearComponent);
    hoveredLine = line;
    if (!line)
        return;
    line->setMouseIsOver(true);
    // Only a middle segment moves, and only across its own direction.
    const long s = c->nearIndex;
    // n midpoints make segments 0 to n, and the first and last hang on the boxes. With 3
    // midpoints, segments 1 and 2 can move.
    const long n = jpatchline_get_nummidpoints(line->line);
    if (s <= 0 || s >= n)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    // Segment s joins midpoints s - 1 and s, stored as x, y pairs: segment 1 needs 4 atoms.
    if (object_attr_getvalueof(line->line, gensym("midpoints"), &ac, &av) == 0 && av && ac >= 2 * (s + 1)) {
        const double x1 = atom_getfloat(av + 2 * (s - 1)), y1 = atom_getfloat(av + 2 * (s - 1) + 1);
        const double x2 = atom_getfloat(av + 2 * s), y2 = atom_getfloat(av + 2 * s + 1);
        const juce::MouseCursor::StandardCursorType cursor =
            x1 == x2   ? juce::MouseCursor::LeftRightResizeCursor
            : y1 == y2 ? juce::MouseCursor::UpDownResizeCursor
                       : juce::MouseCursor::UpDownLeftRightResizeCursor;
        c->getContentComponent()->setMouseCursor(cursor);
    }
    // The atoms were allocated for this call, whether or not they were enough.
    if (av)
        sysmem_freeptr(av);
}

void PatchlinePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    if (getHoveredLine())
        handleMouseExitLine();
}

void PatchlinePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *component)
{
    if (component && component == hoveredLine.getComponent())
        handleMouseExitLine();
}

void PatchlinePatcherComponentListener::handleMouseExitLine()
{
    if (PatchlineComponent *line = getHoveredLine()) {
        line->setMouseIsOver(false);
        hoveredLine = nullptr;
        canvas->getContentComponent()->setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    stopTimer();
}
