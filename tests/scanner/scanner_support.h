// Runs the plug-in scanner program as the launcher does: over the progress
// pipe it made, with a home folder whose ".vst3" holds the test plug-ins
// chosen, and collects the status, the progress lines and what it printed.
#pragma once

#include "kernel/platform/scanner_pipe.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kivtest
{

struct ScanRun {
    int status = -1000; // the exit status, or -(signal) when a signal ended it
    std::vector<juce::var> lines;
    std::string printed;
    juce::uint32 took = 0; // milliseconds from the scanner's start to its end
};

// One scanner runs at a time on the machine: a scanner started while
// another one runs (another checkout's suites, say) hands its command line
// to that one and ends at once, scanning nothing. Whether a scanner of
// another process holds the toolkit's lock for it now.
inline bool other_scanner_running()
{
    std::error_code ec;
    const std::string folder = std::filesystem::is_directory("/var/tmp", ec) ? "/var/tmp" : "/tmp";
    const int fd = ::open((folder + "/juceAppLock_KivPlugInScanner").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Waits until no other scanner runs: at most a hanging scan's watchdog and
// a little more.
inline bool wait_for_other_scanners(int ms = 200000)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    while (other_scanner_running()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep(100);
    }
    return true;
}

class ScannerHome
{
  public:
    ScannerHome()
    {
        m_root = juce::File::createTempFile("kivscanner");
        m_root.createDirectory();
        output().createDirectory();
        m_root.getChildFile(".vst3").createDirectory();
        runtime().createDirectory();
        ::chmod(runtime().getFullPathName().toRawUTF8(), 0700);
    }
    ~ScannerHome() { m_root.deleteRecursively(); }

    juce::File output() const { return m_root.getChildFile("out"); }
    juce::File runtime() const { return m_root.getChildFile("run"); }
    juce::File plugins() const { return m_root.getChildFile(".vst3"); }

    void install(const char *plugin)
    {
        const std::string from = std::string(KIV_TEST_PLUGIN_DIR) + "/" + plugin + ".vst3";
        std::filesystem::copy(
            from, plugins().getChildFile(juce::String(plugin) + ".vst3").getFullPathName().toStdString(),
            std::filesystem::copy_options::recursive);
    }
    void uninstall(const char *plugin)
    {
        plugins().getChildFile(juce::String(plugin) + ".vst3").deleteRecursively();
    }
    juce::String pluginPath(const char *plugin) const
    {
        return plugins().getChildFile(juce::String(plugin) + ".vst3").getFullPathName();
    }

    // The scanner over the output folder (as given, with `folderSuffix`
    // added) and the switches.
    // Without a pipe the launcher made nothing; without a reader every line
    // the scanner writes finds nobody to take it.
    // `tamper` changes what the launcher made (given the pipe's base name)
    // before the scanner starts.
    // A run that another process's scanner turned away (it ended without a
    // line while that one ran) is made again once that one has ended.
    ScanRun run(const std::string &switches, const std::string &folderSuffix = "", bool withPipe = true,
                bool withReader = true, const std::function<void(const std::string &)> &tamper = {})
    {
        for (int attempt = 0;; ++attempt) {
            EXPECT_TRUE(wait_for_other_scanners()) << "another scanner kept running";
            ScanRun r = runOnce(switches, folderSuffix, withPipe, withReader, tamper);
            if (attempt >= 3 || r.status != 0 || !r.lines.empty() || !other_scanner_running())
                return r;
        }
    }

  private:
    ScanRun runOnce(const std::string &switches, const std::string &folderSuffix, bool withPipe,
                    bool withReader, const std::function<void(const std::string &)> &tamper)
    {
        // The user's private folder for the pipe: this home's own.
        setenv("XDG_RUNTIME_DIR", runtime().getFullPathName().toRawUTF8(), 1);
        std::string base = scannerpipe_folder() + "/__KivPlugInScanner__";
        if (withPipe) {
            std::string why;
            base = scannerpipe_make(&why);
            EXPECT_FALSE(base.empty()) << why;
        }
        const std::string in = base + "_in", out = base + "_out";
        if (!withPipe) {
            ::unlink(in.c_str());
            ::unlink(out.c_str());
        }
        if (tamper)
            tamper(base);
        const int reader = withPipe && withReader ? ::open(in.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        EXPECT_TRUE(!withPipe || !withReader || reader >= 0) << "the pipe";
        const juce::File printed = m_root.getChildFile("printed.txt");
        const std::string cmd = "HOME='" + m_root.getFullPathName().toStdString() + "' exec '" +
                                KIV_SCANNER_PATH + "' '" + output().getFullPathName().toStdString() +
                                folderSuffix + "' " + switches + " > '" +
                                printed.getFullPathName().toStdString() + "' 2>/dev/null";
        const juce::uint32 start = juce::Time::getMillisecondCounter();
        const int raw = std::system(cmd.c_str());
        ScanRun r;
        r.took = juce::Time::getMillisecondCounter() - start;
        if (WIFEXITED(raw))
            r.status = int(static_cast<signed char>(WEXITSTATUS(raw)));
        else if (WIFSIGNALED(raw))
            r.status = -WTERMSIG(raw);
        std::string text;
        char buf[4096];
        for (ssize_t n; reader >= 0 && (n = ::read(reader, buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        if (reader >= 0)
            ::close(reader);
        ::unlink(in.c_str());
        ::unlink(out.c_str());
        juce::StringArray lines;
        lines.addLines(juce::String::fromUTF8(text.data(), int(text.size())));
        lines.removeEmptyStrings();
        for (const juce::String &l : lines)
            r.lines.push_back(juce::JSON::parse(l));
        r.printed = printed.loadFileAsString().toStdString();
        return r;
    }

  public:
    juce::File scanned() const { return output().getChildFile("VST3_Scanned_64.xml"); }
    juce::File crashRecord() const { return output().getChildFile("VST3_Dead_64.txt"); }

  private:
    juce::File m_root;
};

} // namespace kivtest
