// The image and video owners: collection tabs from the base passes with and
// without the built-in content, their queries, no "lesson" among videos,
// display names losing only the last extension, and old tabs kept while
// the browser is open.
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

// Carries a number in a pointer's bits, for the pass and tab arguments sent through object_method.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

using Filter = void (*)(t_object *, long, long, char **, t_dictionary *, char **, char *, t_dictionary **,
                        t_symbol **);

// Follows one browser session: the base queries, their rows pass by pass, finalize, then tabs and
// searches, and at last close. The collections are state shared between owners, so both SetUp and
// TearDown have them read again.
class MediaOwners : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        collection_initclass();
        browsercategories_initclass();
    }
    void SetUp() override
    {
        user = kivtest::scratch().root() + "/Documents/" + path_userkivfoldername() + "/collections";
        std::filesystem::create_directories(user);
        write("Mine", {"mine.png", "clip.mov"});
        write("Shipped", {"logo.png"});
        // Comes after both files are written, so that the new reading finds them.
        categoryowner_reinitializecollections();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(user);
        // The folder goes first; in the other order the deleted collections could be read in once
        // more and reach the next test.
        categoryowner_reinitializecollections();
    }
    void write(const char *name, std::vector<const char *> files)
    {
        std::vector<t_atom> av(files.size());
        for (size_t i = 0; i < files.size(); i++)
            atom_setsym(&av[i], gensym(files[i]));
        t_object *c = collection_new(gensym(name), COLLECTION_FILELIST, long(av.size()), av.data());
        collection_write(c, collection_userfolder(0));
        object_free(c);
    }
    t_object *owner(const char *category)
    {
        // A new name for each call, m1, then m2, keeps an owner already scanned by one test out of
        // the next.
        static int s_n = 0;
        return categoryowner_lookup(gensym(category), gensym(("m" + std::to_string(++s_n)).c_str()));
    }
    static std::string basequery(t_object *o, long pass)
    {
        char *sql = nullptr;
        object_method(o, gensym("basequery"), L(pass), &sql);
        // Turns a null query into a visible text, so that "no query" can be compared like any
        // other answer and is not confused with an empty one.
        return sql ? sql : "<none>";
    }
    static void row(t_object *o, long pass, const char *file)
    {
        char *record[1] = {const_cast<char *>(file)};
        object_method(o, gensym("baseresult"), L(pass), L(0), L(1), record);
    }
    // The base scan: the user's own files in pass 0, all in pass 1.
    static void scan(t_object *o)
    {
        // "logo.png" appears in pass 1 only. "Shipped" contains nothing else, so its tab can come
        // only from the pass that includes the built-in content.
        row(o, 0, "mine.png");
        row(o, 0, "clip.mov");
        row(o, 1, "mine.png");
        row(o, 1, "logo.png");
        row(o, 1, "clip.mov");
        // Sent after the rows of both passes; from then on the owner has its tabs and asks for no
        // more base rows.
        object_method(o, gensym("finalize"));
    }
    static std::vector<std::string> tabs(t_object *o)
    {
        t_dictionary *d = nullptr;
        object_method(o, gensym("filtertab"), &d);
        std::vector<std::string> out;
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(d, gensym("tabs"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            t_symbol *label = nullptr;
            // Each tab is a dictionary of its own inside the array; its label is copied before the
            // outer dictionary is freed.
            dictionary_getsym(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym("label"), &label);
            out.emplace_back(label->name);
        }
        object_free(d);
        return out;
    }
    std::string user;
};

TEST_F(MediaOwners, CollectionTabsWithAndWithoutBuiltInContent)
{
    t_object *images = owner("browser_images");
    ASSERT_TRUE(images);
    // Pass 0 excludes the built-in path, pass 1 has no exclusion, and the missing query for pass 2
    // tells that there are no further passes.
    EXPECT_NE(basequery(images, 0).find("_path NOT LIKE 'VLU:/%%'"), std::string::npos);
    EXPECT_EQ(basequery(images, 1).find("NOT LIKE"), std::string::npos);
    EXPECT_EQ(basequery(images, 2), "<none>");
    scan(images);
    EXPECT_EQ(basequery(images, 0), "<none>"); // finalized
    // "All" always stands first here, so a collection's tab index is one higher than its place
    // among the collections.
    EXPECT_EQ(tabs(images), (std::vector<std::string>{"All", "Mine", "Shipped"}));
    char *sql = nullptr;
    object_method(images, gensym("query"), gensym("lo"), nullptr, &sql);
    ASSERT_TRUE(sql);
    // A text of two letters is matched at the start of the name only: 'lo%' has no percent sign in
    // front.
    EXPECT_NE(std::string(sql).find("AND _filename LIKE 'lo%' "), std::string::npos) << sql;

    t_dictionary *extra = nullptr;
    // Tab 2 is the third one, counted from 0 with "All", and therefore "Shipped".
    object_method(images, gensym("ouc_dictionary"), L(2), L(0), &extra);
    t_symbol *category = nullptr;
    dictionary_getsym(extra, gensym("category"), &category);
    EXPECT_EQ(category, gensym("Shipped"));
    object_free(extra);
    EXPECT_EQ(object_attr_getsym(images, gensym("results_classname")), gensym("photogrid"));
}

TEST_F(MediaOwners, VideoRowsResolveAndLeaveLessonsOut)
{
    t_object *videos = owner("browser_video");
    ASSERT_TRUE(videos);
    EXPECT_NE(basequery(videos, 0).find("_path NOT LIKE '%lesson%'"), std::string::npos);
    char *sql = nullptr;
    // The exclusion has to be in the search as well as in the base query, or lessons would show up
    // as soon as the rows are listed.
    object_method(videos, gensym("query"), gensym(""), nullptr, &sql);
    EXPECT_NE(std::string(sql).find("AND _path NOT LIKE '%lesson%' AND _status = '' ORDER BY _filename"),
              std::string::npos);

    // The filter needs a real file to resolve: this one exists, while "gone.mov" below does not
    // and is skipped.
    const std::string dir = kivtest::fresh_folder("clips");
    kivtest::write_file(dir + "/my.clip.v2.mov", "x");
    auto filter =
        reinterpret_cast<Filter>(reinterpret_cast<void (*)()>(object_getmethod(videos, gensym("filter"))));
    // Passes one row, file name and folder, through the filter and returns its skip flag. The name
    // and kind are read only for a row that is kept, since they may still be null for a skipped
    // one; the extra dictionary is freed in both cases.
    auto run = [&](const char *file, const std::string &folder, t_dictionary *extra, std::string *display) {
        char *record[2] = {const_cast<char *>(file), const_cast<char *>(folder.c_str())};
        char *name = nullptr, skip = 0;
        t_dictionary *meta = nullptr;
        t_symbol *kind = nullptr;
        filter(videos, 0, 2, record, extra, &name, &skip, &meta, &kind);
        if (!skip && display)
            *display = std::string(name) + "|" + kind->name;
        if (meta)
            object_free(meta);
        return skip;
    };
    std::string display;
    EXPECT_EQ(run("my.clip.v2.mov", dir, nullptr, &display), 0);
    EXPECT_EQ(display, "my.clip.v2|moviefile"); // only the last extension goes
    EXPECT_EQ(run("gone.mov", dir, nullptr, nullptr), 1);
    t_dictionary *mine = nullptr;
    object_method(videos, gensym("ouc_dictionary"), L(0), L(0), &mine);
    EXPECT_EQ(dictionary_getentrycount(mine), 0); // the first tab has no category
    object_free(mine);
    // Built by hand with the same "category" key that the owner puts into a tab's dictionary. The
    // file accepted above is now skipped, because "Shipped" lists only "logo.png".
    t_dictionary *shipped = dictionary_new();
    dictionary_appendsym(shipped, gensym("category"), gensym("Shipped"));
    EXPECT_EQ(run("my.clip.v2.mov", dir, shipped, nullptr), 1); // not in that collection
    object_free(shipped);
}

TEST_F(MediaOwners, OldTabsStayUntilTheBrowserCloses)
{
    t_object *images = owner("browser_images");
    scan(images);
    EXPECT_EQ(tabs(images), (std::vector<std::string>{"All", "Mine", "Shipped"}));
    // A collection is deleted while the browser is open.
    collection_deletenamed("Shipped");
    // The deletion does not reach the open browser: the tab stays, and the missing base query
    // shows that no new scan is wanted either.
    EXPECT_EQ(tabs(images), (std::vector<std::string>{"All", "Mine", "Shipped"}));
    EXPECT_EQ(basequery(images, 0), "<none>");
    // Ends the session; only after this does the owner ask for its base rows again.
    object_method(images, gensym("close"));
    // The next opening scans again and shows the new tabs.
    EXPECT_NE(basequery(images, 0), "<none>");
    scan(images);
    // The second scan delivers the same rows, "logo.png" included, but no collection claims that
    // file any more, so its tab is gone.
    EXPECT_EQ(tabs(images), (std::vector<std::string>{"All", "Mine"}));
}

} // namespace
