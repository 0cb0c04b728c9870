// The catalogue list boxes without a display. The object browser box: its
// view holds the box's list at the box's area under the zoom and deletes it
// with the box; the list shows the catalogue's categories in the browser's
// order, a refill keeps the open and shows-all states of the sections it
// keeps, "disclosecategory" opens one or all, and a chosen row becomes
// "selectedname". The query list: thirteen fixed categories, nothing shown
// before its view's first filter, the last filter deciding, a click
// choosing even without a change of selection.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdata.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/obc.h"
#include "patcher/frame/querylist.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// "Math" has twelve classes, more than a section shows at first.
std::string catalogue()
{
    std::string text = R"({ "trigger": { "category": ["Basic"], "digest": "Order" },
 "delay": { "category": ["Timing"], "digest": "Later" })";
    for (int i = 0; i < 12; i++)
        text += ", \"m" + std::to_string(i) + "\": { \"category\": [\"Math\"], \"digest\": \"Sum\" }";
    return text + " }";
}

// Accepts every class whose name does not start with a letter of `data`.
long notStartingWith(void *data, t_symbol *name, t_symbol *, long, t_symbol *)
{
    return std::strchr(static_cast<const char *>(data), name->name[0]) == nullptr;
}

// A document holding one box of the class at (40, 30), 150 by 200, shown
// in a view; the catalogue read first.
class ListBoxes : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static bool read = false;
        if (read)
            return;
        read = true;
        const std::string root = kivtest::fresh_folder("obc");
        std::filesystem::create_directories(root + "/interfaces");
        kivtest::write_file(root + "/interfaces/obj-qlookup.json", catalogue());
        ASSERT_EQ(objdata_init_fromfolder(kivtest::folder_id(root + "/interfaces")), 0);
        obc_initclass();
        querylist_initclass();
    }
    void open(const char *kivclass, bool shown = true)
    {
        const std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
            "{ \"box\" : { \"kivclass\" : \"" +
            std::string(kivclass) +
            "\", \"id\" : \"obj-1\", \"varname\" : \"browser\", "
            "\"patching_rect\" : [ 40, 30, 150, 200 ] } } ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("browser.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        box = jpatcher_getnamedbox_ex(patcher, sym("browser"), nullptr);
        ASSERT_TRUE(box);
        if (!shown)
            return;
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        canvas = patcherview_get_canvas(view);
        canvas->setSize(400, 300);
        canvas->setVisible(true);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
    }

    template <class C = ObjectsByCategoryComponent> C *list() const
    {
        juce::Component *c = nullptr;
        object_method(view, sym("getcontainedcomponent"), box, &c);
        return dynamic_cast<C *>(c);
    }
    std::vector<std::string> categories() const
    {
        long n = 0;
        t_symbol **names = nullptr;
        object_method(box, sym("getcategories"), &n, &names);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(names[i]->name);
        if (names)
            sysmem_freeptr(names);
        return out;
    }
    t_obc_category *section(const char *name) const
    {
        for (t_obc_category &c : *reinterpret_cast<t_obc *>(box)->categories)
            if (c.name == sym(name))
                return &c;
        return nullptr;
    }
    void lock(bool on)
    {
        object_attr_setlong(view, sym("locked"), on);
        jpatcher_flushnotifications(patcher);
        canvas->doUpdateBounds();
    }

    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    PatcherComponent *canvas = nullptr;
};

class ObcBox : public ListBoxes
{
  protected:
    void SetUp() override { open("obc"); }
};

TEST_F(ObcBox, TheViewHoldsTheListAtTheBoxUnderTheZoomAndDeletesItWithTheBox)
{
    ObjectsByCategoryComponent *l = list();
    ASSERT_TRUE(l) << "the box handed its list to the view";
    BoxComponent *b = canvas->getBoxComponent(box);
    ASSERT_TRUE(b);
    EXPECT_EQ(l->getParentComponent(), b);
    EXPECT_EQ(l->getBounds(), juce::Rectangle<int>(7, 7, 150, 200)) << "inside the margin, the box's size";

    object_attr_setfloat(view, sym("zoomfactor"), 2.0);
    jpatcher_flushnotifications(patcher);
    canvas->doUpdateBounds();
    EXPECT_EQ(l->getWidth(), 150) << "laid out in canvas units";
    EXPECT_EQ(l->getBoundsInParent(), juce::Rectangle<int>(14, 14, 300, 400)) << "and scaled with the view";

    // Locked, the list takes the clicks as it did when it came; unlocked
    // the box is edited.
    lock(true);
    ASSERT_TRUE(canvas->getLocked());
    bool self = false, children = false;
    l->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    lock(false);
    l->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);

    juce::Component::SafePointer<juce::Component> gone(l);
    object_method(patcher, sym("deleteobj"), box);
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(gone) << "the list goes with its box";

    // A component handed over for a box this view does not show is the
    // view's at once, so it is deleted there.
    juce::Component::SafePointer<juce::Component> stray(new juce::Component());
    object_method(view, sym("setcontainedcomponent"), nullptr, stray.getComponent());
    EXPECT_FALSE(stray);
    box = nullptr;
}

TEST_F(ObcBox, TheSectionsFollowTheCatalogueAndARefillKeepsTheirStates)
{
    EXPECT_EQ(categories(), (std::vector<std::string>{"Basic", "Math", "Timing"}));
    ObjectsByCategoryComponent *l = list();
    ASSERT_TRUE(l);
    EXPECT_EQ(long(object_method(box, sym("count"))), 14) << "every class of the open sections";
    ObjectsByCategory &m = l->getModel();
    EXPECT_EQ(m.getSectionHeaderCountText(section("Math")), "12");
    m.sectionSetShowsAll(section("Math"), false);
    EXPECT_EQ(m.getSectionHeaderCountText(section("Math")), "10 of 12");
    m.sectionSetOpen(section("Timing"), false);

    // Basic and Timing lose their only classes.
    char td[] = "td";
    object_method(box, sym("performfilter"), notStartingWith, td, 0L, 0L, nullptr);
    EXPECT_EQ(categories(), (std::vector<std::string>{"Math"}));
    EXPECT_FALSE(section("Math")->showsall) << "a kept section keeps showing some";
    char none[] = "";
    object_method(box, sym("performfilter"), notStartingWith, none, 0L, 0L, nullptr);
    EXPECT_EQ(categories(), (std::vector<std::string>{"Basic", "Math", "Timing"}));
    EXPECT_TRUE(section("Basic")->open && section("Basic")->showsall);
    EXPECT_FALSE(section("Timing")->open) << "the run remembers a closed section by its name";

    // One section opened alone, then all; a name not listed changes nothing.
    const struct {
        const char *name;
        bool basic, math, timing;
    } cases[] = {{"Math", false, true, false}, {"Nowhere", false, true, false}, {"", true, true, true}};
    for (const auto &c : cases) {
        object_method(box, sym("disclosecategory"), sym(c.name));
        EXPECT_EQ(section("Basic")->open != 0, c.basic) << c.name;
        EXPECT_EQ(section("Math")->open != 0, c.math) << c.name;
        EXPECT_EQ(section("Timing")->open != 0, c.timing) << c.name;
    }
}

TEST_F(ObcBox, AChosenRowIsTheSelectedName)
{
    t_symbol *name = nullptr;
    object_method(box, sym("getname"), &name);
    EXPECT_EQ(name, sym("")) << "nothing chosen at first";
    ObjectsByCategoryComponent *l = list();
    ASSERT_TRUE(l);
    int row = 0;
    l->getList().sectionAndRowToRow(section("Timing"), 0, row);
    l->getList().selectRow(row);
    object_method(box, sym("getname"), &name);
    EXPECT_EQ(name, sym("delay"));
    juce::Image icon;
    juce::String text, detail;
    l->getModel().getSectionItem(section("Timing"), 0, icon, nullptr, text, detail);
    EXPECT_EQ(text + " " + detail, "delay Later");
}

class QueryListBox : public ListBoxes
{
  protected:
    // Each category's header text as the list shows it, for the sections
    // that show.
    std::vector<std::string> headers()
    {
        std::vector<std::string> out;
        QueryList &m = list<QueryListComponent>()->getModel();
        for (int i = 0; i < m.getNumSections(); i++)
            if (void *s = m.getSectionAtIndex(i); m.isSectionHeaderVisible(s))
                out.push_back(
                    (m.getSectionHeaderName(s) + " (" + m.getSectionHeaderCountText(s) + ")").toStdString());
        return out;
    }
};

TEST_F(QueryListBox, TheLastFilterDecidesWhatTheObjectsSectionShows)
{
    // A box no view has shown shows nothing until a filter is applied.
    open("querylist", false);
    QueryList unfiltered(reinterpret_cast<t_querylist *>(box));
    EXPECT_EQ(unfiltered.getNumRowsForSection(unfiltered.getSectionAtIndex(0)), 0);
    object_free(patcher);
    patcher = nullptr;

    open("querylist");
    ASSERT_TRUE(list<QueryListComponent>()) << "the box handed its list to the view";
    EXPECT_EQ(headers(), (std::vector<std::string>{"objects (14)"})) << "the view shows every entry";
    const struct {
        const char *message, *text;
        std::vector<std::string> shown;
    } cases[] = {
        {"perform_filter_contains", "1", {"objects (3)"}},   // m1, m10, m11
        {"perform_filter_startswith", "d", {"objects (1)"}}, // the contains filter is gone
        {"perform_filter_startswith", "zz", {}},
        {"perform_filter_contains", "", {"objects (14)"}},
    };
    for (const auto &c : cases) {
        t_atom a;
        atom_setsym(&a, sym(c.text));
        object_method_typed(box, sym(c.message), 1, &a, nullptr);
        EXPECT_EQ(headers(), c.shown) << c.message << " " << c.text;
    }
}

TEST_F(QueryListBox, ThirteenCategoriesAndAClickChoosesWithoutASelectionChange)
{
    open("querylist");
    long n = 0;
    t_symbol **names = nullptr;
    object_method(box, sym("getcategories"), &n, &names);
    ASSERT_EQ(n, 13);
    EXPECT_EQ(names[0], sym("objects"));
    EXPECT_EQ(names[12], sym("audio"));
    sysmem_freeptr(names);

    QueryList &m = list<QueryListComponent>()->getModel();
    void *objects = m.getSectionAtIndex(0);
    const juce::MouseEvent e = kivtest::mouse_at(*list<QueryListComponent>(), {5, 5});
    m.sectionItemClicked(objects, 0, e);
    t_symbol *chosen = object_attr_getsym(box, sym("selectedname"));
    EXPECT_EQ(chosen, sym("delay")) << "by name, first";
    m.sectionItemClicked(objects, 13, e);
    EXPECT_EQ(object_attr_getsym(box, sym("selectedname")), sym("trigger"));
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
