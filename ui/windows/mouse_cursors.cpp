// The mouse position, cursors over boxes, the hidden pointer and the
// displays.
#include "ui/windows/mouse_cursors.h"

#include "graphics/graphics_seams.h"
#include "graphics/jgraphics_juce.h"
#include "ui/windows/has_display.h"

namespace
{

kiv::CursorComponentFinder s_finder = nullptr;

// The finder may return several components, since one box can show in several views; null entries
// are skipped.
void set_cursor(t_object *view, t_object *box, const juce::MouseCursor &cursor)
{
    if (!s_finder)
        return;
    for (juce::Component *c : s_finder(view, box))
        if (c)
            c->setMouseCursor(cursor);
}

bool have_display()
{
    return kiv::canShowWindows();
}

// Displays with the main one first.
std::vector<const juce::Displays::Display *> displays_in_order()
{
    // Index 0 is the main display whenever the toolkit names one, and the others keep the
    // toolkit's order. The pointers refer to the desktop's own list, so use them at once rather
    // than store them. Without a display the list is empty.
    std::vector<const juce::Displays::Display *> out;
    if (!have_display())
        return out;
    const juce::Displays &all = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *main = all.getPrimaryDisplay();
    if (main)
        out.push_back(main);
    for (const auto &d : all.displays)
        if (&d != main)
            out.push_back(&d);
    return out;
}

void to_rect(const juce::Rectangle<int> &r, t_rect *out)
{
    out->x = r.getX();
    out->y = r.getY();
    out->width = r.getWidth();
    out->height = r.getHeight();
}

} // namespace

namespace kiv
{

juce::MouseCursor::StandardCursorType standardCursorForType(long type)
{
    if (type < JMOUSE_CURSOR_NONE || type > JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER)
        return juce::MouseCursor::NormalCursor;
    // The toolkit's enumeration starts with the parent's cursor, which has no kernel type, so each
    // value moves up by one: type 0 becomes 1 (no cursor), type 18 becomes 19. The range check
    // above keeps the cast within the enumeration.
    return static_cast<juce::MouseCursor::StandardCursorType>(type + 1);
}

void setCursorComponentFinder(CursorComponentFinder finder)
{
    s_finder = finder;
}

void mouseCursorsStartup()
{
    // Static storage keeps the table valid after this function returns.
    static const t_gfxseam_mouse s_mouse = {jmouse_setcursor, jmouse_setcursor_surface};
    gfxseam_set_mouse(&s_mouse);
}

} // namespace kiv

MouseHider &MouseHider::getInstance()
{
    static MouseHider s_hider;
    return s_hider;
}

void MouseHider::hideUntilMouseMoves()
{
    // A repeated call while hidden does nothing, so one listener registration and one hide are
    // matched by one reveal().
    if (hiding_ || !have_display())
        return;
    hiding_ = true;
    // Registered with the desktop, so movement over any of the program's components ends the
    // hiding, not just over the box being typed in.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void MouseHider::reveal()
{
    if (!hiding_)
        return;
    hiding_ = false;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

void MouseHider::mouseMove(const juce::MouseEvent &)
{
    reveal();
}

void MouseHider::mouseDrag(const juce::MouseEvent &)
{
    reveal();
}

extern "C" {

// Gives 0, 0 without a display. Either pointer may be null when only one coordinate is wanted.
void jmouse_getposition_global(int *x, int *y)
{
    juce::Point<int> p;
    if (have_display())
        p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

void jmouse_setposition_global(int x, int y)
{
    if (have_display())
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            juce::Point<float>(static_cast<float>(x), static_cast<float>(y)));
}

void movecursor(long packed)
{
    // The low 16 bits hold x and the next 16 hold y, both signed so that positions left of or
    // above the main display survive. For example 0x0064FFF6 gives x -10 and y 100.
    const auto x = static_cast<int16_t>(packed & 0xffff);
    const auto y = static_cast<int16_t>((packed >> 16) & 0xffff);
    jmouse_setposition_global(x, y);
}

void jmouse_setcursor(t_object *view, t_object *box, long type)
{
    set_cursor(view, box, juce::MouseCursor(kiv::standardCursorForType(type)));
}

void jmouse_setcursor_surface(t_object *view, t_object *box, t_jsurface *surface, int hotx, int hoty)
{
    if (!surface)
        return;
    const juce::Image image = jgraphics_image_from_surface(surface);
    if (!image.isValid())
        return;
    // The hot spot is held inside the image: hotx 20 on an image 16 wide becomes 15. The validity
    // check above must come first, as an empty image would make the upper limit -1.
    set_cursor(view, box,
               juce::MouseCursor(image, juce::jlimit(0, image.getWidth() - 1, hotx),
                                 juce::jlimit(0, image.getHeight() - 1, hoty)));
}

// Works apart from MouseHider: hiding_ stays as it was and no listener is added, so callers pair
// this with cocoa_utils_showcursor().
void cocoa_utils_hidecursor(void)
{
    if (have_display())
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void cocoa_utils_showcursor(void)
{
    if (have_display())
        juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

long jmonitor_getnumdisplays(void)
{
    return static_cast<long>(displays_in_order().size());
}

// Index follows displays_in_order(), so 0 is the main display. A nonzero userarea leaves out space
// the system reserves, such as the menu bar. An index out of range leaves the rectangle all zero,
// which callers can test for.
void jmonitor_getdisplayrect(long userarea, long index, t_rect *rect)
{
    if (!rect)
        return;
    *rect = {0, 0, 0, 0};
    const auto all = displays_in_order();
    if (index < 0 || index >= static_cast<long>(all.size()))
        return;
    const auto *d = all[static_cast<size_t>(index)];
    to_rect(userarea ? d->userArea : d->totalArea, rect);
}

void jmonitor_getdisplayrect_forpoint(const t_pt *point, t_rect *rect)
{
    if (!rect)
        return;
    *rect = {0, 0, 0, 0};
    if (!point || !have_display())
        return;
    // Fractions are cut toward zero, and the point is taken in logical rather than physical
    // pixels.
    const juce::Point<int> p(static_cast<int>(point->x), static_cast<int>(point->y));
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p, false))
        to_rect(d->totalArea, rect);
}

} // extern "C"
