// A window's view of the application's menu-bar model that always reaches
// every menu: the menus that fit in the bar's width show as they are, and
// the rest go, as submenus, under one overflow menu ("»") at the bar's end.
// A window keeps one over the shared model and fits it whenever its bar
// changes width.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace kiv
{

class OverflowMenuBarModel : public juce::MenuBarModel, private juce::MenuBarModel::Listener
{
  public:
    // The overflow menu's name in the bar.
    static const juce::String &overflowName();

    // The shared model must outlive this one.
    explicit OverflowMenuBarModel(juce::MenuBarModel &shared);
    ~OverflowMenuBarModel() override;

    // Splits the menus for the bar as it is now (its width and look); the
    // bar hears of a change of split.
    void fit(juce::MenuBarComponent &bar);
    // How many of the shared model's menus the bar shows itself (the rest
    // are under the overflow menu); all of them when nothing overflows.
    int shownCount() const;
    juce::MenuBarModel &shared() const { return m_shared; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String &name) override;
    void menuItemSelected(int itemId, int index) override;
    void menuBarActivated(bool isActive) override;

  private:
    void menuBarItemsChanged(juce::MenuBarModel *) override;
    void menuCommandInvoked(juce::MenuBarModel *,
                            const juce::ApplicationCommandTarget::InvocationInfo &) override;

    juce::MenuBarModel &m_shared;
    // -1: every menu shows.
    int m_shown = -1;
    juce::Component::SafePointer<juce::MenuBarComponent> m_fitted;
    // The shared menu an item of the overflow menu came from.
    std::map<int, int> m_overflowed;
};

} // namespace kiv
