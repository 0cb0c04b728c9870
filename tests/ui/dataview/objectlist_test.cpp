// The inspector's object lists and recent lists without a display: removal
// of the later occurrence, order-free matching, common attributes of boxes
// of different classes (unique ones only for one box), the fifo's turnover
// that keeps the oldest entry, unique adds, and the recents file kept
// across a restart without an empty "jboxattr".

#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/objectlist.h"

#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The t_object header comes first because make() treats the start of the allocation as a t_object.
// The three longs are reached only through attributes that hold their offsetof, so the fields may
// move but ob may not.
struct Thing {
    t_object ob;
    t_atom_long a, b, only;
};

// Each call registers another class, so the tests keep the result in a function-local static and
// pass a name no other test uses. The caller gets a class with two plain attributes and one,
// "only", that is marked unique.
t_kivclass *thing_class(const char *name)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(Thing), nullptr, 0, 0);
    class_addattr(c, attr_offset_new("a", sym("long"), 0, nullptr, nullptr, offsetof(Thing, a)));
    class_addattr(c, attr_offset_new("b", sym("long"), 0, nullptr, nullptr, offsetof(Thing, b)));
    class_addattr(c, attr_offset_new("only", sym("long"), 0, nullptr, nullptr, offsetof(Thing, only)));
    // The mark is attached by attribute name, so it has to follow the class_addattr that brings
    // "only" into the class.
    class_attr_addattr_parse(c, "only", "unique", sym("long"), 0, "1");
    class_register(sym("nobox"), c);
    return c;
}

// The caller owns the object and gives it back with object_free.
t_object *make(t_kivclass *c)
{
    return static_cast<t_object *>(object_alloc(c));
}

// Copies the names into strings of its own, so the caller can free the symbol array right after
// the call. With n at 0 the array is not read and may be null.
std::vector<std::string> names(long n, t_symbol **s)
{
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(s[i]->name);
    return out;
}

// The attribute table's own order is no matter here.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ObjectList, RemovesTheLaterOccurrenceAndMatchesInAnyOrder)
{
    static t_kivclass *c = thing_class("oltest_a");
    t_object *a = make(c), *b = make(c);
    // a stands at index 0 and at index 2, which makes the two possible removals tell apart:
    // dropping the later one leaves a, b, while dropping the earlier one would leave b, a.
    t_object *three[] = {a, b, a};
    t_objectlist *l = objectlist_new(3, three);
    objectlist_remove(l, a);
    ASSERT_EQ(objectlist_count(l), 2);
    EXPECT_EQ(l->objects[0], a);
    EXPECT_EQ(l->objects[1], b);
    // The same two objects in the opposite order to the list. Passing a length of 1 offers b
    // alone, and a part of the list is no match.
    void *values[] = {b, a};
    EXPECT_TRUE(objectlist_matchlist(l, 2, values));
    EXPECT_FALSE(objectlist_matchlist(l, 1, values));
    EXPECT_TRUE(objectlist_matchlist(nullptr, 0, nullptr));
    EXPECT_TRUE(objectlist_sameclass(l));
    EXPECT_EQ(objectlist_classname(l), sym("oltest_a"));
    objectlist_remove(l, nullptr);
    EXPECT_EQ(objectlist_count(l), 2) << "an absent object changes nothing";
    // The list does not own its members, so a and b are freed separately after it.
    object_free(&l->ob);
    object_free(a);
    object_free(b);
}

TEST(ObjectList, CommonAttributesAreThoseOnEveryObjectAndUniqueOnesOnlyForOne)
{
    static t_kivclass *c1 = thing_class("oltest_b");
    // Built by hand instead of through thing_class because it must lack "b" and "only". That
    // leaves "a" as the one name it shares with the other class.
    static t_kivclass *c2 = [] {
        t_kivclass *c = class_new("oltest_c", nullptr, nullptr, sizeof(Thing), nullptr, 0, 0);
        class_addattr(c, attr_offset_new("a", sym("long"), 0, nullptr, nullptr, offsetof(Thing, a)));
        class_register(sym("nobox"), c);
        return c;
    }();
    t_object *x = make(c1), *y = make(c2);
    long n = 0;
    t_symbol **s = nullptr;
    t_object *one[] = {x};
    t_objectlist *single = objectlist_new(1, one);
    // Both outputs are overwritten by each call, and the name array belongs to the caller, so it
    // is freed before s is used again.
    objectlist_getcommonboxattributes(single, &n, &s);
    EXPECT_EQ(sorted(names(n, s)), (std::vector<std::string>{"a", "b", "only"}));
    sysmem_freeptr(s);

    // The second object has no variable of its own; it is freed through same[1] at the end.
    t_object *same[] = {x, make(c1)};
    t_objectlist *two = objectlist_new(2, same);
    objectlist_getcommonboxattributes(two, &n, &s);
    EXPECT_EQ(sorted(names(n, s)), (std::vector<std::string>{"a", "b"})) << "a unique attribute goes with two boxes";
    sysmem_freeptr(s);

    t_object *mixed[] = {x, y};
    t_objectlist *m = objectlist_new(2, mixed);
    objectlist_getcommonboxattributes(m, &n, &s);
    EXPECT_EQ(names(n, s), (std::vector<std::string>{"a"}));
    sysmem_freeptr(s);
    objectlist_getcommonobjattributes(m, &n, &s);
    EXPECT_EQ(n, 0) << "objects of two classes have no common object attributes";
    // The lists go first, while the objects they point to are still alive.
    for (t_objectlist *l : {single, two, m})
        object_free(&l->ob);
    object_free(same[1]);
    object_free(x);
    object_free(y);
}

// Reads the fifo without changing it, newest entry first, and frees the array it was handed once
// the names are copied. The tests compare whole contents through this, so both order and length
// are checked.
std::vector<std::string> items(t_fifo *f)
{
    long n = 0;
    t_symbol **s = nullptr;
    fifo_getall_newestfirst(f, &n, &s);
    std::vector<std::string> out = names(n, s);
    sysmem_freeptr(s);
    return out;
}

TEST(Fifo, PastItsCapacityTheSecondOldestTurnsOverAndTheOldestStays)
{
    t_fifo *f = fifo_new(3);
    // While there is room an add pushes nothing out, which shows as a null result.
    for (const char *s : {"a", "b", "c"})
        EXPECT_EQ(fifo_add(f, sym(s)), nullptr);
    // From oldest to newest the fifo holds a, b, c. Adding d to the full fifo returns b and leaves
    // a, c, d; adding e then returns c and leaves a, d, e. The entry next to the oldest is the one
    // that goes each time.
    EXPECT_EQ(fifo_add(f, sym("d")), sym("b"));
    EXPECT_EQ(items(f), (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(fifo_add(f, sym("e")), sym("c"));
    EXPECT_EQ(items(f), (std::vector<std::string>{"e", "d", "a"}));

    // Neither unique add pushes an entry out, although the fifo is full: e is already in front,
    // and a only moves from the back to the front, turning e, d, a into a, e, d.
    fifo_add_unique(f, sym("e"));
    EXPECT_EQ(items(f), (std::vector<std::string>{"e", "d", "a"})) << "the newest stays where it is";
    fifo_add_unique(f, sym("a"));
    EXPECT_EQ(items(f), (std::vector<std::string>{"a", "e", "d"})) << "an older one moves to the front";

    t_atom av[3];
    atom_setsym(av, sym("x"));
    atom_setsym(av + 1, sym("y"));
    atom_setsym(av + 2, sym("z"));
    fifo_clear(f);
    // The last argument sets the direction. With 2 the atoms go in as z, y, x, so x ends up
    // newest; with 4, below, they go in as x, y, z and z is newest.
    fifo_symbols_fromatoms(f, 3, av, 2);
    EXPECT_EQ(items(f), (std::vector<std::string>{"x", "y", "z"})) << "last to first: the first atom is newest";
    fifo_clear(f);
    fifo_symbols_fromatoms(f, 3, av, 4);
    EXPECT_EQ(items(f), (std::vector<std::string>{"z", "y", "x"}));
    object_free(reinterpret_cast<t_object *>(f));
}

TEST(RecentAttributes, AreKeptAcrossARestartWithoutAnEmptyBoxEntry)
{
    static t_kivclass *c = thing_class("oltest_d");
    t_object *o = make(c);
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kiv_recent_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    { std::ofstream((folder / "x").string()) << ""; }
    short path = 0;
    char leaf[MAX_PATH_CHARS];
    // The empty file "x" exists only so that there is a full file name to resolve. What the test
    // needs from it is path, the folder's id, which the save, read and load below all use, hence
    // the ASSERT.
    ASSERT_EQ(path_frompathname((folder / "x").string().c_str(), &path, leaf), 0);
    // The recents are used here with a null inspector, so they outlive any one window. Clearing
    // them first makes sure that the saved file holds just the two names added next.
    jinspector_clearrecent();
    jinspector_addrecent(nullptr, o, sym("a"), 0);
    jinspector_addrecent(nullptr, o, sym("b"), 0);
    jinspector_saverecent(path);
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("inspector_recent.kivpref", path, &d), 0);
    EXPECT_FALSE(dictionary_hasentry(d, sym("jboxattr"))) << "no recent box attributes, no key";
    object_free(reinterpret_cast<t_object *>(d));

    // Emptying the lists in memory plays the part of the restart. The check after it proves that
    // what is found later came from the file.
    jinspector_clearrecent();
    EXPECT_FALSE(jinspector_isrecent(nullptr, o, sym("a"), 0));
    jinspector_loadrecent(path);
    EXPECT_TRUE(jinspector_isrecent(nullptr, o, sym("a"), 0));
    EXPECT_TRUE(jinspector_isrecent(nullptr, o, sym("b"), 0));
    // b was added with 0, so asking with 1 finds nothing: the last argument keeps two kinds of
    // recents apart. The add after this puts a in under 1 as well.
    EXPECT_FALSE(jinspector_isrecent(nullptr, o, sym("b"), 1));
    jinspector_addrecent(nullptr, o, sym("a"), 1);
    EXPECT_TRUE(jinspector_isrecent(nullptr, o, sym("a"), 1));
    object_free(o);
    // With an error code remove_all reports a failure instead of throwing, so cleaning up cannot
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Each array of four doubles is paired with a count field of its own, and the array attributes are
// given the offsets of both.
struct Styled {
    t_object ob;
    t_atom_long fontsize, count;
    double ratio;
    double color[4];
    t_atom_long colorcount;
    double other[4];
    t_atom_long othercount;
};

// The static runs the lambda once, so the tests below share a single registration of the class.
t_kivclass *styled_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("oltest_styled", nullptr, nullptr, sizeof(Styled), nullptr, 0, 0);
        class_addattr(k, attr_offset_new("fontsize", sym("long"), 0, nullptr, nullptr, offsetof(Styled, fontsize)));
        class_attr_addattr_parse(k, "fontsize", "style", sym("symbol"), 0, "enum");
        class_addattr(k, attr_offset_new("count", sym("long"), 0, nullptr, nullptr, offsetof(Styled, count)));
        // The inner quotes keep the two words together as one symbol; the label test expects them
        // back with the space.
        class_attr_addattr_parse(k, "count", "label", sym("symbol"), 0, "\"How Many\"");
        class_addattr(k, attr_offset_new("ratio", sym("float64"), 0, nullptr, nullptr, offsetof(Styled, ratio)));
        class_addattr(k, attr_offset_array_new("color", sym("float64"), 4, 0, nullptr, nullptr,
                                               offsetof(Styled, colorcount), offsetof(Styled, color)));
        class_attr_addattr_parse(k, "color", "style", sym("symbol"), 0, "rgba");
        class_addattr(k, attr_offset_array_new("other", sym("float64"), 4, 0, nullptr, nullptr,
                                               offsetof(Styled, othercount), offsetof(Styled, other)));
        class_attr_addattr_parse(k, "other", "style", sym("symbol"), 0, "rgba");
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(AttributeTools, EditorTypesLabelsAndNumbersFollowStyleAndType)
{
    t_object *o = make(styled_class());
    // The rows cover different sources of the editor type. "fontsize" gets its own editor although
    // its style is enum, "count" and "ratio" have no style and follow their types, and "color"
    // follows its style. The last column is 1 for integers, 2 for floats and 0 for what is not a
    // single number.
    struct Case {
        const char *attr, *editor;
        long numeric;
    } cases[] = {{"fontsize", "fontsize", 1}, {"count", "number", 1}, {"ratio", "flonum", 2}, {"color", "rgba", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(object_attr_geteditortype(o, sym(c.attr)), sym(c.editor)) << c.attr;
        EXPECT_EQ(object_attr_numeric(o, sym(c.attr)), c.numeric) << c.attr;
    }
    EXPECT_EQ(object_attr_getlabel(o, sym("count")), sym("How Many"));
    // "ratio" has no label, so its name serves as one.
    EXPECT_EQ(object_attr_getlabel(o, sym("ratio")), sym("ratio"));
    object_attr_setlong(o, sym("count"), 42);
    long size = 0;
    char *text = nullptr;
    object_attr_gettext(o, sym("count"), &size, &text);
    EXPECT_STREQ(text, "42");
    object_free(o);
}

TEST(AttributeTools, APastedColourFitsAnotherColourButAFiveElementListDoesNot)
{
    t_object *o = make(styled_class());
    t_atom four[4], five[5];
    for (int i = 0; i < 5; i++)
        atom_setfloat((i < 4 ? four : five) + (i < 4 ? i : 0), 0.25 * i);
    for (int i = 0; i < 5; i++)
        atom_setfloat(five + i, 0.1 * i);
    // The target starts at 0.5 throughout, so the 0.75 read back at index 3 can only come from the
    // applied value, 0.25 * 3.
    t_atom start[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(start + i, 0.5);
    object_attr_setvalueof(o, sym("other"), 4, start);
    t_dictionary *d = dictionary_new();
    // The value is stored under "color" but applied to "other", so it has to be accepted without
    // the names agreeing.
    dictionary_appendatoms(d, sym("color"), 4, four);
    EXPECT_EQ(dictionary_applyattributes(d, o, sym("other")), 0) << "an rgba value fits another rgba attribute";
    double got[4] = {};
    object_attr_getdouble_array(o, sym("other"), 4, got);
    EXPECT_DOUBLE_EQ(got[3], 0.75);
    object_free(reinterpret_cast<t_object *>(d));
    d = dictionary_new();
    dictionary_appendatoms(d, sym("list"), 5, five);
    EXPECT_EQ(dictionary_applyattributes(d, o, sym("other")), -1);
    object_free(reinterpret_cast<t_object *>(d));
    object_free(o);
}

TEST(AttributeTools, DirtyMeansTouchedWithAValueUnlessTheTransformDefaultSaysSo)
{
    t_atom v, dflt;
    // The two float checks bracket the tolerance: a difference of 1e-8 is passed over, while one
    // of 1e-3 counts.
    atom_setfloat(&v, 1.0 + 1e-8);
    atom_setfloat(&dflt, 1.0);
    EXPECT_FALSE(atom_isdirty(&v, &dflt)) << "a float difference of 1e-8 is not dirty";
    atom_setfloat(&v, 1.001);
    EXPECT_TRUE(atom_isdirty(&v, &dflt));
    // This default is a placeholder, matched by any symbol from symbol_unique() and not compared
    // by name. An ordinary symbol still differs from it.
    atom_setsym(&dflt, sym("##uniqueid##"));
    atom_setsym(&v, symbol_unique());
    EXPECT_FALSE(atom_isdirty(&v, &dflt)) << "any unique symbol stands for the default";
    atom_setsym(&v, sym("plain"));
    EXPECT_TRUE(atom_isdirty(&v, &dflt));

    t_object *o = make(styled_class());
    // Cleaning the new object first means that the dirty state seen below comes from the one set
    // call.
    object_attr_cleanall(o);
    EXPECT_FALSE(object_attr_getdirty(o, sym("count"))) << "not touched since it was cleaned";
    object_attr_setlong(o, sym("count"), 3);
    EXPECT_TRUE(object_attr_getdirty(o, sym("count"))) << "without transform defaults a touched value is dirty";
    object_attr_cleanall(o);
    EXPECT_FALSE(object_attr_getdirty(o, sym("count")));
    object_free(o);
}

} // namespace
