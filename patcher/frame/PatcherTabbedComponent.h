// The tabs of a patcher window: when a patcher lists tab items (each naming
// a patcher to show and a title), its window shows this component in place
// of the canvas, with a tab bar 26 pixels deep; each tab shows the canvas
// of a patcher view. A tab titled "?" opens a documentation menu instead of
// becoming current; a right click on the bar offers "Show Root Patcher on
// Tab".
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

struct _jcommand;

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener
{
  public:
    explicit PatcherTabbedComponent(t_object *mainPatcherView);
    ~PatcherTabbedComponent() override;

    // Rebuilds the tabs from the main view's patcher's tab items. Items
    // whose patcher is missing are left out.
    void updateTabs();
    t_object *getCurrentTabPatcherview() const;
    t_object *getPatcherviewForTab(int index) const;
    int getIndexForPatcherview(t_object *view) const;
    t_object *getMainPatcherview() const { return mainView_; }
    t_object *getHolder() const { return holder_; }
    void activateCurrentTabPatcherview();

    void showSeeAlsoMenu(juce::Button *button, const juce::String &tabName);
    bool isSeeAlsoMenuOpen() const { return menuOpen_; }

    // Fill the documentation menu from the interface menu "tab_actionmenu"
    // and act on its choice; the patcher view's "tabmenu" and
    // "tabmenu_result" call these. A line whose command names an
    // enumeration message asks the view for its entries with it, as
    // (t_symbol **header, t_linklist **entries): each entry an object with
    // the symbol attributes "name", "displayname", "kind" and
    // "description"; a choice of an entry sends the command's message with
    // the entry. The lists stay with the menu until it is filled again, so
    // that a late choice never meets a freed entry.
    static void tabmenu_popup(t_object *view, const juce::String &tabName, juce::PopupMenu &menu);
    static void tabmenu_result(t_object *view, const juce::String &tabName, int id);
    // The menu of the tabs that do not fit the bar (its extras button):
    // each hidden tab as an item 1000 + its index, ticked when current; the
    // documentation tab as a separator and a "Documentation" submenu filled
    // through the view's "tabmenu". Acting on its choice.
    juce::PopupMenu makeHiddenTabsMenu();
    void hiddenTabsMenuChosen(int id);
    void showHiddenTabsMenu(juce::Component *button);
    void resized() override;
    // The menu of the root patcher option, and acting on its choice.
    juce::PopupMenu makeRootPatcherMenu() const;
    void rootPatcherMenuChosen(int id);

    void currentTabChanged(int newCurrentTabIndex, const juce::String &newCurrentTabName) override;
    void popupMenuClickOnTab(int tabIndex, const juce::String &tabName) override;
    juce::TabBarButton *createTabButton(const juce::String &tabName, int tabIndex) override;
    void globalFocusChanged(juce::Component *focusedComponent) override;
    void paint(juce::Graphics &g) override;

    // The focus remembered for a tab (null when none).
    juce::Component *getRememberedFocus(int index) const;

  private:
    struct TabData;
    class TabBarButton;
    class BarMouseListener;

    TabData *dataForTab(int index) const;
    // The bar's extras button opens our menu of hidden tabs: the toolkit
    // makes the button (through the look-and-feel) and gives it its own
    // menu, whose click this replaces.
    void hookHiddenTabsButton();
    // The documentation menu through the main view, or directly where the
    // view answers no "tabmenu" (a view made by a suite, say).
    void fillDocumentationMenu(const juce::String &tabName, juce::PopupMenu &menu);
    void documentationChosen(const juce::String &tabName, int id);

    t_object *holder_;
    t_object *mainView_;
    std::vector<std::unique_ptr<TabData>> tabData_;
    // One record per tab, in tab order (records are shared with tabData_).
    std::vector<TabData *> shown_;
    std::unique_ptr<BarMouseListener> barListener_;
    bool menuOpen_ = false;
    bool rebuilding_ = false;
};
