// The started program under a display, driven through the X server: Window
// > Browse > Collections slides the file browser's panel out over the left
// of a document window, with the user's collections as its filter tabs and
// the chosen collection's files as rows; typing in the panel's search field
// narrows them; a double click on a row drops the file into the document;
// a click on the window beside the panel closes it.
#include "support/shown_document.h"
#include "support/started_program.h"

#include "browser/categories/owners.h"
#include "kiv_browsersearch.h"
#include "kiv_folder.h"
#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "patcher/frame/filebrowser/results.h"
#include "patcher/frame/frame_seams.h"
#include "patcher/view/BoxComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace
{

// The point in the menu bar that open() clicks comes from these, counted from the window's top
// left: 416 across and half of 24, so 12, down.
constexpr int k_menubar = 24, k_windowmenu = 416;

// Runs the tool to its end, then lets the message loop run for 150 ms so that the program can take
// in the events. The assertion leaves only this helper: a failed command marks the test as failed,
// but its caller carries on.
void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
    kivtest::pump(150);
}

// Counts by walking the patcher's chain of boxes from the first. The story takes it before and
// after a drop, so only the difference matters, not how many boxes the example holds.
long box_count(t_object *patcher)
{
    long n = 0;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}

// The newest pop-up menu window on the desktop, once it shows.
juce::Component *menu_shown(juce::Component *besides)
{
    // Goes from the desktop's last component down, so that a submenu is met before the menu that
    // opened it. The caller's own window is passed as besides and left out, and so are tooltips
    // and any window without "menu" in its name. Null means that no menu shows.
    juce::Desktop &d = juce::Desktop::getInstance();
    for (int i = d.getNumComponents() - 1; i >= 0; i--)
        if (juce::Component *c = d.getComponent(i); c && c != besides && c->isVisible() &&
                                                    !dynamic_cast<juce::TooltipWindow *>(c) &&
                                                    c->getName().containsIgnoreCase("menu"))
            return c;
    return nullptr;
}

// A collection of the user's: a file list of the examples named.
void write_collection(const char *name, std::initializer_list<const char *> files)
{
    // A new home has no documents folder for the user's own folder to go in.
    const char *home = std::getenv("HOME");
    // The assertions return from this helper alone, so a collection that could not be written
    // shows up again later as a wrong count of tabs.
    ASSERT_TRUE(home);
    // Creates the missing levels of the path and accepts those already there, so the second
    // collection's call passes as well. It has to come before the write below.
    std::filesystem::create_directories(std::filesystem::path(home) / "Documents" / path_userkivfoldername() /
                                        "collections");
    // Sized up front, one atom for each file name, so the loop fills it by index and data() can be
    // handed over as a plain array.
    std::vector<t_atom> av(files.size());
    size_t i = 0;
    for (const char *f : files)
        atom_setsym(&av[i++], gensym(f));
    t_object *c = collection_new(gensym(name), COLLECTION_FILELIST, long(av.size()), av.data());
    ASSERT_TRUE(c);
    // Zero is success. The object is freed straight afterwards, as the panel is to find the
    // collection by its file in the user's folder.
    EXPECT_EQ(collection_write(c, collection_userfolder(0)), 0);
    object_free(c);
}

// The document window of the story, with the walk through the real menus. open() returns null when
// no menu or no panel appears in time, and leaves the judgement to the test.
struct Browsing : kivtest::ShownDocument {
    Browsing() : kivtest::ShownDocument("arithmetic.kivpat", "kiv_file_browser") {}

    // Window > Browse > Collections, through the menu bar.
    t_object *open()
    {
        const juce::Point<int> bar =
            window->getScreenPosition() + juce::Point<int>(k_windowmenu, k_menubar / 2);
        // The second click is sent only if no menu showed within six seconds of the first. A menu
        // that is already up ends the loop, so it does not get a click that could close it.
        for (int attempt = 0; attempt < 2 && !menu_shown(window); attempt++) {
            kivtest::click_on_screen(bar);
            kivtest::pump_until([&] { return menu_shown(window) != nullptr; }, 6000);
        }
        juce::Component *menu = menu_shown(window);
        if (!menu)
            return nullptr;
        // Console, Package Manager, File Browser, Lessons, a separator,
        // Minimize, Zoom, Bring All to Front, Magnifier, Clue Window, then
        // Browse: resting on it opens its submenu.
        const juce::Point<int> browse = kivtest::menu_line(10);
        // Only a move, without a click. The line number counts from zero and the separator takes a
        // number too: Console is 0, Lessons 3, the separator 4, Minimize 5, Clue Window 9 and so
        // Browse 10. A line added above Browse in the menu shifts it.
        xdotool("mousemove " + juce::String(browse.x) + " " + juce::String(browse.y));
        kivtest::pump_until(
            [&] {
                // The first menu stays on the desktop beside its submenu, so the newest menu
                // counts as the submenu only if it differs from the one found before. The peer
                // check asks for its native window as well.
                juce::Component *sub = menu_shown(window);
                return sub && sub != menu && sub->isShowing() && sub->getPeer();
            },
            6000);
        // Mapped on the display before it takes a click.
        kivtest::pump(400);
        // Objects, Audio, Videos, Images, Snippets, Collections.
        kivtest::click_on_screen(kivtest::menu_line(5));
        // The outcome of the wait is not looked at here: the same question is asked again for the
        // return value, which is null if the panel did not come within eight seconds.
        kivtest::pump_until([&] { return patcherbrowser_visiblefortarget(view) != nullptr; }, 8000);
        return patcherbrowser_visiblefortarget(view);
    }
};

// Goes from a box of the panel to the object in it and on to that object's component. A null box
// gives null, so a part that the panel lacks can be passed in.
ResultsComponent *list_of(t_object *box)
{
    return box ? results_component(jbox_get_object(box)) : nullptr;
}

TEST(FileBrowserStory, ACollectionsFilesAreListedNarrowedBySearchAndDroppedByDoubleClick)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // Both collections are written before the window and the panel exist. Their sizes differ on
    // purpose of the checks below: two files against one lets a row count tell which tab is
    // chosen.
    write_collection("Favourites", {"arithmetic.kivpat", "lists.kivpat"});
    write_collection("Scratch", {"nested.kivpat"});
    Browsing s;
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    object_attr_setlong(s.view, gensym("locked"), 0);
    t_object *browser = s.open();
    ASSERT_TRUE(browser) << "the menu line opened no panel";
    const t_patcherbrowser_parts parts = patcherbrowser_parts(browser);
    juce::Component *panel = kivframe::viewComponent(parts.view);
    ASSERT_TRUE(panel && panel->isShowing()) << "the panel shows in the window";
    // Compared on the screen, since each component's own bounds are relative to its parent.
    EXPECT_EQ(panel->getScreenBounds().getX(), s.canvas->getScreenBounds().getX())
        << "over the canvas's left";
    EXPECT_TRUE(s.frame->getClickScreen() != nullptr) << "a click beside it closes it";
    // A taller window: the panel keeps the canvas's height.
    s.window->setSize(640, 560);
    // Waited for rather than checked at once, because the panel may take its new height only when
    // the message loop runs.
    EXPECT_TRUE(kivtest::pump_until([&] { return panel->getHeight() == s.canvas->getHeight(); }))
        << panel->getHeight() << " against " << s.canvas->getHeight();

    // Safe pointers turn null if the component is deleted. Each wait below runs the message loop,
    // in which the panel may rebuild its parts, so the conditions test the pointer before they use
    // it.
    juce::Component::SafePointer<ResultsComponent> tabs = list_of(parts.filtertabs),
                                                   results = list_of(parts.results);
    ASSERT_TRUE(tabs && results);
    ASSERT_TRUE(kivtest::pump_until([&] { return tabs && tabs->getModel().count() == 2; }))
        << "one tab per collection";
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 2; }))
        << "the first collection's files";
    kivtest::save_screenshot(*s.window, ".opened");

    // The second tab: its one file.
    kivtest::click_on_screen(tabs->getList().getRowPosition(1, false).getCentre() +
                             tabs->getList().getScreenPosition());
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 1; }))
        << "Scratch's file";
    kivtest::click_on_screen(tabs->getList().getRowPosition(0, false).getCentre() +
                             tabs->getList().getScreenPosition());
    // Back on the first tab with its two files. Searching from Scratch would prove nothing, as its
    // count is one already.
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 2; }));

    // Searching narrows the rows to the names that start with the text.
    t_object *field = jbox_get_object(parts.search);
    ASSERT_TRUE(field);
    juce::Component *box = nullptr;
    // The component comes back through the last argument, which stays null if the view has none
    // for this field.
    object_method(parts.view, gensym("getcontainedcomponent"), field, &box);
    ASSERT_TRUE(box) << "the search field shows";
    // The typed keys go to whatever has the keyboard focus, so the field is clicked first.
    kivtest::click_on_screen(box->getScreenBounds().getCentre());
    // Of the two names, "lists.kivpat" starts with "list" and "arithmetic.kivpat" does not, so the
    // count falls from 2 to 1.
    xdotool("type --delay 40 list");
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 1; }))
        << "lists.kivpat alone";
    kivtest::save_screenshot(*s.window, ".searched");

    // A double click drops the file into the document.
    const long before = box_count(s.patcher);
    // Row 0 is now the one row that the search left. The list gives its rows relative to itself,
    // so its place on the screen is added.
    const juce::Point<int> row =
        results->getList().getRowPosition(0, false).getCentre() + results->getList().getScreenPosition();
    // Move and both clicks go in one command, 80 ms apart. Two calls of the helper would put its
    // 150 ms of pumping between the clicks, and they might no longer count as a double click.
    xdotool("mousemove " + juce::String(row.x) + " " + juce::String(row.y) +
            " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(kivtest::pump_until([&] { return box_count(s.patcher) == before + 1; }))
        << "a box made for it";
    kivtest::save_screenshot(*s.window, ".dropped");

    // A click on the canvas beside the panel closes it.
    kivtest::click_on_screen(
        {s.canvas->getScreenBounds().getRight() - 30, s.canvas->getScreenBounds().getBottom() - 30});
    // The point clicked lies 30 pixels in from the canvas's bottom right corner, well away from
    // the panel at the left.
    EXPECT_TRUE(kivtest::pump_until([&] { return patcherbrowser_visiblefortarget(s.view) == nullptr; }))
        << "the panel closes";
    EXPECT_EQ(s.frame->getClickScreen(), nullptr);
}

// ---------------------------------------------------------------- the panel's protocol

// An owner of five patcher rows with two tabs, "All" and "Drums", whose
// submenu has three subcategories.
struct FakeOwner {
    // The first and only member: the object allocated for the class is used as a FakeOwner, and
    // its head's ob is what the factory hands out.
    t_ownerhead head;
};

// Turns a handler of any signature into the untyped pointer that the class table holds. The
// parameter types are lost here, so the compiler cannot tell if a handler differs from what is
// passed under its message name; the two have to be kept in step by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *fake_category()
{
    static t_symbol *category = [] {
        static t_kivclass *c = categoryowner_class_new(
            "kivtest_categoryowner", sizeof(FakeOwner), nullptr,
            {{fm(+[](FakeOwner *, long, char **sql) { *sql = nullptr; }), "basequery"},
             {fm(+[](FakeOwner *) {}), "finalize"},
             {fm(+[](FakeOwner *, t_dictionary **tabs) {
                  // The order in the "tabs" array sets the index used everywhere else: All is 0
                  // and Drums is 1. Only Drums carries subcategories, three of them, which has to
                  // agree with the 3 that "submenucount" gives for tab 1.
                  t_dictionary *all = categoryowner_entry("label", "All");
                  t_dictionary *drums = categoryowner_entry("label", "Drums");
                  t_atom subs[3];
                  atom_setsym(subs, gensym("All"));
                  atom_setsym(subs + 1, gensym("Kicks"));
                  atom_setsym(subs + 2, gensym("Snares"));
                  dictionary_appendatoms(drums, gensym("subcategories"), 3, subs);
                  t_atom av[2];
                  atom_setobj(av, all);
                  atom_setobj(av + 1, drums);
                  *tabs = dictionary_new();
                  dictionary_appendatoms(*tabs, gensym("tabs"), 2, av);
              }),
              "filtertab"},
             {fm(+[](FakeOwner *, long tab, long sub, t_dictionary **extra) {
                  // In the same order as the subcategories above. An index outside 0 to 2 falls
                  // back to "All": tab 1 with sub 1 gives Drums and Kicks, while tab 1 with sub -1
                  // gives Drums and All.
                  static const char *subs[] = {"All", "Kicks", "Snares"};
                  *extra = categoryowner_entry("category", tab ? "Drums" : "All");
                  dictionary_appendsym(*extra, gensym("subcategory"),
                                       gensym(subs[sub >= 0 && sub < 3 ? sub : 0]));
              }),
              "ouc_dictionary"},
             {fm(+[](FakeOwner *, t_symbol *, t_dictionary *, char **sql) { *sql = nullptr; }), "query"},
             {fm(+[](FakeOwner *, long *rows, long *fields) { *rows = 5, *fields = 1; }), "results"},
             {fm(+[](FakeOwner *, long row, char **record) {
                  // Static, because the record receives a pointer into the string and is read
                  // after this handler has returned. Row 2 gives "loop2.kivpat"; the row has to
                  // stay below the 5 that "results" reports.
                  static std::string names[5];
                  names[row] = "loop" + std::to_string(row) + ".kivpat";
                  record[0] = const_cast<char *>(names[row].c_str());
              }),
              "nthresult"},
             {fm(+[](FakeOwner *, long, long, char **record, t_dictionary *, char **display, char *skip,
                     t_dictionary **metadata, t_symbol **kind) {
                  *display = record[0];
                  *skip = 0;
                  *metadata = nullptr;
                  *kind = gensym("patcher");
              }),
              "filter"},
             {fm(+[](FakeOwner *, long tab, long *count) { *count = tab == 1 ? 3 : 0; }), "submenucount"},
             {fm(+[](FakeOwner *, t_dictionary *, char **text, char *mustfree) {
                  *text = const_cast<char *>("a loop");
                  *mustfree = 0;
              }),
              "makedetails"}});
        // The factory is a plain function without captures; it can still use c because that is a
        // static.
        categoryowner_register(gensym("kivtest_loops"), [](t_symbol *, t_symbol *) -> t_object * {
            auto *x = static_cast<FakeOwner *>(object_alloc(c));
            // The 40 is the height of the details that the layout test measures and later puts
            // back.
            categoryowner_head_init(&x->head, "Loops", "loops", "", "patcher", 20, 40, 0);
            return &x->head.ob;
        });
        return gensym("kivtest_loops");
    }();
    return category;
}

t_rect rect_of(t_object *box)
{
    // Zeroed first, so the result holds no stray values if the call leaves it alone.
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

struct Panel : kivtest::ShownDocument {
    Panel() : kivtest::ShownDocument("arithmetic.kivpat", "kiv_file_browser_panel")
    {
        if (ok())
            browser = patcherbrowser_toggle(view, fake_category());
        if (browser)
            parts = patcherbrowser_parts(browser);
    }
    ~Panel()
    {
        // Asks the view which panel is open instead of trusting the browser member, since a panel
        // may have been closed meanwhile. This runs before the base class's destructor, so the
        // panel goes while its document still stands.
        if (patcherbrowser_visiblefortarget(view))
            object_free(patcherbrowser_visiblefortarget(view));
    }
    // Both lookups use the parts as they were when the panel opened. After a switch to the grid
    // they have to be fetched again with patcherbrowser_parts.
    ResultsComponent *results() const { return list_of(parts.results); }
    ResultsComponent *tabs() const { return list_of(parts.filtertabs); }
    t_object *browser = nullptr;
    t_patcherbrowser_parts parts{};
};

// Even rows take the light background and odd rows the dark one, selected or not. The selection
// colour comes back with zero alpha unless the row is selected.
TEST(FileBrowserPanel, RowsAlternateTheirColoursAndOnlyASelectedRowHasASelectionColour)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Panel p;
    ASSERT_TRUE(p.browser);
    struct Case {
        long row, selected;
        const char *background;
        bool framed;
    };
    for (const Case &c : {Case{0, 0, "patcherbrowser_results_lightrowbg", false},
                          Case{1, 0, "patcherbrowser_results_darkrowbg", false},
                          Case{2, 1, "patcherbrowser_results_lightrowbg", true}}) {
        t_jrgba bg{}, sel{}, text{}, want{};
        // The row and the selected flag are integers carried in pointer-sized arguments, as
        // object_method passes its arguments untyped. The three colours are filled in through
        // their addresses.
        object_method(p.browser, gensym("results_itemcolors"), reinterpret_cast<void *>(c.row),
                      reinterpret_cast<void *>(c.selected), &bg, &sel, &text);
        jcolor_getcolor(gensym(c.background), &want, nullptr);
        EXPECT_EQ(bg.red, want.red) << "row " << c.row;
        EXPECT_EQ(bg.green, want.green) << "row " << c.row;
        EXPECT_EQ(sel.alpha != 0, c.framed) << "row " << c.row;
        if (!c.framed) {
            EXPECT_TRUE(sel.red == 0 && sel.green == 0 && sel.blue == 0);
        }
    }
    t_jrgba bg{}, sel{}, text{};
    // The same question for tab 0 with the selected flag set, where, unlike a row, no selection
    // colour is expected.
    object_method(p.browser, gensym("filtertab_itemcolors"), reinterpret_cast<void *>(0),
                  reinterpret_cast<void *>(1), &bg, &sel, &text);
    EXPECT_EQ(sel.alpha, 0) << "a selected tab shows by its text colour alone";
}

TEST(FileBrowserPanel, TheTabSubmenuNamesTheSubcategoryAndIsRestoredOnReopening)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    {
        // The inner block ends this panel and its document before the second one is made, so what
        // the second shows can only have been kept outside them.
        Panel p;
        ASSERT_TRUE(p.browser);
        ASSERT_TRUE(kivtest::pump_until([&] { return p.tabs() != nullptr; }));
        ResultsComponent *tabs = p.tabs();
        ASSERT_TRUE(kivtest::pump_until([&] { return tabs->getModel().count() == 2; }));
        ASSERT_TRUE(kivtest::pump_until([&] { return p.results() && p.results()->getModel().count() == 5; }));
        // The strip at the left of the Drums tab opens its submenu.
        const juce::Rectangle<int> row = tabs->getList().getRowPosition(1, false);
        // Eight pixels in from the tab's top left corner, inside the strip; the story above clicks
        // a tab's centre to choose it instead.
        kivtest::click_on_screen(
            tabs->getList().localPointToGlobal(row.getPosition() + juce::Point<int>(8, 8)));
        ASSERT_TRUE(kivtest::pump_until([&] { return menu_shown(p.window) != nullptr; }, 6000));
        kivtest::pump(300);
        // A click beside the panel while the submenu is open leaves it.
        object_method(p.browser, gensym("clickinscreen"));
        kivtest::pump(200);
        EXPECT_EQ(patcherbrowser_visiblefortarget(p.view), p.browser);
        kivtest::save_screen(".submenu");
        // Counted from zero in the order of the subcategories: All 0, Kicks 1, Snares 2.
        kivtest::click_on_screen(kivtest::menu_line(1)); // Kicks
        char *text = nullptr;
        long mustfree = 0;
        ASSERT_TRUE(kivtest::pump_until([&] {
            object_method(p.browser, gensym("filtertab_getitem"), reinterpret_cast<void *>(1),
                          reinterpret_cast<void *>(1), &text, nullptr, nullptr, &mustfree);
            // The comparison comes before the release and its result is kept, because the text may
            // have to be freed by the caller, as mustfree tells. Each round of the wait asks anew,
            // so each round frees its own copy.
            const bool kicks = text && std::string(text) == "Drums Kicks";
            if (text && mustfree)
                sysmem_freeptr(text);
            return kicks;
        })) << "the tab names its subcategory";
        object_method(p.browser, gensym("filtertab_getitem"), reinterpret_cast<void *>(0),
                      reinterpret_cast<void *>(1), &text, nullptr, nullptr, &mustfree);
        EXPECT_EQ(std::string(text), "All") << "a tab without subcategories, its label";
    }
    // Opened again: the saved tab and subcategory come back.
    Panel again;
    ASSERT_TRUE(again.browser);
    ASSERT_TRUE(kivtest::pump_until([&] {
        long n = 0;
        t_atom *av = nullptr;
        // With a null pointer and a zero count passed in, the call allocates the atoms itself, so
        // they are freed after the value has been read into drums.
        object_attr_getvalueof(jbox_get_object(again.parts.filtertabs), gensym("selected"), &n, &av);
        const bool drums = n == 1 && atom_getlong(av) == 1;
        if (av)
            sysmem_freeptr(av);
        return drums;
    })) << "the Drums tab";
    char *text = nullptr;
    long mustfree = 0;
    object_method(again.browser, gensym("filtertab_getitem"), reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1), &text, nullptr, nullptr, &mustfree);
    EXPECT_EQ(std::string(text ? text : ""), "Drums Kicks");
    if (text && mustfree)
        sysmem_freeptr(text);
}

TEST(FileBrowserPanel, TheLayoutParksTheDetailsWithoutHeightAndTheGridSpansTheWidth)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Panel p;
    ASSERT_TRUE(p.browser);
    ASSERT_TRUE(kivtest::pump_until([&] { return p.results() && p.results()->getModel().count() == 5; }));
    const juce::Component *panel = kivframe::viewComponent(p.parts.view);
    ASSERT_TRUE(panel);
    const t_rect listed = rect_of(p.parts.results);
    // The tabs keep a column 120 wide at the left and the list takes the rest: in a panel 400 wide
    // it would start at 120 and be 280 wide.
    EXPECT_EQ(listed.x, 120);
    EXPECT_EQ(listed.width, panel->getWidth() - 120);
    EXPECT_EQ(rect_of(p.parts.details).y, panel->getHeight() - 40) << "details of the owner's height";
    kivtest::save_screenshot(*p.window, ".list");

    // Row 2 chosen, then the grid.
    t_atom two;
    atom_setlong(&two, 2);
    object_attr_setvalueof(jbox_get_object(p.parts.results), gensym("selected"), 1, &two);
    // Set before the click on the switch, so that the layout made for the grid already finds a
    // height of zero.
    object_attr_setlong(categoryowner_lookup(fake_category(), gensym("box")), gensym("detailsheight"), 0);
    kivtest::click_on_screen(
        kivframe::viewComponent(p.parts.view)->localPointToGlobal(juce::Point<int>(60, 43)));
    // Fetched again, since p.parts still describes the list view. The view itself stays the same,
    // so p.parts.view can be used further down.
    const t_patcherbrowser_parts grid = patcherbrowser_parts(p.browser);
    ASSERT_TRUE(grid.results);
    EXPECT_EQ(grid.filtertabs, nullptr) << "no tabs in the grid";
    const t_rect r = rect_of(grid.results);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, panel->getWidth());
    EXPECT_EQ(r.y + r.height, panel->getHeight()) << "no details: the rows take the height";
    // Details without height are put left of the panel's edge, out of sight, rather than removed.
    EXPECT_EQ(rect_of(grid.details).x, -100);
    // The grid is the program's photo grid; the list and the tabs are gone
    // from the panel, not hidden under it. (This owner's rows name no files,
    // so the grid shows no cells to carry the list's selection.)
    EXPECT_EQ(object_classname(jbox_get_object(grid.results)), gensym("photogrid"));
    // Walks the whole component tree and counts the list components, the tabs being one of them
    // too. Zero is waited for, as the old ones may outlive the switch for a moment. The walk is a
    // named std::function because a lambda cannot call itself otherwise.
    EXPECT_TRUE(kivtest::pump_until([&] {
        int lists = 0;
        std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
            lists += dynamic_cast<ResultsComponent *>(c) != nullptr;
            for (juce::Component *child : c->getChildren())
                walk(child);
        };
        walk(kivframe::viewComponent(p.parts.view));
        return lists == 0;
    }));
    // The boxes that went fade out first.
    kivtest::pump(800);
    kivtest::save_screenshot(*p.window, ".grid");

    // The owner is looked up by category and not made for this test, so its changed settings are
    // put back: details 40 high and rows shown as a list, as another panel of this category
    // expects them.
    object_attr_setlong(categoryowner_lookup(fake_category(), gensym("box")), gensym("detailsheight"), 40);
    object_attr_setsym(categoryowner_lookup(fake_category(), gensym("box")), gensym("results_classname"),
                       gensym("results"));
}

// Takes each category through one cycle on a single document: open, check the label, switch the
// view where there is a switch, and close. Each must leave nothing open, or the next toggle would
// not start from a closed state.
TEST(FileBrowserPanel, EveryCategoryOfTheMenuOpensItsPanelAndClosesIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::ShownDocument s("arithmetic.kivpat", "kiv_file_browser_categories");
    ASSERT_TRUE(s.ok());
    struct Case {
        const char *category, *label;
    };
    for (const Case &c : {Case{"browser_objects", "Objects"}, Case{"browser_audio", "Audio"},
                          Case{"browser_video", "Videos"}, Case{"browser_images", "Images"},
                          Case{"browser_snippet", "Snippets"}, Case{"browsecollections", "Collections"}}) {
        SCOPED_TRACE(c.category);
        t_object *open = patcherbrowser_toggle(s.view, gensym(c.category));
        // No panel is accepted only where the category has no owner either; an owner whose panel
        // fails to open is still reported.
        if (!open) {
            // A category whose owner is made elsewhere (the audio owner) has no panel yet.
            EXPECT_EQ(categoryowner_lookup(gensym(c.category), gensym("box")), nullptr);
            continue;
        }
        const t_patcherbrowser_parts parts = patcherbrowser_parts(open);
        kivtest::pump(300);
        char *text = nullptr;
        // Without a label the text stays null, is compared as an empty string and so fails the
        // check below. The pointer is only read here, not freed.
        if (t_object *label = parts.label ? jbox_get_textfield(parts.label) : nullptr) {
            long size = 0;
            object_method(label, gensym("gettextptr"), &text, &size);
        }
        EXPECT_EQ(std::string(text ? text : ""), c.label);
        // Both views, where the category has the switch.
        if (parts.gridarea) {
            // At 60 across lies the grid's side of the switch, at 180 the list's. The list comes
            // last, so the panel is back in that view when it is checked and closed.
            kivtest::click_on_screen(
                kivframe::viewComponent(parts.view)->localPointToGlobal(juce::Point<int>(60, 43)));
            kivtest::click_on_screen(
                kivframe::viewComponent(parts.view)->localPointToGlobal(juce::Point<int>(180, 43)));
        }
        // The clicks fell inside the panel, so they must not have closed it as a click beside it
        // does.
        EXPECT_EQ(patcherbrowser_visiblefortarget(s.view), open);
        kivtest::save_screenshot(*s.window, std::string(".") + c.category);
        // The same call that opened the panel closes it when it is open, and then returns null.
        EXPECT_EQ(patcherbrowser_toggle(s.view, gensym(c.category)), nullptr)
            << "its menu line again closes it";
        EXPECT_EQ(patcherbrowser_visiblefortarget(s.view), nullptr);
        EXPECT_EQ(s.frame->getClickScreen(), nullptr);
    }
}

} // namespace

// A main of its own, since the environment has to be registered before the tests run. GoogleTest
// takes ownership of it and deletes it, so there is no delete here.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
