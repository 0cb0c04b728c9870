// The preferences file: restored, changed, saved after changes and read
// again; keys nothing defines kept; files that cannot be read kept whole.
#include "../files/files_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kivtest::read_file;
using kivtest::write_file;

// The codes the client received, in order. The tests expect 1 for a finished startup and 2 for
// each save.
std::vector<long> s_codes;

void client(long code, short)
{
    s_codes.push_back(code);
}

// Preference values live in the process and carry over from test to test, while the folder is
// emptied each time. Tests that depend on a value therefore set it first, or move it away again at
// the end.
class PreferencesFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        int16_t id = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &id), 0);
        char abs[MAX_PATH_CHARS];
        ASSERT_EQ(path_toabsolutesystempath(id, "", abs), 0);
        folder_ = abs;
        file_ = folder_ + "/kivpreferences.kivpref";
        for (const auto &e : std::filesystem::directory_iterator(folder_))
            std::filesystem::remove(e.path());
        // The client is added once and stays for the whole process. Adding it in each SetUp would
        // record each code several times, and one save would be counted as two or more.
        static bool added = false;
        if (!added)
            preferences_addclient(client);
        added = true;
        s_codes.clear();
        console_rows();
    }
    // Shutting down also saves, so a file may be left behind; the next SetUp removes it.
    void TearDown() override { preferences_shutdown(); }

    // The "preferences" dictionary of the file as it is on disk now.
    t_dictionary *on_disk()
    {
        t_dictionary *d = dictionary_fromjson(read_file(file_).c_str());
        if (!d)
            return nullptr;
        t_object *sub = nullptr;
        t_dictionary *out = nullptr;
        // Cloned because the inner dictionary goes away with the document freed below. The caller
        // frees the result, which is null when there is no "preferences" dictionary.
        if (dictionary_getdictionary(d, gensym("preferences"), &sub) == 0 && sub)
            out = dictionary_clone(reinterpret_cast<t_dictionary *>(sub));
        object_free(d);
        return out;
    }

    long saves() const { return (long)std::count(s_codes.begin(), s_codes.end(), 2); }

    std::string folder_, file_;
};

t_atom_long disk_long(t_dictionary *d, const char *key)
{
    // Stays in place when the key is missing or cannot be read as a number, so a comparison fails
    // with a recognisable value.
    t_atom_long v = -999;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

// Stays -1 until the setter has run.
t_atom_long s_defined_value = -1;

long defined_setter(void *, void *, long ac, t_atom *av)
{
    // Takes the middle one of three atoms: [1, 2, 3] gives 2, and any other count gives -2, which
    // tells a shortened list from a setter that was not called.
    s_defined_value = ac == 3 ? atom_getlong(av + 1) : -2;
    return 0;
}

TEST_F(PreferencesFile, RestoredChangedSavedAndReadAgain)
{
    // The four preference keys differ in kind: two are known, laterpanel_rect has no owner yet,
    // and politeautocompletion is to be dropped. The comment stands outside the preferences and
    // must survive a save.
    write_file(file_, R"({"preferences": {"wiggletime": 500, "crashrecovery": "Never",
        "laterpanel_rect": [1, 2, 3], "politeautocompletion": 1}, "comment": "mine"})");
    preferences_startup();
    EXPECT_EQ(s_codes, std::vector<long>{1});
    EXPECT_EQ(preferences_getlong("wiggletime"), 500);
    EXPECT_EQ(preferences_getsym("crashrecovery"), gensym("Never"));
    t_atom a;
    ASSERT_EQ(preferences_getatomforkey("wiggletime", &a), 0);
    EXPECT_EQ(atom_getlong(&a), 500);
    // The key no component defines is a hidden saved value.
    EXPECT_EQ(object_attr_attr_getlong(kiv_globalreceiver(), gensym("laterpanel_rect"), gensym("invisible")),
              1);
    EXPECT_EQ(object_attr_attr_getlong(kiv_globalreceiver(), gensym("laterpanel_rect"), gensym("save")), 1);
    EXPECT_EQ(object_attr_get(kiv_globalreceiver(), gensym("politeautocompletion")), nullptr);

    // A burst of changes in one main-thread turn is one save.
    for (int i = 0; i < 10; i++)
        preferences_setlong("wiggletime", 600 + i);
    // Runs the save the changes queued. The ten calls set 600 to 609, and the file must hold the
    // last, 609.
    sched_dequeue();
    EXPECT_EQ(saves(), 1);
    t_dictionary *d = on_disk();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(disk_long(d, "wiggletime"), 609);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("laterpanel_rect"), &n, &av), 0);
    EXPECT_EQ(n, 3);
    // Dropped when read, so it has neither an attribute above nor an entry in the new file.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("politeautocompletion")));
    object_free(d);
    // What else the file held stays in it.
    EXPECT_NE(read_file(file_).find("\"comment\""), std::string::npos);

    // Not saved: no write.
    preferences_setsym("vstscan", gensym("x"));
    sched_dequeue();
    EXPECT_EQ(saves(), 1);
    // Replaces the test value again, since it would otherwise outlive this test.
    preferences_setsym("vstscan", gensym(""));

    // The component that owns the key loads later and receives the value.
    preferences_define("laterpanel_rect", "atom", "Panel", nullptr, "Windows", 0, nullptr,
                       as_method(defined_setter), 1);
    // The definition hands the stored list to the setter at once; 2 is the middle of [1, 2, 3].
    EXPECT_EQ(s_defined_value, 2);
    // Moves the value away from the one read from the file, and the queued save is run before the
    // test ends.
    preferences_setsym("crashrecovery", gensym("Ask"));
    sched_dequeue();
}

TEST_F(PreferencesFile, ReadsBackWhatItWrites)
{
    std::filesystem::remove(file_);
    preferences_startup();
    preferences_setlong("export_dpi", 150);
    preferences_setsym("videoengine", gensym("qt"));
    preferences_shutdown(); // saves
    // Both values are changed after the save, so what is read back below must come from the file.
    preferences_setlong("export_dpi", 72);
    preferences_setsym("videoengine", gensym("avf"));
    preferences_startup();
    EXPECT_EQ(preferences_getlong("export_dpi"), 150);
    EXPECT_EQ(preferences_getsym("videoengine"), gensym("qt"));
    EXPECT_EQ(preferences_getlong("setpollthrottle"), 40);
}

// Counts the error rows that name the file.
long errors_naming(const std::vector<ConsoleRow> &rows, const std::string &what)
{
    long n = 0;
    for (const ConsoleRow &r : rows)
        if (r.kind == 1 && r.text.find(what) != std::string::npos)
            n++;
    return n;
}

// Each text goes through the whole cycle: the defaults apply, one error names the file, the
// original is copied aside, and later saves leave that copy alone.
TEST_F(PreferencesFile, UnreadableFileIsKeptAndDefaultsRule)
{
    const char *cases[] = {
        R"({"preferences": {"wiggletime": 5)", // truncated
        "wiggletime = 5",                      // not JSON
        R"([1, 2, 3])",                        // not an object
        R"({"preferences": 3, "other": 1})",   // no preferences dictionary
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        // Also removes the copy made for the previous text, so the copy found below belongs to
        // this one.
        for (const auto &e : std::filesystem::directory_iterator(folder_))
            std::filesystem::remove(e.path());
        write_file(file_, text);
        // A value that is neither in the file nor the default. Getting 350 afterwards shows that
        // startup returned to the default and did not just leave the old value standing.
        preferences_setlong("wiggletime", 999);
        console_rows();
        s_codes.clear();
        preferences_startup();
        EXPECT_EQ(preferences_getlong("wiggletime"), 350);
        EXPECT_EQ(errors_naming(console_rows(), "kivpreferences.kivpref"), 1);
        EXPECT_EQ(s_codes, std::vector<long>{1});
        EXPECT_EQ(read_file(file_ + ".unreadable"), text);
        // The save puts a readable file with the default 350 in place of the broken one.
        preferences_savenow();
        t_dictionary *d = on_disk();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(disk_long(d, "wiggletime"), 350);
        object_free(d);
        EXPECT_EQ(read_file(file_ + ".unreadable"), text);
        preferences_shutdown();
    }
}

// An empty object parses and simply has no preferences, unlike the case above where the key holds
// a number. It gives the defaults without an error or a copy.
TEST_F(PreferencesFile, EmptyDocumentCountsAsMissing)
{
    write_file(file_, "{}");
    preferences_setlong("wiggletime", 999);
    preferences_startup();
    EXPECT_EQ(preferences_getlong("wiggletime"), 350);
    EXPECT_EQ(errors_naming(console_rows(), "kivpreferences"), 0);
    EXPECT_FALSE(std::filesystem::exists(file_ + ".unreadable"));
}

TEST_F(PreferencesFile, WronglyTypedValuesAreKeptUntilSet)
{
    preferences_setlong("wiggletime", 350);
    write_file(file_,
               R"({"preferences": {"wiggletime": "soon", "export_dpi": 150, "setpollthrottle": {"a": 1}}})");
    preferences_startup();
    EXPECT_EQ(preferences_getlong("export_dpi"), 150);
    EXPECT_EQ(preferences_getlong("wiggletime"), 350);
    EXPECT_EQ(preferences_getlong("setpollthrottle"), 40);
    std::vector<ConsoleRow> rows = console_rows();
    // One row covers the whole file, and the next check finds both refused keys listed in that
    // same row. The valid export_dpi between them is still applied.
    ASSERT_EQ(errors_naming(rows, "kivpreferences.kivpref"), 1);
    EXPECT_EQ(errors_naming(rows, "wiggletime, setpollthrottle"), 1);

    preferences_savenow();
    t_dictionary *d = on_disk();
    ASSERT_NE(d, nullptr);
    t_symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("wiggletime"), &s), 0);
    // The refused value is written back as it was, not replaced by the 350 in use.
    EXPECT_EQ(s, gensym("soon"));
    EXPECT_TRUE(dictionary_entryisdictionary(d, gensym("setpollthrottle")));
    object_free(d);

    // Setting the key explicitly ends that protection: the number takes the place of the kept text
    // in the file.
    preferences_setlong("wiggletime", 420);
    sched_dequeue();
    d = on_disk();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(disk_long(d, "wiggletime"), 420);
    object_free(d);
    preferences_setlong("export_dpi", 72);
}

TEST_F(PreferencesFile, AFailedWriteIsSaidOnce)
{
    std::string gone = kivtest::fresh_folder("gone");
    // The id is taken while the folder exists. Once the folder is removed the id still names it,
    // so the write has a target that cannot be opened.
    int16_t id = kivtest::folder_id(gone);
    ASSERT_NE(id, 0);
    std::filesystem::remove_all(gone);
    console_rows();
    EXPECT_NE(preferences_savefile(kiv_globalreceiver(), gensym("preferences"), "p.kivpref", id, 0), 0);
    // The second attempt fails like the first and still returns an error, but adds no second row
    // to the console.
    EXPECT_NE(preferences_savefile(kiv_globalreceiver(), gensym("preferences"), "p.kivpref", id, 0), 0);
    std::vector<ConsoleRow> rows = console_rows();
    EXPECT_EQ(errors_naming(rows, "writing p.kivpref"), 1);
}

TEST_F(PreferencesFile, SaveFlagsChooseTheAttributes)
{
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(preferences_savetohandle(kiv_globalreceiver(), gensym("k"), h, 0), 0);
    // Copied out because the same handle is filled again below.
    std::string saved = *h;
    ASSERT_EQ(preferences_savetohandle(kiv_globalreceiver(), gensym("k"), h, 1), 0);
    std::string all = *h;
    sysmem_freehandle(h);
    // With a last argument of 0 an attribute not marked for saving is left out, and with 1 it is
    // included; wiggletime is marked and appears in the first text.
    EXPECT_EQ(saved.find("\"vstscan\""), std::string::npos);
    EXPECT_NE(all.find("\"vstscan\""), std::string::npos);
    EXPECT_NE(saved.find("\"wiggletime\""), std::string::npos);
    EXPECT_NE(saved.find("{"), std::string::npos);
}

} // namespace
