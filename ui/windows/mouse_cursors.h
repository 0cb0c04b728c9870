// The toolkit side of the mouse helpers: the cursor of a kernel cursor
// type, the components a cursor goes to, and the pointer hidden while the
// user types.
#pragma once

#include "kiv_jmouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kiv
{

// The toolkit's standard cursor of a kernel cursor type (types outside 0 to
// 18 give the normal arrow).
juce::MouseCursor::StandardCursorType standardCursorForType(long type);

// The components that show a box of a view (null view: in all its views;
// null box: the view's canvas). The patcher views install it; until then
// no component is found and a cursor request changes nothing.
using CursorComponentFinder = std::vector<juce::Component *> (*)(t_object *view, t_object *box);
void setCursorComponentFinder(CursorComponentFinder finder);

// Hands the drawing layer the cursor setters (its mouse seam), so that
// boxes drawn there set cursors through this layer; `windows_init` calls
// it.
void mouseCursorsStartup();

} // namespace kiv

// Hides the mouse pointer while the user types, until the mouse moves.
class MouseHider : private juce::MouseListener
{
  public:
    static MouseHider &getInstance();
    void hideUntilMouseMoves();
    bool isHiding() const { return hiding_; }

  private:
    MouseHider() = default;
    void mouseMove(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void reveal();
    bool hiding_ = false;
};
