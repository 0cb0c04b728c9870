// The document writer: which attributes a box writes (those flagged for
// saving that differ from their defaults, frozen and placeholder ones), and
// the keys of the patcher dictionary (version, class namespace, window
// rectangle, grid, the dependency cache of a top-level patcher only, boxes
// front-most first, cords oldest first, keys kept from the document read).
#include "tests/model/model_test_support.h"

#include "kiv_jbox.h"
#include "model/boxes/jbox_save.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Relies on gensym giving one symbol per distinct string, so the tests can compare symbols by
// pointer, as in EXPECT_EQ(s, sym("#1")).
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Builds one entry of the "boxes" list as text. The arguments go in unescaped, so they must not
// hold quotes or backslashes, and a non-empty more has to start with its own comma because it
// lands right after the rectangle.
std::string box(const char *id, const char *text, const std::string &more = "")
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"") + text + "\", \"id\" : \"" +
           id + "\", \"patching_rect\" : [ 40.0, 40.0, 60.0, 22.0 ]" + more + " } }";
}

// cord("obj-1", 1, "obj-2", 1) gives a source of [ "obj-1", 1 ] and a destination of [ "obj-2", 1
// ]. Outlets and inlets count from zero.
std::string cord(const char *from, long outlet, const char *to, long inlet)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"") + from + "\", " + std::to_string(outlet) +
           " ], \"destination\" : [ \"" + to + "\", " + std::to_string(inlet) + " ] } }";
}

// Wraps the entries into a whole patcher document. The keys text is pasted straight after
// "fileversion", so it must begin with a comma, as in ", \"gridonopen\" : 2". Empty vectors still
// give "boxes" and "lines", as empty arrays.
std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {},
                     const std::string &keys = "")
{
    std::string s = "{ \"patcher\" : { \"fileversion\" : 1" + keys + ", \"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++)
        s += (i ? ", " : "") + boxes[i];
    s += " ], \"lines\" : [ ";
    for (size_t i = 0; i < cords.size(); i++)
        s += (i ? ", " : "") + cords[i];
    return s + " ] } }";
}

// Fixture for a round trip: open() turns text into a patcher, write() turns the patcher back into
// a dictionary, and the static helpers read that dictionary. The dictionary pointers the helpers
// return are borrowed from the one written, which lives until TearDown.
class Writer : public modeltest::DocumentsTest
{
  protected:
    void TearDown() override
    {
        for (t_object *d : written_)
            object_free(d);
        // Overriding TearDown replaces the base version, so it has to be called by hand for the
        // base class to do its own cleanup.
        DocumentsTest::TearDown();
    }

    t_object *open(const std::string &text) { return open_text(text); }

    // The patcher dictionary the writer makes.
    t_dictionary *write(t_object *patcher)
    {
        // Each call writes into a fresh dictionary, so a result shows the patcher as it was at
        // that moment. After changing an attribute, a test has to write again and fetch its
        // entries anew.
        t_dictionary *d = dictionary_new();
        // Recorded before the first check, so the dictionary is freed even when writing fails.
        // What is recorded is the outer dictionary; the returned "patcher" one is part of it and
        // must not be freed separately.
        written_.push_back(reinterpret_cast<t_object *>(d));
        EXPECT_EQ(jpatcher_appendtodictionary(patcher, d), 0);
        t_object *p = nullptr;
        dictionary_getdictionary(d, sym("patcher"), &p);
        return reinterpret_cast<t_dictionary *>(p);
    }

    // Gives the key names in stored order, which lets a test compare content and order in one
    // step. A null dictionary or a failed lookup gives an empty vector.
    static std::vector<std::string> keys(t_dictionary *d)
    {
        std::vector<std::string> out;
        long n = 0;
        t_symbol **k = nullptr;
        if (d && dictionary_getkeys_ordered(d, &n, &k) == 0 && k) {
            for (long i = 0; i < n; i++)
                out.push_back(k[i]->name);
            // The names were copied into strings above, so the key array can be released here.
            dictionary_freekeys(d, n, k);
        }
        return out;
    }

    // Gives null for a null dictionary, a missing key or a value that is no dictionary, so a
    // lookup can follow another without a check in between.
    static t_dictionary *sub(t_dictionary *d, const char *key)
    {
        t_object *o = nullptr;
        if (!d || dictionary_getdictionary(d, sym(key), &o) != 0)
            return nullptr;
        return reinterpret_cast<t_dictionary *>(o);
    }

    // The entries of an array of {"key": dictionary}.
    static std::vector<t_dictionary *> entries(t_dictionary *p, const char *list, const char *key)
    {
        // A list that can't be read gives an empty vector. Callers take the first entry with
        // at(0), which throws on an empty vector, so the test fails instead of reading past the
        // end.
        std::vector<t_dictionary *> out;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(p, sym(list), &ac, &av) != 0)
            return out;
        // Atoms that are not objects are skipped, but an object lacking the key still adds a null
        // pointer, so the result can hold nulls.
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_OBJ)
                out.push_back(sub(static_cast<t_dictionary *>(atom_getobj(av + i)), key));
        return out;
    }

    static std::string id_of(t_dictionary *b)
    {
        t_symbol *s = nullptr;
        dictionary_getsym(b, sym("id"), &s);
        return s ? s->name : "";
    }

    // Turns one end of a cord into short text for comparing: [ "obj-1", 1 ] becomes "obj-1:1".
    // Anything but exactly two atoms becomes "?", which matches no expected end.
    static std::string end_of(t_dictionary *cord, const char *key)
    {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(cord, sym(key), &ac, &av) != 0 || ac != 2)
            return "?";
        return std::string(atom_getsym(av)->name) + ":" + std::to_string(atom_getlong(av + 1));
    }

    // The index runs from the back-most box, the reverse of the order in the written "boxes" list.
    // With three boxes, index 0 here is the last entry written.
    static t_object *box_at(t_object *patcher, long i)
    {
        return static_cast<t_object *>(linklist_getindex(reinterpret_cast<t_jpatcher *>(patcher)->boxes, i));
    }

    // Outer dictionaries owned by the fixture. A test that makes a dictionary without write() adds
    // it here as well to have it freed.
    std::vector<t_object *> written_;
};

// ---------------------------------------------------------------- box attributes

TEST_F(Writer, BoxesWriteOnlyTheAttributesThatDifferFromTheirDefaults)
{
    t_object *x = open(document({box("obj-1", "+ 1")}));
    ASSERT_NE(x, nullptr);
    t_object *b = box_at(x, 0);
    t_dictionary *e = entries(write(x), "boxes", "box").at(0);
    // The fixed keys first, then the attributes in name order; nothing that
    // holds its default ("hidden" 0, "background" 0, "presentation" 0,
    // inherited colours and fonts) and no empty attribute sets.
    EXPECT_EQ(keys(e), (std::vector<std::string>{"kivclass", "text", "id", "numinlets", "numoutlets",
                                                 "outlettype", "patching_rect"}));
    // 1 means the attribute exists and holds its default. An unknown name gives 0, so 0 alone does
    // not prove that a value was changed.
    EXPECT_EQ(jbox_isdefaultattribute(b, sym("hidden")), 1);
    EXPECT_EQ(jbox_isdefaultattribute(b, sym("nosuchattribute")), 0);

    // One value of an array attribute stays an array; one of another a value.
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(e, sym("patching_rect"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    t_atom one;
    ASSERT_EQ(dictionary_getatom(e, sym("outlettype"), &one), 0);
    EXPECT_EQ(atom_gettype(&one), A_SYM);

    object_attr_setlong(b, sym("hidden"), 1);
    object_attr_setlong(b, sym("presentation"), 1);
    e = entries(write(x), "boxes", "box").at(0);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(e, sym("hidden"), &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(dictionary_hasentry(e, sym("presentation")));
    // A box in presentation writes its presentation rectangle after the text.
    const std::vector<std::string> k = keys(e);
    // operator[] does not check its index, so the size has to be asserted before k[2] is read.
    ASSERT_GE(k.size(), 3u);
    // Index 2 follows from the fixed start of the entry: "kivclass" is 0 and "text" is 1, so the
    // rectangle comes before "id".
    EXPECT_EQ(k[2], "presentation_rect");
    EXPECT_FALSE(dictionary_hasentry(e, sym("saved_attribute_attributes")));
}

TEST_F(Writer, AnImprintingPatcherWritesDefaultsToo)
{
    t_object *x = open(document({box("obj-1", "+ 1")}));
    ASSERT_NE(x, nullptr);
    t_atom on;
    atom_setlong(&on, 1);
    // The setting is attached to this one patcher as an attribute of its own. The writer then both
    // saves it as a key of the patcher and lets it change how the boxes are written.
    t_object *attr = attribute_new_atoms("imprint", sym("long"), 0, 1, &on);
    ASSERT_EQ(object_addattr(x, attr), 0);
    t_dictionary *p = write(x);
    t_atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(p, sym("imprint"), &v), 0);
    EXPECT_EQ(v, 1);
    t_dictionary *e = entries(p, "boxes", "box").at(0);
    // "hidden" was never set, so it holds its default 0 and would normally be left out. v still
    // holds 1 from "imprint", so the 0 expected below must come from the entry.
    ASSERT_EQ(dictionary_getlong(e, sym("hidden"), &v), 0);
    EXPECT_EQ(v, 0);
}

TEST_F(Writer, FrozenAttributesWriteTheirFrozenValueAndOnlyUserFrozenOnesAreListed)
{
    t_object *x = open(document({box("obj-1", "+ 1")}));
    ASSERT_NE(x, nullptr);
    t_object *b = box_at(x, 0);
    // Frozen by the user: the value it was frozen with, listed by name.
    object_attr_setlong(b, sym("hidden"), 1);
    // Marking and processing both happen while "hidden" is 1, which makes 1 the frozen value.
    // Going back to 0 afterwards separates the live value from the frozen one; 0 is also the
    // default, so without the freeze no key would be written.
    jbox_markattributefrozen(reinterpret_cast<t_jbox *>(b), sym("hidden"));
    jbox_process_frozen_pendingattrs(reinterpret_cast<t_jbox *>(b));
    object_attr_setlong(b, sym("hidden"), 0);
    // Frozen by "#1" replacement: the text it came from, not listed.
    t_atom one, pound;
    atom_setlong(&one, 1);
    atom_setsym(&pound, sym("#1"));
    // These three are attributes of the attribute "background". "freezevalue" has the type atom
    // because it must hold the symbol "#1" although "background" itself is a number.
    ASSERT_EQ(object_attr_addattr_atoms(b, "background", "frozen", sym("long"), 0, 1, &one), 0);
    ASSERT_EQ(object_attr_addattr_atoms(b, "background", "autofrozen", sym("long"), 0, 1, &one), 0);
    ASSERT_EQ(object_attr_addattr_atoms(b, "background", "freezevalue", sym("atom"), 0, 1, &pound), 0);

    t_dictionary *e = entries(write(x), "boxes", "box").at(0);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(e, sym("hidden"), &v), 0);
    EXPECT_EQ(v, 1);
    t_symbol *s = nullptr;
    // The live value of "background" is still its default 0, so the key appears here because of
    // the freeze, and as a symbol instead of a number.
    EXPECT_EQ(dictionary_getsym(e, sym("background"), &s), 0);
    EXPECT_EQ(s, sym("#1"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(e, sym("frozen_box_attributes"), &ac, &av), 0);
    // Both attributes are frozen, yet the count is 1: "autofrozen" keeps "background" off the
    // list.
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), sym("hidden"));
}

TEST_F(Writer, APlaceholderBoxWritesBackWhatItWasGiven)
{
    // No class has this name, and "knobcolor" and "mode" stand for keys that belong to it. They
    // have to survive reading and writing although nothing here can interpret them.
    const std::string entry =
        "{ \"box\" : { \"kivclass\" : \"nosuchinterface\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 10.0, 10.0, 50.0, 50.0 ], \"knobcolor\" : [ 0.1, 0.2, 0.3, 1.0 ], "
        "\"mode\" : 3 } }";
    t_object *x = open(document({entry}));
    ASSERT_NE(x, nullptr);
    t_dictionary *e = entries(write(x), "boxes", "box").at(0);
    t_symbol *cls = nullptr;
    // The entry must carry the class name from the document, not that of whatever object took the
    // box's place.
    ASSERT_EQ(dictionary_getsym(e, sym("kivclass"), &cls), 0);
    EXPECT_EQ(cls, sym("nosuchinterface"));
    t_atom_long mode = 0;
    EXPECT_EQ(dictionary_getlong(e, sym("mode"), &mode), 0);
    EXPECT_EQ(mode, 3);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(e, sym("knobcolor"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
}

// ---------------------------------------------------------------- the patcher dictionary

TEST_F(Writer, AnEmptyPatcherWritesItsFixedKeysInOrder)
{
    auto *x = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    keep(x);
    // A null target dictionary is refused with -1; success is 0, as write() expects.
    EXPECT_EQ(jpatcher_appendtodictionary(x, nullptr), -1);
    // The version is global state, so it is put back right after the write and before any check on
    // the result. The hex digits are the parts: 0x0853 is expected to give major 8, minor 5 and
    // revision 3.
    const long saved = kivversion();
    kivversion_set(0x0853);
    t_dictionary *p = write(x);
    kivversion_set(saved);
    // The complete list is compared, so a key added, dropped or moved in the writer makes this
    // fail. A new fixed key has to be entered here at its exact position.
    EXPECT_EQ(keys(p), (std::vector<std::string>{"fileversion",
                                                 "appversion",
                                                 "classnamespace",
                                                 "rect",
                                                 "bglocked",
                                                 "openinpresentation",
                                                 "default_fontsize",
                                                 "default_fontface",
                                                 "default_fontname",
                                                 "gridonopen",
                                                 "gridsize",
                                                 "gridsnaponopen",
                                                 "objectsnaponopen",
                                                 "statusbarvisible",
                                                 "toolbarvisible",
                                                 "lefttoolbarpinned",
                                                 "toptoolbarpinned",
                                                 "righttoolbarpinned",
                                                 "bottomtoolbarpinned",
                                                 "toolbars_unpinned_last_save",
                                                 "tallnewobj",
                                                 "boxanimatetime",
                                                 "enablehscroll",
                                                 "enablevscroll",
                                                 "devicewidth",
                                                 "description",
                                                 "digest",
                                                 "tags",
                                                 "style",
                                                 "subpatcher_template",
                                                 "assistshowspatchername",
                                                 "boxes",
                                                 "lines",
                                                 "dependency_cache"}));
    t_dictionary *v = sub(p, "appversion");
    EXPECT_EQ(keys(v), (std::vector<std::string>{"major", "minor", "revision", "architecture", "modernui"}));
    t_atom_long n = 0;
    // n is reused without checking the return values. Since the three parts differ, a missing one
    // would leave the previous number behind and fail: without "minor", n would still be 8, not 5.
    dictionary_getlong(v, sym("major"), &n);
    EXPECT_EQ(n, 8);
    dictionary_getlong(v, sym("minor"), &n);
    EXPECT_EQ(n, 5);
    dictionary_getlong(v, sym("revision"), &n);
    EXPECT_EQ(n, 3);
    t_symbol *s = nullptr;
    dictionary_getsym(v, sym("architecture"), &s);
    EXPECT_EQ(s, sym("x64"));
    dictionary_getsym(p, sym("classnamespace"), &s);
    EXPECT_EQ(s, sym("box"));
    for (const char *list : {"boxes", "lines", "dependency_cache"}) {
        // Starting at -1 shows that the 0 comes from the call: an empty list is written as an
        // empty array, not left out.
        long ac = -1;
        t_atom *av = nullptr;
        EXPECT_EQ(dictionary_getatoms(p, sym(list), &ac, &av), 0) << list;
        EXPECT_EQ(ac, 0) << list;
    }
}

TEST_F(Writer, TheWindowRectangleAndTheOpenSettings)
{
    // rect and open say whether "rect" and "openrect" are expected. All zeros give "rect" alone, a
    // full rectangle gives "openrect" alone, and a position without a size, such as 10, 20, 0, 0,
    // gives both.
    struct Case {
        const char *openrect;
        bool rect, open;
    } cases[] = {{"[ 0, 0, 0, 0 ]", true, false},
                 {"[ 10, 20, 300, 200 ]", false, true},
                 {"[ 10, 20, 0, 0 ]", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.openrect);
        t_object *x = open(document({}, {}, std::string(", \"openrect\" : ") + c.openrect));
        ASSERT_NE(x, nullptr);
        t_dictionary *p = write(x);
        EXPECT_EQ(dictionary_hasentry(p, sym("rect")) != 0, c.rect);
        EXPECT_EQ(dictionary_hasentry(p, sym("openrect")) != 0, c.open);
    }
    t_object *x =
        open(document({}, {}, ", \"gridonopen\" : 2, \"gridsnaponopen\" : 1, \"showrootpatcherontab\" : 0"));
    ASSERT_NE(x, nullptr);
    t_dictionary *p = write(x);
    t_atom_long v = 0;
    dictionary_getlong(p, sym("gridonopen"), &v);
    // The 2 must come back as 2, so the setting is kept as a number and not reduced to on or off.
    EXPECT_EQ(v, 2);
    dictionary_getlong(p, sym("gridsnaponopen"), &v);
    EXPECT_EQ(v, 1);
    // This key is written when the setting is 0 and left out when it is 1, so a reader has to take
    // its absence as 1.
    EXPECT_EQ(dictionary_getlong(p, sym("showrootpatcherontab"), &v), 0);
    EXPECT_EQ(v, 0);
    object_attr_setlong(x, sym("showrootpatcherontab"), 1);
    EXPECT_FALSE(dictionary_hasentry(write(x), sym("showrootpatcherontab")));
}

TEST_F(Writer, BoxesFrontMostFirstAndCordsInTheOrderReadingRebuilds)
{
    // The boxes are listed front-most first, as in a saved document, and the cord from outlet 1
    // comes before the one from outlet 0. Sorting cords by outlet would therefore break the
    // expected order.
    const std::string text =
        document({box("obj-3", "print c"), box("obj-2", "+ 1"), box("obj-1", "t 1 2")},
                 {cord("obj-1", 1, "obj-2", 1), cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)});
    t_object *x = open(text);
    ASSERT_NE(x, nullptr);
    // The back-most box is the first of the list.
    EXPECT_EQ(jbox_get_id(box_at(x, 0)), sym("obj-1"));
    t_dictionary *p = write(x);
    std::vector<std::string> ids;
    for (t_dictionary *b : entries(p, "boxes", "box"))
        ids.push_back(id_of(b));
    EXPECT_EQ(ids, (std::vector<std::string>{"obj-3", "obj-2", "obj-1"}));
    std::vector<std::string> ends;
    for (t_dictionary *c : entries(p, "lines", "patchline"))
        ends.push_back(end_of(c, "source") + ">" + end_of(c, "destination"));
    EXPECT_EQ(ends, (std::vector<std::string>{"obj-1:1>obj-2:1", "obj-1:0>obj-2:0", "obj-2:0>obj-3:0"}));

    // Only the boxes asked for.
    t_dictionary *some = dictionary_new();
    written_.push_back(reinterpret_cast<t_object *>(some));
    t_atom id;
    atom_setsym(&id, sym("obj-2"));
    // Takes a count and an array of ids. The lists go straight into the given dictionary with no
    // "patcher" level around them, which is why entries() reads from it directly.
    EXPECT_EQ(jpatcher_appendboxestodictionary(x, some, 1, &id), 0);
    ids.clear();
    for (t_dictionary *b : entries(some, "boxes", "box"))
        ids.push_back(id_of(b));
    EXPECT_EQ(ids, (std::vector<std::string>{"obj-2"}));
}

TEST_F(Writer, OnlyTheTopLevelPatcherWritesTheDependencyCache)
{
    // The inner box reuses the id "obj-1" of the box that holds it; ids need to be distinct only
    // within one patcher.
    const std::string inner =
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p inner\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 40.0, 40.0, 60.0, 22.0 ], \"patcher\" : { \"fileversion\" : 1, "
        "\"boxes\" : [ " +
        box("obj-1", "+ 1") + " ], \"lines\" : [  ] } } }";
    t_object *x = open(document({inner}));
    ASSERT_NE(x, nullptr);
    t_dictionary *p = write(x);
    EXPECT_TRUE(dictionary_hasentry(p, sym("dependency_cache")));
    t_dictionary *b = entries(p, "boxes", "box").at(0);
    t_dictionary *sp = sub(b, "patcher");
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(dictionary_hasentry(sp, sym("boxes")));
    EXPECT_FALSE(dictionary_hasentry(sp, sym("dependency_cache")));
    // Its window is closed: not to be opened on load.
    EXPECT_FALSE(dictionary_hasentry(sp, sym("visible")));
    EXPECT_EQ(entries(sp, "boxes", "box").size(), 1u);
}

TEST_F(Writer, ThePatchersOwnDependenciesAreWrittenByNameAndType)
{
    auto *x = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    keep(x);
    // With no dependencies the key is absent, unlike "boxes", "lines" and "dependency_cache",
    // which are written even when empty.
    EXPECT_FALSE(dictionary_hasentry(write(x), sym("dependencies")));
    ASSERT_EQ(jpatcher_adddependency(x, sym("notes.txt"), KIV_FOURCC('T', 'E', 'X', 'T')), 0);
    t_dictionary *p = write(x);
    const std::vector<std::string> k = keys(p);
    // Gives the position of a key. A missing name gives k.size(), beyond every real index, so it
    // fails on the left side of a less-than check.
    auto at = [&k](const char *name) { return std::find(k.begin(), k.end(), name) - k.begin(); };
    // After the settings, before the lists.
    EXPECT_LT(at("assistshowspatchername"), at("dependencies"));
    EXPECT_LT(at("dependencies"), at("boxes"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(p, sym("dependencies"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    // These entries are plain dictionaries without a wrapping key such as "box", so entries() does
    // not fit and the object is taken from the atom directly.
    auto *e = static_cast<t_dictionary *>(atom_getobj(av));
    EXPECT_EQ(keys(e), (std::vector<std::string>{"name", "type"}));
    t_symbol *s = nullptr;
    dictionary_getsym(e, sym("name"), &s);
    EXPECT_EQ(s, sym("notes.txt"));
    dictionary_getsym(e, sym("type"), &s);
    // The four-character code is written as a readable symbol, not as its integer value.
    EXPECT_EQ(s, sym("TEXT"));
}

TEST_F(Writer, KeysTheSystemDoesNotKnowAreWrittenBack)
{
    // "futuresetting" comes before "boxgroups" in this text, but the reverse is expected in the
    // result: the writer places the groups itself and puts unknown keys after them.
    t_object *x =
        open(document({box("obj-1", "+ 1"), box("obj-2", "+ 2")}, {},
                      ", \"futuresetting\" : 42, \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\" ] } ]"));
    ASSERT_NE(x, nullptr);
    t_dictionary *p = write(x);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(p, sym("futuresetting"), &v), 0);
    EXPECT_EQ(v, 42);
    // Groups stay in their place, after the lists.
    const std::vector<std::string> k = keys(p);
    auto at = [&k](const char *name) { return std::find(k.begin(), k.end(), name) - k.begin(); };
    EXPECT_LT(at("dependency_cache"), at("boxgroups"));
    EXPECT_LT(at("boxgroups"), at("futuresetting"));
}

} // namespace
