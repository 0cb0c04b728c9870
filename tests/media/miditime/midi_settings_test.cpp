// The drivers' settings files: what is written for the saved ports of the
// loopback driver, reading them back, the fallback file of one driver name,
// and lines for ports that are gone.
#include "tests/media/miditime/midi_test_support.h"

#include "kiv_prefs.h"

#include <filesystem>
#include <sstream>

namespace
{

// Saves and restores a driver's port settings through real files in the preferences folder and
// compares them line by line. The Settings fixture takes the loopback driver and its four ports
// from its base class and removes old settings files, so each test starts without any. The
// driver's name decides which file is used, and one test therefore changes it for a while. The
// last test puts two drivers of its own class into the layer, and these record in s_calls the
// order in which they are saved and stopped.
std::string prefs_file(const char *name)
{
    int16_t path = 0;
    // Without a preferences folder the name comes back empty.
    if (preferences_path(nullptr, 1, &path) != 0)
        return {};
    char abs[MAX_PATH_CHARS];
    path_toabsolutesystempath(path, name, abs);
    return abs;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The text is cut at semicolons, not at line ends, so the semicolon itself is dropped from
    // each entry.
    for (std::string line; std::getline(in, line, ';');) {
        // The line break left from the entry before is removed. If nothing but white space
        // remains, the search gives npos, the whole string is erased, and the entry is skipped
        // below.
        line.erase(0, line.find_first_not_of(" \r\n\t"));
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

class Settings : public miditest::Loopback
{
  protected:
    void SetUp() override
    {
        Loopback::SetUp();
        // Removing a file that is not there is no error for std::filesystem::remove.
        for (const char *f : {"midi@loopback.txt", "midi@coremidi.txt", "kivmidiprefs.txt"})
            std::filesystem::remove(prefs_file(f));
    }
    // A reference to the field itself, so a test can assign another name; it must put the old one
    // back.
    t_symbol *&driver_name() { return reinterpret_cast<t_sysmididriver *>(driver)->name; }
};

TEST_F(Settings, SavedPortsAreWrittenFiveLinesOrFourWithoutTheCreatedFlag)
{
    in1->saved = 1;
    in2->saved = 1;
    in2->created = 1;
    out1->saved = 1; // out2 stays unsaved
    in1->abbrev = 3;
    in1->offset = 16;
    out1->enable = 0;
    sysmidi_savedriverprefs(driver, layer);
    const auto lines = lines_of(kivtest::read_file(prefs_file("midi@loopback.txt")));
    // Inputs come before outputs. In the enable lines the last number is 0 for an input and 1 for
    // an output, and the one before it is the setting: out1, with enable at 0, gives "0 1". The
    // created flag of in2 adds its createport line ahead of the other four.
    const std::vector<std::string> expected = {
        "kiv midi driverselect \"\"",
        "#SM portabbrev innum \"Loopback In 1\" 3",
        "#SM portoffset innum \"Loopback In 1\" 16",
        "#SM portenable \"Loopback In 1\" 1 0",
        "#SM mappingenable \"Loopback In 1\" 1 0",
        "#SM createport innum \"Loopback In 2\"",
        "#SM portabbrev innum \"Loopback In 2\" 0",
        "#SM portoffset innum \"Loopback In 2\" 0",
        "#SM portenable \"Loopback In 2\" 1 0",
        "#SM mappingenable \"Loopback In 2\" 1 0",
        "#SM portabbrev outnum \"Loopback Out 1\" 0",
        "#SM portoffset outnum \"Loopback Out 1\" 0",
        "#SM portenable \"Loopback Out 1\" 0 1",
        "#SM mappingenable \"Loopback Out 1\" 0 1",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Settings, ReadingBackRestoresTheSettingsAndSkipsPortsThatAreGone)
{
    in1->saved = 1;
    out2->saved = 1;
    in1->abbrev = 5;
    in1->offset = 32;
    out2->mappingenable = 1;
    sysmidi_savedriverprefs(driver, layer);
    // A port the driver no longer reports: its lines find nothing.
    std::string text = kivtest::read_file(prefs_file("midi@loopback.txt"));
    // Well-formed lines for a port that does not exist are added behind the genuine ones; they
    // must neither stop the reading nor make a port.
    text += "#SM portabbrev innum \"Gone Port\" 7;\n#SM portenable \"Gone Port\" 0 0;\n";
    kivtest::write_file(prefs_file("midi@loopback.txt"), text);
    // The values are cleared after saving, so finding 5, 32 and 1 again proves that they came from
    // the file.
    in1->abbrev = 0;
    in1->offset = 0;
    out2->mappingenable = 0;
    sysmidi_restoreprefs(driver);
    EXPECT_EQ(in1->abbrev, 5);
    EXPECT_EQ(in1->offset, 32);
    EXPECT_EQ(out2->mappingenable, 1);
    EXPECT_EQ(sysmidi_nametoport(gensym("Gone Port"), 1), nullptr);
    // This port was not saved and so has no lines; it must keep its value.
    EXPECT_EQ(in2->abbrev, 0);
    // Nothing may stay bound to this symbol once the restore is over.
    EXPECT_EQ(gensym("#MD")->thing, nullptr);
}

TEST_F(Settings, TheOldFileIsReadOnlyForTheDriverNamedCoremidi)
{
    // The old file, made as the program makes its settings files.
    t_symbol *own = driver_name();
    driver_name() = gensym("coremidi");
    in2->saved = 1;
    in2->offset = 48;
    sysmidi_savedriverprefs(driver, layer);
    std::filesystem::rename(prefs_file("midi@coremidi.txt"), prefs_file("kivmidiprefs.txt"));
    in2->offset = 0;
    driver_name() = own;
    // Under its own name the driver has no settings file here, and it must not fall back to the
    // old one, so the offset stays 0.
    sysmidi_restoreprefs(driver);
    EXPECT_EQ(in2->offset, 0);
    driver_name() = gensym("coremidi");
    sysmidi_restoreprefs(driver);
    // The driver's own name is back before the fixture's TearDown stops the layer.
    driver_name() = own;
    EXPECT_EQ(in2->offset, 48);
}

TEST_F(Settings, WithoutSavedPortsOnlyTheFirstLineIsWritten)
{
    // The file is written even when no port is saved.
    sysmidi_savedriverprefs(driver, layer);
    EXPECT_EQ(lines_of(kivtest::read_file(prefs_file("midi@loopback.txt"))),
              std::vector<std::string>{"kiv midi driverselect \"\""});
}

// A driver that only notes when it is asked to save its settings and to stop.
std::vector<std::string> s_calls;

template <class F> method as_method(F f)
{
    // A function pointer may be cast to another function type and back, but the compiler no longer
    // checks the arguments; each function given here must take what its message passes.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void note_save(t_sysmididriver *d, t_symbol *, void *)
{
    s_calls.push_back(std::string("save ") + d->name->name);
}

void note_stop(t_sysmididriver *d)
{
    s_calls.push_back(std::string("stop ") + d->name->name);
}

void no_setup(t_object *, t_object *) {}

t_kivclass *noting_driver_class()
{
    // The static is set on the first call, so the class is made and registered once however many
    // drivers are created.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("settings_noting_driver", nullptr, nullptr, sizeof(t_sysmididriver), nullptr, 0);
        class_addmethod(k, as_method(no_setup), "setup", A_CANT, 0);
        class_addmethod(k, as_method(note_save), "saveprefs", A_CANT, 0);
        class_addmethod(k, as_method(note_stop), "stop", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Settings, AtCloseEveryDriverIsSavedBeforeAnyStops)
{
    for (const char *name : {"first", "second"}) {
        auto *d = static_cast<t_sysmididriver *>(object_alloc(noting_driver_class()));
        d->name = gensym(name);
        object_method(layer, gensym("adddriver"), nullptr, d);
    }
    // Whatever the drivers noted while being added is dropped, so the list holds just the calls
    // made by sysmidi_stop.
    s_calls.clear();
    sysmidi_stop();
    // The loopback driver is in the layer too but writes nothing to this list. Saving and stopping
    // each driver in turn would give "save first", "stop first" and fail.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"save first", "save second", "stop first", "stop second"}));
}

} // namespace
