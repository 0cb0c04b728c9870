// The object category's owner: package tabs from the base scan (no
// "testpackage", no empty package), subcategories from tags, the queries
// each tab and the operators switch make, submenu counts and details.
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Widens an integer to pointer size, so that pass, tab and field numbers can be sent as
// object_method arguments.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// Plays the browser's side of the base scan. basequery(n) asks for the SQL of pass n and row(n,
// ...) hands back its results: pass 0 lists packages, and each later pass reads the tags of one
// package. The scan ends when basequery gives no SQL; finalize then fixes the tabs, and queries by
// tab and subcategory can follow.
class ObjectsOwner : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        collection_initclass();
        browsercategories_initclass();
    }
    // A fresh owner (lookups keep theirs for the whole process).
    void SetUp() override
    {
        // A new name for each test keeps the packages scanned by one test out of the next.
        static int s_n = 0;
        owner =
            categoryowner_lookup(gensym("browser_objects"), gensym(("ns" + std::to_string(++s_n)).c_str()));
        ASSERT_TRUE(owner);
    }
    // Sends one result row with a single field, as the base queries of this owner select one
    // column: a package name in pass 0, a tag text in the later passes.
    void row(long pass, const char *field)
    {
        char *record[1] = {const_cast<char *>(field)};
        object_method(owner, gensym("baseresult"), L(pass), L(0), L(1), record);
    }
    std::string basequery(long pass)
    {
        char *sql = nullptr;
        object_method(owner, gensym("basequery"), L(pass), &sql);
        return sql ? sql : "<none>";
    }
    // The scan of two packages: Audio with its tags, and Video.
    void scan()
    {
        ASSERT_NE(basequery(0), "<none>");
        // The order counts: the pass 1 query names a package, so these rows must arrive first.
        // "testpackage" and "" are dropped and take no pass, which makes Audio pass 1 and Video
        // pass 2.
        for (const char *p : {"Audio", "testpackage", "", "Video"})
            row(0, p);
        EXPECT_NE(basequery(1).find("AND _package = 'Audio'"), std::string::npos);
        // Tags are split at commas, and the package's name is taken off the front: "Audio
        // Synthesis, math" gives "Synthesis" and "Math".
        row(1, "Audio Synthesis, math");
        row(1, "Audio, filters");
        row(1, "math");
        EXPECT_NE(basequery(2).find("AND _package = 'Video'"), std::string::npos);
        row(2, "Video");
        // Two packages were kept, so there is no third one to ask about.
        EXPECT_EQ(basequery(3), "<none>");
        object_method(owner, gensym("finalize"));
        EXPECT_EQ(basequery(0), "<none>"); // finalized
    }
    // Returns the tab labels in order. If subs is given, it gets one list for each tab at the same
    // index, left empty when the tab has no subcategories.
    std::vector<std::string> tab_labels(std::vector<std::vector<std::string>> *subs = nullptr)
    {
        t_dictionary *tabs = nullptr;
        object_method(owner, gensym("filtertab"), &tabs);
        std::vector<std::string> out;
        long ac = 0;
        t_atom *av = nullptr;
        if (!tabs || dictionary_getatoms(tabs, gensym("tabs"), &ac, &av) != 0)
            return out;
        for (long i = 0; i < ac; i++) {
            auto *tab = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
            t_symbol *label = nullptr;
            dictionary_getsym(tab, gensym("label"), &label);
            out.emplace_back(label->name);
            if (subs) {
                std::vector<std::string> s;
                long sc = 0;
                t_atom *sv = nullptr;
                if (dictionary_getatoms(tab, gensym("subcategories"), &sc, &sv) == 0)
                    for (long k = 0; k < sc; k++)
                        s.emplace_back(atom_getsym(sv + k)->name);
                subs->push_back(s);
            }
        }
        return out;
    }
    // Works in two steps, as the browser does: ouc_dictionary turns the tab and subcategory
    // numbers into a dictionary, and query reads its conditions from there. The dictionary must
    // live until query returns, and it may stay null.
    std::string query(const char *text, long tab, long sub)
    {
        t_dictionary *extra = nullptr;
        object_method(owner, gensym("ouc_dictionary"), L(tab), L(sub), &extra);
        char *sql = nullptr;
        object_method(owner, gensym("query"), gensym(text), extra, &sql);
        if (extra)
            object_free(extra);
        return sql ? sql : "<none>";
    }
    long submenus(long tab)
    {
        // Starts at -1 so that an unanswered message can't pass for a count of 0.
        long n = -1;
        object_method(owner, gensym("submenucount"), L(tab), &n);
        return n;
    }
    t_object *owner = nullptr;
};

TEST_F(ObjectsOwner, PackageTabsAndSubcategories)
{
    scan();
    std::vector<std::vector<std::string>> subs;
    EXPECT_EQ(tab_labels(&subs), (std::vector<std::string>{"All", "Audio", "Video"}));
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_TRUE(subs[0].empty());
    // "Audio" alone gives the empty name; "math" is seen twice, the first wins.
    EXPECT_EQ(subs[1], (std::vector<std::string>{"All", "", "Filters", "Math", "Synthesis"}));
    EXPECT_EQ(subs[2], (std::vector<std::string>{"All", ""}));
    EXPECT_EQ(submenus(0), 0);
    // The count leaves out "All": Audio lists five names and reports 4. Tab 3 is past the last tab
    // and reports 0.
    EXPECT_EQ(submenus(1), 4);
    EXPECT_EQ(submenus(3), 0);
}

TEST_F(ObjectsOwner, QueriesByTabAndTheOperatorsSwitch)
{
    scan();
    // With no text and the "All" tab, only the fixed conditions remain. The operator tags are
    // excluded both at the start of the tag list and after a comma.
    const std::string allq = query("", 0, 0);
    EXPECT_EQ(allq,
              "SELECT _name FROM _things WHERE _kind = 'object' AND (_type IS NULL OR _type = 'iLaX') AND "
              "_status = ''    AND (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags "
              "NOT LIKE 'Math%' AND _tags NOT LIKE '%,Math%') ORDER BY _name");
    // A package's "All": only the package condition.
    EXPECT_NE(query("", 1, 0).find("AND _package='Audio'   AND (_tags NOT LIKE"), std::string::npos);
    // Subcategory Synthesis looks for its whole tag.
    EXPECT_NE(query("", 1, 4).find("AND (_tags LIKE 'Audio Synthesis%' OR _tags LIKE '%,Audio Synthesis%')"),
              std::string::npos);
    // A search text matches at the start of a name or after a dot, so "me" finds "metro" as well
    // as "x.metro".
    EXPECT_NE(query("me", 0, 0).find("AND ( _name LIKE 'me%' OR _name LIKE '%.me%' )"), std::string::npos);
    // With the switch on, the whole tag exclusion has to disappear from the query.
    object_attr_setchar(owner, gensym("operators"), 1);
    EXPECT_EQ(query("", 0, 0).find("NOT LIKE"), std::string::npos);
    object_attr_setchar(owner, gensym("operators"), 0);
}

TEST_F(ObjectsOwner, QuotesInPackageNamesStayInTheirLiterals)
{
    // The package name goes into SQL twice, in the tag query of the scan and in the query of its
    // tab. Both must double the quote, or the literal would end after "Bob".
    row(0, "Bob's");
    EXPECT_NE(basequery(1).find("_package = 'Bob''s'"), std::string::npos);
    row(1, "Bob's tools");
    object_method(owner, gensym("finalize"));
    EXPECT_NE(query("", 1, 0).find("_package='Bob''s'"), std::string::npos);
}

TEST_F(ObjectsOwner, RowsAndDetails)
{
    char *record[1] = {const_cast<char *>("metro")};
    // skip starts at 1, so the check for 0 shows that the method set it.
    char *display = nullptr, skip = 1;
    t_dictionary *metadata = nullptr;
    t_symbol *kind = nullptr;
    auto filter = reinterpret_cast<void (*)(t_object *, long, long, char **, t_dictionary *, char **, char *,
                                            t_dictionary **, t_symbol **)>(
        reinterpret_cast<void (*)()>(object_getmethod(owner, gensym("filter"))));
    filter(owner, 0, 1, record, nullptr, &display, &skip, &metadata, &kind);
    EXPECT_EQ(skip, 0);
    EXPECT_STREQ(display, "metro");
    EXPECT_EQ(kind, gensym("object"));
    EXPECT_EQ(metadata, nullptr);

    t_dictionary *result = dictionary_new();
    // The name holds the three characters that markup reserves, and each must come out as an
    // entity. Nothing follows the dash because the dictionary has no description.
    dictionary_appendsym(result, gensym("filename"), gensym("a<b>&c"));
    char *text = nullptr, mustfree = 1;
    object_method(owner, gensym("makedetails"), result, &text, &mustfree);
    EXPECT_STREQ(text, "<b>a&lt;b&gt;&amp;c</b> - ");
    // mustfree goes in as 1 and must come back as 0: the caller is not to free the text.
    EXPECT_EQ(mustfree, 0);
    object_free(result);
    EXPECT_EQ(object_attr_getlong(owner, gensym("rowheight")), 22);
    EXPECT_EQ(object_attr_getsym(owner, gensym("omnistring")), gensym("kind:object factory:true"));
}

} // namespace
