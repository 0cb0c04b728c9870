// The console window's search rows on a real display: a row is eleven boxes
// of the console's patcher; a new one reads "Class is Any" and filters
// nothing; a class or an object chosen from its menus filters the list, a
// new criterion resets the value to Any; rows stack 30 high above the list
// across the view, and deleting one takes its boxes and moves those below
// it up.
#include "kernel/console/kivwindow.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"
#include "console/kivviewerbox.h"
#include "console/kivwindowcontroller.h"
#include "console/searchrow.h"
#include "model/document/jpatcher_paste.h"
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"
#include "tests/model/objbox_fixture.h"

#include "ui/windows/jwind_juce.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"

#include <algorithm>

#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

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
        static bool up = [] {
            objbox::classes_up();
            // The console window is its patcher's view.
            kivtest::view_layer_startup();
            kivwindow_initclass();
            kivviewerbox_initclass();
            kivwindowcontroller_initclass();
            return true;
        }();
        (void)up;
        kivwindow_clear(kivwindow_instance());
        ASSERT_TRUE(kivwindowcontroller_showstandalone());
        controller = kivwindowcontroller_standalone();
        ASSERT_TRUE(controller && controller->patcherview && list());
        first = poster("srtest_first");
        second = poster("srtest_second");
        post("one", first);
        post("two", second);
        post("three", first);
        post("plain", nullptr);
        kivtest::pump(200);
    }
    void TearDown() override
    {
        kivwindowcontroller_shutdown();
        object_free(first);
        object_free(second);
    }

    // The views follow the model's box changes once its notifications are
    // passed on (the program's queue does it between events).
    void settle(t_object *patcher = nullptr)
    {
        jpatcher_flushnotifications(patcher ? patcher : controller->patcher);
        kivtest::pump(50);
    }
    EventViewerComponent *list() const
    {
        return controller->viewer ? controller->viewer->component : nullptr;
    }
    void post(const char *text, t_object *from)
    {
        std::string t = text;
        kivwindow_poststring(kivwindow_instance(), from, 0, POST_FLAGS_LINE, t.data());
        while (kivwindow_qfn(kivwindow_instance()) > 0) {
        }
        kivwindow_pvqfn(kivwindow_instance());
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list()->getNumRows(); ++i) {
            juce::String device, name, text;
            controller->viewer->model->getDataForRow(i, device, name, text);
            out.push_back(text.toStdString());
        }
        return out;
    }
    t_object *row(long i) const { return static_cast<t_object *>(linklist_getindex(controller->searchrows, i)); }
    long rows() const { return long(linklist_getsize(controller->searchrows)); }
    t_object *insert(t_object *after)
    {
        return static_cast<t_object *>(object_method(&controller->ob, sym("insertsearchrow"), after));
    }
    std::vector<std::string> valueMenu(t_object *r) const
    {
        std::vector<std::string> out;
        for (const SearchValueEntry &e : searchrow_valuemenu(r))
            out.push_back(e.text);
        return out;
    }
    // The boxes of a class in the console's patcher.
    std::vector<t_object *> boxesOf(const char *classname) const
    {
        std::vector<t_object *> out;
        for (t_object *b = jpatcher_get_firstobject(controller->patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_kivclass(b) == sym(classname))
                out.push_back(b);
        return out;
    }
    static std::string text(t_object *box)
    {
        t_object *tf = box ? jbox_get_textfield(box) : nullptr;
        const char *t = tf ? static_cast<const char *>(object_method(tf, sym("getptr"))) : nullptr;
        return t ? t : "";
    }
    static t_rect rect(t_object *box)
    {
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    double viewWidth() const
    {
        t_rect v{};
        patcherview_get_rect(controller->patcherview, &v);
        return v.width;
    }
    // The value menu's item of that text, as a user picks it (the classes of
    // earlier tests stay in the console's table).
    void chooseValue(t_object *r, const std::string &entry)
    {
        const std::vector<std::string> menu = valueMenu(r);
        const auto at = std::find(menu.begin(), menu.end(), entry);
        ASSERT_NE(at, menu.end()) << entry;
        searchrow_choosevalue(r, long(at - menu.begin()) + 2);
    }
    // A click on one of a row's screens, as the view hands it to the screen.
    void press(t_object *r, SearchRowBox screen, const char *message)
    {
        t_pt pt{3, 3};
        object_method(r, sym(message), searchrow_box(r, screen), controller->patcherview, &pt, 0L);
    }

    t_kivwindowcontroller *controller = nullptr;
    t_object *first = nullptr, *second = nullptr;
};

const std::vector<std::string> k_all{"one", "two", "three", "plain"};
const std::string k_arrow = "  \xe2\x96\xbe";

TEST_F(SearchRows, ANewRowIsBoxesOfThePatcherReadingClassIsAnyAndFiltersNothing)
{
    const size_t comments = boxesOf("comment").size();
    object_method_typed(&controller->ob, sym("addsearchrow"), 0, nullptr, nullptr);
    ASSERT_EQ(rows(), 1);
    t_object *r = row(0);
    EXPECT_EQ(searchrow_criteriontext(r), "Class");
    EXPECT_EQ(searchrow_valuetext(r), "Any");
    EXPECT_EQ(shown(), k_all);
    EXPECT_EQ(boxesOf("comment").size(), comments + 3);
    for (SearchRowBox b = searchbox_criterionlabel; b < searchbox_count; b = SearchRowBox(b + 1)) {
        SCOPED_TRACE(int(b));
        ASSERT_TRUE(searchrow_box(r, b));
        EXPECT_EQ(jbox_get_patcher(searchrow_box(r, b)), controller->patcher);
    }
    EXPECT_EQ(text(searchrow_box(r, searchbox_criterionlabel)), "Class" + k_arrow);
    EXPECT_EQ(text(searchrow_box(r, searchbox_islabel)), "is");
    EXPECT_EQ(text(searchrow_box(r, searchbox_valuelabel)), "Any" + k_arrow);
    for (SearchRowBox screen :
         {searchbox_criterionscreen, searchbox_valuescreen, searchbox_minusscreen, searchbox_plusscreen})
        EXPECT_EQ(object_attr_getobj(searchrow_box(r, screen), sym("listener")), r);

    // The band across the view, 30 high; the parts from 5 in: criterion 100
    // wide, "is" after a gap, the value, then minus and plus at the right.
    const double w = viewWidth();
    ASSERT_GT(w, 200);
    const t_rect band = rect(searchrow_box(r, searchbox_background));
    EXPECT_EQ(band.y, 0);
    EXPECT_EQ(band.width, w);
    EXPECT_EQ(band.height, 30);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_line)).y, 29);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_line)).height, 1);
    const t_rect criterion = rect(searchrow_box(r, searchbox_criterionlabel));
    EXPECT_EQ(criterion.x, 5);
    EXPECT_EQ(criterion.y, 4);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_criterionscreen)).height, 20);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_criterionscreen)).width, criterion.width);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_islabel)).x, criterion.x + criterion.width + 5);
    const t_rect plus = rect(searchrow_box(r, searchbox_plusscreen));
    EXPECT_EQ(plus.x + plus.width, w - 5);
    EXPECT_EQ(plus.y, 8);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_minusicon)).x, plus.x - 8 - 14);
    // The list below the row.
    EXPECT_EQ(rect(&controller->viewer->b.ob).y, 30);
    settle();
    ASSERT_TRUE(list()->isShowing());
    void *canvas = nullptr;
    object_method(controller->patcherview, sym("patchercomponent"), &canvas);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(list()->getScreenY() - static_cast<juce::Component *>(canvas)->getScreenY(), 30);

    // What the user sees: the band's grey with its darker line, the list
    // below.
    kivtest::pump(200);
    juce::Component *top = list()->getTopLevelComponent();
    ASSERT_TRUE(top);
    const juce::Image shot = kivtest::save_screenshot(*top);
    const juce::Point<int> origin = list()->getScreenPosition() - top->getScreenPosition();
    const juce::Colour fill = shot.getPixelAt(origin.x + 200, origin.y - 15);
    EXPECT_NEAR(fill.getFloatRed(), 0.37f, 0.02f);
    EXPECT_NEAR(fill.getFloatBlue(), 0.39f, 0.02f);
    EXPECT_NEAR(shot.getPixelAt(origin.x + 200, origin.y - 1).getBrightness(), 0.5f, 0.05f);
}

TEST_F(SearchRows, AChosenClassOrObjectFiltersAndANewCriterionResetsToAny)
{
    t_object *r = insert(nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(valueMenu(r), (std::vector<std::string>{"srtest_first", "srtest_second"}));
    searchrow_choosevalue(r, 2);
    EXPECT_EQ(searchrow_valuetext(r), "srtest_first");
    EXPECT_EQ(text(searchrow_box(r, searchbox_valuelabel)), "srtest_first" + k_arrow);
    EXPECT_EQ(shown(), (std::vector<std::string>{"one", "three"}));
    kivtest::save_screenshot(*list()->getTopLevelComponent(), ".class");

    searchrow_choosecriterion(r, search_object);
    EXPECT_EQ(searchrow_criteriontext(r), "Object");
    EXPECT_EQ(text(searchrow_box(r, searchbox_criterionlabel)), "Object" + k_arrow);
    EXPECT_EQ(searchrow_valuetext(r), "Any");
    EXPECT_EQ(text(searchrow_box(r, searchbox_valuelabel)), "Any" + k_arrow);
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

    // A value too wide for its label is cut, marked, and keeps its arrow.
    t_object *wide = poster("srtest_a_class_whose_name_is_far_too_wide_for_the_label");
    post("wide", wide);
    searchrow_choosecriterion(r, search_class);
    searchrow_choosevalue(r, 2);
    EXPECT_EQ(searchrow_valuetext(r), "srtest_a_class_whose_name_is_far_too_wide_for_the_label");
    const std::string cut = text(searchrow_box(r, searchbox_valuelabel));
    EXPECT_EQ(cut.rfind("srtest_", 0), 0u) << cut;
    EXPECT_NE(cut.find("\xe2\x80\xa6" + k_arrow), std::string::npos) << cut;
    EXPECT_LT(cut.size(), std::string("srtest_a_class_whose_name_is_far_too_wide_for_the_label").size());
    EXPECT_EQ(shown(), (std::vector<std::string>{"wide"}));

    // The list's "Filter By This Object" makes a row for that object.
    object_method(&controller->ob, sym("filterbyobject"), second);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(searchrow_criteriontext(row(0)), "Object");
    EXPECT_EQ(shown(), (std::vector<std::string>{}));
    object_method(&controller->ob, sym("deletesearchrow"), r);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"}));
    object_free(wide);
}

TEST_F(SearchRows, RowsStackAndADeletedRowLeavesNoBoxBehind)
{
    const size_t comments = boxesOf("comment").size(), screens = boxesOf("clickscreen").size();
    t_object *top = insert(nullptr);
    ASSERT_TRUE(top);
    // The plus puts a row below its own.
    press(top, searchbox_plusscreen, "clickscreen_mouseup");
    ASSERT_EQ(rows(), 2);
    t_object *below = row(1);
    EXPECT_EQ(insert(reinterpret_cast<t_object *>(first)), nullptr) << "after something that is no row";
    chooseValue(below, "srtest_second");
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"}));
    EXPECT_EQ(rect(searchrow_box(below, searchbox_criterionlabel)).y, 34);
    EXPECT_EQ(rect(searchrow_box(below, searchbox_background)).y, 30);
    EXPECT_EQ(rect(&controller->viewer->b.ob).y, 60);
    EXPECT_EQ(boxesOf("comment").size(), comments + 6);
    settle();
    kivtest::save_screenshot(*list()->getTopLevelComponent(), ".two");

    t_object *toplabel = searchrow_box(top, searchbox_criterionlabel);
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(object_method(&controller->ob, sym("deletesearchrow"), top))), 0);
    const std::vector<t_object *> labels = boxesOf("comment");
    EXPECT_EQ(labels.size(), comments + 3) << "the deleted row's labels are gone";
    EXPECT_EQ(std::find(labels.begin(), labels.end(), toplabel), labels.end());
    EXPECT_EQ(boxesOf("clickscreen").size(), screens + 4);
    EXPECT_EQ(rect(searchrow_box(below, searchbox_criterionlabel)).y, 4) << "the row below moved up by 30";
    EXPECT_EQ(rect(searchrow_box(below, searchbox_line)).y, 29);
    EXPECT_EQ(rect(&controller->viewer->b.ob).y, 30);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two"})) << "the remaining row still filters";
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(object_method(&controller->ob, sym("deletesearchrow"), top))), -1);

    // The minus deletes later, from the queue; a press on it does nothing.
    press(below, searchbox_minusscreen, "clickscreen_mousedown");
    press(below, searchbox_minusscreen, "clickscreen_mouseup");
    EXPECT_EQ(rows(), 1);
    sched_dequeue();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(shown(), k_all);
    EXPECT_EQ(boxesOf("comment").size(), comments);
    EXPECT_EQ(boxesOf("clickscreen").size(), screens);
    EXPECT_EQ(rect(&controller->viewer->b.ob).y, 0);
}

// The window's rectangle is the layout's: a wider window widens every band
// and the list, and the list fills the height below the rows.
TEST_F(SearchRows, TheLayoutFollowsTheViewsRectangle)
{
    t_object *r = insert(nullptr);
    ASSERT_TRUE(r);
    t_object *w = kivwindowcontroller_window(controller);
    kiv::KivTopLevelWindow *window = w ? jwind_getwindow(w) : nullptr;
    ASSERT_TRUE(window);
    window->setContentScreenBounds(window->getContentScreenBounds().withSize(640, 360));
    kivtest::pump(200);
    settle();
    const double width = viewWidth();
    EXPECT_EQ(rect(searchrow_box(r, searchbox_background)).width, width);
    const t_rect plus = rect(searchrow_box(r, searchbox_plusicon));
    EXPECT_EQ(plus.x + plus.width, width - 5);
    t_rect v{};
    patcherview_get_rect(controller->patcherview, &v);
    const t_rect viewer = rect(&controller->viewer->b.ob);
    EXPECT_EQ(viewer.width, width);
    EXPECT_EQ(viewer.y + viewer.height, v.height);
    EXPECT_EQ(list()->getWidth(), juce::roundToInt(width));
}

// A drawer's console hands the drawer its view's canvas: a view without a
// window, whose rows and list follow the size the drawer gives it.
TEST_F(SearchRows, ADrawerConsoleIsAViewWithoutAWindowLaidOutToItsSize)
{
    auto *drawer = static_cast<t_kivwindowcontroller *>(
        object_new(sym("nobox"), sym("kivwindowcontroller"), reinterpret_cast<void *>(1)));
    ASSERT_TRUE(drawer);
    juce::Component *canvas = nullptr;
    object_method(&drawer->ob, sym("getdrawercomponent"), &canvas);
    ASSERT_TRUE(canvas && drawer->patcherview);
    juce::Component *again = nullptr;
    object_method(&drawer->ob, sym("getdrawercomponent"), &again);
    EXPECT_EQ(again, canvas);
    EXPECT_EQ(kivwindowcontroller_window(drawer), nullptr) << "no window of its own";
    EXPECT_EQ(object_attr_getobj(drawer->patcherview, sym("owner")), &drawer->ob);

    juce::Component holder;
    holder.setSize(320, 240);
    holder.addAndMakeVisible(canvas);
    canvas->setBounds(0, 0, 320, 240);
    auto *r = static_cast<t_object *>(object_method(&drawer->ob, sym("insertsearchrow"), nullptr));
    ASSERT_TRUE(r);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_background)).width, 320);
    canvas->setBounds(0, 0, 280, 200);
    settle(drawer->patcher);
    EXPECT_EQ(rect(searchrow_box(r, searchbox_background)).width, 280);
    const t_rect viewer = rect(&drawer->viewer->b.ob);
    EXPECT_EQ(viewer.y, 30);
    EXPECT_EQ(viewer.y + viewer.height, 200);
    ASSERT_TRUE(drawer->viewer->component);
    EXPECT_EQ(drawer->viewer->component->getWidth(), 280);
    holder.removeChildComponent(canvas);
    object_free(drawer);
}

// A stand-in for a drawer's window view: the patcher of its current tab.
struct TabView {
    t_object ob;
    t_object *patcher;
};

t_object *tab_view(t_object *patcher)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("srtest_tabview", nullptr, nullptr, sizeof(TabView), nullptr, 0);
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
    t_object *window = tab_view(a), *second = tab_view(b);
    object_method(&drawer->ob, sym("settabview"), window);
    EXPECT_EQ(drawer->rootpatcher, a);

    auto *r = static_cast<t_object *>(object_method(&drawer->ob, sym("insertsearchrow"), nullptr));
    ASSERT_TRUE(r);
    searchrow_choosecriterion(r, search_patcher);
    ASSERT_FALSE(valueMenu(r).empty());
    EXPECT_NE(valueMenu(r)[0].find("(this patcher)"), std::string::npos) << valueMenu(r)[0];
    searchrow_choosevalue(r, 2);
    ASSERT_TRUE(searchrow_thispatcher(r));
    EXPECT_EQ(searchrow_value(r).value.w_obj, a);

    object_notify(window, sym("activetabviewchanged"), second);
    EXPECT_EQ(drawer->rootpatcher, b);
    EXPECT_EQ(searchrow_value(r).value.w_obj, b) << "the row follows the tab";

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
