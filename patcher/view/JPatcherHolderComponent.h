// A patcher view shown in a small borderless, rounded, always-on-top modal
// window whose canvas is covered by a click screen. The screen edits
// nothing: every press, double click, hover and key over a box becomes a
// question to a handler object (pass it to the box, close, move the
// highlight, show a caption), and a click outside or a loss of focus closes
// the window. The window object is the view's holder class
// "jpatcherholder", made with the view, an owner and the handler.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BoxComponent;
class PatcherComponent;
class PatcherClickScreen;

// A resizable window drawn as a rounded panel in the view's background.
class RoundedResizableWindow : public juce::ResizableWindow
{
  public:
    RoundedResizableWindow();
    void paint(juce::Graphics &g) override;
    void resized() override;
    // The view's patcher's background, or half-transparent black.
    virtual juce::Colour getBackgroundColor() const;
};

class JPatcherHolderComponent : public RoundedResizableWindow
{
  public:
    JPatcherHolderComponent(t_object *view, t_object *owner, t_object *handler);
    ~JPatcherHolderComponent() override;

    juce::Colour getBackgroundColor() const override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    void inputAttemptWhenModal() override;
    int getDesktopWindowStyleFlags() const override;

    // Shown modal with the keyboard focus; hidden; the rectangle without the
    // content border.
    void show();
    void hide();
    t_rect getRect() const;
    void setRect(const t_rect &r);
    PatcherClickScreen *getClickScreen() const;
    bool isFixedAspect() const { return aspectConstrainer != nullptr; }
    juce::ComponentBoundsConstrainer *getActiveConstrainer() const;

    t_object *view, *owner, *handler;

  private:
    // Leaves the modal state, hides and tells the owner to show its target.
    void closeFromOutside(bool tellHandler);
    std::unique_ptr<PatcherClickScreen> clickScreen;
    std::unique_ptr<juce::ComponentBoundsConstrainer> aspectConstrainer;
    juce::Component::SafePointer<juce::Component> canvas;
    bool closing = false;
};

// The numbered pill over the highlighted box.
class PrototypeButtonComponent : public juce::Component, public juce::ComponentListener
{
  public:
    PrototypeButtonComponent(PatcherClickScreen &screen, BoxComponent *box, long count);
    ~PrototypeButtonComponent() override;
    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override { place(); }
    void place();
    long getCount() const { return count; }

  private:
    PatcherClickScreen &screen;
    juce::Component::SafePointer<juce::Component> box;
    long count;
    int textWidth = 0, textHeight = 0;
    bool hovered = false, pressed = false;
    juce::DropShadowEffect shadow;
};

class PatcherClickScreen : public juce::Component, public juce::ComponentListener
{
  public:
    PatcherClickScreen(t_object *owner, JPatcherHolderComponent &holder, t_object *handler, t_object *view,
                       juce::Component *canvas);
    ~PatcherClickScreen() override;

    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &c) override;
    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;

    // The handler's answer to a question about a box (the long 0 without a
    // handler).
    t_atom ask(const char *selector, t_object *box, const t_atom *extra = nullptr);
    void tellInvisible();
    // Forgets the highlight, its caption and the pass-through box.
    void clearTracking();
    void deletePrototypeButton() { prototypeButton.reset(); }
    void assignTrackingBox(t_object *box);
    void prototypeButtonClicked();
    BoxComponent *boxUnderMouse(const juce::MouseEvent &e);

    t_object *getTrackingBox() const { return trackingBox; }
    t_symbol *getCaption() const { return caption; }
    PrototypeButtonComponent *getPrototypeButton() const { return prototypeButton.get(); }
    // Time of the last key press, in milliseconds.
    juce::uint32 lastKeyTime = 0;

  private:
    t_object *owner;
    JPatcherHolderComponent &holder;
    t_object *handler, *view;
    juce::ComponentDragger dragger;
    t_object *trackingBox = nullptr;
    t_symbol *caption = nullptr;
    juce::Component::SafePointer<BoxComponent> mouseDownBox;
    juce::Component::SafePointer<juce::Component> canvas;
    juce::Component::SafePointer<BoxComponent> trackedBoxComponent;
    std::unique_ptr<PrototypeButtonComponent> prototypeButton;
    juce::Point<int> lastMousePosition{-1, -1};
    bool draggingWindow = false;
};

// Registers "jpatcherholder" in nobox once.
void jpatcherholder_initclass();
