// The preferences folder and text preference files.
#include "../files/files_test_support.h"
#include "kernel/files/path_services.h"
#include "kernel/prefs/textprefs_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::scratch;

// Checks where preference folders are found or created, and how text preference files are built,
// written and loaded. Folders travel as short path ids, and syspath_of turns an id back into a
// system path so that tests can compare it with the scratch account on disk. The first test needs
// an account without a configuration folder, so it has to run before the ones that create it. The
// text tests swap function pointers in a shared service table for fakes, and the fixture puts the
// old table back after each.
std::string syspath_of(int16_t id)
{
    char abs[MAX_PATH_CHARS];
    if (path_topathname(id, "", abs) != 0)
        return {};
    return std::string(abs).substr(strlen("Root:"));
}

// Runs first: the scratch account has no application-support folder yet.
TEST(PreferencesFolder, AFreshAccountGetsNothingWithoutCreate)
{
    std::string support = scratch().root() + "/.config";
    ASSERT_FALSE(std::filesystem::exists(support));
    int16_t id = 0;
    // With the create argument at 0 both the unnamed and the standard folder must fail, and asking
    // must not leave a folder behind as a side effect.
    EXPECT_NE(preferences_path(nullptr, 0, &id), 0);
    EXPECT_NE(preferences_path("Kiv 8 Preferences", 0, &id), 0);
    EXPECT_FALSE(std::filesystem::exists(support));
}

TEST(PreferencesFolder, StandardNameIsSettingsInsideTheProductFolder)
{
    int32_t saved = g_kiv_target_flags;
    // Adds the authoring edition to the flags, under which the standard name leads to the shared
    // settings folder; the old flags are put back at the end.
    g_kiv_target_flags |= KIV_EDITION_AUTHORING;
    int16_t id = 0, again = 0, empty = 0;
    ASSERT_EQ(preferences_path("Kiv 8 Preferences", 1, &id), 0);
    EXPECT_EQ(syspath_of(id), scratch().root() + "/.config/Verdalune/Kiv 8/Settings");
    // Now that the folder exists, a lookup without create finds it and yields the same id as the
    // call that made it.
    ASSERT_EQ(preferences_path("Kiv 8 Preferences", 0, &again), 0);
    EXPECT_EQ(again, id);
    // No name at all (no resource names one) means the same folder.
    ASSERT_EQ(preferences_path(nullptr, 0, &empty), 0);
    EXPECT_EQ(empty, id);
    g_kiv_target_flags = saved;
}

// A name other than the standard one becomes a folder of its own directly below the configuration
// folder, not inside the maker's.
TEST(PreferencesFolder, AStandaloneKeepsItsOwnFolder)
{
    int16_t id = 0;
    ASSERT_EQ(preferences_path("Synth Settings", 1, &id), 0);
    EXPECT_EQ(syspath_of(id), scratch().root() + "/.config/Synth Settings");
}

TEST(PreferencesFolder, AFolderThatCannotBeMadeFallsBackToTheMakersFolder)
{
    int32_t saved = g_kiv_target_flags;
    g_kiv_target_flags |= KIV_EDITION_AUTHORING;
    std::string blocked = scratch().root() + "/.config/Blocked";
    std::filesystem::create_directories(scratch().root() + "/.config");
    // A plain file with the wanted name makes creating the folder impossible. The call must then
    // succeed with the fallback folder and leave this file's contents alone.
    kivtest::write_file(blocked, "a file where the folder would go");
    int16_t id = 0;
    ASSERT_EQ(preferences_path("Blocked", 1, &id), 0);
    EXPECT_EQ(syspath_of(id), scratch().root() + "/.config/Verdalune/Kiv 8/Settings");
    EXPECT_EQ(read_file(blocked), "a file where the folder would go");
    g_kiv_target_flags = saved;
}

TEST(PreferencesFolder, Subfolders)
{
    int16_t prefs = 0, sub = 0, again = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    // Without create a missing subfolder is -1. This has to come before the creating call, after
    // which the same lookup succeeds with the same id.
    EXPECT_EQ(preferences_subpath("Themes", prefs, 0, &sub), -1);
    ASSERT_EQ(preferences_subpath("Themes", prefs, 1, &sub), 0);
    ASSERT_EQ(preferences_subpath("Themes", prefs, 0, &again), 0);
    EXPECT_EQ(sub, again);
    EXPECT_EQ(syspath_of(sub), syspath_of(prefs) + "/Themes");
}

// A stand-in for the message-buffer layer: it keeps the atoms of every
// message and writes them as words, each message ended by ";".
struct FakeBuffer {
    std::vector<std::vector<t_atom>> messages;
};
std::vector<FakeBuffer *> g_buffers;
int g_freed = 0;

struct _binbuf *fake_new()
{
    // The opaque handle is really a FakeBuffer pointer; the other fakes cast it back, so handles
    // from the real layer must not be mixed in.
    g_buffers.push_back(new FakeBuffer);
    return reinterpret_cast<struct _binbuf *>(g_buffers.back());
}
void fake_insert(struct _binbuf *b, t_symbol *, long argc, t_atom *argv)
{
    // Copies the atoms, since the caller's array need not outlive the call.
    reinterpret_cast<FakeBuffer *>(b)->messages.emplace_back(argv, argv + argc);
}
// Turns the messages into text in the caller's handle. "other go 7 ;" and its newline make 13
// bytes, and that count goes out through size, with no terminating zero.
long fake_totext(struct _binbuf *b, char ***h, long *size)
{
    std::string text;
    for (const auto &m : reinterpret_cast<FakeBuffer *>(b)->messages) {
        for (const t_atom &a : m)
            text +=
                (a.type == A_SYM ? std::string(a.value.w_sym->name) : std::to_string(a.value.w_long)) + " ";
        text += ";\n";
    }
    sysmem_resizehandle(*h, (long)text.size());
    // The handle is dereferenced after the resize, because resizing may move the block.
    memcpy(**h, text.data(), text.size());
    *size = (long)text.size();
    return 0;
}
// Counts the call but keeps the buffer alive, so a test can still own and delete it after closing.
void fake_free(struct _binbuf *)
{
    g_freed++;
}

class TextPreferences : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        // Copies the whole table by value, so that TearDown can undo whatever a test replaces in
        // it.
        saved = *textprefs_services_get();
    }
    void TearDown() override { *textprefs_services_get() = saved; }
    // Kept apart from SetUp because one test needs a table with no buffer functions at all.
    void install()
    {
        textprefs_services *s = textprefs_services_get();
        s->buffer_new = fake_new;
        s->buffer_insert = fake_insert;
        s->buffer_totext = fake_totext;
        s->buffer_free = fake_free;
    }
    int16_t prefs = 0;
    textprefs_services saved{};
};

TEST_F(TextPreferences, WithoutMessageBuffersNothingIsWritten)
{
    *textprefs_services_get() = textprefs_services{};
    // Opening gives null, adding to null must be harmless, and closing must report failure without
    // creating the file.
    EXPECT_EQ(textpreferences_open(), nullptr);
    textpreferences_add(nullptr, "sl", gensym("x"), 1);
    EXPECT_NE(textpreferences_close(nullptr, "nothing.txt", prefs), 0);
    EXPECT_FALSE(std::filesystem::exists(syspath_of(prefs) + "/nothing.txt"));
}

TEST_F(TextPreferences, MessagesAreWrittenToTheFile)
{
    install();
    struct _binbuf *b = textpreferences_open();
    ASSERT_NE(b, nullptr);
    FakeBuffer *fb = reinterpret_cast<FakeBuffer *>(b);
    // The format has one letter per argument, s for a symbol and l for a long. The receiver name
    // kiv is put in front, so six arguments make seven atoms.
    textpreferences_add(b, "slllll", gensym("window"), 1, 2, 3, 4, 5);
    textpreferences_addraw(b, "ssl", gensym("other"), gensym("go"), 7);
    textpreferences_addoption(b, "sl", gensym("flag"), 1);
    textpreferences_addrect(b, "rect", 10, 20, 30, 40);
    ASSERT_EQ(fb->messages.size(), 4u);
    const auto &first = fb->messages[0];
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0].value.w_sym, gensym("kiv"));
    EXPECT_EQ(first[1].value.w_sym, gensym("window"));
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(first[2 + i].type, A_LONG);
        EXPECT_EQ(first[2 + i].value.w_long, i + 1);
    }
    // The raw form adds no receiver, so the caller's first symbol leads the message. Options get
    // kiv and setoption in front, and a rectangle becomes kiv, its name and four numbers, six
    // atoms in total.
    EXPECT_EQ(fb->messages[1][0].value.w_sym, gensym("other"));
    EXPECT_EQ(fb->messages[2][1].value.w_sym, gensym("setoption"));
    EXPECT_EQ(fb->messages[3].size(), 6u);

    // The counter is global and never reset, so the test compares with its value before the close.
    int freed = g_freed;
    // Written whole over a longer old file.
    kivtest::write_file(syspath_of(prefs) + "/test-prefs.txt", std::string(5000, '#'));
    ASSERT_EQ(textpreferences_close(b, "test-prefs.txt", prefs), 0);
    EXPECT_EQ(g_freed, freed + 1);
    EXPECT_EQ(read_file(syspath_of(prefs) + "/test-prefs.txt"),
              "kiv window 1 2 3 4 5 ;\nother go 7 ;\nkiv setoption flag 1 ;\nkiv rect 10 20 30 40 ;\n");
    delete fb;
}

std::vector<std::string> g_loaded;
// Stands in for the file loader and records name and folder id as "name@id", so the test can check
// both in one comparison.
short fake_load(const char *name, int16_t path)
{
    g_loaded.push_back(std::string(name) + "@" + std::to_string(path));
    return 0;
}

TEST_F(TextPreferences, ReadingLoadsTheFileFromThePreferencesFolder)
{
    // A nonzero second argument turns the missing file into a 0 result; with 0 the same situation
    // gives -1.
    EXPECT_EQ(textpreferences_read("whatever.txt", 1, 0), 0);
    EXPECT_EQ(textpreferences_read("missing.txt", 0, 0), -1);
    kivtest::write_file(syspath_of(prefs) + "/present.txt", "kiv x ;\n");
    path_services *svc = path_services_get();
    auto savedload = svc->loadfile;
    svc->loadfile = nullptr;
    // Without the loader nothing can be sent: no success is claimed.
    EXPECT_EQ(textpreferences_read("present.txt", 0, 0), -1);
    svc->loadfile = fake_load;
    // Loading must not disturb the process-wide default folder, so it is noted here and compared
    // afterwards.
    int16_t before = path_getdefault();
    g_loaded.clear();
    EXPECT_EQ(textpreferences_read("present.txt", 0, 0), 0);
    ASSERT_EQ(g_loaded.size(), 1u);
    EXPECT_EQ(g_loaded[0], "present.txt@" + std::to_string(prefs));
    EXPECT_EQ(path_getdefault(), before);
    svc->loadfile = savedload;
}

} // namespace
