// The preferences of the global receiver: every key with its attribute
// attributes and default, and what setting the keys with effects does.
#include "../files/files_test_support.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/patcher_services.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

// Checks the preference attributes held by the object that kiv() returns: first their metadata and
// defaults, then what the setters store, then the effects on other subsystems. The helpers turn
// values and the attributes of attributes into text or numbers, so that the tests can loop over
// tables of expected results. The tests share this one object, so a value set in one test is still
// there in the next. GoogleTest runs a suite in the order of definition unless told to shuffle,
// and the table of defaults relies on that. Several tests set values back before they end for the
// same reason.
t_object *kiv()
{
    return kiv_globalreceiver();
}

// The value as text: integers plainly, floats with %g, symbols by name.
std::string value_text(const char *key)
{
    // Both start at zero and null, so the call supplies the array. It then belongs to this
    // function, which frees it once the text is built.
    long n = 0;
    t_atom *av = nullptr;
    // A failed read becomes a text that no table expects, so it shows up as an ordinary mismatch
    // under the key being traced.
    if (preferences_getatoms(key, &n, &av) != 0)
        return "<error>";
    std::string out;
    for (long i = 0; i < n; i++) {
        char buf[64];
        // The space goes in front of the second and later atoms, so two atoms 72 and 96 read "72
        // 96" with nothing trailing.
        if (i)
            out += " ";
        switch (atom_gettype(av + i)) {
        case A_LONG:
            snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(av + i));
            out += buf;
            break;
        case A_FLOAT:
            // %g keeps six significant digits: 33.333333 reads 33.3333, and 0.5 reads 0.5.
            // Expected texts for floats must be written in this rounded form.
            snprintf(buf, sizeof buf, "%g", (double)atom_getfloat(av + i));
            out += buf;
            break;
        case A_SYM:
            out += atom_getsym(av + i)->name;
            break;
        default:
            out += "?";
        }
    }
    sysmem_freeptr(av);
    return out;
}

// Reads one attribute of an attribute, such as the label of overdrive. The null check is needed
// because a missing symbol has no name to build a string from.
std::string attrattr_sym(const char *key, const char *name)
{
    t_symbol *s = object_attr_attr_getsym(kiv(), gensym(key), gensym(name));
    return s ? s->name : "";
}

long attrattr_long(const char *key, const char *name)
{
    return (long)object_attr_attr_getlong(kiv(), gensym(key), gensym(name));
}

// One expected row for a key. The value is compared with the output of value_text, so it is text
// even for numeric keys.
struct KeyCase {
    const char *key;
    const char *label;
    const char *category;
    const char *value; // before any change; null: checked elsewhere
    // Compared with the attribute's own "invisible" flag; a key marked 1 here still has to exist
    // and answer reads like the others.
    long invisible;
    long save;
};

// A new preference gets a row here. Numbers must be spelled as value_text prints them, and the
// defaults must be those before any setter has run, since the first test compares them with the
// live object.
const KeyCase k_keys[] = {
    {"export_dpi", "Export Image Resolution (DPI)", "Interface", "72", 0, 1},
    {"overdrive", "Overdrive", "Scheduler", "0", 0, 1},
    {"autofixwidth", "Auto Fix Width", "Patching", "1", 1, 1},
    {"segpatchcords", "Segmented Patch Cords", "Patching", "0", 0, 1},
    {"assistance", "Assistance Bubbles", "Patching", "1", 0, 1},
    {"layoutbubbles", "Layout Bubbles", "Patching", "0", 0, 1},
    {"autoconnectusesmouseposition", "Autoconnect Positions by Mouse", "Patching", "0", 0, 1},
    {"patchingmechanics", "Enable Patching Mechanics", "Patching", "1", 0, 1},
    {"kivatstartup", "Kiv Console at Startup", "Windows", "1", 1, 1},
    {"filebrowseratstartup", "File Browser at Startup", "Browser", "0", 1, 1},
    {"helpinlockedpatchers", "Help In Locked Patchers", "Assistance", "0", 1, 1},
    {"autoboxedit_patching", "Typing Edits Selected Box", "Patching", "0", 0, 1},
    {"selecttextonclick_patching", "Edit Box Text on Click", "Patching", "0", 0, 1},
    {"probeenable", "Probing", "Debugging", "0", 1, 1},
    {"eventprobing", "Event Probing", "Debugging", "0", 1, 1},
    {"disableschedstop", "Disable Scheduler Stopping", "Debugging", "0", 1, 1},
    {"startuptour", "Show Tour on Startup", "Interface", "1", 1, 1},
    {"refreshrate", "Refresh Rate (ms)", "Scheduler", "33.3333", 0, 1},
    {"autocompletionspace", "Space Bar Accepts Autocompletion", "Interface", "1", 0, 1},
    {"setinterval", "Scheduler Interval (ms)", "Scheduler", nullptr, 0, 1},
    {"seteventinterval", "Event Interval (ms)", "Scheduler", "2", 0, 1},
    {"setslop", "Scheduler Slop (ms)", "Scheduler", "25", 0, 1},
    {"setpollthrottle", "Poll Throttle", "Scheduler", "40", 0, 1},
    {"setqueuethrottle", "Queue Throttle", "Scheduler", "100", 0, 1},
    {"setsysqelemthrottle", "Redraw Queue Throttle", "Scheduler", "1000", 0, 1},
    {"setmixergbitmode", "Enable Mixer Crossfade (Adds Latency)", "Mixer", "0", 0, 1},
    {"setmixerlatency", "Mixer Crossfade Latency", "Mixer", "30", 0, 1},
    {"setmixerramptime", "Mixer Crossfade Ramp Time", "Mixer", "10", 0, 1},
    {"setmixerparallel", "Enable Mixer Parallel Processing", "Mixer", "0", 0, 1},
    {"defaultprojectsfolder", "Default Folder for Projects", "Files and Folders", "", 0, 1},
    {"defaultk4tdevicesfolder", "Default Folder for Kiv for Tarn Device Projects", "Files and Folders", "", 0,
     1},
    {"setscrollbarmode", "Show Scroll Bars", "Interface", "2", 0, 1},
    {"setarrowkeysscrollpatcher", "Arrow Keys Scroll Patcher", "Interface", "0", 0, 1},
    {"setnativefontpanel", "Native Font Panel", "Interface", "0", 0, 1},
    {"imprint_setdefaults", "Import Patches Using Default Values", "Files and Folders", "0", 1, 1},
    {"kivurlproxyname", "URL Proxy", "Files and Folders", "", 0, 1},
    {"checkforupdates", "Check for updates automatically", "Interface", "1", 0, 1},
    {"restorewindows", "Restore Windows on Launch", "Interface", "1", 0, 1},
    {"crashrecovery", "Recover Edits After Crash", "Interface", "Ask", 0, 1},
    {"externaleditor", "External Text Editor", "Interface", "", 0, 1},
    {"useexternaleditor", "Always use External Text Editor", "Interface", "0", 0, 1},
    {"videoengine", "Video Engine", "Glimra", "avf", 0, 1},
    {"defaultcachesize", "Default Cache Size", "Glimra", "0.5", 0, 1},
    {"glengine", "OpenGL Engine", "Glimra", "gl2", 0, 1},
    {"defaultglcontext", "Default GL Context", "Glimra", "", 0, 1},
    {"wiggletime", "Patch Cord Wiggle Time (ms)", "Patching", "350", 0, 1},
    {"default_template", "Default Patcher Template", "Files and Folders", "", 0, 1},
    {"showpatcherstyle", "Show Patcher Style", "Patching", "0", 1, 1},
    {"prioritizepatchlines", "Prioritize Patch Cords", "Patching", "0", 0, 1},
    {"savesingletons", "Add Patchers to Search Path on Save", "Files and Folders", "1", 0, 1},
    {"wheelzoomfactor", "Mouse Wheel Zoom Sensitivity", "Patching", "75", 0, 1},
    {"vstscanmode", "Audio Plug-In Scanning", "Audio", "0", 0, 1},
    {"vstscan", "Full Scan", "Audio", "", 0, 0},
    {"constrainduplicates", "Keep Duplicated Objects in View", "Patching", "0", 0, 1},
    {"n4k_debug_log_enabled", "Enable Node for Kiv Logging", "Node for Kiv", "0", 0, 1},
    {"n4k_debug_log_name", "Debug Log Filename", "Node for Kiv", "", 0, 1},
    {"n4k_debug_log_folder", "Debug Log Folder", "Node for Kiv", "", 0, 1},
    {"jwebremotedebuggingport", "Remote Debugging Port", "jweb", "0", 0, 1},
};

// Runs first, before any other test changes a value.
TEST(GlobalReceiverPreferences, EveryKeyWithItsLabelCategoryAndDefault)
{
    ASSERT_NE(kiv(), nullptr);
    // Messages sent to the symbol kiv find their target through its thing field, so the binding
    // has to lead to the same object as the accessor.
    EXPECT_EQ(gensym("kiv")->thing, kiv());
    for (const KeyCase &k : k_keys) {
        SCOPED_TRACE(k.key);
        // ASSERT leaves the whole test at the first missing key, so rows after it are not checked
        // in that run; the EXPECT lines below let the loop go on.
        ASSERT_NE(object_attr_get(kiv(), gensym(k.key)), nullptr);
        EXPECT_EQ(attrattr_sym(k.key, "label"), k.label);
        EXPECT_EQ(attrattr_sym(k.key, "category"), k.category);
        EXPECT_EQ(attrattr_long(k.key, "invisible"), k.invisible);
        EXPECT_EQ(attrattr_long(k.key, "save"), k.save);
        if (k.value) {
            EXPECT_EQ(value_text(k.key), k.value);
        }
    }
    // The default of this key is not a constant: it has to agree with what the system timer
    // reports, so the text is turned back into a number and compared with that.
    EXPECT_DOUBLE_EQ(atof(value_text("setinterval").c_str()), systimer_getinterval());
}

// Checks how a key is offered for editing: its style and, where it has a fixed list, the choices
// in their order. A null enumvals means that the row checks the style alone.
TEST(GlobalReceiverPreferences, StylesAndChoices)
{
    struct {
        const char *key, *style, *enumvals;
    } cases[] = {
        {"overdrive", "onoff", nullptr},
        {"export_dpi", "enum", "72 96 150 300"},
        {"setmixergbitmode", "enumindex", "Off On Auto"},
        {"crashrecovery", "enum", "Ask Always Never"},
        {"videoengine", "enum", "qt vidkel avf"},
        {"vstscan", "scanbutton", nullptr},
        {"externaleditor", "application", nullptr},
        {"n4k_debug_log_folder", "filefolder", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(attrattr_sym(c.key, "style"), c.style);
        if (!c.enumvals)
            continue;
        long n = 0;
        t_atom *av = nullptr;
        // The choices come back as an array of atoms that the caller frees. ASSERT comes first
        // because the loop below must not read an array that was never delivered.
        ASSERT_EQ(object_attr_attr_getvalueof(kiv(), gensym(c.key), gensym("enumvals"), &n, &av), 0);
        std::string text;
        for (long i = 0; i < n; i++) {
            char buf[32];
            // Choices may be symbols or integers. Export resolutions are integers and give "72 96
            // 150 300", while the mixer mode has symbols and gives "Off On Auto", both joined by
            // single spaces.
            if (atom_gettype(av + i) == A_SYM)
                text += std::string(i ? " " : "") + atom_getsym(av + i)->name;
            else {
                snprintf(buf, sizeof buf, "%s%lld", i ? " " : "", (long long)atom_getlong(av + i));
                text += buf;
            }
        }
        sysmem_freeptr(av);
        EXPECT_EQ(text, c.enumvals);
    }
    EXPECT_EQ(attrattr_long("setscrollbarmode", "basic"), 1);
    EXPECT_EQ(attrattr_long("n4k_debug_log_enabled", "order"), 1);
    EXPECT_EQ(attrattr_long("n4k_debug_log_folder", "order"), 3);
}

// Setters may clamp, ignore or rewrite what they are given, so each row pairs the text that is set
// with the text that is read back.
TEST(GlobalReceiverPreferences, SettersStoreWhatTheirRulesSay)
{
    // The rows run in order and build on each other. Poll throttle is set to 55, and the following
    // -1 is ignored, so it still reads 55. The event interval is clamped instead: 0 and -5 both
    // give 1. For the editor, a full path is cut to its last part and loses .app, while a bare
    // Editor.app stays whole.
    struct {
        const char *key;
        const char *set; // message text of the value
        const char *reads;
    } cases[] = {
        {"seteventinterval", "0", "1"},
        {"seteventinterval", "-5", "1"},
        {"seteventinterval", "7", "7"},
        {"setpollthrottle", "55", "55"},
        {"setpollthrottle", "-1", "55"},
        {"setqueuethrottle", "-1", "100"},
        {"setsysqelemthrottle", "-1", "1000"},
        {"setslop", "-1", "25"},
        {"externaleditor", "/Applications/Editor.app", "Editor"},
        {"externaleditor", "Editor.app", "Editor.app"},
        {"externaleditor", "/usr/bin/ed", "ed"},
        // A full stop in a folder name is not the application's suffix.
        {"externaleditor", "/opt/ed.d/vim", "vim"},
        {"kivurlproxyname", "proxy.example:8080", ""},
        {"n4k_debug_log_name", "kiv.log", "kiv.log"},
        {"wiggletime", "400", "400"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.set);
        // Parses the message text into atoms before setting, so numbers and symbols can share one
        // table. A return of 0 is expected even for values that the setter ignores, such as -1 for
        // a throttle.
        ASSERT_EQ(object_attr_setparse(kiv(), gensym(c.key), c.set), 0);
        EXPECT_EQ(value_text(c.key), c.reads);
    }
    // The proxy is kept in the receiver's own setting; reading asks the web engine.
    EXPECT_EQ(object_attr_getsym(kiv(), gensym("kivurlproxy")), gensym("proxy.example:8080"));
    // The value set through seteventinterval is stored under eventinterval. 7 comes from the last
    // interval row, so this has to be read before the reset below.
    EXPECT_EQ(object_attr_getlong(kiv(), gensym("eventinterval")), 7);
    object_attr_setparse(kiv(), gensym("setpollthrottle"), "40");
    object_attr_setparse(kiv(), gensym("seteventinterval"), "2");
    object_attr_setparse(kiv(), gensym("wiggletime"), "350");
}

// Starts at -1, a value that neither setting of the log produces, so a callback that never ran
// can't be mistaken for one that passed 0 or 1.
long s_log_on = -1;
long s_scrollbar_refreshes = 0;
long s_overdrive_menu = -1;

// The hook table has static storage because its address is handed to the subsystem and must stay
// valid until the test takes it out again. Value initialisation leaves the other members at zero
// or null.
const t_patcher_drawing_services s_patcher_seam = [] {
    t_patcher_drawing_services s{};
    s.crashrecovery_log = [](long on) { s_log_on = on; };
    return s;
}();
// Filled by position: the first entry receives the overdrive state and the second counts scroll
// bar refreshes. A change in the order of the struct's members has to be followed here.
const t_prefseam_app s_app_seam = {[](long on) { s_overdrive_menu = on; }, [] { s_scrollbar_refreshes++; },
                                   nullptr, nullptr};

// Proves that a setter does more than store a value: it updates the matching global or calls the
// installed hook. Both hook tables have to be in place before the first set and are removed at the
// end.
TEST(GlobalReceiverPreferences, SettersReachTheirSubsystems)
{
    patcher_drawing_services_set(&s_patcher_seam);
    prefseam_set_app(&s_app_seam);
    preferences_setlong("layoutbubbles", 1);
    EXPECT_EQ(g_kiv_layoutbubbles, 1);
    preferences_setlong("layoutbubbles", 0);
    EXPECT_EQ(g_kiv_layoutbubbles, 0);
    // The choice is passed on as an on/off flag: Never turns the log off with 0 and Always turns
    // it on with 1, while the attribute keeps the chosen word.
    preferences_setsym("crashrecovery", gensym("Never"));
    EXPECT_EQ(s_log_on, 0);
    preferences_setsym("crashrecovery", gensym("Always"));
    EXPECT_EQ(s_log_on, 1);
    EXPECT_EQ(preferences_getsym("crashrecovery"), gensym("Always"));

    preferences_setlong("setscrollbarmode", 1);
    EXPECT_EQ(s_scrollbar_refreshes, 1);
    // The key used for setting differs from the one that holds the value: setscrollbarmode writes,
    // scrollbarmode stores.
    EXPECT_EQ(object_attr_getlong(kiv(), gensym("scrollbarmode")), 1);

    // Overdrive is the scheduler's own switch.
    preferences_setlong("overdrive", 1);
    // Both the current state and the wanted state must follow the switch, and the menu hook gets
    // the same value, so the three can't drift apart.
    EXPECT_EQ(g_kiv_preempt, 1);
    EXPECT_EQ(g_kiv_wantpreempt, 1);
    EXPECT_EQ(s_overdrive_menu, 1);
    EXPECT_EQ(preferences_getlong("overdrive"), 1);
    preferences_setlong("overdrive", 0);
    EXPECT_EQ(g_kiv_preempt, 0);

    // An option stores the low byte of what it is given.
    preferences_setlong("probeenable", 0x101);
    // 0x101 is 257; its low byte is 1, so the option reads 1. The option switch is a pointer to
    // the stored value and shows the same result.
    EXPECT_EQ(preferences_getchar("probeenable"), 1);
    EXPECT_EQ(*preferences_optionswitch("probeenable"), 1);
    preferences_setlong("probeenable", 0);

    preferences_setsym("crashrecovery", gensym("Ask"));
    preferences_setlong("setscrollbarmode", 0);
    // Uninstalls the hooks after the last set, so that later tests don't change the counters
    // through them.
    patcher_drawing_services_set(nullptr);
    prefseam_set_app(nullptr);
}

long s_scans = 0;
t_symbol *s_scan_arg = nullptr;

// Takes the place of the real scan. It records how often it was called and the symbol in the first
// atom, which the test compares with "full".
void fullscan(t_atom *a)
{
    s_scans++;
    s_scan_arg = atom_getsym(a);
}

TEST(GlobalReceiverPreferences, FullScanButtonState)
{
    // Without a scan function, setting only changes the state.
    preferences_setsym("vstscan", gensym("go"));
    EXPECT_EQ(preferences_getsym("vstscan"), gensym("go"));
    preferences_setsym("vstscan", gensym(""));

    // The scan function is found through the thing field of a reserved symbol, which normally
    // points to an object. The function's address is therefore cast through void pointer to fit
    // the field's type.
    gensym("##setplugpath_fullscan##")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(fullscan));
    // "inscan" is a progress report, not a request: the state turns to "scanning..." and the scan
    // function isn't called, which the count of 0 below confirms. Repeating it changes nothing.
    preferences_setsym("vstscan", gensym("inscan"));
    EXPECT_EQ(preferences_getsym("vstscan"), gensym("scanning..."));
    preferences_setsym("vstscan", gensym("inscan"));
    EXPECT_EQ(preferences_getsym("vstscan"), gensym("scanning..."));
    // The state was not empty: stored without starting a scan.
    preferences_setsym("vstscan", gensym("done"));
    EXPECT_EQ(preferences_getsym("vstscan"), gensym("done"));
    EXPECT_EQ(s_scans, 0);
    preferences_setsym("vstscan", gensym(""));
    preferences_setsym("vstscan", gensym("start"));
    // Any word given in the cleared state acts as the button press. "start" itself isn't passed
    // on; the function receives "full".
    EXPECT_EQ(s_scans, 1);
    EXPECT_EQ(s_scan_arg, gensym("full"));
    preferences_setsym("vstscan", gensym(""));
    // Unbinds the function, so that a later set of vstscan can't start a scan through this symbol.
    gensym("##setplugpath_fullscan##")->thing = nullptr;
}

// Two keys use the same getter and setter, which must tell from the attribute which folder is
// meant. Changing the device folder must therefore leave the projects folder as it was.
TEST(GlobalReceiverPreferences, FoldersShareOneAccessorPair)
{
    std::string docs = kivtest::scratch().root() + "/Documents/" + path_userkivfoldername();
    // The projects folder is created on disk before it is read; the lookup below then yields a
    // folder, although no test here sets that key.
    std::filesystem::create_directories(docs + "/Projects");
    std::string projects = value_text("defaultprojectsfolder");
    EXPECT_NE(projects, "");
    EXPECT_EQ(value_text("defaultk4tdevicesfolder"), "");

    preferences_setsym("defaultk4tdevicesfolder", gensym("/somewhere/devices"));
    EXPECT_EQ(value_text("defaultk4tdevicesfolder"), "/somewhere/devices");
    EXPECT_EQ(value_text("defaultprojectsfolder"), projects);
    // An empty text changes nothing.
    preferences_setsym("defaultk4tdevicesfolder", gensym(""));
    EXPECT_EQ(value_text("defaultk4tdevicesfolder"), "/somewhere/devices");
}

TEST(GlobalReceiverPreferences, LogFolderMustBeAFolder)
{
    std::string dir = kivtest::fresh_folder("logs");
    kivtest::write_file(dir + "/file.txt", "x");
    preferences_setsym("n4k_debug_log_folder", gensym(dir.c_str()));
    EXPECT_EQ(value_text("n4k_debug_log_folder"), dir);
    // A path that exists but names a plain file is refused, and the folder accepted just before is
    // dropped rather than kept. A missing path ends the same way.
    preferences_setsym("n4k_debug_log_folder", gensym((dir + "/file.txt").c_str()));
    EXPECT_EQ(value_text("n4k_debug_log_folder"), "");
    preferences_setsym("n4k_debug_log_folder", gensym((dir + "/missing").c_str()));
    EXPECT_EQ(value_text("n4k_debug_log_folder"), "");
}

TEST(GlobalReceiverPreferences, RemoteDebuggingPortTakesEffectOnRestart)
{
    console_rows();
    preferences_setlong("jwebremotedebuggingport", 9222);
    EXPECT_TRUE(posted(console_rows(), "jweb: Remote Debugging Port will update on Kiv restart", 0));
    // The new port is announced but not applied: the running process still reads 0 after 9222 was
    // set.
    EXPECT_EQ(preferences_getlong("jwebremotedebuggingport"), 0);
}

TEST(GlobalReceiverPreferences, FontNamesAreConstants)
{
    // default_fontname belongs to another component: missing until it is added.
    EXPECT_EQ(preferences_getsym("default_fontname"), nullptr);
    preferences_define("default_fontname", "symbol", "Default Font", "font", "Interface", 0, nullptr, nullptr,
                       0);
    preferences_setsym("default_fontname", gensym("Courier"));
    EXPECT_EQ(preferences_getsym("default_fontname"), gensym("Courier"));
    // The default font name doesn't follow the preference: it stays Arial while the attribute
    // holds Courier. Resetting the defaults then brings the attribute back to Arial.
    EXPECT_EQ(preferences_getdefaultfontname(), gensym("Arial"));
    EXPECT_EQ(preferences_getdefaultfontsize(), 12.0);
    // Defaults reach it once it exists.
    preferences_defaults();
    EXPECT_EQ(preferences_getsym("default_fontname"), gensym("Arial"));

    // The bundled font has no style flags of its own here; bold and italic pick one of four full
    // names, with Lato Heavy standing for bold.
    struct {
        long bold, italic;
        const char *name;
    } cases[] = {
        {1, 1, "Lato Heavy Italic"}, {1, 0, "Lato Heavy"}, {0, 1, "Lato Italic"}, {0, 0, "Lato Regular"}};
    for (const auto &c : cases)
        EXPECT_EQ(preferences_getsystemfontname_style(c.bold, c.italic), gensym(c.name));
    EXPECT_EQ(preferences_getsystemfontname(), gensym("Lato Regular"));
}

TEST(GlobalReceiverPreferences, MissingKeysAnswerNotFound)
{
    EXPECT_EQ(preferences_getsym("no_such_preference"), nullptr);
    EXPECT_EQ(preferences_getlong("no_such_preference"), 0);
    // Reading a missing number gives 0, the same as a stored 0, so callers that need to tell the
    // two apart have to look at an error code, as setting and getting atoms return.
    EXPECT_NE(preferences_setlong("no_such_preference", 3), 0);
    long n = 5;
    t_atom *av = nullptr;
    EXPECT_NE(preferences_getatoms("no_such_preference", &n, &av), 0);
    // No preferences file has been read in this process.
    t_atom a;
    // This lookup goes to the entries read from the file and not to the live attribute, so it
    // fails for wiggletime although that key exists on the receiver.
    EXPECT_NE(preferences_getatomforkey("wiggletime", &a), 0);
}

// The two virtual-port switches are hidden but documented, unlike the
// receiver's other hidden settings.
TEST(GlobalReceiverPreferences, VirtualMidiSwitchesAreDocumented)
{
    for (const char *key : {"disablevirtualmidisources", "disablevirtualmididestinations"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(object_attr_get(kiv(), gensym(key)), nullptr);
        EXPECT_EQ(attrattr_long(key, "documented"), 1);
        EXPECT_EQ(object_attr_getlong(kiv(), gensym(key)), 0);
    }
    // The contrast case: a hidden setting without the documented mark, which shows that the flag
    // isn't simply set on everything.
    EXPECT_EQ(attrattr_long("isruntime", "documented"), 0);
}

} // namespace
