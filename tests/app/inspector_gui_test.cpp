// The inspector in the started program, driven through the X server as a
// user drives it: a box clicked in an unlocked window and Ctrl+I open its
// inspector; its tabs and search narrow the rows; a value typed into a row
// moves the box, a value its type refuses leaves it; the inspector follows
// the boxes clicked next and the window brought forward, and a deleted box
// goes from it (the patcher is shown, nothing of what was freed). The
// preferences show in an inspector of their own that keeps its tab and
// search.
#include "support/gui_fixtures.h"
#include "support/shown_document.h"
#include "support/stand_in_opener.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "kiv_preferences.h"
#include "kiv_prefs.h"
#include "kiv_refpage.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/InspectorToolbarComponent.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/colorpanel.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/objectlist.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

void click(juce::Point<int> at, int clicks = 1)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y) + " click --repeat " +
            juce::String(clicks) + " 1");
    kivtest::pump(200);
}

InspectorComponent *shown_inspector()
{
    auto *w = dynamic_cast<juce::DocumentWindow *>(inspectorcontroller_current());
    return w && w->isShowing() ? dynamic_cast<InspectorComponent *>(w->getContentComponent()) : nullptr;
}

std::vector<std::string> shown_rows(InspectorComponent *c)
{
    std::vector<std::string> names;
    for (long s = 0; s < jinspector_sectioncount(c->inspector); s++) {
        void *section = jinspector_sectionatindex(c->inspector, s);
        for (long i = 0; i < jinspector_section_rowcount(section); i++)
            names.push_back(jinspector_section_row(section, i)->name->name);
    }
    return names;
}

bool has(const std::vector<std::string> &v, const char *name)
{
    return std::find(v.begin(), v.end(), name) != v.end();
}

// The example document, unlocked in its window with the input focus.
struct Document {
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    kiv::KivTopLevelWindow *window = nullptr;

    explicit Document(const char *name = "arithmetic.kivpat")
    {
        const char *data = std::getenv("KIV_TEST_DATA");
        const fs::path file =
            (data ? fs::path(data) : fs::path("tests/data")) / ".." / ".." / "examples" / name;
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            return;
        object_attr_setlong(view, gensym("locked"), 0);
        jpatcher_flushnotifications(patcher);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        if (window && window->getPeer())
            kivtest::take_input_focus(*window);
    }
    ~Document()
    {
        if (patcher)
            object_method(patcher, gensym("dispose"));
        kivtest::pump(100);
    }
    t_object *box_of(const char *classname) const
    {
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (t_object *o = jbox_get_object(b); o && object_classname(o) == gensym(classname))
                return b;
        return nullptr;
    }
    juce::Point<int> centre_of(const char *classname) const
    {
        BoxComponent *b = canvas->boxComponentFromBox(box_of(classname));
        return b ? b->getScreenBounds().getCentre() : juce::Point<int>();
    }
    // A point of the canvas where no box is: right of the patcher's top
    // box, where both examples leave room.
    juce::Point<int> empty_place() const
    {
        BoxComponent *b = canvas->boxComponentFromBox(box_of("loadbang"));
        return b ? b->getScreenBounds().getTopLeft() + juce::Point<int>(220, 20) : juce::Point<int>();
    }
};

juce::String title_of(juce::Component *window)
{
    auto *w = dynamic_cast<juce::DocumentWindow *>(window);
    return w && w->isShowing() ? w->getName() : juce::String();
}

juce::String inspector_title()
{
    return title_of(inspectorcontroller_current());
}

// The document's box of that class clicked and Ctrl+I: true once an
// inspector shows.
bool inspect(const Document &d, const char *classname)
{
    t_object *box = d.box_of(classname);
    BoxComponent *b = box ? d.canvas->boxComponentFromBox(box) : nullptr;
    if (!b)
        return false;
    click(b->getScreenBounds().getCentre());
    xdotool("key --clearmodifiers ctrl+i");
    return kivtest::pump_until([] { return shown_inspector() != nullptr; });
}

TEST(Inspector, ABoxSelectedAndCtrlIShowItsRowsTabsAndSearchAndATypedValueMovesTheBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window && d.window->getPeer() && d.window->getPeer()->isFocused());
    t_object *plus = d.box_of("+");
    ASSERT_TRUE(plus);
    BoxComponent *b = d.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(b);
    click(b->getScreenBounds().getCentre());
    xdotool("key --clearmodifiers ctrl+i");
    ASSERT_TRUE(kivtest::pump_until([] { return shown_inspector() != nullptr; }))
        << "Ctrl+I opened no inspector";
    InspectorComponent *c = shown_inspector();
    auto *w = c->findParentComponentOfClass<juce::DocumentWindow>();
    EXPECT_EQ(w->getName(), "+ inspector");
    kivtest::pump(300);
    kivtest::save_screen(".basic");

    // The common tab holds the box's layout; the recent tab only what was
    // changed lately.
    click(c->tabs.getTabButton(1)->getScreenBounds().getCentre());
    EXPECT_EQ(c->inspector->viewindex, 1);
    EXPECT_TRUE(has(shown_rows(c), "patching_rect"));
    kivtest::save_screenshot(*w, ".layout");
    click(c->tabs.getTabButton(2)->getScreenBounds().getCentre());
    EXPECT_EQ(c->inspector->viewindex, 2);
    for (long s = 0; s < jinspector_sectioncount(c->inspector); s++)
        for (long i = 0; i < jinspector_section_rowcount(jinspector_sectionatindex(c->inspector, s)); i++)
            EXPECT_TRUE(jinspector_recent_filter(
                jinspector_section_row(jinspector_sectionatindex(c->inspector, s), i)));
    kivtest::save_screenshot(*w, ".recent");

    // The fourth tab lists every attribute, grouped by category.
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    EXPECT_EQ(c->inspector->viewindex, 3);
    const auto all = shown_rows(c);
    EXPECT_TRUE(has(all, "patching_rect"));
    EXPECT_GT(jinspector_sectioncount(c->inspector), 1);
    kivtest::save_screenshot(*w, ".all");

    // A click on that tab again lists the categories; the one chosen is the
    // only section left open. The menu holds the loop while it is open: the
    // keys that choose go first, to arrive once it shows.
    std::system("(sleep 1; xdotool key Down Return) >/dev/null 2>&1 &");
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([&] {
        return jinspector_sectioncount(c->inspector) > 1 &&
               jinspector_section_isopen(jinspector_sectionatindex(c->inspector, 0)) &&
               !jinspector_section_isopen(jinspector_sectionatindex(c->inspector, 1));
    })) << "the first category was not the one left open";
    kivtest::save_screenshot(*w, ".category");
    // Within a second of the menu's close a click does not open it again.
    // Should it open, an Escape later closes it; that stand-by is ended.
    const uint32_t closed = c->inspector->menuclosetime;
    const std::string standby =
        (fs::temp_directory_path() / ("kiv_inspector_escape_" + std::to_string(getpid()))).string();
    std::system(("(sleep 3; xdotool key Escape) >/dev/null 2>&1 & echo $! > " + standby).c_str());
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    EXPECT_EQ(c->inspector->menuclosetime, closed);
    std::system(("kill $(cat " + standby + ") 2>/dev/null; rm -f " + standby).c_str());
    jinspector_selectview(c->inspector, 3);
    kivtest::pump(200);

    // Typed search text in capitals finds the lower-case names.
    click(c->search.getScreenBounds().getCentre());
    xdotool("type --delay 20 RECT");
    kivtest::pump(300);
    const auto found = shown_rows(c);
    ASSERT_TRUE(has(found, "patching_rect"));
    for (const std::string &n : found)
        EXPECT_NE(juce::String(n).toUpperCase().indexOf("RECT"), -1) << n;

    // A double click on the value edits it; Return sets it, undoably.
    t_rect before{};
    jbox_get_patching_rect(plus, &before);
    juce::Label *value = c->valueEditor(gensym("patching_rect"));
    ASSERT_TRUE(value);
    click(value->getScreenBounds().getCentre(), 2);
    ASSERT_TRUE(value->isBeingEdited());
    xdotool("key --clearmodifiers ctrl+a");
    xdotool("type --delay 20 '200 150 60 22'");
    xdotool("key Return");
    kivtest::pump(300);
    t_rect after{};
    jbox_get_patching_rect(plus, &after);
    EXPECT_EQ(after.x, 200);
    EXPECT_EQ(after.y, 150);
    kivtest::save_screen(".edited");

    // Text where numbers belong is refused and the box stays.
    click(value->getScreenBounds().getCentre(), 2);
    xdotool("key --clearmodifiers ctrl+a");
    xdotool("type --delay 20 'left top'");
    xdotool("key Return");
    kivtest::pump(300);
    t_rect kept{};
    jbox_get_patching_rect(plus, &kept);
    EXPECT_EQ(kept.x, 200);
    EXPECT_EQ(value->getText().upToFirstOccurrenceOf(" ", false, false), "200.");

    // The edit is one step of the patcher's undo: Ctrl+Z there puts the box
    // back and selects it, as an undo selects what it changed, and its
    // inspector, on the same tab and search, shows the old value.
    kivtest::take_input_focus(*d.window);
    xdotool("key --clearmodifiers ctrl+z");
    EXPECT_TRUE(kivtest::pump_until([&] {
        t_rect r{};
        jbox_get_patching_rect(plus, &r);
        return r.x == before.x && r.y == before.y;
    }));
    EXPECT_TRUE(d.canvas->isBoxSelected(plus)) << "the undo selects the box it changed";
    EXPECT_TRUE(kivtest::pump_until([&] {
        InspectorComponent *now = shown_inspector();
        juce::Label *l = now ? now->valueEditor(gensym("patching_rect")) : nullptr;
        return l &&
               l->getText().upToFirstOccurrenceOf(" ", false, false) == juce::String(int(before.x)) + ".";
    }));
    EXPECT_EQ(shown_inspector()->search.getText(), "RECT");
    kivtest::save_screen(".undone");
}

TEST(Inspector, TheInspectorFollowsTheSelectionAndADeletedBoxGoesFromIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window && d.window->getPeer() && d.window->getPeer()->isFocused());
    t_object *plus = d.box_of("+");
    ASSERT_TRUE(inspect(d, "+"));
    auto title = [] {
        InspectorComponent *c = shown_inspector();
        return c ? c->findParentComponentOfClass<juce::DocumentWindow>()->getName() : juce::String();
    };
    EXPECT_EQ(title(), "+ inspector");
    // Another box clicked in the patcher window: the inspector shows it.
    kivtest::take_input_focus(*d.window);
    t_object *other = nullptr;
    for (t_object *b = jpatcher_get_firstobject(d.patcher); b && !other; b = jbox_get_nextobject(b))
        if (b != plus && d.canvas->boxComponentFromBox(b))
            other = b;
    ASSERT_TRUE(other);
    click(d.canvas->boxComponentFromBox(other)->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until([&] { return title() != "+ inspector"; })) << title();
    click(d.canvas->boxComponentFromBox(plus)->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until([&] { return title() == "+ inspector"; })) << title();
    InspectorComponent *c = shown_inspector();
    ASSERT_TRUE(c);
    ASSERT_GT(jinspector_rowcount(c->inspector), 0);
    // The Delete key removes the selected box.
    xdotool("key --clearmodifiers Delete");
    ASSERT_TRUE(kivtest::pump_until([&] { return d.box_of("+") == nullptr; }));
    // Nothing is selected now: the inspector shows the patcher, and nothing
    // of the freed box.
    EXPECT_TRUE(kivtest::pump_until([&] { return title() == "arithmetic inspector"; })) << title();
    c = shown_inspector();
    ASSERT_TRUE(c);
    char inBoxes = 0;
    EXPECT_FALSE(jinspector_isclient(c->inspector, plus, &inBoxes));
    EXPECT_GT(jinspector_rowcount(c->inspector), 0);
    kivtest::pump(400);
    kivtest::save_screen(".patcher");
}

// A colour row shows the colour, not its four numbers, and changes with it.
TEST(Inspector, AColourRowShowsItsSwatch)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window && d.window->getPeer() && d.window->getPeer()->isFocused());
    t_object *box = d.box_of("+");
    ASSERT_TRUE(inspect(d, "+"));
    InspectorComponent *c = shown_inspector();
    ASSERT_TRUE(c);
    const t_jrgba red{0.8, 0.2, 0.2, 1};
    ASSERT_EQ(object_attr_setcolor(box, gensym("bgcolor"), &red), 0);
    kivtest::pump(300);
    juce::Component *cell = nullptr;
    std::function<void(juce::Component *)> find = [&](juce::Component *at) {
        for (juce::Component *k : at->getChildren())
            if (!cell && k->getComponentID() == "bgcolor" && k->isShowing())
                cell = k;
            else
                find(k);
    };
    find(c);
    ASSERT_TRUE(cell) << "no value cell of the background colour shows";
    const juce::Image shot = kivtest::save_screenshot(*cell, ".swatch");
    const juce::Colour mid = shot.getPixelAt(12, shot.getHeight() / 2);
    EXPECT_EQ(mid.getRed(), 204) << mid.toString();
    EXPECT_EQ(mid.getGreen(), 51) << mid.toString();
    EXPECT_EQ(mid.getBlue(), 51) << mid.toString();
    // No digits are drawn beside it (the cell paints no ground of its own).
    int dark = 0;
    for (int y = 0; y < shot.getHeight(); y++)
        for (int x = 60; x < shot.getWidth(); x++) {
            const juce::Colour p = shot.getPixelAt(x, y);
            dark += p.getAlpha() > 64 && p.getBrightness() < 0.4f;
        }
    EXPECT_EQ(dark, 0);
}

// A print box's inspector names each of its rows by the attribute's whole
// label, so the search finds a row by a word inside it.
TEST(Inspector, APrintBoxsRowsCarryTheirWholeLabels)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window && d.window->getPeer() && d.window->getPeer()->isFocused());
    ASSERT_TRUE(inspect(d, "print"));
    ASSERT_EQ(inspector_title(), "print inspector");
    InspectorComponent *c = shown_inspector();
    kivtest::pump(300);
    kivtest::save_screen(".basic");
    const std::pair<const char *, const char *> labels[] = {{"popup", "Popup When Message Received"},
                                                            {"time", "Print Message Time"},
                                                            {"deltatime", "Print Time Between Messages"},
                                                            {"floatprecision", "Float Precision"}};
    std::map<std::string, std::string> shown;
    for (long s = 0; s < jinspector_sectioncount(c->inspector); s++) {
        void *section = jinspector_sectionatindex(c->inspector, s);
        for (long i = 0; i < jinspector_section_rowcount(section); i++) {
            t_attreditor *row = jinspector_section_row(section, i);
            shown[row->name->name] = object_attr_getlabel(objectlist_getfirst(row->list), row->name)->name;
        }
    }
    for (auto [name, label] : labels)
        EXPECT_EQ(shown[name], label) << name;

    click(c->search.getScreenBounds().getCentre());
    xdotool("type --delay 20 Between");
    EXPECT_TRUE(kivtest::pump_until([&] { return shown_rows(c) == std::vector<std::string>{"deltatime"}; }))
        << shown_rows(c).size() << " rows";
    kivtest::save_screen(".search");
}

// No attribute of any class carries a label of several atoms: the inspector
// shows a label's first atom only, so "Print Message Time" showed as "Print".
TEST(Inspector, EveryClassAttributesLabelIsOneText)
{
    std::vector<std::string> split;
    for (const char *ns : {"box", "nobox"}) {
        long n = 0;
        t_symbol **names = nullptr;
        ASSERT_EQ(class_namespace_getclassnames(gensym(ns), &n, &names), 0);
        for (long i = 0; i < n; i++) {
            t_kivclass *cls = class_findbyname(gensym(ns), names[i]);
            long na = 0;
            t_symbol **attrs = nullptr;
            if (!cls || class_attr_getnames(cls, &na, &attrs) != 0 || !attrs)
                continue;
            for (long a = 0; a < na; a++) {
                long ac = 0;
                t_atom *av = nullptr;
                if (class_attr_attr_getvalueof(cls, attrs[a], gensym("label"), &ac, &av) == 0 && ac > 1)
                    split.push_back(std::string(names[i]->name) + "." + attrs[a]->name);
                sysmem_freeptr(av);
            }
            sysmem_freeptr(attrs);
        }
        sysmem_freeptr(names);
    }
    EXPECT_TRUE(split.empty()) << ::testing::PrintToString(split);
}

// Two documents in their windows: the inspector opened in one follows the
// other when a click brings that forward, and comes back with the first.
TEST(Inspector, TheInspectorFollowsThePatcherWindowBroughtForward)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document a;
    Document b("lists.kivpat");
    ASSERT_TRUE(a.canvas && a.window && b.canvas && b.window);
    a.window->setBounds(20, 40, 420, 340);
    b.window->setBounds(20, 420, 420, 360);
    kivtest::pump(200);
    ASSERT_TRUE(kivtest::take_input_focus(*a.window));
    click(a.centre_of("+"));
    xdotool("key --clearmodifiers ctrl+i");
    ASSERT_TRUE(kivtest::pump_until([] { return inspector_title() == "+ inspector"; })) << inspector_title();

    // A click on the other window's empty canvas: nothing is selected there,
    // so its patcher is inspected.
    click(b.empty_place());
    EXPECT_TRUE(kivtest::pump_until([] { return inspector_title() == "lists inspector"; }))
        << inspector_title();
    // A box clicked there is inspected, as in the first window.
    click(b.centre_of("pack"));
    EXPECT_TRUE(kivtest::pump_until([] { return inspector_title() == "pack inspector"; }))
        << inspector_title();
    kivtest::save_screen(".second");

    // The first window brought forward again: its selection is shown.
    click(a.empty_place());
    EXPECT_TRUE(kivtest::pump_until([] { return inspector_title() == "arithmetic inspector"; }))
        << inspector_title();
    click(a.centre_of("+"));
    EXPECT_TRUE(kivtest::pump_until([] { return inspector_title() == "+ inspector"; })) << inspector_title();
}

// Options > Preferences (Ctrl+,) shows the preferences in a single object's
// inspector; closed on another tab with a search typed, it opens again on
// that tab with that search.
TEST(Inspector, ThePreferencesInspectorOpensAgainOnTheTabAndSearchItWasLeftWith)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.window && kivtest::take_input_focus(*d.window));
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_TRUE(kiv);
    auto preferences = [&] {
        auto *w = dynamic_cast<juce::DocumentWindow *>(singleinspector_window(kiv));
        return w && w->isShowing() ? dynamic_cast<InspectorComponent *>(w->getContentComponent()) : nullptr;
    };
    xdotool("key --clearmodifiers ctrl+comma");
    ASSERT_TRUE(kivtest::pump_until([&] { return preferences() != nullptr; }))
        << "Ctrl+, opened no preferences";
    InspectorComponent *c = preferences();
    EXPECT_EQ(title_of(singleinspector_window(kiv)), "Preferences");
    // A first opening shows every attribute.
    EXPECT_EQ(c->inspector->viewindex, 3);
    EXPECT_EQ(c->tabs.getCurrentTabIndex(), 3);
    kivtest::pump(300);
    kivtest::save_screen(".all");

    click(c->tabs.getTabButton(0)->getScreenBounds().getCentre());
    EXPECT_EQ(c->inspector->viewindex, 0);
    click(c->search.getScreenBounds().getCentre());
    xdotool("type --delay 20 mixer");
    EXPECT_TRUE(kivtest::pump_until([&] { return c->inspector->searchtext == gensym("mixer"); }));
    xdotool("key --clearmodifiers ctrl+w");
    ASSERT_TRUE(kivtest::pump_until([&] { return singleinspector_window(kiv) == nullptr; }))
        << "Ctrl+W closed the preferences";

    kivtest::take_input_focus(*d.window);
    xdotool("key --clearmodifiers ctrl+comma");
    ASSERT_TRUE(kivtest::pump_until([&] { return preferences() != nullptr; }));
    c = preferences();
    EXPECT_EQ(c->inspector->viewindex, 0) << "the tab it was left on";
    EXPECT_EQ(c->tabs.getCurrentTabIndex(), 0);
    EXPECT_TRUE(kivtest::pump_until([&] { return c->search.getText() == "mixer"; })) << c->search.getText();
    EXPECT_EQ(c->inspector->searchtext, gensym("mixer"));
    const auto rows = shown_rows(c);
    EXPECT_FALSE(rows.empty()) << "the basic mixer settings";
    for (const std::string &n : rows)
        EXPECT_NE(juce::String(n).toLowerCase().indexOf("mixer"), -1) << n;
    kivtest::pump(300);
    kivtest::save_screen(".again");
    // The document brought forward meanwhile: the preferences stay the
    // preferences (only the patcher's inspector follows windows).
    click(d.empty_place());
    kivtest::pump(300);
    ASSERT_TRUE(preferences());
    EXPECT_EQ(objectlist_getfirst(preferences()->inspector->list), kiv);
    EXPECT_EQ(title_of(singleinspector_window(kiv)), "Preferences");
    ASSERT_TRUE(kivtest::take_input_focus(*singleinspector_window(kiv)));
    xdotool("key --clearmodifiers ctrl+w");
    EXPECT_TRUE(kivtest::pump_until([&] { return singleinspector_window(kiv) == nullptr; }));
}

// The Preferences window carries its toolbar along the bottom, under the
// rows; its Show Preferences Folder button (the only one the preferences
// enable) hands the folder to the desktop's opener (here a stand-in first
// on PATH). With "Inspector Show Column Header" on, an inspector opened
// then shows its columns' header.
TEST(Inspector, ThePreferencesWindowsToolbarShowsThePreferencesFolder)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const fs::path root = fs::temp_directory_path() / ("kiv_prefs_toolbar_" + std::to_string(getpid()));
    const auto opener = std::make_unique<kivtest::StandInOpener>(root);
    Document d;
    ASSERT_TRUE(d.window && kivtest::take_input_focus(*d.window));
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_TRUE(kiv);
    ASSERT_TRUE(object_attr_get(kiv, gensym("inspector_showcolumnheader")))
        << "the preference is not defined";
    preferences_setlong("inspector_showcolumnheader", 1);
    xdotool("key --clearmodifiers ctrl+comma");
    ASSERT_TRUE(kivtest::pump_until([&] { return singleinspector_window(kiv) != nullptr; }));
    auto *window = dynamic_cast<juce::DocumentWindow *>(singleinspector_window(kiv));
    ASSERT_TRUE(window);
    InspectorToolbarComponent *toolbar = nullptr;
    for (juce::Component *child : window->getChildren())
        if (auto *t = dynamic_cast<InspectorToolbarComponent *>(child))
            toolbar = t;
    ASSERT_TRUE(toolbar) << "the Preferences window has no toolbar";
    EXPECT_TRUE(toolbar->isShowing());
    juce::Component *rows = window->getContentComponent();
    ASSERT_TRUE(rows);
    EXPECT_LE(rows->getScreenBounds().getBottom(), toolbar->getScreenBounds().getY()) << "under the rows";
    juce::Button *reveal = toolbar->getButton(gensym("showprefsfolder"));
    ASSERT_TRUE(reveal) << "no Show Preferences Folder button";
    EXPECT_EQ(reveal->getTooltip(), "Show Preferences Folder");
    EXPECT_TRUE(reveal->isEnabled());
    // Its icon is drawn: the toolbar's picture differs from its background
    // over the button.
    const juce::Image bar = toolbar->createComponentSnapshot(toolbar->getLocalBounds());
    EXPECT_GT(kivtest::drawn_pixels(bar, reveal->getBounds(), bar.getPixelAt(1, bar.getHeight() / 2)), 20)
        << "the button shows no icon";
    auto *shown = dynamic_cast<InspectorComponent *>(rows);
    ASSERT_TRUE(shown && shown->inspector && shown->inspector->dataview);
    EXPECT_EQ(reinterpret_cast<t_jdataview *>(shown->inspector->dataview)->headerheight, 24);
    kivtest::pump(300);
    kivtest::save_screen("");

    click(reveal->getScreenBounds().getCentre());
    const std::string folder = kivtest::preferences_folder();
    ASSERT_FALSE(folder.empty());
    const std::vector<std::string> opened = opener->lines(1, [] { kivtest::pump(10); });
    EXPECT_EQ(opened, (std::vector<std::string>{"1", folder}))
        << "the button did not show the preferences folder";

    preferences_setlong("inspector_showcolumnheader", 0);
    ASSERT_TRUE(kivtest::take_input_focus(*singleinspector_window(kiv)));
    xdotool("key --clearmodifiers ctrl+w");
    EXPECT_TRUE(kivtest::pump_until([&] { return singleinspector_window(kiv) == nullptr; }));
    std::error_code ec;
    fs::remove_all(root, ec);
}

// An inspector window's boxes laid out in its view: the top box and the tab
// box one tab high, the line under the tab, the inspector box below; without
// a top box the tab starts at the top. (Object boxes keep their one line's
// height: their places and widths are what the layout shows here.)
TEST(Inspector, AnInspectorWindowsBoxesAreLaidOutUnderTheTabs)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.view);
    t_object *top = d.box_of("loadbang"), *tab = d.box_of("trigger"), *line = d.box_of("+"),
             *body = d.box_of("print");
    ASSERT_TRUE(top && tab && line && body);
    t_rect v{};
    ASSERT_EQ(patcherview_get_rect(d.view, &v), 0);
    auto place = [](t_object *b) {
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        return std::vector<double>{r.x, r.y, r.width};
    };
    const double W = v.width;
    inspector_resized(d.patcher, body, top, tab, line, 30);
    EXPECT_EQ(place(top), (std::vector<double>{0, 0, W}));
    EXPECT_EQ(place(tab), (std::vector<double>{0, 30, W}));
    EXPECT_EQ(place(line), (std::vector<double>{0, 29, W}));
    EXPECT_EQ(place(body), (std::vector<double>{0, 60, W}));
    inspector_resized(d.patcher, body, nullptr, tab, nullptr, 30);
    EXPECT_EQ(place(tab), (std::vector<double>{0, 0, W}));
    EXPECT_EQ(place(body), (std::vector<double>{0, 30, W}));
    object_attr_setchar(d.patcher, gensym("dirty"), 0);
}

// The patcher's inspector opened on a view: it shows the view's selection,
// reads it again only when forced or changed, and its selected row makes a
// box for that attribute (its quick reference's) wired into the inspected box.
TEST(InspectorController, OpensOnTheSelectionReadsItAgainAndMakesTheSelectedAttributesBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window);
    t_object *plus = d.box_of("+"), *print = d.box_of("print");
    ASSERT_TRUE(plus && print);
    EXPECT_EQ(inspectorcontroller_open(nullptr, 0, 0), nullptr);
    click(d.centre_of("+"));
    t_object *controller = inspectorcontroller_open(d.view, 0, 0);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(kivtest::pump_until([] { return shown_inspector() != nullptr; }));
    t_jinspector *first = inspectorcontroller_getinspector(controller);
    ASSERT_TRUE(first);
    EXPECT_EQ(objectlist_getfirst(first->list), plus);

    // The same selection is read again only when forced.
    inspectorcontroller_checkselection(controller, 0);
    EXPECT_EQ(inspectorcontroller_getinspector(controller), first);
    inspectorcontroller_checkselection(controller, 1);
    t_jinspector *forced = inspectorcontroller_getinspector(controller);
    ASSERT_TRUE(forced);
    EXPECT_NE(forced, first);
    EXPECT_EQ(objectlist_getfirst(forced->list), plus);

    // No row selected: no box. The selected row's attribute: a box that
    // sets it, its outlet into the box's first inlet.
    forced->selected = nullptr;
    EXPECT_EQ(inspectorcontroller_makeselectedattr(controller), nullptr);
    forced->selected = jinspector_getrow(forced, gensym("patching_rect"));
    ASSERT_TRUE(forced->selected);
    const long boxes = jpatcher_get_count(d.patcher);
    t_object *made = inspectorcontroller_makeselectedattr(controller);
    ASSERT_TRUE(made);
    EXPECT_EQ(jpatcher_get_count(d.patcher), boxes + 1);
    EXPECT_STREQ(jbox_get_kivclass(made)->name, "attrui");
    EXPECT_EQ(object_attr_getsym(jbox_get_object(made), gensym("attr")), gensym("patching_rect"));
    bool wired = false;
    for (t_object *l = jpatcher_get_firstline(d.patcher); l; l = jpatchline_get_nextline(l))
        wired = wired || (jpatchline_get_box1(l) == made && jpatchline_get_box2(l) == plus &&
                          jpatchline_get_inletnum(l) == 0);
    EXPECT_TRUE(wired) << "the new box is not wired into the box's first inlet";

    // Another box selected in the view: a check follows it.
    click(d.centre_of("print"));
    inspectorcontroller_checkselection(controller, 0);
    ASSERT_TRUE(inspectorcontroller_getinspector(controller));
    EXPECT_EQ(objectlist_getfirst(inspectorcontroller_getinspector(controller)->list), print);
    object_attr_setchar(d.patcher, gensym("dirty"), 0);
}

// An edit typed into a number box's inspector marks its patcher changed, is
// one step of the patcher's undo, and is what Ctrl+S writes to the file.
TEST(InspectorStory, AValueTypedIntoAFloatBoxsInspectorMarksThePatcherUndoesAndIsSaved)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::ShownDocument d("arithmetic.kivpat", "kiv_inspector_save");
    ASSERT_TRUE(d.ok()) << "the document window did not show";
    object_attr_setlong(d.view, gensym("locked"), 0);
    t_object *box = newobject_sprintf(d.patcher, "@kivclass flonum @patching_rect 300 220 50 22");
    ASSERT_TRUE(box);
    jpatcher_flushnotifications(d.patcher);
    object_attr_setchar(d.patcher, gensym("dirty"), 0);
    auto max_of = [&] {
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(jbox_get_object(box), gensym("max"), &n, &av);
        const double v = n > 0 ? atom_getfloat(av) : -1;
        sysmem_freeptr(av);
        return v;
    };
    auto dirty = [&] { return object_attr_getchar(d.patcher, gensym("dirty")) != 0; };
    ASSERT_EQ(max_of(), -1) << "a new box has no maximum";
    kivtest::pump_until([&] { return d.canvas->boxComponentFromBox(box) != nullptr; });
    ASSERT_TRUE(d.canvas->boxComponentFromBox(box));

    click(d.canvas->boxComponentFromBox(box)->getScreenBounds().getCentre());
    xdotool("key --clearmodifiers ctrl+i");
    ASSERT_TRUE(kivtest::pump_until([] { return shown_inspector() != nullptr; }));
    InspectorComponent *c = shown_inspector();
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    click(c->search.getScreenBounds().getCentre());
    xdotool("type --delay 20 Maximum");
    juce::Label *value = nullptr;
    ASSERT_TRUE(
        kivtest::pump_until([&] { return (value = c->valueEditor(gensym("max"))) && value->isShowing(); }));
    EXPECT_FALSE(dirty());
    click(value->getScreenBounds().getCentre(), 2);
    ASSERT_TRUE(value->isBeingEdited());
    xdotool("key --clearmodifiers ctrl+a");
    xdotool("type --delay 20 2");
    xdotool("key Return");
    ASSERT_TRUE(kivtest::pump_until([&] { return max_of() == 2; })) << max_of();
    EXPECT_TRUE(dirty()) << "the edit marks the patcher changed";
    kivtest::save_screen(".maximum");

    kivtest::take_input_focus(*d.window);
    xdotool("key --clearmodifiers ctrl+z");
    EXPECT_TRUE(kivtest::pump_until([&] { return max_of() == -1; }))
        << "one Ctrl+Z takes the edit back: " << max_of();
    xdotool("key --clearmodifiers ctrl+shift+z");
    ASSERT_TRUE(kivtest::pump_until([&] { return max_of() == 2; })) << "the redo puts it back: " << max_of();

    xdotool("key --clearmodifiers ctrl+s");
    ASSERT_TRUE(kivtest::pump_until([&] { return !dirty(); })) << "Ctrl+S saved the document";
    t_dictionary *saved = nullptr;
    char filename[MAX_PATH_CHARS];
    short vol = 0;
    ASSERT_EQ(path_frompathname(d.file.string().c_str(), &vol, filename), 0);
    ASSERT_EQ(dictionary_read(filename, vol, &saved), 0);
    const std::string text = [&] {
        std::ifstream in(d.file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    object_free(saved);
    const size_t at = text.find("\"flonum\"");
    ASSERT_NE(at, std::string::npos) << "the saved file holds the box";
    const size_t end = text.find('}', at), max = text.find("\"max\"", text.rfind('{', at));
    ASSERT_NE(max, std::string::npos) << "the saved box holds its maximum";
    EXPECT_LT(max, end);
    EXPECT_NE(text.find_first_of("2", max), std::string::npos);
}

// A text typed into a single text value (a box's scripting name, its
// hint) is kept whole, spaces and all, and saved so; a list value still
// takes its words as its elements.
TEST(InspectorStory, ATextValueTypedIntoTheInspectorKeepsAllItsWords)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::ShownDocument d("arithmetic.kivpat", "kiv_inspector_text");
    ASSERT_TRUE(d.ok()) << "the document window did not show";
    object_attr_setlong(d.view, gensym("locked"), 0);
    t_object *plus = d.box_of("+");
    ASSERT_TRUE(plus);
    ASSERT_TRUE(kivtest::pump_until([&] { return d.canvas->boxComponentFromBox(plus) != nullptr; }));
    click(d.canvas->boxComponentFromBox(plus)->getScreenBounds().getCentre());
    xdotool("key --clearmodifiers ctrl+i");
    ASSERT_TRUE(kivtest::pump_until([] { return shown_inspector() != nullptr; }));
    InspectorComponent *c = shown_inspector();
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    for (const char *attr : {"varname", "hint"}) {
        SCOPED_TRACE(attr);
        click(c->search.getScreenBounds().getCentre());
        xdotool("key --clearmodifiers ctrl+a");
        xdotool(juce::String("type --delay 20 ") + attr);
        juce::Label *value = nullptr;
        ASSERT_TRUE(
            kivtest::pump_until([&] { return (value = c->valueEditor(gensym(attr))) && value->isShowing(); }));
        click(value->getScreenBounds().getCentre(), 2);
        ASSERT_TRUE(value->isBeingEdited());
        xdotool("key --clearmodifiers ctrl+a");
        xdotool("type --delay 20 'two words'");
        xdotool("key Return");
        EXPECT_TRUE(kivtest::pump_until([&] {
            t_symbol *now = object_attr_getsym(plus, gensym(attr));
            return now && std::string(now->name) == "two words";
        })) << object_attr_getsym(plus, gensym(attr))->name;
    }
    kivtest::save_screen(".words");
    kivtest::take_input_focus(*d.window);
    xdotool("key --clearmodifiers ctrl+s");
    ASSERT_TRUE(kivtest::pump_until([&] { return !object_attr_getchar(d.patcher, gensym("dirty")); }));
    std::ifstream in(d.file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"varname\" : \"two words\""), std::string::npos) << text;
}

// Ctrl+C in the inspector copies the selected row's attribute, and Ctrl+V
// puts it on the same row of another box, as one undoable step; while text
// of a cell is selected, a copy takes that text alone.
TEST(InspectorStory, CtrlCCopiesTheSelectedRowAndCtrlVPastesItOntoAnotherBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Document d;
    ASSERT_TRUE(d.canvas && d.window);
    t_object *plus = d.box_of("+"), *print = d.box_of("print");
    ASSERT_TRUE(plus && print);
    ASSERT_TRUE(inspect(d, "+"));
    InspectorComponent *c = shown_inspector();
    click(c->tabs.getTabButton(3)->getScreenBounds().getCentre());
    click(c->search.getScreenBounds().getCentre());
    xdotool("type --delay 20 patching");
    kivtest::pump(300);
    juce::Label *value = nullptr;
    ASSERT_TRUE(
        kivtest::pump_until([&] { return (value = c->valueEditor(gensym("patching_rect"))) != nullptr; }));
    // The row chosen by its name.
    const juce::Point<int> name =
        value->getScreenBounds().getCentre() - juce::Point<int>(value->getWidth() / 2 + 40, 0);
    click(name);
    kivtest::save_screen(".rowchosen");
    ASSERT_TRUE(c->inspector->selected);
    ASSERT_EQ(c->inspector->selected->name, gensym("patching_rect"));
    juce::SystemClipboard::copyTextToClipboard("nothing yet");
    xdotool("key --clearmodifiers ctrl+c");
    // The key takes its time on a busy machine: the copy is waited for.
    kivtest::pump_until([] { return juce::SystemClipboard::getTextFromClipboard() != "nothing yet"; });
    const juce::String copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE(copied.contains("attributes") && copied.contains("patching_rect")) << copied;

    // The value's text selected in its editor: the copy is that text.
    click(value->getScreenBounds().getCentre(), 2);
    ASSERT_TRUE(value->isBeingEdited());
    xdotool("key --clearmodifiers ctrl+a");
    ASSERT_TRUE(kivtest::pump_until([&] { return jinspector_textselected(c->inspector) != 0; }));
    const juce::String text = value->getCurrentTextEditor()->getHighlightedText();
    jinspector_copy(c->inspector);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), text) << "the selected text, as it stands";
    xdotool("key Escape");
    EXPECT_TRUE(kivtest::pump_until([&] { return jinspector_textselected(c->inspector) == 0; }));
    juce::SystemClipboard::copyTextToClipboard(copied);

    // Onto the print box's row of the same name.
    kivtest::take_input_focus(*d.window);
    click(d.centre_of("print"));
    ASSERT_TRUE(kivtest::pump_until([&] {
        InspectorComponent *now = shown_inspector();
        return now && objectlist_getfirst(now->inspector->list) == print &&
               (value = now->valueEditor(gensym("patching_rect"))) != nullptr;
    }));
    c = shown_inspector();
    t_rect from{}, was{};
    jbox_get_patching_rect(plus, &from);
    jbox_get_patching_rect(print, &was);
    click(value->getScreenBounds().getCentre() - juce::Point<int>(value->getWidth() / 2 + 40, 0));
    ASSERT_TRUE(c->inspector->selected);
    xdotool("key --clearmodifiers ctrl+v");
    EXPECT_TRUE(kivtest::pump_until([&] {
        t_rect r{};
        jbox_get_patching_rect(print, &r);
        return r.x == from.x && r.y == from.y;
    })) << "the print box takes the copied place";
    // The picture shows the moved box once the canvas has drawn it there.
    kivtest::pump_until([&] {
        BoxComponent *moved = d.canvas->boxComponentFromBox(print), *source = d.canvas->boxComponentFromBox(plus);
        return moved && source && moved->getY() == source->getY();
    });
    kivtest::pump(100);
    kivtest::save_screen(".pasted");
    kivtest::take_input_focus(*d.window);
    xdotool("key --clearmodifiers ctrl+z");
    EXPECT_TRUE(kivtest::pump_until([&] {
        t_rect r{};
        jbox_get_patching_rect(print, &r);
        return r.x == was.x && r.y == was.y;
    })) << "one Ctrl+Z takes the paste back";
    object_attr_setchar(d.patcher, gensym("dirty"), 0);
}

// A listener of the colour panel, counting what it hears.
struct PanelListener {
    t_object ob;
    long heard;
};

void panellistener_notify(PanelListener *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("selectionchanged"))
        x->heard++;
}

// A box chosen in a canvas tells the colour panel that the selection changed.
TEST(ColourPanel, HearsThatACanvasSelectionChanged)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("kivtest_panellistener", nullptr, nullptr, sizeof(PanelListener), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(panellistener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *listener = static_cast<PanelListener *>(object_alloc(c));
    listener->heard = 0;
    t_object *panel = colorpanel_getinstance();
    ASSERT_TRUE(panel);
    ASSERT_EQ(object_attach_byptr(&listener->ob, panel), 0);
    Document d;
    ASSERT_TRUE(d.canvas && d.window);
    click(d.centre_of("+"));
    EXPECT_TRUE(kivtest::pump_until([&] { return listener->heard > 0; })) << "the panel was not told";
    object_detach_byptr(&listener->ob, panel);
    object_free(listener);
}

// The recent attributes are written with the preferences, into the
// preferences folder's "inspector_recent.kivpref".
TEST(InspectorRecents, AreSavedWithThePreferences)
{
    Document d;
    t_object *plus = d.box_of("+");
    ASSERT_TRUE(plus);
    jinspector_addrecent(nullptr, plus, gensym("patching_rect"), 1);
    jinspector_addrecent(nullptr, plus, gensym("bgcolor"), 1);
    preferences_savenow();
    int16_t folder = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &folder), 0);
    t_dictionary *saved = nullptr;
    ASSERT_EQ(dictionary_read("inspector_recent.kivpref", folder, &saved), 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(saved, gensym("jboxattr"), &n, &av), 0);
    ASSERT_GE(n, 2);
    EXPECT_EQ(atom_getsym(av), gensym("bgcolor")) << "newest first";
    EXPECT_EQ(atom_getsym(av + 1), gensym("patching_rect"));
    object_free(saved);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
