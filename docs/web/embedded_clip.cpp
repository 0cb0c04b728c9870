// The toolkit's X headers are included here only, so that their macros stay
// out of the rest of the box.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "docs/web/embedded_clip.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{

::Display *display()
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    auto *xws = juce::XWindowSystem::getInstance();
    return (xws && xws->isX11Available()) ? xws->getDisplay() : nullptr;
}

// The shape extension's one call used here, from the X extension library
// loaded the first time (as the toolkit loads its own X libraries); null
// where it is missing, and the page is then left uncut.
using t_shapecombine = void (*)(::Display *, ::Window, int, int, int, XRectangle *, int, int, int);
t_shapecombine shapecombine()
{
    static const t_shapecombine fn = [] {
        void *lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<t_shapecombine>(dlsym(lib, "XShapeCombineRectangles")) : nullptr;
    }();
    return fn;
}

constexpr int k_shapebounding = 0, k_shapeset = 0, k_unsorted = 0;

} // namespace

void webclip_place(unsigned long host, juce::Rectangle<int> whole, juce::Rectangle<int> shown)
{
    ::Display *d = display();
    t_shapecombine combine = shapecombine();
    if (!d || !host || !combine)
        return;
    // The host window keeps the geometry the toolkit gives it; its shape,
    // which also cuts the page inside it, is the part that shows.
    shown = shown.getIntersection(whole);
    XRectangle r{};
    if (!shown.isEmpty())
        r = {short(shown.getX() - whole.getX()), short(shown.getY() - whole.getY()),
             (unsigned short)shown.getWidth(), (unsigned short)shown.getHeight()};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    combine(d, (::Window)host, k_shapebounding, 0, 0, &r, shown.isEmpty() ? 0 : 1, k_shapeset, k_unsorted);
    juce::X11Symbols::getInstance()->xFlush(d);
}

juce::Rectangle<int> webclip_visible_part(const juce::Component &c)
{
    juce::Rectangle<int> r = c.getLocalBounds();
    for (const juce::Component *p = c.getParentComponent(); p && !r.isEmpty(); p = p->getParentComponent())
        r = r.getIntersection(c.getLocalArea(p, p->getLocalBounds()));
    return r;
}
