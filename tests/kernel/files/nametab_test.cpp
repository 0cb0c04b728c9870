/*
 * Checks the table that links object names to files, help names and help categories. The helpers
 * objectfile and category build the same atom lists that a declaring message carries, and the
 * tests read the table back through its lookups. The table is global and is not emptied between
 * tests, so the tests use names of their own, and a test that shares the probe class allows for
 * entries made earlier. Name arrays returned by a lookup are freed by the test.
 */
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// Atom order: object, file, help name, flags. An empty help string counts as no help name.
void objectfile(const char *object, const char *file, const char *help, long flags)
{
    t_atom a[4];
    atom_setsym(a, gensym(object));
    atom_setsym(a + 1, gensym(file));
    atom_setsym(a + 2, gensym(help));
    atom_setlong(a + 3, flags);
    nametab_objectfile(nullptr, gensym("objectfile"), 4, a);
}

// Without an item the message has two atoms, as when a class or a word is put into a category.
// With one it has three: category, help file and item.
void category(const char *selector, const char *key, const char *value, const char *item = nullptr)
{
    t_atom a[3];
    atom_setsym(a, gensym(key));
    atom_setsym(a + 1, gensym(value));
    if (item)
        atom_setsym(a + 2, gensym(item));
    nametab_helpcategory(nullptr, gensym(selector), item ? 3 : 2, a);
}

// Copies the texts, so the result stays usable after the array is freed.
std::vector<std::string> names_of(t_symbol **names, long count)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(names[i]->name);
    return out;
}

TEST(Nametab, DeclaredObjectGivesItsFileHelpNameAndCount)
{
    objectfile("ntab_a", "ntab_file", "", 0);
    char text[512];
    EXPECT_EQ(nametab_filename(text, gensym("ntab_a")), 1);
    EXPECT_STREQ(text, "ntab_file");
    EXPECT_EQ(nametab_helpname(text, gensym("ntab_a")), 1);
    // No help name was declared, so the file's name is used in its place.
    EXPECT_STREQ(text, "ntab_file");
    // One declared object gives 2, while an unknown file gives 1 in the next test.
    EXPECT_EQ(nametab_objectcount("ntab_file.kvo"), 2);
    t_symbol *object = nullptr;
    EXPECT_EQ(nametab_objectname("ntab_file.kvo", &object), 1);
    EXPECT_EQ(object, gensym("ntab_a"));
    // The fallback works in one direction: ntab_file serves as the help name, but looking it up as
    // one finds nothing.
    EXPECT_EQ(nametab_filename_for_helpname(gensym("ntab_file")), nullptr); // declared empty
}

TEST(Nametab, UndeclaredNamesFallBack)
{
    // Filled beforehand to show that a failed lookup still writes the buffer: the asked name for a
    // file, empty text for help.
    char text[512] = "x";
    EXPECT_EQ(nametab_filename(text, gensym("ntab_nothing")), 0);
    EXPECT_STREQ(text, "ntab_nothing");
    EXPECT_EQ(nametab_helpname(text, gensym("ntab_nothing")), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(nametab_helptab(gensym("ntab_nothing")), 0);
    EXPECT_EQ(nametab_objectcount("ntab_nofile.kvo"), 1);
    t_symbol *object = nullptr;
    EXPECT_EQ(nametab_objectname("ntab_nofile.kvo", &object), 0);
    // Without a declaration the object name is the file name less its suffix, though the call
    // returns 0.
    EXPECT_EQ(object, gensym("ntab_nofile"));
    EXPECT_EQ(nametab_oblist("ntab_nofile", nullptr), nullptr);
}

TEST(Nametab, LaterDeclarationWinsWhileTheOldFileKeepsItsEntry)
{
    objectfile("ntab_moved", "ntab_old", "ntab_moved_help", 7);
    objectfile("ntab_moved", "ntab_new", "", 3);
    char text[512];
    nametab_filename(text, gensym("ntab_moved"));
    EXPECT_STREQ(text, "ntab_new");
    // The flags are those of the second declaration, 3 and not 7.
    EXPECT_EQ(nametab_helptab(gensym("ntab_moved")), 3);
    // The old file still counts its object, and the help name given first still leads to that
    // file.
    EXPECT_EQ(nametab_objectcount("ntab_old"), 2);
    EXPECT_EQ(nametab_filename_for_helpname(gensym("ntab_moved_help")), gensym("ntab_old"));
}

TEST(Nametab, MatchesNeedTwoCharacters)
{
    objectfile("zqmatch_one", "zq_file", "", 0);
    objectfile("zqmatch_two", "zq_file", "", 0);
    objectfile("other_zqm", "zq_file", "", 0);
    long count = -5;
    // Count and pointer start with odd values, so the checks can tell "left untouched" from "set
    // to zero or null".
    t_symbol **names = reinterpret_cast<t_symbol **>(&count);
    nametab_getmatches("z", &count, &names, 1);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(names, reinterpret_cast<t_symbol **>(&count));

    // With 1 as the last argument a name must begin with the text, so other_zqm is left out. With
    // 0 the text may stand anywhere, which gives 3 names for "zqm".
    nametab_getmatches("zq", &count, &names, 1);
    std::vector<std::string> got = names_of(names, count);
    // Sorted because the test does not depend on the order of the matches.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"zqmatch_one", "zqmatch_two"}));
    sysmem_freeptr(names);

    nametab_getmatches("zqm", &count, &names, 0);
    EXPECT_EQ(count, 3);
    sysmem_freeptr(names);
    nametab_getmatches("no-such-text", &count, &names, 0);
    EXPECT_EQ(count, 0);
    // No match does write both results, unlike a text that is too short, and there is no array to
    // free.
    EXPECT_EQ(names, nullptr);
}

struct t_probe {
    t_object ob;
};

t_kivclass *probe_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("ntab_probe", as_method(+[]() -> void * {
                          return object_alloc(class_findbyname(gensym("nobox"), gensym("ntab_probe")));
                      }),
                      nullptr, sizeof(t_probe), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Nametab, GeneralHelpComesInCategoryOrder)
{
    // The class gets two categories of two entries each; the result must run through the first
    // before the second.
    category("classnamehelpcategory", "ntab_probe", "ntab_cat1");
    category("classnamehelpcategory", "ntab_probe", "ntab_cat2");
    category("categoryhelp", "ntab_cat1", "f1", "i1");
    category("categoryhelp", "ntab_cat1", "f2", "i2");
    category("categoryhelp", "ntab_cat2", "f3", "i3");
    category("categoryhelp", "ntab_cat2", "f4", "i4");
    auto *box = static_cast<t_object *>(object_alloc(probe_class()));
    long count = 0;
    t_symbol **files = nullptr, **items = nullptr;
    nametab_generalhelpforbox(box, &count, &files, &items);
    EXPECT_EQ(names_of(files, count), (std::vector<std::string>{"f1", "f2", "f3", "f4"}));
    // The two arrays run in parallel: items[i] belongs to files[i].
    EXPECT_EQ(names_of(items, count), (std::vector<std::string>{"i1", "i2", "i3", "i4"}));
    sysmem_freeptr(files);
    sysmem_freeptr(items);

    t_linklist *fl = linklist_new(), *il = linklist_new();
    // The entries are shared symbols and not objects of the list, so the lists are marked as
    // holding plain data before they are filled.
    linklist_flags(fl, CONTAINER_FLAG_DATA);
    linklist_flags(il, CONTAINER_FLAG_DATA);
    nametab_entriesforcategory(gensym("ntab_cat2"), fl, il);
    // An unknown category adds nothing, so the size stays at the 2 entries of ntab_cat2.
    nametab_entriesforcategory(gensym("ntab_unknown"), fl, il);
    EXPECT_EQ(linklist_getsize(fl), 2);
    EXPECT_EQ(linklist_getindex(il, 1), gensym("i4"));
    object_free(fl);
    object_free(il);
    object_free(box);
}

TEST(Nametab, NamedDefinitionsAddTheSameMappings)
{
    // The direct calls take symbols where the helpers above send messages.
    nametab_defineclassnamehelpcategory(gensym("ntab_named"), gensym("ntab_catN"));
    nametab_definehelpnameforcategory(gensym("ntab_catN"), gensym("fN"), gensym("iN"));
    nametab_definetexthelpcategory(gensym("ntab_text"), gensym("ntab_catN"));
    nametab_definetaghelpcategory(gensym("ntab_tag"), gensym("ntab_catN"));
    nametab_definegeneralhelpcategory(gensym("ntab_general"), gensym("ntab_catN"));
    nametab_definehelpnameforcategory(gensym("ntab_catN"), nullptr, gensym("iX")); // no file: refused
    t_linklist *fl = linklist_new(), *il = linklist_new();
    linklist_flags(fl, CONTAINER_FLAG_DATA);
    linklist_flags(il, CONTAINER_FLAG_DATA);
    nametab_entriesforcategory(gensym("ntab_catN"), fl, il);
    // One entry in each list: the refused call must not leave an item without its file.
    ASSERT_EQ(linklist_getsize(fl), 1);
    EXPECT_EQ(linklist_getindex(fl, 0), gensym("fN"));
    EXPECT_EQ(linklist_getindex(il, 0), gensym("iN"));
    object_free(fl);
    object_free(il);
}

// An object box whose text field answers its text: its first word's
// categories contribute.
const char *s_box_text = "ntab_word 100\tmore";
// Set before the service table is in use, because the table's function returns it and can't
// capture a local.
t_object *s_field = nullptr;

TEST(Nametab, FirstWordOfAnObjectBoxContributes)
{
    static t_kivclass *fc = [] {
        t_kivclass *k = class_new("ntab_field", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        // Hands out a pointer to s_box_text itself and its length without the closing zero, so the
        // caller must not free it.
        class_addmethod(k, as_method(+[](t_object *, char **text, long *size) -> long {
                            *text = const_cast<char *>(s_box_text);
                            *size = (long)strlen(s_box_text);
                            return 0;
                        }),
                        "gettextptr", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    s_field = static_cast<t_object *>(object_alloc(fc));
    // The first entry answers 1 for any object, and the third hands out the text field, whose
    // "gettextptr" gives the text.
    static const t_patcher_services fake = {+[](t_object *) -> long { return 1; },
                                            nullptr,
                                            +[](t_object *) -> t_object * { return s_field; },
                                            nullptr,
                                            nullptr,
                                            nullptr};
    patcher_services_set(&fake);
    // The first word of the text ends at the space, so ntab_word is the key and "100" and "more"
    // play no part.
    category("texthelpcategory", "ntab_word", "ntab_wordcat");
    category("categoryhelp", "ntab_wordcat", "wordhelp", "worditem");
    auto *box = static_cast<t_object *>(object_alloc(probe_class()));
    long count = 0;
    t_symbol **files = nullptr;
    // The items are not wanted, and null is accepted for them.
    nametab_generalhelpforbox(box, &count, &files, nullptr);
    patcher_services_set(nullptr);
    std::vector<std::string> got = names_of(files, count);
    // Looked for among the results, not compared as a whole, because the box is of the probe class
    // and can bring entries from categories declared earlier.
    EXPECT_NE(std::find(got.begin(), got.end(), "wordhelp"), got.end());
    sysmem_freeptr(files);
    object_free(box);
    object_free(s_field);
}

} // namespace
