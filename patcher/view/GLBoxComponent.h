// The native view holder a box that renders through an outside renderer
// makes for each patcher view that shows it ("jglbox", nobox). This system
// has no native views to hand such a renderer: the holder's component is an
// opaque, hidden placeholder that follows the box's "setvisible" and
// "setrect" and passes the mouse on to the box's component, so that the box
// loads, keeps its place and behaves like any other box, showing nothing of
// its own.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct _jglbox;

class GLBoxComponent : public juce::Component, public juce::ComponentMovementWatcher
{
  public:
    GLBoxComponent(struct _jglbox *owner, t_object *view, juce::Component *canvas,
                   juce::Component *boxComponent);

    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;

  private:
    template <class F> void pass(const juce::MouseEvent &e, F handler);

    struct _jglbox *glbox;
    t_object *view;
    juce::Component::SafePointer<juce::Component> boxComponent;
    bool wasShowing = false;
};

KIV_EXTERN_C_BEGIN
KIV_API void jglbox_initclass(void);
KIV_EXTERN_C_END
