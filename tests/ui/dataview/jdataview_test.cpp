// The data view's table model and its table component, without a display:
// columns with their defaults and lookups, rows in sections, sorting by text,
// by number and by the client's own comparison (announced by "sortdata"
// before and after), the selection as the client hears it, and the table
// painting, toggling, choosing from a menu and editing a cell through the
// client's messages.
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"

#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "support/gui_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Converts a function of a given signature to the generic method type, passing through void (*)()
// as a neutral middle type. The signature is lost here, so each handler's parameters must match
// what the view passes for that message; nothing checks them at compile time.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A row of the client: a name, a number and a switch.
struct Row {
    std::string name;
    long number;
    long on;
    // Zero-based index into the three items of c_getcellmenu: 2 is "high".
    long choice;
};

// The object must stay the first member, since the same address serves as t_object and as Client.
// The memory comes from object_alloc, which runs no C++ constructor; that is why the log is a
// pointer to the fixture's vector and why SetUp fills the fields by hand.
struct Client {
    t_object ob;
    std::vector<std::string> *log;
    long comparisons;
    long nameoptions; // the name cell's options when not 0
};

std::string &log_of(Client *c, const std::string &line)
{
    // The line is copied into the vector, so the reference returned holds only until the next
    // push_back, which may move the strings.
    c->log->push_back(line);
    return c->log->back();
}

// Writes text for the two text columns and leaves the buffer untouched for the others. Columns are
// compared by pointer, which works because gensym gives one symbol per name. snprintf cuts a long
// name to maxlen - 1 characters and still ends it with a zero.
void c_getcelltext(Client *, t_symbol *col, Row *r, char *text, long maxlen)
{
    if (col == sym("name"))
        std::snprintf(text, size_t(maxlen), "%s", r->name.c_str());
    else if (col == sym("number"))
        std::snprintf(text, size_t(maxlen), "%ld", r->number);
}

// The counterpart of c_getcelltext for cells that hold a value rather than text. A count of 0 says
// there is no value, as for "name" and "number"; otherwise one atom goes into the caller's array.
void c_getcellvalue(Client *, t_symbol *col, Row *r, long *count, t_atom *atoms)
{
    if (col == sym("on"))
        atom_setlong(atoms, r->on);
    else if (col == sym("choice"))
        atom_setlong(atoms, r->choice);
    else {
        *count = 0;
        return;
    }
    *count = 1;
}

// Builds a fresh menu at each call and keeps no pointer to either array, so both pass to the
// caller. They are allocated with sysmem_newptr to match sysmem_freeptr on the other side. Only
// "mid" is disabled: the flags come out as 1, 0, 1.
void c_getcellmenu(Client *, t_symbol *, Row *, long *count, t_atom **items, char **enabled, long *)
{
    *count = 3;
    *items = static_cast<t_atom *>(sysmem_newptr(3 * sizeof(t_atom)));
    *enabled = static_cast<char *>(sysmem_newptr(3));
    const char *names[] = {"low", "mid", "high"};
    for (int i = 0; i < 3; ++i) {
        atom_setsym(*items + i, sym(names[i]));
        (*enabled)[i] = i != 1;
    }
}

long c_component(Client *c, t_symbol *col, Row *, long *options)
{
    // The chooser test changes nameoptions between its cases; 0 falls back to one symbol. That
    // option matters to c_setvalue, which reads only the first atom: a name split at its space
    // would lose its second word.
    if (col == sym("name")) {
        *options = c->nameoptions ? c->nameoptions : JCOLUMN_TEXT_ONESYMBOL;
        return JCOLUMN_COMPONENT_TEXTEDITOR;
    }
    if (col == sym("number"))
        return JCOLUMN_COMPONENT_TEXTEDITOR;
    if (col == sym("on"))
        return JCOLUMN_COMPONENT_CHECKBOX;
    *options = JCOLUMN_MENU_INDEX;
    // With the index option the cell's value is the item's position, which is what Row::choice
    // stores, not the item's text.
    return JCOLUMN_COMPONENT_MENU;
}

// Logs first and assigns after, so the line carries the row's old name: renaming pear to quince
// gives "set name pear quince (1)". The number in brackets is the atom count, which shows whether
// a text arrived as one symbol. With no atoms the call is logged and the row stays as it was.
void c_setvalue(Client *c, t_symbol *col, Row *r, long argc, t_atom *argv)
{
    char *text = nullptr;
    long size = 0;
    // A null pointer and a zero size ask atom_gettext to allocate the text itself, hence the
    // sysmem_freeptr below.
    atom_gettext(argc, argv, &size, &text, 0);
    log_of(c, std::string("set ") + col->name + " " + r->name + " " + (text ? text : "") + " (" +
                  std::to_string(argc) + ")");
    if (text)
        sysmem_freeptr(text);
    if (col == sym("name") && argc)
        r->name = atom_getsym(argv)->name;
    else if (col == sym("number") && argc)
        r->number = long(atom_getlong(argv));
    else if (col == sym("on") && argc)
        r->on = long(atom_getlong(argv));
    else if (col == sym("choice") && argc)
        r->choice = long(atom_getlong(argv));
}

void c_begin(Client *c, t_symbol *col, Row *)
{
    log_of(c, std::string("begin ") + col->name);
}

void c_end(Client *c, t_symbol *col, Row *)
{
    log_of(c, std::string("end ") + col->name);
}

// A record means a sort is about to start, and null means it is over. The first name logged is the
// message's own column and the second the record's, so a sort by name gives "sortdata name name
// up", then "sortdata name done".
void c_sortdata(Client *c, t_symbol *col, t_jdv_sortrec *rec)
{
    log_of(c, std::string("sortdata ") + col->name +
                  (rec ? std::string(" ") + jcolumn_getname(rec->column)->name + (rec->fwd ? " up" : " down")
                       : std::string(" done")));
}

// The names' lengths: what a text sort would not give.
long c_bylength(Client *c, Row *a, Row *b)
{
    // The count proves that the view asked the client. The resulting order alone would not,
    // because by length (fig 3, pear 4, banana 6) the rows fall in the same order as by number.
    ++c->comparisons;
    return long(a->name.size()) - long(b->name.size());
}

void c_selectedrow(Client *c, Row *r)
{
    log_of(c, "selected " + r->name);
}

void c_unselected(Client *c)
{
    log_of(c, "unselected");
}

// The key is the column's own symbol, while c_headerclue appends "_header", so a test can tell
// which of the two messages answered.
void c_cellclue(Client *, t_symbol *col, Row *, t_symbol **category, t_symbol **key)
{
    *category = sym("testwindow");
    *key = col;
}

void c_headerclue(Client *, t_symbol *col, t_symbol **category, t_symbol **key)
{
    *category = sym("testwindow");
    *key = sym((std::string(col->name) + "_header").c_str());
}

t_kivclass *client_class()
{
    // The static runs the lambda once per process, so every test shares one registered class
    // instead of registering the name again.
    static t_kivclass *k = [] {
        // There is no constructor or destructor; SetUp allocates the object directly and sets its
        // fields.
        t_kivclass *c = class_new("dvtest_client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(c, fm(c_getcelltext), "getcelltext", A_CANT, 0);
        class_addmethod(c, fm(c_getcellvalue), "getcellvalue", A_CANT, 0);
        class_addmethod(c, fm(c_getcellmenu), "getcellmenu", A_CANT, 0);
        class_addmethod(c, fm(c_component), "rowcomponent", A_CANT, 0);
        class_addmethod(c, fm(c_setvalue), "setvalue", A_CANT, 0);
        class_addmethod(c, fm(c_begin), "begin", A_CANT, 0);
        class_addmethod(c, fm(c_end), "end", A_CANT, 0);
        class_addmethod(c, fm(c_sortdata), "sortdata", A_CANT, 0);
        class_addmethod(c, fm(c_bylength), "bylength", A_CANT, 0);
        class_addmethod(c, fm(c_selectedrow), "selectedrow", A_CANT, 0);
        class_addmethod(c, fm(c_unselected), "unselected", A_CANT, 0);
        class_addmethod(c, fm(c_cellclue), "cellclue", A_CANT, 0);
        class_addmethod(c, fm(c_headerclue), "columnclue", A_CANT, 0);
        class_register(sym("nobox"), c);
        return c;
    }();
    return k;
}

struct DataView : ::testing::Test {
    // Declared first, so JUCE starts before the other members exist and shuts down after they are
    // gone, including the table that the derived fixture adds.
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::string> log;
    Client *client = nullptr;
    t_object *dv = nullptr;
    // The view receives the addresses of these elements as its row references, so the vector must
    // not grow or be reassigned while rows are in the view. The values make each order distinct
    // from the others: by text banana, fig, pear; by number fig, pear, banana; as digits read as
    // text, 10, 100, 9, it would be pear, banana, fig.
    std::vector<Row> rows{{"pear", 10, 0, 0}, {"fig", 9, 1, 2}, {"banana", 100, 0, 1}};

    void SetUp() override
    {
        client = static_cast<Client *>(object_alloc(client_class()));
        client->log = &log;
        client->comparisons = 0;
        client->nameoptions = 0;
        dv = jdataview_new();
        jdataview_setclient(dv, &client->ob);
        for (const char *name : {"name", "number", "on", "choice"}) {
            // All four columns share the same messages; the handlers tell them apart by the column
            // symbol they are given.
            t_object *c = jdataview_addcolumn(dv, sym(name), nullptr, 0);
            jcolumn_setrowcomponentmsg(c, sym("rowcomponent"));
            jcolumn_setvaluemsg(c, sym("setvalue"), sym("begin"), sym("end"));
            jcolumn_setcellcluemsg(c, sym("cellclue"));
        }
        jcolumn_setnumeric(jdataview_getnamedcolumn(dv, sym("number")), 1);
        jdataview_setcolumnheadercluemsg(dv, sym("columnclue"));
    }

    void TearDown() override
    {
        // The choosers are static and hold lambdas that capture a test's locals by reference.
        // Clearing them keeps a later test from calling into a stack frame that has ended.
        DataViewComponent::setMenuChooser(nullptr);
        DataViewComponent::setFileChooser(nullptr);
        object_free(dv);
        object_free(&client->ob);
    }

    // Reads the rows' names in the view's order, across all sections. The array belongs to the
    // caller and has one entry beyond count, the closing null, which is why all[count] may be
    // read.
    std::vector<std::string> order()
    {
        long count = 0;
        t_rowref *all = jdataview_getallrows(dv, &count);
        std::vector<std::string> out;
        for (long i = 0; i < count; ++i)
            out.push_back(static_cast<Row *>(all[i])->name);
        EXPECT_EQ(all[count], nullptr) << "the array ends with a null";
        sysmem_freeptr(all);
        return out;
    }

    void add_all()
    {
        // The reference matters: a copied Row would give the view the address of a loop variable.
        for (Row &r : rows)
            jdataview_addrow(dv, &r);
    }
};

using Names = std::vector<std::string>;

TEST_F(DataView, ColumnsHaveTheirDefaultsIdsAndPlaces)
{
    t_object *c = jdataview_getnamedcolumn(dv, sym("number"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(jcolumn_getwidth(c), 50);
    auto *col = jcolumn_cast(c);
    EXPECT_EQ(col->minwidth, 50);
    EXPECT_EQ(col->maxwidth, 100);
    EXPECT_TRUE(col->sortable);
    EXPECT_FALSE(col->hideable);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 4);
    EXPECT_EQ(jdataview_addcolumn(dv, sym("number"), nullptr, 0), nullptr) << "a name is one column";
    // Before a named column; a hidden one has no visible place.
    t_object *first = jdataview_addcolumn_hidden(dv, sym("hidden"), sym("name"), 0);
    EXPECT_EQ(jdataview_getnthcolumn(dv, 0), first);
    EXPECT_EQ(jdataview_column2visibleindex(dv, first), -1);
    // Among all columns "number" is third, after "hidden" and "name", but the hidden one does not
    // count here, so its visible index is 1.
    EXPECT_EQ(jdataview_column2visibleindex(dv, c), 1);
    EXPECT_EQ(jdataview_id2column(dv, jdataview_colname2id(dv, sym("on"))),
              jdataview_getnamedcolumn(dv, sym("on")));
    EXPECT_EQ(jdataview_id2colname(dv, jcolumn_getid(c)), sym("number"));
    jdataview_movecolumn(dv, c, 0);
    EXPECT_EQ(jdataview_colname2index(dv, sym("number")), 0);
    // Widths by name, kept and restored (within the column's bounds).
    jcolumn_setwidth(c, 80);
    // The null pointer lets the save create the dictionary, which the test then owns and frees.
    // Setting 60 after saving 80 makes sure that the 80 seen later comes from the dictionary.
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(dv, &d);
    jcolumn_setwidth(c, 60);
    dictionary_appendlong(d, sym("name"), 500);
    jdataview_restorecolumnwidths(dv, d);
    EXPECT_EQ(jcolumn_getwidth(c), 80);
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dv, sym("name"))), 100) << "clamped to the maximum";
    object_free(d);
    jdataview_colname_delete(dv, sym("hidden"));
    EXPECT_EQ(jdataview_getnamedcolumn(dv, sym("hidden")), nullptr);
}

TEST_F(DataView, RowsLiveInSectionsInTheirOrder)
{
    Row extra{"kiwi", 1, 0, 0};
    jdataview_addrow(dv, &rows[0]);
    t_jsection in = jdataview_newsection(dv, "Inputs", nullptr, nullptr, 1, 1);
    t_jsection out = jdataview_newsection(dv, "Outputs", nullptr, nullptr, 0, 1);
    // Fig goes in before banana, yet banana is listed first: the order follows the sections, with
    // the sectionless rows ahead of them, and not the time of adding.
    jdataview_addrowtosection(dv, out, &rows[1]);
    jdataview_addrowtosection(dv, in, &rows[2]);
    EXPECT_EQ(jdataview_numsections(dv), 2) << "the rows added without a section are not a section";
    EXPECT_EQ(jdataview_getnthsection(dv, 1), out);
    EXPECT_EQ(order(), (Names{"pear", "banana", "fig"}));
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
    // Position 99 is clamped within the sectionless rows, so kiwi lands after pear and still ahead
    // of the Inputs section.
    jdataview_insertrow(dv, 99, &extra);
    EXPECT_EQ(order(), (Names{"pear", "kiwi", "banana", "fig"})) << "the position is clamped to the end";
    // A row added again moves.
    jdataview_addrowtosection(dv, in, &rows[0]);
    EXPECT_EQ(order(), (Names{"kiwi", "banana", "pear", "fig"}));
    long count = 0;
    t_rowref *inrows = jdataview_section_getallrows(dv, in, &count);
    EXPECT_EQ(count, 2);
    sysmem_freeptr(inrows);
    // One character per section in section order, 1 for open: Inputs was created open and Outputs
    // closed. The sectionless rows have no character.
    char *open = jdataview_getsectionopenness(dv);
    EXPECT_STREQ(open, "10");
    sysmem_freeptr(open);
    jdataview_setsectionopenness(dv, "01");
    EXPECT_FALSE(jdataview_section_isopen(dv, in));
    EXPECT_TRUE(jdataview_section_isopen(dv, out));
    // A deleted row leaves the selection too; a row not in the section stays.
    jdataview_selectcell(dv, sym("name"), &rows[2]);
    EXPECT_EQ(jdataview_selectedrowcount(dv), 1);
    // Banana is in Inputs and is deleted; fig is in Outputs, so naming it here does nothing.
    t_rowref gone[] = {&rows[2], &rows[1]};
    jdataview_deleterowsfromsection(dv, in, 2, gone);
    EXPECT_EQ(order(), (Names{"kiwi", "pear", "fig"}));
    EXPECT_EQ(jdataview_selectedrowcount(dv), 0);
    jdataview_clear(dv);
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
    EXPECT_EQ(jdataview_numsections(dv), 0);
}

TEST_F(DataView, SortsByTextNumberOrTheClientsComparison)
{
    add_all();
    struct Case {
        const char *column;
        long direction;
        Names expected;
    } const cases[] = {
        {"name", 1, {"banana", "fig", "pear"}},
        {"name", -1, {"pear", "fig", "banana"}},
        {"number", 1, {"fig", "pear", "banana"}}, // 9 < 10 < 100, not as texts
    };
    for (const Case &c : cases) {
        jdataview_sortcolumn(dv, sym(c.column), c.direction);
        EXPECT_EQ(order(), c.expected) << c.column << " " << c.direction;
        EXPECT_EQ(jdataview_getsortcolumn(dv), jdataview_colname2id(dv, sym(c.column)));
    }
    EXPECT_TRUE(log.empty()) << "no sortdata without a custom sort";
    // A row added later takes its sorted place.
    Row kiwi{"kiwi", 50, 0, 0};
    // The number sort of the last case is still in force, so 50 goes between pear's 10 and
    // banana's 100.
    jdataview_addrow(dv, &kiwi);
    EXPECT_EQ(order(), (Names{"fig", "pear", "kiwi", "banana"}));
    // Kiwi is a local that the view refers to by address, so it leaves before the scope ends. It
    // would also tie with pear in the sort by length, both having four letters.
    jdataview_deleterow(dv, &kiwi);

    jcolumn_setcustomsort(jdataview_getnamedcolumn(dv, sym("name")), sym("bylength"));
    jdataview_sortcolumn(dv, sym("name"), 1);
    EXPECT_EQ(order(), (Names{"fig", "pear", "banana"}));
    EXPECT_GT(client->comparisons, 0);
    EXPECT_EQ(log, (Names{"sortdata name name up", "sortdata name done"}));
    EXPECT_EQ(jcolumn_getsortdirection(jdataview_getnamedcolumn(dv, sym("name"))), 1);
    // Sorting by another column takes the direction away from the one sorted before.
    EXPECT_EQ(jcolumn_getsortdirection(jdataview_getnamedcolumn(dv, sym("number"))), 0);
}

TEST_F(DataView, ClueAndEnabledStatesComeFromTheClientAndTheView)
{
    add_all();
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *name = jcolumn_cast(jdataview_getnamedcolumn(dv, sym("name")));
    t_symbol *category = nullptr, *key = nullptr;
    ASSERT_TRUE(jdataview_cellclue(x, name, &rows[0], &category, &key));
    EXPECT_EQ(category, sym("testwindow"));
    EXPECT_EQ(key, sym("name"));
    ASSERT_TRUE(jdataview_headerclue(x, name, &category, &key));
    EXPECT_EQ(key, sym("name_header"));
    // A disabled cell takes no value.
    jdataview_enablecell(dv, sym("name"), &rows[0], 0);
    t_atom a;
    atom_setsym(&a, sym("quince"));
    jdataview_setcellvalue(x, name, &rows[0], 1, &a);
    EXPECT_EQ(rows[0].name, "pear");
    jdataview_enablecell(dv, sym("name"), &rows[0], 1);
    // The cell itself was enabled again just above, so this shows that a disabled row overrides
    // its cells.
    jdataview_enablerow(dv, &rows[0], 0);
    EXPECT_FALSE(jdataview_cellenabled(x, name, &rows[0]));
    jdataview_enablerow(dv, &rows[0], 1);
    jdataview_setcellvalue(x, name, &rows[0], 1, &a);
    EXPECT_EQ(rows[0].name, "quince");
    // One begin, set and end for two attempts: the refused value sent the client nothing, not even
    // "begin".
    EXPECT_EQ(log, (Names{"begin name", "set name pear quince (1)", "end name"}));
}

struct DataViewTable : DataView {
    std::unique_ptr<DataViewComponent> table;
    void SetUp() override
    {
        DataView::SetUp();
        add_all();
        table = std::make_unique<DataViewComponent>(dv, nullptr);
        table->setSize(300, 200);
    }
    void TearDown() override
    {
        // The table was built on the view, so it must go before the base fixture frees that view.
        table.reset();
        DataView::TearDown();
    }
    // Makes a plain single click at the centre of r, given in the table's coordinates, with no
    // modifier keys and no drag.
    juce::MouseEvent click_at(juce::Rectangle<int> r)
    {
        const juce::Point<float> p = r.getCentre().toFloat();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.f, 0, 0, 0, 0,
                                table.get(), table.get(), juce::Time::getCurrentTime(), p,
                                juce::Time::getCurrentTime(), 1, false);
    }
    // Translates a row's place in the first section, where add_all puts the rows, into the table's
    // own row number. Call it afresh after a sort, since the number belongs to a place and not to
    // a row.
    int flatrow(Row *r)
    {
        int flat = 0;
        table->getTable().sectionAndRowToRow((*jdataview_cast(dv)->sections)[0], int(jdataview_id2row(dv, r)),
                                             flat);
        return flat;
    }
};

TEST_F(DataViewTable, PaintsTheClientsTextsAndItsCheckBoxes)
{
    // At scale 1 an image pixel is a component pixel, so the rectangles from cellBounds index the
    // image directly.
    const juce::Image image = table->createComponentSnapshot(table->getLocalBounds(), true, 1.f);
    // Some dark pixels in the name cell of the first row: its text.
    const juce::Rectangle<int> cell = table->cellBounds(sym("name"), &rows[0]);
    ASSERT_FALSE(cell.isEmpty());
    int dark = 0;
    for (int y = cell.getY(); y < cell.getBottom(); ++y)
        for (int x = cell.getX(); x < cell.getRight(); ++x)
            dark += image.getPixelAt(x, y).getBrightness() < 0.4f;
    EXPECT_GT(dark, 5);
    // The checked box of "fig" has the tick's blue; "pear"'s has none.
    auto blue = [&](Row *r) {
        const juce::Rectangle<int> c = table->cellBounds(sym("on"), r);
        int n = 0;
        for (int y = c.getY(); y < c.getBottom(); ++y)
            for (int x = c.getX(); x < c.getRight(); ++x) {
                const juce::Colour p = image.getPixelAt(x, y);
                // White and grey have equal channels, so no pixel of theirs can have blue above
                // 150 and red below 120.
                n += p.getBlue() > 150 && p.getRed() < 120;
            }
        return n;
    };
    EXPECT_GT(blue(&rows[1]), 3);
    EXPECT_EQ(blue(&rows[0]), 0);
}

TEST_F(DataViewTable, ClicksToggleAndChooseThroughTheValueMessage)
{
    auto &t = table->getTable();
    const int on = jdataview_colname2id(dv, sym("on")), choice = jdataview_colname2id(dv, sym("choice"));
    t.cellClicked(flatrow(&rows[0]), on, click_at(table->cellBounds(sym("on"), &rows[0])));
    EXPECT_EQ(rows[0].on, 1);
    // The menu shows the client's items, the disabled one greyed and the
    // cell's value ticked; the chosen index is the value.
    std::vector<std::pair<juce::String, bool>> shown;
    int ticked = -1;
    // Stands in for the popup, which would need a display and a user. The return value is the
    // chosen item's ID, counted from 1 because JUCE uses 0 for a dismissed menu; 3 therefore
    // becomes index 2.
    DataViewComponent::setMenuChooser([&](const juce::PopupMenu &m, juce::Rectangle<int>) {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            shown.emplace_back(it.getItem().text, it.getItem().isEnabled);
            if (it.getItem().isTicked)
                ticked = it.getItem().itemID;
        }
        return 3;
    });
    t.cellClicked(flatrow(&rows[1]), choice, click_at(table->cellBounds(sym("choice"), &rows[1])));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[1].second);
    EXPECT_EQ(ticked, 3) << "fig's value 2 is the third item";
    EXPECT_EQ(rows[1].choice, 2);
    EXPECT_EQ(log.back(), "end choice");
    // Fig already held 2, so the log is what shows that the choice was sent. It also shows the
    // index, not the text "high".
    EXPECT_EQ(log[log.size() - 2], "set choice fig 2 (1)");
}

TEST_F(DataViewTable, EditingACellSetsItsTextAsTheColumnAsks)
{
    struct Case {
        const char *column;
        const char *typed;
        bool keep;
        std::string name;
        long number;
    } const cases[] = {
        {"name", "two words", true, "two words", 10}, // one symbol, spaces kept
        {"number", "42", true, "pear", 42},
        {"number", "7", false, "pear", 10}, // Escape: nothing set
    };
    for (const Case &c : cases) {
        // The cases share one row, so each starts from the same name and number whatever the
        // previous one set.
        rows[0].name = "pear";
        rows[0].number = 10;
        ASSERT_TRUE(table->editCell(sym(c.column), &rows[0])) << c.column;
        EXPECT_TRUE(jdataview_iscelltextselected(dv, 0));
        // The editor is looked up as the table's last child; a component added after it would make
        // this cast give null.
        auto *editor =
            dynamic_cast<juce::TextEditor *>(table->getChildComponent(table->getNumChildComponents() - 1));
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed, false);
        editor->keyPressed(juce::KeyPress(c.keep ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        kivtest::pump(20);
        EXPECT_FALSE(table->isEditing());
        EXPECT_EQ(rows[0].name, c.name) << c.column << " " << c.typed;
        EXPECT_EQ(rows[0].number, c.number) << c.column << " " << c.typed;
    }
    // The switch is not a text: no editor.
    EXPECT_FALSE(table->editCell(sym("on"), &rows[0]));
}

// A text cell with a chooser: a click on its button at the cell's right asks
// for a file, or a folder, and sets the path as one symbol; a dismissed
// chooser, a click beside the button or a cell without one set nothing.
TEST_F(DataViewTable, AChooserCellsButtonSetsTheChosenPathAsOneSymbol)
{
    const long file = JCOLUMN_TEXT_ONESYMBOL | JCOLUMN_TEXT_FILECHOOSE;
    // The folder option is added to the file one, so both choosers share the button and differ
    // only in the flag passed to the callback.
    const long folder = file | JCOLUMN_TEXT_FOLDERS;
    struct Case {
        long options;
        bool onbutton;
        const char *answer;
        int asked;
        bool folders;
        std::string name;
    } const cases[] = {
        {file, true, "/tmp/a file", 1, false, "/tmp/a file"},
        {folder, true, "/tmp/a folder", 1, true, "/tmp/a folder"},
        {folder, true, "", 1, true, "pear"},
        {folder, false, "/tmp/beside", 0, false, "pear"},
        {JCOLUMN_TEXT_ONESYMBOL, true, "/tmp/none", 0, false, "pear"},
    };
    const int name = jdataview_colname2id(dv, sym("name"));
    for (const Case &c : cases) {
        rows[0].name = "pear";
        // Set before the click, because the client reports these options when it is asked for the
        // cell's component.
        client->nameoptions = c.options;
        int asked = 0;
        bool folders = false;
        DataViewComponent::setFileChooser([&](bool f) {
            ++asked;
            folders = f;
            return juce::String(c.answer);
        });
        const juce::Rectangle<int> cell = table->cellBounds(sym("name"), &rows[0]);
        // On the button, the strip runs from 14 to 10 pixels short of the right edge, so the click
        // falls 12 pixels inside it. Beside the button, it falls 5 pixels from the cell's left
        // edge.
        const juce::Rectangle<int> at =
            c.onbutton ? juce::Rectangle<int>(cell.getRight() - 14, cell.getY(), 4, cell.getHeight())
                       : cell.withWidth(10);
        table->getTable().cellClicked(flatrow(&rows[0]), name, click_at(at));
        EXPECT_EQ(asked, c.asked) << c.answer;
        EXPECT_EQ(folders, c.folders) << c.answer;
        EXPECT_EQ(rows[0].name, c.name) << c.answer;
    }
}

TEST_F(DataViewTable, TheSelectionAndTheHeadersSortReachTheClient)
{
    auto &t = table->getTable();
    t.selectRow(flatrow(&rows[2]));
    EXPECT_EQ(log.back(), "selected banana");
    long count = 0;
    t_rowref *sel = jdataview_getselectedrows(dv, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sel[0], &rows[2]);
    sysmem_freeptr(sel);
    // Sorting keeps the selected row selected where it went.
    t.getHeader().setSortColumnId(jdataview_colname2id(dv, sym("name")), true);
    // The header reports a new sort column asynchronously, so the callback is called directly to
    // have the rows sorted before the next check.
    t.sortOrderChanged(jdataview_colname2id(dv, sym("name")), true);
    EXPECT_EQ(order(), (Names{"banana", "fig", "pear"}));
    // Banana went from the last place to the first; flatrow looks up its new number, so this
    // checks that the selection followed the row and not the position.
    EXPECT_TRUE(t.isRowSelected(flatrow(&rows[2])));
    t.deselectAllRows();
    EXPECT_EQ(log.back(), "unselected");
    EXPECT_EQ(jdataview_selectedrowcount(dv), 0);
    // The model's selection shows in the table.
    jdataview_selectcell(dv, sym("name"), &rows[0]);
    EXPECT_TRUE(t.isRowSelected(flatrow(&rows[0])));
}

} // namespace
