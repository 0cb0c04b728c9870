// One entry of a patcher toolbar: a toolkit toolbar button bound to an item
// of the interface definition (a command, a menu or a control). It paints
// the item's SVG icon recoloured for the theme and the state, shows a
// caption (the command's caption and its key) while the mouse rests on it,
// and runs the item on a click. ToolbarCaptionComponent is the floating
// caption; the toolbar's pin uses it too.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherToolbarComponent;
class ToolbarCaptionComponent;

class ToolbarCaptionContainer
{
  public:
    virtual ~ToolbarCaptionContainer();
    virtual void hideCaption();
    ToolbarCaptionComponent *caption = nullptr;
};

class ToolbarCaptionComponent : public juce::Component, private juce::Timer
{
  public:
    // position is the toolbar side (0 bottom, 1 top, 2 left, 3 right): the
    // caption goes on the owner's canvas side.
    ToolbarCaptionComponent(ToolbarCaptionContainer *container, const juce::String &text,
                            juce::Rectangle<int> ownerScreenBounds, int position,
                            juce::Rectangle<int> frameScreenBounds, juce::Colour textColour,
                            juce::Colour background, bool overTabs);
    void setText(const juce::String &text);
    const juce::String &getText() const { return text; }
    // At once (moving from item to item), or after half a second.
    void show(bool immediately);
    void paint(juce::Graphics &g) override;
    // Where the caption goes for an owner rectangle, held inside the frame.
    static juce::Rectangle<int> placeFor(juce::Rectangle<int> owner, int position, juce::Rectangle<int> frame,
                                         int width);

  private:
    void timerCallback() override;
    void appear();
    ToolbarCaptionContainer *container;
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> owner, frame;
    int position;
    juce::Colour textColour, background;
    bool overTabs;
};

class PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                    private juce::Timer,
                                    public ToolbarCaptionContainer
{
  public:
    PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int id, t_jtoolbaritem *item);
    ~PatcherToolbarItemComponent() override;

    void setState(long state);
    void updateCaption(t_jtoolbaritem *item, t_object *view);
    juce::String getCaption() const;
    bool hasCaption() const { return getCaption().isNotEmpty(); }
    void showCaption();
    t_object *getActivePatcherview() const;
    std::unique_ptr<juce::Drawable> createDrawableForIcon(t_symbol *name);
    juce::Rectangle<float> getContentCenterArea(float width, float height) const;
    void getTransformColor(juce::Colour &colour, bool on) const;

    t_jtoolbaritem *getItem() const { return item; }
    t_jcommand *getCommand() const { return command; }
    bool hasIcon() const { return icon != nullptr; }
    // The control object a control item hosts, or null.
    t_object *getControlObject() const { return controlObject; }
    // The ink the icon was last painted in (tests).
    juce::Colour getLastInk() const { return lastInk; }

    void clicked() override;
    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum,
                             int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int width, int height, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
    juce::String getTooltip() override { return {}; }
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;

    // A command whose flags have 0x400 can be dragged out of its toolbar:
    // released where nothing takes the drag, outside the toolbar, the item
    // leaves the toolbar (as the edit menu's "Remove" does).
    bool canBeDraggedOut() const;
    // The drag's description while one of this item is under way, else
    // empty.
    juce::String getDragDescription() const { return dragDescription; }
    // Whether a release at that screen point removes the dragged item: it
    // lies outside the toolbar and no drop target there takes the drag.
    bool releaseRemovesItem(juce::Point<int> screenPoint) const;

  private:
    void timerCallback() override;
    void popupMenu(t_object *view);
    bool windowActive() const;
    void startDragOut(const juce::MouseEvent &e);

    t_jtoolbaritem *item;
    PatcherToolbarComponent *toolbar;
    t_jcommand *command = nullptr;
    std::unique_ptr<juce::Drawable> icon, downIcon;
    bool hidesCaptionOnClick = false;
    int itemKind = 1;
    juce::Point<int> mouseDownScreenPosition, mouseDownPosition;
    bool longPressPending = false;
    bool longPressFired = false;
    bool menuShowing = false;
    float iconSize = 16.0f;
    std::unique_ptr<juce::Component> controlComponent;
    t_jcontrol *control = nullptr;
    t_object *controlObject = nullptr;
    std::unique_ptr<juce::GlowEffect> glow;
    juce::Colour lastInk;
    juce::String dragDescription;
};
