// The typed-object history without a display: adding moves a text to the
// front with a new date, substring search is case-sensitive, the file keeps
// the order across a restart (dates counted from the oldest), an entry
// without a second text is written without one, and a damaged file is set
// aside rather than saved over.
#include "support/frame_fixtures.h"

#include "kiv_prefs.h"
#include "patcher/frame/userhistory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// An unresolved preferences folder is recorded as a failure but doesn't stop the test.
std::string prefs_file(const char *name)
{
    int16_t path = 0;
    EXPECT_EQ(preferences_path(nullptr, 1, &path), 0);
    char full[MAX_PATH_CHARS] = "";
    path_toabsolutesystempath(path, name, full);
    return full;
}

// A file that can't be opened reads as an empty string, so comparing with known contents fails for
// a missing file too.
std::string read_all(const std::string &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each hit becomes a text and date pair, in the order the search returned them.
std::vector<std::pair<std::string, long>> search(const char *text)
{
    long n = 0;
    t_historyentry *r = nullptr;
    userhistory_search(sym("newobj"), text, &n, &r);
    std::vector<std::pair<std::string, long>> out;
    for (long i = 0; i < n; i++)
        out.emplace_back(r[i].text->name, long(r[i].date));
    // The result array is the caller's to free; the names were copied into strings before that.
    sysmem_freeptr(r);
    return out;
}

struct History : ::testing::Test {
    void SetUp() override
    {
        // Both files go before the reset, so the history can't pick up entries from an earlier
        // test.
        std::filesystem::remove(prefs_file("userhistory.kivpref"));
        std::filesystem::remove(prefs_file("userhistory-damaged.kivpref"));
        userhistory_reset();
    }
    void TearDown() override { userhistory_reset(); }
};

TEST_F(History, AddingMovesToTheFrontAndSearchIsACaseSensitiveSubstring)
{
    // The five adds get the dates 1 to 5. The second "metro" replaces the first, so date 1
    // disappears and "metro" carries 5.
    for (const char *t : {"metro", "Metro", "metronome", "print", "metro"})
        userhistory_add(sym("newobj"), sym(t), sym("object"), nullptr);
    using V = std::vector<std::pair<std::string, long>>;
    EXPECT_EQ(search("met"), (V{{"metro", 5}, {"metronome", 3}}));
    EXPECT_EQ(search("etro"), (V{{"metro", 5}, {"metronome", 3}, {"Metro", 2}}));
    EXPECT_TRUE(search("zzz").empty());
    // The count starts at 7 so that the zero below proves the search wrote it for an unknown
    // history.
    long n = 7;
    t_historyentry *r = nullptr;
    userhistory_search(sym("nosuchhistory"), "m", &n, &r);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(History, TheFileKeepsTheOrderAcrossARestart)
{
    for (const char *t : {"a", "b", "c"})
        userhistory_add(sym("newobj"), sym(t), sym("object"), nullptr);
    userhistory_add(sym("other"), sym("x"), sym("object"), sym("second"));
    userhistory_save();
    const std::string json = read_all(prefs_file("userhistory.kivpref"));
    EXPECT_NE(json.find("\"othertext\""), std::string::npos);
    // The first and last occurrence coincide only when the key is written once.
    EXPECT_EQ(json.find("othertext"), json.rfind("othertext")) << "only the entry with a second text has one";

    // Dropping the entries in memory means the next search has to get them from the saved file.
    userhistory_reset();
    using V = std::vector<std::pair<std::string, long>>;
    EXPECT_EQ(search(""), (V{{"c", 3}, {"b", 2}, {"a", 1}}));
    userhistory_add(sym("newobj"), sym("d"), sym("object"), nullptr);
    // The reloaded dates run from 1 to 3, so the next add must continue with 4.
    EXPECT_EQ(search("d"), (V{{"d", 4}}));
}

TEST_F(History, ADamagedFileIsSetAsideAndANewHistoryStarted)
{
    const std::string file = prefs_file("userhistory.kivpref");
    // The object, the array and the entry are never closed, so this can't be parsed as JSON.
    const std::string damaged = "{ \"newobj\": [ {\"text\": \"metro\" ";
    {
        std::ofstream(file) << damaged;
    }
    // The file was written after SetUp had reset the history, so it is first read here, on use.
    EXPECT_TRUE(search("").empty());
    EXPECT_EQ(read_all(prefs_file("userhistory-damaged.kivpref")), damaged);
    userhistory_add(sym("newobj"), sym("print"), sym("object"), nullptr);
    userhistory_save();
    EXPECT_NE(read_all(file).find("print"), std::string::npos);
    EXPECT_EQ(read_all(prefs_file("userhistory-damaged.kivpref")), damaged) << "the damaged file is kept";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
