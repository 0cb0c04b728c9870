// The program as a user runs it: kivapp with a document on its command line
// opens it, its objects compute and print, and SIGTERM or SIGINT quits it
// through the ordinary shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

fs::path build_folder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path examples_folder()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return data ? fs::path(data).parent_path().parent_path() / "examples" : fs::path("examples");
}

// kivapp with its arguments, its standard error read through a pipe, in a
// scratch home so that the user's preferences are not touched; `prepare`
// fills the home before the program starts.
class Running
{
  public:
    explicit Running(const std::vector<std::string> &args,
                     const std::function<void(const fs::path &home)> &prepare = {})
    {
        home = fs::temp_directory_path() / ("kivapp_home_" + std::to_string(getpid()));
        fs::create_directories(home);
        if (prepare)
            prepare(home);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            unsetenv("DISPLAY");
            const std::string exe = (build_folder() / "kivapp").string();
            std::vector<char *> argv{const_cast<char *>(exe.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~Running()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // Reads standard error until it holds `text` or the time is up.
    bool waitFor(const std::string &text, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (log.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count())))
                return log.find(text) != std::string::npos;
        }
        return true;
    }

    // Sends the signal and waits, at most 30 s, for the exit: the exit
    // status, or -1 (after a failure saying so) when it did not end in time,
    // and it is then killed.
    int quitWith(int sig)
    {
        kill(pid, sig);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                while (readSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (!readSome(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // its output has ended
        }
        ADD_FAILURE() << "kivapp did not end within 30 s of signal " << sig;
        return -1;
    }

    std::string log;

  private:
    bool readSome(int ms)
    {
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(out, buf, sizeof buf);
        if (n <= 0)
            return false;
        log.append(buf, size_t(n));
        return true;
    }

    fs::path home;
    pid_t pid = -1;
    int out = -1;
    bool reaped = false;
};

TEST(KivappProcess, OpensTheDocumentOnItsCommandLinePrintsAndQuitsOnSigterm)
{
    Running app({(examples_folder() / "arithmetic.kivpat").string()});
    EXPECT_TRUE(app.waitFor("sum: 7\n")) << app.log;
    EXPECT_EQ(app.quitWith(SIGTERM), 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
}

// The suites run it without an X display: it runs as always and says so
// once in the system log.
TEST(KivappProcess, WithoutADisplaySaysSoOnceAndRunsTheDocument)
{
    Running app({(examples_folder() / "arithmetic.kivpat").string()});
    EXPECT_TRUE(app.waitFor("sum: 7\n")) << app.log;
    EXPECT_EQ(app.quitWith(SIGTERM), 0) << app.log;
    const std::string notice = "no display could be opened";
    const size_t first = app.log.find(notice);
    ASSERT_NE(first, std::string::npos) << app.log;
    EXPECT_EQ(app.log.find(notice, first + 1), std::string::npos) << app.log;
}

// A translation chosen in an earlier run speaks from the start on: its table
// is read before any document opens.
TEST(KivappProcess, TheChosenTranslationSpeaksFromTheStart)
{
    const fs::path folder = build_folder() / "resources" / "translations" / "de";
    fs::create_directories(folder);
    std::ofstream(folder / "de.csv") << "No such object,Kein solches Objekt\n";
    struct Cleanup {
        fs::path folder;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(folder, ec);
            fs::remove(folder.parent_path(), ec); // only when nothing else is there
        }
    } cleanup{folder};
    const fs::path doc =
        fs::temp_directory_path() / ("kivapp_translation_" + std::to_string(getpid()) + ".kivpat");
    std::ofstream(doc)
        << R"({ "patcher" : { "classnamespace" : "box", "rect" : [ 100.0, 100.0, 200.0, 100.0 ],
        "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "nosuchthingatall", "id" : "obj-1",
        "numinlets" : 1, "numoutlets" : 0, "patching_rect" : [ 20.0, 20.0, 100.0, 22.0 ] } } ], "lines" : [ ] } })";
    Running app({doc.string()}, [](const fs::path &home) {
        const fs::path settings = home / ".config" / "Verdalune" / "kivapp" / "Settings";
        fs::create_directories(settings);
        std::ofstream(settings / "translation2.kivpref") << "{ \"current_translation\" : \"German (de)\" }\n";
    });
    EXPECT_TRUE(app.waitFor("nosuchthingatall: Kein solches Objekt")) << app.log;
    EXPECT_EQ(app.quitWith(SIGTERM), 0) << app.log;
    fs::remove(doc);
}

TEST(KivappProcess, RunsWithoutADocumentUntilInterrupted)
{
    Running app({"-psn_0_1", (examples_folder() / "missing.kivpat").string()});
    EXPECT_TRUE(app.waitFor("Kiv: unable to open")) << app.log;
    EXPECT_EQ(app.quitWith(SIGINT), 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
}

// A file named on the command line that opens nothing is named in the
// console with the reason, and opens no empty window; the documents after
// it still open.
TEST(KivappProcess, FilesThatCannotBeOpenedAreNamedWithTheirReason)
{
    const fs::path scratch = fs::temp_directory_path() / ("kivapp_unopened_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    auto write = [&](const char *name, const std::string &text) {
        std::ofstream(scratch / name, std::ios::binary) << text;
        return (scratch / name).string();
    };
    const struct {
        std::string file;
        const char *why;
    } cases[] = {
        {(scratch / "missing.kivpat").string(), "no such file"},
        {write("notes.txt", "a list of things to do\n"), "it holds no patcher Kiv can read"},
        {write("broken.kivpat", "{ \"patcher\" : { \"boxes\" : [ "), "it holds no patcher Kiv can read"},
        {write("empty.kivpat", ""), "it is empty"},
        {"/dev/null", "it is not a regular file"},
        {scratch.string(), "it is a folder"},
    };
    std::vector<std::string> args;
    for (const auto &c : cases)
        args.push_back(c.file);
    args.push_back((examples_folder() / "arithmetic.kivpat").string());
    Running app(args);
    EXPECT_TRUE(app.waitFor("sum: 7\n")) << app.log;
    EXPECT_EQ(app.quitWith(SIGTERM), 0) << app.log;
    for (const auto &c : cases)
        EXPECT_NE(app.log.find("Kiv: unable to open " + c.file + ": " + c.why + "\n"), std::string::npos)
            << c.file << "\n"
            << app.log;
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

// The first rows on a machine without a MIDI sequencer: one plain line says
// why MIDI is off, and nothing claims the driver folder is missing.
TEST(KivappProcess, WithoutASequencerOneLineSaysMidiIsOff)
{
    if (fs::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    Running app({(examples_folder() / "arithmetic.kivpat").string()});
    EXPECT_TRUE(app.waitFor("sum: 7\n")) << app.log;
    EXPECT_EQ(app.quitWith(SIGTERM), 0) << app.log;
    const std::string line = "MIDI is off: this machine has no ALSA sequencer\n";
    const size_t at = app.log.find(line);
    ASSERT_NE(at, std::string::npos) << app.log;
    EXPECT_EQ(app.log.find(line, at + 1), std::string::npos) << app.log;
    EXPECT_EQ(app.log.find("No midi driver folder"), std::string::npos) << app.log;
    EXPECT_EQ(app.log.find("cannot be opened"), std::string::npos) << app.log;
}

} // namespace
