// Collections from a list file and from the user's folder (names, lookup by
// full name, contents, membership, writing, renaming and deleting with the
// manager's notifications), and the search execution around them: where a
// collection is looked up, its condition, the default filters, recent files
// and the object of the day.
#include "browser/search/search_internal.h"
#include "browser/search/searchlang.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_db.h"
#include "kiv_folder.h"
#include "kiv_linklist.h"
#include "kiv_string.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::fresh_folder;
using kivtest::write_file;

// The added slash makes the whole of p read as a folder, instead of its last part as a file name.
// The id starts at 0, and the list test asserts that it is no longer 0 before using it.
int16_t folder_id(const std::string &p)
{
    int16_t id = 0;
    char name[MAX_PATH_CHARS];
    path_frompathname((p + "/").c_str(), &id, name);
    return id;
}

// Copies the names into strings, so the result stays valid after the caller frees the array. With
// n at 0 the array is not touched.
std::vector<std::string> names_of(long n, t_symbol **names)
{
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.emplace_back(names[i]->name);
    return out;
}

// Hears the collection manager.
struct t_listener {
    // First in the struct, so that a pointer to the listener is also a pointer to its object
    // header.
    t_object ob;
};
// One entry per notification, in order of arrival, as "message name". It is global because the
// listener holds no state of its own; SetUp empties it before each test.
std::vector<std::string> g_heard;

// Reads data as a symbol without checking, so the listener may only be attached to a sender whose
// notifications carry a name there.
void listener_notify(t_listener *, t_symbol *, t_symbol *msg, void *, void *data)
{
    g_heard.push_back(std::string(msg->name) + " " + static_cast<t_symbol *>(data)->name);
}

t_object *listener()
{
    // The initialiser runs on the first call only, so the class is registered once and later calls
    // return the same object. It is never freed, and a test that attaches it has to detach it
    // again.
    static t_object *s_x = [] {
        t_kivclass *c = class_new("colllistener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(c, as_method(listener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return static_cast<t_object *>(object_alloc(c));
    }();
    return s_x;
}

// Two levels on purpose: a container holding two file lists, and a query beside it at the top. The
// apostrophe in "it's.kivpat" shows that a quote in a file name comes through unchanged.
const char *const k_list = R"({"collections": [
  {"name": "Set", "type": "container", "contents": [
      {"name": "A", "type": "filelist", "contents": ["a.wav"]},
      {"name": "B", "type": "filelist", "contents": ["b.wav", "it's.kivpat"]}]},
  {"name": "Q", "type": "query", "contents": ["kind:audio"]}
]})";

// Every test starts without a collections folder and with nothing heard. A test that needs the
// folder calls make_user first; NoneAnywhere relies on its absence.
class Collections : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        collection_initclass();
        unibrowser_search_initclass();
    }
    void SetUp() override
    {
        user = kivtest::scratch().root() + "/Documents/" + path_userkivfoldername() + "/collections";
        // Clearing at the start rather than the end means a test that stopped halfway cannot leave
        // files for the next one. A folder that does not exist is no error for remove_all.
        fs::remove_all(user);
        g_heard.clear();
    }
    // The user's collections folder, made.
    int16_t make_user()
    {
        // The folder is made before its id is asked for, since the id has to stand for a folder on
        // disk.
        fs::create_directories(user);
        return collection_userfolder(0);
    }
    std::string user;
};

TEST_F(Collections, ListFileNamesContainersByTheirMembers)
{
    const std::string dir = fresh_folder("lists");
    write_file(dir + "/list.json", k_list);
    const int16_t id = folder_id(dir);
    ASSERT_NE(id, 0);
    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(collection_getnamesinvol("list.json", id, &n, &names), 0);
    // Four named entries above the files give three names: "Set" only serves as the prefix of its
    // members, while "Q" at the top level keeps its plain name.
    EXPECT_EQ(names_of(n, names), (std::vector<std::string>{"Set/A", "Set/B", "Q"}));
    // The array is the caller's to free; the symbols in it are not, as the symbol table keeps
    // them.
    sysmem_freeptr(names);

    t_object *b = collection_getnamedinvol("list.json", id, "Set/B");
    ASSERT_TRUE(b);
    // The full name serves the lookup only; the object found knows itself as "B", without the
    // container's prefix.
    EXPECT_EQ(static_cast<t_symbol *>(object_method(b, gensym("getname"))), gensym("B"));
    t_dictionary *members = nullptr;
    collection_maketestdictionary(b, &members);
    // Each member becomes a key, in the order of the file.
    EXPECT_EQ(dictionary_keys_in_order(members), (std::vector<std::string>{"b.wav", "it's.kivpat"}));
    object_free(members);
    object_free(b);
    // The lookup agrees with the list of names: a container cannot be found by its own name.
    EXPECT_EQ(collection_getnamedinvol("list.json", id, "Set"), nullptr);

    // A container has no members and is never copied or written.
    t_object *list = nullptr;
    ASSERT_EQ(collectionlist_read("list.json", id, &list), 0);
    // Index 0 reaches the container that the lookup by name refuses. The object stays with the
    // list, so only the list is freed below.
    t_object *set =
        static_cast<t_object *>(object_method(list, gensym("getindex"), reinterpret_cast<void *>(0)));
    ASSERT_TRUE(set);
    EXPECT_EQ(static_cast<t_symbol *>(object_method(set, gensym("gettype"))), gensym("container"));
    collection_maketestdictionary(set, &members);
    // Even for a container a dictionary is made, an empty one, and the caller has to free it.
    EXPECT_EQ(dictionary_getentrycount(members), 0);
    object_free(members);
    EXPECT_EQ(object_method(set, gensym("object_clone")), nullptr);
    object_free(list);
}

TEST_F(Collections, ContentsKeepOnlyWhatTheKindTakes)
{
    // A small sub-collection with a name, a type and empty contents. The second atom points at it,
    // so it must outlive both collection_new calls that take the atoms and is freed last.
    t_dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, gensym("name"), gensym("Inner"));
    dictionary_appendsym(inner, gensym("type"), gensym("filelist"));
    dictionary_appendatoms(inner, gensym("contents"), 0, nullptr);
    t_atom av[2];
    atom_setsym(av, gensym("x.wav"));
    atom_setobj(av + 1, inner);

    // The same two atoms, a file name and a dictionary, go to both kinds: the file list keeps one
    // of them, the container keeps two.
    t_object *files = collection_new(gensym("F"), COLLECTION_FILELIST, 2, av);
    auto *contents = static_cast<t_atomarray *>(object_method(files, gensym("getcontents")));
    EXPECT_EQ(atomarray_getsize(contents), 1); // the dictionary is dropped
    // The array from getcontents is released separately from the collection it came from.
    object_free(contents);
    object_free(files);

    t_object *box = collection_new(gensym("C"), COLLECTION_CONTAINER, 2, av);
    t_object *list = nullptr;
    long ac = 0;
    t_atom *items = nullptr;
    contents = static_cast<t_atomarray *>(object_method(box, gensym("getcontents")));
    atomarray_getatoms(contents, &ac, &items);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(object_classname(atom_getobj(items + 1)), gensym("dictionary")); // the sub-collection's form
    object_free(contents);
    object_free(box);
    (void)list;

    t_object *empty = collection_new(gensym("E"), COLLECTION_QUERY, 0, nullptr);
    t_dictionary *d = collection_todictionary(empty);
    // The "contents" key is written even when there is nothing in it, and the three keys keep this
    // order.
    EXPECT_EQ(dictionary_keys_in_order(d), (std::vector<std::string>{"name", "type", "contents"}));
    object_free(d);
    object_free(empty);
    // An empty name yields no object at all, so a caller must check for null.
    EXPECT_EQ(collection_new(gensym(""), COLLECTION_QUERY, 0, nullptr), nullptr);
    object_free(inner);
}

// The two calls report emptiness differently. The one for names fails with -1 and leaves the
// pointer null; the one for the collections succeeds and hands out an empty array that still has
// to be freed.
TEST_F(Collections, NoneAnywhere)
{
    t_atomarray *names = nullptr;
    EXPECT_EQ(collection_getallnames(&names, 7), -1);
    EXPECT_EQ(names, nullptr);
    t_atomarray *all = nullptr;
    EXPECT_EQ(collection_getall(&all, 7), 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(atomarray_getsize(all), 0);
    object_free(all);
    EXPECT_EQ(collection_deletenamed("Nothing"), -1);
    EXPECT_EQ(collection_renamenamed("Nothing", "Else"), -1);
}

TEST_F(Collections, UserFilesWriteRenameAndDelete)
{
    const int16_t folder = make_user();
    ASSERT_NE(folder, 0);
    // Attached before the first write, so that this write is heard as well. The manager is found
    // through the object bound to its symbol.
    object_attach_byptr_register(listener(), gensym("##collectionmanager##")->thing, gensym("nobox"));
    t_atom av[1];
    atom_setsym(av, gensym("loop.wav"));
    t_object *fav = collection_new(gensym("Favorites"), COLLECTION_FILELIST, 1, av);
    EXPECT_EQ(collection_write(fav, folder), 0);
    object_free(fav);
    // A name containing ".kivcoll" whose type is not a collection's is not one.
    write_file(user + "/old.kivcoll.bak", "{}");

    t_atomarray *names = nullptr;
    ASSERT_EQ(collection_getallnames(&names, COLLECTION_SOURCE_USER), 0);
    long ac = 0;
    t_atom *av2 = nullptr;
    atomarray_getatoms(names, &ac, &av2);
    // The folder holds two files by now, but only the one ending in ".kivcoll" counts.
    ASSERT_EQ(ac, 1);
    EXPECT_STREQ(atom_getsym(av2)->name, "Favorites");
    object_free(names);

    // Writing the new file and then deleting the old one would destroy the collection here, since
    // both are the same file. It must stay on disk, and no "delete" may be sent.
    EXPECT_EQ(collection_renamenamed("Favorites", "Favorites"), 0); // survives its own name
    EXPECT_TRUE(fs::exists(user + "/Favorites.kivcoll"));
    // The notifications checked at the end put "modified Best" before "delete Favorites": the new
    // name is announced before the old one is reported gone.
    EXPECT_EQ(collection_renamenamed("Favorites", "Best"), 0);
    EXPECT_FALSE(fs::exists(user + "/Favorites.kivcoll"));
    // The sources are flags and can be combined with |; the collection is found although it exists
    // only in the user's folder.
    t_object *best =
        collection_findnamed(gensym("Best"), COLLECTION_SOURCE_USER | COLLECTION_SOURCE_PACKAGES);
    ASSERT_TRUE(best);
    object_free(best);

    // Names that would leave the folder are refused, and nothing is written.
    t_object *evil = collection_new(gensym("../../evil"), COLLECTION_FILELIST, 1, av);
    EXPECT_EQ(collection_write(evil, folder), -1);
    object_free(evil);
    // From the collections folder, "../../evil" would lead two levels up, which is just where this
    // looks.
    EXPECT_FALSE(fs::exists(fs::path(user).parent_path().parent_path() / "evil.kivcoll"));
    EXPECT_EQ(collection_deletenamed("../Best"), -1);
    EXPECT_EQ(collection_renamenamed("Best", "a/b"), -1);
    // The refused delete and the refused rename have both left the file in place.
    EXPECT_TRUE(fs::exists(user + "/Best.kivcoll"));

    EXPECT_EQ(collection_deletenamed("Best"), 0);
    // The listener outlives the test, so without this it would go on recording what later tests
    // do.
    object_detach_byptr(listener(), gensym("##collectionmanager##")->thing);
    // In order: the write, the rename to the same name, the rename to "Best" with its two
    // messages, and the delete. The refused calls and the reads add nothing.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"modified Favorites", "modified Favorites", "modified Best",
                                                 "delete Favorites", "delete Best"}));
}

// ---------------------------------------------------------------- search execution

std::string full_query(const char *text, std::vector<std::string> *values = nullptr)
{
    // Turns a failed build into an empty string, so callers need only compare the text. The
    // optimized form is thrown away, and the parameters are handed over only when the caller asks
    // for them.
    std::string sql, optimized;
    std::vector<std::string> params;
    t_dictionary *e = dictionary_new();
    if (unibrowser_search_buildquery(text, sql, params, optimized, e) != 0)
        sql.clear();
    object_free(e);
    if (values)
        *values = params;
    return sql;
}

TEST_F(Collections, SearchLooksCollectionsUpInItsPlaces)
{
    const int16_t folder = make_user();
    t_atom av[2];
    atom_setsym(av, gensym("a.kivpat"));
    atom_setsym(av + 1, gensym("it's.kivpat"));
    t_object *fav = collection_new(gensym("Favorites"), COLLECTION_FILELIST, 2, av);
    collection_write(fav, folder);
    object_free(fav);

    using V = std::vector<std::string>;
    t_unibrowser_queryinfo q(nullptr, false);
    // The suffix after "@" limits the lookup to one place. The file names go into q.params, one
    // for each question mark, so the apostrophe in "it's.kivpat" needs no doubling.
    EXPECT_EQ(unibrowser_search_collection_contents_to_string("Favorites@user", q), " (_filename IN (?,?)) ");
    EXPECT_EQ(q.params, (V{"a.kivpat", "it's.kivpat"}));
    // Reports the places of the latest lookup, so it has to be asked before the next one is made.
    EXPECT_EQ(unibrowser_search_collection_places(), V{"user"});
    q.params.clear();
    // The single quotes around the name are not part of it, and without a suffix the user's
    // collection is found too.
    EXPECT_EQ(unibrowser_search_collection_contents_to_string("'Favorites'", q), " (_filename IN (?,?)) ");
    // An empty text means that no collection was found. This differs from a list without entries,
    // which still gives a condition, as the recent files do in SearchDefaultFilters.
    EXPECT_EQ(unibrowser_search_collection_contents_to_string("Missing", q), "");
    // A name without a suffix that is found nowhere has been tried in both places, the user's
    // first.
    EXPECT_EQ(unibrowser_search_collection_places(), (V{"user", "factory"}));
    EXPECT_EQ(unibrowser_search_collection_contents_to_string("Favorites@verdalune", q), "");
    EXPECT_EQ(unibrowser_search_collection_places(), V{"factory"});

    // In a search: the collection sets the factory flag, so no content filter.
    V values;
    const std::string sql = full_query("collection:\"Favorites\"", &values);
    // The spaces belong to the expected text: the condition brings its own leading and trailing
    // blank, hence the two after AND.
    EXPECT_NE(sql.find("AND  (_filename IN (?,?)) "), std::string::npos) << sql;
    EXPECT_EQ(sql.find("_path NOT LIKE"), std::string::npos);
    EXPECT_EQ(sql.find("_kind NOT IN ('reffile'"), std::string::npos);
    // The values come in the order of the collection, which is the order of the question marks.
    EXPECT_EQ(values, (V{"a.kivpat", "it's.kivpat"}));
}

TEST_F(Collections, SearchDefaultFilters)
{
    // Must match the built query to the character, blanks included, because the cases below search
    // for it as a whole.
    const std::string doc = " (_kind NOT IN ('reffile', 'tutorial', 'vignette')) AND ";
    const std::string factory = unibrowser_search_factory_query();
    // The percent signs are doubled as in a printf-style format, where %% yields a single one.
    EXPECT_EQ(factory.find(" (_path NOT LIKE 'VLU:/%%' AND _path NOT LIKE './%%'"), 0u);
    // Each flag tells whether that default filter is expected. Plain words keep both, "kind:"
    // drops the one on documentation kinds, "path:" the one on factory paths, and "lastadded:"
    // both.
    const struct {
        const char *text;
        bool docs, factory;
    } k_cases[] = {
        {"drums", true, true},
        {"kind:audio drums", false, true},
        {"path:loops", true, false},
        {"lastadded:3", false, false},
    };
    for (const auto &c : k_cases) {
        const std::string sql = full_query(c.text);
        // Position 0 means the query begins with this text; a text that is absent gives npos and
        // fails the check.
        EXPECT_EQ(sql.find("SELECT DISTINCT _filename, _kind, _type"), 0u) << c.text;
        EXPECT_EQ(sql.find(doc) != std::string::npos, c.docs) << c.text;
        EXPECT_EQ(sql.find("AND" + factory) != std::string::npos, c.factory) << c.text;
    }
    // A search of blanks alone gives no query, not one that would match everything.
    EXPECT_EQ(full_query("   "), "");
    // With no recent file the list is empty but valid.
    EXPECT_NE(full_query("recent:true").find(" (_filename IN ()) "), std::string::npos);
    char *recent = unibrowser_search_recentfiles_to_string();
    ASSERT_TRUE(recent);
    EXPECT_STREQ(recent, "");
    // The text is allocated even when it is empty, so the caller frees it in either case.
    sysmem_freeptr(recent);

    // The facade answers nothing: no keys are added.
    t_dictionary *result = dictionary_new();
    EXPECT_EQ(unibrowser_search_dosearch("drums", result), -1);
    EXPECT_EQ(dictionary_getentrycount(result), 0);
    EXPECT_EQ(unibrowser_search_dosearch("", result), -1);
    object_free(result);
}

// Accepts any name, so the pick depends on the seed alone.
long every_name(const char *)
{
    return 1;
}
// Accepts one of the seven rows, so the pick has to pass over refused names until it meets this
// one.
long only_cycle(const char *name)
{
    return std::string(name) == "cycle~";
}
// Refuses every name, which would keep an unbounded search going forever.
long no_name(const char *)
{
    return 0;
}

TEST_F(Collections, ObjectOfTheDayIsFixedByTheDay)
{
    db_init();
    t_database *db = nullptr;
    ASSERT_EQ(db_open(gensym("ootd"), nullptr, &db), 0);
    db_query(db, nullptr, "CREATE TABLE t (_name TEXT, _desc TEXT)");
    for (const char *n : {"metro", "cycle~", "line", "pack", "zl", "counter", "gate"})
        db_query(db, nullptr, "INSERT INTO t VALUES ('%s', 'about %s')", n, n);
    t_db_result *rows = nullptr;
    ASSERT_EQ(db_query(db, &rows, "SELECT _name, _desc FROM t"), 0);
    // Runs one pick into a fresh dictionary and returns its name, or an empty string when no name
    // was stored. All picks share the same rows, so one pick must not use them up for the next.
    auto pick = [&](unsigned long seed, long (*has)(const char *)) {
        t_dictionary *d = dictionary_new();
        unibrowser_search_ootd_pick(rows, d, seed, has);
        t_symbol *name = nullptr;
        std::string out = dictionary_getsym(d, gensym("name"), &name) == 0 ? name->name : "";
        object_free(d);
        return out;
    };
    // A day has 86,400 seconds, so the seeds are whole days: number 20000 here and in the repeat,
    // which must give the same name, and 20001 for the two picks after it.
    const std::string today = pick(86400UL * 20000, every_name);
    EXPECT_FALSE(today.empty());
    EXPECT_EQ(pick(86400UL * 20000, every_name), today);
    EXPECT_EQ(pick(86400UL * 20001, only_cycle), "cycle~");
    EXPECT_EQ(pick(86400UL * 20001, no_name), ""); // bounded, no pick
    object_free(rows);
    db_close(&db);
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(unibrowser_search_ootd(d), -1);
    object_free(d);
    // The symbol holds the address of a function here, not an object, so both sides are compared
    // as plain pointers.
    EXPECT_EQ(reinterpret_cast<void *>(gensym("##unibrowser_search_ootd##")->thing),
              reinterpret_cast<void *>(&unibrowser_search_ootd));
}

} // namespace
