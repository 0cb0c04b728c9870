// The holder of an outside renderer's view inside a box: for each patcher
// view that shows its owner box it places a component in the box, keeps it
// placed, passes its mouse events on to the box's own component and tells
// the owner when the view's canvas moves, resizes, shows or hides.
//
// This system has no native child view for an outside renderer to draw
// into, so the component holds none, answers "nativewindow" with null and
// draws nothing over the box: an owner still gets every notice it relies on
// and a document holding such a box loads and saves as it was.
#include "graphics/jglbox.h"

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

class GLBoxComponent;

struct t_jglbox {
    t_object ob;
    t_object *owner;
    GLBoxComponent *component;
    // Every component made, one per view; the view hands them back with
    // "freepatcherview", and whatever is left goes with the object.
    std::vector<juce::Component::SafePointer<GLBoxComponent>> *made;
};

namespace
{
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_jglbox_class = nullptr;
} // namespace

class GLBoxComponent : public juce::Component, public juce::ComponentMovementWatcher
{
  public:
    GLBoxComponent(t_jglbox *x, t_object *view, juce::Component *canvas, juce::Component *box)
        : juce::ComponentMovementWatcher(canvas), glbox(x), patcherview(view), boxComponent(box)
    {
        // Nothing is rendered here, so the box's own drawing shows through.
        setOpaque(false);
        setVisible(false);
    }

    ~GLBoxComponent() override
    {
        if (glbox && glbox->component == this)
            glbox->component = nullptr;
    }

    t_object *view() const { return patcherview; }
    void forget() { glbox = nullptr; }

    void componentMovedOrResized(bool, bool) override
    {
        if (!glbox || !glbox->owner)
            return;
        if (method m = zgetfn(glbox->owner, gensym("boxscreenrectchanged")))
            reinterpret_cast<void (*)(t_object *, t_object *)>(reinterpret_cast<void (*)()>(m))(glbox->owner,
                                                                                                patcherview);
    }

    void componentPeerChanged() override { followShowing(); }
    void componentVisibilityChanged() override { followShowing(); }

    void mouseMove(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseMove); }
    void mouseEnter(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseEnter); }
    void mouseExit(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseExit); }
    void mouseDown(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseDown); }
    void mouseDrag(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseDrag); }
    void mouseUp(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseUp); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseDoubleClick); }

  private:
    // The owner hears each change of the canvas being shown once.
    void followShowing()
    {
        juce::Component *canvas = getComponent();
        const bool now = canvas && canvas->isShowing();
        if (now == showing || !glbox || !glbox->owner)
            return;
        showing = now;
        t_symbol *msg = gensym(now ? "patcherview_vis" : "patcherview_invis");
        if (zgetfn(glbox->owner, msg))
            object_method(glbox->owner, msg, patcherview);
    }

    // The box behaves as if it had been clicked itself.
    void pass(const juce::MouseEvent &e, void (juce::Component::*handler)(const juce::MouseEvent &))
    {
        juce::Component *box = boxComponent.getComponent();
        if (!box || e.eventComponent == box)
            return;
        (box->*handler)(e.getEventRelativeTo(box));
    }

    t_jglbox *glbox;
    t_object *patcherview;
    juce::Component::SafePointer<juce::Component> boxComponent;
    bool showing = false;
};

namespace
{
void *jglbox_new(t_object *owner)
{
    if (!owner)
        return nullptr;
    auto *x = static_cast<t_jglbox *>(object_alloc(s_jglbox_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    x->made = new std::vector<juce::Component::SafePointer<GLBoxComponent>>();
    object_attach_byptr(&x->ob, owner);
    return x;
}

void jglbox_free(t_jglbox *x)
{
    object_detach_byptr(&x->ob, x->owner);
    // The box components that still hold ours would otherwise keep a
    // component that calls a freed object.
    for (auto &c : *x->made)
        if (GLBoxComponent *g = c.getComponent()) {
            g->forget();
            delete g;
        }
    delete x->made;
    x->made = nullptr;
    x->component = nullptr;
}

void *jglbox_nothing(t_jglbox *)
{
    return nullptr;
}

void *jglbox_newpatcherview(t_jglbox *x, t_object *view)
{
    if (!view)
        return nullptr;
    juce::Component *canvas = nullptr;
    void *box = nullptr;
    if (zgetfn(view, gensym("getcomponent")))
        canvas = static_cast<juce::Component *>(object_method(view, gensym("getcomponent")));
    if (zgetfn(view, gensym("boxcomponent")))
        object_method(view, gensym("boxcomponent"), x->owner, &box);
    // Nothing to watch or to sit in: not a view that shows boxes.
    if (!canvas)
        return nullptr;
    if (x->component)
        error("ERROR GLBoxComponent should be NULL");
    auto *c = new GLBoxComponent(x, view, canvas, static_cast<juce::Component *>(box));
    x->made->emplace_back(c);
    x->component = c;
    // Placed outside the view's zoom: the renderer draws in screen pixels.
    if (zgetfn(view, gensym("setcontainedcomponentnotransform")))
        object_method(view, gensym("setcontainedcomponentnotransform"), x->owner, c);
    // The owner shows it with "setvisible" and places it with "setrect".
    c->setVisible(false);
    return nullptr;
}

// The view hands over its box components, not ours: a component given
// without the zoom stays its maker's, so it goes here.
void *jglbox_freepatcherview(t_jglbox *x, t_object *view)
{
    auto &made = *x->made;
    for (auto it = made.begin(); it != made.end();) {
        GLBoxComponent *g = it->getComponent();
        if (!g || g->view() == view) {
            if (g) {
                g->forget();
                delete g;
            }
            it = made.erase(it);
        } else
            ++it;
    }
    if (x->component && x->component->view() == view)
        x->component = nullptr;
    return nullptr;
}

void *jglbox_nativewindow(t_jglbox *x, void **out)
{
    if (x->component && out)
        *out = nullptr;
    return nullptr;
}

void *jglbox_setvisible(t_jglbox *x, long on)
{
    if (x->component)
        x->component->setVisible(on != 0);
    return nullptr;
}

void *jglbox_setrect(t_jglbox *x, t_rect *r)
{
    if (x->component && r)
        x->component->setBounds(int(r->x), int(r->y), int(r->width), int(r->height));
    return nullptr;
}
} // namespace

void jglbox_initclass(void)
{
    if (s_jglbox_class)
        return;
    t_kivclass *c = class_new("jglbox", as_method(jglbox_new), as_method(jglbox_free), sizeof(t_jglbox),
                              nullptr, A_CANT, 0);
    class_addmethod(c, as_method(jglbox_nothing), "notify", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_nothing), "patcherview_notify_locked", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_nativewindow), "nativewindow", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_setvisible), "setvisible", A_CANT, 0);
    class_addmethod(c, as_method(jglbox_setrect), "setrect", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_jglbox_class = c;
}
