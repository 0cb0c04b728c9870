// A patcher view shown as a floating pop-up next to a toolbar button of
// another view: a borderless rounded panel, optionally with an arrow at the
// button, kept on screen, optionally following its owner's window (moving,
// rising, hiding and showing with it), modal so that a click outside
// dismisses it, draggable by its background, and animated open and closed.
// The window object is the view's holder class "jpopupholder".
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class JPopupHolderComponent;

// Keeps a component at its distance from the edges of a followed window.
class WindowFollower : public juce::ComponentListener
{
  public:
    // Edges: 1 left, 2 right, 4 top, 8 bottom.
    WindowFollower(juce::Component *follower, juce::Component *followed, int edges);
    ~WindowFollower() override;
    void setEdges(int e) { edges = e; }
    juce::Component *getFollowed() const { return followed.getComponent(); }
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBroughtToFront(juce::Component &c) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;

  private:
    juce::Component::SafePointer<juce::Component> follower, followed;
    int edges;
    int offsetX = 0, offsetY = 0;
};

class JPopupHolderComponent : public juce::Component
{
  public:
    explicit JPopupHolderComponent(t_object *view);
    ~JPopupHolderComponent() override;

    void setPatcherComponent(juce::Component *c);
    juce::BorderSize<int> getBorderSize() const;
    void setPatcherComponentBounds(const juce::Rectangle<int> &r);
    void setBorderThickness(float t);
    void positionNearToolbarButton();
    void adjustBoundsToKeepOnScreen();
    void vis(bool modal);
    void invis();
    void addWindowFollower();
    void followComponent(juce::Component *window);
    void setupClickScreenComponent();
    WindowFollower *getFollower() const { return follower.get(); }
    juce::Component *getClickScreen() const { return clickScreen.get(); }
    juce::Component *getCanvas() const { return canvas.getComponent(); }
    // The toolbar button's screen bounds and the code of its toolbar.
    juce::Rectangle<int> toolbarButtonBounds(long *bar) const;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;
    void inputAttemptWhenModal() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;

    t_object *view;
    t_object *ownerView = nullptr;
    std::unique_ptr<WindowFollower> follower;
    t_symbol *toolbarCmd = nullptr;
    bool drawArrow = false;
    juce::Point<int> arrowTip;
    int arrowSide = 0;
    int arrowSize = 16;
    bool followOwnerView = false, ignoreKeyPresses = false, positionInsideToolbar = false;
    bool modal = false;
    bool canDragBackground = false, clickScreenShouldBlockMouse = false;
    juce::Colour borderColour{85, 85, 85};
    float borderThickness = 3.0f, borderCornerSize = 10.0f;
    int toolbarOffset = 0, animationTime = 0, animationGrowPos = 0, followEdges = 5;

  private:
    juce::Rectangle<int> collapsed() const;
    juce::Path setupBorderPath() const;
    juce::Colour backgroundColour() const;
    void shapeWindow();
    juce::Component::SafePointer<juce::Component> canvas, contentComponent;
    std::unique_ptr<juce::Component> clickScreen;
    bool closing = false;
    juce::Point<int> dragStart;
};

// Registers "jpopupholder" in nobox once.
void jpopupholder_initclass();
