// The application shell headless: the start-up and shutdown orders (run in
// a fresh process of this program), safe mode, the pump's throttles, the
// global receiver's settings, quit tasks, the quit request and the alerts.
#include "app/app_seams.h"
#include "app/kiv_receiver.h"
#include "app/kivapplication.h"
#include "app/quittask.h"
#include "app/startup.h"
#include "kernel/object/sched_seams.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Casts by way of void (*)(void), so a handler with its own parameter list becomes the kernel's
// untyped method without a direct cast between unrelated function types. The compiler no longer
// checks the parameters after this, so a handler must take what its caller passes: count_one takes
// one pointer, count_sys two.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

std::vector<std::string> s_recorded;
// Joins name and argument with one space, so "startup_load" with "init" is kept as "startup_load
// init", the form the expected lists use. A null argument leaves the bare name.
void record(const char *name, const char *arg)
{
    s_recorded.push_back(arg ? std::string(name) + " " + arg : std::string(name));
}

} // namespace

// The child: the whole start-up and shutdown, each step printed on its own
// line to standard output; the system-log lines go to standard error.
extern "C" int kivtest_before_kernel(int, char **)
{
    // Nothing has been initialised yet at this point, so returning -1 leaves an ordinary test run
    // as it was. run_child sets the variable for the process it starts.
    if (!std::getenv("KIV_APPSHELL_CHILD"))
        return -1;
    // The child needs its own toolkit instance, because JuceEnvironment sets one up just when the
    // tests run. It has to exist before the dispatch loop below and lives until the function
    // returns, after kiv_shutdown.
    juce::ScopedJuceInitialiser_GUI toolkit;
    // Installed ahead of the first start-up call, since steps are expected from the very beginning
    // of the early start-up.
    app_setrecorder(record);
    kiv_early_startup();
    kiv_startup();
    kivapplication_init();
    // Fifty milliseconds of message loop let work posted during the start-up run before the
    // shutdown begins.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    kivapplication_free();
    kiv_shutdown();
    // Taken off before the loop below, because a step reported during the printing would append to
    // the vector being walked.
    app_setrecorder(nullptr);
    for (const std::string &s : s_recorded)
        std::printf("%s\n", s.c_str());
    std::fflush(stdout);
    return 0;
}

namespace
{

// Keeps one toolkit instance alive from before the first test until after the last. The tests that
// run the dispatch loop share its message manager, so they must not shut the toolkit down
// themselves.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
// Registered during static initialisation, before the tests can start. GoogleTest takes ownership
// of the environment, so nothing here deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Runs this program as the child above: its standard output and error.
void run_child(std::string &out, std::string &err)
{
    namespace fs = std::filesystem;
    // The process id keeps parallel runs of the suite apart. HOME and XDG_CONFIG_HOME point into
    // this folder, so that the child looks there for settings instead of in the user's own home.
    const fs::path home = fs::temp_directory_path() / ("kiv_appshell_" + std::to_string(getpid()));
    fs::create_directories(home);
    // The link is resolved here and not in the command, because inside the shell /proc/self/exe
    // would name another program. Output and errors go to separate files, which keeps the step
    // names apart from the system-log lines.
    const std::string cmd = "KIV_APPSHELL_CHILD=1 HOME=" + home.string() +
                            " XDG_CONFIG_HOME=" + home.string() + "/.config " +
                            fs::read_symlink("/proc/self/exe").string() + " >" + home.string() + "/out 2>" +
                            home.string() + "/err";
    // A fatal assertion needs a void function, which is why the results come back by reference. On
    // failure it leaves run_child alone: the calling test goes on with two empty strings, and its
    // in_order checks then fail as well.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A file that cannot be opened reads as an empty string. The bytes are appended by count,
    // since fread does not terminate the buffer.
    auto slurp = [](const fs::path &p) {
        std::string s;
        if (FILE *f = std::fopen(p.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                s.append(buf, n);
            std::fclose(f);
        }
        return s;
    };
    out = slurp(home / "out");
    err = slurp(home / "err");
    fs::remove_all(home);
}

// Splits at newlines without adding an empty entry for a final one: "a\nb\n" gives "a" and "b",
// because start reaches 4, the size, and the loop ends. An empty line in the middle is kept, and
// so is a last line that has no newline.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return v;
}

// Whether `want` occurs in `got` in this order (other steps may lie between).
testing::AssertionResult in_order(const std::vector<std::string> &got, const std::vector<std::string> &want)
{
    // The search never goes back. Wanting a, b from b, a, b succeeds, with a found second and b
    // third; from b, a it fails at b.
    auto it = got.begin();
    for (const std::string &w : want) {
        it = std::find(it, got.end(), w);
        if (it == got.end())
            return testing::AssertionFailure() << "missing or out of order: " << w;
        // Stepping past the match makes a name that is listed twice need two occurrences.
        ++it;
    }
    return testing::AssertionSuccess();
}

} // namespace

// One child run serves the three lists below. simpleprefs_init ends the first and opens the
// second, path_setdefault ends the second and opens the third, which ties the three chains into
// one order as long as those names are recorded once. A step added between two listed ones does
// not disturb the test; moving a listed one does.
TEST(StartupOrder, EarlyMainAndShutdownRunInTheirFixedOrderWithTheStandInsInPlace)
{
    std::string out, err;
    run_child(out, err);
    const std::vector<std::string> got = lines(out);
    EXPECT_TRUE(in_order(got, {"kivapplication_installtriggers",
                               "detect_safemode",
                               "path_getappfileref",
                               "machoglue_init",
                               "sysinfo_acquire",
                               "systhread_init",
                               "mess_init",
                               "utils_init",
                               "defer_init",
                               "obex_init",
                               "sketch_image_init",
                               "object_refpage_init",
                               "xmltree_init",
                               "parameter_init",
                               "dictobj_initclass",
                               "project_init",
                               "charset_init",
                               "filepreferences_initclass",
                               "jsonreader_initclass",
                               "jsonwriter_initclass",
                               "msg_stack_init",
                               "sysinfo_getappname",
                               "fileformat_init",
                               "remotekivpathsync_initclass",
                               "path_init",
                               "get_kivversion",
                               "translation_init",
                               "m_obj_init",
                               "global_eventnotifier_init",
                               "preferences_preload",
                               "eventcontext_startup",
                               "path_initprefs",
                               "translation_initpaths",
                               "simpleprefs_init"}));
    EXPECT_TRUE(in_order(got, {"simpleprefs_init",
                               "path_copyexamples",
                               "path_tempfolder",
                               "xpcoll_init",
                               "fontinfo_init",
                               "fontmap_init",
                               "kivpcre_init",
                               "sched_init",
                               "sched_ui_init",
                               "fileutils_init",
                               "boxcolor_init",
                               "jpatcher_api_init",
                               "preferences_startup",
                               "syscrypto_init",
                               "onecopy_init",
                               "key_initclass",
                               "keyup_initclass",
                               "itm_initclass",
                               "startup_load init",
                               "startup_load_from_packages init",
                               "sysmidi_initclass",
                               "sysmidi_ui_initclass",
                               "sysmidi_createinstance",
                               "sysmidi_initdrivers",
                               "ad_load",
                               "path_buildcache",
                               "proxy_initclass",
                               "packages_startup",
                               "startup_load extensions",
                               "db_init",
                               "kivdb_startup",
                               "sysmenu_init",
                               "interface_init",
                               "startup_load_from_packages extensions",
                               "preferences_checkvideoengineqt",
                               "snippet_init",
                               "defaults_startup",
                               "sched_start",
                               "prototype_init5",
                               "bitwrap_init",
                               "internals_initclass",
                               "menubar_initclass",
                               "toolfile_initclass",
                               "midiseq_initclass",
                               "send_ui_initclass",
                               "receive_ui_initclass",
                               "globalsymbol_initclass",
                               "kivdb_new",
                               "kivupdatechecker_init",
                               "avauthchecker_init",
                               "eventreporter_init",
                               "path_setdefault"}));
    EXPECT_TRUE(in_order(got, {"path_setdefault",
                               "jmenu_startup",
                               "fontpanel_refresh",
                               "obex_shutdown",
                               "object_refpage_free",
                               "project_shutdown",
                               "unibrowser_communicator_shutdown",
                               "preferences_shutdown",
                               "defaults_shutdown",
                               "swatches_shutdown",
                               "fontpanel_shutdown",
                               "fileutils_saveprefs",
                               "path_saveprefpaths",
                               "recent_save",
                               "userhistory_save",
                               "sched_close",
                               "jwind_close_temporaries",
                               "path_deletetempfiles",
                               "quittask_exec",
                               "systhread_shutdown",
                               "kivwindow_shutdown",
                               "patcherview_uninitjuce",
                               "xpcoll_close",
                               "bitwrap_quit",
                               "fileformat_shutdown",
                               "machoglue_close"}));
    // The system-log lines: the start first, the language at the end of the
    // main start-up, the quit last; no safe mode without the keys.
    const std::vector<std::string> log = lines(err);
    // Compares the beginning of a line, because what follows, such as the version, varies: rfind
    // with position 0 can match at the start and nowhere else. A missing line gives log.end().
    auto at = [&](const std::string &prefix) {
        return std::find_if(log.begin(), log.end(),
                            [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    };
    // Presence is asserted before the order is compared. A missing "Kiv is quitting" would give
    // end(), which lies after every found line and would let the later comparison pass.
    ASSERT_NE(at("Kiv is starting: Version "), log.end()) << err;
    ASSERT_NE(at("code: en, name English"), log.end()) << err;
    ASSERT_NE(at("Kiv is quitting"), log.end()) << err;
    EXPECT_LT(at("Kiv is starting: "), at("code: "));
    EXPECT_LT(at("code: "), at("Kiv is quitting"));
    EXPECT_EQ(at("Kiv: safemode enabled"), log.end());
}

// Shift 2, Control 4 and Option 8 make 14. The pairs 6, 12 and 10 leave the flag at 0, and so does
// 7, where Command joins Shift and Control; 14 and 15 set it, so Command neither helps nor
// hinders.
TEST(StartupOrder, SafeModeNeedsControlOptionAndShiftTogether)
{
    struct Case {
        long modifiers;
        char safemode;
    };
    // Kernel bits: 1 Command, 2 Shift, 4 Control, 8 Option.
    for (const Case c : {Case{2 | 4, 0}, Case{4 | 8, 0}, Case{2 | 8, 0}, Case{1 | 2 | 4, 0},
                         Case{2 | 4 | 8, 1}, Case{1 | 2 | 4 | 8, 1}}) {
        // Cleared for each case, so a 1 left by an earlier one cannot pass for this one's result.
        g_kiv_safemode = 0;
        detect_safemode(c.modifiers);
        EXPECT_EQ(g_kiv_safemode, c.safemode) << "modifiers " << c.modifiers;
    }
    g_kiv_safemode = 0;
    EXPECT_EQ(appseam_modifiers(), 0) << "without the windows layer no key is held";
}

// The start-up test runs its start and shutdown in a child process, so kiv_startup has not been
// called in this one. The missing log line shows that the shutdown notices this.
TEST(StartupOrder, ShutdownWithoutStartUpWritesNothing)
{
    testing::internal::CaptureStderr();
    kiv_shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Kiv is quitting"), std::string::npos);
}

// ---------------------------------------------------------------- the pump's throttles
namespace
{
// Counts callbacks of the three kinds tested below. It is set to 0 just before each direct
// handler.invoke(), so the figure checked next belongs to that single pass.
std::atomic<long> s_ran{0};
void count_one(void *)
{
    ++s_ran;
}
void count_sys(void *, void *)
{
    ++s_ran;
}
} // namespace

// Each section queues more than one pass may take, calls invoke() once by hand and compares the
// count with the throttle, then lets the message loop finish the rest. With 150 queue elements and
// a throttle of 100, the direct pass runs 100 and later passes the other 50.
TEST(PumpPass, OnePassRunsAtMostEachThrottlesWorth)
{
    sched_init();
    MainThreadEventHandler handler;
    MainThreadEventHandler::setCurrent(&handler);
    kivapplication_installtriggers();
    // Runs whatever was already waiting, which could otherwise use up part of the first measured
    // pass.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    // Queue elements: the queue throttle (100).
    std::vector<t_qelem *> qelems;
    for (int i = 0; i < 150; ++i) {
        qelems.push_back(qelem_new(nullptr, M(count_one)));
        qelem_set(qelems.back());
    }
    s_ran = 0;
    handler.invoke();
    EXPECT_EQ(s_ran.load(), sched_getqueuethrottle());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(s_ran.load(), 150) << "the rest runs in the next passes";

    // System queue: 1,000 elements.
    std::vector<t_object *> sys;
    // 1,200 elements against a fixed limit of 1,000 leave 200 for the later passes. The number is
    // written out here, so this section depends on the system-queue throttle standing at 1,000.
    for (int i = 0; i < 1200; ++i) {
        sys.push_back(static_cast<t_object *>(
            object_new(gensym("nobox"), gensym("sysqelem"), nullptr, M(count_sys), nullptr, nullptr)));
        sysqelem_set(reinterpret_cast<t_sysqelem *>(sys.back()));
    }
    handler.triggerSysqelemDequeue();
    s_ran = 0;
    handler.invoke();
    EXPECT_EQ(s_ran.load(), 1000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(s_ran.load(), 1200);

    // Scheduler poll: the poll throttle (40) due clocks.
    std::vector<t_clock *> clocks;
    for (int i = 0; i < 60; ++i) {
        clocks.push_back(clock_new(nullptr, M(count_one)));
        // A due time 1,000 before the current one makes each clock overdue at once. The time is a
        // plain double, and atomic_ref reads it as one whole value even if another thread is
        // writing it.
        clock_fset(clocks.back(), std::atomic_ref<double>(g_timer_current_time).load() - 1000.0);
    }
    handler.triggerSchedPoll();
    s_ran = 0;
    handler.invoke();
    EXPECT_EQ(s_ran.load(), sched_getpollthrottle());

    // Lets the remaining 20 of the 60 clocks run before they are freed below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    // The handler is a local object, so it must stop being the current one before it goes out of
    // scope; otherwise the static pointer would dangle into later tests.
    MainThreadEventHandler::setCurrent(nullptr);
    for (t_qelem *q : qelems)
        qelem_free(q);
    for (t_object *o : sys)
        object_free(o);
    for (t_clock *c : clocks)
        object_free(c);
}

// ---------------------------------------------------------------- the global receiver
namespace
{

// Stands for a receive object: records what a getter replies.
struct Probe {
    // The object header has to be the first member, because the kernel addresses the instance as a
    // t_object.
    t_object ob;
};
std::vector<std::string> s_replies;
// Turns a reply into one line of text that a table can compare: the message name, then each atom
// after a space. A long 5 sent as "int" gives "int 5" and a float 25 gives "float 25.000"; a reply
// without arguments, such as "linux", is just its name.
void probe_anything(Probe *, t_symbol *s, long argc, t_atom *argv)
{
    std::string r = s->name;
    for (long i = 0; i < argc; ++i) {
        char buf[64];
        if (argv[i].type == A_LONG)
            std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(argv[i].value.w_long));
        else if (argv[i].type == A_FLOAT)
            std::snprintf(buf, sizeof buf, " %.3f", argv[i].value.w_float);
        else
            std::snprintf(buf, sizeof buf, " %s", argv[i].type == A_SYM ? argv[i].value.w_sym->name : "?");
        r += buf;
    }
    s_replies.push_back(r);
}
// Typed int and float messages arrive as a bare value rather than as atoms. Wrapping the value in
// one atom sends them through the same formatting as the other replies.
void probe_int(Probe *x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    probe_anything(x, gensym("int"), 1, &a);
}
void probe_float(Probe *x, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    probe_anything(x, gensym("float"), 1, &a);
}

class Receiver : public ::testing::Test
{
  protected:
    // Runs once for the suite, since the class and the probe serve all its tests. gensym gives the
    // same symbol for the same name, so a getter told "appshell_probe" finds the probe in that
    // symbol's thing slot.
    static void SetUpTestSuite()
    {
        // The kernel made the class without the application's messages.
        kiv_initclass(preferences_class());
        t_kivclass *c = class_new("appshell_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0, 0);
        class_addmethod(c, M(probe_int), "int", A_LONG, 0);
        class_addmethod(c, M(probe_float), "float", A_FLOAT, 0);
        class_addmethod(c, M(probe_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), c);
        s_probe = static_cast<t_object *>(object_alloc(c));
        gensym("appshell_probe")->thing = s_probe;
    }
    void SetUp() override { s_replies.clear(); }
    // Sends the message text to kiv.
    void send(const char *text)
    {
        // Starting from a null pointer and a count of 0 leaves it to the parser to supply the
        // array, which is freed after the call. The first atom is the message name and the others
        // its arguments: "setslop 0.5" becomes setslop with one float.
        t_atom *argv = nullptr;
        long argc = 0;
        ASSERT_EQ(atom_setparse(&argc, &argv, text), 0);
        object_method_typed(gensym("kiv")->thing, atom_getsym(argv), argc - 1, argv + 1, nullptr);
        sysmem_freeptr(argv);
    }
    // Adds the probe's name as the getter's argument, so "getslop" is sent as "getslop
    // appshell_probe". Old replies are dropped first, and a silent getter gives "(nothing)", which
    // matches no expected reply.
    std::string ask(const char *getter)
    {
        s_replies.clear();
        send((std::string(getter) + " appshell_probe").c_str());
        return s_replies.empty() ? std::string("(nothing)") : s_replies.back();
    }
    static inline t_object *s_probe = nullptr;
};

} // namespace

TEST_F(Receiver, SettersKeepTheirRangesAndGettersReplyThroughTheThingSlot)
{
    struct Case {
        const char *set;
        const char *getter;
        const char *reply;
    };
    // The order of the rows matters, as a refused value is checked against the one set before it:
    // "seteventinterval 0" must still read 5. Other pairs mark the edge of a range: an interval of
    // 20 is taken and 21 refused, a width of 101 is kept while 100 reads back as 600. The flags
    // autoboxedit 7 and setdlgtofilepath 3 read back as 1.
    const Case cases[] = {
        {"seteventinterval 5", "geteventinterval", "int 5"},
        {"seteventinterval 0", "geteventinterval", "int 5"},
        {"setpollthrottle 25", "getpollthrottle", "int 25"},
        {"setpollthrottle 0", "getpollthrottle", "int 25"},
        {"setqueuethrottle 70", "getqueuethrottle", "int 70"},
        {"setqueuethrottle -3", "getqueuethrottle", "int 70"},
        {"setsysqelemthrottle 500", "getsysqelemthrottle", "int 500"},
        {"setslop 0.5", "getslop", "float 25.000"},
        {"setslop 30", "getslop", "float 30.000"},
        {"interval 0.5", "sendinterval", "float 1.000"},
        {"interval 21", "sendinterval", "float 1.000"},
        {"interval 20", "sendinterval", "float 20.000"},
        {"refreshrate 60", "getrefreshrate", "float 60.000"},
        {"refreshrate 0", "getrefreshrate", "float 60.000"},
        {"setdefaultpatcherwidth 100", "getdefaultpatcherwidth", "int 600"},
        {"setdefaultpatcherwidth 101", "getdefaultpatcherwidth", "int 101"},
        {"autoboxedit 7", "getautoboxedit_patching", "int 1"},
        {"setmirrortoconsole 1", "getmirrortoconsole", "int 1"},
        {"setmirrortoconsole 0", "getmirrortoconsole", "int 0"},
        {"enablerefresh 0", "getenablerefresh", "int 0"},
        {"setdlgtofilepath 3", "getsetdlgtofilepath", "int 1"},
        {nullptr, "getsystem", "linux"},
        {nullptr, "getarch", "x64"},
        {nullptr, "getruntime", "int 1"},
        {nullptr, "getimportfontscale", "float 1.000"},
    };
    // The interval 1 is where the tests' timer starts.
    send("interval 1");
    for (const Case &c : cases) {
        if (c.set)
            send(c.set);
        EXPECT_EQ(ask(c.getter), c.reply) << (c.set ? c.set : "") << " / " << c.getter;
    }
    // The rate of 60 per second is kept as a period of about 16.667 ms, and the refused rate of 0
    // has not disturbed it.
    EXPECT_NEAR(g_kiv_flushrate, 1000.0 / 60.0, 1e-3);
    // These settings outlive the test, so they are put back. A system-queue throttle left at 500
    // would break the pump test's fixed count of 1,000 if that test ran later.
    send("interval 1");
    send("setpollthrottle 40");
    send("setqueuethrottle 100");
    send("setsysqelemthrottle 1000");
    send("seteventinterval 2");
    send("setslop 25");

    // An empty receiver name, or one with nothing bound, gets no reply.
    s_replies.clear();
    // Sent directly, because ask() would add the probe's name as a further argument.
    send("getpollthrottle nobody_bound_here");
    EXPECT_TRUE(s_replies.empty());
}

TEST_F(Receiver, WrongArgumentTypesChangeNothing)
{
    const t_atom_long before = sched_getpollthrottle();
    // The console gets its lines on the main thread, through the pump.
    sched_init();
    // Both sends must happen while this handler is current and stderr is captured, since the error
    // text is delivered by the loop below. The handler is withdrawn again before it goes out of
    // scope.
    MainThreadEventHandler handler;
    MainThreadEventHandler::setCurrent(&handler);
    kivapplication_installtriggers();
    testing::internal::CaptureStderr();
    send("setpollthrottle foo");
    send("setdefaultpatcherheight bar");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(
        50); // posts reach the console on the main thread
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sched_getpollthrottle(), before);
    EXPECT_EQ(ask("getdefaultpatcherheight"), "int 400");
    MainThreadEventHandler::setCurrent(nullptr);
    EXPECT_NE(err.find("bad arguments for message \"setpollthrottle\""), std::string::npos) << err;
}

// The words after the platform name or the runtime flag are themselves a message to kiv. "system
// linux getarch appshell_probe" therefore ends in the reply "x64", while the forms for another
// platform or for runtime 0 end in no reply.
TEST_F(Receiver, SystemAndRuntimeForwardOnlyTheirOwnForms)
{
    struct Case {
        const char *text;
        bool forwarded;
    };
    for (const Case c :
         {Case{"system linux getarch appshell_probe", true}, Case{"system macintosh getarch appshell_probe", false},
          Case{"system windows getarch appshell_probe", false},
          Case{"runtime 0 getarch appshell_probe", false}, Case{"runtime 1 getarch appshell_probe", true}}) {
        s_replies.clear();
        send(c.text);
        EXPECT_EQ(!s_replies.empty() && s_replies.back() == "x64", c.forwarded) << c.text;
    }
}

// Overdrive starts at 1 so that the saved value differs from the locked one; starting from 0, a
// restore could not be seen. Two locks need two releases: the value goes 1, 0, 0, then 0 after the
// inner release and 1 after the outer.
TEST_F(Receiver, TheOverdriveLockSavesAndRestoresTheSetting)
{
    t_object *kiv = gensym("kiv")->thing;
    object_attr_setlong(kiv, gensym("overdrive"), 1);
    ASSERT_EQ(g_kiv_preempt, 1);
    kiv_lockoverdrive(kiv, 0);
    EXPECT_EQ(g_kiv_preempt, 0) << "the first lock with 0 turns overdrive off";
    kiv_lockoverdrive(kiv, 0);
    EXPECT_EQ(g_kiv_preempt, 0) << "an inner lock keeps the current setting";
    kiv_unlockoverdrive(kiv, 0);
    EXPECT_EQ(g_kiv_preempt, 0) << "an inner release keeps the debugger's setting";
    kiv_unlockoverdrive(kiv, 0);
    EXPECT_EQ(g_kiv_preempt, 1) << "the last release restores the saved setting";
    kiv_unlockoverdrive(kiv, 0);
    EXPECT_EQ(g_kiv_preempt, 1) << "an unmatched release changes nothing";
    object_attr_setlong(kiv, gensym("overdrive"), 0);
}

TEST_F(Receiver, TheBuildStageAndTheAttributesOfTheTable)
{
    t_object *kiv = gensym("kiv")->thing;
    // The result comes back as an untyped pointer. Comparing symbols by address is enough, because
    // equal names share one symbol.
    auto pbs = [&] { return static_cast<t_symbol *>(object_method(kiv, gensym("getpbs"))); };
    EXPECT_EQ(pbs(), gensym("production"));
    send("setpbs development");
    EXPECT_EQ(pbs(), gensym("development"));
    // An unknown stage name falls back to production. It is sent while the stage is development,
    // so the fallback shows as a change.
    send("setpbs anything");
    EXPECT_EQ(pbs(), gensym("production"));

    EXPECT_EQ(object_attr_getlong(kiv, gensym("scrollbarmode")), 2);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("openkivzip")), 1);
    EXPECT_EQ(object_attr_getfloat(kiv, gensym("mixerlatency")), 30.0);
    // "quitting" belongs to the quit request: messages cannot set it.
    send("quitting 1");
    EXPECT_EQ(object_attr_getlong(kiv, gensym("quitting")), 0);
}

// ---------------------------------------------------------------- quit tasks
namespace
{
std::vector<std::string> s_tasks;
void task_a(void *)
{
    s_tasks.push_back("A");
}
// Adds its data to the letter, so two installs of the same function can be told apart. The data
// must be a C string.
void task_b(void *d)
{
    s_tasks.push_back(std::string("B") + static_cast<const char *>(d));
}
void task_installs(void *)
{
    s_tasks.push_back("I");
    quittask_install(M(task_a), nullptr);
}
} // namespace

TEST(QuitTasks, RunNewestFirstAndRemoveTheNewestMatch)
{
    s_tasks.clear();
    static char one[] = "1", two[] = "2";
    quittask_install(M(task_a), nullptr);
    quittask_install(M(task_b), one);
    quittask_install(M(task_b), two);
    quittask_install(M(task_installs), nullptr);
    quittask_remove(M(task_b)); // the newer B
    quittask_exec();
    EXPECT_EQ(s_tasks, (std::vector<std::string>{"I", "A", "B1", "A"}));

    s_tasks.clear();
    quittask_install(M(task_b), one);
    quittask_install(M(task_b), two);
    // Matching the data as well reaches past the newer entry: "1" is removed and B2 stays.
    quittask_remove2(M(task_b), one);
    quittask_exec();
    EXPECT_EQ(s_tasks, (std::vector<std::string>{"B2"}));
    quittask_exec();
    EXPECT_EQ(s_tasks.size(), 1u) << "the list is empty after a run";
}

// ---------------------------------------------------------------- the quit request and the alerts
namespace
{

// Holds copies, so a test can read the texts after the call that passed them has returned. A null
// text or button is kept as an empty string.
struct Alert {
    std::string message, explanation, b1, b2, b3;
    long firstdisabled;
};
std::vector<Alert> s_alerts;
// The button code the fake alert returns. SetUp does not reset it, so a test that depends on the
// answer has to set it first.
long s_answer = 1;
long fake_advise(void *, const char *m, const char *e, const char *b1, const char *b2, const char *b3,
                 long fd)
{
    s_alerts.push_back({m ? m : "", e ? e : "", b1 ? b1 : "", b2 ? b2 : "", b3 ? b3 : "", fd});
    return s_answer;
}
const t_app_windows_services k_fake_windows = {fake_advise, nullptr};

std::atomic<bool> s_tracing{false};
long tracing()
{
    return s_tracing ? 1 : 0;
}
const t_schedseam_shell k_shell = {nullptr, nullptr, nullptr, tracing};

int s_quits = 0;
void count_quit()
{
    ++s_quits;
}

// The windows layer's window class as the quit request sees it: one dirty
// window whose close asks the save question.
long fake_closeall()
{
    // The answer is a code and not a place in the row of buttons: the order shown is Save, Cancel,
    // Don't Save, but Don't Save answers 2 and Cancel 3. A return of 1 stops the quit; 0 lets it
    // go on.
    const short answer = wind_advise(nullptr, "Save changes to \"%s\" before closing?", "Untitled1");
    return answer == 3 ? 1 : 0; // Cancel cancels
}

class Quit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kiv_initclass(preferences_class());
        kivapplication_init();
        // Takes the place of really quitting, so an accepted request is counted and the test
        // program keeps running.
        kivapplication_setquitfn(count_quit);
        app_windows_services_set(&k_fake_windows);
        schedseam_set_shell(&k_shell);
        // The class stays registered from one test to the next, so it is made just the first time.
        if (!class_findbyname(gensym("nobox"), gensym("jwind"))) {
            t_kivclass *c = class_new("jwind", nullptr, nullptr, sizeof(t_object), nullptr, 0, 0);
            class_addmethod(c, M(fake_closeall), "closeall", A_CANT, 0);
            class_register(gensym("nobox"), c);
        }
        s_alerts.clear();
        s_quits = 0;
        // A quit accepted in an earlier test would otherwise still count here.
        g_kiv_quitaccepted = 0;
    }
    void TearDown() override
    {
        app_windows_services_set(nullptr);
        schedseam_set_shell(nullptr);
        s_tracing = false;
        kivapplication_setquitfn(nullptr);
        kivapplication_free();
    }
};

} // namespace

// quitnow reaches closeall, which asks through wind_advise and fake_advise. Answer 3 makes
// closeall return 1, so the quit function is not called and "quitting" stays 0; answer 2 makes it
// return 0, and both become 1.
TEST_F(Quit, ADirtyWindowAsksAndCancelCancelsTheQuit)
{
    t_object *kiv = gensym("kiv")->thing;
    s_answer = 3; // Cancel
    object_method(kiv, gensym("quitnow"));
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0].message, "Save changes to \"Untitled1\" before closing?");
    EXPECT_EQ(s_alerts[0].b1 + "|" + s_alerts[0].b2 + "|" + s_alerts[0].b3, "Save|Cancel|Don't Save");
    EXPECT_EQ(s_quits, 0);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("quitting")), 0);

    s_answer = 2; // Don't Save
    object_method(kiv, gensym("quitnow"));
    EXPECT_EQ(s_quits, 1);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("quitting")), 1);
    // The kiv object outlives this test, and others expect to read 0.
    object_attr_setchar(kiv, gensym("quitting"), 0);
}

TEST_F(Quit, QuitnowIsRefusedWhileTheDebuggerHolds)
{
    s_tracing = true;
    object_method(gensym("kiv")->thing, gensym("quitnow"));
    // One alert, the refusal itself, means that the save question was not asked: the debugger is
    // checked before the windows are told to close.
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0].message, "Quitting is not possible now");
    EXPECT_EQ(s_alerts[0].explanation, "Before you can quit, you need to finish debugging");
    EXPECT_EQ(s_alerts[0].b1, "OK");
    EXPECT_EQ(s_quits, 0);
}

TEST_F(Quit, QuitIsDeferredAndReachesTheApplicationObject)
{
    s_answer = 1; // Save
    object_method(gensym("kiv")->thing, gensym("quit"));
    EXPECT_EQ(s_quits, 0) << "quit queues quitnow";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(s_quits, 1);
    object_attr_setchar(gensym("kiv")->thing, gensym("quitting"), 0);
}

TEST_F(Quit, TheApplicationObjectsQuitEndsANestedLoopFirst)
{
    t_kivapplication *app = kivapplication_get();
    ASSERT_NE(app, nullptr);
    object_method(&app->ob, gensym("quit"), reinterpret_cast<void *>(0));
    EXPECT_EQ(s_quits, 0) << "flag 0 with no nested loop does nothing";
    // Posted before the run, because run does not return until something ends the nested loop. The
    // lambda is then delivered inside that loop.
    juce::MessageManager::callAsync(
        [app] { object_method(&app->ob, gensym("quit"), reinterpret_cast<void *>(1)); });
    object_method(&app->ob, gensym("run"));
    EXPECT_EQ(s_quits, 0) << "the quit ended the nested loop";
    EXPECT_EQ(app->runDepth, 0);
    // With no nested loop left, the same flag 1 now reaches the quit function.
    object_method(&app->ob, gensym("quit"), reinterpret_cast<void *>(1));
    EXPECT_EQ(s_quits, 1);
}

TEST_F(Quit, TheEventIntervalFollowsTheGlobalReceiver)
{
    t_kivapplication *app = kivapplication_get();
    // Two different values show that the handler follows each change, whichever one it started
    // with. The second is also the interval the receiver test puts back.
    object_attr_setlong(gensym("kiv")->thing, gensym("eventinterval"), 7);
    EXPECT_EQ(app->handler->getEventInterval(), 7.0);
    object_attr_setlong(gensym("kiv")->thing, gensym("eventinterval"), 2);
    EXPECT_EQ(app->handler->getEventInterval(), 2.0);
}

TEST_F(Quit, AlertsAnswerTheirButtonCodes)
{
    struct Case {
        long pressed;
        short advise, windadvise;
    };
    for (const Case c : {Case{1, 1, 1}, Case{3, 3, 3}, Case{2, 2, 2}}) {
        s_answer = c.pressed;
        EXPECT_EQ(advise("Really %s?", "go"), c.advise);
        EXPECT_EQ(wind_advise(nullptr, "Save?"), c.windadvise);
    }
    EXPECT_EQ(s_alerts[0].b1 + "|" + s_alerts[0].b2 + "|" + s_alerts[0].b3, "Yes|No|Cancel");
    EXPECT_EQ(s_alerts[0].message, "Really go?");
    // The fake still answers 2 here, from the last case, yet the call with a single OK button
    // gives 0.
    EXPECT_EQ(advise_explain(nullptr, "x", "OK", nullptr, nullptr), 0);
    // Leaves the first button, Save, disabled in the next save question. The flag is cleared
    // afterwards so that it does not reach later alerts.
    wind_nosave();
    wind_advise(nullptr, "Save?");
    EXPECT_EQ(s_alerts.back().firstdisabled, 1);
    wind_clearsaveflags();

    // Without the windows layer nobody can answer: the save question keeps
    // the work (Cancel); other alerts answer as dismissed.
    app_windows_services_set(nullptr);
    // Holds back what is printed when nobody can be asked. Both captures must be ended below, as
    // GoogleTest allows one capture of each stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 3);
    EXPECT_EQ(advise("Sure?"), 2);
    EXPECT_EQ(advise_explain("m", "e", "OK", nullptr, nullptr), 3);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST_F(Quit, AWarningFromAnotherThreadIsShownUnchangedOnTheMainThread)
{
    // Joined before the check, so the empty list shows that the other thread displayed nothing
    // itself. No message loop ran between the two calls, so the first warning is still waiting
    // when the second arrives, and one alert is left to show.
    std::thread([] {
        // The percent sign tests that the finished text is not used as a format again: "% d" in
        // "100% done" would be read as a conversion.
        ouchstring("%s", "100% done");
        ouchstring("dropped while one waits");
    }).join();
    EXPECT_TRUE(s_alerts.empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0].message, "100% done");
    EXPECT_EQ(s_alerts[0].b1, "OK");
}
