#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/window_placement.h"

#include "ui/windows/jwind_juce.h"
#include "ui/windows/keyboard.h"
#include "ui/windows/menubar_hook.h"
#include "ui/windows/menubar_overflow.h"
#include "ui/windows/window_parenting.h"

#include "kiv_jmenu.h"
#include "kiv_jwind.h"

namespace kiv
{

namespace detail
{

void KivTopLevelWindowBase::closeButtonPressed()
{
    if (!onCloseRequest)
        return;
    // The owner may free the window: the toolkit's button is still in its
    // click handler here.
    juce::Component::SafePointer<juce::Component> self(this);
    callAsyncInEventContext([self, this] {
        if (self != nullptr && onCloseRequest)
            onCloseRequest();
    });
}

void KivTopLevelWindowBase::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    // The frame's bars draw in the colours of the window's state: repainted
    // only where something else asks (a button's new state, the place a menu
    // or panel covered), they would keep patches of the old colour.
    repaint();
    ScopedEventContext ctx(ecWindow, eventcontext_object_of(this));
    if (onActiveChange)
        onActiveChange(isActiveWindow());
}

void KivTopLevelWindowBase::moved()
{
    juce::DocumentWindow::moved();
    if (onBoundsChange)
        onBoundsChange();
}

void KivTopLevelWindowBase::resized()
{
    juce::DocumentWindow::resized();
    if (onBoundsChange)
        onBoundsChange();
}

} // namespace detail

namespace
{
// The part of the window that must stay on a display for the user to grab
// and move it.
constexpr int k_grab_height = 24;
constexpr int k_grab_width = 80;
} // namespace

KivTopLevelWindow::KivTopLevelWindow(const juce::String &title)
    : EventContextBracket<detail::KivTopLevelWindowBase>(
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    if (windows_havedisplay()) {
        addToDesktop();
        WatchQueuedDisplayEvents();
    }
    menuBarModelChanges().addChangeListener(this);
    showMenuBar();
}

KivTopLevelWindow::~KivTopLevelWindow()
{
    menuBarModelChanges().removeChangeListener(this);
    setMenuBar(nullptr);
}

void KivTopLevelWindow::changeListenerCallback(juce::ChangeBroadcaster *)
{
    // Keep the content where it is on the screen: the bar's height changes
    // the window, not the content.
    const juce::Rectangle<int> content = getContentScreenBounds();
    showMenuBar();
    setContentScreenBounds(content);
}

void KivTopLevelWindow::showMenuBar()
{
    juce::MenuBarModel *shared = kiv::menuBarModel();
    if (!shared) {
        setMenuBar(nullptr);
        m_menus.reset();
        return;
    }
    if (m_menus && &m_menus->shared() == shared)
        return;
    // The bar lets go of the old view before it goes.
    auto next = std::make_unique<OverflowMenuBarModel>(*shared);
    setMenuBar(next.get());
    m_menus = std::move(next);
    fitMenuBar();
}

void KivTopLevelWindow::fitMenuBar()
{
    if (m_menus)
        if (auto *bar = dynamic_cast<juce::MenuBarComponent *>(getMenuBarComponent()))
            m_menus->fit(*bar);
}

void KivTopLevelWindow::resized()
{
    EventContextBracket<detail::KivTopLevelWindowBase>::resized();
    fitMenuBar();
}

void KivTopLevelWindow::visibilityChanged()
{
    EventContextBracket<detail::KivTopLevelWindowBase>::visibilityChanged();
    if (!isVisible() || !isOnDesktop() || isFullScreen() || isMinimised())
        return;
    const juce::Rectangle<int> placed = placeOnPointerScreen(getBounds());
    if (placed != getBounds())
        setBounds(placed);
}

juce::Rectangle<int> KivTopLevelWindow::getBoundsForContentComponentBounds(juce::Rectangle<int> content) const
{
    // The toolkit asks this of a window that it may change; it changes nothing.
    return const_cast<KivTopLevelWindow *>(this)->getContentComponentBorder().addedTo(content);
}

juce::Rectangle<int> KivTopLevelWindow::getContentScreenBounds() const
{
    const juce::Rectangle<int> window = isOnDesktop() ? getScreenBounds() : getBounds();
    return const_cast<KivTopLevelWindow *>(this)->getContentComponentBorder().subtractedFrom(window);
}

void KivTopLevelWindow::setContentScreenBounds(juce::Rectangle<int> r)
{
    setBounds(getBoundsForContentComponentBounds(r));
}

bool KivTopLevelWindow::moveOntoDisplay()
{
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Rectangle<int> bounds = getBounds();
    const juce::Rectangle<int> grab = bounds.withHeight(juce::jmin(k_grab_height, bounds.getHeight()));
    for (const auto &d : displays.displays) {
        const juce::Rectangle<int> seen = d.userArea.getIntersection(grab);
        if (seen.getWidth() >= juce::jmin(k_grab_width, grab.getWidth()) && seen.getHeight() == grab.getHeight())
            return false;
    }
    const auto *main = displays.getPrimaryDisplay();
    if (!main)
        return false;
    const juce::Rectangle<int> area = main->userArea;
    juce::Rectangle<int> moved = bounds.withSize(juce::jmin(bounds.getWidth(), area.getWidth()),
                                                 juce::jmin(bounds.getHeight(), area.getHeight()));
    moved = moved.constrainedWithin(area);
    setBounds(moved);
    return true;
}

void KivTopLevelWindow::setFloating(bool floating)
{
    m_floating = floating;
    setAlwaysOnTop(floating);
}

bool KivTopLevelWindow::isFloating() const
{
    return m_floating;
}

bool KivTopLevelWindow::keyPressed(const juce::KeyPress &key)
{
    // A key the display gave the window while the toolkit thought nothing
    // held the keys (the focus came back from a pop-up menu without the
    // toolkit hearing of it) reaches the window itself, not the box being
    // edited in it, where it was typed: the window takes the focus back
    // first and the key goes where the focus then is.
    static bool s_restoring = false;
    if (!s_restoring && !juce::Component::getCurrentlyFocusedComponent())
        if (juce::ComponentPeer *peer = getPeer(); peer && peer->getLastFocusedSubcomponent() != this) {
            s_restoring = true;
            juce::Component::SafePointer<juce::Component> self(this);
            peer->handleFocusGain();
            const bool used = self && juce::Component::getCurrentlyFocusedComponent() && getPeer() &&
                              getPeer()->handleKeyPress(key);
            s_restoring = false;
            if (used || !self)
                return true;
        }
    long code = kiv_keycode_from_juce_keycode(key.getKeyCode());
    // Shortcuts are written with the key's lower case.
    if (code >= 'A' && code <= 'Z')
        code += 'a' - 'A';
    const long modifiers = kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    if (jmenu_processshortcut(code, modifiers, jwind_fromwindow(this)))
        return true;
    return EventContextBracket<detail::KivTopLevelWindowBase>::keyPressed(key);
}

void KivTopLevelWindow::refreshScrollBarMode()
{
    std::function<void(juce::Component &)> walk = [&](juce::Component &c) {
        if (auto *v = dynamic_cast<juce::Viewport *>(&c)) {
            v->setScrollBarThickness(getLookAndFeel().getDefaultScrollbarWidth());
            v->resized();
        }
        for (auto *child : c.getChildren())
            walk(*child);
    };
    walk(*this);
}

} // namespace kiv
