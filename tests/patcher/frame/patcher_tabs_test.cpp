// The patcher tabs without a display: tabs built from the tab items of a
// patcher with tab subpatchers (the root tab shows the main view itself,
// each other one a view made for it), rebuilding that keeps views and
// frees those of removed items, items whose patcher is missing left out,
// the documentation tab that never becomes current, its menu from the
// interface definition, and the focus each tab remembers.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_linklist.h"
#include "kiv_registry.h"
#include "kiv_undo.h"
#include "patcher/frame/PatcherTabbedComponent.h"
#include "patcher/frame/frame_seams.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"

namespace
{

using kivtest::tabitem_new;

std::string subpatcher_box(const char *id, const char *name, int x)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p ") + name +
           "\", \"id\" : \"" + id + "\", \"patching_rect\" : [ " + std::to_string(x) +
           ", 40.0, 60.0, 22.0 ], \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 300, 200 ], "
           "\"boxes\" : [ ], \"lines\" : [ ] } } }";
}

class Tabs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 50, 50, 600, 400 ], "
                                 "\"boxes\" : [ " +
                                 subpatcher_box("obj-1", "one", 40) + ", " +
                                 subpatcher_box("obj-2", "two", 200) + " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("tabbed.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        for (t_object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
            long index = 0;
            subpatchers.push_back(
                static_cast<t_object *>(object_subpatcher(jbox_get_object(box), &index, nullptr)));
            ASSERT_TRUE(subpatchers.back());
        }
        ASSERT_EQ(subpatchers.size(), 2u);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        list = linklist_new();
        linklist_flags(list, CONTAINER_FLAG_REF);
        reinterpret_cast<t_jpatcher *>(patcher)->tabs = list;
        add(tabitem_new("tabbed (root)", patcher));
        add(tabitem_new("one", subpatchers[0]));
        add(tabitem_new("two", subpatchers[1]));
    }
    void TearDown() override
    {
        tabs.reset();
        object_free(patcher);
        for (t_object *i : items)
            object_free(i);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    t_object *add(t_object *item)
    {
        items.push_back(item);
        linklist_append(list, item);
        return item;
    }
    void remove(t_object *item) { linklist_chuckobject(list, item); }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < tabs->getNumTabs(); i++)
            out.push_back(tabs->getTabNames()[i].toStdString());
        return out;
    }
    t_object *patcher = nullptr;
    t_object *view = nullptr;
    t_linklist *list = nullptr;
    std::vector<t_object *> subpatchers, items;
    std::unique_ptr<PatcherTabbedComponent> tabs;
};

TEST_F(Tabs, EachTabItemShowsTheCanvasOfAViewOfItsPatcher)
{
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    EXPECT_EQ(tabs->getTabBarDepth(), 26);
    const long before = patcherview_instances();
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one", "two"}));
    EXPECT_EQ(patcherview_instances(), before + 2) << "the root tab makes no view";
    EXPECT_EQ(tabs->getPatcherviewForTab(0), view);
    for (int i = 0; i < 3; i++) {
        t_object *v = tabs->getPatcherviewForTab(i);
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(patcherview_get_patcher(v), i == 0 ? patcher : subpatchers[size_t(i) - 1]);
        EXPECT_EQ(tabs->getTabContentComponent(i), kivframe::viewComponent(v)) << i;
        EXPECT_TRUE(tabs->getTabContentComponent(i)) << i;
        EXPECT_EQ(tabs->getIndexForPatcherview(v), i);
    }
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ(tabs->getTabbedButtonBar().getTabBackgroundColour(1), juce::Colours::white);
    EXPECT_EQ(tabs->getPatcherviewForTab(3), nullptr);
    EXPECT_EQ(tabs->getIndexForPatcherview(nullptr), -1);
}

TEST_F(Tabs, MakingATabCurrentActivatesItsViewAndTellsTheMainViewsClients)
{
    std::vector<std::string> log;
    t_object *client = kivtest::recorder_new(log);
    object_attach_byptr(client, view);
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    // Once, after the rebuild: the main view is activated (its "active"
    // changes; laying out the tab may change its visible rectangle too),
    // then its clients hear which view is current.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "notify activetabviewchanged"), 1);
    EXPECT_EQ(log.back(), "notify activetabviewchanged");
    EXPECT_EQ(log.front(), "notify attr_modified");
    EXPECT_EQ(reinterpret_cast<kivtest::Recorder *>(client)->lastData, view);
    EXPECT_EQ(object_attr_getlong(view, gensym("active")), 1);
    log.clear();
    tabs->setCurrentTabIndex(2);
    EXPECT_EQ(log, std::vector<std::string>{"notify activetabviewchanged"});
    EXPECT_EQ(reinterpret_cast<kivtest::Recorder *>(client)->lastData, tabs->getPatcherviewForTab(2));
    EXPECT_EQ(object_attr_getlong(tabs->getPatcherviewForTab(2), gensym("active")), 1);
    EXPECT_EQ(tabs->getTabbedButtonBar().getCurrentTabIndex(), 2);
    EXPECT_EQ(tabs->getTabContentComponent(2)->getParentComponent(), tabs.get())
        << "the tab's canvas is shown";
    object_detach_byptr(client, view);
    object_free(client);
}

TEST_F(Tabs, RebuildingKeepsViewsAndFreesThoseOfRemovedItems)
{
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    t_object *one = tabs->getPatcherviewForTab(1);
    t_object *two = tabs->getPatcherviewForTab(2);
    tabs->setCurrentTabIndex(2);
    tabs->updateTabs();
    EXPECT_EQ(tabs->getPatcherviewForTab(1), one);
    EXPECT_EQ(tabs->getPatcherviewForTab(2), two);
    EXPECT_EQ(tabs->getCurrentTabPatcherview(), two) << "the current view stays current";

    // Removing the current tab's item frees its view; tab 0 becomes current.
    const long before = patcherview_instances();
    remove(items[2]);
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one"}));
    EXPECT_EQ(patcherview_instances(), before - 1);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ(tabs->getPatcherviewForTab(1), one);
}

TEST_F(Tabs, ItemsWhosePatcherIsMissingAreLeftOut)
{
    // A document saved with tabs whose subpatchers did not load.
    add(tabitem_new("lost", nullptr));
    add(tabitem_new("not a patcher", view));
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one", "two"}));

    // A view without a patcher builds nothing.
    std::vector<std::string> log;
    t_object *bare = kivtest::recorder_new(log);
    {
        PatcherTabbedComponent none(bare);
        none.updateTabs();
        EXPECT_EQ(none.getNumTabs(), 0);
    }
    object_free(bare);
}

TEST_F(Tabs, TheDocumentationTabNeverBecomesCurrent)
{
    add(tabitem_new("?", subpatchers[0]));
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    ASSERT_EQ(tabs->getNumTabs(), 4);
    tabs->setCurrentTabIndex(1);
    juce::TabBarButton *doc = tabs->getTabbedButtonBar().getTabButton(3);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->getTriggeredOnMouseDown());
    EXPECT_FALSE(tabs->getTabbedButtonBar().getTabButton(1)->getTriggeredOnMouseDown());
    doc->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1);
    tabs->getTabbedButtonBar().getTabButton(2)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 2) << "other tabs become current when clicked";
}

TEST_F(Tabs, TheDocumentationMenuComesFromTheInterfaceAndSendsItsCommands)
{
    const char *definition = R"({ "interface" : { "commands" : [
        { "name" : "tab_rename", "label" : "Rename Tab", "target" : "owner" },
        { "name" : "tab_close", "label" : "Close Tab", "target" : "owner" } ],
        "menus" : [ { "name" : "tab_actionmenu", "label" : "Tab", "items" : [ "tab_rename", "-", "tab_close" ] } ] } })";
    ASSERT_EQ(jmenu_interface_fromtext(definition, "tabs test"), 0);
    juce::PopupMenu menu;
    std::vector<std::string> log;
    t_object *target = kivtest::recorder_new(log);
    PatcherTabbedComponent::tabmenu_popup(target, "?", menu);
    std::vector<std::string> labels;
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        labels.push_back(it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
        ids.push_back(it.getItem().itemID);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Rename Tab", "-", "Close Tab"}));
    // Ids count the separator.
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 3}));
    for (int id : {3, 2, 0, 4, 1})
        PatcherTabbedComponent::tabmenu_result(target, "?", id);
    EXPECT_EQ(log, (std::vector<std::string>{"tab_close", "tab_rename"}));
    object_free(target);
}

TEST_F(Tabs, EachTabRemembersItsFocusAndTheRootOptionIsAnUndoableEdit)
{
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    tabs->setCurrentTabIndex(1);
    juce::Component *content = tabs->getTabContentComponent(1);
    ASSERT_TRUE(content && content->getNumChildComponents() > 0);
    juce::Component *inside = content->getChildComponent(0);
    tabs->globalFocusChanged(inside);
    tabs->globalFocusChanged(tabs->getTabContentComponent(2));
    EXPECT_EQ(tabs->getRememberedFocus(1), inside) << "a component outside the current tab is not remembered";
    EXPECT_EQ(tabs->getRememberedFocus(2), nullptr);

    for (const long was : {1L, 0L}) {
        ASSERT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), was);
        const juce::PopupMenu menu = tabs->makeRootPatcherMenu();
        juce::PopupMenu::MenuItemIterator it(menu);
        ASSERT_TRUE(it.next());
        EXPECT_EQ(it.getItem().text, "Show Root Patcher on Tab");
        EXPECT_EQ(it.getItem().isTicked, was != 0);
        tabs->rootPatcherMenuChosen(1);
        EXPECT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), !was);
    }
    // The choice is an edit: undone, the option is on again.
    tabs->rootPatcherMenuChosen(1);
    ASSERT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), 0);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_TRUE(c);
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), 1);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
