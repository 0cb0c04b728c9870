// The started program under a display, driven through the X server: a
// markup box typed into a patcher shows its text formatted, the side
// drawer's Reference tab shows the reference sidebar, which follows what is
// selected in the window (nothing for the boxes of an ordinary patcher, the
// operator list of a code-generation patcher), and the clue window explains
// the box under the pointer by its class's digest.
#include "support/gui_fixtures.h"
#include "support/shown_document.h"
#include "support/started_program.h"

#include "docs/clue/jclue.h"
#include "docs/markup/markup.h"
#include "docs/reference/refbar.h"
#include "docs/reference/refbarwindow.h"
#include "docs/reference/refpage.h"
#include "docs/reference/refpage_files.h"
#include "docs/view/MarkupComponent.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/inspector.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The arguments are shell text, so the caller must quote them. A failed command is recorded as a
// failure, but the assertion returns only from this helper and the caller goes on.
void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

// Clicks at a point of the screen, not of a window. A modifier is held down across the click and
// released before the pump, which gives the program time to act on the events.
void click_at(juce::Point<int> p, const char *modifiers = nullptr)
{
    if (modifiers)
        xdotool("keydown " + juce::String(modifiers));
    xdotool("mousemove " + juce::String(p.x) + " " + juce::String(p.y) + " click 1");
    if (modifiers)
        xdotool("keyup " + juce::String(modifiers));
    kivtest::pump(300);
}

// Searches depth first and counts the component itself, so the result is the first match on the
// way down, or null when there is none or c is null.
template <class T> T *inside(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *t = dynamic_cast<T *>(c))
        return t;
    for (juce::Component *child : c->getChildren())
        if (T *t = inside<T>(child))
            return t;
    return nullptr;
}

// A document of the examples, shown unlocked in its window with the
// display's input focus.
struct Shown : kivtest::ShownDocument {
    explicit Shown(const char *name) : ShownDocument(name, "kiv_documentation", Opening::unlocked, {760, 520})
    {
    }
    // Keys reach the window only while it holds the display's input focus.
    bool ok() const { return focused(); }
    // A box without a component gives 0, 0, the corner of the screen, so callers first assert that
    // the box was found.
    juce::Point<int> centre_of(t_object *box) const
    {
        BoxComponent *c = canvas->boxComponentFromBox(box);
        return c ? c->getScreenBounds().getCentre() : juce::Point<int>();
    }

    // The sidebar button, then the drawer's Reference tab: the sidebar.
    t_refbarwindow *openReference()
    {
        // Each step depends on what the click before it made visible, so each result is tested and
        // a missing part ends in null, which the tests assert on.
        PatcherToolbarItemComponent *sidebar = item(0, "sidebar");
        if (!sidebar)
            return nullptr;
        click_at(sidebar->getScreenBounds().getCentre());
        juce::Component *shown = frame->getDrawerComponent();
        // The tab bar is not inside the drawer's shown component but beside it, so the search
        // starts at the parent.
        juce::Component *holder = shown ? shown->getParentComponent() : nullptr;
        juce::TabbedButtonBar *tabs = holder ? inside<juce::TabbedButtonBar>(holder) : nullptr;
        // The tab is found by its name, so its position among the others does not matter; -1
        // stands for no bar or no such tab.
        const int reference = tabs ? tabs->getTabNames().indexOf("Reference") : -1;
        if (reference < 0)
            return nullptr;
        click_at(tabs->getTabButton(reference)->getScreenBounds().getCentre());
        // The drawer's component is asked for again, because the click on the tab changes what the
        // drawer shows.
        auto *sidebarCanvas = dynamic_cast<PatcherComponent *>(frame->getDrawerComponent());
        if (!sidebarCanvas || !sidebarCanvas->view)
            return nullptr;
        // The view's owner attribute leads from the canvas back to the sidebar object. The cast is
        // unchecked and holds only for the Reference tab's view.
        return reinterpret_cast<t_refbarwindow *>(object_attr_getobj(sidebarCanvas->view, gensym("owner")));
    }
};

// A new object box made with the toolbar's New Object button and typed.
void type_new_box(Shown &s, const char *text, juce::Point<int> at)
{
    // The text is typed inside single quotes of a shell command, so it must not hold one itself.
    // Return ends the typing and lets the box be made from the text.
    click_at(at);
    PatcherToolbarItemComponent *newobject = s.item(2, "newobject");
    ASSERT_TRUE(newobject);
    click_at(newobject->getScreenBounds().getCentre());
    xdotool("mousemove 1200 780");
    xdotool(juce::String("type --delay 40 '") + text + "'");
    kivtest::pump(300);
    xdotool("key --clearmodifiers Return");
    kivtest::pump(400);
}

TEST(DocumentationStory, AMarkupBoxTypedIntoAPatcherShowsItsTextFormatted)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    // The first word names the class and @text starts the attribute that takes the rest, tags
    // included.
    type_new_box(s, "markup @text <b>Bold</b> and plain words", s.canvas->getScreenBounds().getCentre());
    t_object *box = s.box_of("markup");
    ASSERT_TRUE(box) << "no markup box was made";
    BoxComponent *bc = s.canvas->boxComponentFromBox(box);
    ASSERT_TRUE(bc);
    auto *view = inside<MarkupComponent>(bc);
    ASSERT_TRUE(view) << "the box shows a markup view";
    EXPECT_TRUE(view->isShowing());
    const juce::AttributedString &text = view->getLayout()->getText();
    // The tags are gone from the text and live on as attributes, the runs of one font each: the
    // first covers the tagged word, the last the plain words after it.
    EXPECT_EQ(text.getText(), "Bold and plain words");
    ASSERT_GT(text.getNumAttributes(), 1);
    EXPECT_TRUE(text.getAttribute(0).font.isBold()) << "the tagged word is bold";
    EXPECT_FALSE(text.getAttribute(text.getNumAttributes() - 1).font.isBold());
    kivtest::pump(300);
    const juce::Image shot = kivtest::save_screenshot(*s.window, ".typed");
    kivtest::save_screen(".typed.screen");
    // The screenshot is of the window, so the view's bounds are converted to the window's
    // coordinates before any pixel is read.
    const juce::Rectangle<int> area = s.window->getLocalArea(view, view->getLocalBounds());
    // The background is sampled 4 pixels in from the bottom right corner, which the short line of
    // text does not reach.
    const juce::Colour bg = shot.getPixelAt(area.getRight() - 4, area.getBottom() - 4);
    EXPECT_GT(kivtest::drawn_pixels(shot, area.withHeight(30), bg), 40) << "the words are drawn";

    // A message to the box changes what it shows.
    t_atom a[2];
    // Two atoms, which the box joins with a space: "now" and "changed" become "now changed".
    atom_setsym(a, gensym("now"));
    atom_setsym(a + 1, gensym("changed"));
    object_method_typed(box, gensym("set"), 2, a, nullptr);
    kivtest::pump(200);
    // The layout is fetched again rather than read through the reference taken above, which
    // belongs to the layout from before the message.
    EXPECT_EQ(view->getLayout()->getText().getText(), "now changed");
    kivtest::save_screenshot(*s.window, ".changed");
}

TEST(DocumentationStory, TheReferenceSidebarFollowsTheSelectionAndShowsNothingForBoxes)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // Classes without documentation: no page is read.
    refpage_set_classinfo_source(nullptr);
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    t_refbarwindow *bar = s.openReference();
    ASSERT_TRUE(bar) << "the Reference tab shows the sidebar";
    // The sidebar must follow the view of this document, or the selections made below would not
    // reach it.
    EXPECT_EQ(bar->followed, s.view);
    juce::Component *drawer = s.frame->getDrawerComponent();
    ASSERT_TRUE(drawer && drawer->isShowing());
    // The drawer takes room at the canvas's right edge and does not cover it, so clicks on the
    // canvas still land there.
    EXPECT_GE(drawer->getScreenBounds().getX(), s.canvas->getScreenBounds().getRight());

    t_object *plus = s.box_of("+");
    ASSERT_TRUE(plus);
    click_at(s.centre_of(plus));
    // The expected name goes through the same mapping as the sidebar's, from a class's name to the
    // name its page is filed under. Symbols are unique, so comparing pointers compares names.
    EXPECT_EQ(bar->objectname, object_refpage_objname2objname(gensym("+")))
        << "the one selected box is followed";
    EXPECT_EQ(bar->listbox, nullptr) << "an undocumented class shows no list";
    EXPECT_EQ(bar->pagename, gensym(""));
    kivtest::save_screenshot(*s.window, ".one");

    // A second box selected too: nothing changes.
    t_object *other = nullptr;
    // There is no break, so this ends with the last box that is not the +. Which one it is does
    // not matter, only that it differs.
    for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
        if (b != plus)
            other = b;
    ASSERT_TRUE(other);
    // Shift adds to the selection instead of replacing it. With two boxes selected there is no
    // single one to follow, so the name stays that of the +.
    click_at(s.centre_of(other), "shift");
    EXPECT_EQ(bar->objectname, object_refpage_objname2objname(gensym("+")));
    // Nothing selected: a box patcher shows nothing new either.
    click_at(s.canvas->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30));
    EXPECT_EQ(bar->listbox, nullptr);
    // A class without a page leaves nothing to go back to.
    EXPECT_TRUE(bar->back->empty());
    kivtest::save_screenshot(*s.window, ".none");

    // The sidebar's title shows checked while the sidebar has the keys (as
    // the toolbar asks it), not while the document has them.
    t_jcommand *title = jcommand_lookup(gensym("titleenabler"));
    ASSERT_TRUE(title);
    long decided = 0;
    // Asks the sidebar anew on each call and then reads the mark it left on the command, so
    // pump_until can poll it while the focus is still moving.
    auto checked = [&] {
        object_method(&bar->ob, gensym("updatecommand"), gensym("titleenabler"), &decided);
        return title->checked != 0;
    };
    click_at(drawer->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until(checked)) << "a click in the sidebar gives it the keys";
    // Set through the pointer passed along with the message, this tells that the sidebar answered
    // for the command itself.
    EXPECT_EQ(decided, 1);
    click_at(s.canvas->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30));
    EXPECT_TRUE(kivtest::pump_until([&] { return !checked(); })) << "the document has the keys again";
}

// With the pages that ship, the sidebar shows the selected box's page: its
// digest as the title and the list of what the page holds.
TEST(DocumentationStory, TheReferenceSidebarShowsTheShippedPageOfTheSelectedBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // Set before the sidebar opens, so the first box selected is already looked up in the shipped
    // pages.
    refpage_set_classinfo_source(refpage_files_classinfo);
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    t_refbarwindow *bar = s.openReference();
    ASSERT_TRUE(bar);
    t_object *plus = s.box_of("+");
    ASSERT_TRUE(plus);
    click_at(s.centre_of(plus));
    // Polled, because the list need not be there as soon as the click returns.
    EXPECT_TRUE(kivtest::pump_until([&] { return bar->listbox != nullptr; })) << "the page's list shows";
    EXPECT_EQ(bar->pagename, object_refpage_objname2objname(gensym("+")));
    ASSERT_TRUE(bar->title);
    kivtest::save_screenshot(*s.window, ".page");
    // The source is shared by the whole process, so it is cleared again for the tests that follow.
    refpage_set_classinfo_source(nullptr);
}

// Builds three levels: category, operator, and the operator's own entries. Under "math", for
// example, "sin" holds the digest "the sin operator".
t_dictionary *operator_list()
{
    t_dictionary *d = dictionary_new();
    for (const char *category : {"math", "logic"}) {
        t_dictionary *c = dictionary_new();
        // The category is made a std::string because == on two char pointers would compare
        // addresses. Both branches give a vector, whose life the loop extends until it ends.
        for (const char *op : std::string(category) == "math"
                                  ? std::vector<const char *>{"sin", "cos", "tanh"}
                                  : std::vector<const char *>{"and", "or"}) {
            t_dictionary *e = dictionary_new();
            dictionary_appendsym(e, gensym("digest"),
                                 gensym((std::string("the ") + op + " operator").c_str()));
            // Appending hands the inner dictionary to the outer one, so the caller frees only the
            // dictionary returned.
            dictionary_appenddictionary(c, gensym(op), reinterpret_cast<t_object *>(e));
        }
        dictionary_appenddictionary(d, gensym(category), reinterpret_cast<t_object *>(c));
    }
    return d;
}

TEST(DocumentationStory, ACodeGenerationPatchersSidebarListsItsOperatorsWhenNothingIsSelected)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    t_dictionary *ops = operator_list();
    // The operator list is found through the symbol of the patcher's class namespace. Both this
    // binding and the attribute are set before the sidebar opens, because with nothing selected it
    // shows the operators at once.
    gensym("dsp.vek")->thing = reinterpret_cast<t_object *>(ops);
    object_attr_setsym(s.patcher, gensym("classnamespace"), gensym("dsp.vek"));

    t_refbarwindow *bar = s.openReference();
    ASSERT_TRUE(bar) << "the Reference tab shows the sidebar";
    ASSERT_TRUE(bar->listbox) << "the operator list; namespace "
                              << (bar->classnamespace ? bar->classnamespace->name : "null") << " owner "
                              << bar->ownerpatcherview << " view " << s.view << " thing "
                              << (gensym("dsp.vek")->thing ? object_classname(gensym("dsp.vek")->thing)->name
                                                           : "none");
    // The sidebar holds its list as a plain object; the cast reaches the rows and the component
    // behind it.
    auto *list = reinterpret_cast<t_refbar *>(bar->listbox);
    ASSERT_TRUE(list->component);
    EXPECT_TRUE(list->component->isShowing());
    ASSERT_EQ(list->categories->size(), 2u);
    // The categories keep the order they were appended in, so the first is "math" with sin, cos
    // and tanh.
    EXPECT_EQ((*list->categories)[0]->visiblecount, 3);
    HierarchicalListBox *rows = list->component->getList();
    ASSERT_TRUE(rows);
    // Seven rows while both categories are open: the two headers, three rows of math and two of
    // logic.
    EXPECT_EQ(rows->getNumRows(), 2 + 3 + 2) << "two headers and their rows";
    kivtest::pump(300);
    const juce::Image shot = kivtest::save_screenshot(*s.window, ".operators");
    const juce::Rectangle<int> area =
        s.window->getLocalArea(list->component, list->component->getLocalBounds());
    // Only the top 96 pixels are counted, against a background taken 2 pixels in from the lower
    // left corner, below the seven rows.
    EXPECT_GT(kivtest::drawn_pixels(shot, area.withHeight(24 * 4),
                                    shot.getPixelAt(area.getX() + 2, area.getBottom() - 2)),
              100)
        << "headers and rows are drawn";

    // A click on a row selects it; one box selected, then none, shows the
    // operators again with the page recorded.
    click_at(rows->localPointToGlobal(rows->getRowPosition(1, true).getCentre()));
    // Row 0 is the "math" header, so the click on row 1 lands on its first operator.
    EXPECT_EQ(list->selectedname, gensym("sin"));
    t_object *plus = s.box_of("+");
    ASSERT_TRUE(plus);
    click_at(s.centre_of(plus));
    EXPECT_EQ(bar->objectname, object_refpage_objname2objname(gensym("+")));
    click_at(s.canvas->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30));
    EXPECT_EQ(bar->objectname, nullptr) << "nothing selected shows the operators";
    // Two moves, from the operators to the box and from the box to the operators, leave two
    // entries to go back to.
    EXPECT_EQ(bar->back->size(), 2u);
    ASSERT_TRUE(bar->listbox);
    kivtest::save_screenshot(*s.window, ".again");

    // A rubber band drawn over the box: the selection that changes during
    // the drag is read once, when the drag ends.
    BoxComponent *plusComponent = s.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(plusComponent);
    const juce::Rectangle<int> b = plusComponent->getScreenBounds();
    // The press lies 40 pixels right of the box and 15 below it. On the box itself it would drag
    // the box instead of starting a band.
    const juce::Point<int> from(b.getRight() + 40, b.getBottom() + 15), to = b.getCentre();
    xdotool("mousemove " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
    kivtest::pump(100);
    for (int step = 1; step <= 6; step++) {
        // Multiplying before dividing keeps the integer arithmetic from rounding step / 6 to 0.
        // Over a distance of 60 the first step moves 10, and the sixth arrives exactly at the end
        // point.
        const juce::Point<int> p = from + (to - from) * step / 6;
        xdotool("mousemove " + juce::String(p.x) + " " + juce::String(p.y));
        kivtest::pump(40);
    }
    kivtest::pump(200);
    long selected = 0;
    t_atom *av = nullptr;
    // With a count of 0 and a null pointer passed in, the call allocates the atoms itself and the
    // caller has to free them. The count is the number of selected boxes.
    object_attr_getvalueof(s.view, gensym("selectedboxes"), &selected, &av);
    sysmem_freeptr(av);
    EXPECT_EQ(selected, 1) << "the band holds the box";
    // The view's selection already holds the box while the sidebar still has none: the two are
    // compared before the button is released.
    EXPECT_EQ(bar->objectname, nullptr) << "not followed during the drag";
    kivtest::save_screenshot(*s.window, ".dragging");
    xdotool("mouseup 1");
    kivtest::pump(300);
    EXPECT_EQ(bar->objectname, object_refpage_objname2objname(gensym("+"))) << "read when the drag ends";

    // The sidebar's view takes its back and forward commands as the toolbar
    // would send them.
    const size_t back = bar->back->size();
    // The size is unsigned, so back - 1 below would wrap around if the history were empty.
    ASSERT_GT(back, 0u);
    object_method_typed(bar->view, gensym("refbar_back"), 0, nullptr, nullptr);
    // Going back moves one entry from the back history to the forward one, and going forward takes
    // it out again.
    EXPECT_EQ(bar->back->size(), back - 1);
    EXPECT_EQ(bar->forward->size(), 1u);
    object_method_typed(bar->view, gensym("refbar_fwd"), 0, nullptr, nullptr);
    EXPECT_EQ(bar->forward->size(), 0u);

    // Without details the list reaches down to 33 pixels above the bottom.
    object_attr_setlong(&bar->ob, gensym("showdetails"), 0);
    kivtest::pump(300);
    // The list is itself a box in the sidebar's patcher, so its height is read from its patching
    // rectangle.
    t_rect r{};
    jbox_get_patching_rect(bar->listbox, &r);
    EXPECT_DOUBLE_EQ(r.height, bar->rect[3] - 33);
    kivtest::save_screenshot(*s.window, ".nodetails");

    // Undone in this order so that nothing is left pointing at the dictionary: the patcher leaves
    // the namespace, the symbol, which outlives the test, drops its binding, the drawer closes,
    // and only then is the dictionary freed.
    object_attr_setsym(s.patcher, gensym("classnamespace"), gensym("box"));
    gensym("dsp.vek")->thing = nullptr;
    s.frame->closeDrawer();
    object_free(reinterpret_cast<t_object *>(ops));
}

// A documentation source of one class, as installed documentation would be:
// asked by the name the class's page is filed under.
t_dictionary *s_plusdoc = nullptr;
// Answers for the page of the + alone and ignores the first argument. The dictionary is lent, not
// given: the test that made it also frees it. While s_plusdoc is null, the + counts as
// undocumented too.
t_dictionary *plus_documented(t_symbol *, t_symbol *page)
{
    return page == object_refpage_objname2objname(gensym("+")) ? s_plusdoc : nullptr;
}

// The digest that explains a box in the clue window: the class
// documentation's, else the object catalogue's; a placeholder digest is
// none.
TEST(ClueDigest, ComesFromTheClassDocumentationElseTheCatalogue)
{
    s_plusdoc = dictionary_new();
    refpage_set_classinfo_source(plus_documented);
    // The + comes three times: with a real digest, which wins, with the placeholder, and with no
    // digest at all, where both of the latter fall back to the catalogue. The last class is in
    // neither place.
    const struct {
        const char *classname, *documented, *shown;
    } cases[] = {
        {"+", "Adds the numbers at its inlets", "Adds the numbers at its inlets"},
        {"+", "TEXT HERE", "Add two numbers"},
        {"+", nullptr, "Add two numbers"},
        {"print", nullptr, "Post messages to the console"},
        {"kiv_no_such_class", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.classname) + " " + (c.documented ? c.documented : "-"));
        // The one dictionary serves all the cases, so the digest of the case before is removed
        // first; otherwise the third would still find "TEXT HERE".
        dictionary_deleteentry(s_plusdoc, gensym("digest"));
        if (c.documented)
            dictionary_appendstring(s_plusdoc, gensym("digest"), c.documented);
        const char *digest = nullptr;
        // Gives 0 when a digest was found and -1 when there is none, in which case the text is not
        // compared.
        const long found = jclue_getdigest(nullptr, c.classname, &digest);
        if (!c.shown) {
            EXPECT_EQ(found, -1);
            continue;
        }
        ASSERT_EQ(found, 0);
        EXPECT_STREQ(digest, c.shown);
    }
    // The source is cleared before the dictionary is freed, so that no later lookup is handed a
    // freed one.
    refpage_set_classinfo_source(nullptr);
    object_free(reinterpret_cast<t_object *>(s_plusdoc));
    s_plusdoc = nullptr;
}

// An inspected thing whose class has documentation of one attribute.
struct Documented {
    // The object header has to come first, because the object functions treat a pointer to the
    // struct as a pointer to a t_object.
    t_object ob;
    // Each is reached as an attribute through its offset in the struct, and its type must match
    // the "long" the attribute is declared with.
    t_atom_long level, other;
};
t_dictionary *s_thingdoc = nullptr;
// Lends its dictionary for the page of the test's own class and has nothing for any other.
t_dictionary *thing_documented(t_symbol *, t_symbol *page)
{
    return page == gensym("insp_documented") ? s_thingdoc : nullptr;
}

// The clue of an inspector row: the attribute's description and digest from
// its class's documentation; an attribute the documentation leaves out, or a
// class without any, keeps the words that none is available.
TEST(InspectorClue, ARowsClueComesFromItsClassDocumentation)
{
    // The static initialiser runs once in the process, so the class is not registered a second
    // time if the test is repeated.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("insp_documented", nullptr, nullptr, sizeof(Documented), nullptr, 0, 0);
        class_addattr(
            k, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, offsetof(Documented, level)));
        // The escaped quotes are part of the parsed text and make "Input Level" one symbol instead
        // of two.
        class_attr_addattr_parse(k, "level", "label", gensym("symbol"), 0, "\"Input Level\"");
        class_addattr(
            k, attr_offset_new("other", gensym("long"), 0, nullptr, nullptr, offsetof(Documented, other)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    s_thingdoc = dictionary_new();
    // The lookup goes from "attributes" to the attribute's name and then to its entries. Only
    // "level" is entered, which leaves "other" as the undocumented one.
    t_dictionary *attributes = dictionary_new(), *entry = dictionary_new();
    dictionary_appendstring(entry, gensym("description"), "How loud the input is taken");
    dictionary_appendstring(entry, gensym("digest"), "Input gain");
    dictionary_appenddictionary(attributes, gensym("level"), reinterpret_cast<t_object *>(entry));
    dictionary_appenddictionary(s_thingdoc, gensym("attributes"), reinterpret_cast<t_object *>(attributes));
    refpage_set_classinfo_source(thing_documented);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_objectlist *l = objectlist_new(1, &o);
    t_jinspector *x = jinspector_new(l, nullptr);
    // The list only carries the object to the inspector and is freed here, before any row is asked
    // for; the object itself stays alive.
    objectlist_free(l);
    // The attribute "level" is named by its label, while "other" has no label and shows its own
    // name. Without documentation the description is the stock sentence, the digest stays null and
    // the result is -1.
    const struct {
        const char *row, *name, *description, *digest;
        long found;
    } cases[] = {{"level", "Input Level", "How loud the input is taken", "Input gain", 0},
                 {"other", "other", "No reference description available", nullptr, -1}};
    for (const auto &k : cases) {
        // Set to null on each pass, so that a digest from the first row cannot pass for the second
        // row's.
        char *name = nullptr, *description = nullptr, *digest = nullptr;
        EXPECT_EQ(
            attreditor_cluefromobjref(jinspector_getrow(x, gensym(k.row)), &name, &description, &digest),
            k.found)
            << k.row;
        EXPECT_STREQ(name, k.name);
        EXPECT_STREQ(description, k.description);
        // EXPECT_STREQ takes two null pointers as equal, which is what the undocumented row needs.
        EXPECT_STREQ(digest, k.digest);
    }
    // The same row of the same inspector now finds nothing, so the documentation is looked up when
    // the clue is asked for and not kept from when the inspector was made.
    refpage_set_classinfo_source(nullptr);
    char *name = nullptr, *description = nullptr, *digest = nullptr;
    EXPECT_EQ(attreditor_cluefromobjref(jinspector_getrow(x, gensym("level")), &name, &description, &digest),
              -1);
    EXPECT_STREQ(description, "No reference description available");
    // The inspector goes before the object it shows, and the dictionary goes last, after the
    // source that lent it was cleared.
    object_free(x);
    object_free(o);
    object_free(reinterpret_cast<t_object *>(s_thingdoc));
}

// Window > Clue Window open, the pointer over the boxes of a document: the
// clue window names the box's class over its digest, the documented one
// once the class has documentation, and shows a box's annotation as the
// user's own text.
TEST(DocumentationStory, TheClueWindowExplainsTheBoxUnderThePointerByItsDigest)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    jclue_show();
    // The window may come up only after the call returns, so the test waits until the clue patcher
    // exists and has a view.
    ASSERT_TRUE(
        kivtest::pump_until([] { return jclue_patcher() && jpatcher_get_firstview(jclue_patcher()); }));
    t_object *plus = s.box_of("+"), *print = s.box_of("print");
    ASSERT_TRUE(plus && print);
    const juce::Point<int> away = s.canvas->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30);
    // Leaves for an empty part of the canvas first, so the pointer enters the box anew even when
    // it was over the same box before. The last move of one pixel gives a motion inside the box.
    auto over = [&](t_object *box) {
        xdotool("mousemove " + juce::String(away.x) + " " + juce::String(away.y));
        kivtest::pump(150);
        const juce::Point<int> c = s.centre_of(box);
        xdotool("mousemove " + juce::String(c.x) + " " + juce::String(c.y));
        xdotool("mousemove " + juce::String(c.x + 1) + " " + juce::String(c.y));
    };
    // Waits until the headline and the text both match at the same moment, since the one before
    // may still show just after the pointer has moved.
    auto shows = [](const char *headline, const char *text) {
        return kivtest::pump_until([&] {
            return std::string(jclue_lastheadline()) == headline && std::string(jclue_lasttext()) == text;
        });
    };
    over(plus);
    EXPECT_TRUE(shows("+", "Add two numbers")) << jclue_lastheadline() << ": " << jclue_lasttext();
    // Mode 0 goes with a text from the documentation or the catalogue, and mode 1, further down,
    // with the box's own annotation.
    EXPECT_EQ(jclue_usermode(), 0);
    over(print);
    EXPECT_TRUE(shows("print", "Post messages to the console")) << jclue_lasttext();
    kivtest::pump(300);
    kivtest::save_screen(".catalogue");

    s_plusdoc = dictionary_new();
    // Entered as a symbol here and as a string in the digest test above; the lookup takes either.
    dictionary_appendsym(s_plusdoc, gensym("digest"), gensym("Adds the numbers at its inlets"));
    refpage_set_classinfo_source(plus_documented);
    // The box is entered again, because the clue showing was worked out before the class had
    // documentation.
    over(plus);
    EXPECT_TRUE(shows("+", "Adds the numbers at its inlets")) << jclue_lasttext();
    kivtest::pump(300);
    kivtest::save_screen(".documented");

    // The print box has a digest in the catalogue, as seen above, so this shows that the
    // annotation takes precedence over it.
    object_attr_setsym(print, gensym("annotation"), gensym("where the sum shows"));
    over(print);
    EXPECT_TRUE(shows("print", "where the sum shows")) << jclue_lasttext();
    EXPECT_EQ(jclue_usermode(), 1);
    object_attr_setsym(print, gensym("annotation"), gensym(""));

    refpage_set_classinfo_source(nullptr);
    object_free(reinterpret_cast<t_object *>(s_plusdoc));
    s_plusdoc = nullptr;
    // The clue window is not part of the document, so it is closed here by hand and waited for,
    // rather than left open for whatever runs next.
    if (t_object *view = jpatcher_get_firstview(jclue_patcher()))
        object_method(view, gensym("wclose"));
    EXPECT_TRUE(kivtest::pump_until([] { return !jclue_instance() || !jclue_patcher(); }));
}

} // namespace

// The environment starts before the first test and is shared by all of them. GoogleTest takes
// ownership of it, so it is not deleted here.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
