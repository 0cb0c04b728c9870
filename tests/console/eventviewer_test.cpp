// The console view: which rows its filters show, how rows wrap and age, what
// its inlet posts, and the colours a row is painted in.
#include "kernel/console/kivwindow.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"
#include "console/kivviewerbox.h"
#include "support/graphics_fixtures.h"
#include "tests/model/objbox_fixture.h"

#include "kiv_jcolor.h"

#include <string>
#include <vector>

namespace
{

// Posts rows into a console of the fixture's own and reads back, through the viewer model, which
// of them are shown; later tests do the same through a whole viewer box and a painted list. A
// posted string first waits in the console's queue: kivwindow_qfn has to be called until it
// returns 0, then addNewRows takes the finished rows through the model's filters, and only then
// does shown() see them. The model is built on the console, so it comes up after it and goes down
// before it. GoogleTest takes ownership of the environment registered here.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

// A poster of a given class, so that class and object filters have
// something to choose.
t_kivclass *posterClass(const char *name)
{
    // A registered class outlives the test that made it, so a second request for the same name
    // gets the first class back instead of registering it twice.
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c)
        return c;
    // The constructor is a stub returning null: poster() makes its objects with object_alloc, and
    // they need no fields beyond the t_object header.
    c = class_new(name,
                  reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[]() -> void * { return nullptr; })),
                  nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("nobox"), c);
    return c;
}

class ConsoleView : public objbox::PatcherFixture
{
  protected:
    void SetUp() override
    {
        objbox::PatcherFixture::SetUp();
        kivwindow_initclass();
        kivviewerbox_initclass();
        console = kivwindow_new();
        model = std::make_unique<KivWindowEventViewerModel>(console, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the model lets go of the console before it is freed, and the
        // posters go last, once no row can be asked about them.
        model.reset();
        kivwindow_free(console);
        for (t_object *o : posters)
            object_free(o);
        objbox::PatcherFixture::TearDown();
    }
    t_object *poster(const char *cls)
    {
        t_object *o = static_cast<t_object *>(object_alloc(posterClass(cls)));
        // The fixture keeps every poster and frees it in TearDown, so a test must not free one
        // itself.
        posters.push_back(o);
        return o;
    }
    void post(t_object *x, long kind, const char *text)
    {
        // kivwindow_poststring takes a writable buffer, so the literal is copied first.
        std::string t = text;
        kivwindow_poststring(console, x, kind, POST_FLAGS_LINE, t.data());
        // The loop has no body because the call itself does the work; it returns 0 once nothing is
        // left waiting.
        while (kivwindow_qfn(console) > 0) {
        }
        model->addNewRows();
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (const Postrow *r : model->shownRows())
            out.emplace_back(r->text);
        return out;
    }
    t_kivwindow *console = nullptr;
    std::unique_ptr<KivWindowEventViewerModel> model;
    std::vector<t_object *> posters;
};

TEST_F(ConsoleView, TextFiltersAreSubstringsOrPatternsBetweenSlashes)
{
    post(nullptr, 0, "Alpha one");
    post(nullptr, 0, "beta two");
    post(nullptr, 0, "a/b path");
    post(nullptr, 0, "x12");
    struct Case {
        const char *filter;
        std::vector<std::string> rows;
        bool regex;
    };
    // "//" shows that an empty pattern is not taken as one: as a regular expression it would match
    // all four rows, as plain text it is in none of them. "/" finds "a/b path", the only text with
    // a slash.
    const Case cases[] = {
        {"", {"Alpha one", "beta two", "a/b path", "x12"}, false},
        {"ALPHA", {"Alpha one"}, false},  // case-insensitive
        {"/", {"a/b path"}, false},       // one slash: plain text
        {"//", {}, false},                // two slashes: plain text
        {"/^b.*o$/", {"beta two"}, true}, // a pattern
        {"/[0-9]+/", {"x12"}, true},
        {"/[unclosed/", {}, false}, // does not compile: plain text, slashes and all
    };
    for (const Case &c : cases) {
        model->setTextFilter(c.filter);
        EXPECT_EQ(shown(), c.rows) << c.filter;
        EXPECT_EQ(model->hasRegularExpression(), c.regex) << c.filter;
    }
}

// A row of a named poster is found by its name or by its text.
TEST_F(ConsoleView, TextFiltersMatchTheNameOrTheText)
{
    post(poster("osc"), 0, "freq 440");
    post(nullptr, 0, "gain 3");
    // The anchored patterns show that name and text are tried separately: "/^fr.q/" matches at the
    // start of the text although the row has a name, and "/^osc$/" matches the name alone.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"osc", {"freq 440"}},     {"440", {"freq 440"}}, {"/^fr.q/", {"freq 440"}},
        {"/^osc$/", {"freq 440"}}, {"gain", {"gain 3"}},  {"/^g/", {"gain 3"}},
    };
    for (const auto &[filter, rows] : cases) {
        model->setTextFilter(filter);
        EXPECT_EQ(shown(), rows) << filter;
    }
}

TEST_F(ConsoleView, KindAndObjectFilters)
{
    t_object *a = poster("evtest_alpha");
    t_object *b = poster("evtest_beta");
    post(a, 0, "post by a");
    post(b, 1, "error by b");
    post(a, 2, "warning by a");
    post(a, 3, "bug by a");
    post(nullptr, 0, "plain post");

    // Only errors hides warnings and bugs as well as posts.
    model->setKindFilter(1);
    EXPECT_EQ(shown(), std::vector<std::string>{"error by b"});
    // -1 lifts the kind filter, so all five kinds of row come back.
    model->setKindFilter(-1);
    EXPECT_EQ(shown().size(), 5u);

    // With any list in use, rows without an object go.
    model->getClasses().push_back(gensym("evtest_alpha"));
    // The lists are edited in place through a reference, which the model cannot notice, so it has
    // to be told to filter again.
    model->filterChanged();
    EXPECT_EQ(shown(), (std::vector<std::string>{"post by a", "warning by a", "bug by a"}));
    model->getClasses().clear();
    model->getObjects().push_back(b);
    model->filterChanged();
    EXPECT_EQ(shown(), std::vector<std::string>{"error by b"});
    // No filterChanged is needed here, since setKindFilter below filters again; "warning by a"
    // returning shows that the object list no longer counts.
    model->getObjects().clear();

    // New rows pass through the same filters as they arrive.
    model->setKindFilter(2);
    post(b, 2, "late warning");
    EXPECT_EQ(shown(), (std::vector<std::string>{"warning by a", "late warning"}));
}

TEST_F(ConsoleView, AgesOfRows)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Minutes are rounded down, so 130 s gives "2 mins". The last step is inclusive: 300 s is
    // still "5 mins" and 301 s is past it.
    const Case cases[] = {{10, "< 30 s"},  {40, "< 1 min"}, {90, "1 min"},
                          {130, "2 mins"}, {300, "5 mins"}, {301, ">5 mins"}};
    // Both times are in milliseconds, the later one first: 1e6 + 10 * 1000 against 1e6 is an age
    // of 10 s.
    for (const Case &c : cases)
        EXPECT_EQ(KivWindowEventViewerModel::ageText(1e6 + c.seconds * 1000, 1e6), juce::String(c.text))
            << c.seconds;
}

TEST_F(ConsoleView, LongRowsWrapAndAGrownRowIsWrappedAgain)
{
    post(nullptr, 0, "short");
    post(nullptr, 0, "one\ntwo\nthree");
    model->setDestinationWidth(400);
    EXPECT_EQ(model->getLinesForRow(0), 1);
    // Line breaks inside one post stay in one row, which then counts three lines.
    EXPECT_EQ(model->getLinesForRow(1), 3);

    const std::string words(600, 'w');
    post(nullptr, 0, (words.substr(0, 20) + " " + words.substr(0, 20)).c_str());
    model->setDestinationWidth(60);
    EXPECT_GT(model->getLinesForRow(2), 1);

    // A row whose text grew since it was measured is wrapped again.
    model->setDestinationWidth(400);
    Postrow *last = model->rowAt(2);
    ASSERT_NE(last, nullptr);
    const int before = model->getLinesForRow(2);
    // The text is appended to the row itself, behind the model's back, so the line count measured
    // above stays in use until recalculateLastRow.
    ASSERT_TRUE(postrow_appendtext(last, std::string(300, 'z').c_str()));
    model->recalculateLastRow();
    EXPECT_GT(model->getLinesForRow(2), before);
}

TEST_F(ConsoleView, TheInletPostsIntoTheBoxsOwnConsole)
{
    t_dictionary *d = objbox::boxdict("kivviewerbox", nullptr);
    t_atom a;
    atom_setobj(&a, d);
    auto *x = static_cast<t_kivviewerbox *>(object_new_typed(gensym("box"), gensym("kivviewerbox"), 1, &a));
    object_free(d);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->console, nullptr);
    EXPECT_NE(x->console, kivwindow_instance());

    t_atom list[3];
    atom_setlong(list, 1);
    atom_setlong(list + 1, 2);
    atom_setlong(list + 2, 3);
    // A list is posted as its values alone, "1 2 3", while another message keeps its name in
    // front, as in "level 0.5".
    object_method_typed(&x->b.ob, gensym("list"), 3, list, nullptr);
    t_atom arg;
    atom_setfloat(&arg, 0.5);
    object_method_typed(&x->b.ob, gensym("level"), 1, &arg, nullptr);
    object_method_typed(&x->b.ob, gensym("bang"), 0, nullptr, nullptr);
    object_method_typed(&x->b.ob, gensym("alone"), 0, nullptr, nullptr);
    while (kivwindow_qfn(x->console) > 0) {
    }
    std::vector<std::string> texts;
    for (const Postrow *r : x->model->shownRows())
        texts.emplace_back(r->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 2 3", "level 0.5", "bang", "alone"}));

    // The box's filter messages reach its model.
    object_method(&x->b.ob, gensym("showonlyerrors"), 1L);
    EXPECT_TRUE(x->model->shownRows().empty());
    object_method(&x->b.ob, gensym("showonlyerrors"), 0L);
    char filter[] = "LEVEL";
    object_method(&x->b.ob, gensym("textfilter"), filter);
    ASSERT_EQ(x->model->shownRows().size(), 1u);
    EXPECT_STREQ(x->model->shownRows()[0]->text, "level 0.5");
    object_free(&x->b.ob);
}

// A view that cannot hold the box's list leaves it to the box, which does
// not keep one it has not placed.
TEST_F(ConsoleView, AViewThatHoldsNoComponentLeavesTheBoxWithout)
{
    t_dictionary *d = objbox::boxdict("kivviewerbox", nullptr);
    t_atom a;
    atom_setobj(&a, d);
    auto *x = static_cast<t_kivviewerbox *>(object_new_typed(gensym("box"), gensym("kivviewerbox"), 1, &a));
    ASSERT_NE(x, nullptr);
    // Any object stands for such a view: a dictionary has no such message.
    object_method(&x->b.ob, gensym("newpatcherview"), d);
    // The dictionary stands in for the view here, so it is freed only after this message, not
    // straight after the box is made.
    EXPECT_EQ(x->component, nullptr);
    object_free(d);
    object_free(&x->b.ob);
}

TEST_F(ConsoleView, RowsArePaintedInTheirKindsColours)
{
    t_dictionary *d = objbox::boxdict("kivviewerbox", nullptr);
    t_atom a;
    atom_setobj(&a, d);
    auto *x = static_cast<t_kivviewerbox *>(object_new_typed(gensym("box"), gensym("kivviewerbox"), 1, &a));
    object_free(d);
    ASSERT_NE(x, nullptr);
    // Each background differs from the others by at least 0.1 in red or green, far more than the
    // 0.02 allowed below, so a pixel tells which colour was used.
    x->bgcolor = {1, 1, 1, 1};
    x->stripe2 = {0.9, 0.9, 0.9, 1};
    x->errorbg1 = {1, 0, 0, 1};
    x->errorbg2 = {0.8, 0, 0, 1};
    x->warnbg1 = {1, 1, 0, 1};
    x->warnbg2 = {0.8, 0.8, 0, 1};
    t_object *o = poster("evtest_painter");
    for (auto [kind, text] : {std::pair{0L, "a post"}, std::pair{1L, "an error"}, std::pair{2L, "a warning"},
                              std::pair{1L, "another error"}}) {
        std::string t = text;
        kivwindow_poststring(x->console, o, kind, POST_FLAGS_LINE, t.data());
    }
    while (kivwindow_qfn(x->console) > 0) {
    }
    x->model->addNewRows();

    EventViewerComponent view(x->model);
    view.setSize(300, 200);
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        // The inner scope ends the Graphics object before any pixel is read, so that its drawing
        // has reached the image.
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
    }
    const int lh = view.getList().getLineHeight();
    const juce::Colour expected[] = {juce::Colours::white, juce::Colour::fromFloatRGBA(0.8f, 0, 0, 1),
                                     juce::Colour::fromFloatRGBA(1, 1, 0, 1),
                                     juce::Colour::fromFloatRGBA(0.8f, 0, 0, 1)};
    // Row 1 is odd, so its error colour is the second one; row 3 likewise.
    for (int row = 0; row < 4; ++row) {
        // Sampled five pixels from the right edge, clear of these short texts, and halfway down
        // the row. Each row is one line high, so row 2 is read at 2 * lh + lh / 2.
        const juce::Colour c = image.getPixelAt(295, row * lh + lh / 2);
        EXPECT_NEAR(c.getFloatRed(), expected[row].getFloatRed(), 0.02) << row;
        EXPECT_NEAR(c.getFloatGreen(), expected[row].getFloatGreen(), 0.02) << row;
    }
    // Below the last row the stripes go on.
    const juce::Colour below = image.getPixelAt(295, 4 * lh + lh / 2);
    // Row 4 would be even, so it takes bgcolor with red 1.0; stripe2, at 0.9, would fail the
    // tolerance.
    EXPECT_NEAR(below.getFloatRed(), 1.0, 0.02);
    object_free(&x->b.ob);
}

} // namespace
