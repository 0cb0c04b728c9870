// The global receiver's commands in the started program, headless: the
// legacy box palette, colour themes saved and loaded (a file that is no
// theme leaves the colours), patchers opened under a name (once, in front,
// and again after closing), the image export's errors and a suppressed save
// panel, and device files; the remote-object server started and stopped
// by its messages.
#include "support/kernel_fixtures.h"
#include "support/socket_turn.h"
#include "support/started_program.h"

#include "app/kiv_commands.h"
#include "app/kivremoteclient.h"
#include "app/kivserver.h"
#include "kernel/console/kivwindow.h"
#include "docs/clue/jclue.h"
#include "kiv.h"
#include "kiv_boxcolor.h"
#include "kiv_jcolor.h"
#include "kiv_jpatcher_api.h"
#include "kiv_systemclip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs before main as a static initialiser, so the program is up before the first test. googletest
// takes ownership of the environment, so the pointer is never deleted here.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Sends one message to the object bound to "kiv". The first atom of the text is the message name
// and the rest are its arguments: "boxcolor 3 10 20 30 0" parses to six atoms, so boxcolor gets
// five arguments starting at av + 1. A file path put into the text goes through the same parsing.
void send(const char *text)
{
    // Null and zero let atom_setparse allocate the atom array, which is why it is released below.
    t_atom *av = nullptr;
    long ac = 0;
    atom_setparse(&ac, &av, text);
    t_atom rv;
    // Text that yields no atoms sends nothing; without this check av would be read for a name that
    // is not there.
    if (ac > 0)
        object_method_typed(sym("kiv")->thing, atom_getsym(av), ac - 1, av + 1, &rv);
    sysmem_freeptr(av);
}

// True if a console row contains the text. It doesn't look at what kind of row it is, so the tests
// use it for ordinary posts as well as errors. The tests rely on console_rows() handing over the
// rows and emptying them: a bare call before a message drops older rows, and a second check after
// one message would not see the rows the first has read.
bool errored(const char *part)
{
    for (const ConsoleRow &r : console_rows())
        if (r.text.find(part) != std::string::npos)
            return true;
    return false;
}

// One folder per process, shared by the tests, so parallel runs don't collide. It is created again
// on each call, so a test can still use it after another has removed it.
fs::path scratch()
{
    const fs::path p = fs::temp_directory_path() / ("kiv_commands_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// Copies an example patcher into the scratch folder, so that files written beside it don't land
// among the examples. Without KIV_TEST_DATA the source is found relative to the working directory,
// two levels up from tests/data.
fs::path example(const char *name)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    const fs::path from = (data ? fs::path(data) : fs::path("tests/data")) / ".." / ".." / "examples" / name;
    const fs::path to = scratch() / name;
    // Two tests copy arithmetic.kivpat into the same folder; without overwrite_existing the second
    // copy would throw.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

// Receives the "list" replies of "getboxcolor".
struct Reply {
    // The object header has to come first, because the kernel handles a Reply through a t_object
    // pointer.
    t_object ob;
    // Points at the test's own vector and isn't owned. A vector held by value would not be
    // constructed, since object_alloc runs no C++ constructor.
    std::vector<long> *got;
};
// Appends rather than replaces, so a test clears the vector between two requests.
void reply_list(Reply *x, t_symbol *, long argc, t_atom *argv)
{
    for (long i = 0; i < argc; i++)
        x->got->push_back(long(atom_getlong(argv + i)));
}

TEST(KivCommands, BoxcolorSetsOnlyTheFifteenEntriesOfTheLegacyPalette)
{
    // A static local registers the class a single time, even when the test is repeated in one
    // process.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kivcmdreply", nullptr, nullptr, sizeof(Reply), nullptr, 0);
        class_addmethod(k, as_method(reply_list), "list", A_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    std::vector<long> got;
    auto *r = static_cast<Reply *>(object_alloc(c));
    r->got = &got;
    // Binding the object to a name is what lets "getboxcolor 3 kivcmd_reply" find where to send
    // its list.
    sym("kivcmd_reply")->thing = &r->ob;

    t_rgbcolor before0{}, before15{};
    box_getcolor(nullptr, 0, &before0);
    send("boxcolor 3 10 20 30 0");
    t_rgbcolor now{};
    box_getcolor(nullptr, 3, &now);
    // The message takes 8-bit components and the palette stores them in the high byte of 16 bits:
    // 10 becomes 10 << 8 = 2560, and the reply below turns it back into 10.
    EXPECT_EQ(now.red, 10 << 8);
    EXPECT_EQ(now.green, 20 << 8);
    EXPECT_EQ(now.blue, 30 << 8);
    send("getboxcolor 3 kivcmd_reply");
    EXPECT_EQ(got, (std::vector<long>{10, 20, 30})) << "the reply gives the high bytes";
    got.clear();
    send("getboxcolor 16 kivcmd_reply");
    EXPECT_TRUE(got.empty()) << "index 16 sends nothing";
    send("boxcolor 0 1 2 3 0");
    box_getcolor(nullptr, 0, &now);
    EXPECT_TRUE(now.red == before0.red && now.green == before0.green && now.blue == before0.blue)
        << "index 0 changes nothing";
    // 15 is the last index that can be set; 255 is stored as 65280.
    send("boxcolor 15 255 0 0 0");
    box_getcolor(nullptr, 15, &before15);
    EXPECT_EQ(before15.red, 255 << 8);
    // Unbound before the object is freed, so the name never points at released memory.
    sym("kivcmd_reply")->thing = nullptr;
    object_free(&r->ob);
}

TEST(KivCommands, AThemeSavedAndLoadedBringsItsColoursBackAndAFileThatIsNoThemeChangesNothing)
{
    const fs::path theme = scratch() / "mine.kivtheme";
    send("setcolor kivwindow_posttext 0.2 0.3 0.4 1.");
    send(("savetheme " + theme.string()).c_str());
    ASSERT_TRUE(fs::exists(theme)) << "the theme was not written";
    // A clearly different colour in between, so that finding 0.2 again can only come from loading
    // the theme.
    send("setcolor kivwindow_posttext 0.9 0.9 0.9 1.");
    send(("loadtheme " + theme.string()).c_str());
    t_jrgba c{};
    jcolor_getcolor(sym("kivwindow_posttext"), &c, nullptr);
    EXPECT_NEAR(c.red, 0.2, 0.01) << "the saved colour is back";
    EXPECT_NEAR(c.blue, 0.4, 0.01);

    console_rows();
    const fs::path bogus = scratch() / "bogus.kivtheme";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before loadtheme reads it. The content is well-formed JSON, so it is refused for what it
    // holds, not for its syntax.
    std::ofstream(bogus) << "{ \"not\" : \"a theme\" }";
    send(("loadtheme " + bogus.string()).c_str());
    EXPECT_TRUE(errored("loadtheme")) << "a file that is no theme is reported";
    jcolor_getcolor(sym("kivwindow_posttext"), &c, nullptr);
    EXPECT_NEAR(c.red, 0.2, 0.01) << "and the colours stay";
}

TEST(KivCommands, OpenfilefrontOpensOnceAndAgainAfterTheWindowCloses)
{
    const fs::path file = example("arithmetic.kivpat");
    const std::string cmd = "openfilefront kivcmd_front " + file.string();
    send(cmd.c_str());
    t_object *open = kiv_commands_openfront(sym("kivcmd_front"));
    ASSERT_TRUE(open);
    EXPECT_EQ(sym("kivcmd_front")->thing, nullptr) << "the table keeps the patcher, not the name";
    // Compared after the second call: the same pointer with the same number of boxes shows that
    // the file was not read into the open patcher again.
    const long boxes = jpatcher_get_count(open);
    send(cmd.c_str());
    EXPECT_EQ(kiv_commands_openfront(sym("kivcmd_front")), open)
        << "the second call only brings it to the front";
    EXPECT_EQ(jpatcher_get_count(open), boxes);

    // openfile under a name that binds something opens nothing.
    console_rows();
    // Borrows the receiver as an object that already occupies the name. The name must still point
    // to it after the refused openfile, and is unbound by hand afterwards.
    sym("kivcmd_taken")->thing = sym("kiv")->thing;
    send(("openfile kivcmd_taken " + file.string()).c_str());
    EXPECT_TRUE(errored("symbol in use"));
    EXPECT_EQ(sym("kivcmd_taken")->thing, sym("kiv")->thing);
    sym("kivcmd_taken")->thing = nullptr;

    // Closing the patcher takes the name out of the table.
    object_method(open, sym("clean"));
    object_free(open);
    EXPECT_EQ(kiv_commands_openfront(sym("kivcmd_front")), nullptr);
    send(cmd.c_str());
    EXPECT_NE(kiv_commands_openfront(sym("kivcmd_front")), nullptr) << "a third call opens it again";
    // EXPECT_NE doesn't end the test on failure, so the pointer is checked again before it is used
    // and freed.
    if (t_object *again = kiv_commands_openfront(sym("kivcmd_front"))) {
        object_method(again, sym("clean"));
        object_free(again);
    }
    send("openfile kivcmd_named nosuchfile.kivpat");
    EXPECT_TRUE(errored("file not found"));
}

TEST(KivCommands, ExportimageNamesWhatIsMissingAndASuppressedSavePanelWritesNothing)
{
    console_rows();
    send("exportimage");
    EXPECT_TRUE(errored("missing arguments"));
    send("exportimage kivcmd_nothing");
    EXPECT_TRUE(errored("no patcher associated with kivcmd_nothing"));

    const fs::path file = example("arithmetic.kivpat");
    send(("openfile kivcmd_export " + file.string()).c_str());
    // Unlike openfilefront, openfile binds the patcher to the name itself, which is where
    // exportimage and closefile look for it.
    ASSERT_TRUE(sym("kivcmd_export")->thing);
    // The setting lives in the program shared by the tests, so it is switched back below.
    send("testing_dialogsuppress 1");
    // Counts the folder's entries before the export; an image written there would raise the
    // number.
    const auto before = std::distance(fs::directory_iterator(scratch()), fs::directory_iterator());
    send("exportimage kivcmd_export");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), before)
        << "the suppressed panel counts as cancelled";
    send("testing_dialogsuppress 0");
    send("closefile kivcmd_export");
    EXPECT_EQ(sym("kivcmd_export")->thing, nullptr);
    // The first closefile has unbound the name, so the same message now has no patcher to close
    // and reports it.
    send("closefile kivcmd_export");
    EXPECT_TRUE(errored("closefile: no patcher associated with kivcmd_export"));
}

TEST(KivCommands, DiagnosticsPostWhatTheySay)
{
    struct Case {
        const char *message, *posted;
    } cases[] = {
        {"test2floats 1.5 2", "f1=1.500000, f2=2.000000"},
        {"test5floats 1 2 3 4 5", "f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000, f5=5.000000"},
        {"goto 1 1 1904", "0"},
        {"size", "symbols in memory"},
    };
    for (const Case &c : cases) {
        console_rows();
        send(c.message);
        if (*c.posted) {
            EXPECT_TRUE(errored(c.posted)) << c.message;
        }
    }
}

// A term's explanation shows in the clue window under the term; "clear"
// (or no term) empties it; an unknown term leaves it, and without the
// dictionary nothing is written.
TEST(KivCommands, JargonExplainsATermInTheClueWindow)
{
    // Joins headline and text with a bar and treats null as empty, so "|" stands for an empty clue
    // window.
    const auto clue = [] {
        return std::string(jclue_lastheadline() ? jclue_lastheadline() : "") + "|" +
               (jclue_lasttext() ? jclue_lasttext() : "");
    };
    send("definejargon patcher a window of boxes");
    // The order of the cases matters, as each starts from the clue the one before left. The
    // unknown term has to find the explanation still showing, and the term is shown again before
    // "jargon 5", so that the emptying can be seen. The number 5 counts as no term.
    struct Case {
        const char *message, *shown;
    } cases[] = {
        {"jargon patcher", "patcher|a window of boxes"},
        {"jargon nosuchterm", "patcher|a window of boxes"},
        {"jargon clear", "|"},
        {"jargon patcher", "patcher|a window of boxes"},
        {"jargon 5", "|"},
    };
    for (const Case &c : cases) {
        send(c.message);
        EXPECT_EQ(clue(), c.shown) << c.message;
    }
    console_rows();
    send("jargon patcher");
    EXPECT_FALSE(errored("a window of boxes")) << "the explanation is no console row";
    send("killjargon");
    // A known clue is put in place first, so that a write of any kind, even the emptying done by
    // "clear", would show.
    jclue_writetext(-1, "kept", "as it was");
    send("jargon patcher");
    send("jargon clear");
    EXPECT_EQ(clue(), "kept|as it was") << "no dictionary, nothing written";
}

TEST(KivCommands, MissingLoadersAndBadAddressesAreSaidSo)
{
    struct Case {
        const char *message, *said;
    } cases[] = {
        {"openprojecturl ftp.example.org", "openprojecturl: malformed URL"},
        {"openprojecturl https://example.org/p.kivzip", "no URL loader"},
        {"openokvd nosuchdevice.okvd", "openokvd: nosuchdevice.okvd: file not found"},
        {"makeokvd midi nosuchpatcher.kivpat", "makeokvd: nosuchpatcher.kivpat: file not found"},
        {"externs", "Installed external objects"},
    };
    for (const Case &c : cases) {
        console_rows();
        send(c.message);
        EXPECT_TRUE(errored(c.said)) << c.message;
    }
    // Boxes of a name that no open-front patcher has: nothing, no report.
    console_rows();
    send("tinge nosuchname box1 box2");
    EXPECT_TRUE(console_rows().empty());

    send("copysupportinfotoclipboard");
    long length = 0;
    // Starts empty; systemclip_gettext fills it and gives the length. The text is copied by that
    // length, then the handle is freed here.
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, h), 0);
    const std::string text(*h, size_t(length));
    sysmem_freehandle(h);
    EXPECT_NE(text.find("\"version\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"osversion\""), std::string::npos);
}

// The support folder's external objects that are not the program's own
// are named at any depth; other files are not, nor what a bundle holds.
TEST(KivCommands, ReportnonfactoryexternalsNamesTheSupportFoldersOutsideObjects)
{
    char full[MAX_PATH_CHARS] = "";
    // An empty file name gives the path of the support folder itself.
    ASSERT_EQ(path_toabsolutesystempath(path_getsupportpath(), "", full), 0);
    const fs::path root = fs::path(full) / ("kiv_nonfactory_" + std::to_string(getpid()));
    // bundled.kvo is a folder, so it stands for a bundle: it is to be named itself, while the
    // hidden.kvo inside it is not.
    fs::create_directories(root / "deeper" / "bundled.kvo" / "inner");
    std::ofstream(root / "deeper" / "stray.kvo") << "x";
    std::ofstream(root / "notes.txt") << "x";
    std::ofstream(root / "deeper" / "bundled.kvo" / "inner" / "hidden.kvo") << "x";
    console_rows();
    send("reportnonfactoryexternals");
    // The rows are joined first because reading them uses them up, and four checks need the same
    // text.
    std::string said;
    for (const ConsoleRow &r : console_rows())
        said += r.text + "\n";
    EXPECT_NE(said.find("stray.kvo: non-factory external"), std::string::npos) << said;
    EXPECT_NE(said.find("bundled.kvo: non-factory external"), std::string::npos) << said;
    EXPECT_EQ(said.find("notes.txt"), std::string::npos) << said;
    EXPECT_EQ(said.find("hidden.kvo"), std::string::npos) << "a bundle's insides are not walked";
    // These files are in the program's real support folder, not in scratch, so they are removed
    // here.
    fs::remove_all(root);
}

// Reads in binary mode so the bytes can be compared exactly. A file that can't be opened gives an
// empty string, which the size checks in the test below catch before its bytes are indexed.
std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads four bytes, lowest first: 2C 01 00 00 gives 300. The cast to uint8_t keeps a byte above
// 127 from being sign-extended into the higher bits. The caller makes sure that at + 3 lies inside
// the string.
uint32_t le32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(KivCommands, MakeokvdWritesTheDeviceFileBesideThePatcher)
{
    const fs::path file = example("lists.kivpat");
    const std::string patcher = read(file);
    char name[MAX_PATH_CHARS];
    short path = 0;
    // Splits the full path into a file name and a folder number, the form in which the next two
    // messages pass the file.
    ASSERT_EQ(path_frompathname(file.string().c_str(), &path, name), 0);
    const fs::path okvd = scratch() / "lists.okvd";

    send(("makeokvd midi " + std::string(name) + " " + std::to_string(path)).c_str());
    std::string dev = read(okvd);
    // Without an annotation the header takes 20 bytes: a tag, a number, the kind, the "ptch" tag
    // and the patcher's length, four bytes each. The patcher follows unchanged.
    ASSERT_GE(dev.size(), 20u);
    EXPECT_EQ(dev.substr(0, 4), "viru");
    EXPECT_EQ(le32(dev, 4), 4u);
    EXPECT_EQ(dev.substr(8, 4), "mmmm");
    EXPECT_EQ(dev.substr(12, 4), "ptch") << "no annotation block";
    EXPECT_EQ(le32(dev, 16), patcher.size());
    EXPECT_EQ(dev.substr(20), patcher);

    // The extra text adds a block before the patcher: tag at 12, length at 16, six bytes at 20,
    // then "ptch" at 26, its length at 30 and the patcher at 34.
    send(("makeokvd instrument " + std::string(name) + " " + std::to_string(path) + " hello").c_str());
    dev = read(okvd);
    EXPECT_EQ(dev.substr(8, 4), "iiii");
    EXPECT_EQ(dev.substr(12, 4), "anno");
    EXPECT_EQ(le32(dev, 16), 6u) << "the text's length with its zero byte";
    // The length is given because a string built from the literal alone would stop before the zero
    // byte.
    EXPECT_EQ(dev.substr(20, 6), std::string("hello\0", 6));
    EXPECT_EQ(dev.substr(26, 4), "ptch");
    EXPECT_EQ(dev.substr(34), patcher);

    // A first atom that names no kind is the file; the second changes nothing.
    fs::remove(okvd);
    console_rows();
    send(("makeokvd " + file.string() + " extra").c_str());
    const std::vector<ConsoleRow> said = console_rows();
    EXPECT_TRUE(said.empty()) << said.front().text;
    dev = read(okvd);
    ASSERT_GE(dev.size(), 20u);
    EXPECT_EQ(dev.substr(8, 4), "aaaa");
    EXPECT_EQ(dev.substr(20), patcher);
    // With an error code, a failed removal doesn't throw and so doesn't fail the test.
    std::error_code ec;
    fs::remove_all(scratch(), ec);
}

// Runs the deferred work (the server starts listening from the queue).
void run_deferred()
{
    // Several passes, so that work which queues further work gets its turn too.
    for (int i = 0; i < 10; ++i)
        sched_dequeue();
}

// "startkivserver" starts the server in the started program and
// "stopkivserver" stops it. Peers reach the global receiver; the requests
// that reached the program's internals (names bound to flags and
// functions, the application object, a box or a patcher made alone) are
// answered with an error and crash nothing.
TEST(KivCommands, StartkivserverServesAndStopkivserverStops)
{
    const int port = kivtest::loopback_port();
    send(("startkivserver " + std::to_string(port)).c_str());
    // The message only queues the start of listening; without this no peer could connect yet.
    run_deferred();
    ASSERT_NE(kivserver_current(), nullptr);
    t_object *running = kivserver_current();
    // A different port, so the second message asks for something new, yet the same server object
    // must remain.
    send(("startkivserver " + std::to_string(port + 7)).c_str());
    EXPECT_EQ(kivserver_current(), running) << "a second startkivserver keeps the running server";
    const std::string url = "kivremote://127.0.0.1:" + std::to_string(port);

    t_object *receiver = remote_object_get(url.c_str(), sym("kiv"), 0, nullptr);
    EXPECT_NE(receiver, nullptr) << "a peer reaches the global receiver";
    // The object handed back belongs to the caller, so it is freed here and after the next
    // request.
    if (receiver)
        object_free(receiver);
    t_object *pack = remote_object_new_typed(url.c_str(), sym("box"), sym("pack"), 0, nullptr, 0, nullptr);
    EXPECT_NE(pack, nullptr) << "a peer makes an object of the box namespace";
    if (pack)
        object_free(pack);

    // These names are bound to things inside the program, and a peer must get null for each.
    for (const char *name : {"##_initialenable_##", "sched_start", "s_kivserver_instance"})
        EXPECT_EQ(remote_object_get(url.c_str(), sym(name), 0, nullptr), nullptr) << name;
    const struct {
        const char *name_space, *name;
    } closed[] = {{"nobox", "kivapplication"}, {"box", "newobj"},      {"nobox", "jpatcher"},
                  {"box", "jpatcher"},         {"nobox", "kivserver"}, {"nobox", "tcpconnection"},
                  {"box", "comment"},          {"box", "inlet"}};
    for (const auto &c : closed)
        EXPECT_EQ(
            remote_object_new_typed(url.c_str(), sym(c.name_space), sym(c.name), 0, nullptr, 0, nullptr),
            nullptr)
            << c.name_space << " " << c.name;

    send("stopkivserver");
    EXPECT_EQ(kivserver_current(), nullptr);
    // The same request succeeded above, so null here comes from the stop.
    EXPECT_EQ(remote_object_get(url.c_str(), sym("kiv"), 0, nullptr), nullptr)
        << "a stopped server answers nothing";

    // A port another program holds: said in the console, and no address.
    int held = -1;
    // With the argument, the helper leaves its socket open and stores the descriptor in held, so
    // the port stays occupied until the close at the end.
    const int taken = kivtest::loopback_port(&held);
    send(("startkivserver " + std::to_string(taken)).c_str());
    run_deferred();
    // The pump has moved the row into the console's store.
    t_kivwindow *console = kivwindow_instance();
    bool said = false;
    for (long i = 0; console && i < kivwindow_getsize(console); ++i) {
        char *text = nullptr;
        kivwindow_getdata(console, i, nullptr, nullptr, nullptr, nullptr, &text, nullptr);
        said = said || (text && std::string(text).find("startkivserver: cannot listen on port " +
                                                       std::to_string(taken)) != std::string::npos);
    }
    EXPECT_TRUE(said) << "the console says why the server does not listen";
    EXPECT_EQ(kivserver_getremoteurl(), nullptr) << "and no address is given";
    send("stopkivserver");
    close(held);
}

} // namespace
