/*
 * Gives an owner object a borderless desktop window whose content the owner draws. The
 * t_jdesktopui keeps the state whether or not a window exists: setters store a value and pass it
 * on only to a window already made, and showing the surface builds the window from what was
 * stored. Painting runs the other way: the toolkit calls the component, which calls the owner's
 * "paint" method, and that method fetches its drawing context from the surface during the call.
 */
#include "kiv.h"
#include "kiv_jdesktopui.h"

#include "graphics/jgraphics_juce.h"
#include "ui/windows/has_display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{

struct DesktopComponent : juce::Component {
    explicit DesktopComponent(t_jdesktopui *owner) : ui(owner) { setOpaque(false); }
    void paint(juce::Graphics &g) override;
    t_jdesktopui *ui;
};

} // namespace

struct _jdesktopui {
    t_object *owner;
    long flags;
    // Wanted bounds on the desktop, unrounded; jdesktopui_getrect returns these, not the window's
    // whole-pixel bounds.
    t_rect rect;
    bool visible = false, ontop = true;
    long fadein = 0, fadeout = 0;
    // Set only while the owner's paint method runs; null at other times.
    t_jgraphics *painting = nullptr;
    std::unique_ptr<DesktopComponent> component;
};

namespace
{

void DesktopComponent::paint(juce::Graphics &g)
{
    method m = ui->owner ? zgetfn(ui->owner, gensym("paint")) : nullptr;
    if (!m)
        return;
    t_jgraphics *jg = jgraphics_create_internal(g, juce::AffineTransform(), getWidth(), getHeight());
    if (!jg)
        return;
    ui->painting = jg;
    // The method is cast to the two-argument form before the call, so an owner's paint method has
    // to take exactly the object and the surface.
    reinterpret_cast<void (*)(t_object *, t_jdesktopui *)>(reinterpret_cast<void (*)()>(m))(ui->owner, ui);
    ui->painting = nullptr;
    jgraphics_destroy(jg);
}

// Each value is rounded on its own: x 10.6 and width 99.4 give 11 and 99.
juce::Rectangle<int> bounds_of(const t_rect &r)
{
    return {juce::roundToInt(r.x), juce::roundToInt(r.y), juce::roundToInt(r.width),
            juce::roundToInt(r.height)};
}

// The window is made when it is first shown, so that a surface made
// without a display never asks for one.
DesktopComponent *window_of(t_jdesktopui *x)
{
    if (!x->component && kiv::canShowWindows()) {
        x->component = std::make_unique<DesktopComponent>(x);
        x->component->setBounds(bounds_of(x->rect));
        x->component->setAlwaysOnTop(x->ontop);
        // With bit 0 of the flags set, the window takes no mouse clicks.
        x->component->setInterceptsMouseClicks((x->flags & 1) == 0, false);
        x->component->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                                   juce::ComponentPeer::windowIgnoresKeyPresses);
    }
    return x->component.get();
}

} // namespace

t_jdesktopui *jdesktopui_new(t_object *owner, long flags, t_rect *rect)
{
    if (!owner || !rect)
        return nullptr;
    auto *x = new t_jdesktopui();
    x->owner = owner;
    x->flags = flags;
    x->rect = *rect;
    return x;
}

void jdesktopui_destroy(t_jdesktopui *x)
{
    if (!x)
        return;
    // Done while the component still exists; false means it is not moved to the animation's end
    // state first.
    if (x->component)
        juce::Desktop::getInstance().getAnimator().cancelAnimation(x->component.get(), false);
    delete x;
}

void jdesktopui_setvisible(t_jdesktopui *x, long way)
{
    if (!x || x->visible == (way != 0))
        return;
    // Stored before the window is asked for, so the state changes even without a display.
    x->visible = way != 0;
    DesktopComponent *c = window_of(x);
    if (!c)
        return;
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (x->visible) {
        if (x->fadein > 0) {
            c->setAlpha(0);
            c->setVisible(true);
            animator.fadeIn(c, int(x->fadein));
        } else {
            // An earlier fade can leave the alpha below 1, so a plain show restores it.
            c->setAlpha(1);
            c->setVisible(true);
        }
    } else if (x->fadeout > 0)
        animator.fadeOut(c, int(x->fadeout));
    else
        c->setVisible(false);
}

void jdesktopui_setalwaysontop(t_jdesktopui *x, long way)
{
    if (!x)
        return;
    x->ontop = way != 0;
    if (x->component)
        x->component->setAlwaysOnTop(x->ontop);
}

void jdesktopui_setrect(t_jdesktopui *x, t_rect *rect)
{
    if (!x || !rect)
        return;
    x->rect = *rect;
    if (x->component)
        x->component->setBounds(bounds_of(x->rect));
}

void jdesktopui_getrect(t_jdesktopui *x, t_rect *rect)
{
    if (x && rect)
        *rect = x->rect;
}

void jdesktopui_setposition(t_jdesktopui *x, t_pt *pt)
{
    if (!x || !pt)
        return;
    t_rect r = x->rect;
    r.x = pt->x;
    r.y = pt->y;
    jdesktopui_setrect(x, &r);
}

// Negative times become 0, which means no fade; the times are read at the next change of
// visibility.
void jdesktopui_setfadetimes(t_jdesktopui *x, long fadein, long fadeout)
{
    if (x) {
        x->fadein = fadein > 0 ? fadein : 0;
        x->fadeout = fadeout > 0 ? fadeout : 0;
    }
}

t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x)
{
    return x ? x->painting : nullptr;
}

void jdesktopui_redraw(t_jdesktopui *x)
{
    if (x && x->component)
        x->component->repaint();
}

// The rectangle is relative to the window's top left corner, unlike the stored bounds.
void jdesktopui_redrawrect(t_jdesktopui *x, t_rect *rect)
{
    if (x && x->component && rect)
        x->component->repaint(bounds_of(*rect));
}
