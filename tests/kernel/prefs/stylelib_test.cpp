// Style libraries: style files read from folders (a later file replacing an
// earlier style), files that cannot be read, style dictionaries written and
// read back, the style menu and its choices, and styles merged into
// patchers from the library and from patcher documents.
#include "../files/files_test_support.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/patcher_services.h"
#include "kiv_stylelib.h"
#include "support/atom_builders.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::write_file;

// ob is first so that a TestBox can be passed around as a t_object. Both colours are style
// attributes, which lets one style differ from another in one colour and agree in the other.
struct TestBox {
    t_object ob;
    double bgcolor[4];
    double textcolor[4];
};

t_kivclass *s_box_class;
t_kivclass *s_patcher_class;

// Objects come from object_alloc in new_of, so this is never needed to produce one.
void *no_new()
{
    return nullptr;
}

t_kivclass *make_class(const char *name, t_symbol *name_space)
{
    t_kivclass *c = class_new(name, as_method(no_new), nullptr, (long)sizeof(TestBox), nullptr, 0, 0);
    // Each pair ties an attribute name to the offset of its four doubles; a further colour needs a
    // field in TestBox and a pair here.
    for (auto [attr, offset] : {std::pair{"bgcolor", offsetof(TestBox, bgcolor)},
                                std::pair{"textcolor", offsetof(TestBox, textcolor)}}) {
        class_addattr(
            c, attr_offset_array_new(attr, gensym("float64"), 4, 0, nullptr, nullptr, 0, (long)offset));
        class_attr_addattr_parse(c, attr, "style", gensym("symbol"), 0, "rgba");
        class_attr_setstyle(c, attr);
    }
    class_register(name_space, c);
    return c;
}

// Does by hand what a constructor would: allocation first, then the style state the lookups depend
// on.
t_object *new_of(t_kivclass *c)
{
    t_object *x = static_cast<t_object *>(object_alloc(c));
    object_style_init(x);
    return x;
}

t_object *patcher_of_box(t_object *box)
{
    t_object *p = nullptr;
    object_obex_lookup(box, gensym("#P"), &p);
    return p;
}

// Supplies just the step from a box to its patcher. The other services stay null, and the patcher
// has no style override in these tests.
const t_patcher_drawing_services s_drawing = [] {
    t_patcher_drawing_services s{};
    s.box_get_patcher = patcher_of_box;
    return s;
}();

// The menu as the windows layer would be handed it: "-" for a separator,
// "#text" for a header, "text=code" (with "*" when checked) for an item.
std::vector<std::string> s_menu;
// Its address serves as a non-null menu handle. The functions below ignore the handle and record
// into s_menu.
int s_menu_token;
const t_prefseam_menus s_menus = [] {
    t_prefseam_menus m{};
    // Creating a menu empties the record, so s_menu describes the latest menu and not several run
    // together.
    m.popupmenu_create = [] {
        s_menu.clear();
        return reinterpret_cast<struct _jpopupmenu *>(&s_menu_token);
    };
    // A checked item "beta" with code 6001 is recorded as "*beta=6001". The colour and the
    // remaining arguments are not recorded, so the tests say nothing about them.
    m.popupmenu_additem = [](struct _jpopupmenu *, long id, const char *text, const t_jrgba *, long checked,
                             long, t_object *) {
        s_menu.push_back(std::string(checked ? "*" : "") + text + "=" + std::to_string(id));
    };
    m.popupmenu_addseparator = [](struct _jpopupmenu *) { s_menu.push_back("-"); };
    m.popupmenu_addheader = [](struct _jpopupmenu *, const char *text) {
        s_menu.push_back(std::string("#") + text);
    };
    return m;
}();

std::vector<int16_t> s_package_folders;
const t_prefseam_packages s_packages = [] {
    t_prefseam_packages p{};
    // Answers for the folder name "styles" alone. For another name, or with no folders set, it
    // returns 0 and leaves *ids untouched. Otherwise the caller receives a sysmem array of its
    // own, so s_package_folders can change later without affecting it.
    p.subpathlist = [](const char *name, int16_t **ids) -> long {
        if (strcmp(name, "styles") || s_package_folders.empty())
            return 0;
        *ids = static_cast<int16_t *>(sysmem_newptr((long)(s_package_folders.size() * sizeof(int16_t))));
        std::copy(s_package_folders.begin(), s_package_folders.end(), *ids);
        return (long)s_package_folders.size();
    };
    return p;
}();

// The value is pasted in as raw JSON, so a colour is passed as text such as [1, 0, 0, 1]. An empty
// name or parent leaves its key out altogether instead of writing an empty string. The attribute
// goes under the "default" class key.
std::string style_json(const std::string &name, const std::string &attr, const std::string &value,
                       const std::string &parent = "")
{
    std::string out = "{";
    if (!name.empty())
        out += "\"name\": \"" + name + "\", ";
    if (!parent.empty())
        out += "\"parentstyle\": \"" + parent + "\", ";
    return out + "\"default\": {\"" + attr + "\": " + value + "}}";
}

// Offers a buffer of eight atoms, enough for a colour's four; n goes in as the room available and
// comes back as the number filled. A null style or a failed read gives an empty vector, so a
// missing style fails a comparison without crashing.
std::vector<double> style_colour(t_style *s, const char *attr)
{
    t_atom av[8];
    t_atom *ap = av;
    long n = 8;
    std::vector<double> out;
    if (!s || style_getvalueof(s, gensym(attr), gensym(attr), gensym("default"), &n, &ap, nullptr) != 0)
        return out;
    for (long i = 0; i < n; i++)
        out.push_back(atom_getfloat(ap + i));
    return out;
}

// Looks in the library table alone, which a null object selects. Factory and patcher styles are
// not seen, so a null result means "not in the library" and not "unknown".
t_style *library_style(const char *name)
{
    t_object *found = nullptr;
    hashtab_lookup(style_gethashtab(nullptr, 0), gensym(name), &found);
    return reinterpret_cast<t_style *>(found);
}

// Dictionaries a test reads; freed when it ends.
std::vector<t_dictionary *> s_made;

// The fixture frees the dictionary in TearDown, so tests must not free it themselves. Text that
// does not parse gives null and is not recorded.
t_dictionary *json(const std::string &text)
{
    t_dictionary *d = dictionary_fromjson(text.c_str());
    if (d)
        s_made.push_back(d);
    return d;
}

// Replaces the menu and package services with recorders, empties the shared style tables and
// supplies one box in one patcher. Tests then fill the tables through factory(), files or merges,
// and read them back through menu() and library_style().
class StyleLibrary : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        style_initclass();
        patcher_drawing_services_set(&s_drawing);
        prefseam_set_menus(&s_menus);
        prefseam_set_packages(&s_packages);
        if (!s_box_class) {
            s_box_class = make_class("stylelibbox", gensym("box"));
            s_patcher_class = make_class("jpatcher", gensym("nobox"));
        }
        // The library and both factory tables are shared by the whole process. Styles left by an
        // earlier test would otherwise appear in the menus, which are compared item by item.
        for (t_hashtab *t : {style_gethashtab(nullptr, 0), style_factorytable(0), style_factorytable(1)})
            hashtab_clear(t);
        s_package_folders.clear();
        patcher_ = new_of(s_patcher_class);
        box_ = new_of(s_box_class);
        object_obex_store(box_, gensym("#P"), patcher_);
        // Reading the console also empties it, so a test sees only the lines it caused itself.
        console_rows();
    }
    void TearDown() override
    {
        object_free(box_);
        object_free(patcher_);
        patcher_drawing_services_set(nullptr);
        prefseam_set_menus(nullptr);
        prefseam_set_packages(nullptr);
        style_resetdefault();
        // Last, after the objects and styles that may have been built from these dictionaries are
        // dealt with.
        for (t_dictionary *d : s_made)
            object_free(d);
        s_made.clear();
    }

    // A factory style, as the application's folder would give it.
    void factory(const char *name, const char *attr, std::vector<double> v, long brackenfold = 0)
    {
        t_style *s = style_new(gensym(name));
        std::vector<t_atom> av(v.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&av[i], v[i]);
        style_setvalueof(s, gensym(attr), gensym("default"), (long)av.size(), av.data());
        // Without the flag the style would hold a value that lookups and comparisons pass over.
        inheritab_setflag(&s->ob, gensym(attr), 1, 1, 0);
        // Stored straight in the table, with no file involved. A non-zero brackenfold selects the
        // second table, whose styles can be found by name but are not listed in the menu. The
        // table now has the style, so no test frees it.
        hashtab_store(style_factorytable(brackenfold), s->name, &s->ob);
    }

    // Returns a copy of the recorded items; row and section are filled in by style_getmenu. It
    // expects a menu, so the cases that give none call style_getmenu directly.
    std::vector<std::string> menu(t_symbol *current, long *row, long *section)
    {
        s_menu.clear();
        EXPECT_NE(style_getmenu(box_, current, 0, row, section), nullptr);
        return s_menu;
    }

    t_object *patcher_ = nullptr;
    t_object *box_ = nullptr;
};

TEST_F(StyleLibrary, LaterFoldersWinAndStylesAreKeyedByTheirName)
{
    const std::string pkg = fresh_folder("pkg-styles"), user = fresh_folder("user-styles");
    write_file(pkg + "/warm.kivstyle", style_json("warm", "bgcolor", "[1, 0, 0, 1]"));
    // File name and style name differ on purpose: the style is filed as "renamed", and looking up
    // "other" finds nothing.
    write_file(pkg + "/other.kivstyle", style_json("renamed", "bgcolor", "[0, 1, 0, 1]"));
    write_file(pkg + "/notes.txt", "not a style");
    std::filesystem::create_directories(pkg + "/nested");
    write_file(pkg + "/nested/deep.kivstyle", style_json("deep", "textcolor", "[0, 0, 0, 1]"));
    write_file(user + "/mine.kivstyle", style_json("warm", "bgcolor", "[0, 0, 1, 1]"));

    // Three styles: warm, renamed and the one in the nested folder. The text file is not counted
    // and causes no message, because its extension is not that of a style.
    EXPECT_EQ(style_loadstylesfromfolder(folder_id(pkg), 0, 0), 3);
    EXPECT_EQ(style_colour(library_style("warm"), "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_NE(library_style("renamed"), nullptr);
    EXPECT_EQ(library_style("other"), nullptr);
    EXPECT_NE(library_style("deep"), nullptr);
    EXPECT_EQ(style_loadstylesfromfolder(folder_id(user), 0, 0), 1);
    // The same name from the second folder turned red into blue. The order of loading alone
    // decides which file wins.
    EXPECT_EQ(style_colour(library_style("warm"), "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_TRUE(console_rows().empty());
}

TEST_F(StyleLibrary, FactoryFoldersFillTheFactoryAndBrackenfoldTables)
{
    const std::string dir = fresh_folder("factory-styles");
    std::filesystem::create_directories(dir + "/brackenfold");
    std::filesystem::create_directories(dir + "/more");
    write_file(dir + "/stock.kivstyle", style_json("stock", "bgcolor", "[1, 0, 0, 1]"));
    write_file(dir + "/more/extra.kivstyle", style_json("extra", "bgcolor", "[1, 0, 0, 1]"));
    write_file(dir + "/brackenfold/old.kivstyle", style_json("oldlook", "bgcolor", "[0, 0, 0, 1]"));
    // The second argument sends the styles to the factory tables. The count covers both: stock and
    // extra go to table 0, and the file below "brackenfold" goes to table 1. An ordinary subfolder
    // such as "more" makes no difference to the table.
    EXPECT_EQ(style_loadstylesfromfolder(folder_id(dir), 1, 0), 3);
    t_object *found = nullptr;
    EXPECT_EQ(hashtab_lookup(style_factorytable(0), gensym("stock"), &found), 0);
    EXPECT_EQ(hashtab_lookup(style_factorytable(0), gensym("extra"), &found), 0);
    EXPECT_EQ(hashtab_lookup(style_factorytable(1), gensym("oldlook"), &found), 0);
    EXPECT_EQ(hashtab_lookup(style_factorytable(0), gensym("oldlook"), &found), -1);
    EXPECT_EQ(library_style("stock"), nullptr);
    EXPECT_NE(style_lookup(box_, gensym("oldlook")), nullptr);
    long row = 0, section = 0;
    // The items are sorted by name, not by folder, and the codes count up from 6000 in that order.
    // "oldlook" is missing although the lookup just above found it.
    EXPECT_EQ(menu(gensym(""), &row, &section),
              (std::vector<std::string>{"No Style=1", "-", "#Factory Styles:", "extra=6000", "stock=6001"}));
}

TEST_F(StyleLibrary, StartUpReadsFactoryPackagesThenTheUsersFolder)
{
    const std::string pkg = fresh_folder("restore-pkg");
    write_file(pkg + "/warm.kivstyle", style_json("warm", "bgcolor", "[1, 0, 0, 1]"));
    write_file(pkg + "/pkgonly.kivstyle", style_json("pkgonly", "bgcolor", "[1, 1, 0, 1]"));
    s_package_folders = {folder_id(pkg)};
    // This is the folder the style layer itself uses for the user's library, not one made for the
    // test, so the file written into it is removed again at the end.
    int16_t user = style_prefslibrarypath();
    ASSERT_NE(user, 0);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(user, "", abs), 0);
    write_file(std::string(abs) + "/warm.kivstyle", style_json("warm", "bgcolor", "[0, 0, 1, 1]"));

    style_restorelibrary();
    // The package's red "warm" was read first and the user's blue one replaced it. "pkgonly" has
    // no rival and stays, so the later folder adds to the library and does not clear it.
    EXPECT_EQ(style_colour(library_style("warm"), "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_NE(library_style("pkgonly"), nullptr);
    std::filesystem::remove(std::string(abs) + "/warm.kivstyle");
}

TEST_F(StyleLibrary, UnreadableFilesAreSkippedWithOneLineEachAndTheLibraryKept)
{
    const std::string dir = fresh_folder("bad-styles");
    write_file(dir + "/good.kivstyle", style_json("good", "bgcolor", "[1, 0, 0, 1]"));
    EXPECT_EQ(style_loadstylesfromfolder(folder_id(dir), 0, 0), 1);
    // Drops whatever the first load reported, so the comparison below covers the second load
    // alone.
    console_rows();
    // Each case fails at a different stage: no JSON at all, JSON cut off in the middle, a valid
    // dictionary whose name is a number, and valid JSON that is a list and not a dictionary.
    const struct {
        const char *file, *text, *why;
    } cases[] = {
        {"a.kivstyle", "this is not JSON", "it is not valid JSON"},
        {"b.kivstyle", "{\"name\": \"good\", \"default\": {\"bgcolor\": [0, 0", "it is not valid JSON"},
        {"c.kivstyle", "{\"name\": 5, \"default\": {\"bgcolor\": [0, 0, 1, 1]}}",
         "its \"name\" is not a text"},
        {"d.kivstyle", "[1, 2, 3]", "it is not a style dictionary"},
    };
    for (const auto &c : cases)
        write_file(dir + "/" + c.file, c.text);
    // Five files are read and one counts. The good file comes after the four bad ones by name, so
    // a bad file does not end the scan.
    EXPECT_EQ(style_loadstylesfromfolder(folder_id(dir), 0, 0), 1);
    std::vector<std::string> errors = console_texts(1);
    std::vector<std::string> want;
    for (const auto &c : cases)
        want.push_back(std::string("style file ") + c.file + " cannot be read (" + c.why +
                       "); it is skipped");
    // One line per file, in the order a to d, each naming the file and its reason.
    EXPECT_EQ(errors, want);
    // The truncated file named "good" did not replace the style read before.
    EXPECT_EQ(style_colour(library_style("good"), "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    // Nothing was written over the files that could not be read.
    EXPECT_EQ(kivtest::read_file(dir + "/a.kivstyle"), "this is not JSON");
}

TEST_F(StyleLibrary, StyleDictionariesReadBackAsTheyWereWritten)
{
    // The input mixes what is kept with what is not: "toggle" and "default" are dictionaries and
    // so class keys, "empty" has no atoms, and "notaclass" is a number where a class would need a
    // dictionary.
    t_dictionary *d =
        json("{\"name\": \"panel\", \"parentstyle\": \"base\", \"multi\": 1, \"classname\": \"x\","
             "\"toggle\": {\"bgcolor\": [1, 0, 0, 1], \"empty\": []},"
             "\"default\": {\"bgfillcolor\": {\"type\": \"color\", \"color\": [0, 1, 0, 1]}},"
             "\"notaclass\": 3}");
    t_style *s = style_fromdictionary(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, gensym("panel"));
    EXPECT_EQ(s->parent, gensym("base"));
    EXPECT_EQ(s->multi, 1);
    EXPECT_EQ(s->classname, gensym("x"));
    EXPECT_EQ(inheritab_getflags(&s->ob, gensym("bgcolor")) & 1, 1);
    // An empty list leaves the attribute unflagged, so it does not hide a value from the parent
    // style.
    EXPECT_EQ(inheritab_getflags(&s->ob, gensym("empty")), 0);

    t_dictionary *out = dictionary_new();
    object_method(&s->ob, gensym("appendtodictionary"), out);
    // Equality is checked on a style built from the written dictionary, so both directions have to
    // agree: a value lost in writing or in reading would show here.
    t_style *again = style_fromdictionary(out);
    EXPECT_TRUE(style_equal(s, again));
    t_dictionary *written = out;
    t_object *fill = nullptr;
    t_object *def = nullptr;
    ASSERT_EQ(dictionary_getdictionary(written, gensym("default"), &def), 0);
    EXPECT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(def), gensym("bgfillcolor"), &fill),
              0);
    // "classname" is read into the style but not written back, so a saved style does not carry it.
    EXPECT_FALSE(dictionary_hasentry(written, gensym("classname")));
    // The class keys first, then the parent, name and multi flag.
    std::vector<std::string> keys;
    // The loop ends at the first index without a key, where the call returns null; no count is
    // needed.
    for (long i = 0; t_symbol *k = dictionary_getorderedkey(written, i); i++)
        keys.push_back(k->name);
    EXPECT_EQ(keys, (std::vector<std::string>{"toggle", "default", "parentstyle", "name", "multi"}));
    // These two styles were never put in a table, so they are the test's to free, as is out. The
    // source dictionary came from json() and is left to TearDown.
    for (t_object *o : {&s->ob, &again->ob})
        object_free(o);
    object_free(out);

    t_style *unnamed = style_fromdictionary(json("{\"default\": {}}"));
    ASSERT_NE(unnamed, nullptr);
    // A style without a name gets a unique symbol, so it cannot collide with a named style or with
    // another unnamed one.
    EXPECT_TRUE(symbol_is_unique(unnamed->name));
    object_free(&unnamed->ob);
}

TEST_F(StyleLibrary, MenuWithOnlyFactoryStyles)
{
    factory("beta", "bgcolor", {0, 0, 1, 1});
    factory("alpha", "bgcolor", {1, 0, 0, 1});
    factory("hidden", "bgcolor", {0, 1, 0, 1}, 1);
    long row = 0, section = 0;
    EXPECT_EQ(menu(gensym("beta"), &row, &section),
              (std::vector<std::string>{"No Style=1", "-", "#Factory Styles:", "alpha=6000", "*beta=6001"}));
    // Rows count from 0 and include separators and headers: No Style is 0, the separator 1, the
    // header 2, alpha 3 and beta 4.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(section, 1);
    menu(gensym(""), &row, &section);
    // An empty name means no style, which is the first item; section 0 stands for that item on its
    // own.
    EXPECT_EQ(row, 0);
    EXPECT_EQ(section, 0);
    // The brackenfold style is found by name but not offered.
    EXPECT_NE(style_lookup(box_, gensym("hidden")), nullptr);
    // 6001 less the base of 6000 is index 1 in the sorted list, which is beta, although beta was
    // stored first.
    EXPECT_EQ(style_handlemenu(box_, 6001, nullptr), gensym("beta"));
    // The empty symbol and nullptr are different answers: the first means the box should have no
    // style, the second that nothing was chosen. 6002 lies past the two styles listed, so it gives
    // nullptr.
    EXPECT_EQ(style_handlemenu(box_, 5, nullptr), gensym(""));
    EXPECT_EQ(style_handlemenu(box_, -1, nullptr), nullptr);
    EXPECT_EQ(style_handlemenu(box_, 6002, nullptr), nullptr);
    // No menu without an object, and none without the windows layer.
    EXPECT_EQ(style_getmenu(nullptr, gensym(""), 0, &row, &section), nullptr);
    prefseam_set_menus(nullptr);
    EXPECT_EQ(style_getmenu(box_, gensym("beta"), 0, &row, &section), nullptr);
    // The last successful call had left row at 0, so the 4 shows that the position is still worked
    // out when no menu can be built.
    EXPECT_EQ(row, 4);
}

TEST_F(StyleLibrary, MenuSectionsTitlesAndChoices)
{
    factory("plain", "bgcolor", {0, 0, 0, 1});
    t_style *lib = style_fromdictionary(json(style_json("libstyle", "bgcolor", "[1, 0, 0, 1]", "plain")));
    // The table now holds the style itself, not a copy, so lib stays valid for the pointer
    // comparison further down.
    hashtab_store(style_gethashtab(nullptr, 0), lib->name, &lib->ob);
    long conflict = 0;
    style_mergetopatcher(patcher_, json(style_json("mine", "bgcolor", "[0, 1, 0, 1]")), &conflict);
    long row = 0, section = 0;
    // Each section has its own range of codes, from 2000 for local, 4000 for library and 6000 for
    // factory styles, and the index within the section is added. A style with a parent shows it in
    // the title, but the title plays no part in the code.
    EXPECT_EQ(menu(gensym("mine"), &row, &section),
              (std::vector<std::string>{"No Style=1", "-", "#Local Styles:", "*mine=2000", "#Library Styles:",
                                        "libstyle (based on plain)=4000", "#Factory Styles:", "plain=6000"}));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(section, 1);
    menu(gensym("plain"), &row, &section);
    // Every section adds a header row: mine is 3, the library header 4, libstyle 5, the factory
    // header 6 and plain 7.
    EXPECT_EQ(row, 7);
    EXPECT_EQ(section, 3);
    // Library items are never checked.
    EXPECT_EQ(menu(gensym("libstyle"), &row, &section)[5], "libstyle (based on plain)=4000");
    // The current style is in the library but not in the patcher, so no row is marked and the
    // caller gets -1 in place of a position.
    EXPECT_EQ(row, -1);

    // Choosing the library style copies it in; choosing it again reuses it.
    EXPECT_EQ(style_handlemenu(box_, 4000, nullptr), gensym("libstyle"));
    t_style *local = style_lookup(box_, gensym("libstyle"));
    ASSERT_NE(local, nullptr);
    // The box must end up with the patcher's own copy. Editing that copy, as is done below, then
    // leaves the library style as it was. The parent is copied by name and not merged into the
    // values.
    EXPECT_NE(local, lib);
    EXPECT_EQ(local->parent, gensym("plain"));
    EXPECT_EQ(style_colour(local, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(style_handlemenu(box_, 4000, nullptr), gensym("libstyle"));
    EXPECT_EQ(style_lookup(box_, gensym("libstyle")), local);
    // The copy has changed the numbering: local styles are now libstyle and mine, in that order,
    // so 2000 no longer means "mine" as it did in the menu above. A code is valid only for the set
    // of styles it was made from.
    EXPECT_EQ(style_handlemenu(box_, 2000, nullptr), gensym("libstyle"));
    EXPECT_EQ(style_handlemenu(box_, 2001, nullptr), gensym("mine"));

    // A different local style of that name: the copy takes the next free name.
    t_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, 0.5);
    // Makes the local copy grey while the library style stays red. The names still match but the
    // contents do not, so the copy can no longer be reused.
    style_setvalueof(local, gensym("bgcolor"), gensym("default"), 4, av);
    EXPECT_EQ(style_handlemenu(box_, 4000, nullptr), gensym("libstyle-1"));
    // style_merge adds a new copy even though "libstyle-1" equals the library style. Reuse is
    // something the menu choice does, not the merge.
    EXPECT_EQ(style_merge(box_, gensym("libstyle")), gensym("libstyle-2"));
    EXPECT_EQ(style_merge(box_, gensym("nosuchstyle")), nullptr);
}

TEST_F(StyleLibrary, PatcherDocumentStylesMerge)
{
    factory("stock", "bgcolor", {1, 0, 0, 1});
    struct {
        const char *name, *value;
        long conflict;
        bool stored;
    } cases[] = {
        {"stock", "[1, 0, 0, 1]", 0, false}, // equal to the factory style: nothing added
        {"stock", "[0, 0, 1, 1]", 1, false}, // differs: the caller applies the differences
        {"fresh", "[0, 1, 0, 1]", 0, true},
    };
    // All cases share one patcher. Neither "stock" case stores anything, so the second is compared
    // with the factory style again and not with a leftover of the first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        long conflict = 0;
        t_dictionary *d = json(style_json(c.name, "bgcolor", c.value));
        // The call succeeds in the conflicting case as well. The difference is reported through
        // conflict alone, so a caller that looks only at the result would miss it.
        EXPECT_EQ(style_mergetopatcher(patcher_, d, &conflict), 0);
        EXPECT_EQ(conflict, c.conflict);
        long n = 0;
        t_symbol **names = nullptr;
        // Lists the patcher's own styles, so the factory "stock" does not appear and found tells
        // whether the merge added a local one.
        style_getnames(patcher_, &n, &names);
        bool found = false;
        for (long i = 0; i < n; i++)
            found = found || names[i] == gensym(c.name);
        // With no local styles the pointer may still be null, as in the first two cases.
        if (names)
            sysmem_freeptr(names);
        EXPECT_EQ(found, c.stored);
    }
}

TEST_F(StyleLibrary, ConflictingSavedStyleBecomesLocalValuesOfTheBox)
{
    long conflict = 0;
    style_mergetopatcher(patcher_,
                         json("{\"name\": \"house\", \"default\": {\"bgcolor\": [1, 0, 0, 1],"
                              "\"textcolor\": [0, 0, 0, 1]}}"),
                         &conflict);
    // The same name with a blue in place of the red, and a textcolor that is 0.0004 away from the
    // stored black. One colour is a real difference, the other is below the threshold.
    t_dictionary *saved = json("{\"name\": \"house\", \"default\": {\"bgcolor\": [0, 0, 1, 1],"
                               "\"textcolor\": [0.0004, 0, 0, 1]}}");
    ASSERT_EQ(style_mergetopatcher(patcher_, saved, &conflict), 0);
    EXPECT_EQ(conflict, 1);
    // The style is chosen before the differences are applied, because choosing a style returns the
    // box's attributes to inherited and would wipe out the local values.
    object_attr_setsym(box_, gensym("style"), gensym("house"));
    ASSERT_EQ(style_applydifferences(patcher_, box_, gensym("house"), saved), 0);
    // The box keeps the patcher's "house" and gets the differing colour as a local value on top,
    // so other boxes that use "house" are not affected.
    EXPECT_EQ(object_attr_getsym(box_, gensym("style")), gensym("house"));
    EXPECT_EQ(attr_doubles(box_, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgcolor")), 0);
    // Within a thousandth: the same colour, still inherited.
    EXPECT_EQ(object_attr_getinherited(box_, gensym("textcolor")), 1);
    // The temporary style is gone again.
    long n = 0;
    t_symbol **names = nullptr;
    style_getnames(patcher_, &n, &names);
    EXPECT_EQ(n, 1);
    if (names)
        sysmem_freeptr(names);
}

TEST_F(StyleLibrary, LibraryFilesAreSavedAndDeletedOnlyInTheUsersFolder)
{
    // This style is not put in the library; saving writes the file only. It stays a separate
    // object to compare with the one loaded from that file, and the test frees it at the end.
    t_style *s = style_fromdictionary(json(style_json("keeper", "bgcolor", "[1, 0, 0, 1]")));
    ASSERT_EQ(style_savelibraryfile(s), 0);
    int16_t user = style_prefslibrarypath();
    EXPECT_TRUE(path_exists(user, "keeper.kivstyle"));
    // A count of 1 requires that the user's folder holds no other style file, which is why tests
    // that write there have to clean up after themselves.
    EXPECT_EQ(style_loadstylesfromfolder(user, 0, 0), 1);
    EXPECT_TRUE(style_equal(s, library_style("keeper")));
    // Removing a library style with its file deletes the file.
    EXPECT_EQ(style_remove(nullptr, gensym("keeper"), 1), 0);
    EXPECT_EQ(library_style("keeper"), nullptr);
    EXPECT_FALSE(path_exists(user, "keeper.kivstyle"));
    console_rows();
    // The file is already gone, so a second attempt must fail and say so in one error line.
    EXPECT_NE(style_removelibraryfile(gensym("keeper")), 0);
    std::vector<std::string> errors = console_texts(1);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with a start position of 0 can match only at the beginning, so this tests that the
    // line starts with "error ". The code between that and the style's name is left unchecked.
    EXPECT_EQ(errors[0].rfind("error ", 0), 0u);
    EXPECT_NE(errors[0].find(" deleting style keeper"), std::string::npos);
    // These names are refused with -2 before they are used as a file name: one has a path in it,
    // one is empty and one names the parent folder.
    for (const char *bad : {"../escape", "", ".."})
        EXPECT_EQ(style_removelibraryfile(gensym(bad)), -2) << bad;
    object_free(&s->ob);
}

TEST_F(StyleLibrary, StylesMoveOutOfTheOlderLocation)
{
    // The product folder is made only by the editions that may make it.
    g_kiv_target_flags |= KIV_EDITION_AUTHORING;
    int16_t product = path_appsupport_kivfolder();
    ASSERT_NE(product, 0);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(product, "", abs), 0);
    const std::string kiv = std::string(abs) + "/Packages/Kiv", old = kiv + "/styles";
    const std::string dest = fresh_folder("moved-styles");
    std::filesystem::create_directories(old);
    write_file(old + "/old.kivstyle", style_json("old", "bgcolor", "[1, 0, 0, 1]"));
    // The same file name exists in both places with different contents, so the checks can tell
    // which copy ended up where.
    write_file(old + "/both.kivstyle", "the older copy");
    write_file(dest + "/both.kivstyle", "the user's copy");
    style_fixup(folder_id(dest));
    EXPECT_TRUE(std::filesystem::exists(dest + "/old.kivstyle"));
    EXPECT_FALSE(std::filesystem::exists(old + "/old.kivstyle"));
    // A name the user already has is not overwritten, so nothing is lost.
    EXPECT_EQ(kivtest::read_file(dest + "/both.kivstyle"), "the user's copy");
    EXPECT_EQ(kivtest::read_file(old + "/both.kivstyle"), "the older copy");
    std::filesystem::remove(old + "/both.kivstyle");
    style_fixup(folder_id(dest));
    // With the leftover file removed, the second run finds the old folder empty and deletes it
    // together with the folder above it. "Packages" stays, as it may hold other things.
    EXPECT_FALSE(std::filesystem::exists(kiv));
    EXPECT_TRUE(std::filesystem::exists(std::string(abs) + "/Packages"));
}

} // namespace
