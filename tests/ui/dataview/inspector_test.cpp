// The inspector's rows over plain objects, without a display: categories,
// basic rows, the row order, the views and the search text, the tools that
// add, remove and revert, values its type refuses, and the names and
// rectangles of its windows.
#include "kiv_attrdecl.h"
#include "kiv_dictionary.h"
#include "kiv_systime.h"
#include "model/editing/clipboard.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/inspector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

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
        class_addattr(c, attr_offset_new(names[i], sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(Thing, a) + i * sizeof(t_atom_long))));
        if (i < orders.size() && orders[i])
            class_attr_addattr_format(c, names[i], "order", sym("long"), 0, "l", orders[i]);
        if (categorised && i < 2)
            class_attr_addattr_parse(c, names[i], "category", sym("symbol"), 0, "First");
    }
    class_addattr(c, attr_offset_new("level", sym("float64"), 0, nullptr, nullptr, offsetof(Thing, level)));
    class_register(sym("nobox"), c);
    return c;
}

t_jinspector *inspect(std::vector<t_object *> objects)
{
    t_objectlist *l = objectlist_new(long(objects.size()), objects.data());
    t_jinspector *x = jinspector_new(l, nullptr);
    objectlist_free(l);
    return x;
}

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
    static t_kivclass *c = thing_class("insp_order", {2, 0, -1, 1, -3}, true);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    ASSERT_EQ(jinspector_rowcount(x), 6);
    jinspector_selectview(x, 3);
    // "First" holds a and b, the class's own section the rest; in each,
    // positive orders first, then 0 by label, then negative ones nearest zero.
    ASSERT_EQ(jinspector_sectioncount(x), 2);
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 0))->name, "First");
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 1))->name, "insp_order");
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
    for (long i = 0; i < jinspector_rowcount(x); i++)
        basic += jinspector_rowatindex(x, i)->basic;
    EXPECT_EQ(basic, 5);
    jinspector_selectview(x, 3);
    jinspector_setsearchtext(x, sym("LEV"));
    EXPECT_EQ(shown(x), std::vector<std::string>{"level"});
    jinspector_setsearchtext(x, sym("lev"));
    EXPECT_EQ(shown(x), std::vector<std::string>{"level"});
    jinspector_setsearchtext(x, sym(std::string(600, 'L').c_str()));
    EXPECT_TRUE(shown(x).empty()) << "a text longer than the buffers matches nothing and reads nothing past them";
    jinspector_setsearchtext(x, sym(""));
    EXPECT_EQ(shown(x).size(), 6u);
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, AddedAttributesAreNumberedRemoveSparesClassAttributesAndRevertGoesBackToTheFirstValue)
{
    static t_kivclass *c = thing_class("insp_tools", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    jinspector_tool_addinstance(x);
    jinspector_tool_addinstance(x);
    EXPECT_TRUE(jinspector_getrow(x, sym("untitled_attr_1")));
    EXPECT_TRUE(jinspector_getrow(x, sym("untitled_attr_2")));
    jinspector_tool_removeinstance(x, nullptr, jinspector_getrow(x, sym("a")));
    EXPECT_TRUE(jinspector_getrow(x, sym("a"))) << "a class attribute stays";
    EXPECT_TRUE(object_attr_get(o, sym("a")));

    t_attreditor *a = jinspector_getrow(x, sym("a"));
    EXPECT_EQ(jinspector_value_settext(x, a, "5"), 1);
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
    for (const char *bad : {"three", "", "1 2"}) {
        EXPECT_EQ(jinspector_value_settext(x, a, bad), 0) << bad;
        EXPECT_EQ(object_attr_getlong(o, sym("a")), 3) << bad;
    }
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
    t_object *same[] = {a, a2}, *mixed[] = {a, b};
    t_objectlist *l1 = objectlist_new(2, same), *l2 = objectlist_new(2, mixed);
    EXPECT_STREQ(jinspector_title(l1, 0)->name, "insp_name_a inspector");
    EXPECT_STREQ(objectlist_objectname(l2, 0, 0)->name, "multiple objects");
    EXPECT_STREQ(objectlist_objectname(l2, 0, 1)->name, "");
    objectlist_free(l1);
    objectlist_free(l2);

    t_jinspector *x = inspect({a, b});
    // Different classes: the rows of both fall in "Uncategorized".
    jinspector_selectview(x, 3);
    ASSERT_EQ(jinspector_sectioncount(x), 1);
    EXPECT_STREQ(jinspector_section_title(jinspector_sectionatindex(x, 0))->name, "Uncategorized");
    object_free(a);
    EXPECT_GT(jinspector_rowcount(x), 0);
    object_free(b);
    EXPECT_EQ(jinspector_rowcount(x), 0);
    EXPECT_EQ(jinspector_sectioncount(x), 0);
    object_free(x);

    // No "inspector_rect" answer: the window's default rectangle.
    t_rect r{};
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
    void *second = jinspector_sectionatindex(x, 1);
    jinspector_scrolltocategory(x, second);
    EXPECT_FALSE(jinspector_section_isopen(jinspector_sectionatindex(x, 0)));
    EXPECT_TRUE(jinspector_section_isopen(second));
    EXPECT_EQ(x->scrollto, second);
    EXPECT_EQ(jinspector_sectionfromattreditor(x, jinspector_getrow(x, sym("c"))), second);

    // Just closed: the click opens nothing and leaves the time as it is;
    // another tab never opens it; no tab forgets the time.
    x->menuclosetime = systime_ms();
    const uint32_t closed = x->menuclosetime;
    jinspector_tabdrag(x, nullptr, jinspector_allname(), 0);
    EXPECT_EQ(x->menuclosetime, closed);
    x->menuclosetime = 0;
    jinspector_tabdrag(x, nullptr, jinspector_viewname(x, 0), 0);
    EXPECT_EQ(x->menuclosetime, 0u);
    x->menuclosetime = 5;
    jinspector_tabdrag(x, nullptr, nullptr, 0);
    EXPECT_EQ(x->menuclosetime, 0u);
    object_free(x);
    object_free(o);
}

TEST(InspectorRows, ANewInspectorOfAClassOpensOnItsLastTab)
{
    static t_kivclass *c = thing_class("insp_tab", {}, false);
    t_object *o = static_cast<t_object *>(object_alloc(c));
    t_jinspector *x = inspect({o});
    EXPECT_EQ(x->viewindex, 0) << "a class never inspected opens on Basic";
    jinspector_selectview(x, 2);
    object_free(x);
    x = inspect({o});
    EXPECT_EQ(x->viewindex, 2);
    EXPECT_EQ(x->viewname, jinspector_viewname(x, 2));
    object_free(x);
    object_free(o);
}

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
    x->selected = jinspector_getrow(x, sym("a"));
    jinspector_copy(x);
    // The clipboard holds the attributes form of the value.
    t_object *cb = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
    t_dictionary *d = nullptr;
    object_method(cb, sym("todictionary"), &d);
    ASSERT_TRUE(d);
    t_object *attrs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("attributes"), &attrs), 0);
    long n = 0;
    t_atom *copied = nullptr;
    ASSERT_EQ(dictionary_copyatoms(reinterpret_cast<t_dictionary *>(attrs), sym("a"), &n, &copied), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(copied), 7);
    sysmem_freeptr(copied);
    object_free(d);

    y->selected = jinspector_getrow(y, sym("b"));
    EXPECT_EQ(jinspector_paste(y), 0);
    EXPECT_EQ(object_attr_getlong(to, sym("b")), 7) << "a long fits a long attribute of another name";

    const char *text = "not attributes";
    object_method(cb, sym("setdata"), long(std::strlen(text)), 1L, const_cast<char *>(text));
    object_free(cb);
    object_attr_setlong(to, sym("b"), 1);
    EXPECT_EQ(jinspector_paste(y), -1);
    EXPECT_EQ(object_attr_getlong(to, sym("b")), 1);
    object_free(x);
    object_free(y);
    object_free(from);
    object_free(to);
}

} // namespace
