// Interface strings by context and key, translated as they are read.
#include "kernel/translation/localize.h"
#include "kernel/translation/translation_tables.h"

#include "tests/kernel/translation/translation_fixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace trfix;

// The second "things" block replaces the first rather than adding to it, so "box" is gone
// afterwards and "boxes" remains. Both of their labels equal their ids, so only the error code can
// tell a hit from a miss. The entries without an id or label, the bare 5 and the plain string must
// be passed over without failing the load.
const char *const k_elements = R"({
  "kivelements" : [
    { "class" : "transactions", "elements" : [
        { "id" : "move", "label" : "Move Boxes" },
        { "id" : "nolabel" },
        { "label" : "no id" },
        5 ] },
    "not a context",
    { "class" : "things", "elements" : [ { "id" : "box", "label" : "box" } ] },
    { "class" : "things", "elements" : [ { "id" : "boxes", "label" : "boxes" } ] },
    { "class" : "empty" }
  ]
})";

struct InterfaceStrings : Account {
    void TearDown() override
    {
        // Loaded strings outlive a test unless dropped here, and the other test expects
        // "transactions"/"move" to miss.
        localize_reset();
        Account::TearDown();
    }
    // Returns a copy of the text and hands the code back through err; a pointer left null becomes
    // "<null>", since a std::string must not be built from null.
    std::string lookup(const char *context, const char *key, t_kiv_err *err)
    {
        const char *text = nullptr;
        *err = localize_lookupstring(gensym(context), gensym(key), &text);
        return text ? text : "<null>";
    }
};

TEST_F(InterfaceStrings, LabelsByContextAndKeyWithTheKeyForWhatIsMissing)
{
    // The map is filled before the file is read, as at start-up.
    start();
    translation_processcsvfile("Move Boxes,Boxen bewegen\n", translation_core_getmap());
    write_file(home + "/ui/kivelements.json", k_elements);
    ASSERT_EQ(localize_interface_fromfile("kivelements.json", folder_id(home + "/ui")), 0);
    const struct {
        const char *context, *key, *want;
        t_kiv_err err;
    } rows[] = {{"transactions", "move", "Boxen bewegen", 0},
                {"transactions", "nolabel", "nolabel", -1},
                {"things", "box", "box", -1},
                {"things", "boxes", "boxes", 0},
                {"empty", "x", "x", -1},
                {"nowhere", "move", "move", -1}};
    for (const auto &r : rows) {
        t_kiv_err err = 0;
        EXPECT_EQ(lookup(r.context, r.key, &err), r.want) << r.context << "/" << r.key;
        EXPECT_EQ(err, r.err) << r.context << "/" << r.key;
    }
    const char *text = nullptr;
    // A missing place for the result gives -2 even though this entry exists, while a null context
    // counts as an ordinary miss: -1, with the key as text.
    EXPECT_EQ(localize_lookupstring(gensym("transactions"), gensym("move"), nullptr), -2);
    EXPECT_EQ(localize_lookupstring(nullptr, gensym("move"), &text), -1);
    EXPECT_STREQ(text, "move");
}

TEST_F(InterfaceStrings, MissingOrOddFilesLeaveEveryLookupAtItsKey)
{
    // folder_id creates the folder, so the -1 below comes from the absent file alone.
    const int16_t ui = folder_id(home + "/ui");
    EXPECT_EQ(localize_interface_fromfile("kivelements.json", ui), -1);
    write_file(home + "/ui/odd.json", "{ \"other\" : 1 }");
    // Well-formed JSON without "kivelements" succeeds and loads nothing; the truncated file
    // further down must report some error, whichever it is.
    EXPECT_EQ(localize_interface_fromfile("odd.json", ui), 0);
    write_file(home + "/ui/broken.json", "{ \"kivelements\" : [ ");
    EXPECT_NE(localize_interface_fromfile("broken.json", ui), 0);
    t_kiv_err err = 0;
    EXPECT_EQ(lookup("transactions", "move", &err), "move");
    EXPECT_EQ(err, -1);
}

} // namespace
