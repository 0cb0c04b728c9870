// The plug-in wrapper driven as an outside host drives it, over the test
// VST3 effect of the scanner's suites: finding the format, the plug-in list
// in the preferences folder, processing only once prepared, MIDI from the
// owner's queue, the input bus's channel count, and the plug-in's state as
// preset files and as text.
#include "kernel/files/files_test_support.h"
#include "kernel/object/startup.h"
#include "media/audio/audio_test_support.h"
#include "media/audio/jpluginwrapper.h"
#include "support/kernel_fixtures.h"

#include "kiv.h"
#include "kiv_hashtab.h"
#include "kiv_lockfree.h"
#include "kiv_prefs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <filesystem>

using kivtest::call;

namespace
{

// Google Test runs SetUp once before the first test of the program and TearDown after the last.
// The kernel starts first, then JUCE, and only then is the wrapper's class registered. Holding the
// JUCE initialiser in a pointer lets TearDown shut JUCE down at a fixed moment instead of at
// static destruction.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        kernel_startup();
        m_juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jpluginwrapper_initclass();
    }
    void TearDown() override { m_juce.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_juce;
};
// Initialising this variable registers the environment before main() reaches the tests. Google
// Test takes ownership of the object, so nothing here deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Each test gets a fresh folder with its own copy of the plug-in, and starts without a scanned
// list, so the first object a test makes cannot be served from an earlier test's list.
class Jpluginwrapper : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = kivtest::fresh_folder("plugins");
        // The recursive option copies a .vst3 whether it is a single file or a bundle folder.
        std::filesystem::copy(std::string(KIV_TEST_PLUGIN_DIR) + "/KivTestPlain.vst3",
                              dir + "/KivTestPlain.vst3", std::filesystem::copy_options::recursive);
        plugin = dir + "/KivTestPlain.vst3";
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char native[MAX_PATH_CHARS];
        ASSERT_EQ(path_toabsolutesystempath(prefs, "", native), 0);
        list = juce::File(juce::String(native)).getChildFile("VST3_Scanned_64.xml");
        list.deleteFile();
    }
    void TearDown() override
    {
        // A test that frees x itself must assign it again or set it to null before it ends, or
        // this would free the object twice.
        if (x)
            object_free(x);
        list.deleteFile();
    }
    // Creates a wrapper for the given format name and identifier. The file name and folder stay
    // those of KivTestPlain.vst3 whatever the identifier says, and the unique id is 0. May return
    // null, which some tests expect.
    t_object *make(const char *format, const std::string &identifier)
    {
        return static_cast<t_object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym(format),
                                                  const_cast<char *>("KivTestPlain.vst3"),
                                                  long(kivtest::folder_id(dir)), nullptr,
                                                  const_cast<char *>(identifier.c_str()), 0L));
    }
    // The method answers through the pointer. Starting from -1 makes a call that writes nothing
    // distinguishable from one that answers 0.
    double parameter(long index)
    {
        double v = -1;
        call<void>(x, "getparameter", index, &v);
        return v;
    }

    std::string dir, plugin;
    int16_t prefs = 0;
    juce::File list;
    t_object *x = nullptr;
};

// Matches a row's whole text, so a longer message that merely contains the words does not count.
bool said(const std::string &text)
{
    for (const ConsoleRow &r : console_rows())
        if (r.text == text)
            return true;
    return false;
}

TEST_F(Jpluginwrapper, FormatsByNameIgnoringCase)
{
    console_rows();
    // The result is not stored in x, because null is expected and TearDown would have nothing to
    // free.
    EXPECT_EQ(make("VST", plugin), nullptr) << "not a plug-in format here";
    EXPECT_TRUE(said("VST: not a valid plug-in format"));
    EXPECT_EQ(make("AudioUnit", plugin), nullptr);
    // The format lookup ignores case, but the preset types depend on the exact spelling: "vst3"
    // gives an object with 0 preset entries, "VST3" one with 1.
    x = make("vst3", plugin);
    ASSERT_NE(x, nullptr) << "finds the VST3 format";
    uint32_t types[2] = {};
    t_symbol *exts[2] = {};
    // -1 is no valid count, so the 0 expected below must have been written by the call.
    short count = -1;
    call<void>(x, "presetfiletypes", types, exts, &count);
    EXPECT_EQ(count, 0) << "but, spelt so, no preset entry";
    object_free(x);
    x = make("VST3", plugin);
    call<void>(x, "presetfiletypes", types, exts, &count);
    ASSERT_EQ(count, 1) << "no bank file";
    EXPECT_EQ(types[0], kivtest::fc("V3ps"));
    EXPECT_EQ(exts[0], gensym("vst3preset"));
    const char *name = nullptr;
    call<void>(x, "getpluginname", &name);
    EXPECT_STREQ(name, "KivTestPlain");
    // The title is the identifier the object was made with, here the full path, and not the
    // plug-in's own name.
    EXPECT_EQ(object_attr_getsym(x, gensym("title")), gensym(plugin.c_str()));
    EXPECT_EQ(object_attr_getlong(x, gensym("parametercount")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("acceptsmidi")), 1);
}

TEST_F(Jpluginwrapper, ThePlugInListIsReadAndAddedTo)
{
    x = make("VST3", plugin);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(list.existsAsFile()) << "a plug-in not in the list is found in its file and added";
    EXPECT_TRUE(list.loadFileAsString().contains("KivTestPlain"));
    object_free(x);
    // Cleared because the assertion below can leave the test before x is assigned again, and
    // TearDown would then free it a second time.
    x = nullptr;

    // JUCE counts months from 0, so this is 1 January 2020. Any rewrite of the list would replace
    // that stamp with the current time.
    const juce::Time old(2020, 0, 1, 0, 0);
    ASSERT_TRUE(list.setLastModificationTime(old));
    x = make("VST3", plugin);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(list.getLastModificationTime(), old) << "found in the list: not written again";

    object_free(x);
    list.replaceWithText("<KNOWNPLUGINS><PLUGIN"); // damaged: the plug-in is looked for in its file
    x = make("VST3", plugin);
    EXPECT_NE(x, nullptr);
    object_free(x);
    // The identifier names no file, yet make() still passes KivTestPlain.vst3 and its folder,
    // which is enough to find the plug-in.
    x = make("VST3", dir + "/Missing.vst3");
    EXPECT_NE(x, nullptr) << "a missing identifier falls back on the file named by path and name";
    object_free(x);
    // Calls object_new directly because make() has a fixed file name that exists. Here the name
    // cannot be found either, so creation fails and the console names the file.
    x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"),
                                           const_cast<char *>("Nope.vst3"), long(kivtest::folder_id(dir)),
                                           nullptr, const_cast<char *>(""), 0L));
    EXPECT_EQ(x, nullptr);
    EXPECT_TRUE(said("Nope.vst3: plugin file not found"));
}

TEST_F(Jpluginwrapper, AFileOfSeveralPlugInsChoosesByUniqueId)
{
    std::filesystem::copy(std::string(KIV_TEST_PLUGIN_DIR) + "/KivTestShell.vst3", dir + "/KivTestShell.vst3",
                          std::filesystem::copy_options::recursive);
    const std::string shell = dir + "/KivTestShell.vst3";
    // The file name passed by make() is still KivTestPlain.vst3, so getting KivTestShell shows
    // that the identifier decides when it can be found.
    x = make("VST3", shell);
    ASSERT_NE(x, nullptr);
    const char *name = nullptr;
    call<void>(x, "getpluginname", &name);
    EXPECT_STREQ(name, "KivTestShell") << "unique id 0: the first";
    // The table maps plug-in names to unique ids. It gives the second plug-in's id without writing
    // the number into the test.
    t_hashtab *ids = nullptr;
    call<void>(x, "getidtab", &ids);
    ASSERT_NE(ids, nullptr);
    t_atom_long second = 0;
    ASSERT_EQ(hashtab_lookuplong(ids, gensym("KivTestShellSecond"), &second), 0);
    object_free(x);
    // Without the list, the second plug-in has to be found by searching the shell file again, not
    // by reading what the first object stored.
    list.deleteFile();
    x = static_cast<t_object *>(object_new(
        gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"), const_cast<char *>("KivTestShell.vst3"),
        long(kivtest::folder_id(dir)), nullptr, const_cast<char *>(shell.c_str()), long(second)));
    ASSERT_NE(x, nullptr);
    call<void>(x, "getpluginname", &name);
    EXPECT_STREQ(name, "KivTestShellSecond");
}

TEST_F(Jpluginwrapper, ProcessesOnlyOncePrepared)
{
    x = make("VST3", plugin);
    ASSERT_NE(x, nullptr);
    float left[64], right[64];
    std::fill(std::begin(left), std::end(left), 1.0f);
    std::fill(std::begin(right), std::end(right), 1.0f);
    float *chans[] = {left, right};
    // Both queues are null: this test passes no MIDI in or out.
    call<void>(x, "perform", chans, 2L, 64L, static_cast<t_lockfreequeue *>(nullptr),
               static_cast<t_lockfreequeue *>(nullptr));
    EXPECT_EQ(left[10], 1.0f) << "not prepared: untouched";
    // The block size of 64 matches the frame count of the perform calls. After this the same
    // buffers, still full of 1.0, come out at 1.0 * 0.5 = 0.5.
    call<void>(x, "prepare", 44100L, 64L, 0L);
    call<void>(x, "perform", chans, 2L, 64L, static_cast<t_lockfreequeue *>(nullptr),
               static_cast<t_lockfreequeue *>(nullptr));
    EXPECT_FLOAT_EQ(left[10], 0.5f) << "processed in place at the default gain";
    EXPECT_EQ(call<long>(x, "canperform64"), 0);
    double d[4] = {1, 1, 1, 1};
    // Both channels point at the same array. Processing at the default gain would lower d[0], so a
    // value still at 1.0 shows the call did nothing.
    double *dchans[] = {d, d};
    call<void>(x, "perform64", dchans, 2L, 4L, static_cast<t_lockfreequeue *>(nullptr),
               static_cast<t_lockfreequeue *>(nullptr));
    EXPECT_EQ(d[0], 1.0) << "no double precision";
}

TEST_F(Jpluginwrapper, MidiItemsTakeTheLengthOfTheirStatus)
{
    t_lockfreequeue *q = lockfreequeue_new(16, 4);
    // Items are four bytes wide whatever the message needs; the status byte's high half gives the
    // real length. 0xC and 0xD (program change, channel pressure) take one data byte, 0x9 and 0xB
    // (note on, controller) take two.
    const uint8_t items[][4] = {{0xC3, 5, 0, 0}, {0xD0, 64, 0, 0}, {0x90, 60, 100, 0}, {0xB0, 7, 127, 0}};
    for (const auto &item : items)
        lockfreequeue_push(q, item);
    juce::MidiBuffer midi;
    jpluginwrapper_midifromqueue(q, midi);
    std::vector<int> sizes;
    // Events at the same sample position keep the order they were added in, so the sizes can be
    // compared with the items one by one.
    for (const auto m : midi) {
        sizes.push_back(m.numBytes);
        EXPECT_EQ(m.samplePosition, 0);
    }
    EXPECT_EQ(sizes, (std::vector<int>{2, 2, 3, 3})) << "a program change is 2 bytes";

    jpluginwrapper_miditoqueue(midi, q);
    uint8_t back[4];
    ASSERT_EQ(lockfreequeue_pop(q, back), LOCKFREEQUEUE_OK);
    EXPECT_EQ(back[0], 0xC3);
    EXPECT_EQ(back[1], 5);
    EXPECT_EQ(back[2], 0) << "bytes the event lacks are 0";
    // Two steps in this order: the queue's contents are released while q is still valid, then the
    // block q points to.
    lockfreequeue_free(q);
    sysmem_freeptr(q);
}

TEST_F(Jpluginwrapper, InputChannelsFallToWhatTheBusAccepts)
{
    x = make("VST3", plugin);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_setlong(x, gensym("numinputs"), 1), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("nummaininputs")), 1);
    // numinputs is the request and nummaininputs what the bus ended up with. The setter's result
    // is checked for the accepted value 1, not for 3.
    object_attr_setlong(x, gensym("numinputs"), 3);
    EXPECT_EQ(object_attr_getlong(x, gensym("nummaininputs")), 2) << "3 on a bus of 1 or 2 ends at 2";
}

TEST_F(Jpluginwrapper, StateRoundTripsAsTextAndAsPresetFiles)
{
    x = make("VST3", plugin);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(call<long>(x, "getparameterindex", gensym("Gain")), 0);
    EXPECT_EQ(call<long>(x, "getparameterindex", gensym("gain")), -1) << "exact names";
    method set = object_getmethod(x, gensym("setparameter"));
    // The method is called through its exact signature because a double travels differently from
    // integer and pointer arguments; a mismatched type would deliver a wrong value.
    auto setparameter = reinterpret_cast<void (*)(void *, long, double)>(reinterpret_cast<void (*)()>(set));
    setparameter(x, 0, 0.25);
    EXPECT_NEAR(parameter(0), 0.25, 1e-6);
    EXPECT_EQ(parameter(7), 0.0) << "an index out of range";

    uint64_t length = 0;
    char *text = nullptr;
    call<void>(x, "getpresetblobbase64", 0L, &length, &text);
    ASSERT_NE(text, nullptr);
    // The length counts the terminating zero.
    EXPECT_EQ(length, std::strlen(text) + 1);
    EXPECT_NE(std::strchr(text, '.'), nullptr) << "the toolkit's form: the byte count, a dot, then the bytes";
    // Moves the parameter away from 0.25, so that only a real restore can bring it back.
    setparameter(x, 0, 0.9);
    call<void>(x, "setpresetblobbase64", 0L, static_cast<const char *>(text));
    EXPECT_NEAR(parameter(0), 0.25, 1e-6) << "restored";
    // The text belongs to the caller, and is freed only after its last use above.
    sysmem_freeptr(text);

    const short path = kivtest::folder_id(dir);
    // All three spellings must end as lead.vst3preset: the extension is added, completed after a
    // bare dot, or left alone. Each save therefore lands on the same file.
    for (const char *name : {"lead", "lead.", "lead.vst3preset"})
        call<void>(x, "savepresetfile", name, path, 0L);
    std::vector<std::string> saved;
    // The folder also holds the plug-in copy, so only names that begin with "lead" are collected.
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("lead", 0) == 0)
            saved.push_back(e.path().filename().string());
    EXPECT_EQ(saved, std::vector<std::string>{"lead.vst3preset"});
    setparameter(x, 0, 0.75);
    call<void>(x, "loadpresetfile", "lead.vst3preset", path, 0L);
    EXPECT_NEAR(parameter(0), 0.25, 1e-6);
    call<void>(x, "loadpresetfile", "missing.vst3preset", path, 0L); // silent
    EXPECT_NEAR(parameter(0), 0.25, 1e-6);
}

} // namespace
