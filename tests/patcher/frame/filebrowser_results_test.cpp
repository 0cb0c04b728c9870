// The results list box without a display: every question goes to its
// controller under the box's prefix, a selector once formed stays with the
// list when the prefix changes, a see-through selection colour draws no
// frame, a row with a submenu draws its text 15 pixels further right and
// opens the submenu from its left strip, "refresh" leaves nothing selected
// at the top and "selected" restores a selection, and a drag needs a row
// that gives a drag object.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/filebrowser/results.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Turns a typed function pointer into the kernel's generic method type. The lambdas below carry a
// leading + because only a plain function pointer, not a closure object, can be cast this way;
// hence they capture nothing and get their state from the Controller argument.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Row numbers and flags arrive as integers carried in pointer arguments; this reads them back.
long as_long(void *p)
{
    return long(reinterpret_cast<intptr_t>(p));
}

// A controller of four rows that answers under one prefix: row 1 has a
// submenu, row 2 alone gives a drag object. It writes down what it is told.
struct Controller {
    // The object header has to come first: the memory from object_alloc is used as a Controller,
    // and &controller->ob is what gets bound to a symbol and freed.
    t_object ob;
    // Borrowed from the fixture, whose vector has to outlive the controller.
    std::vector<std::string> *log;
    double selectionalpha;
    t_object *dragobject;
};

// Makes one class per prefix and reuses it, since several tests open a controller with the same
// prefix and a class is registered under its name once. With the prefix "filtertab" the class is
// "resultscontroller_filtertab" and its messages are "filtertab_count", "filtertab_getitem" and so
// on.
t_kivclass *controller_class(const char *prefix)
{
    static std::map<std::string, t_kivclass *> made;
    if (made.count(prefix))
        return made[prefix];
    const std::string name = std::string("resultscontroller_") + prefix;
    t_kivclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Controller), nullptr, 0);
    auto add = [&](method m, const char *message) {
        // A_CANT marks a method with untyped C arguments: code can call it, a patcher message
        // cannot. Each lambda's parameters therefore have to match what the list passes, because
        // nothing checks them.
        class_addmethod(c, m, (std::string(prefix) + "_" + message).c_str(), A_CANT, 0);
    };
    // Valid rows are 0 to 3; the selection test relies on row 9 being past the end.
    add(fm(+[](Controller *, long *n) { *n = 4; }), "count");
    add(fm(+[](Controller *, void *row, void *, char **text, void *, void *, long *mustfree) {
            // Static because the caller gets a pointer into it, and mustfree 0 tells it not to
            // free the text. The next call overwrites the string, so the text holds for one row at
            // a time.
            static std::string s;
            s = "row " + std::to_string(as_long(row));
            *text = const_cast<char *>(s.c_str());
            *mustfree = 0;
        }),
        "getitem");
    // White background, black text and a pure red selection make the painted pixels easy to tell
    // apart. The selection's alpha is read at each call, so a test can change it between two
    // paintings.
    add(fm(+[](Controller *x, void *, void *selected, t_jrgba *bg, t_jrgba *sel, t_jrgba *text) {
            *bg = t_jrgba{1, 1, 1, 1};
            *sel = as_long(selected) ? t_jrgba{1, 0, 0, x->selectionalpha} : t_jrgba{0, 0, 0, 0};
            *text = t_jrgba{0, 0, 0, 1};
        }),
        "itemcolors");
    add(fm(+[](Controller *, void *row, long *n) { *n = as_long(row) == 1 ? 1 : 0; }), "itemsubmenucount");
    add(fm(+[](Controller *x, void *row, t_rect *) {
            x->log->push_back("submenu " + std::to_string(as_long(row)));
        }),
        "itemsubmenupopup");
    add(fm(+[](Controller *x, void *row) { x->log->push_back("selected " + std::to_string(as_long(row))); }),
        "itemselected");
    // Row 2 hands out dragobject, and the other rows write null explicitly so that no old value
    // stays in the caller's variable.
    add(fm(+[](Controller *x, void *row, t_object **out) {
            *out = as_long(row) == 2 ? x->dragobject : nullptr;
        }),
        "getdrag");
    class_register(sym("nobox"), c);
    made[prefix] = c;
    return c;
}

class ResultsBox : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { results_initclass(); }
    // Builds a document with one results box and shows it. The first argument is the prefix the
    // box asks under, the second the one the controller answers to; a test passes different ones
    // to get a controller that does not understand the box.
    void open(const char *prefix, const char *answers)
    {
        controller = static_cast<Controller *>(object_alloc(controller_class(answers)));
        controller->log = &log;
        controller->selectionalpha = 1;
        controller->dragobject = &controller->ob;
        // The box names its controller in "controllername", so the symbol has to point to the
        // object before the document is loaded.
        sym("resultstestcontroller")->thing = &controller->ob;
        const std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
            "{ \"box\" : { \"kivclass\" : \"results\", \"id\" : \"obj-1\", \"varname\" : \"list\", "
            "\"controllername\" : \"resultstestcontroller\", \"prefix\" : \"" +
            std::string(prefix) + "\", \"patching_rect\" : [ 10, 10, 200, 200 ] } } ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("results.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        box = jpatcher_getnamedbox_ex(patcher, sym("list"), nullptr);
        ASSERT_TRUE(box);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        PatcherComponent *canvas = patcherview_get_canvas(view);
        canvas->setSize(400, 300);
        canvas->setVisible(true);
        list = results_component(jbox_get_object(box));
        ASSERT_TRUE(list);
        list->setSize(200, 200);
        // Makes the list box read the row count now instead of at a later message, so that rows
        // can be selected and row components fetched at once.
        list->getList().updateContent();
    }
    void TearDown() override
    {
        // The patcher goes first, because its box still refers to the controller. The null checks
        // cover an open() that failed early and a test that has already torn down by itself.
        if (patcher)
            object_free(patcher);
        if (controller)
            object_free(&controller->ob);
        sched_dequeue();
    }
    // Paints one row through the model into an image that starts transparent, without going
    // through the list box. The selected flag is simply passed in, so the list's real selection
    // plays no part.
    juce::Image paintRow(int row, bool selected)
    {
        const int h = list->getList().getRowHeight();
        juce::Image image(juce::Image::ARGB, 200, h, true);
        juce::Graphics g(image);
        list->getModel().paintRow(row, g, 200, h, selected, 0);
        return image;
    }
    ResultsRowComponent *rowComponent(int row)
    {
        return dynamic_cast<ResultsRowComponent *>(list->getList().getComponentForRowNumber(row));
    }
    // Sets the attribute as a whole list: the rows given replace the former selection, and an
    // empty vector passes a count of 0.
    void setSelected(std::vector<long> rows)
    {
        std::vector<t_atom> av(rows.size());
        for (size_t i = 0; i < rows.size(); i++)
            atom_setlong(&av[i], rows[i]);
        object_attr_setvalueof(jbox_get_object(box), sym("selected"), long(av.size()), av.data());
    }
    std::vector<long> selected()
    {
        // A count of 0 and a null pointer ask the attribute getter to allocate the atoms itself;
        // they then belong to the caller, hence the sysmem_freeptr below.
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(jbox_get_object(box), sym("selected"), &n, &av);
        std::vector<long> out;
        for (long i = 0; i < n; i++)
            out.push_back(long(atom_getlong(av + i)));
        if (av)
            sysmem_freeptr(av);
        return out;
    }

    std::vector<std::string> log;
    Controller *controller = nullptr;
    t_object *patcher = nullptr, *box = nullptr, *view = nullptr;
    ResultsComponent *list = nullptr;
};

TEST_F(ResultsBox, TheControllerIsAskedUnderThePrefixAndASelectorOnceFormedStays)
{
    struct Case {
        const char *prefix, *answers;
        int rows;
    };
    // In the third case the box asks for "filtertab_count" while the controller knows
    // "results_count", so the count stays 0.
    for (const Case &c : {Case{"results", "results", 4}, Case{"filtertab", "filtertab", 4},
                          Case{"filtertab", "results", 0}}) {
        SCOPED_TRACE(c.prefix + std::string(" answered as ") + c.answers);
        open(c.prefix, c.answers);
        EXPECT_EQ(list->getModel().getNumRows(), c.rows);
        // The controller has no "other_count", so a selector formed again would give 0 rows where
        // the first two cases expect 4.
        object_attr_setsym(jbox_get_object(box), sym("prefix"), sym("other"));
        EXPECT_EQ(list->getModel().getNumRows(), c.rows) << "the list keeps the selector it made";
        // Called by hand to free each case's document before the next open(). The pointers are
        // cleared so that the framework's own TearDown after the last case does not free them
        // twice.
        TearDown();
        patcher = nullptr, controller = nullptr;
    }
}

TEST_F(ResultsBox, ASeeThroughSelectionColourDrawsNoFrame)
{
    open("results", "results");
    for (double alpha : {0.0, 1.0}) {
        controller->selectionalpha = alpha;
        const juce::Image image = paintRow(0, true);
        const juce::Colour edge = image.getPixelAt(0, image.getHeight() / 2);
        // Compares two truths: at alpha 0 the edge pixel has to be the white background, at alpha
        // 1 it must not be.
        EXPECT_EQ(edge == juce::Colours::white, alpha == 0) << "alpha " << alpha;
    }
    EXPECT_EQ(paintRow(0, false).getPixelAt(0, 5), juce::Colours::white) << "an unselected row has no frame";
}

TEST_F(ResultsBox, ARowWithASubmenuDrawsItsText15PixelsFurtherAndOpensItFromItsLeftStrip)
{
    open("results", "results");
    // Past the arrows (7 to 13) of a row with a submenu.
    auto firstInk = [&](int row, int from) {
        const juce::Image image = paintRow(row, false);
        // Scans column by column from the left, so the result is the x of the leftmost dark pixel
        // at any height, or -1 for a row without ink.
        for (int x = from; x < image.getWidth(); x++)
            for (int y = 0; y < image.getHeight(); y++)
                if (image.getPixelAt(x, y).getBrightness() < 0.5f)
                    return x;
        return -1;
    };
    // "row 0" and "row 1" start with the same letters.
    EXPECT_EQ(firstInk(1, 14) - firstInk(0, 0), 15);
    const juce::Image withMenu = paintRow(1, false);
    // x 10 is the middle of the arrows' span from 7 to 13, and 3 pixels above the centre line
    // falls on ink.
    EXPECT_LT(withMenu.getPixelAt(10, withMenu.getHeight() / 2 - 3).getBrightness(), 0.5f) << "its arrows";

    ResultsRowComponent *row = rowComponent(1);
    ASSERT_TRUE(row);
    // The press alone has to open the submenu; no mouseUp is sent.
    row->mouseDown(kivtest::mouse_at(*row, {10, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"submenu 1"})) << "no selection message for the strip's click";
    EXPECT_EQ(selected(), (std::vector<long>{1}));
    log.clear();
    ResultsRowComponent *plain = rowComponent(3);
    ASSERT_TRUE(plain);
    // The same point as on row 1. Only the submenu count differs, so the place of the click alone
    // does not open a submenu.
    plain->mouseDown(kivtest::mouse_at(*plain, {10, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"selected 3"})) << "a row without a submenu: a plain selection";
}

TEST_F(ResultsBox, RefreshDeselectsAtTheTopAndSelectedRestores)
{
    open("results", "results");
    std::vector<std::string> heard;
    struct Listener {
        t_object ob;
        std::vector<std::string> *heard;
    };
    // Static, so the class is registered once however often the test runs in one process.
    static t_kivclass *lc = [] {
        t_kivclass *c = class_new("resultsrefreshlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(c, fm(+[](Listener *x, t_symbol *, t_symbol *msg, void *, void *) {
                            x->heard->push_back(msg->name);
                        }),
                        "notify", A_CANT, 0);
        class_register(sym("nobox"), c);
        return c;
    }();
    auto *l = static_cast<Listener *>(object_alloc(lc));
    l->heard = &heard;
    // Attaching makes the listener's notify method receive what the box object sends. It has to be
    // detached before it is freed, because the box lives on until TearDown.
    object_attach_byptr(&l->ob, jbox_get_object(box));

    setSelected({3, 1});
    EXPECT_EQ(selected(), (std::vector<long>{1, 3}));
    EXPECT_EQ(log.back(), "selected 1") << "the first row when the last one before was not kept";
    // Rows 0 to 3 exist, so 9 falls away and 1 and 3 remain. Row 1 was reported last and is still
    // selected, so it is reported again.
    setSelected({1, 3, 9});
    EXPECT_EQ(selected(), (std::vector<long>{1, 3})) << "a row past the count is dropped";
    EXPECT_EQ(log.back(), "selected 1") << "the last row before, still selected";
    list->getList().scrollToEnsureRowIsOnscreen(3);

    object_method(jbox_get_object(box), sym("refresh"));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(list->getList().getVerticalScrollBar().getCurrentRangeStart(), 0);
    // Counted by name, since the listener writes down other notifications too.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "results_refreshed"), 1);
    setSelected({2});
    EXPECT_EQ(selected(), (std::vector<long>{2}));
    // Emptied so that the check below sees only what the deselection itself causes.
    log.clear();
    setSelected({});
    EXPECT_TRUE(selected().empty()) << "an empty list deselects all";
    EXPECT_TRUE(log.empty()) << "and tells nothing";
    object_detach_byptr(&l->ob, jbox_get_object(box));
    object_free(&l->ob);
}

TEST_F(ResultsBox, ADragNeedsARowThatGivesADragObject)
{
    open("results", "results");
    juce::SparseSet<int> rows;
    // JUCE ranges exclude their end: {0, 2} means rows 0 and 1, and {2, 3} below adds row 2 alone.
    // One row with a drag object is then enough, though 0 and 1 are still in the set.
    rows.addRange({0, 2});
    EXPECT_TRUE(list->getModel().dragDescriptionOf(rows).isEmpty()) << "rows 0 and 1 give none";
    rows.addRange({2, 3});
    EXPECT_FALSE(list->getModel().dragDescriptionOf(rows).isEmpty());
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
