/*
 * Splits one shared menu bar model between a window's bar and an overflow menu at its end. fit()
 * measures the names against the bar's width and keeps the split in m_shown; the name and menu
 * getters answer from it. Opening the overflow menu records which shared menu each item came from,
 * and a selection uses that record to restore the shared index. Changes in the shared model arrive
 * through the listener and cause a new split.
 */
#include "ui/windows/menubar_overflow.h"

#include "ui/windows/jmenu_internal.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/kivmenumodel.h"

namespace kiv
{

namespace
{
// Walks submenus too, so a nested item still maps to its top-level menu. Id 0 is skipped because
// the toolkit uses it for entries that return no choice. If an id occurs twice, the later menu
// wins.
void collect_ids(const juce::PopupMenu &menu, int index, std::map<int, int> &into)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (const int id = it.getItem().itemID; id != 0)
            into[id] = index;
}
} // namespace

const juce::String &OverflowMenuBarModel::overflowName()
{
    static const juce::String s_name = juce::String::fromUTF8("\xc2\xbb");
    return s_name;
}

OverflowMenuBarModel::OverflowMenuBarModel(juce::MenuBarModel &shared) : m_shared(shared)
{
    m_shared.addListener(this);
}

OverflowMenuBarModel::~OverflowMenuBarModel()
{
    m_shared.removeListener(this);
}

void OverflowMenuBarModel::fit(juce::MenuBarComponent &bar)
{
    // Kept as a safe pointer, so it reads null once the bar is deleted; menuBarItemsChanged()
    // relies on this.
    m_fitted = &bar;
    const juce::StringArray names = m_shared.getMenuBarNames();
    juce::LookAndFeel &lf = bar.getLookAndFeel();
    const int room = bar.getWidth();
    int total = 0;
    for (int i = 0; i < names.size(); i++)
        total += lf.getMenuBarItemWidth(bar, i, names[i]);
    int shown = -1;
    // A bar not laid out yet (no width) shows every menu until it is.
    if (room > 0 && total > room) {
        shown = 0;
        int used = 0;
        // A menu is taken only if the overflow name still fits after it. With room 100, three
        // menus of 40 and an overflow name of 20, the first needs 60 and the second 100, but the
        // third needs 140, so shown ends at 2. A bar too narrow for even one menu ends at 0, with
        // everything in the overflow.
        while (shown < names.size()) {
            const int next = lf.getMenuBarItemWidth(bar, shown, names[shown]);
            if (used + next + lf.getMenuBarItemWidth(bar, shown + 1, overflowName()) > room)
                break;
            used += next;
            shown++;
        }
    }
    if (shown != m_shown) {
        m_shown = shown;
        menuItemsChanged();
    }
}

int OverflowMenuBarModel::shownCount() const
{
    return m_shown < 0 ? m_shared.getMenuBarNames().size() : m_shown;
}

juce::StringArray OverflowMenuBarModel::getMenuBarNames()
{
    juce::StringArray names = m_shared.getMenuBarNames();
    // The shared list can shrink before the next fit(); a split at or past its end then counts as
    // no split.
    if (m_shown < 0 || m_shown >= names.size())
        return names;
    names.removeRange(m_shown, names.size() - m_shown);
    names.add(overflowName());
    return names;
}

juce::PopupMenu OverflowMenuBarModel::getMenuForIndex(int index, const juce::String &name)
{
    const juce::StringArray names = m_shared.getMenuBarNames();
    if (m_shown < 0 || m_shown >= names.size() || index < m_shown)
        return m_shared.getMenuForIndex(index, name);
    juce::PopupMenu overflow;
    m_overflowed.clear();
    for (int i = m_shown; i < names.size(); i++) {
        juce::PopupMenu menu = m_shared.getMenuForIndex(i, names[i]);
        collect_ids(menu, i, m_overflowed);
        overflow.addSubMenu(names[i], menu);
    }
    return overflow;
}

void OverflowMenuBarModel::menuItemSelected(int itemId, int index)
{
    // Here index is a position in the bar, not in the shared model. With m_shown 2, an item
    // collected from shared menu 4 arrives as index 2 and leaves as 4; an id not in the map falls
    // back to the first overflowed menu.
    if (m_shown >= 0 && index >= m_shown) {
        auto it = m_overflowed.find(itemId);
        index = it == m_overflowed.end() ? m_shown : it->second;
    }
    auto *top = m_fitted ? dynamic_cast<juce::TopLevelWindow *>(m_fitted->getTopLevelComponent()) : nullptr;
    if (auto *model = dynamic_cast<KivMenuModel *>(&m_shared); model && top) {
        t_object *window = jwind_fromwindow(top);
        // A window of its own making (an inspector, Preferences) has no
        // window object for Close to reach: it closes as by its close
        // button, never the document window that is active behind it. Its
        // bar (this model) goes with it, so the close comes after.
        const t_jmenuitem *item = jmenuitem_fromid(itemId);
        if (!window && item && item->command && item->command->target == gensym("window") &&
            item->command->name == gensym("close")) {
            if (auto *closable = dynamic_cast<juce::DocumentWindow *>(top))
                juce::MessageManager::callAsync(
                    [w = juce::Component::SafePointer<juce::DocumentWindow>(closable)] {
                        if (w)
                            w->closeButtonPressed();
                    });
            return;
        }
        model->menuItemSelectedIn(itemId, window);
        return;
    }
    m_shared.menuItemSelected(itemId, index);
}

void OverflowMenuBarModel::menuBarActivated(bool isActive)
{
    m_shared.menuBarActivated(isActive);
}

void OverflowMenuBarModel::menuBarItemsChanged(juce::MenuBarModel *)
{
    // The names may have changed width: split again, which tells the bar.
    const int was = m_shown;
    if (m_fitted != nullptr)
        fit(*m_fitted.getComponent());
    // fit() has already told the bar if the split moved. An unchanged split can still hide new
    // names or items, so the bar is told here instead.
    if (m_shown == was)
        menuItemsChanged();
}

void OverflowMenuBarModel::menuCommandInvoked(juce::MenuBarModel *,
                                              const juce::ApplicationCommandTarget::InvocationInfo &)
{
}

} // namespace kiv
