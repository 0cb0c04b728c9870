// The collections category's owner: no tab at all without collections, a
// tab per collection, a file list's rows filtered by the search text
// (prefix for short texts, inside for longer ones, case ignored), and the
// details naming the file's kind.
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_folder.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Widens the number to pointer size before the cast, so that a tab index can be passed where
// object_method takes a pointer: L(5) carries the value 5 in the pointer's bits and points at
// nothing.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// Drives the owner through its messages alone. The order matters: write the collections, look the
// owner up, send finalize, and then ask for tabs and rows.
class CollectionsOwner : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Called for its effect, with the result dropped: the scratch tree is there before the
        // classes are initialised and before a test writes under its root.
        kivtest::scratch();
        collection_initclass();
        unibrowser_search_initclass();
        browsercategories_initclass();
    }
    t_object *owner()
    {
        // Gives each call a new second name, c1, then c2, so that a test does not get an owner
        // that an earlier test has already finalized.
        static int s_n = 0;
        return categoryowner_lookup(gensym("browsecollections"),
                                    gensym(("c" + std::to_string(++s_n)).c_str()));
    }
    static long tab_count(t_object *o)
    {
        t_dictionary *tabs = nullptr;
        object_method(o, gensym("filtertab"), &tabs);
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(tabs, gensym("tabs"), &ac, &av);
        object_free(tabs);
        return ac;
    }
    static std::vector<std::string> rows(t_object *o, long tab, const char *text)
    {
        t_dictionary *extra = nullptr;
        object_method(o, gensym("ouc_dictionary"), L(tab), L(0), &extra);
        // Starts as a non-null dummy, so the check for null below passes only if the owner itself
        // wrote null; starting from null would also pass with an untouched pointer.
        char *sql = reinterpret_cast<char *>(1);
        object_method(o, gensym("query"), gensym(text), extra, &sql);
        EXPECT_EQ(sql, nullptr); // the owner makes its rows itself
        object_free(extra);
        long count = 0, fields = 0;
        object_method(o, gensym("results"), &count, &fields);
        EXPECT_EQ(fields, 2);
        // Called through a typed pointer, so the index goes as a long and the record as a char **
        // array.
        auto nth = reinterpret_cast<void (*)(t_object *, long, char **)>(
            reinterpret_cast<void (*)()>(object_getmethod(o, gensym("nthresult"))));
        std::vector<std::string> out;
        for (long i = 0; i < count; i++) {
            // Two slots, matching the field count checked above; the file name in slot 0 is copied
            // into a string at once.
            char *record[2] = {};
            nth(o, i, record);
            out.emplace_back(record[0]);
        }
        return out;
    }
};

TEST_F(CollectionsOwner, NoCollectionsNoTabs)
{
    t_object *o = owner();
    object_method(o, gensym("finalize"));
    EXPECT_EQ(tab_count(o), 0);
    EXPECT_TRUE(rows(o, 0, "").empty());
}

TEST_F(CollectionsOwner, FileListRowsBySearchText)
{
    const std::string user =
        kivtest::scratch().root() + "/Documents/" + path_userkivfoldername() + "/collections";
    std::filesystem::create_directories(user);
    std::vector<t_atom> av(3);
    atom_setsym(&av[0], gensym("Drums.wav"));
    atom_setsym(&av[1], gensym("kick drum.aif"));
    atom_setsym(&av[2], gensym("bass.wav"));
    t_object *c = collection_new(gensym("Beats"), COLLECTION_FILELIST, 3, av.data());
    collection_write(c, collection_userfolder(0));
    object_free(c);

    t_object *o = owner();
    object_method(o, gensym("finalize"));
    ASSERT_EQ(tab_count(o), 1);
    using V = std::vector<std::string>;
    // The rows keep the order in which the collection lists its files, not the alphabetical one.
    EXPECT_EQ(rows(o, 0, ""), (V{"Drums.wav", "kick drum.aif", "bass.wav"}));
    // "kick drum.aif" also contains "dr", but not at its start, so it is left out.
    EXPECT_EQ(rows(o, 0, "dr"), (V{"Drums.wav"}));                   // two characters: the start only
    EXPECT_EQ(rows(o, 0, "DRU"), (V{"Drums.wav", "kick drum.aif"})); // three: inside too, case ignored
    EXPECT_TRUE(rows(o, 5, "").empty());                             // no such tab

    t_dictionary *result = dictionary_new();
    dictionary_appendsym(result, gensym("filename"), gensym("bass.wav"));
    char *text = nullptr, mustfree = 1;
    object_method(o, gensym("makedetails"), result, &text, &mustfree);
    // The expected text takes the kind from the owner's own attribute, so the test does not depend
    // on its wording.
    t_symbol *kind = object_attr_getsym(o, gensym("kind"));
    ASSERT_TRUE(kind);
    EXPECT_EQ(std::string(text), "<b>bass.wav</b><br />" + std::string(kind->name));
    object_free(result);
    // The scratch tree is shared, so a folder left here would give NoCollectionsNoTabs a tab if it
    // ran afterwards.
    std::filesystem::remove_all(user);
}

} // namespace
