// The reference list and the reference sidebar without a display: the
// list's categories from an operator dictionary, its filters and counts,
// the rows and headers it paints; the sidebar following a view's selection,
// its histories, drags and the layout without details.
#include "docs/markup/markup.h"
#include "docs/reference/refbar.h"
#include "docs/reference/refbarwindow.h"
#include "docs/reference/refpage.h"
#include "kiv_jdrag.h"
#include "model/document/jpatcher_paste.h"

#include "support/view_fixtures.h"

#include <string>
#include <vector>

namespace
{

// A null digest gives an empty dictionary. The result is handed over to the dictionary it is
// appended to.
t_dictionary *entry(const char *digest)
{
    t_dictionary *e = dictionary_new();
    if (digest)
        dictionary_appendsym(e, gensym("digest"), gensym(digest));
    return e;
}

// Categories of operators, as a code-generation namespace binds them.
t_dictionary *operators()
{
    // Each entry stands for one case: an ordinary digest, the placeholder digest "TEXT HERE", the
    // placeholder name OBJARG_NAME and a value that is no dictionary. Of math's four keys three
    // become rows, and logic has one, hence the {3, 1} expected wherever all items show.
    t_dictionary *d = dictionary_new();
    t_dictionary *math = dictionary_new();
    dictionary_appenddictionary(math, gensym("sin"), reinterpret_cast<t_object *>(entry("sine of an angle")));
    dictionary_appenddictionary(math, gensym("cos"), reinterpret_cast<t_object *>(entry("TEXT HERE")));
    dictionary_appenddictionary(math, gensym("OBJARG_NAME"),
                                reinterpret_cast<t_object *>(entry("placeholder")));
    dictionary_appendsym(math, gensym("notadictionary"), gensym("x"));
    t_dictionary *logic = dictionary_new();
    dictionary_appenddictionary(logic, gensym("and"), reinterpret_cast<t_object *>(entry("both are true")));
    dictionary_appenddictionary(d, gensym("math"), reinterpret_cast<t_object *>(math));
    dictionary_appenddictionary(d, gensym("logic"), reinterpret_cast<t_object *>(logic));
    return d;
}

// Reads the count that the last filter stored in each category, not the number of items. Math
// comes first, then logic, the order in which operators() adds them.
std::vector<long> counts(t_refbar *r)
{
    std::vector<long> out;
    for (t_refbar_category *c : *r->categories)
        out.push_back(c->visiblecount);
    return out;
}

// A list box on its own, without the sidebar, fed straight from an operator dictionary.
struct RefList : ::testing::Test {
    t_object *patcher = nullptr;
    t_refbar *list = nullptr;
    t_dictionary *ops = nullptr;
    void SetUp() override
    {
        patcher = kivtest::load_document("reflist.kivpat", 50, 50, 400, 300);
        ASSERT_TRUE(patcher);
        list = reinterpret_cast<t_refbar *>(
            newobject_sprintf(patcher, "@kivclass refbar @patching_rect 0 0 250 400"));
        ASSERT_TRUE(list);
        ops = operators();
        // The list only reads the dictionary; the fixture keeps it and frees it after the patcher
        // that holds the list.
        object_method(&list->b.ob, gensym("dictionary_categories"), ops);
    }
    void TearDown() override
    {
        object_free(patcher);
        object_free(reinterpret_cast<t_object *>(ops));
    }
    void contains(const char *t) { object_method(&list->b.ob, gensym("perform_filter_contains"), gensym(t)); }
    void prefix(const char *t) { object_method(&list->b.ob, gensym("perform_filter_startswith"), gensym(t)); }
};

TEST_F(RefList, OperatorCategoriesCountNothingUntilTheFirstFilter)
{
    ASSERT_EQ(list->categories->size(), 2u);
    EXPECT_EQ(list->classnamespace, gensym("box"));
    // The items are already loaded, as the names below show, but a category's visible count stays
    // zero until a filter has run.
    EXPECT_EQ(counts(list), (std::vector<long>{0, 0}));
    const t_refbar_category *math = (*list->categories)[0];
    std::vector<std::string> names;
    for (const t_refbar_item &i : math->items) {
        names.push_back(i.name->name);
        EXPECT_EQ(i.dragrole, gensym("object"));
    }
    // The placeholder never becomes a row; an entry that is not a
    // dictionary still does, without a digest.
    EXPECT_EQ(names, (std::vector<std::string>{"sin", "cos", "notadictionary"}));
    EXPECT_EQ(math->items[1].digest, nullptr) << "\"TEXT HERE\" is no digest";

    long n = 0;
    t_symbol **keys = nullptr;
    // The array of keys is allocated for the caller, who frees it; the symbols in it are shared
    // and are not freed.
    object_method(&list->b.ob, gensym("getcategories"), &n, &keys);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(keys[0], gensym("math"));
    EXPECT_EQ(keys[1], gensym("logic"));
    sysmem_freeptr(keys);
}

TEST_F(RefList, FiltersSetTheVisibleItemsAndTheCategoriesCounts)
{
    struct Case {
        const char *label;
        bool byContains;
        const char *text;
        std::vector<long> expected;
    };
    // Each filter starts again from all items, so the order of the rows does not matter. "os" is
    // found only in "cos". "true" is found only in the digest of "and". "TEXT" finds nothing
    // because that digest was dropped on loading. "sine" as a prefix fails because the name is
    // just "sin".
    const Case cases[] = {
        {"empty contains shows all", true, "", {3, 1}},
        {"contains searches names", true, "os", {1, 0}},
        {"contains searches digests", true, "true", {0, 1}},
        {"a placeholder digest is not searched", true, "TEXT", {0, 0}},
        {"contains is case-sensitive", true, "SIN", {0, 0}},
        {"empty prefix shows all", false, "", {3, 1}},
        {"prefix tests names", false, "co", {1, 0}},
        {"prefix never looks at digests", false, "sine", {0, 0}},
    };
    for (const Case &c : cases) {
        if (c.byContains)
            contains(c.text);
        else
            prefix(c.text);
        EXPECT_EQ(counts(list), c.expected) << c.label;
    }
    contains("cos");
    EXPECT_STREQ(list->contains, "cos");
    // Row numbers count visible items only: "cos" is the second item of math, but with "sin"
    // filtered out it is row 0. A row past the last visible item gives null.
    EXPECT_EQ(refbar::visibleItem((*list->categories)[0], 0)->name, gensym("cos"))
        << "row 0 is the first visible";
    EXPECT_EQ(refbar::visibleItem((*list->categories)[0], 1), nullptr);

    // The row's drag names a live description carrying the row's object,
    // which a drop finds by that text (any object stands in for the row's
    // class information; the list frees it).
    t_refbar_item *row = refbar::visibleItem((*list->categories)[0], 0);
    if (!row->info)
        row->info = reinterpret_cast<t_object *>(dictionary_new());
    refbar model(list);
    juce::SparseSet<int> rows;
    // The range is half-open, so {0, 1} selects row 0 alone.
    rows.addRange({0, 1});
    const juce::String text = model.getSectionDragSourceDescription((*list->categories)[0], rows);
    t_jdrag *drag = jdrag_fromstring(text.toRawUTF8(), 0);
    ASSERT_TRUE(drag) << "the drag's text names no live description";
    // Compares pointers: the drag has to carry the row's own object, not an equal one.
    EXPECT_EQ(jdrag_getobject(drag, 0), row->info);
}

TEST_F(RefList, RowsAndHeadersPaintWhatTheModelSays)
{
    // Without a filter the visible counts are zero and there would be no row to ask for.
    prefix("");
    refbar model(list);
    juce::Image icon;
    juce::String text, detail;
    model.getSectionItem((*list->categories)[0], 0, icon, nullptr, text, detail);
    EXPECT_EQ(text, "sin");
    EXPECT_EQ(detail, "sine of an angle");
    model.getSectionItem((*list->categories)[0], 1, icon, nullptr, text, detail);
    // The variable still holds "sine of an angle" from the call before, so this also shows that
    // the model overwrites it for an item without a digest.
    EXPECT_EQ(detail, "") << "no digest, no secondary text";
    EXPECT_TRUE(model.isSectionHeaderVisible((*list->categories)[1]));
    contains("sin");
    EXPECT_FALSE(model.isSectionHeaderVisible((*list->categories)[1]))
        << "a category without matches has no header";

    // The header's label shows only where the header is wide enough.
    t_jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // White background and black text are set by name, so that any pixel of the label differs
    // clearly from the background.
    jcolor_setcolor(gensym("inspector_header_background"), &white, &white);
    jcolor_setcolor(gensym("kivwindow_posttext"), &black, &black);
    // Paints the header into an image and counts the pixels that differ from the background
    // colour, sampled at the right edge at half height. The first 26 columns and the two rows at
    // the top and bottom are left out.
    auto header = [&](int width) {
        juce::Image img(juce::Image::ARGB, width, 24, true);
        juce::Graphics g(img);
        model.paintSectionHeader((*list->categories)[0], g, width, 24, false);
        const juce::Colour bg = img.getPixelAt(width - 1, 12);
        int differing = 0;
        for (int x = 26; x < width; x++)
            for (int y = 2; y < 22; y++)
                differing += img.getPixelAt(x, y) != bg;
        return differing;
    };
    // Without the program's own fonts installed (no display) the system
    // font may draw nothing; the narrow header must draw nothing anyway.
    if (model.getSectionHeaderFont(nullptr).getStringWidthFloat("math") > 0 && header(200) > 0) {
        EXPECT_GT(header(200), 10) << "the label is drawn";
    }
    EXPECT_EQ(header(26), 0) << "under 27 pixels no text is drawn";

    // Selecting a row publishes it.
    contains("");
    model.selectedRowsChangedInSection((*list->categories)[1], 0);
    EXPECT_EQ(list->selectedname, gensym("and"));
    // The selection is published as a pair of atoms, the category and then the item's name.
    EXPECT_EQ(atom_getsym(list->selecteditem), gensym("logic"));
    EXPECT_EQ(atom_getsym(list->selecteditem + 1), gensym("and"));
}

// ---------------------------------------------------------------- the sidebar

t_object *view_of(t_object *patcher)
{
    // The arguments are the patcher and an empty symbol. The caller owns the view and frees it
    // before the patcher it shows.
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a));
}

// There is no SetUp: each test calls open() with the namespace it needs, since that decides
// whether the sidebar has an operator list.
struct Sidebar : ::testing::Test {
    t_object *patcher = nullptr, *owner = nullptr;
    t_dictionary *ops = nullptr;
    t_refbarwindow *bar = nullptr;
    t_object *a = nullptr, *b = nullptr;

    void open(const char *ns)
    {
        patcher = kivtest::load_document("followed.kivpat", 50, 50, 400, 300);
        ASSERT_TRUE(patcher);
        // Set before the boxes are made, because the namespace decides which classes their text
        // can name.
        object_attr_setsym(patcher, gensym("classnamespace"), gensym(ns));
        a = newobject_sprintf(patcher, "@kivclass newobj @text \"print a\" @patching_rect 10 10 60 22");
        b = newobject_sprintf(patcher, "@kivclass newobj @text \"print b\" @patching_rect 10 60 60 22");
        owner = view_of(patcher);
        ASSERT_TRUE(owner);
        object_attr_setlong(owner, gensym("locked"), 0);
        ops = operators();
        // The sidebar finds the operators through the namespace's symbol, so the binding has to be
        // in place before the sidebar is made.
        gensym(ns)->thing = reinterpret_cast<t_object *>(ops);
        bar = reinterpret_cast<t_refbarwindow *>(refbarwindow_drawerview(owner));
        ASSERT_TRUE(bar);
        void *component = nullptr;
        object_method(&bar->ob, gensym("getdrawercomponent"), &component);
        ASSERT_TRUE(component);
        namespaceSym = gensym(ns);
    }
    void TearDown() override
    {
        // Takes things down in the reverse of open(): the sidebar before the view it follows, the
        // view before its patcher, and the symbol's binding before the dictionary it points to.
        if (bar)
            object_method(&bar->ob, gensym("close"));
        if (owner)
            object_free(owner);
        if (patcher)
            object_free(patcher);
        if (namespaceSym)
            namespaceSym->thing = nullptr;
        if (ops)
            object_free(reinterpret_cast<t_object *>(ops));
    }
    // Sets the selection on the view and never speaks to the sidebar, so what the tests see
    // reached it by following the view. An empty list clears the selection.
    void select(std::vector<t_object *> boxes)
    {
        std::vector<t_atom> av(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&av[i], boxes[i]);
        object_attr_setvalueof(owner, gensym("selectedboxes"), long(av.size()), av.data());
    }
    // The name the sidebar documents a box under (a class this namespace
    // lacks makes a stand-in box).
    static t_symbol *classof(t_object *box)
    {
        // A box without an object of its own stands for itself.
        t_object *o = jbox_get_object(box) ? jbox_get_object(box) : box;
        return object_refpage_objname2objname(object_classname(o));
    }
    // Null when the sidebar has no operator list, so tests check it before use.
    t_refbar *list() { return reinterpret_cast<t_refbar *>(bar->listbox); }
    t_symbol *namespaceSym = nullptr;
};

TEST_F(Sidebar, ABoxPatcherShowsNothingForNoneOneOrSeveralBoxes)
{
    // Classes without documentation: no page is read.
    refpage_set_classinfo_source(nullptr);
    open("box");
    EXPECT_EQ(bar->listbox, nullptr) << "no documentation, no operator list";
    // Goes from none to one to two boxes in the same sidebar, each selection replacing the last,
    // so a page recorded at any step would still show in the history.
    for (std::vector<t_object *> sel : {std::vector<t_object *>{}, {a}, {a, b}}) {
        select(sel);
        EXPECT_EQ(bar->listbox, nullptr) << sel.size();
        EXPECT_TRUE(bar->back->empty()) << "no page without documentation is recorded";
    }
    EXPECT_EQ(bar->followed, owner);
}

TEST_F(Sidebar, ACodeGenerationPatcherShowsItsOperatorsAndKeepsHistories)
{
    open("dsp.vek");
    ASSERT_TRUE(list()) << "the operator list";
    EXPECT_EQ(list()->categories->size(), 2u);
    // The test has run no filter itself. A bare list would still count zeros here, so the sidebar
    // must have applied one on opening.
    EXPECT_EQ(counts(list()), (std::vector<long>{3, 1})) << "shown with every item";
    EXPECT_EQ(bar->classnamespace, gensym("dsp.vek"));

    // A box chosen: its page is recorded against the operator list it
    // replaces; nothing chosen shows the operators again.
    select({a});
    EXPECT_EQ(bar->objectname, classof(a));
    ASSERT_EQ(bar->back->size(), 1u);
    EXPECT_EQ(bar->back->front().objectname, gensym("operators"));
    select({});
    EXPECT_EQ(bar->objectname, nullptr);
    EXPECT_EQ(bar->back->size(), 2u);
    EXPECT_TRUE(bar->forward->empty());

    // Back puts the current page at the front of the forward history; a
    // new page clears the forward history.
    long out = 0;
    // The command's state follows the histories: back has two pages and is on, forward is empty
    // and is off.
    EXPECT_TRUE(object_method(&bar->ob, gensym("updatecommand"), gensym("refbar_back"), &out));
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(object_method(&bar->ob, gensym("updatecommand"), gensym("refbar_fwd"), &out));
    // Moves one page across: back goes from 2 to 1 and forward from 0 to 1. The forward command
    // then empties the forward history again.
    object_method(&bar->ob, gensym("refbar_back"));
    EXPECT_EQ(bar->back->size(), 1u);
    EXPECT_EQ(bar->forward->size(), 1u);
    object_method(&bar->ob, gensym("refbar_fwd"));
    EXPECT_EQ(bar->forward->size(), 0u);
    select({b});
    EXPECT_TRUE(bar->forward->empty());

    // The toolbar's search reaches the list.
    object_method(&bar->ob, gensym("performsearch"), const_cast<char *>("and"));
    // No name or digest in math contains "and", not even "sine of an angle", so only logic keeps a
    // row.
    EXPECT_EQ(counts(list()), (std::vector<long>{0, 1}));
}

TEST_F(Sidebar, SelectionChangesDuringADragAreReadOnceWhenItEnds)
{
    open("dsp.vek");
    // Sent to the view's listeners by hand, in place of a real drag.
    object_notify(owner, gensym("startdrag"), nullptr);
    select({a});
    EXPECT_EQ(bar->objectname, nullptr) << "ignored during the drag";
    // The notification carries no data, so the sidebar has to read the selection from the view at
    // this point.
    object_notify(owner, gensym("enddrag"), nullptr);
    EXPECT_EQ(bar->objectname, classof(a));
}

TEST_F(Sidebar, WithoutDetailsTheListReachesDownAndTheDetailsHide)
{
    open("dsp.vek");
    ASSERT_TRUE(bar->details);
    // Read once and used for all the sums below, which hold only if hiding the details leaves the
    // sidebar's own height alone.
    const double h = bar->rect[3];
    t_rect r{};
    object_attr_setlong(&bar->ob, gensym("showdetails"), 0);
    jbox_get_patching_rect(bar->listbox, &r);
    EXPECT_DOUBLE_EQ(r.y, 33);
    // Without details the list takes everything under its top edge: with a height of 400 it is 367
    // high and ends at 400.
    EXPECT_DOUBLE_EQ(r.height, h - 33);
    EXPECT_EQ(jbox_get_hidden(bar->details), 1);
    object_attr_setlong(&bar->ob, gensym("showdetails"), 1);
    jbox_get_patching_rect(bar->listbox, &r);
    // With the details back and a height of 400, the list is 247 high. From a top edge at 33 it
    // ends at 280, and the details start at 281, one unit below.
    EXPECT_DOUBLE_EQ(r.height, h - 153);
    EXPECT_EQ(jbox_get_hidden(bar->details), 0);
    jbox_get_patching_rect(bar->details, &r);
    EXPECT_DOUBLE_EQ(r.y, h - 119);
}

TEST_F(Sidebar, LinksInTheDetailsShowPagesAndUnknownDocumentsSendNothing)
{
    open("dsp.vek");
    t_atom av[3];
    atom_setsym(av, gensym("object"));
    atom_setsym(av + 1, gensym("cycle"));
    // The count is written 2L because the arguments are passed on untyped; a plain int could be
    // read with the wrong width where a long is expected.
    object_method(&bar->ob, gensym("linkaction"), 2L, av);
    EXPECT_EQ(bar->objectname, gensym("cycle"));
    EXPECT_EQ(bar->pagename, gensym("")) << "an undocumented class has no page";
    atom_setsym(av, gensym("link"));
    atom_setsym(av + 1, gensym("type"));
    atom_setsym(av + 2, gensym("tutorial"));
    object_method(&bar->ob, gensym("linkaction"), 3L, av); // no name: nothing
    // The first atom still says "link" and not "operators", so this call is ignored too. The check
    // below covers both calls: the page of "cycle" is still the current one.
    object_method(&bar->ob, gensym("linkshowoperators"), 1L, av);
    EXPECT_EQ(bar->objectname, gensym("cycle"));
    atom_setsym(av, gensym("operators"));
    object_method(&bar->ob, gensym("linkshowoperators"), 1L, av);
    // A null object name is the state in which the operator list is shown, the same as after an
    // empty selection.
    EXPECT_EQ(bar->objectname, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // The list and the sidebar are created by class name, so their classes, and the markup box's,
    // are registered through this callback before the tests use them.
    return kivtest::view_headless_main(argc, argv, [] {
        markup_initclass();
        refbar_initclass();
        refbarwindow_initclass();
    });
}
