// The inspector's rows over plain objects, without a display: categories,
// basic rows, the row order, the views and the search text, the tools that
// add, remove and revert, values its type refuses, and the names and
// rectangles of its windows.
#include "support/kernel_fixtures.h"

#include "kiv_attrdecl.h"
#include "kiv_dictionary.h"
#include "kiv_globalsym.h"
#include "kiv_jcolor.h"
#include "kiv_jdataview.h"
#include "kiv_jgraphics.h"
#include "kiv_locate.h"
#include "kiv_systime.h"
#include "model/editing/clipboard.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/inspector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Five longs in a row and a float. thing_class() works out the places of a to e by counting from
// a, so they must stay together, in this order and of one type.
struct Thing {
    t_object ob;
    t_atom_long a, b, c, d, e;
    double level;
};

// Attributes a to e with the given orders (0: none) and categories.
t_kivclass *thing_class(const char *name, std::vector<long> orders, bool categorised)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(Thing), nullptr, 0, 0);
    const char *names[] = {"a", "b", "c", "d", "e"};
    for (size_t i = 0; i < 5; i++) {
        // Attribute i lies i longs after a: "c" is at the offset of a plus two longs.
        class_addattr(c, attr_offset_new(names[i], sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(Thing, a) + i * sizeof(t_atom_long))));
        // An order is written when it is not 0; a list shorter than five leaves the remaining
        // attributes without one.
        if (i < orders.size() && orders[i])
            class_attr_addattr_format(c, names[i], "order", sym("long"), 0, "l", orders[i]);
        // At most a and b get the category "First"; c, d, e and level are left without one.
        if (categorised && i < 2)
            class_attr_addattr_parse(c, names[i], "category", sym("symbol"), 0, "First");
    }
    class_addattr(c, attr_offset_new("level", sym("float64"), 0, nullptr, nullptr, offsetof(Thing, level)));
    class_register(sym("nobox"), c);
    return c;
}

// Makes an inspector over the objects. The list is a temporary that is freed before the inspector
// is used, while the objects stay the caller's to free.
t_jinspector *inspect(std::vector<t_object *> objects)
{
    t_objectlist *l = objectlist_new(long(objects.size()), objects.data());
    t_jinspector *x = jinspector_new(l, nullptr);
    objectlist_free(l);
    return x;
}

// The names of the rows now visible, section after section, so the result depends on the chosen
// view, the search text and the row order. It does not show where one section ends.
std::vector<std::string> shown(t_jinspector *x)
{
    std::vector<std::string> names;
    for (long s = 0; s < jinspector_sectioncount(x); s++)
        for (long i = 0; i < jinspector_section_rowcount(jinspector_sectionatindex(x, s)); i++)
            names.push_back(jinspector_section_row(jinspector_sectionatindex(x, s), i)->name->name);
    return names;
}

TEST(InspectorRows, RowsSortByOrderThenLabelAndFallInTheirCategoriesOrTheClassName)
{
    // The orders are a 2, b none, c -1, d 1 and e -3; level never has one. The class is static so
    // that a repeated run does not register its name again.
    static t_kivclass *c = thing_class("insp_order", {2, 0, -1, 1, -3}, true);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    // The five longs and level.
    ASSERT_EQ(jinspector_rowcount(x), 6);
    jinspector_selectview(x, 3);
    // "First" holds a and b, the class's own section the rest; in each,
    // positive orders first, then 0 by label, then negative ones nearest zero.
    ASSERT_EQ(jinspector_sectioncount(x), 2);
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 0))->name, "First");
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 1))->name, "insp_order");
    // In "First", a with order 2 comes before b with none. In the class's section d has 1, level
    // none, c -1 and e -3, which gives d, level, c, e.
    EXPECT_EQ(shown(x), (std::vector<std::string>{"a", "b", "d", "level", "c", "e"}));
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, WithNoBasicRowTheFirstFiveBecomeBasicAndTheSearchMatchesCapitals)
{
    static t_kivclass *c = thing_class("insp_basic", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    // No row is basic: the first five in row order become so.
    long basic = 0;
    // Adds up the flags of all six rows, whatever view is chosen; a sum of 5 leaves one row that
    // is not basic.
    for (long i = 0; i < jinspector_rowcount(x); i++)
        basic += jinspector_rowatindex(x, i)->basic;
    EXPECT_EQ(basic, 5);
    jinspector_selectview(x, 3);
    jinspector_setsearchtext(x, sym("LEV"));
    EXPECT_EQ(shown(x), std::vector<std::string>{"level"});
    jinspector_setsearchtext(x, sym("lev"));
    EXPECT_EQ(shown(x), std::vector<std::string>{"level"});
    // Six hundred letters, far more than any attribute name here.
    jinspector_setsearchtext(x, sym(std::string(600, 'L').c_str()));
    EXPECT_TRUE(shown(x).empty())
        << "a text longer than the buffers matches nothing and reads nothing past them";
    jinspector_setsearchtext(x, sym(""));
    EXPECT_EQ(shown(x).size(), 6u);
    object_free(x);
    object_free(o);
}

// The inspector's data view: its client and context, three columns added
// hidden and shown at the width attributes (the raw names only with
// "attrvisible", keeping their width while hidden), and colours that follow
// the interface colours they are linked to.
TEST(InspectorDataView, ColumnsFollowTheWidthAttributesAndColoursTheInterfaces)
{
    static t_kivclass *c = thing_class("insp_dataview", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    const t_jrgba before{0.1, 0.2, 0.3, 1}, after{0.9, 0.1, 0.1, 1};
    // The colour exists before the inspector does, so the first reading below finds these values
    // and the later change can be told from them.
    jcolor_new(sym("inspector_selectedrow"), &before, nullptr, 0, nullptr, nullptr);
    t_jinspector *x = inspect({o});
    t_object *dv = x->dataview;
    ASSERT_TRUE(dv);
    EXPECT_EQ(jdataview_getclient(dv), &x->ob);
    EXPECT_EQ(jdataview_getcontext(dv), o);
    // A column's visibility and width together. A missing column gives -1 for both, which no
    // expected pair contains, so it fails as a mismatch.
    auto state = [&](const char *name) {
        t_object *col = jdataview_getnamedcolumn(dv, sym(name));
        return col ? std::pair{jcolumn_getvisible(col), jcolumn_getwidth(col)} : std::pair{-1L, -1L};
    };
    EXPECT_EQ(state("value"), (std::pair{0L, 180L})) << "added hidden";
    struct Case {
        const char *attr;
        long value;
        // The steps build on each other in one inspector: a width of 250 set in the second is
        // still expected in the last. In the last, 300 is set while the raw names are hidden, and
        // their column stays at 90.
        std::vector<std::pair<long, long>> columns; // attrname, name, value
    } const cases[] = {
        {nullptr, 0, {{0, 120}, {1, 160}, {1, 180}}},
        {"value_width", 250, {{0, 120}, {1, 160}, {1, 250}}},
        {"attrvisible", 1, {{1, 120}, {1, 160}, {1, 250}}},
        {"attrname_width", 90, {{1, 90}, {1, 160}, {1, 250}}},
        {"attrvisible", 0, {{0, 90}, {1, 160}, {1, 250}}},
        {"attrname_width", 300, {{0, 90}, {1, 160}, {1, 250}}},
    };
    for (const Case &k : cases) {
        // The first case changes nothing and checks the defaults.
        if (k.attr)
            object_attr_setlong(&x->ob, sym(k.attr), k.value);
        // The attributes are applied to the columns by showing the inspector, so this follows
        // every change.
        jinspector_show(x);
        EXPECT_EQ((std::vector{state("attrname"), state("name"), state("value")}), k.columns)
            << (k.attr ? k.attr : "defaults") << " " << k.value;
    }
    t_jinspector_colors colours{};
    jinspector_colors(x, &colours);
    EXPECT_EQ(colours.selectcolor.red, before.red);
    jcolor_setcolor(sym("inspector_selectedrow"), &after, nullptr);
    // The struct is filled by the call and does not follow the colour by itself, so it is fetched
    // again after the change.
    jinspector_colors(x, &colours);
    EXPECT_EQ(colours.selectcolor.red, after.red) << "the linked colour follows the interface's";
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, AddedAttributesAreNumberedRemoveSparesClassAttributesAndRevertGoesBackToTheFirstValue)
{
    static t_kivclass *c = thing_class("insp_tools", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    jinspector_tool_addinstance(x);
    // Added twice to see the number go up: the second must not take the first one's name.
    jinspector_tool_addinstance(x);
    EXPECT_TRUE(jinspector_getrow(x, sym("untitled_attr_1")));
    EXPECT_TRUE(jinspector_getrow(x, sym("untitled_attr_2")));
    // Asked to remove an attribute that belongs to the class, the tool has to leave both the row
    // and the attribute on the object.
    jinspector_tool_removeinstance(x, nullptr, jinspector_getrow(x, sym("a")));
    EXPECT_TRUE(jinspector_getrow(x, sym("a"))) << "a class attribute stays";
    EXPECT_TRUE(object_attr_get(o, sym("a")));

    t_attreditor *a = jinspector_getrow(x, sym("a"));
    EXPECT_EQ(jinspector_value_settext(x, a, "5"), 1);
    // Two edits, because after one the value before the last edit and the value before the first
    // would be the same. Reverting must give 0, not 5.
    EXPECT_EQ(jinspector_value_settext(x, a, "9"), 1);
    EXPECT_EQ(object_attr_getlong(o, sym("a")), 9);
    jinspector_tool_revert(x, nullptr, a);
    EXPECT_EQ(object_attr_getlong(o, sym("a")), 0) << "revert restores the value from before the first edit";
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, ValuesTheTypeRefusesLeaveTheOldValue)
{
    static t_kivclass *c = thing_class("insp_refuse", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    object_attr_setlong(o, sym("a"), 3);
    t_jinspector *x = inspect({o});
    t_attreditor *a = jinspector_getrow(x, sym("a"));
    // A word is no long, and two numbers are too many for an attribute that holds one. A refused
    // text answers 0, an accepted one 1.
    for (const char *bad : {"three", "", "1 2"}) {
        EXPECT_EQ(jinspector_value_settext(x, a, bad), 0) << bad;
        EXPECT_EQ(object_attr_getlong(o, sym("a")), 3) << bad;
    }
    // The same call takes a fraction for a float attribute, so it is the type that decides.
    EXPECT_EQ(jinspector_value_settext(x, jinspector_getrow(x, sym("level")), "0.25"), 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(o, sym("level")), 0.25);
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, FreedObjectsLeaveNoRowsAndNamesFollowTheClasses)
{
    static t_kivclass *c1 = thing_class("insp_name_a", {}, false);
    static t_kivclass *c2 = thing_class("insp_name_b", {}, false);
    t_object *a = static_cast<t_object *>(object_alloc(c1)), *a2 = static_cast<t_object *>(object_alloc(c1));
    t_object *b = static_cast<t_object *>(object_alloc(c2));
    // Two objects of one class, then two of different classes: the first pair can share the
    // class's name, the second cannot.
    t_object *same[] = {a, a2}, *mixed[] = {a, b};
    t_objectlist *l1 = objectlist_new(2, same), *l2 = objectlist_new(2, mixed);
    EXPECT_STREQ(jinspector_title(l1, 0)->name, "insp_name_a inspector");
    // For mixed classes the last argument decides: 0 gives the general name, 1 an empty one.
    EXPECT_STREQ(objectlist_objectname(l2, 0, 0)->name, "multiple objects");
    EXPECT_STREQ(objectlist_objectname(l2, 0, 1)->name, "");
    objectlist_free(l1);
    objectlist_free(l2);

    t_jinspector *x = inspect({a, b});
    // Different classes: the rows of both fall in "Uncategorized".
    jinspector_selectview(x, 3);
    ASSERT_EQ(jinspector_sectioncount(x), 1);
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 0))->name, "Uncategorized");
    // The inspector is still open over both objects. Losing one leaves the other's rows; losing
    // both must empty the rows and the sections without any call from here.
    object_free(a);
    EXPECT_GT(jinspector_rowcount(x), 0);
    object_free(b);
    EXPECT_EQ(jinspector_rowcount(x), 0);
    EXPECT_EQ(jinspector_sectioncount(x), 0);
    object_free(x);

    // No "inspector_rect" answer: the window's default rectangle.
    t_rect r{};
    // Asked of the object that was not in the inspector and is still alive. Its class has no such
    // method, so the defaults fill the rectangle.
    singleinspector_getclientrect(a2, &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 400);
    object_free(a2);
}

TEST(InspectorRows, ACategoryScrolledToIsTheOneSectionOpenAndTheMenuWaitsASecondAfterItsClose)
{
    static t_kivclass *c = thing_class("insp_scroll", {}, true);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    jinspector_selectview(x, 3);
    ASSERT_EQ(jinspector_sectioncount(x), 2);
    // Sections are told apart by address: this pointer is compared below with the scroll target
    // and with the section of a row.
    void *second = jinspector_sectionatindex(x, 1);
    jinspector_scrolltocategory(x, second);
    EXPECT_FALSE(jinspector_section_isopen(jinspector_sectionatindex(x, 0)));
    EXPECT_TRUE(jinspector_section_isopen(second));
    EXPECT_EQ(x->scrollto, second);
    // "c" has no category of its own, so its row belongs to the class's section, the second one.
    EXPECT_EQ(jinspector_sectionfromattreditor(x, jinspector_getrow(x, sym("c"))), second);

    // Just closed: the click opens nothing and leaves the time as it is;
    // another tab never opens it; no tab forgets the time.
    x->menuclosetime = systime_ms();
    // Copied because the tab call could overwrite the field; equality shows that the click did not
    // restart the wait.
    const uint32_t closed = x->menuclosetime;
    jinspector_tabdrag(x, nullptr, jinspector_allname(), 0);
    EXPECT_EQ(x->menuclosetime, closed);
    x->menuclosetime = 0;
    // With the time at 0 no wait is running, so it is the tab's name alone that keeps the menu
    // shut here.
    jinspector_tabdrag(x, nullptr, jinspector_viewname(x, 0), 0);
    EXPECT_EQ(x->menuclosetime, 0u);
    // Any value but 0 would do; the call without a tab has to reset it.
    x->menuclosetime = 5;
    jinspector_tabdrag(x, nullptr, nullptr, 0);
    EXPECT_EQ(x->menuclosetime, 0u);
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, ANewInspectorOfAClassOpensOnItsLastTab)
{
    // A class name no other test uses, so no tab has been remembered for it yet.
    static t_kivclass *c = thing_class("insp_tab", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    EXPECT_EQ(x->viewindex, 0) << "a class never inspected opens on Basic";
    jinspector_selectview(x, 2);
    // The first inspector is gone before the second is made, so the tab can come only from what
    // was kept outside it.
    object_free(x);
    x = inspect({o});
    EXPECT_EQ(x->viewindex, 2);
    // gensym() gives one symbol per text, so comparing the pointers compares the names.
    EXPECT_EQ(x->viewname, jinspector_viewname(x, 2));
    object_free(x);
    object_free(o);
}

// A stand-alone view with the two things the question is asked about, whether it is locked and who
// owns it, both registered as attributes.
struct View {
    t_object ob;
    t_atom_long locked;
    t_object *owner;
};

TEST(InspectorRows, ALockedViewOfTheDeviceOwnerIsNoUserViewUnlockedItIs)
{
    static t_kivclass *views = [] {
        t_kivclass *k = class_new("insp_view", nullptr, nullptr, sizeof(View), nullptr, 0, 0);
        class_addattr(k, attr_offset_new("locked", sym("long"), 0, nullptr, nullptr, offsetof(View, locked)));
        class_addattr(k, attr_offset_new("owner", sym("object"), 0, nullptr, nullptr, offsetof(View, owner)));
        class_register(sym("nobox"), k);
        return k;
    }();
    static t_kivclass *owners = [] {
        // The class name matters here: the owner object carries nothing else by which it could be
        // recognised.
        t_kivclass *k = class_new("tarnowner", nullptr, nullptr, sizeof(t_object), nullptr, 0, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *view = static_cast<View *>(object_alloc(views));
    t_object *owner = static_cast<t_object *>(object_alloc(owners));
    view->owner = owner;
    view->locked = 1;
    EXPECT_FALSE(inspectorcontroller_isuserpatcherview(nullptr, &view->ob));
    view->locked = 0;
    EXPECT_TRUE(inspectorcontroller_isuserpatcherview(nullptr, &view->ob));
    view->locked = 1;
    // Locked again but without an owner: the lock alone does not rule a view out, it takes both
    // together.
    view->owner = nullptr;
    EXPECT_TRUE(inspectorcontroller_isuserpatcherview(nullptr, &view->ob));
    object_free(owner);
    object_free(&view->ob);
}

TEST(InspectorRows, ACopiedValuePastesOntoARowOfTheSameTypeAndPlainTextPastesNothing)
{
    static t_kivclass *c = thing_class("insp_paste", {}, false);
    clipboard_initclass();
    t_object *from = static_cast<t_object *>(object_alloc(c)), *to = static_cast<t_object *>(object_alloc(c));
    object_attr_setlong(from, sym("a"), 7);
    t_jinspector *x = inspect({from}), *y = inspect({to});
    // Copy and paste work on the selected row, so the test selects it directly in place of a
    // click.
    x->selected = jinspector_getrow(x, sym("a"));
    jinspector_copy(x);
    // The clipboard holds the attributes form of the value.
    t_object *cb = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
    t_dictionary *d = nullptr;
    // The clipboard hands over a dictionary that the test frees. The attributes found in it are
    // part of it and are not freed on their own, so they are read before it goes.
    object_method(cb, sym("todictionary"), &d);
    ASSERT_TRUE(d);
    t_object *attrs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("attributes"), &attrs), 0);
    long n = 0;
    t_atom *copied = nullptr;
    // The atoms come as a copy in memory of their own, released with sysmem_freeptr().
    ASSERT_EQ(dictionary_copyatoms(reinterpret_cast<t_dictionary *>(attrs), sym("a"), &n, &copied), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(copied), 7);
    sysmem_freeptr(copied);
    object_free(d);

    // Pasted onto b although a was copied, to show that the type has to fit and not the name.
    y->selected = jinspector_getrow(y, sym("b"));
    EXPECT_EQ(jinspector_paste(y), 0);
    EXPECT_EQ(object_attr_getlong(to, sym("b")), 7) << "a long fits a long attribute of another name";

    const char *text = "not attributes";
    // Replaces the copied value with plain bytes; the length leaves out the closing zero.
    object_method(cb, sym("setdata"), long(std::strlen(text)), 1L, const_cast<char *>(text));
    object_free(cb);
    // Set to a value other than the 7 pasted before, so that a second paste taking effect would
    // show.
    object_attr_setlong(to, sym("b"), 1);
    EXPECT_EQ(jinspector_paste(y), -1);
    EXPECT_EQ(object_attr_getlong(to, sym("b")), 1);
    object_free(x);
    object_free(y);
    object_free(from);
    object_free(to);
}

// A client of a single object's inspector: the attributes of a thing, its
// registration data, and the answers a client may give about its font,
// its window and its toolbar.
struct Client {
    t_object ob;
    // The place for the object's registration data, made known to the class by
    // class_obexoffset_set(). Thing has no such field, so tests that keep something with an object
    // use this type.
    void *obex;
    t_atom_long a, b;
    t_symbol *face;
    double size;
};

// Names the size and face attributes and leaves the font name null, which says that this client
// has none of its own.
void client_fontattr(Client *, t_symbol **name, t_symbol **size, t_symbol **face)
{
    *name = nullptr;
    *size = sym("size");
    *face = sym("face");
}

// Gives just a width; each 0 is to be replaced by a default, so 0, 0, 500, 0 becomes 100, 100,
// 500, 400.
void client_rect(Client *, double *x, double *y, double *w, double *h)
{
    *x = 0, *y = 0, *w = 500, *h = 0;
}

void client_toolbarid(Client *, t_symbol **id)
{
    *id = sym("clienttools");
}

// The inspector last passed to client_customize(), kept so that the test can compare it with the
// one it opened.
t_object *s_customized = nullptr;
void client_customize(Client *, t_object *inspector)
{
    s_customized = inspector;
}

// The attributes are the same either way. Without answers the class lacks the four methods, so an
// inspector on it has to use its defaults.
t_kivclass *client_class(const char *name, bool answers)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
    class_obexoffset_set(c, offsetof(Client, obex));
    class_addattr(c, attr_offset_new("a", sym("long"), 0, nullptr, nullptr, offsetof(Client, a)));
    class_addattr(c, attr_offset_new("b", sym("long"), 0, nullptr, nullptr, offsetof(Client, b)));
    class_attr_addattr_parse(c, "a", "category", sym("symbol"), 0, "First");
    class_addattr(c, attr_offset_new("face", sym("symbol"), 0, nullptr, nullptr, offsetof(Client, face)));
    class_addattr(c, attr_offset_new("size", sym("float64"), 0, nullptr, nullptr, offsetof(Client, size)));
    if (answers) {
        class_addmethod(c, as_method(client_fontattr), "inspector_fontattr", A_CANT, 0);
        class_addmethod(c, as_method(client_rect), "inspector_rect", A_CANT, 0);
        class_addmethod(c, as_method(client_toolbarid), "inspector_toolbarid", A_CANT, 0);
        class_addmethod(c, as_method(client_customize), "inspector_customize", A_CANT, 0);
    }
    class_register(sym("nobox"), c);
    return c;
}

t_object *new_client(t_kivclass *c)
{
    auto *o = static_cast<t_object *>(object_alloc(c));
    return o;
}

// The controller stands for the window's side, and the rows, tab and search text are in the
// inspector it holds.
t_jinspector *inspector_of(t_object *controller)
{
    return inspectorcontroller_getinspector(controller);
}

// What a single object's inspector opens on: every attribute the first
// time; the tab and the search it was left with the next time, kept with
// the object (a search reselects the tab and is not the all-attributes tab).
TEST(SingleInspector, OpensOnEveryAttributeFirstThenOnTheTabAndSearchItWasLeftWith)
{
    inspectorcontroller_initclass();
    static t_kivclass *c = client_class("insp_client", false);
    t_object *client = new_client(c);
    t_object *x = static_cast<t_object *>(object_new(sym("nobox"), sym("singleinspector"), client));
    ASSERT_TRUE(x);
    EXPECT_EQ(singleinspector_of(client), x);
    // Asking a second time returns the existing inspector, so there is one object to free, not
    // two.
    EXPECT_EQ(object_new(sym("nobox"), sym("singleinspector"), client), x) << "one inspector per object";
    EXPECT_EQ(inspector_of(x)->viewindex, 3);

    const struct {
        const char *tab, *search;
        long view;
    } cases[] = {{"Basic", "", 0}, {"Recent", "", 2}, {"First", "", 4}, {"First", "b", 4}, {"Basic", "a", 0}};
    // Each round leaves a tab and a search, frees the inspector and opens a new one on the same
    // client. The fixed tabs used here have indexes 0 to 3, so the category "First" is 4.
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.tab) + " / " + k.search);
        singleinspector_change_category(x, sym(k.tab));
        inspectorcontroller_searchtext(x, sym(k.search));
        object_free(x);
        // Checked between the two so that the next creation is sure to make a new inspector rather
        // than return the old one.
        EXPECT_EQ(singleinspector_of(client), nullptr);
        t_atom a;
        atom_setobj(&a, client);
        x = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("singleinspector"), 1, &a));
        ASSERT_TRUE(x);
        t_jinspector *i = inspector_of(x);
        EXPECT_EQ(i->viewindex, k.view);
        EXPECT_EQ(i->viewname, sym(k.tab));
        EXPECT_EQ(i->searchtext, sym(k.search));
    }
    // A closed section stays closed.
    singleinspector_change_category(x, jinspector_allname());
    inspectorcontroller_searchtext(x, sym(""));
    t_jinspector *i = inspector_of(x);
    ASSERT_GT(jinspector_sectioncount(i), 1);
    // The category symbol is remembered and not the section, whose address means nothing once this
    // inspector is freed.
    t_symbol *closed = jinspector_section_category(jinspector_sectionatindex(i, 0));
    jinspector_section_setopen(jinspector_sectionatindex(i, 0), 0);
    object_free(x);
    x = static_cast<t_object *>(object_new(sym("nobox"), sym("singleinspector"), client));
    i = inspector_of(x);
    for (long n = 0; n < jinspector_sectioncount(i); n++)
        EXPECT_EQ(jinspector_section_isopen(jinspector_sectionatindex(i, n)) != 0,
                  jinspector_section_category(jinspector_sectionatindex(i, n)) != closed);
    // The object going takes its inspector with it.
    object_free(client);
    // The inspector may go a little after its client, through the queue. The limit of 50 rounds
    // makes a failure end in the check below instead of in an endless loop.
    for (int n = 0; n < 50 && singleinspector_of(client); n++)
        sched_dequeue();
    EXPECT_EQ(singleinspector_of(client), nullptr);
}

// The client's answers: its font attributes (the changed attribute is
// redrawn only when it is a generic font name the client does not name),
// its window rectangle with each zero replaced, and its toolbar.
// A followed view that nobody registered (a console window's controller)
// still tells the controller that it goes: the controller then follows
// nothing instead of a freed object.
TEST(SingleInspector, AFollowedViewThatGoesIsForgotten)
{
    inspectorcontroller_initclass();
    static t_kivclass *c = client_class("insp_followed", false);
    t_object *client = new_client(c);
    t_object *x = static_cast<t_object *>(object_new(sym("nobox"), sym("singleinspector"), client));
    ASSERT_TRUE(x);
    t_object *view = new_client(c);
    t_atom a;
    atom_setobj(&a, view);
    // One atom holding the object makes it the followed view; the call with no atoms further down
    // follows nothing.
    inspectorcontroller_setactiveview(x, nullptr, 1, &a);
    EXPECT_EQ(inspectorcontroller_getview(x), view);
    // Freed while it is being followed. The controller must have dropped its pointer before the
    // next line asks for it.
    object_free(view);
    EXPECT_EQ(inspectorcontroller_getview(x), nullptr);
    inspectorcontroller_setactiveview(x, nullptr, 0, nullptr);
    object_free(x);
    object_free(client);
}

TEST(SingleInspector, TheClientsFontRectangleAndToolbarAnswers)
{
    inspectorcontroller_initclass();
    static t_kivclass *answering = client_class("insp_answering", true);
    static t_kivclass *silent = client_class("insp_silent", false);
    t_object *client = new_client(answering);
    object_attr_setfloat(client, sym("size"), 17);
    auto *x = static_cast<t_object *>(object_new(sym("nobox"), sym("singleinspector"), client));
    ASSERT_TRUE(x);
    EXPECT_EQ(object_attr_getfloat(x, sym("fontsize")), 17) << "the client's size attribute";
    EXPECT_EQ(s_customized, &inspector_of(x)->ob) << "the client adjusts its inspector";
    long n = 0;
    t_atom *targets = nullptr;
    // Starts as the client and not as null, so the check for null below proves that the call wrote
    // it.
    t_object *view = client;
    jinspector_getfonttarget(inspector_of(x), &n, &targets, &view);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(targets), client) << "the font panel is given the client";
    EXPECT_EQ(view, nullptr) << "a single object's inspector follows no view";
    sysmem_freeptr(targets);
    const struct {
        const char *changed;
        long redraw;
    } cases[] = {{"size", 0}, {"face", 0}, {"fontname", 1}, {"fontsize", 1}, {"a", 0}};
    // "size" and "face" are the client's own names and need no extra redraw. "fontname" and
    // "fontsize" are generic names it did not give, so they do; "a" has nothing to do with the
    // font.
    for (const auto &k : cases)
        EXPECT_EQ(singleinspector_fontupdate(x, sym(k.changed)), k.redraw) << k.changed;
    EXPECT_EQ(singleinspector_fontupdate(x, nullptr), 0);

    t_rect r{};
    singleinspector_getclientrect(client, &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 400);
    t_symbol *id = nullptr;
    singleinspector_gettoolbarid(client, &id);
    EXPECT_EQ(id, sym("clienttools"));
    t_object *plain = new_client(silent);
    singleinspector_gettoolbarid(plain, &id);
    // The variable still holds the other client's answer, so a call that wrote nothing would be
    // noticed. The default is a name made of two quote characters.
    EXPECT_STREQ(id->name, "\"\"");
    object_free(x);
    object_free(plain);
    object_free(client);
}

// A category named by an SVG file shows its drawing: found on the search
// path, drawn once at the drawing's size and kept; a missing file gives
// none and is looked for again.
TEST(InspectorIcons, ACategorysSvgIsDrawnOnceAndAMissingOneIsLookedForAgain)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kiv_inspector_icons_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(dir.string().c_str(), &id, name), 0);
    path_addtolist(path_searchlist(), id, 0);
    // The folder joins the search list while it is empty, and the cache is built from that state.
    // The file written later needs a second build before it can be found.
    path_buildcache();
    t_symbol *category = sym("kiv_inspector_test_icon.svg");
    t_jsurface *icon = nullptr;
    // This miss must not be kept as the answer, or the lookup after the file is written would fail
    // too.
    jinspector_svgicon_getcached(category, &icon);
    EXPECT_EQ(icon, nullptr) << "not there yet";
    std::ofstream(dir / category->name)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16.7\" height=\"12\">"
           "<rect width=\"16\" height=\"12\" fill=\"#336699\"/></svg>";
    path_buildcache();
    jinspector_svgicon_getcached(category, &icon);
    ASSERT_TRUE(icon) << "looked for again, and found";
    // The drawing is 16.7 wide and the surface 16: the fraction is cut off, since rounding would
    // give 17.
    EXPECT_EQ(jgraphics_image_surface_get_width(icon), 16);
    EXPECT_EQ(jgraphics_image_surface_get_height(icon), 12);
    // With the file gone, the same surface can come back only from what was kept.
    fs::remove(dir / category->name);
    t_jsurface *again = nullptr;
    jinspector_svgicon_getcached(category, &again);
    EXPECT_EQ(again, icon) << "kept, not read again";
    // The folder leaves the search list before it is deleted, so later lookups do not go to a
    // folder that no longer exists.
    path_removefromlist(path_searchlist(), id);
    fs::remove_all(dir);
}

// One object inspected alone keeps the tab last shown in its own
// registration data as well as its class's.
TEST(InspectorRows, OneObjectKeepsItsLastTabWithItself)
{
    static t_kivclass *registered = client_class("insp_keeps_tab", false);
    t_object *o = new_client(registered);
    // View 0 comes second so that it has to replace the 2 kept in the first round.
    for (long view : {2, 0}) {
        t_jinspector *x = inspect({o});
        jinspector_selectview(x, view);
        object_free(x);
        t_object *kept = nullptr;
        // Looked up after the inspector is freed, so what is found lives with the object and not
        // with the inspector.
        ASSERT_EQ(object_obex_lookup(o, sym("inspector_tab"), &kept), 0);
        ASSERT_TRUE(kept);
        // The kept value is the tab's name, not its index; the names of these fixed tabs can be
        // asked for without an inspector.
        EXPECT_EQ(reinterpret_cast<t_symobject *>(kept)->sym, jinspector_viewname(nullptr, view));
    }
    object_free(o);
}

} // namespace
