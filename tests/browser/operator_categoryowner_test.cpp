// The code-generation operator owners over an operator dictionary that the
// test publishes under "dsp.vek" (the component that publishes it is not
// part of the system): tabs by category, "newobj" never listed, rows by
// search text and category, and the error without a dictionary.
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

// Widens a number to pointer size for object_method, here for tab and subcategory numbers.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The smallest instance a class can have, just the object header. The test classes need a size to
// be registered, and no instance of them is made here.
struct t_op {
    t_object ob;
};

// Operators come from two places: classes registered under "dsp.vek", and the dictionary that
// hangs on the symbol of the same name and sorts them into categories. SetUp publishes the
// dictionary before it finalizes the owner, and TearDown takes it away again, so each test starts
// with the same data.
class Operators : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        collection_initclass();
        browsercategories_initclass();
        // "newobj" is registered like the others but is in no category below, so its absence from
        // the "All" rows shows that the owner leaves it out by name.
        for (const char *name : {"cycle", "phasor", "newobj", "delta", "history"}) {
            t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_op), nullptr, 0);
            class_register(gensym("dsp.vek"), c);
        }
    }
    void SetUp() override
    {
        t_dictionary *ops = dictionary_new();
        // "history" is put before "delta" on purpose: the category's tab must keep this order
        // while "All" sorts by name.
        for (const auto &[category, names] : std::vector<std::pair<const char *, std::vector<const char *>>>{
                 {"Waveforms", {"cycle", "phasor"}}, {"Filters", {"history", "delta"}}}) {
            t_dictionary *inner = dictionary_new();
            for (const char *n : names)
                dictionary_appendlong(inner, gensym(n), 1);
            dictionary_appenddictionary(ops, gensym(category), reinterpret_cast<t_object *>(inner));
        }
        // A category whose value is a number and not a dictionary. It still gets a tab, but that
        // tab has no rows.
        dictionary_appendlong(ops, gensym("Broken"), 5);
        ASSERT_TRUE(ops);
        gensym("dsp.vek")->thing = reinterpret_cast<t_object *>(ops);
        static int s_n = 0;
        owner =
            categoryowner_lookup(gensym("browsevekop_dsp"), gensym(("v" + std::to_string(++s_n)).c_str()));
        ASSERT_TRUE(owner);
        object_method(owner, gensym("finalize"));
    }
    void TearDown() override
    {
        // A test may have removed the dictionary already, so a null pointer is accepted. Clearing
        // the symbol afterwards keeps it from pointing at freed memory.
        if (t_object *ops = gensym("dsp.vek")->thing)
            object_free(ops);
        gensym("dsp.vek")->thing = nullptr;
    }
    // This owner answers without SQL: query must set sql to null, which the dummy start value
    // makes visible, and the rows are then fetched one by one through results and nthresult.
    std::vector<std::string> rows(const char *text, long tab)
    {
        t_dictionary *extra = nullptr;
        object_method(owner, gensym("ouc_dictionary"), L(tab), L(0), &extra);
        char *sql = reinterpret_cast<char *>(1);
        object_method(owner, gensym("query"), gensym(text), extra, &sql);
        EXPECT_EQ(sql, nullptr);
        object_free(extra);
        long count = 0, fields = 0;
        object_method(owner, gensym("results"), &count, &fields);
        auto nth = reinterpret_cast<void (*)(t_object *, long, char **)>(
            reinterpret_cast<void (*)()>(object_getmethod(owner, gensym("nthresult"))));
        std::vector<std::string> out;
        for (long i = 0; i < count; i++) {
            char *record[1] = {};
            // nthresult stores a pointer in the record, and the text is copied before the next
            // call.
            nth(owner, i, record);
            out.emplace_back(record[0]);
        }
        return out;
    }
    std::vector<std::string> tabs()
    {
        t_dictionary *d = nullptr;
        object_method(owner, gensym("filtertab"), &d);
        std::vector<std::string> out;
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(d, gensym("tabs"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            t_symbol *label = nullptr;
            dictionary_getsym(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym("label"), &label);
            out.emplace_back(label->name);
        }
        object_free(d);
        return out;
    }
    t_object *owner = nullptr;
};

TEST_F(Operators, TabsAndRows)
{
    using V = std::vector<std::string>;
    // Tabs follow the dictionary's order and are not sorted.
    EXPECT_EQ(tabs(), (V{"All", "Waveforms", "Filters", "Broken"}));
    EXPECT_EQ(rows("", 0), (V{"cycle", "delta", "history", "phasor"})); // never "newobj"
    EXPECT_EQ(rows("ph", 0), (V{"phasor"}));                            // two characters: the start only
    EXPECT_EQ(rows("sto", 0), (V{"history"}));                          // three characters: inside too
    EXPECT_EQ(rows("", 2), (V{"history", "delta"}));                    // the category's own order
    EXPECT_TRUE(rows("", 3).empty());                                   // not a dictionary
}

TEST_F(Operators, WithoutADictionary)
{
    // Freed and cleared together, or TearDown would free the dictionary a second time.
    object_free(gensym("dsp.vek")->thing);
    gensym("dsp.vek")->thing = nullptr;
    console_rows();
    // The owner was finalized while the dictionary still existed, so the single tab shows that the
    // dictionary is looked up anew when the tabs are asked for.
    EXPECT_EQ(tabs(), std::vector<std::string>{"All"});
    EXPECT_TRUE(posted(console_rows(), "vekop_dsp can't get operator dictionary", 1));
    EXPECT_TRUE(rows("", 0).empty());
}

} // namespace
