// The object catalogue read from an interfaces folder of the search path:
// entries filed by category (Unlisted ends an entry's filing, the palette's
// categories win, audio and video names mark the flags), the filter the
// object browser fills itself from, adding to a category and badges, the
// browser's category order, and the sample results client.
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_dictionary.h"
#include "kiv_hashtab.h"
#include "kiv_objdata.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Each entry stands for one case: "lonely" has a category on either side of "Unlisted", "delay"
// has palette categories that differ from its own, "movie" has a video category, the capital in
// "Add" tests sorting without regard to case, and "empty" has an empty category name.
const char *k_catalogue = R"({
 "mul": { "category": ["Math"], "digest": "Multiply" },
 "lonely": { "category": ["Basic", "Unlisted", "Math"], "digest": "Only basic" },
 "delay": { "category": ["Timing"], "palette": { "category": ["Ulq Effects"], "caption": "Delay Line" } },
 "movie": { "category": ["Glimra Players"] },
 "Add": { "category": ["Math"] },
 "empty": { "category": [""] }
})";

// The catalogue is written to a fresh folder and loaded once, then shared by the tests below. What
// a test changes stays changed for the ones after it, such as "mul" joining Basic or the badge on
// Math, so a new test must not count on the catalogue's first state.
class ObjData : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        const std::string root = kivtest::fresh_folder("objdata");
        std::filesystem::create_directories(root + "/interfaces");
        kivtest::write_file(root + "/interfaces/obj-qlookup.json", k_catalogue);
        // The id passed is that of the interfaces folder itself, not of its parent.
        ASSERT_EQ(objdata_init_fromfolder(kivtest::folder_id(root + "/interfaces")), 0);
    }
};

// Gives "" for a null dictionary, a missing key or a null symbol, so callers can compare the
// result without checks of their own.
std::string dictionary_getsym_or(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    return d && dictionary_getsym(d, sym(key), &s) == 0 && s ? s->name : "";
}

// Keeps the category's stored order, so a comparison with the result checks the sorting as well as
// the content.
std::vector<std::string> names_in(t_objdata_category *c)
{
    std::vector<std::string> out;
    for (long i = 0; i < objdata_category_count(c); i++)
        out.push_back(dictionary_getsym_or(objdata_category_entry(c, i), "name"));
    return out;
}

// A filter callback that looks at the object's name alone; non-zero keeps the entry. From the
// catalogue it keeps "mul", "movie" and "Add" and drops "lonely", "delay" and "empty".
long accept_m(void *, t_symbol *name, t_symbol *, long, t_symbol *)
{
    return name->name[0] == 'm' || name->name[0] == 'M' || name->name[0] == 'A';
}

} // namespace

TEST_F(ObjData, EntriesAreFiledByCategory)
{
    EXPECT_TRUE(objdata_ismemberofcategory(sym("lonely"), sym("Basic")));
    EXPECT_FALSE(objdata_ismemberofcategory(sym("lonely"), sym("Math"))) << "Unlisted ends the filing";
    EXPECT_TRUE(objdata_ismemberofcategory(sym("delay"), sym("Ulq Effects"))) << "the palette's categories";
    EXPECT_FALSE(objdata_ismemberofcategory(sym("delay"), sym("Timing")));
    EXPECT_FALSE(objdata_ismemberofcategory(sym("nothing"), sym("Math")));

    // Without a callback no entry is turned away. The result maps category names to category
    // objects and belongs to the caller, so the categories looked up below are used only until it
    // is freed.
    t_hashtab *all = objdata_performfilter(nullptr, nullptr, 0, 0, nullptr);
    ASSERT_TRUE(all);
    t_object *math = nullptr, *fx = nullptr, *video = nullptr;
    ASSERT_EQ(hashtab_lookup(all, sym("Math"), &math), 0);
    // Sorted ignoring case; the filter takes the entry's own list, so an
    // Unlisted entry shows under the categories after it as well.
    EXPECT_EQ(names_in(reinterpret_cast<t_objdata_category *>(math)),
              (std::vector<std::string>{"Add", "lonely", "mul"}));
    ASSERT_EQ(hashtab_lookup(all, sym("Ulq Effects"), &fx), 0);
    // Index 0 is enough, since "delay" is the one entry with this category.
    t_dictionary *delay = objdata_category_entry(reinterpret_cast<t_objdata_category *>(fx), 0);
    // The flags follow from the category's name, not from a key in the catalogue: the audio name
    // here and the video name below give different values.
    t_atom_long flags = 0;
    dictionary_getlong(delay, sym("flags"), &flags);
    EXPECT_EQ(flags, 9);
    EXPECT_EQ(dictionary_getsym_or(delay, "palette_caption"), std::string("Delay Line"));
    ASSERT_EQ(hashtab_lookup(all, sym("Glimra Players"), &video), 0);
    dictionary_getlong(objdata_category_entry(reinterpret_cast<t_objdata_category *>(video), 0), sym("flags"), &flags);
    EXPECT_EQ(flags, 16);
    // "Unlisted" is a marker and must not become a category. The lookup reuses math as its output,
    // which is not read again.
    EXPECT_NE(hashtab_lookup(all, sym("Unlisted"), &math), 0);
    object_free(all);

    t_hashtab *some = objdata_performfilter(accept_m, nullptr, 0, 0, nullptr);
    t_object *m2 = nullptr;
    ASSERT_EQ(hashtab_lookup(some, sym("Math"), &m2), 0);
    EXPECT_EQ(names_in(reinterpret_cast<t_objdata_category *>(m2)), (std::vector<std::string>{"Add", "mul"}));
    // "delay" is the one entry that names Timing, and the callback turned it down, so the lookup
    // has to fail.
    EXPECT_NE(hashtab_lookup(some, sym("Timing"), &m2), 0);
    object_free(some);
}

TEST_F(ObjData, AddingToACategoryAndBadges)
{
    // Adding takes effect only when both the object and the category are known. An unknown name on
    // either side is passed over: it creates neither a category nor an object.
    objdata_addobjecttocategory(sym("mul"), sym("Basic"));
    EXPECT_TRUE(objdata_ismemberofcategory(sym("mul"), sym("Basic")));
    objdata_addobjecttocategory(sym("mul"), sym("NoSuchCategory"));
    EXPECT_FALSE(objdata_ismemberofcategory(sym("mul"), sym("NoSuchCategory")));
    objdata_addobjecttocategory(sym("nosuchobject"), sym("Basic"));
    EXPECT_FALSE(objdata_ismemberofcategory(sym("nosuchobject"), sym("Basic")));

    EXPECT_EQ(objdata_getcategorybadge(sym("Math")), nullptr);
    objdata_setcategorybadge(sym("Math"), sym("new"));
    // Symbols are unique for their text, so comparing the pointers compares the names.
    EXPECT_EQ(objdata_getcategorybadge(sym("Math")), sym("new"));
}

TEST_F(ObjData, BasicComesFirstInTheBrowsersOrder)
{
    // The sort function takes category objects, not names, so they are fetched from an unfiltered
    // result that must outlive the comparisons.
    t_hashtab *all = objdata_performfilter(nullptr, nullptr, 0, 0, nullptr);
    t_object *basic = nullptr, *math = nullptr, *fx = nullptr;
    hashtab_lookup(all, sym("Basic"), &basic);
    hashtab_lookup(all, sym("Math"), &math);
    hashtab_lookup(all, sym("Ulq Effects"), &fx);
    auto *b = reinterpret_cast<t_objdata_category *>(basic), *m = reinterpret_cast<t_objdata_category *>(math),
         *f = reinterpret_cast<t_objdata_category *>(fx);
    // The function answers "comes before" like a sort predicate, so swapping the arguments must
    // turn true into false.
    EXPECT_TRUE(objdata_categoryname_sort(b, m));
    EXPECT_FALSE(objdata_categoryname_sort(m, b));
    EXPECT_TRUE(objdata_categoryname_sort(m, f)) << "byte order: M before U";
    object_free(all);
}

TEST_F(ObjData, TheSampleSearchShowsThreeRowsOfTheSearchText)
{
    // The class has to be registered before object_new can find it by name.
    objectsearch_initclass();
    t_object *x = static_cast<t_object *>(object_new(sym("nobox"), sym("objectsearch")));
    ASSERT_TRUE(x);
    // The count comes back as the method's pointer-sized return value and is turned into a number
    // through intptr_t.
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(x, sym("results_count")))), 3);
    // The search text arrives as the data of a "searchtext" notification. The client then puts a
    // fixed prefix in front of it for each row, so "osc" gives "huey_osc" in row 0.
    object_method(x, sym("notify"), sym("nobox"), sym("searchtext"), nullptr, sym("osc"));
    std::vector<std::string> rows;
    // Asks for one row more than the count of 3. Row 3 also gets a valid text, so building a
    // string from it is sound.
    for (long row = 0; row < 4; row++) {
        const char *text = nullptr, *file = nullptr, *info = nullptr;
        object_method(x, sym("results_getitem"), (void *)(intptr_t)row, (void *)0, &text, &file, &info);
        rows.emplace_back(text);
        // The column's file must be an empty string and not null, which this comparison would
        // reject.
        EXPECT_STREQ(file, "");
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"huey_osc", "dewey_osc", "louie_osc", "quack_osc"}));
    object_free(x);
}
