// The module, plug-in and code-generation patcher owners: Trask display
// names and "##" descriptions, folder tabs without repeats, plug-in paths
// joined with or without "/", and the patcher members' rows.
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Widens an integer to pointer size so that it can travel as an object_method argument next to
// real pointers. The step through intptr_t gives the value the pointer's width before the cast.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

using Filter = void (*)(t_object *, long, long, char **, t_dictionary *, char **, char *, t_dictionary **,
                        t_symbol **);

// What one call of the owner's "filter" method gave back. The strings are copies, but metadata is
// the raw dictionary: the test that holds the row has to release it once, either through details()
// or with object_free.
struct Row {
    bool skipped;
    std::string filename, display, kind;
    t_dictionary *metadata;
};

// Drives an owner the way a browser would: baseresult feeds it scanned rows, finalize closes the
// scan, and after that filtertab lists the tabs, ouc_dictionary and query turn a tab into SQL, and
// filter and makedetails shape single rows.
class ModuleOwners : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        collection_initclass();
        browsercategories_initclass();
    }
    t_object *owner(const char *category)
    {
        // The counter gives each lookup a name of its own ("o1", "o2"), so tabs collected by one
        // test don't turn up in another.
        static int s_n = 0;
        return categoryowner_lookup(gensym(category), gensym(("o" + std::to_string(++s_n)).c_str()));
    }
    static Row filter(t_object *o, std::vector<const char *> fields)
    {
        std::vector<char *> record;
        for (const char *f : fields)
            record.push_back(const_cast<char *>(f));
        // The method is called through a typed pointer, so the compiler passes each argument by
        // the types in Filter. Filter must match the method's real signature exactly.
        auto fn =
            reinterpret_cast<Filter>(reinterpret_cast<void (*)()>(object_getmethod(o, gensym("filter"))));
        char *display = nullptr, skip = 0;
        t_dictionary *meta = nullptr;
        t_symbol *kind = nullptr;
        fn(o, 0, long(record.size()), record.data(), nullptr, &display, &skip, &meta, &kind);
        // The file name is read from record[0] after the call because the method may put a new
        // pointer there: the plug-in owner turns "Reverb" into "VLU_AU:/Reverb". For the same
        // reason fields must hold at least one entry.
        return {skip != 0, record[0], display ? display : "", kind ? kind->name : "", meta};
    }
    // Builds the dictionary that makedetails reads. Appending the metadata hands it over to that
    // dictionary, so row.metadata is no longer valid after the call and a row with metadata can be
    // passed here once.
    static std::string details(t_object *o, const Row &row)
    {
        t_dictionary *result = dictionary_new();
        dictionary_appendsym(result, gensym("filename"), gensym(row.filename.c_str()));
        dictionary_appendsym(result, gensym("displayname"), gensym(row.display.c_str()));
        if (row.metadata)
            dictionary_appenddictionary(result, gensym("metadata"),
                                        reinterpret_cast<t_object *>(row.metadata));
        char *text = nullptr, mustfree = 1;
        object_method(o, gensym("makedetails"), result, &text, &mustfree);
        object_free(result); // and the metadata with it
        return text ? text : "";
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
            dictionary_getsym(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym("label"), &label);
            out.emplace_back(label->name);
        }
        // The caller owns the tab dictionary; it goes only after the labels have been copied into
        // strings.
        object_free(d);
        return out;
    }
};

TEST_F(ModuleOwners, TraskNamesDescriptionsAndFolderTabs)
{
    t_object *trask = owner("browsetrask");
    ASSERT_TRUE(trask);
    EXPECT_EQ(object_attr_getsym(trask, gensym("prefix")), gensym(".tk"));
    // Four scanned paths give two folder tabs: the last path part counts, "Oscillators" comes
    // twice but is listed once, and "nofolder" has no slash and adds nothing. The tabs come out
    // sorted, not in scan order.
    for (const char *path :
         {"VLU:/packages/Trask/Oscillators", "/other/place/Oscillators", "/x/Filters", "nofolder"}) {
        char *record[1] = {const_cast<char *>(path)};
        object_method(trask, gensym("baseresult"), L(0), L(0), L(1), record);
    }
    object_method(trask, gensym("finalize"));
    EXPECT_EQ(tabs(trask), (std::vector<std::string>{"All", "Filters", "Oscillators"}));

    // The "tk." prefix and the extension fall away for display, and the description is the trimmed
    // text between the first two "##" marks.
    Row osc = filter(trask, {"tk.Oscillator.kivpat", "a module ## Makes a tone. ## more"});
    EXPECT_FALSE(osc.skipped);
    EXPECT_EQ(osc.display, "Oscillator");
    EXPECT_EQ(osc.kind, "clipping");
    EXPECT_EQ(details(trask, osc), "Makes a tone.");
    Row plain = filter(trask, {"tk.Mixer.kivpat", "no markers"});
    EXPECT_EQ(details(trask, plain), "<b>tk.Mixer.kivpat</b><br />");
    EXPECT_TRUE(filter(trask, {"Mixer.kivpat", ""}).skipped); // no metadata for a skipped row

    t_dictionary *extra = nullptr;
    // Tab 1 is "Filters", the first one after "All", so the query below must look for that folder
    // at the start of the path or further inside it.
    object_method(trask, gensym("ouc_dictionary"), L(1), L(0), &extra);
    char *sql = nullptr;
    object_method(trask, gensym("query"), gensym(""), extra, &sql);
    EXPECT_NE(
        std::string(sql).find("AND (_path LIKE 'Filters%' OR _path LIKE '%Filters%') ORDER BY _filename ASC"),
        std::string::npos)
        << sql;
    object_free(extra);
}

TEST_F(ModuleOwners, PluginPathsAndTypeTabs)
{
    t_object *plugins = owner("browser_plugin");
    ASSERT_TRUE(plugins);
    // The five fields start with name and path and end with the file name. A "VLU_AU:/" path is
    // joined with the plug-in's name, a plain folder with the file name and a "/" between them.
    for (const auto &[fields, want] : std::vector<std::pair<std::vector<const char *>, std::string>>{
             {{"Reverb", "VLU_AU:/", "audioplugin", "AU", "Reverb.component"}, "VLU_AU:/Reverb"},
             {{"Delay", "/plugins/vst3", "audioplugin", "VST3", "Delay.vst3"}, "/plugins/vst3/Delay.vst3"}}) {
        Row r = filter(plugins, fields);
        EXPECT_EQ(r.filename, want);
        // No details() call takes this row's metadata over, so it is released here.
        object_free(r.metadata);
    }
    // A path that already ends in "/" gets no second one. The angle brackets in the type must
    // reach the details as character codes, or they would be read as markup.
    Row slash = filter(plugins, {"Comp", "/plugins/", "audioplugin", "VST <3>", "Comp.vst"});
    EXPECT_EQ(slash.filename, "/plugins/Comp.vst");
    EXPECT_EQ(slash.display, "Comp");
    EXPECT_EQ(details(plugins, slash), "<b>Comp</b><br />VST &#60;3&#62;");

    // Here the record has four fields, and the type description in the last one becomes tab 1. Its
    // quote must be doubled in the SQL literal.
    char *record[4] = {const_cast<char *>("x"), const_cast<char *>("audioplugin"), const_cast<char *>("aufx"),
                       const_cast<char *>("Bob's")};
    object_method(plugins, gensym("baseresult"), L(0), L(0), L(4), record);
    object_method(plugins, gensym("finalize"));
    t_dictionary *extra = nullptr;
    object_method(plugins, gensym("ouc_dictionary"), L(1), L(0), &extra);
    char *sql = nullptr;
    object_method(plugins, gensym("query"), gensym(""), extra, &sql);
    EXPECT_NE(std::string(sql).find("AND _typedesc IS 'Bob''s'"), std::string::npos) << sql;
    object_free(extra);
}

TEST_F(ModuleOwners, PatcherMembersHaveOnlyTheAllTab)
{
    t_object *dsp = owner("browsevekdsp");
    ASSERT_TRUE(dsp);
    // Starts as a non-null dummy so that the null check proves the method wrote to it: this owner
    // has no scan query.
    char *sql = reinterpret_cast<char *>(1);
    object_method(dsp, gensym("basequery"), L(0), &sql);
    EXPECT_EQ(sql, nullptr);
    object_method(dsp, gensym("finalize"));
    EXPECT_EQ(tabs(dsp), std::vector<std::string>{"All"});
    // Only the last extension is cut: "my.filter.vekdsp" shows as "my.filter", and the cut part
    // gives the kind.
    Row r = filter(dsp, {"my.filter.vekdsp"});
    EXPECT_EQ(r.display, "my.filter");
    EXPECT_EQ(r.kind, "vekdsp");
    EXPECT_EQ(details(dsp, r), "<b>my.filter.vekdsp</b><br />");
    Row lumox = filter(owner("browselumox"), {"Fader.kivpat", "## Fades ##"});
    EXPECT_EQ(lumox.display, "Fader");
    object_free(lumox.metadata);
}

} // namespace
