// Pick-one menus drawn as a text with a small arrow that open a pop-up list
// on a click: BasicMenu is the model with its painting and pop-up;
// ToolbarMenuComponent is a toolbar control that embeds one. The zoom menu
// ("viewzoommenu") and the export-target menu ("wuvotargetmenu") of the
// toolbars are built on them.
#pragma once

#include "patcher/frame/ToolbarControlComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

struct MenuItem {
    std::string itemText;
    double value = 0;
    bool separator = false;
};

class BasicMenu
{
  public:
    BasicMenu(juce::Component *component, t_object *owner, t_object *view);
    virtual ~BasicMenu();
    // Called after the user picks an item (the selection is already moved).
    virtual void itemSelected() {}

    void addMenuItem(const char *text, double value);
    void setSelectedItem(long index);
    // Selects the first item of that value; false when none has it.
    bool setSelectedItemByValue(double value);
    // With no item of that value: no selection, and the text shows instead.
    void setSelectedItemByValueWithText(double value, const juce::String &text);
    double getSelectedValue() const;
    void clearMenu();
    // The text shown: the selected item's, or the fallback text.
    juce::String getShownText() const;
    void paintMenu(juce::Graphics &g, juce::Colour colour);
    void mouseDownMenu(const juce::MouseEvent &e);
    // What a choice of the pop-up's entry id (index + 1) does.
    void chooseMenuId(int id);

    std::vector<MenuItem> items;
    float textHeight = 0;
    juce::Component *component;
    t_object *owner;
    t_object *view;
    long selectedIndex = -1;
    juce::String fallbackText;
    int arrowStyle = 1;
    long leftMargin = 8;
    bool ellipsis = true;
    juce::Colour textColour;
    juce::Font font;
};

class ToolbarMenuComponent : public ToolbarControlComponent, public BasicMenu
{
  public:
    ToolbarMenuComponent(PatcherToolbarItemComponent *item, t_object *object, t_jcontrol *control);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
};

void viewzoommenu_initclass(void);
void wuvotargetmenu_initclass(void);
// The snapshot menu box ("toolbarsnapshotmenu", namespace box).
void toolbarsnapshotmenu_initclass(void);
