/*
 * Registers the "jglbox" class and implements the component each of its objects holds for one
 * patcher view. "newpatcherview" creates the component from the view's canvas and the box's
 * component and hands it to the view, "setvisible" and "setrect" then steer it, and
 * "freepatcherview" forgets it. Meanwhile the component watches the canvas and reports moves and
 * changes of visibility to the owner, the object that made the holder. Mouse events that land on
 * it go to the box's component.
 */
#include "patcher/view/GLBoxComponent.h"

#include "kiv_obex.h"
#include "kiv_registry.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Handlers of differing signatures are stored under one type, so whoever calls one must pass the
// arguments its real signature takes.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_class = nullptr;

} // namespace

// The object header comes first, so a pointer to this struct can also serve as a t_object pointer.
struct _jglbox {
    t_object ob;
    void *obex;
    t_object *owner;
    GLBoxComponent *component;
};

namespace
{

// Gives null without an owner or before the class is registered. The attachment to the owner made
// here is undone in jglbox_free.
void *jglbox_new(t_object *owner)
{
    if (!owner || !s_class)
        return nullptr;
    auto *x = static_cast<_jglbox *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    object_attach_byptr(&x->ob, owner);
    return x;
}

void jglbox_free(_jglbox *x)
{
    if (x->owner)
        object_detach_byptr(&x->ob, x->owner);
}

void jglbox_notify(_jglbox *, t_symbol *, t_symbol *, void *, void *) {}

void jglbox_newpatcherview(_jglbox *x, t_object *view)
{
    if (!view)
        return;
    juce::Component *canvas = nullptr, *box = nullptr;
    object_method(view, sym("getcomponent"), &canvas);
    object_method(view, sym("boxcomponent"), x->owner, &box);
    if (x->component)
        object_error(&x->ob, "ERROR GLBoxComponent should be NULL");
    x->component = new GLBoxComponent(x, view, canvas, box);
    // The view owns the component from here on.
    object_method(view, sym("setcontainedcomponentnotransform"), x->owner, x->component);
    // Read again from x, so that a "freepatcherview" arriving during the call above would be
    // respected.
    if (x->component)
        x->component->setVisible(false);
}

// Drops the pointer without deleting, since the view owns the component; after this "setvisible"
// and "setrect" do nothing.
void jglbox_freepatcherview(_jglbox *x, t_object *)
{
    x->component = nullptr;
}

void jglbox_patcherview_notify_locked(_jglbox *, t_object *) {}

// No native view exists here: the pointer is left as it is.
void jglbox_nativewindow(_jglbox *, void **) {}

void jglbox_setvisible(_jglbox *x, long on)
{
    if (x->component)
        x->component->setVisible(on != 0);
}

void jglbox_setrect(_jglbox *x, t_rect *r)
{
    // The casts cut off fractions: a width of 99.9 becomes 99.
    if (x->component && r)
        x->component->setBounds(int(r->x), int(r->y), int(r->width), int(r->height));
}

} // namespace

// The watcher needs a component to watch, so without a canvas it watches this one, which is
// already built because it is the first base class.
GLBoxComponent::GLBoxComponent(_jglbox *owner, t_object *v, juce::Component *canvas, juce::Component *box)
    : juce::ComponentMovementWatcher(canvas ? canvas : this), glbox(owner), view(v), boxComponent(box)
{
    setOpaque(true);
    setVisible(false);
}

// Runs for the watched canvas, moved or resized alike. The owner is told which view changed, and
// an owner without the method is passed over.
void GLBoxComponent::componentMovedOrResized(bool, bool)
{
    t_object *owner = glbox ? glbox->owner : nullptr;
    if (!owner)
        return;
    if (method m = zgetfn(owner, sym("boxscreenrectchanged")))
        reinterpret_cast<void (*)(t_object *, t_object *)>(reinterpret_cast<void (*)()>(m))(owner, view);
}

// Reports changes only: wasShowing starts false, so the first showing sends "patcherview_vis", a
// second such call sends nothing, and hiding sends "patcherview_invis". A watched component that
// is gone counts as not showing.
void GLBoxComponent::componentVisibilityChanged()
{
    t_object *owner = glbox ? glbox->owner : nullptr;
    juce::Component *watched = getComponent();
    const bool showing = watched && watched->isShowing();
    if (!owner || showing == wasShowing)
        return;
    // Stored before the message goes out, so a call that comes back in while the owner handles it
    // finds no change to report.
    wasShowing = showing;
    t_symbol *message = sym(showing ? "patcherview_vis" : "patcherview_invis");
    if (zgetfn(owner, message))
        object_method(owner, message, view);
}

// Hands the event to the box's component in that component's own coordinates. An event that began
// on the box is not sent back to it, and a box already deleted has cleared the pointer, so the
// event is dropped.
template <class F> void GLBoxComponent::pass(const juce::MouseEvent &e, F handler)
{
    juce::Component *box = boxComponent.getComponent();
    if (box && e.eventComponent != box)
        (box->*handler)(e.getEventRelativeTo(box));
}

void GLBoxComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colours::black);
}

void GLBoxComponent::mouseMove(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseMove);
}
void GLBoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseEnter);
}
void GLBoxComponent::mouseExit(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseExit);
}
void GLBoxComponent::mouseDown(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseDown);
}
void GLBoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseDrag);
}
void GLBoxComponent::mouseUp(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseUp);
}
void GLBoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    pass(e, &juce::Component::mouseDoubleClick);
}

extern "C" void jglbox_initclass(void)
{
    // Later calls return here. s_class is set last, and until then jglbox_new refuses to make
    // objects.
    if (s_class)
        return;
    t_kivclass *c =
        class_new("jglbox", meth(jglbox_new), meth(jglbox_free), sizeof(_jglbox), nullptr, A_CANT, 0);
    class_obexoffset_set(c, long(offsetof(_jglbox, obex)));
    class_addmethod(c, meth(jglbox_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(jglbox_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, meth(jglbox_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, meth(jglbox_patcherview_notify_locked), "patcherview_notify_locked", A_CANT, 0);
    class_addmethod(c, meth(jglbox_nativewindow), "nativewindow", A_CANT, 0);
    class_addmethod(c, meth(jglbox_setvisible), "setvisible", A_CANT, 0);
    class_addmethod(c, meth(jglbox_setrect), "setrect", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}
