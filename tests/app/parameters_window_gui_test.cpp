// The parameters window and the banks window in the started program. The
// parameters window of a patcher with two parameter boxes lists both; the
// user renames one in place and types a value that reaches its box, searches
// by name, and finds the hidden column hidden again in the next window. The
// banks window of a device's hub: a bank added with the button, named in
// place and given a parameter from its menu, shown again by the next window.
// Beside the stories, the table's texts, menus and edits for the cases the
// window must get right.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "docs/clue/jclue.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_parameter.h"
#include "kiv_prefs.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "objects/objects.h"
#include "params/param_api.h"
#include "params/param_banks.h"
#include "params/param_hub_internal.h"
#include "params/param_knob.h"
#include "params/param_map.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TingeComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_internal.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/parameters_window.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The command goes through the shell, and a nonzero exit status fails the test. ASSERT_EQ returns
// from the function it stands in, so a failure here leaves this helper and the calling test goes
// on with the failure recorded.
void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

// Takes screen coordinates, so callers convert from component coordinates first. The pump between
// move and press lets the window handle the pointer's arrival before the button goes down, and the
// one after lets it act on the click. With clicks = 2 the presses come 80 ms apart, a double
// click, which the tests use to open a cell's editor.
void click(juce::Point<int> at, int clicks = 1)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(80);
    xdotool("click --repeat " + juce::String(clicks) + " --delay 80 1");
    kivtest::pump(300);
}

// Expects an editor to have the keyboard focus already, which is why the calls follow a double
// click on a cell. Ctrl+a selects the old text so that the typed text replaces it, and Return
// commits it. The text is pasted into a shell command line without quotes, so pass one plain word
// such as lvl or 12.
void type(const char *text)
{
    xdotool("key --clearmodifiers ctrl+a");
    xdotool(juce::String("type --delay 30 ") + text);
    xdotool("key --clearmodifiers Return");
    kivtest::pump(300);
}

// The tests reach the two knobs by the ids obj-1 ("level", type 0, 0 to 100) and obj-2 ("pan",
// type 1, -64 to 63). Some tests splice more boxes or keys in by searching for the text around
// "lines", so the spaces and the line break before that key are part of what they rely on.
const char *k_document = R"({ "patcher": { "fileversion": 1, "rect": [80, 80, 320, 200],
  "boxes": [
    { "box": { "kivclass": "newobj", "text": "paramknob", "id": "obj-1", "numinlets": 1, "numoutlets": 0,
      "patching_rect": [20, 20, 80, 22], "saved_object_attributes": { "parameter_enable": 1 },
      "saved_attribute_attributes": { "valueof": { "parameter_longname": "level", "parameter_shortname": "level",
        "parameter_type": 0, "parameter_mmin": 0.0, "parameter_mmax": 100.0 } } } },
    { "box": { "kivclass": "newobj", "text": "paramknob", "id": "obj-2", "numinlets": 1, "numoutlets": 0,
      "patching_rect": [20, 60, 80, 22], "saved_object_attributes": { "parameter_enable": 1 },
      "saved_attribute_attributes": { "valueof": { "parameter_longname": "pan", "parameter_shortname": "pan",
        "parameter_type": 1, "parameter_mmin": -64.0, "parameter_mmax": 63.0 } } } } ],
  "lines": [] } })";

// Holds a document open for the length of a test: the constructor writes it to a scratch folder,
// loads it and shows its view, and the destructor closes the view and deletes the folder. Loading
// can fail without a word here, leaving patcher or view null, so a test checks view or hub()
// before going further.
struct Shown {
    fs::path file;
    t_object *patcher = nullptr, *view = nullptr;

    explicit Shown(const std::string &document = k_document)
    {
        // Asked for before the load, because the paramknob boxes are created while the document
        // loads and the tests later cast them to paramtest::Knob.
        paramtest::knob_class();
        // The folder carries the process id, so two runs at the same time do not share it. Within
        // one run the path is the same for each Shown, so two of them must not be alive together:
        // the first to go would delete the other's file.
        const fs::path folder = fs::temp_directory_path() / ("kiv_params_story_" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / "params.kivpat";
        std::ofstream(file) << document;
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        // The early return leaves patcher and view null, which the destructor copes with: it
        // closes nothing and still removes the folder.
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        loadbang_dequeue();
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (view)
            jpatcher_flushnotifications(patcher);
        kivtest::pump(200);
    }
    ~Shown()
    {
        if (view)
            object_method(view, gensym("close"));
        // Closing may leave work for the message loop, so it runs for a while before the file is
        // taken away.
        kivtest::pump(200);
        // With an error_code a failed delete is reported here instead of thrown. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
    }
    t_object *hub() const { return parameter_get_hub_for_patcher(patcher, 1); }
    t_object *knob(const char *id) const
    {
        return jbox_get_object(jpatcher_getboxfromid(patcher, gensym(id)));
    }
    _param_object *param(const char *id) const { return object_parameter_getparameter(knob(id)); }
    // Read from the hub at each call and not kept, because the hub drops the pointer when its
    // window closes. The tests wait for exactly that change to null.
    t_object *window() const { return reinterpret_cast<params::t_param_hub *>(hub())->window; }
    // Null while the hub has no window, and also while the window exists but is not on the screen.
    // That lets open() poll it without further checks.
    juce::DocumentWindow *shown() const
    {
        auto *w =
            static_cast<juce::DocumentWindow *>(window() ? param_hub_window_component(window()) : nullptr);
        return w && w->isShowing() ? w : nullptr;
    }
    juce::DocumentWindow *open() const
    {
        object_method(hub(), gensym("show_window"));
        // Being visible is not enough for xdotool: the component also needs its native window, the
        // peer, before real pointer events can reach it. The fixed wait after this gives the first
        // layout and paint time to finish, since cell positions are read straight afterwards.
        kivtest::pump_until([this] { return shown() && shown()->getPeer(); });
        kivtest::pump(300);
        return shown();
    }
};

// Walks the component tree depth first and stops at the first table, parents before children. The
// component must not be null, as its children are read without a check. The walk is a
// std::function held in a named variable so that the lambda can call itself.
juce::TableListBox *table_of(juce::Component *w)
{
    juce::TableListBox *found = nullptr;
    std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
        if (auto *t = dynamic_cast<juce::TableListBox *>(c))
            found = t;
        for (juce::Component *child : c->getChildren())
            if (!found)
                walk(child);
    };
    walk(w);
    return found;
}

// Gives the first text editor in tree order. The walk visits the remaining components too, but the
// test on found keeps a later editor from replacing the first. Null when there is none.
juce::TextEditor *search_of(juce::Component *w)
{
    juce::TextEditor *found = nullptr;
    std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
        if (auto *t = dynamic_cast<juce::TextEditor *>(c); t && !found)
            found = t;
        for (juce::Component *child : c->getChildren())
            walk(child);
    };
    walk(w);
    return found;
}

// The centre of a cell on the screen, by the column's name.
juce::Point<int> cell(juce::TableListBox &t, int row, int columnid)
{
    // The last argument asks for the position relative to the table itself, with scrolling taken
    // into account, so the table's own localPointToGlobal gives the right screen point.
    const juce::Rectangle<int> r = t.getCellPosition(columnid, row, true);
    return t.localPointToGlobal(r.getCentre());
}

// Passing false counts hidden columns as well, so a test can look up "Range" after hiding it and
// ask whether it is visible. The result 0 means no such label; JUCE reserves that id for no
// column.
int column_id(juce::TableListBox &t, const char *label)
{
    auto &h = t.getHeader();
    for (int i = 0; i < h.getNumColumns(false); ++i) {
        const int id = h.getColumnIdOfIndex(i, false);
        if (h.getColumnName(id) == label)
            return id;
    }
    return 0;
}

// The public parameter type hides its fields, so the cast to the internal struct is what gives
// access to the long name.
std::string name_of(_param_object *p)
{
    return reinterpret_cast<t_param_object *>(p)->longname->name;
}

// The screen centre of a column's header, by its label.
juce::Point<int> header(juce::TableListBox &t, const char *label)
{
    auto &h = t.getHeader();
    // getColumnPosition counts visible columns, so the index is asked for with true to count the
    // same way. With a hidden column to the left, an index over the full set would point one
    // header too far to the right. The column itself must be visible.
    const juce::Rectangle<int> r = h.getColumnPosition(h.getIndexOfColumnId(column_id(t, label), true));
    return h.localPointToGlobal(r.getCentre());
}

// The clue window's headline once the pointer has come to rest there.
std::string clue_at(juce::Point<int> at)
{
    // The pointer goes 3 pixels to the left first and then onto the spot. If it already stood
    // there, a single move would change nothing and send no motion event, and the headline read
    // below could be an older one.
    xdotool("mousemove " + juce::String(at.x - 3) + " " + juce::String(at.y));
    kivtest::pump(150);
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(200);
    return jclue_lastheadline();
}

// The rows of a window's table in the order it shows them.
std::vector<t_rowref> shown_rows(juce::Component *w)
{
    // The data view hands out a fresh array that the caller has to free, so the row references are
    // copied into a vector and the array is released. A window without a data view, or with no
    // rows, gives an empty vector. What a row reference points to depends on the window: the
    // callers cast it to a bank or to a mapping.
    auto *view = kivtest::find_in<DataViewComponent>(w);
    std::vector<t_rowref> out;
    long n = 0;
    t_rowref *rows = view && view->getDataView() ? jdataview_getallrows(view->getDataView(), &n) : nullptr;
    for (long i = 0; rows && i < n; ++i)
        out.push_back(rows[i]);
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

// The tinges on the canvases of a window.
std::vector<TingeComponent *> tinges_in(juce::Component *c)
{
    // Collects the tinges found in the tree instead of stopping at the first, because the caller
    // compares the list from before an action with the list after it. A null component gives an
    // empty list.
    std::vector<TingeComponent *> out;
    std::function<void(juce::Component *)> walk = [&](juce::Component *x) {
        if (auto *t = dynamic_cast<TingeComponent *>(x))
            out.push_back(t);
        for (juce::Component *child : x->getChildren())
            walk(child);
    };
    if (c)
        walk(c);
    return out;
}

// The steps share one window and build on each other. Rows are addressed by number, "level" as 0
// and "pan" as 1, which the checks on the listed names establish before the first click.
TEST(ParametersWindow, ListsThePatchersParametersAndAnEditReachesTheBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.view && s.hub());
    juce::DocumentWindow *w = s.open();
    ASSERT_TRUE(w) << "show_window opened no window";
    // The title takes the document's name from its file, params.kivpat, without the extension.
    EXPECT_EQ(w->getName(), "Parameter Objects in params");
    t_object *first = s.window();
    object_method(s.hub(), gensym("show_window"));
    EXPECT_EQ(s.window(), first) << "a second show_window brings the same window to the front";
    const auto rows = param_hub_window_rows(s.window());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(name_of(rows[0]), "level");
    EXPECT_EQ(name_of(rows[1]), "pan");
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getNumRows(), 2);
    kivtest::save_screenshot(*w, ".listed");

    // The short name of "level" typed in its cell.
    click(cell(*t, 0, column_id(*t, "Short Name")), 2);
    type("lvl");
    EXPECT_EQ(std::string(reinterpret_cast<t_param_object *>(s.param("obj-1"))->shortname->name), "lvl");
    // A value typed in the Value cell reaches the knob.
    click(cell(*t, 1, column_id(*t, "Value")), 2);
    type("12");
    // The knob's own field is read, not the cell's text, so this shows that the edit went through
    // the parameter to its object. 12 lies inside the range of "pan", -64 to 63, so the range does
    // not alter it.
    EXPECT_DOUBLE_EQ(reinterpret_cast<paramtest::Knob *>(s.knob("obj-2"))->value, 12);
    kivtest::save_screenshot(*w, ".edited");

    // The edits are steps of the patcher's undo.
    object_method(jpatcher_get_controller(s.patcher), gensym("undo"));
    kivtest::pump(200);
    // One undo takes back the latest edit, the 12 typed for "pan", and leaves the earlier short
    // name alone. What the value was before is not fixed by the test, so it asks merely that 12 is
    // gone.
    EXPECT_NE(reinterpret_cast<paramtest::Knob *>(s.knob("obj-2"))->value, 12);

    // The search field keeps the names that contain the text.
    juce::TextEditor *search = search_of(w);
    ASSERT_TRUE(search);
    click(search->localPointToGlobal(search->getLocalBounds().getCentre()));
    // Sent directly and not with type(), which would also press Return: the list has to narrow on
    // the text alone. "pa" occurs in "pan" and not in "level", so one row stays.
    xdotool("type --delay 30 pa");
    kivtest::pump(300);
    ASSERT_EQ(param_hub_window_rows(s.window()).size(), 1u);
    EXPECT_EQ(name_of(param_hub_window_rows(s.window())[0]), "pan");
    // Two BackSpaces for the two letters typed, which leaves the field empty.
    xdotool("key --clearmodifiers BackSpace BackSpace");
    kivtest::pump(300);
    EXPECT_EQ(param_hub_window_rows(s.window()).size(), 2u) << "an empty search shows all again";

    // A column hidden in this window is hidden in the next one.
    t->getHeader().setColumnVisible(column_id(*t, "Range"), false);
    kivtest::pump(100);
    w->closeButtonPressed();
    // The hub lets go of its window while messages are handled, so the test waits for it. From
    // here on w, t and search belong to a closed window and must not be used; the table is looked
    // up again in the new one.
    kivtest::pump_until([&] { return s.window() == nullptr; });
    EXPECT_EQ(s.window(), nullptr) << "the hub forgets its closed window";
    juce::DocumentWindow *again = s.open();
    ASSERT_TRUE(again);
    juce::TableListBox *t2 = table_of(again);
    EXPECT_FALSE(t2->getHeader().isColumnVisible(column_id(*t2, "Range")));
    // A column left visible is checked beside the hidden one, so a new window that hid both would
    // not pass.
    EXPECT_TRUE(t2->getHeader().isColumnVisible(column_id(*t2, "Value")));
    kivtest::save_screenshot(*again, ".reopened");
}

// Works on the cells through the window's own functions, without pointer or keyboard. The order of
// the steps matters for "pan": its initial value is switched on, then stored, then recalled, and
// its type turns to blob only after that.
TEST(ParametersWindow, CellTextsMenusAndEditsFollowTheParameter)
{
    Shown s;
    ASSERT_TRUE(s.hub());
    ASSERT_TRUE(s.open());
    t_object *w = s.window();
    _param_object *level = s.param("obj-1"), *pan = s.param("obj-2");
    // The expected texts follow from the document: type 0 reads "Float" and type 1 "Int", and the
    // range of "pan" is its minimum and maximum, -64 and 63, with a space between.
    struct Case {
        _param_object *p;
        const char *column, *text;
    } cases[] = {
        {level, "parameter_type", "Float"},     {pan, "parameter_type", "Int"},
        {level, "parameter_longname", "level"}, {level, "parameter_invisible", "Automated and Stored"},
        {pan, "parameter_range", "-64 63"},     {level, "parameter_modmode", "None"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(param_hub_window_celltext(w, c.column, c.p), c.text) << c.column;

    // An int parameter's Mod Mode offers only "None" and "Absolute".
    std::vector<std::string> enabled;
    // The menu comes back as pairs of the item's text and whether it can be chosen. Items that are
    // switched off are in the list too, so they are filtered out before comparing.
    for (const auto &[item, on] : param_hub_window_cellmenu(w, "parameter_modmode", pan))
        if (on)
            enabled.push_back(item);
    EXPECT_EQ(enabled, (std::vector<std::string>{"None", "Absolute"}));

    // The order column sorts by the hub's order (ties by name), backwards
    // when clicked again.
    t_atom order;
    // Order 5 puts "level" behind "pan", although by name it would come first. So "pan" on top
    // after the forward sort shows that the order decides and not the name, and the backward sort
    // brings "level" back to the top.
    atom_setlong(&order, 5);
    param_hub_window_setvalue(w, "parameter_order", level, 1, &order);
    EXPECT_EQ(reinterpret_cast<t_param_object *>(level)->order, 5);
    juce::TableListBox *table = table_of(s.shown());
    ASSERT_TRUE(table);
    table->getHeader().setSortColumnId(column_id(*table, "#"), true);
    kivtest::pump(100);
    EXPECT_EQ(name_of(param_hub_window_rows(w)[0]), "pan");
    table->getHeader().setSortColumnId(column_id(*table, "#"), false);
    kivtest::pump(100);
    EXPECT_EQ(name_of(param_hub_window_rows(w)[0]), "level");

    // "Native (Type)" in Unit Style stores 10.
    t_atom a;
    atom_setsym(&a, gensym("Native (Type)"));
    param_hub_window_setvalue(w, "parameter_unitstyle", level, 1, &a);
    EXPECT_EQ(reinterpret_cast<t_param_object *>(level)->unitstyle, 10);
    EXPECT_EQ(param_hub_window_celltext(w, "parameter_unitstyle", level), "Native (Type)");

    // "Update Initial Value" without an initial value only switches it on.
    auto *r = reinterpret_cast<t_param_object *>(pan);
    // The first use of the tool must meet a parameter with no initial value, or the branch that
    // merely switches it on would not be reached.
    ASSERT_FALSE(r->initial_enable);
    // The "tool" column takes the number of a menu item: 3 here for "Update Initial Value", and 2
    // further down for "Set to Initial Value".
    atom_setlong(&a, 3);
    param_hub_window_setvalue(w, "tool", pan, 1, &a);
    EXPECT_TRUE(r->initial_enable);

    // "Update Initial Value" makes the current value the initial one, and
    // "Set to Initial Value" brings it back.
    reinterpret_cast<paramtest::Knob *>(s.knob("obj-2"))->value = 0;
    // Only real changes between the two calls, from 20 to 40. The 20 is stored as the initial
    // value, the 40 then moves the knob away from it, and recalling the initial value has to bring
    // the knob back to 20.
    double d = 0, real = 20;
    object_parameter_value_set(s.knob("obj-2"), 1, &d, &real, 0);
    // The atom still holds 3 from above, and the initial value is switched on by now, so this time
    // the current value, 20, is stored.
    param_hub_window_setvalue(w, "tool", pan, 1, &a);
    real = 40;
    object_parameter_value_set(s.knob("obj-2"), 1, &d, &real, 0);
    atom_setlong(&a, 2);
    param_hub_window_setvalue(w, "tool", pan, 1, &a);
    EXPECT_DOUBLE_EQ(reinterpret_cast<paramtest::Knob *>(s.knob("obj-2"))->value, 20);
    // The cell shows the stored number with a trailing point, "20.", even though the parameter is
    // of the Int type.
    EXPECT_EQ(param_hub_window_celltext(w, "parameter_initial", pan), "20.");

    // A blob parameter: "Blob" in Type, nothing in Range, and no
    // "Automated and Stored" in its Visibility menu.
    atom_setlong(&a, PARAM_TYPE_BLOB);
    // Set through the attribute and not by writing the field, so that the parameter's own handling
    // of a type change takes place. The field is read back before the cell texts are compared.
    object_attr_setvalueof(&r->ob, gensym("parameter_type"), 1, &a);
    ASSERT_EQ(r->type, PARAM_TYPE_BLOB);
    EXPECT_EQ(param_hub_window_celltext(w, "parameter_type", pan), "Blob");
    EXPECT_EQ(param_hub_window_celltext(w, "parameter_range", pan), "");
    const auto visibility = param_hub_window_cellmenu(w, "parameter_invisible", pan);
    // The menu keeps its three items for a blob. The first is still listed but cannot be chosen,
    // while the second can.
    ASSERT_EQ(visibility.size(), 3u);
    EXPECT_FALSE(visibility[0].second);
    EXPECT_TRUE(visibility[1].second);

    // A patcher that cannot be saved edits nothing.
    if (object_attr_get(s.patcher, gensym("cansave"))) {
        object_attr_setlong(s.patcher, gensym("cansave"), 0);
        kivtest::pump(100);
        EXPECT_FALSE(param_hub_window_celleditable(w, "parameter_shortname", level));
        object_attr_setlong(s.patcher, gensym("cansave"), 1);
    }
}

// The user gives "level" the short name "zz", sorts by Short Name with a
// header click (and backwards with another), and finds each header's and
// cell's explanation in the clue window.
TEST(ParametersWindow, AHeaderClickSortsAnEditedColumnAndHeadersAndCellsShowTheirClues)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.hub());
    juce::DocumentWindow *w = s.open();
    ASSERT_TRUE(w);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    // The row is looked up, not assumed, because this test does not set the order in which the
    // window first shows its rows.
    const int level = name_of(param_hub_window_rows(s.window())[0]) == "level" ? 0 : 1;
    click(cell(*t, level, column_id(*t, "Short Name")), 2);
    type("zz");
    ASSERT_EQ(std::string(reinterpret_cast<t_param_object *>(s.param("obj-1"))->shortname->name), "zz");

    // Reads the window's rows afresh at each call, so the same lambda serves before and after a
    // click.
    auto names = [&] {
        std::vector<std::string> out;
        for (_param_object *p : param_hub_window_rows(s.window()))
            out.push_back(name_of(p));
        return out;
    };
    click(header(*t, "Short Name"));
    // The short names are now "zz" for "level" and "pan" for "pan". By long name "level" would
    // lead, so "pan" in front shows that the sort uses the edited short name.
    EXPECT_EQ(names(), (std::vector<std::string>{"pan", "level"})) << "\"pan\" before \"zz\"";
    EXPECT_EQ(t->getHeader().getSortColumnId(), column_id(*t, "Short Name"));
    click(header(*t, "Short Name"));
    EXPECT_EQ(names(), (std::vector<std::string>{"level", "pan"})) << "backwards";
    kivtest::save_screenshot(*w, ".sorted");

    const char *text = nullptr;
    // A result of 0 means that the clue file has a text for this column. It is asserted before the
    // pointer is used, so a missing text is not mistaken for a hover that failed.
    ASSERT_EQ(jclue_getmessage("paramswindow", "parameter_shortname", nullptr, &text), 0)
        << "the clue file explains the columns";
    EXPECT_EQ(clue_at(header(*t, "Short Name")), "Short Name");
    EXPECT_EQ(clue_at(header(*t, "#")), "#");
    EXPECT_EQ(clue_at(cell(*t, 0, column_id(*t, "Value"))), "Value") << "a cell names its column";
}

// With a parameter's row selected, the tool menu's first item, "Reveal in
// Patcher", tinges the parameter's box in its patcher.
TEST(ParametersWindow, RevealInPatcherFromTheToolMenuTingesTheSelectedParametersBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.view && s.hub());
    juce::DocumentWindow *w = s.open();
    ASSERT_TRUE(w);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    const auto rows = param_hub_window_rows(s.window());
    const int pan = name_of(rows[0]) == "pan" ? 0 : 1;
    click(cell(*t, pan, column_id(*t, "Name")));
    ASSERT_TRUE(t->isRowSelected(pan));
    auto *canvas = reinterpret_cast<t_patcherview *>(s.view)->patchercomponent;
    ASSERT_TRUE(canvas);
    // Taken before the menu opens, so that tinges already present in the window are not counted as
    // the result of the command.
    const std::vector<TingeComponent *> before = tinges_in(canvas->getTopLevelComponent());

    click(cell(*t, pan, 1)); // the tool column
    const juce::Point<int> first = kivtest::menu_line(0);
    // A negative x stands for no menu line found. Clicking there would press the button at some
    // unrelated place, so the test stops.
    ASSERT_GE(first.x, 0) << "the tool menu did not open";
    click(first);
    kivtest::pump(200);
    // Keeps the tinges whose pointers were not in the earlier list. Exactly one new tinge is
    // expected.
    std::vector<TingeComponent *> added;
    for (TingeComponent *c : tinges_in(canvas->getTopLevelComponent()))
        if (std::find(before.begin(), before.end(), c) == before.end())
            added.push_back(c);
    ASSERT_EQ(added.size(), 1u) << "the box is tinged once";
    // Over the "pan" box (obj-2, at 20 60 80 22 in the patcher).
    const juce::Rectangle<int> box = juce::Rectangle<int>(20, 60, 80, 22) + canvas->getScreenPosition();
    EXPECT_TRUE(added[0]->getScreenBounds().intersects(box))
        << added[0]->getScreenBounds().toString() << " " << box.toString();
    kivtest::save_screenshot(*canvas->getTopLevelComponent(), ".tinged");
}

// A saved layout with entries that are no column: they are skipped, the
// hideable columns not named stay hidden, the named one takes its width.
TEST(ParametersWindow, ASavedLayoutSkipsEntriesThatNameNoColumn)
{
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    char folder[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(prefs, "", folder), 0);
    std::ofstream(fs::path(folder) / "parameter_window.json")
        << R"({ "state": { "columns": [ 1, { "name": "nothing", "width": 5 }, { "width": 40 },
              { "name": "parameter_kivval", "width": 120 } ], "sortcolumn": "parameter_order",
              "sortdirection": 1 } })";
    // The layout file has to be on disk before this point, because the window takes up its columns
    // when it opens.
    Shown s;
    ASSERT_TRUE(s.hub());
    juce::DocumentWindow *w = s.open();
    ASSERT_TRUE(w);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    auto &h = t->getHeader();
    EXPECT_TRUE(h.isColumnVisible(column_id(*t, "Value")));
    // The column labelled "Value" is the one the layout calls parameter_kivval, and the sort
    // column parameter_order is the one labelled "#". The table is asked by label and the file
    // speaks of names, so both must stay in step.
    EXPECT_EQ(h.getColumnWidth(column_id(*t, "Value")), 120);
    EXPECT_FALSE(h.isColumnVisible(column_id(*t, "Range"))) << "a hideable column the layout does not name";
    EXPECT_TRUE(h.isColumnVisible(column_id(*t, "Name"))) << "a column that cannot be hidden";
    EXPECT_EQ(h.getSortColumnId(), column_id(*t, "#"));
    std::filesystem::remove(fs::path(folder) / "parameter_window.json");
}

// A device of the host application, so that the hub keeps banks.
struct Device {
    t_object ob;
};

t_object *host_device()
{
    // The static makes the class once, at the first call; later tests allocate from the same class
    // and do not register it again. The caller owns the returned object and frees it with
    // object_free.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("tarnowner", nullptr, nullptr, sizeof(Device), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

TEST(BanksWindow, ABankIsAddedNamedGivenAParameterAndShownAgain)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.hub());
    t_object *device = host_device();
    auto *h = reinterpret_cast<params::t_param_hub *>(s.hub());
    // The device is put straight into the hub's field, and before the banks are asked for, since
    // having a host device is what makes the hub keep banks.
    h->device = device;
    ASSERT_NE(param_banks_getbanks(s.hub()), nullptr) << "a host device's hub keeps banks";
    // The index -1 appends. The test needs at least one bank to begin with but not a certain
    // number, so what follows counts from before.
    if (param_banks_getbankcount(s.hub()) == 0)
        param_banks_newbank(s.hub(), nullptr, -1, gensym(""), 0, nullptr);
    const long before = param_banks_getbankcount(s.hub());

    object_method(s.hub(), gensym("showbankswindow"));
    t_object *bw = param_banks_window_of(s.hub());
    ASSERT_TRUE(bw) << "showbankswindow opened no window";
    object_method(s.hub(), gensym("showbankswindow"));
    EXPECT_EQ(param_banks_window_of(s.hub()), bw) << "opened twice, the same window";
    auto *w = static_cast<juce::DocumentWindow *>(param_banks_window_component(bw));
    ASSERT_TRUE(w);
    kivtest::pump_until([w] { return w->isShowing() && w->getPeer(); });
    kivtest::pump(300);
    EXPECT_TRUE(w->getName().startsWith("Parameter Banks in"));
    EXPECT_EQ(param_banks_window_rowcount(bw), before);

    // The Add Bank button appends a bank (nothing is selected).
    juce::TextButton *add = nullptr;
    std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
        if (auto *b = dynamic_cast<juce::TextButton *>(c); b && b->getButtonText() == "Add Bank")
            add = b;
        for (juce::Component *child : c->getChildren())
            walk(child);
    };
    walk(w);
    ASSERT_TRUE(add);
    click(add->localPointToGlobal(add->getLocalBounds().getCentre()));
    kivtest::pump_until([&] { return param_banks_window_rowcount(bw) == before + 1; });
    ASSERT_EQ(param_banks_getbankcount(s.hub()), before + 1);
    ASSERT_EQ(param_banks_window_rowcount(bw), before + 1);
    // Rows count from 0 and the shown default names from 1: with one bank to begin with, the new
    // one is row 1 and reads "Bank 2".
    const long row = before;
    EXPECT_EQ(param_banks_window_celltext(bw, row, 0), "Bank " + std::to_string(row + 1));

    // Named in place.
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    // The table's column ids are one higher than the indexes used by celltext: the name is id 1
    // here and index 0 there, and the first control is id 2 here and index 1 there.
    click(cell(*t, int(row), 1), 2);
    type("Drums");
    kivtest::pump_until([&] { return param_banks_window_celltext(bw, row, 0) == "Drums"; });
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), row)->name), "Drums");

    // The first control's menu: "--", then the indexed parameters.
    click(cell(*t, int(row), 2));
    kivtest::pump(300);
    // The first Down lands on "--", the second on the first parameter, and Return takes it. Which
    // of the two parameters comes first is left open, so either name is accepted below.
    xdotool("key --clearmodifiers Down Down Return");
    // "-" is what an empty control shows, so a different text means that the choice has arrived.
    kivtest::pump_until([&] { return param_banks_window_celltext(bw, row, 1) != "-"; });
    const std::string chosen = param_banks_window_celltext(bw, row, 1);
    EXPECT_TRUE(chosen == "level" || chosen == "pan") << chosen;
    kivtest::save_screenshot(*w, ".edited");

    // "--" stores "-".
    param_banks_window_setvalue(bw, row, 2, gensym("--"));
    kivtest::pump(100);
    EXPECT_EQ(param_banks_window_celltext(bw, row, 2), "-");

    // Closed and shown again: the bank is still there.
    w->closeButtonPressed();
    // Once the hub has let go of its window, bw no longer points to anything usable, so it is
    // fetched again after the next showbankswindow.
    kivtest::pump_until([&] { return param_banks_window_of(s.hub()) == nullptr; });
    object_method(s.hub(), gensym("showbankswindow"));
    bw = param_banks_window_of(s.hub());
    ASSERT_TRUE(bw);
    kivtest::pump(300);
    EXPECT_EQ(param_banks_window_celltext(bw, row, 0), "Drums");
    EXPECT_EQ(param_banks_window_celltext(bw, row, 1), chosen);
    auto *again = static_cast<juce::DocumentWindow *>(param_banks_window_component(bw));
    ASSERT_TRUE(again);
    kivtest::save_screenshot(*again, ".reopened");
    again->closeButtonPressed();
    kivtest::pump(200);
    // The order matters: the banks go first, then the hub's pointer to the device is cleared, and
    // only then is the device freed. Freed earlier, it would leave the hub holding a dead pointer
    // while s closes the patcher at the end of the test.
    param_banks_free(s.hub());
    h->device = nullptr;
    object_free(device);
}

// The text must match the button's label exactly. The walk does not stop at a match, so with two
// buttons of the same label the last one in tree order is returned; with none the result is null.
juce::TextButton *button_of(juce::Component *w, const char *text)
{
    juce::TextButton *found = nullptr;
    std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
        if (auto *b = dynamic_cast<juce::TextButton *>(c); b && b->getButtonText() == text)
            found = b;
        for (juce::Component *child : c->getChildren())
            walk(child);
    };
    walk(w);
    return found;
}

// Add Bank with bank 1 of banks 0 to 2 selected makes a new bank 2 (the old
// one becomes 3); Remove Bank with banks 1 and 2 selected deletes both.
TEST(BanksWindow, AddGoesAfterTheSelectionAndRemoveTakesEverySelectedBank)
{
    Shown s;
    ASSERT_TRUE(s.hub());
    t_object *device = host_device();
    auto *h = reinterpret_cast<params::t_param_hub *>(s.hub());
    h->device = device;
    ASSERT_NE(param_banks_getbanks(s.hub()), nullptr);
    // Starts from no banks, so that A, B and C are sure to have the indexes 0, 1 and 2.
    param_banks_clear(s.hub());
    for (const char *name : {"A", "B", "C"})
        param_banks_newbank(s.hub(), nullptr, -1, gensym(name), 0, nullptr);
    ASSERT_EQ(param_banks_getbankcount(s.hub()), 3);
    object_method(s.hub(), gensym("showbankswindow"));
    t_object *bw = param_banks_window_of(s.hub());
    ASSERT_TRUE(bw);
    auto *w = static_cast<juce::DocumentWindow *>(param_banks_window_component(bw));
    ASSERT_TRUE(w);
    kivtest::pump(300);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getNumRows(), 3);

    // Row 1 is "B". The new bank goes in at index 2 and pushes "C" from 2 to 3, and the table
    // shows the new one as "Bank 3", counted from one.
    t->selectRow(1);
    // triggerClick posts the click to the message loop instead of running it at once, so the
    // result is there only after pumping.
    button_of(w, "Add Bank")->triggerClick();
    kivtest::pump_until([&] { return param_banks_window_rowcount(bw) == 4; });
    ASSERT_EQ(param_banks_getbankcount(s.hub()), 4);
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 1)->name), "B");
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 2)->name), "");
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 3)->name), "C") << "the old bank 2 is now 3";
    EXPECT_EQ(param_banks_window_celltext(bw, 2, 0), "Bank 3");

    juce::SparseSet<int> two;
    // A JUCE range leaves out its end, so {1, 3} means rows 1 and 2: "B" and the bank just added.
    // "A" and "C" remain, and "C" moves from index 3 to 1.
    two.addRange({1, 3});
    t->setSelectedRows(two);
    button_of(w, "Remove Bank")->triggerClick();
    kivtest::pump_until([&] { return param_banks_window_rowcount(bw) == 2; });
    ASSERT_EQ(param_banks_getbankcount(s.hub()), 2);
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 0)->name), "A");
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 1)->name), "C");

    w->closeButtonPressed();
    kivtest::pump_until([&] { return param_banks_window_of(s.hub()) == nullptr; });
    param_banks_free(s.hub());
    h->device = nullptr;
    object_free(device);
}

// Banks A, B and C: a click on the Name header sorts them, another sorts
// them backwards; a bank renamed in place keeps its place in that order;
// the headers explain themselves in the clue window.
TEST(BanksWindow, AHeaderClickSortsTheBanksARenamedBankFollowsAndHeadersShowTheirClues)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.hub());
    t_object *device = host_device();
    auto *h = reinterpret_cast<params::t_param_hub *>(s.hub());
    h->device = device;
    ASSERT_NE(param_banks_getbanks(s.hub()), nullptr);
    param_banks_clear(s.hub());
    for (const char *name : {"A", "B", "C"})
        param_banks_newbank(s.hub(), nullptr, -1, gensym(name), 0, nullptr);
    object_method(s.hub(), gensym("showbankswindow"));
    t_object *bw = param_banks_window_of(s.hub());
    ASSERT_TRUE(bw);
    auto *w = static_cast<juce::DocumentWindow *>(param_banks_window_component(bw));
    ASSERT_TRUE(w);
    kivtest::pump_until([w] { return w->isShowing() && w->getPeer(); });
    kivtest::pump(300);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    // Joins the bank names in the order the table shows them. The hub's own order stays A, B, C
    // whatever the sort, so asking the hub would not show the effect of a header click.
    auto names = [&] {
        std::string out;
        for (t_rowref r : shown_rows(w))
            out += std::string(out.empty() ? "" : " ") + static_cast<t_param_bank *>(r)->name->name;
        return out;
    };

    click(header(*t, "Name"));
    EXPECT_EQ(names(), "A B C");
    click(header(*t, "Name"));
    EXPECT_EQ(names(), "C B A") << "backwards";
    // "B", second in the table, renamed "Alpha": still bank 2, now shown
    // between C and A.
    click(cell(*t, 1, column_id(*t, "Name")), 2);
    // "Alpha" sorts after "A" and before "C", so in the backward order it belongs in the middle,
    // where "B" was. The bank's index in the hub, 1, does not change either.
    type("Alpha");
    kivtest::pump_until([&] { return names() == "C Alpha A"; });
    EXPECT_EQ(names(), "C Alpha A");
    EXPECT_EQ(std::string(param_banks_getbankname(s.hub(), 1)->name), "Alpha");
    kivtest::save_screenshot(*w, ".sorted");

    EXPECT_EQ(clue_at(header(*t, "Name")), "Name");
    // The control columns are labelled by number but share one explanation, so both "3" and "1"
    // give the headline "Control".
    EXPECT_EQ(clue_at(header(*t, "3")), "Control");
    EXPECT_EQ(clue_at(cell(*t, 0, column_id(*t, "1"))), "Control");

    w->closeButtonPressed();
    kivtest::pump_until([&] { return param_banks_window_of(s.hub()) == nullptr; });
    param_banks_free(s.hub());
    h->device = nullptr;
    object_free(device);
}

// A patcher whose "level" and "pan" follow controllers 7 and 8: its
// `mappings` box opens the Mappings window; a click on the Parameter header
// sorts the mappings (another sorts them backwards), a Max. typed in place
// reaches the mapping, and the headers explain themselves.
TEST(MappingsWindow, AHeaderClickSortsAMaximumTypedInPlaceSticksAndHeadersShowTheirClues)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // Works on a copy, as the other tests use the same constant. Both insertions search for a
    // piece of its text; if that piece were not found, replace would throw std::out_of_range.
    std::string doc = k_document;
    // Inserts just before the bracket that closes the boxes, hence the leading comma in the new
    // text. This has to come before the second insertion, which puts new keys between that bracket
    // and "lines" and so breaks up the text searched for here.
    doc.replace(doc.find(" ],\n  \"lines\""), 0,
                R"(, { "box": { "kivclass": "newobj", "text": "mappings", "id": "obj-3", "numinlets": 1,
                  "numoutlets": 0, "patching_rect": [150, 20, 70, 22] } } )");
    // These are new keys in front of "lines", hence the trailing comma. The map names "pan" before
    // "level", so a forward sort by parameter has something to change.
    doc.replace(doc.rfind("\"lines\""), 0,
                R"("parameters": { "obj-1": [ "level", "level", 0 ], "obj-2": [ "pan", "pan", 0 ] },
                  "parameter_map": { "midi": {
                  "pan": { "srcname": "8.ctrl.0.chan.midi", "min": 0.0, "max": 1.0 },
                  "level": { "srcname": "7.ctrl.0.chan.midi", "min": 0.0, "max": 100.0 } } }, )");
    Shown s(doc);
    ASSERT_TRUE(s.view);
    // Despite its name, knob() returns the object of whichever box has the id, here the mappings
    // box.
    t_object *maps = s.knob("obj-3");
    ASSERT_TRUE(maps) << "no mappings box";
    object_method(maps, gensym("dblclick"));
    juce::DocumentWindow *w = nullptr;
    // No pointer to this window is at hand, so it is found by its title among the program's
    // top-level windows. The search runs again at each poll, because the window may appear some
    // time after the double click.
    kivtest::pump_until([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); i++)
            if (auto *d = dynamic_cast<juce::DocumentWindow *>(juce::TopLevelWindow::getTopLevelWindow(i));
                d && d->isShowing() && d->getName().startsWith("Mappings in"))
                w = d;
        return w && w->getPeer();
    });
    ASSERT_TRUE(w) << "the Mappings window did not open";
    kivtest::pump(300);
    juce::TableListBox *t = table_of(w);
    ASSERT_TRUE(t);
    // In this window the rows are mappings, and the name shown under Parameter is the mapping's
    // destination.
    auto parameters = [&] {
        std::string out;
        for (t_rowref r : shown_rows(w))
            out += std::string(out.empty() ? "" : " ") + static_cast<t_parameter_mapinfo *>(r)->dstname->name;
        return out;
    };
    ASSERT_EQ(shown_rows(w).size(), 2u);

    click(header(*t, "Parameter"));
    EXPECT_EQ(parameters(), "level pan");
    click(header(*t, "Parameter"));
    EXPECT_EQ(parameters(), "pan level") << "backwards";

    // The Max. of "level", the second row now.
    click(cell(*t, 1, column_id(*t, "Max.")), 2);
    type("50");
    // Looks the mapping up by its parameter's name, so the sort order does not matter. The result
    // -1 stands for a name that is not found, a maximum neither mapping here has; it is written as
    // a floating-point number so that both returns have the same type.
    auto max_of = [&](const char *parameter) {
        for (t_rowref r : shown_rows(w))
            if (auto *m = static_cast<t_parameter_mapinfo *>(r); !std::strcmp(m->dstname->name, parameter))
                return m->max;
        return -1.;
    };
    kivtest::pump_until([&] { return max_of("level") == 50; });
    EXPECT_DOUBLE_EQ(max_of("level"), 50);
    // The maximum of "pan" is still the 1.0 from the document, so the edit reached the intended
    // row and not its neighbour.
    EXPECT_DOUBLE_EQ(max_of("pan"), 1);
    EXPECT_EQ(parameters(), "pan level") << "the sort holds after the edit";
    kivtest::save_screenshot(*w, ".edited");

    EXPECT_EQ(clue_at(header(*t, "Max.")), "Max.");
    EXPECT_EQ(clue_at(header(*t, "Source")), "Source");
    EXPECT_EQ(clue_at(cell(*t, 0, column_id(*t, "Pickup Mode"))), "Pickup Mode");
    w->closeButtonPressed();
    kivtest::pump(100);
}

// The view's mapping commands: "enablekeymapping" on the selected box starts
// key mapping with the box as the learning focus; in mapping mode the
// context box's "enableformapping" switches its parameter off as one
// undoable step, and "deletemapping" deletes its key mapping.
TEST(MappingCommands, EnableForMappingAndDeleteMappingActOnTheContextBox)
{
    std::string doc = k_document;
    // Gives "level" a key mapping from the start, so that deletemapping has something to delete.
    doc.replace(doc.rfind("\"lines\""), 0,
                R"("parameters": { "obj-1": [ "level", "level", 0 ] }, "parameter_map": { "key": { "level":
                  { "srcname": "0.modifiers.65.code.key", "min": 0.0, "max": 1.0 } } }, )");
    Shown s(doc);
    ASSERT_TRUE(s.view);
    t_object *box = jpatcher_getboxfromid(s.patcher, gensym("obj-1"));
    t_symbol *name = parameter_api_getparamname(s.patcher, box);
    ASSERT_EQ(parameter_map_ismapped(s.patcher, gensym("key"), name), 1);
    // Sends the name to the view as a "command" message with the name as its single symbol
    // argument.
    auto command = [&](const char *name) {
        t_atom c;
        atom_setsym(&c, gensym(name));
        object_method_typed(s.view, gensym("command"), 1, &c, nullptr);
    };
    t_atom a;
    atom_setobj(&a, box);
    // The command acts on the view's selection, so the box is selected first. The attribute takes
    // a list of objects, here a list of one.
    object_attr_setvalueof(s.view, gensym("selectedboxes"), 1, &a);
    // The result tells whether the command is available at the moment: 1 when it is, 0 when not.
    // The same box gives 0 here and 1 further down, once mapping mode is on and the context box is
    // set.
    EXPECT_EQ(patcherview_updatecommand_of(s.view, gensym("deletemapping")), 0) << "not in mapping mode";
    EXPECT_EQ(patcherview_updatecommand_of(s.view, gensym("enablekeymapping")), 1);
    command("enablekeymapping");
    t_symbol *source = nullptr;
    EXPECT_EQ(parameter_map_ismapping(s.patcher, &source), 1);
    // Symbols are unique for each text, so comparing the pointers compares the names.
    EXPECT_EQ(source, gensym("key"));
    EXPECT_EQ(object_method(s.view, gensym("getlearningfocusbox")), box);

    // As the overlay's context menu sets it while it is open.
    reinterpret_cast<t_patcherview *>(s.view)->mapping_ctx_box = box;
    EXPECT_EQ(patcherview_updatecommand_of(s.view, gensym("enableformapping")), 1);
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(s.patcher));
    // The number at the top of the undo history is noted before the command. A different number
    // afterwards shows that the change was recorded as a step, which the undo below then takes
    // back.
    const t_atom_long serial = jpatchercontroller_topserialnumber(controller);
    command("enableformapping");
    EXPECT_EQ(object_attr_getlong(s.knob("obj-1"), gensym("parameter_enable")), 0);
    EXPECT_NE(jpatchercontroller_topserialnumber(controller), serial);
    jpatchercontroller_undo(controller);
    // The undo also prepares the next part: the parameter takes part in mapping again before
    // deletemapping is tried.
    EXPECT_EQ(object_attr_getlong(s.knob("obj-1"), gensym("parameter_enable")), 1) << "undone";

    EXPECT_EQ(patcherview_updatecommand_of(s.view, gensym("deletemapping")), 1);
    command("deletemapping");
    EXPECT_EQ(parameter_map_ismapped(s.patcher, gensym("key"), name), 0);
    // With the key mapping gone there is nothing left to delete, so the command is no longer
    // available, although the context box is still set.
    EXPECT_EQ(patcherview_updatecommand_of(s.view, gensym("deletemapping")), 0);
    // The box pointer was put into the view by hand and so has to be taken out by hand, before s
    // closes the view and its patcher. Mapping mode is then switched off as well.
    reinterpret_cast<t_patcherview *>(s.view)->mapping_ctx_box = nullptr;
    parameter_map_mappingenabled(s.patcher, gensym(""), 0);
}

} // namespace

// GoogleTest takes ownership of the environment, so it is created with new and never deleted here.
// It is registered before RUN_ALL_TESTS because its setup runs ahead of the first test and its
// teardown after the last.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
