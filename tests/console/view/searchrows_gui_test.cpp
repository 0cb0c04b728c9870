// The console window's search rows on a real display: a new row reads
// "Class is Any" and filters nothing; a class or an object chosen from its
// menus filters the list, a new criterion resets the value to Any; rows
// stack 30 high above the list, and deleting one moves those below it up.
#include "console/kivwindow.h"
#include "console/view/EventViewerComponent.h"
#include "console/view/EventViewerModel.h"
#include "console/view/kivviewerbox.h"
#include "console/view/kivwindowcontroller.h"
#include "console/view/searchrow.h"
#include "tests/model/objbox_fixture.h"
#include "support/gui_fixtures.h"

#include "kiv_jwind.h"

#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Looks the class up before making it, because SetUp runs for each test and asks for the same
// names again. The object is a bare t_object header, which the caller frees with object_free.
t_object *poster(const char *classname)
{
    t_kivclass *c = class_findbyname(sym("nobox"), sym(classname));
    if (!c) {
        c = class_new(classname, nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_register(sym("nobox"), c);
    }
    return static_cast<t_object *>(object_alloc(c));
}

class SearchRows : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The initialiser of a static runs once in the process, so the classes are registered by
        // the first test and found there by the others.
        static bool up = [] {
            objbox::classes_up();
            windows_init();
            kivwindow_initclass();
            kivviewerbox_initclass();
            kivwindowcontroller_initclass();
            return true;
        }();
        (void)up;
        // The tests compare shown() with whole lists, so a line left by an earlier test would make
        // them fail.
        kivwindow_clear(kivwindow_instance());
        ASSERT_TRUE(kivwindowcontroller_showstandalone());
        controller = kivwindowcontroller_standalone();
        // A fatal failure here leaves SetUp at once: the test's body is skipped, but TearDown
        // still runs.
        ASSERT_TRUE(controller && controller->list);
        first = poster("srtest_first");
        second = poster("srtest_second");
        // The expected lists follow from these four posts: the first sender has "one" and "three",
        // the second has "two", and "plain" has no sender, so no choice of a class or an object
        // lets it through.
        post("one", first);
        post("two", second);
        post("three", first);
        post("plain", nullptr);
        kivtest::pump(200);
    }
    void TearDown() override
    {
        // The controller goes before the two objects, because a row can have one of them as its
        // value.
        kivwindowcontroller_shutdown();
        object_free(first);
        object_free(second);
    }

    void post(const char *text, t_object *from)
    {
        // kivwindow_poststring takes a writable buffer, so the constant text is copied first.
        std::string t = text;
        kivwindow_poststring(kivwindow_instance(), from, 0, POST_FLAGS_LINE, t.data());
        // Calls the queue's functions by hand: the first until it returns nothing above zero, then
        // the other once.
        while (kivwindow_qfn(kivwindow_instance()) > 0) {
        }
        kivwindow_pvqfn(kivwindow_instance());
    }
    // Takes the row count from the list and the texts from the model behind it, top row first, so
    // a comparison checks the order as well as the choice of lines.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < controller->list->getNumRows(); ++i) {
            juce::String device, name, text;
            controller->viewer->model->getDataForRow(i, device, name, text);
            out.push_back(text.toStdString());
        }
        return out;
    }
    // Index 0 is the top row.
    t_object *row(long i) const { return static_cast<t_object *>(linklist_getindex(controller->searchrows, i)); }
    long rows() const { return long(linklist_getsize(controller->searchrows)); }
    // Returns the new row, or null when the argument is an object that is not one of the
    // controller's rows.
    t_object *insert(t_object *after)
    {
        return static_cast<t_object *>(object_method(&controller->ob, sym("insertsearchrow"), after));
    }
    // The texts leave out Any, which is choice 1 of the menu. The entry at index i is therefore
    // chosen with i + 2: "srtest_first" at index 0 with 2, "srtest_second" at index 1 with 3.
    std::vector<std::string> valueMenu(t_object *r) const
    {
        std::vector<std::string> out;
        for (const SearchValueEntry &e : searchrow_valuemenu(r))
            out.push_back(e.text);
        return out;
    }

    t_kivwindowcontroller *controller = nullptr;
    t_object *first = nullptr, *second = nullptr;
};

const std::vector<std::string> k_all{"one", "two", "three", "plain"};

TEST_F(SearchRows, ANewRowReadsClassIsAnyAndFiltersNothing)
{
    // This message is sent for its effect and its result is not used, so the row is fetched from
    // the controller's list afterwards.
    object_method_typed(&controller->ob, sym("addsearchrow"), 0, nullptr, nullptr);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(searchrow_criteriontext(row(0)), "Class");
    EXPECT_EQ(searchrow_valuetext(row(0)), "Any");
    EXPECT_EQ(shown(), k_all);
    juce::Component *band = searchrow_component(row(0));
    ASSERT_TRUE(band && band->isShowing());
    EXPECT_EQ(band->getBounds(), juce::Rectangle<int>(0, 0, controller->list->getWidth(), 30));
    EXPECT_EQ(controller->list->getY(), 30) << "the list below the row";
    // The parts from the left at 5: criterion 100, "is" after a gap, value,
    // then minus and plus at the right.
    EXPECT_EQ(searchrow_partbounds(row(0), searchpart_criterion).getX(), 5);
    // The plus is placed from the right edge: in a band 400 wide it would end at 395.
    EXPECT_EQ(searchrow_partbounds(row(0), searchpart_plus).getRight(), band->getWidth() - 5);
    EXPECT_EQ(searchrow_partbounds(row(0), searchpart_minus).getWidth(), 14);
}

TEST_F(SearchRows, AChosenClassOrObjectFiltersAndANewCriterionResetsToAny)
{
    t_object *r = insert(nullptr);
    ASSERT_TRUE(r);
    // Four posts make two entries: the sender of two lines is listed once, and the line without a
    // sender adds nothing.
    EXPECT_EQ(valueMenu(r), (std::vector<std::string>{"srtest_first", "srtest_second"}));
    searchrow_choosevalue(r, 2);
    EXPECT_EQ(searchrow_valuetext(r), "srtest_first");
    EXPECT_EQ(shown(), (std::vector<std::string>{"one", "three"}));
    kivtest::save_screenshot(*controller->list->getTopLevelComponent(), ".class");

    searchrow_choosecriterion(r, search_object);
    EXPECT_EQ(searchrow_criteriontext(r), "Object");
    EXPECT_EQ(searchrow_valuetext(r), "Any");
    // The old filter is dropped with the change of criterion itself; no value has to be chosen
    // first.
    EXPECT_EQ(shown(), k_all);
    // Objects without a patcher are "class (in )".
    EXPECT_EQ(valueMenu(r), (std::vector<std::string>{"srtest_first (in )", "srtest_second (in )"}));
    searchrow_choosevalue(r, 3);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"}));
    searchrow_choosevalue(r, 1);
    EXPECT_EQ(shown(), k_all);

    // A stand-alone console's patcher menu has no "(this patcher)".
    searchrow_choosecriterion(r, search_patcher);
    for (const std::string &entry : valueMenu(r))
        EXPECT_EQ(entry.find("(this patcher)"), std::string::npos) << entry;

    // The list's "Filter By This Object" makes a row for that object.
    object_method(&controller->ob, sym("filterbyobject"), second);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(searchrow_criteriontext(row(0)), "Object");
    // The older row is still there but was left at Any when its criterion became the patcher, so
    // the new row alone decides what is shown.
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"}));
}

TEST_F(SearchRows, RowsStackAndADeletedRowLeavesNothingBehind)
{
    t_object *top = insert(nullptr);
    t_object *below = insert(top);
    ASSERT_TRUE(top && below);
    EXPECT_EQ(row(1), below) << "inserted below the row";
    // The argument is a live object, so the refusal rests on its not being a row.
    EXPECT_EQ(insert(reinterpret_cast<t_object *>(first)), nullptr) << "after something that is no row";
    // The row above still reads Any and lets every line through, so the result is the lower row's
    // alone.
    searchrow_choosevalue(below, 3);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"}));
    juce::Component *band = searchrow_component(below);
    // Each row takes 30: the bands start at 0 and 30, and the list at 2 * 30 = 60.
    EXPECT_EQ(band->getY(), 30);
    EXPECT_EQ(controller->list->getY(), 60);
    kivtest::save_screenshot(*controller->list->getTopLevelComponent(), ".two");

    // The parent is reached through the lower row's band, which outlives the deletion, and the
    // count is taken while both bands are in it.
    juce::Component *parent = band->getParentComponent();
    ASSERT_TRUE(parent);
    const int children = parent->getNumChildComponents();
    // object_method returns a pointer, so the integer result is cast back: 0 for a deleted row, -1
    // for something that is not a row.
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(object_method(&controller->ob, sym("deletesearchrow"), top))), 0);
    EXPECT_EQ(parent->getNumChildComponents(), children - 1) << "the deleted row's band is gone";
    EXPECT_EQ(band->getY(), 0) << "the row below moved up by 30";
    EXPECT_EQ(controller->list->getY(), 30);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"})) << "the remaining row still filters";
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(object_method(&controller->ob, sym("deletesearchrow"), top))), -1);

    // The minus deletes later, from the queue.
    searchrow_click(below, searchpart_minus);
    // The row outlives the click until sched_dequeue runs the deletion; after that neither the row
    // nor its band may be used.
    EXPECT_EQ(rows(), 1);
    sched_dequeue();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(shown(), k_all);
    EXPECT_EQ(controller->list->getY(), 0);
}

// A stand-in for a drawer's window view: the patcher of its current tab.
struct TabView {
    // The header has to stay the first member, since the same address is used as a t_object and as
    // a TabView.
    t_object ob;
    t_object *patcher;
};

t_object *tab_view(t_object *patcher)
{
    // The class is registered at the first call and reused, as a drawer's test makes two of these
    // views.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("srtest_tabview", nullptr, nullptr, sizeof(TabView), nullptr, 0);
        // Publishes the field under the name "patcher", so that it can be read as an attribute
        // without knowing the struct.
        class_addattr(k, attr_offset_new("patcher", sym("object"), 0, nullptr, nullptr, offsetof(TabView, patcher)));
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *v = static_cast<TabView *>(object_alloc(c));
    v->patcher = patcher;
    return &v->ob;
}

// In a drawer's console a row set to "(this patcher)" names the patcher of
// the window's current tab, and follows it when the window tells of a new
// tab; when the window goes, the row reads Any again.
TEST_F(SearchRows, ADrawerConsolesThisPatcherFollowsTheWindowsTab)
{
    auto *drawer = static_cast<t_kivwindowcontroller *>(
        object_new(sym("nobox"), sym("kivwindowcontroller"), reinterpret_cast<void *>(1)));
    ASSERT_TRUE(drawer);
    t_object *a = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    t_object *b = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    // This local second hides the fixture's object of the same name, so the object_free(second)
    // below frees the view and TearDown still frees the sender.
    t_object *window = tab_view(a), *second = tab_view(b);
    object_method(&drawer->ob, sym("settabview"), window);
    EXPECT_EQ(drawer->rootpatcher, a);

    auto *r = static_cast<t_object *>(object_method(&drawer->ob, sym("insertsearchrow"), nullptr));
    ASSERT_TRUE(r);
    searchrow_choosecriterion(r, search_patcher);
    ASSERT_FALSE(valueMenu(r).empty());
    EXPECT_NE(valueMenu(r)[0].find("(this patcher)"), std::string::npos) << valueMenu(r)[0];
    // Choice 2 is the menu's first entry, the one just checked to be "(this patcher)".
    searchrow_choosevalue(r, 2);
    ASSERT_TRUE(searchrow_thispatcher(r));
    EXPECT_EQ(searchrow_value(r).value.w_obj, a);

    // The old view sends the notice and the new one travels as its data; the row's value changes
    // from a to b without being chosen again.
    object_notify(window, sym("activetabviewchanged"), second);
    EXPECT_EQ(drawer->rootpatcher, b);
    EXPECT_EQ(searchrow_value(r).value.w_obj, b) << "the row follows the tab";

    // The view given to settabview is the one freed, while the later tab's view still exists;
    // losing the first is enough to clear the patcher.
    object_free(window);
    EXPECT_EQ(drawer->rootpatcher, nullptr);
    EXPECT_EQ(searchrow_valuetext(r), "Any") << "no tab, no patcher of its own";
    // A stand-alone console has no tabs to follow.
    object_method(&controller->ob, sym("settabview"), second);
    EXPECT_EQ(controller->rootpatcher, nullptr);
    object_free(drawer);
    object_free(second);
    object_free(a);
    object_free(b);
}

} // namespace
