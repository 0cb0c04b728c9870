/*
 * Draws a round play/pause button with a progress ring and turns presses into "resume" and "pause"
 * calls on an owner object. Two kinds of owner use it: category owners, which reach it through
 * plain functions and untyped pointers, and the `playcircle` box defined here, which passes the
 * calls on to its outlet. Progress and state come back from the owner through setters that
 * repaint. Component and owner can end in either order, so the component is looked up in a set of
 * living circles, and an owner that goes first calls forget.
 */
#include "patcher/frame/browserviews/PlayCircleComponent.h"

#include "graphics/jgraphics_juce.h"
#include "patcher/frame/obc.h"

#include "kernel/seams/seam_table.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jbox.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Starts from a gray so that there is a colour even if the lookup sets none.
juce::Colour toolbarColour()
{
    juce::Colour c(0xff9a9a9a);
    jcolor_getjucecolors(sym("toolbar_enabled_off"), &c, nullptr);
    return c;
}

// The circles alive: an owner outside the toolkit keeps a plain pointer to
// its row's circle, which the results list may have deleted since.
std::set<const void *> &alive()
{
    static std::set<const void *> all;
    return all;
}

// Looks the address up before anything is read through it, so a deleted circle or a null pointer
// gives null. The pointer must have been a PreviewComponent pointer when it became untyped,
// because the set holds those addresses.
PlayCircleComponent *living(void *component)
{
    auto *p = static_cast<PreviewComponent *>(component);
    return alive().count(p) ? dynamic_cast<PlayCircleComponent *>(p) : nullptr;
}

} // namespace

PlayCircleComponent::PlayCircleComponent(t_object *o) : owner(o)
{
    // Stored as the base class address, the same one playcircle_component_new hands out.
    alive().insert(static_cast<const PreviewComponent *>(this));
}

PlayCircleComponent::~PlayCircleComponent()
{
    alive().erase(static_cast<const PreviewComponent *>(this));
}

void PlayCircleComponent::setState(int s)
{
    // Repeated values cost no repaint, which matters when an owner reports often.
    if (s == state)
        return;
    state = s;
    repaint();
}

void PlayCircleComponent::setProgress(double p)
{
    if (p == progress)
        return;
    progress = p;
    repaint();
}

// Repaints even if nothing changed, unlike initializePreview, which goes through the setters.
void PlayCircleComponent::reset()
{
    state = 0;
    progress = 0;
    repaint();
}

void PlayCircleComponent::initializePreview()
{
    setState(0);
    setProgress(0);
}

void PlayCircleComponent::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    // Insets the ring by half its 3 pixel stroke so that it is not cut off: at width 40 the radius
    // is 18.5, the centre 20, and the outer edge falls on 40.
    const float wp = w - 3, hp = h - 3, cx = wp / 2 + 1.5f, cy = hp / 2 + 1.5f;
    g.setColour(juce::Colour(160, 160, 160));
    g.drawEllipse(cx - wp / 2, cy - hp / 2, wp, hp, 3.0f);
    const juce::Colour on = toolbarColour();
    g.setColour(on);
    juce::Path ring;
    // Progress 0 and progress from 1 up both draw the full ring; only values between give a
    // partial arc. 0.25 covers a quarter turn, clockwise from the top.
    const double end = progress != 0 && progress < 1 ? progress * juce::MathConstants<double>::twoPi
                                                     : juce::MathConstants<double>::twoPi;
    ring.addCentredArc(cx, cy, wp / 2, hp / 2, 0, 0, float(end), true);
    g.strokePath(ring, juce::PathStrokeType(3.0f));
    // At 40 × 40 the icon starts at (12.7, 11.5) and measures 14.6 × 17. The lower bound of 0
    // keeps very small buttons from getting a negative size.
    const float a = 0.28f * w, b = 0.25f * h;
    const juce::Rectangle<float> icon(a + 1.5f, b + 1.5f, std::max(0.0f, wp - 2 * a), std::max(0.0f, hp - 2 * b));
    // Pause is two bars, each 40% of the icon's width with a 20% gap between them.
    if (state == 1) {
        g.fillRect(icon.withWidth(icon.getWidth() * 0.4f));
        g.fillRect(icon.withX(icon.getX() + icon.getWidth() * 0.6f).withWidth(icon.getWidth() * 0.4f));
    } else {
        juce::Path t;
        const float left = icon.getX() + icon.getWidth() * 0.1f;
        t.addTriangle(left, icon.getY(), left, icon.getBottom(), icon.getRight(), icon.getCentreY());
        g.fillPath(t);
    }
}

// The state flips on the press itself, before the owner is told, so an owner that calls getState
// during the message sees the new value. After forget the button still toggles but sends nothing.
void PlayCircleComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    state = state ? 0 : 1;
    repaint();
    if (!owner)
        return;
    // The component ID carries the name to play, so whoever makes the circle has to set it before
    // the first press.
    if (state)
        object_method(owner, sym("resume"), gensym(getComponentID().toRawUTF8()), this);
    else
        object_method(owner, sym("pause"));
}

void PlayCircleComponent::mouseUp(const juce::MouseEvent &)
{
    pressed = false;
    repaint();
}

// Converted to the base class before it becomes untyped, since living casts it back to that type.
void *playcircle_component_new(t_object *owner)
{
    return static_cast<PreviewComponent *>(new PlayCircleComponent(owner));
}

void playcircle_component_setprogress(void *component, double progress)
{
    // A call for a circle that has since been deleted does nothing.
    if (PlayCircleComponent *c = living(component))
        c->setProgress(progress);
}

void playcircle_component_reset(void *component)
{
    if (PlayCircleComponent *c = living(component))
        c->reset();
}

// ---------------------------------------------------------------- the box

namespace
{

// Gives handlers of different signatures the one type that class registration takes. The cast
// drops type checking, so each handler's parameters must match the argument types it is registered
// with.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The `playcircle` box shows one button and is its owner: a press sends
// "resume" or "pause" out of its outlet; a number in sets the progress
// (float) or the state (int).
struct t_playcircle {
    // Must stay the first member: the kernel treats a pointer to this struct as a pointer to the
    // box.
    t_jbox b;
    void *outlet;
    // Not owned by the box; null while no view holds a circle for it.
    PlayCircleComponent *component;
    t_symbol *previewname;
};

t_kivclass *s_class = nullptr;

void *playcircle_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_playcircle *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->outlet = outlet_new(x, nullptr);
    x->component = nullptr;
    // Set before the attributes are read so that a saved name can replace it, and so that it is
    // never null when a view reads its text.
    x->previewname = sym("");
    attr_dictionary_process(&x->b.ob, d);
    // Comes after the attributes, once the box is fully set up.
    jbox_ready(&x->b);
    return x;
}

void playcircle_free(t_playcircle *x)
{
    // The circle may outlive the box, so its owner pointer is cleared before the box is freed.
    if (x->component)
        x->component->forget();
    x->component = nullptr;
    jbox_free(&x->b);
}

// Nothing to draw here, as the component paints itself.
void playcircle_paint(t_playcircle *, t_object *) {}
void playcircle_nothing(t_playcircle *, t_object *) {}

void playcircle_newpatcherview(t_playcircle *x, t_object *view)
{
    auto *c = new PlayCircleComponent(&x->b.ob);
    c->setComponentID(juce::String::fromUTF8(x->previewname->name));
    c->setVisible(true);
    // The circle is remembered only when the handover succeeds; otherwise the number inputs have
    // nothing to act on.
    if (obc_handover(view, &x->b.ob, c))
        x->component = c;
}

void playcircle_freepatcherview(t_playcircle *x, t_object *view)
{
    // Checks that this is the view holding the remembered circle, so closing another view leaves
    // it connected.
    if (obc_viewholds(view, &x->b.ob, x->component)) {
        x->component->forget();
        x->component = nullptr;
    }
}

// Called by the button with its component ID. The component argument is not used, and a null name
// goes out as the empty symbol.
void playcircle_resume(t_playcircle *x, t_symbol *name, void *)
{
    t_atom a;
    atom_setsym(&a, name ? name : sym(""));
    outlet_anything(x->outlet, sym("resume"), 1, &a);
}

void playcircle_pause(t_playcircle *x)
{
    outlet_anything(x->outlet, sym("pause"), 0, nullptr);
}

void playcircle_float(t_playcircle *x, double f)
{
    // Out-of-range numbers are limited: 1.7 becomes 1 and −0.5 becomes 0, and both show the full
    // ring.
    if (x->component)
        x->component->setProgress(std::clamp(f, 0.0, 1.0));
}

void playcircle_int(t_playcircle *x, t_atom_long n)
{
    // Any non-zero number shows the pause icon. This only changes the display; unlike a press it
    // sends nothing out.
    if (x->component)
        x->component->setState(n ? 1 : 0);
}

t_kiv_err playcircle_notify(t_playcircle *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

} // namespace

// Joins the service table on every call, even when the class already exists; the class itself is
// registered once.
void playcircle_initclass(void)
{
    // The file browser's sound rows play through this button.
    seam_table_join<t_patcher_frame_services>([](t_patcher_frame_services &t) {
        t.playcircle_new = playcircle_component_new;
        t.playcircle_setprogress = playcircle_component_setprogress;
        t.playcircle_reset = playcircle_component_reset;
    });
    if (s_class)
        return;
    // Adopts a class already registered under this name instead of registering a second one.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("playcircle"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("playcircle", fm(playcircle_new), fm(playcircle_free), long(sizeof(t_playcircle)),
                              nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(playcircle_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(playcircle_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(playcircle_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(playcircle_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(playcircle_nothing), "patcherview_invis", A_CANT, 0);
    // A_CANT because one argument is a raw component pointer, which a patch message cannot carry;
    // the button calls the method directly.
    class_addmethod(c, fm(playcircle_resume), "resume", A_CANT, 0);
    class_addmethod(c, fm(playcircle_pause), "pause", 0);
    class_addmethod(c, fm(playcircle_float), "float", A_FLOAT, 0);
    class_addmethod(c, fm(playcircle_int), "int", A_LONG, 0);
    class_addmethod(c, fm(playcircle_notify), "notify", A_CANT, 0);
    // Read and written by its offset in the struct, with no accessor, so a change reaches a circle
    // only when newpatcherview next makes one.
    class_addattr(c, attr_offset_new("previewname", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_playcircle, previewname))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 40. 40.");
    class_register(sym("box"), c);
    // Set last: until then playcircle_new refuses to make a box.
    s_class = c;
}
