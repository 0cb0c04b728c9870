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
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherTabbedComponent.h"
#include "patcher/frame/frame_seams.h"

namespace
{

using kivtest::tabitem_new;

// Builds a PatcherTabbedComponent from hand-made tab items and checks which views it makes, keeps
// and frees, which tab is current and what its menus send. The fixture loads a root patcher with
// two subpatchers from text and hangs a list of tab items on it; a test then makes the component
// and calls updateTabs, which reads that list. Tab 0 shows the fixture's own view, so it adds
// nothing to the count of views. The menu tests load an interface definition first, since the
// documentation menu is filled from it.
std::string subpatcher_box(const char *id, const char *name, int x)
{
    // One box of the document: a newobj with the text "p one", say, and an empty patcher embedded
    // in it. The name and id go into the text unescaped, so they must not contain quotes, and the
    // caller puts the commas between boxes.
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p ") + name +
           "\", \"id\" : \"" + id + "\", \"patching_rect\" : [ " + std::to_string(x) +
           ", 40.0, 60.0, 22.0 ], \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 300, 200 ], "
           "\"boxes\" : [ ], \"lines\" : [ ] } } }";
}

// Holds what the tabs are built from and owns the items. The list on the patcher only refers to
// them, so an item can leave the list and still be there to free.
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
            // The index starts at 0 again for each box, so each call asks for that box's first
            // subpatcher.
            long index = 0;
            subpatchers.push_back(
                static_cast<t_object *>(object_subpatcher(jbox_get_object(box), &index, nullptr)));
            ASSERT_TRUE(subpatchers.back());
        }
        // A failed assertion in SetUp skips the test's body, but TearDown still runs with whatever
        // was filled so far.
        ASSERT_EQ(subpatchers.size(), 2u);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        list = linklist_new();
        // Without this flag the list would free its items, and TearDown would then free them a
        // second time.
        linklist_flags(list, CONTAINER_FLAG_REF);
        reinterpret_cast<t_jpatcher *>(patcher)->tabs = list;
        // The order of these calls is the order of the tabs: the root becomes tab 0, and the
        // subpatcher at index n becomes tab n + 1.
        add(tabitem_new("tabbed (root)", patcher));
        add(tabitem_new("one", subpatchers[0]));
        add(tabitem_new("two", subpatchers[1]));
    }
    void TearDown() override
    {
        // The component goes first because it uses views of the patchers and their items. The
        // items come last, also those a test has taken off the list.
        tabs.reset();
        object_free(patcher);
        for (t_object *i : items)
            object_free(i);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    // Records the item for TearDown and puts it at the end of the list. Tabs that are already
    // built do not show it until the next updateTabs.
    t_object *add(t_object *item)
    {
        items.push_back(item);
        linklist_append(list, item);
        return item;
    }
    // Takes the item off the list without freeing it; it stays in `items`, so TearDown still frees
    // it.
    void remove(t_object *item) { linklist_chuckobject(list, item); }
    // Reads the titles from the component and not from the list, so `tabs` has to be built first.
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
    // Counted after the component is made but before its first update, so the difference is what
    // updateTabs itself creates: one view for each of the two subpatchers.
    const long before = patcherview_instances();
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one", "two"}));
    EXPECT_EQ(patcherview_instances(), before + 2) << "the root tab makes no view";
    EXPECT_EQ(tabs->getPatcherviewForTab(0), view);
    for (int i = 0; i < 3; i++) {
        t_object *v = tabs->getPatcherviewForTab(i);
        ASSERT_TRUE(v) << i;
        // Tab 1 belongs to subpatchers[0] and tab 2 to subpatchers[1], hence the minus one.
        EXPECT_EQ(patcherview_get_patcher(v), i == 0 ? patcher : subpatchers[size_t(i) - 1]);
        EXPECT_EQ(tabs->getTabContentComponent(i), kivframe::viewComponent(v)) << i;
        EXPECT_TRUE(tabs->getTabContentComponent(i)) << i;
        EXPECT_EQ(tabs->getIndexForPatcherview(v), i);
    }
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ(tabs->getTabbedButtonBar().getTabBackgroundColour(1), juce::Colours::white);
    // With three tabs the last index is 2, so 3 is the first without a view. The reverse lookup
    // answers -1 where no tab fits.
    EXPECT_EQ(tabs->getPatcherviewForTab(3), nullptr);
    EXPECT_EQ(tabs->getIndexForPatcherview(nullptr), -1);
}

TEST_F(Tabs, MakingATabCurrentActivatesItsViewAndTellsTheMainViewsClients)
{
    std::vector<std::string> log;
    t_object *client = kivtest::recorder_new(log);
    // Attached before the component exists, so that the log takes in what the first update causes.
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
    // The notification carries the view that is now current as its data, here the main view for
    // tab 0.
    EXPECT_EQ(reinterpret_cast<kivtest::Recorder *>(client)->lastData, view);
    EXPECT_EQ(object_attr_getlong(view, gensym("active")), 1);
    log.clear();
    tabs->setCurrentTabIndex(2);
    // The client is attached to the main view only, yet it hears of a switch to another tab's
    // view. Comparing the whole log also shows that the switch reports no changed attribute of the
    // main view.
    EXPECT_EQ(log, std::vector<std::string>{"notify activetabviewchanged"});
    EXPECT_EQ(reinterpret_cast<kivtest::Recorder *>(client)->lastData, tabs->getPatcherviewForTab(2));
    EXPECT_EQ(object_attr_getlong(tabs->getPatcherviewForTab(2), gensym("active")), 1);
    EXPECT_EQ(tabs->getTabbedButtonBar().getCurrentTabIndex(), 2);
    EXPECT_EQ(tabs->getTabContentComponent(2)->getParentComponent(), tabs.get())
        << "the tab's canvas is shown";
    // The client is detached while both objects are alive, so the view does not notify a freed
    // object later.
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
    // The last tab is made current so that a rebuild that fell back to tab 0 would be noticed.
    tabs->setCurrentTabIndex(2);
    tabs->updateTabs();
    // The list has not changed, so the same view pointers must come back; new views would lose the
    // state of the old ones.
    EXPECT_EQ(tabs->getPatcherviewForTab(1), one);
    EXPECT_EQ(tabs->getPatcherviewForTab(2), two);
    EXPECT_EQ(tabs->getCurrentTabPatcherview(), two) << "the current view stays current";

    // Removing the current tab's item frees its view; tab 0 becomes current.
    const long before = patcherview_instances();
    remove(items[2]);
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one"}));
    // One view fewer: that of "two", which was also the current one. The view of "one" keeps its
    // pointer, as checked below.
    EXPECT_EQ(patcherview_instances(), before - 1);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ(tabs->getPatcherviewForTab(1), one);
}

TEST_F(Tabs, ItemsWhosePatcherIsMissingAreLeftOut)
{
    // A document saved with tabs whose subpatchers did not load.
    add(tabitem_new("lost", nullptr));
    // This item's patcher is not null but a view, so a test for null alone would let it through.
    add(tabitem_new("not a patcher", view));
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->updateTabs();
    EXPECT_EQ(titles(), (std::vector<std::string>{"tabbed (root)", "one", "two"}));

    // A view without a patcher builds nothing.
    std::vector<std::string> log;
    t_object *bare = kivtest::recorder_new(log);
    {
        // The inner block destroys the component before the object it was given as its view is
        // freed.
        PatcherTabbedComponent none(bare);
        none.updateTabs();
        EXPECT_EQ(none.getNumTabs(), 0);
    }
    object_free(bare);
}

TEST_F(Tabs, TheDocumentationTabNeverBecomesCurrent)
{
    // The title "?" is what makes this the documentation tab; its patcher is the same one that tab
    // 1 shows.
    add(tabitem_new("?", subpatchers[0]));
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    ASSERT_EQ(tabs->getNumTabs(), 4);
    // Starting from tab 1 keeps "unchanged" apart from a fall back to tab 0.
    tabs->setCurrentTabIndex(1);
    juce::TabBarButton *doc = tabs->getTabbedButtonBar().getTabButton(3);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->getTriggeredOnMouseDown());
    EXPECT_FALSE(tabs->getTabbedButtonBar().getTabButton(1)->getTriggeredOnMouseDown());
    doc->triggerClick();
    // triggerClick only posts the click, so the message loop has to run before it takes effect.
    // Without this wait the next check would pass with the click still pending.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1);
    // An ordinary tab gets the same click and the same wait, which shows that the wait is long
    // enough for a click to change the tab.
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
    // The definition has to be loaded before the menu is filled; a result of 0 means it was
    // accepted.
    ASSERT_EQ(jmenu_interface_fromtext(definition, "tabs test"), 0);
    juce::PopupMenu menu;
    std::vector<std::string> log;
    t_object *target = kivtest::recorder_new(log);
    // Both menu functions are static and take the target object and the tab's title, so no tabbed
    // component is needed here.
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
    // 3 and 1 are the two commands. 2 is the place of the separator, 0 is a menu closed without a
    // choice and 4 lies past the end; these three must send nothing.
    for (int id : {3, 2, 0, 4, 1})
        PatcherTabbedComponent::tabmenu_result(target, "?", id);
    // A command without a "message" of its own sends its name, so the log has "tab_close" and not
    // the label.
    EXPECT_EQ(log, (std::vector<std::string>{"tab_close", "tab_rename"}));
    object_free(target);
}

// A documentation entry as a view enumerates them, counting its frees.
struct DocEntry {
    t_object ob;
    t_symbol *name, *displayname, *kind, *description;
};
// The count only goes up and is never reset. The numbers checked below hold because one test alone
// makes these entries.
int s_entriesFreed = 0;
// Points to a vector of the running test. It has to be set before an entry is chosen, since the
// "tabtest_open" method writes through it.
std::vector<std::string> *s_opened = nullptr;

// Makes the class on the first call and returns the same one afterwards. Its free method does
// nothing but count, which lets the test see when the menu lets go of its entries.
t_kivclass *doc_entry_class()
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("tabtestentry", nullptr, kivtest::as_method(+[](DocEntry *) { s_entriesFreed++; }),
                      sizeof(DocEntry), nullptr, A_CANT, 0);
        // Each field is also an attribute of the same name, so an entry can be read by name
        // without knowledge of this struct.
        for (auto [name, offset] : {std::pair{"name", offsetof(DocEntry, name)},
                                    std::pair{"displayname", offsetof(DocEntry, displayname)},
                                    std::pair{"kind", offsetof(DocEntry, kind)},
                                    std::pair{"description", offsetof(DocEntry, description)}})
            class_addattr(c, attr_offset_new(name, gensym("symbol"), 0, nullptr, nullptr, long(offset)));
        class_register(gensym("nobox"), c);
    }
    return c;
}

// A view that enumerates three entries under a header ("tabtest_enum") and
// hears the one chosen ("tabtest_open").
t_object *enumerating_view()
{
    // The class is made once, while each call allocates a new object that the caller has to free.
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("tabtestview", nullptr, nullptr, sizeof(t_object), nullptr, A_CANT, 0);
        // Answers through its two out parameters. The list and its entries are new on each call
        // and are left to the caller; this view keeps no pointer to them.
        class_addmethod(c, kivtest::as_method(+[](t_object *, t_symbol **header, t_linklist **entries) {
                            *header = gensym("See Also");
                            *entries = linklist_new();
                            // The columns are name, displayname, kind and description, where an
                            // empty string counts as not given. The three rows cover the three
                            // forms of a line: only a name, an object with a description, and
                            // another kind with a description.
                            const char *rows[][4] = {{"metro", "", "object", ""},
                                                     {"print", "print box", "object", "posts messages"},
                                                     {"lesson1", "", "tutorial", "First steps"}};
                            for (auto &r : rows) {
                                auto *e = static_cast<DocEntry *>(object_alloc(doc_entry_class()));
                                e->name = gensym(r[0]);
                                e->displayname = gensym(r[1]);
                                e->kind = gensym(r[2]);
                                e->description = gensym(r[3]);
                                linklist_append(*entries, e);
                            }
                        }),
                        "tabtest_enum", A_CANT, 0);
        // The chosen entry arrives as the first atom. Its name is logged, or "none" if the message
        // came without an object.
        class_addmethod(c, kivtest::as_method(+[](t_object *, t_symbol *, long argc, t_atom *argv) {
                            auto *e = argc > 0 ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
                            s_opened->push_back(e ? object_attr_getsym(e, gensym("name"))->name : "none");
                        }),
                        "tabtest_open", A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    return static_cast<t_object *>(object_alloc(c));
}

// Lines whose command names an enumeration message list the entries the
// view answers, under its header: a name alone, an object's name and
// description, else the description; a chosen entry goes back with the
// command's message. The entries live until the menu is filled again.
TEST_F(Tabs, TheDocumentationMenuListsTheEntriesTheViewEnumerates)
{
    // The second command names both messages: "enummsg" asks the view for the entries, and
    // "message" is what a chosen entry is sent back with.
    const char *definition = R"({ "interface" : { "commands" : [
        { "name" : "tab_rename", "label" : "Rename Tab", "target" : "owner" },
        { "name" : "tab_refs", "label" : "References", "message" : "tabtest_open", "enummsg" : "tabtest_enum" } ],
        "menus" : [ { "name" : "tab_actionmenu", "label" : "Tab", "items" : [ "tab_rename", "-", "tab_refs" ] } ] } })";
    ASSERT_EQ(jmenu_interface_fromtext(definition, "tabs test"), 0);
    std::vector<std::string> opened;
    // Set before any entry can be chosen, because the view's method logs through this pointer.
    s_opened = &opened;
    t_object *target = enumerating_view();
    juce::PopupMenu menu;
    PatcherTabbedComponent::tabmenu_popup(target, "?", menu);
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        lines.push_back(it.getItem().isSeparator
                            ? "-"
                            : std::to_string(it.getItem().itemID) + " " + it.getItem().text.toStdString());
    // Each line takes a number: the command 1, the separator 2, the header 3 and the entries 4 to
    // 6. The separator and the header have no id of their own, so the header reads 0. The second
    // blank after the 5 belongs to the item's text.
    EXPECT_EQ(lines, (std::vector<std::string>{"1 Rename Tab", "-", "0 See Also", "4 metro",
                                               "5  print box - posts messages", "6 First steps"}));
    // An entry shows the icon of its kind where the kind has one (objects
    // do; the tutorial's kind has no icon file); the commands none.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator && !it.getItem().isSectionHeader)
            EXPECT_EQ(it.getItem().image != nullptr, it.getItem().itemID == 4 || it.getItem().itemID == 5)
                << it.getItem().text;
    // 5 and 6 are entries, and 3 is the place of the header. The view gets the entry itself, so
    // the log has the name "lesson1" although its line reads "First steps".
    for (int id : {5, 3, 6})
        PatcherTabbedComponent::tabmenu_result(target, "?", id);
    EXPECT_EQ(opened, (std::vector<std::string>{"print", "lesson1"})) << "a header does nothing";
    EXPECT_EQ(s_entriesFreed, 0) << "kept while the menu may be chosen from";
    juce::PopupMenu again;
    // The second fill makes three new entries and frees the three of the first, so the count is 3
    // and not 6.
    PatcherTabbedComponent::tabmenu_popup(target, "?", again);
    EXPECT_EQ(s_entriesFreed, 3) << "the last fill's entries go with the next";
    object_free(target);
}

// Tabs that do not fit the bar are listed in its extras menu: each as an
// item (ticked when current) that makes it current, the documentation tab
// as a submenu filled through the view.
TEST_F(Tabs, TheHiddenTabsMenuListsTheTabsThatDoNotFit)
{
    const char *definition = R"({ "interface" : { "commands" : [
        { "name" : "tab_rename", "label" : "Rename Tab", "target" : "owner" } ],
        "menus" : [ { "name" : "tab_actionmenu", "label" : "Tab", "items" : [ "tab_rename" ] } ] } })";
    ASSERT_EQ(jmenu_interface_fromtext(definition, "tabs test"), 0);
    // These become tabs 3, 4 and 5, with the documentation tab last. All three can use the same
    // subpatcher, as only their titles matter here.
    for (const char *name : {"a rather long tab title", "another long tab title", "?"})
        add(tabitem_new(name, subpatchers[0]));
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    // Narrow on purpose, so that the bar cannot show six tabs.
    tabs->setSize(260, 300);
    tabs->updateTabs();
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    std::vector<int> hidden;
    // The bar makes the buttons it has no room for invisible. Which tabs these are depends on the
    // width of the text, so the test finds them out instead of fixing their indexes.
    for (int i = 0; i < bar.getNumTabs(); i++)
        if (!bar.getTabButton(i)->isVisible())
            hidden.push_back(i);
    ASSERT_FALSE(hidden.empty()) << "some tabs do not fit";
    ASSERT_EQ(hidden.back(), 5) << "the documentation tab among them";
    // A hidden tab is made current so that one line of the menu has to carry the tick.
    tabs->setCurrentTabIndex(hidden.front());

    std::vector<std::string> lines;
    const juce::PopupMenu menu = tabs->makeHiddenTabsMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.isSeparator)
            lines.push_back("-");
        else if (item.subMenu)
            lines.push_back(item.text.toStdString() + " > " +
                            (item.subMenu->getNumItems() > 0 ? "filled" : "empty"));
        else
            lines.push_back(std::to_string(item.itemID) + (item.isTicked ? " ticked" : ""));
    }
    std::vector<std::string> want;
    // An item's id is 1000 plus the index of its tab, for example 1004 for tab 4. Tab 5, the
    // documentation tab, gets no such item and comes after the separator as a submenu.
    for (int i : hidden)
        if (i != 5)
            want.push_back(std::to_string(1000 + i) + (i == hidden.front() ? " ticked" : ""));
    want.push_back("-");
    want.push_back("Documentation > filled");
    EXPECT_EQ(lines, want);
    // hidden.back() is 5, so the id is 1004 and tab 4 becomes current. The id 1040 below stands
    // for a tab 40, which does not exist, and leaves tab 4 current.
    tabs->hiddenTabsMenuChosen(1000 + hidden.back() - 1);
    EXPECT_EQ(tabs->getCurrentTabIndex(), hidden.back() - 1);
    tabs->hiddenTabsMenuChosen(1000 + 40);
    EXPECT_EQ(tabs->getCurrentTabIndex(), hidden.back() - 1) << "no such tab";
}

TEST_F(Tabs, EachTabRemembersItsFocusAndTheRootOptionIsAnUndoableEdit)
{
    tabs = std::make_unique<PatcherTabbedComponent>(view);
    tabs->setSize(600, 400);
    tabs->updateTabs();
    tabs->setCurrentTabIndex(1);
    juce::Component *content = tabs->getTabContentComponent(1);
    ASSERT_TRUE(content && content->getNumChildComponents() > 0);
    // Any component inside the tab's canvas will do; its first child stands in for the one with
    // the focus.
    juce::Component *inside = content->getChildComponent(0);
    // The callback is called directly, because without a display no component really gets the
    // focus.
    tabs->globalFocusChanged(inside);
    // Tab 1 is still current, so this component of tab 2 must neither replace what tab 1 remembers
    // nor be stored for tab 2.
    tabs->globalFocusChanged(tabs->getTabContentComponent(2));
    EXPECT_EQ(tabs->getRememberedFocus(1), inside) << "a component outside the current tab is not remembered";
    EXPECT_EQ(tabs->getRememberedFocus(2), nullptr);

    // The option starts on, and each pass turns it over: from 1 to 0, then from 0 to 1. It is
    // therefore on again after the loop.
    for (const long was : {1L, 0L}) {
        ASSERT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), was);
        // The menu is made anew in each pass, since its tick shows the option as it was when the
        // menu was made.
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
    // The undo goes through the patcher's controller, and 0 means it succeeded. It takes back only
    // the last choice: the option goes from 0 to 1, and the two changes made in the loop stay.
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("showrootpatcherontab")), 1);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
