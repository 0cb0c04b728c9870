// What the windows layer asks of the X server directly: whether a display
// is open at all, the transient hint of child windows, and raising a window
// (floating windows over document windows where no window manager does it). The toolkit's X
// headers are included here only, so that their macros stay out of the
// rest of the layer.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/windows/window_parenting.h"

#include "kiv_jwind.h"

#include <cstdlib>
#include <string>

namespace
{

::Display *display()
{
    // As every X client does: without DISPLAY there is no display (the
    // toolkit would try the first local one).
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    auto *xws = juce::XWindowSystem::getInstance();
    return (xws && xws->isX11Available()) ? xws->getDisplay() : nullptr;
}

::Window native_window(juce::Component *c)
{
    if (!c || !display())
        return 0;
    juce::ComponentPeer *peer = c->getPeer();
    return peer ? (::Window) peer->getNativeHandle() : 0;
}

} // namespace

bool windows_hascompositor()
{
    ::Display *d = display();
    if (!d)
        return false;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // The manager owns the selection named after the screen it composites.
    const std::string name = "_NET_WM_CM_S" + std::to_string(x->xDefaultScreen(d));
    const Atom atom = x->xInternAtom(d, name.c_str(), False);
    return atom != None && x->xGetSelectionOwner(d, atom) != None;
}

long windows_havedisplay(void)
{
    // The toolkit opens its connection once; asking again costs nothing.
    return display() != nullptr;
}

void AssociateWithParent(juce::Component *child, juce::Component *parent)
{
    ::Window c = native_window(child ? child->getTopLevelComponent() : nullptr);
    ::Window p = native_window(parent ? parent->getTopLevelComponent() : nullptr);
    if (!c || !p || c == p)
        return;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xChangeProperty(display(), c, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       reinterpret_cast<unsigned char *>(&p), 1);
    x->xFlush(display());
    child->getTopLevelComponent()->toFront(false);
}

void DisassociateFromParent(juce::Component *child)
{
    ::Window c = native_window(child ? child->getTopLevelComponent() : nullptr);
    if (!c)
        return;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xDeleteProperty(display(), c, XA_WM_TRANSIENT_FOR);
    x->xFlush(display());
}

void RaiseAboveOthers(juce::Component *window)
{
    ::Window w = native_window(window ? window->getTopLevelComponent() : nullptr);
    if (!w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::XRaiseWindow(display(), w);
    ::XFlush(display());
}
