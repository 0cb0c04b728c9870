// The operators' hover help without a display: the help file names of the
// operators, the text the bubble shows (tags stripped, names escaped, cut
// to fit), the bubble's height by lines, where the pop-up goes, the help
// object's patcher of boxes, the documentation it asks for and when it
// frees itself, and a help patcher opened in its place.
#include "docs/helpover/helpover.h"
#include "docs/markup/markup.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jfont.h"
#include "kiv_path.h"

#include "support/view_fixtures.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The cast goes through void (*)(), the generic function pointer type, because compilers may warn
// about a direct cast between unlike function types. The signature is lost on the way, so the
// argument types given to class_addmethod must fit the function.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

std::vector<std::string> s_heard;

// Writes the message and its arguments as one line. The brackets keep an empty symbol visible: a
// page, an empty symbol and "minus" give "showdoc [page] [] [minus]". An argument that is no
// symbol becomes "[?]".
void heard_showdoc(t_object *, t_symbol *, long argc, t_atom *argv)
{
    std::string line = "showdoc";
    for (long i = 0; i < argc; i++)
        line +=
            std::string(" [") + (atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i)->name : "?") + "]";
    s_heard.push_back(line);
}

t_kiv_err heard_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("free"))
        s_heard.push_back("free");
    return 0;
}

// Stands in for the global receiver and hears the help object go.
t_object *listener()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("helpoverlistener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, as_method(heard_showdoc), "showdoc", A_GIMME, 0);
        class_addmethod(k, as_method(heard_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

// The expected heights are built from this measured line, rounded to the nearest whole number
// (13.4 gives 13, 13.5 gives 14), so no pixel count of one machine's font is written into the
// tests.
double line_height()
{
    t_jfont *f =
        jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    double h = 0;
    jfont_text_measure(f, "foo", nullptr, &h);
    jfont_destroy(f);
    return std::floor(h + 0.5);
}

// Gives each test a box for the help to hang on and puts the listener where the symbol "kiv"
// points, so documentation requests are heard here.
struct HoverHelp : ::testing::Test {
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    t_object *kiv = nullptr;
    t_object *oldkiv = nullptr;

    void SetUp() override
    {
        s_heard.clear();
        patcher = kivtest::load_document("ops.kivpat", 50, 50, 400, 300);
        ASSERT_NE(patcher, nullptr);
        box = newobject_sprintf(patcher, "@kivclass newobj @text \"+ 1\" @patching_rect 100 50 40 20");
        ASSERT_NE(box, nullptr);
        kiv = listener();
        oldkiv = static_cast<t_object *>(gensym("kiv")->thing);
        gensym("kiv")->thing = kiv;
    }
    void TearDown() override
    {
        // The order matters. Queued work runs while the listener is still bound, so a late request
        // can't reach the real receiver. The listener is freed last because freeing the patcher
        // takes its boxes along, and with them helps still attached to the listener.
        sched_dequeue();
        gensym("kiv")->thing = oldkiv;
        if (patcher)
            object_free(patcher);
        object_free(kiv);
    }

    t_helpover *make(const char *op, const char *description, const char *classname = "vek")
    {
        auto *x = static_cast<t_helpover *>(object_new(gensym("nobox"), gensym("helpover"), nullptr,
                                                       gensym(classname), box, gensym(op),
                                                       const_cast<char *>(description)));
        // When a help patcher is found, object_new hands that back under the same pointer type, so
        // the class is checked first. Only a real helpover is registered and attached, which is
        // what lets the listener hear its "free".
        if (x && object_classname(&x->ob) == gensym("helpover"))
            object_attach_byptr_register(kiv, &x->ob, gensym("nobox"));
        return x;
    }
    static std::vector<t_object *> boxes(t_helpover *x)
    {
        std::vector<t_object *> v;
        for (t_object *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
            v.push_back(b);
        return v;
    }
};

// The whole name is looked up, not its characters: "<" becomes "lt", yet "<<" has no word of its
// own and comes back unchanged, as do "sin" and the empty name.
TEST(HoverHelpText, OperatorsAreNamedByTheirWordsInHelpFileNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"},    {"%", "mod"},
        {">", "gt"},   {"<", "lt"},    {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"},
        {">=", "gte"}, {"sin", "sin"}, {"<<", "<<"},   {"", ""},
    };
    for (const auto &[op, word] : cases)
        EXPECT_STREQ(map_objectname_to_filename(op), word) << op;
}

TEST(HoverHelpText, TheBubbleShowsTheDescriptionsTextsEscaped)
{
    struct Case {
        const char *op, *description, *shown;
    };
    // In the first case the texts are "Adds", "two", "  values" and ".". Each loses its leading
    // blanks and one blank goes between neighbours, hence the blank before the full stop.
    const Case cases[] = {
        // Tags go, the texts between them are joined by blanks.
        {"+", "<p>Adds</p><p>two<b>  values</b>.</p>", "Adds two values ."},
        // Not well-formed: shown as it is, its tags escaped.
        {"+", "a < b <i>unclosed", "a &lt; b &lt;i&gt;unclosed"},
        {"<", "Less than", "Less than"},
        {"&&", "Both & either", "Both &amp; either"},
    };
    for (const Case &c : cases) {
        const std::string text = helpover_markuptext(c.op, c.description);
        EXPECT_EQ(text.rfind("<a href=\"doc\" title=\"Open Operator Documentation\">", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("<br /><br />") + c.shown + "<br />"), std::string::npos)
            << c.description << " -> " << text;
    }
    EXPECT_NE(helpover_markuptext("<", "x").find(">&lt;</a>"), std::string::npos) << "the name is escaped";
    EXPECT_NE(helpover_markuptext("&&", "x").find(">&amp;&amp;</a>"), std::string::npos);
}

TEST(HoverHelpText, ALongDescriptionIsCutToFitAndStaysWhole)
{
    // Each round adds 4 characters that escape to 8, since "&" turns into "&amp;". The 1200 rounds
    // give 9600, far over the 4095 allowed, so a cut has to happen; the lower bound of 3900 shows
    // that it isn't made much too early.
    std::string longtext;
    for (int i = 0; i < 1200; i++)
        longtext += "a&b ";
    const std::string text = helpover_markuptext("+", longtext.c_str());
    EXPECT_LE(text.size(), 4095u);
    EXPECT_GT(text.size(), 3900u);
    EXPECT_EQ(text.substr(text.size() - 6), "<br />");
    // With the closing break set aside, the last "&" must still be followed by its ";". A cut that
    // left "a&am" at the end would find none.
    const std::string body = text.substr(0, text.size() - 6);
    const size_t amp = body.rfind('&');
    ASSERT_NE(amp, std::string::npos);
    EXPECT_NE(body.find(';', amp), std::string::npos) << "no character reference cut in two";
}

// Unclosed markup gives -1, but running out of room isn't an error: 5 bytes hold "twel" and the
// terminating zero, and the result is still 0.
TEST(HoverHelpText, StrippingReportsMarkupThatIsNotWellFormed)
{
    char buffer[64];
    // Each text's leading blanks go.
    EXPECT_EQ(helpover_strip_tags("<b>one</b>  two", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "one two");
    EXPECT_EQ(helpover_strip_tags("<b>one", buffer, sizeof buffer), -1);
    char small[5];
    EXPECT_EQ(helpover_strip_tags("<b>twelve letters</b>", small, sizeof small), 0);
    EXPECT_STREQ(small, "twel") << "bounded by the buffer";
}

// The expected heights fit (lines + 1) * line height + 32, with at least two lines counted. At a
// line height of 14, one line or none gives 74 and five lines give 116.
TEST(HoverHelpText, TheHeightCountsTheLinesAndNeverFewerThanTwo)
{
    const double lh = line_height();
    ASSERT_GT(lh, 5);
    EXPECT_DOUBLE_EQ(helpover_height("one line"), 3 * lh + 32);
    EXPECT_DOUBLE_EQ(helpover_height(""), 3 * lh + 32);
    EXPECT_DOUBLE_EQ(helpover_height("one\ntwo\nthree\nfour\nfive"), 6 * lh + 32);
    // A long line wraps at the bubble's width.
    std::string words;
    // These 300 characters hold no line break, so only wrapping can make the height grow; more
    // than 4 * lh + 32 means at least four lines.
    for (int i = 0; i < 60; i++)
        words += "word ";
    EXPECT_GT(helpover_height(words.c_str()), 4 * lh + 32);
}

// Horizontally the middles meet: 100 + 40 / 2 is 120, and less half the width of 200 that gives
// 20. Vertically the box ends at 50 + 20 = 70 and the pop-up starts 4 below it.
TEST(HoverHelpText, ThePopUpHangsCentredUnderTheBox)
{
    const t_pt at = helpover_popup_origin(t_rect{100, 50, 40, 20}, 200);
    EXPECT_DOUBLE_EQ(at.x, 20);
    EXPECT_DOUBLE_EQ(at.y, 74);
}

// A domain without a page of its own falls back on the common one, and an operator that isn't
// known is put in the common domain.
TEST(HoverHelpText, EachDomainHasItsDocumentationPage)
{
    EXPECT_STREQ(helpover_docname(gensym("vzt")), "vek_glimra_operators.kivvig.xml");
    EXPECT_STREQ(helpover_docname(gensym("dsp")), "vek~_operators.kivvig.xml");
    EXPECT_STREQ(helpover_docname(gensym("common")), "vek_common_operators.kivvig.xml");
    EXPECT_STREQ(helpover_docname(gensym("other")), "vek_common_operators.kivvig.xml");
    EXPECT_EQ(vek_class_info_get_domain(gensym("vek"), gensym("nosuchoperator")), gensym("common"));
}

TEST_F(HoverHelp, ItsPatcherHoldsTheBubbleTheTextAndTheButton)
{
    t_helpover *x = make("<=", "Compares<b> two</b> values.");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(object_classname(&x->ob), gensym("helpover"));
    EXPECT_EQ(x->domain, gensym("common"));
    EXPECT_EQ(x->helpname, gensym("")) << "an object box has no help name of its own";
    ASSERT_NE(x->patcher, nullptr);
    t_rect pr{};
    jpatcher_get_rect(x->patcher, &pr);
    const double H = 3 * line_height() + 32;
    EXPECT_DOUBLE_EQ(pr.width, 200);
    EXPECT_DOUBLE_EQ(pr.height, H);
    const std::vector<t_object *> v = boxes(x);
    ASSERT_EQ(v.size(), 4u);
    struct Expected {
        const char *classname;
        t_rect rect;
    };
    // Back to front: the bubble behind the text, the "i" over the button.
    const Expected expected[] = {{"helpoverui", {0, 0, 200, H}},
                                 {"markup", {0, 16, 200, H - 16}},
                                 {"tarn.button", {182, 20, 13, 13}},
                                 {"comment", {183, 18, 13, 13}}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(jbox_get_kivclass(v[i]), gensym(expected[i].classname)) << i;
        t_rect r{};
        jbox_get_patching_rect(v[i], &r);
        EXPECT_DOUBLE_EQ(r.x, expected[i].rect.x) << expected[i].classname;
        EXPECT_DOUBLE_EQ(r.y, expected[i].rect.y) << expected[i].classname;
        EXPECT_DOUBLE_EQ(r.width, expected[i].rect.width) << expected[i].classname;
        EXPECT_DOUBLE_EQ(r.height, expected[i].rect.height) << expected[i].classname;
    }
    auto *markup = reinterpret_cast<t_markup *>(x->markupbox);
    ASSERT_NE(markup->text, nullptr);
    EXPECT_NE(std::string(markup->text).find(">&lt;=</a><br /><br />Compares two values.<br />"),
              std::string::npos)
        << markup->text;
    EXPECT_EQ(markup->listener, &x->ob);
    EXPECT_EQ(markup->listenermessage, gensym("linkaction"));
    EXPECT_EQ(markup->linkbold, 1);
    EXPECT_EQ(markup->linkunderline, 0);
    EXPECT_EQ(object_attr_getsym(x->button, gensym("hint")), gensym("Open Vek Documentation"));
    EXPECT_EQ(object_method(&x->ob, gensym("isvisible")), nullptr) << "no view before vis";

    // Freeing the box the help is about frees the help.
    object_free(box);
    // The help went with the box at once, without the queue having to run, so neither box nor x
    // may be used from here on.
    box = nullptr;
    EXPECT_EQ(s_heard, std::vector<std::string>{"free"});
}

TEST_F(HoverHelp, TheLinkAndTheButtonOpenTheDomainsPageAndFreeTheHelpLater)
{
    // The link, then the button of a second help: each asks once, after the
    // click, and the help goes after it asked.
    t_helpover *x = make("+", "Adds.");
    ASSERT_NE(x, nullptr);
    // Overwriting the domain after creation shows that the page is chosen when the link is
    // followed, not when the help is made.
    x->domain = gensym("dsp");
    object_method(&x->ob, gensym("linkaction"), nullptr, nullptr);
    // Both messages only queue work. One sched_dequeue then runs it, and the listener hears a
    // single free followed by a single request, although two messages were sent.
    object_method(&x->ob, gensym("patcherview_invis"), nullptr);
    EXPECT_TRUE(s_heard.empty()) << "nothing happens inside the click";
    sched_dequeue();
    EXPECT_EQ(s_heard, (std::vector<std::string>{"free", "showdoc [vek~_operators.kivvig.xml]"}));

    s_heard.clear();
    t_helpover *y = make("-", "Subtracts.");
    ASSERT_NE(y, nullptr);
    // With a help name the request has three arguments: the page, an empty symbol and the name.
    // Without one, as above, it has the page alone.
    y->helpname = gensym("minus");
    // The help hears its button through the button's "modified" notification, so sending that
    // stands in for a press.
    object_notify(y->button, gensym("modified"), nullptr);
    sched_dequeue();
    EXPECT_EQ(s_heard,
              (std::vector<std::string>{"free", "showdoc [vek_common_operators.kivvig.xml] [] [minus]"}));
}

TEST_F(HoverHelp, AHelpPatcherOnTheSearchPathOpensInstead)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kiv_helpover_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "vek-lte.kivhelp")
        << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 10, 10, 300, 200 ], \"boxes\" : [ { \"box\" "
           ": "
           "{ \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"text\" : \"t #1\", \"patching_rect\" : [ 10, "
           "10, "
           "40, 20 ], \"numinlets\" : 1, \"numoutlets\" : 1 } } ], \"lines\" : [ ] } }";
    int16_t id = 0;
    char leaf[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((folder / "vek-lte.kivhelp").c_str(), &id, leaf), 0);
    const int16_t saved = path_getdefault();
    path_setdefault(id, 0);
    t_helpover *plain = make("<", "Less.");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(object_classname(&plain->ob), gensym("helpover")) << "vek-lt.kivhelp is not there";
    // For "<=" the file name is the class, a hyphen and the operator's word, "vek-lte.kivhelp",
    // and that file is there. The pointer goes through void * because the object behind it is a
    // patcher, not a t_helpover.
    auto *opened = static_cast<t_object *>(static_cast<void *>(make("<=", "Less or equal.")));
    path_setdefault(saved, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(object_classname(opened), gensym("jpatcher"));
    t_object *first = jpatcher_get_firstobject(opened);
    ASSERT_NE(first, nullptr);
    t_object *tf = jbox_get_textfield(first);
    ASSERT_NE(tf, nullptr);
    EXPECT_STREQ(static_cast<const char *>(object_method(tf, gensym("getptr"))), "t #1")
        << "its own placeholders stay";
    object_free(opened);
    object_free(&plain->ob);
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char **argv)
{
    // The tests create "helpover" and "markup" objects by name, so both classes must be registered
    // before the first test runs.
    return kivtest::view_headless_main(argc, argv, [] {
        markup_initclass();
        helpover_initclass();
    });
}
