// The toolkit window under every window object: a document window with the
// window manager's own title bar, the application's menu bar at its top
// (Linux has no global menu bar, so every window shows the one model), and
// event contexts around what the window itself handles.
#pragma once

#include "ui/windows/toolkit_eventcontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kiv
{
class OverflowMenuBarModel;

namespace detail
{
// The window's own handlers, so that the event-context bracket wraps them.
class KivTopLevelWindowBase : public juce::DocumentWindow
{
  public:
    using juce::DocumentWindow::DocumentWindow;

    // Asked when the user closes the window, outside the toolkit's button
    // handling, so that the owner may delete the window.
    std::function<void()> onCloseRequest;
    std::function<void(bool active)> onActiveChange;
    std::function<void()> onBoundsChange;

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;
    void moved() override;
    void resized() override;
};
} // namespace detail

// Every window is a drag container, so that a row of a list inside it (a
// list box's, an inspector's) can be dragged out, onto a patcher of this or
// another window.
class KivTopLevelWindow : public EventContextBracket<detail::KivTopLevelWindowBase>,
                          public juce::DragAndDropContainer,
                          private juce::ChangeListener
{
  public:
    // Not yet visible; on the desktop when a display is open.
    explicit KivTopLevelWindow(const juce::String &title);
    ~KivTopLevelWindow() override;

    // The window bounds (the bar at the top and the border added) for
    // content bounds; with the window manager's title bar, its frame lies
    // outside these bounds.
    juce::Rectangle<int> getBoundsForContentComponentBounds(juce::Rectangle<int> content) const;
    // The content area on the screen, and setting it.
    juce::Rectangle<int> getContentScreenBounds() const;
    void setContentScreenBounds(juce::Rectangle<int> r);

    // Moves the window onto the main display's usable area when no display
    // shows its top strip (where the user grabs it); true when it moved.
    bool moveOntoDisplay();
    // The window keeps above the others (a tool palette).
    void setFloating(bool floating);
    bool isFloating() const;
    // Applies the scroll-bar look to every viewport inside the window.
    void refreshScrollBarMode();
    // A key nothing inside the window took runs the command whose shortcut
    // it is, as the menu bar's line would.
    bool keyPressed(const juce::KeyPress &key) override;
    void resized() override;
    // A window shown lies wholly on the screen that holds the pointer.
    void visibilityChanged() override;
    // The window's view of the menu bar (null without one): the menus that
    // do not fit its width are under the overflow menu at its end.
    OverflowMenuBarModel *getMenuBarView() const { return m_menus.get(); }

  private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void showMenuBar();
    void fitMenuBar();

    bool m_floating = false;
    std::unique_ptr<OverflowMenuBarModel> m_menus;
};

} // namespace kiv
