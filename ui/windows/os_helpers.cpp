// The desktop helpers: process information under the names the kernel's
// system-information calls use, the user's calendar, the clipboard change
// count and the desktop actions (the user's languages are in
// kernel/platform/language.cpp).
#include "kiv_osutils.h"

#include "kiv.h"
#include "kernel/platform/procinfo.h"
#include "ui/windows/has_display.h"

#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace
{

// Shared by successive calls of cocoa_utils_pasteboardchangenumber(): the count handed out, the
// text last seen, and whether any text has been read yet.
long s_clipboard_count = 0;
juce::String s_clipboard_last;
bool s_clipboard_read = false;

} // namespace

extern "C" {

void cocoa_utils_get_sysvers(long *major, long *minor, long *patch)
{
    sysinfo_gestalt_get_sysvers(major, minor, patch);
}

long cocoa_utils_get_sysv(void)
{
    return sysinfo_gestalt_get_sysv();
}

t_symbol *cocoa_utils_get_systemversion(void)
{
    return sysinfo_gestalt_get_systemversion();
}

long cocoa_utils_get_pid(void)
{
    return sysinfo_gestalt_get_pid();
}

t_symbol *cocoa_utils_get_processname(void)
{
    return sysinfo_gestalt_get_processname();
}

long cocoa_utils_get_processorcount(void)
{
    return sysinfo_gestalt_get_processorcount();
}

t_atom_long cocoa_utils_get_physicalmemory(void)
{
    return sysinfo_gestalt_get_physicalmemory();
}

t_symbol *cocoa_utils_get_hostname(void)
{
    return sysinfo_gestalt_get_hostname();
}

t_atomarray *cocoa_utils_get_arguments(void)
{
    return sysinfo_gestalt_get_arguments();
}

t_dictionary *cocoa_utils_get_environment(void)
{
    return sysinfo_gestalt_get_environment();
}

long cocoa_utils_getfirstweekday(void)
{
    return sysdateformat_getfirstweekday();
}

long cocoa_utils_pasteboardchangenumber(void)
{
    if (!kiv::canShowWindows())
        return s_clipboard_count;
    const juce::String now = juce::SystemClipboard::getTextFromClipboard();
    // The count comes from comparing texts at each call. The first read only sets the baseline, so
    // reads of "a", "a", "b" return 0, 0, 1. Several changes between two calls count as one, and
    // copying the same text again counts as none.
    if (!s_clipboard_read || now != s_clipboard_last) {
        if (s_clipboard_read)
            s_clipboard_count++;
        s_clipboard_last = now;
        s_clipboard_read = true;
    }
    return s_clipboard_count;
}

long cocoa_utils_getscrollbarpreference(void)
{
    return 1;
}

void cocoa_utils_miniaturizeall(void)
{
    if (!kiv::canShowWindows())
        return;
    // A window without a peer is not on the desktop and has nothing to minimise.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (juce::TopLevelWindow *w = juce::TopLevelWindow::getTopLevelWindow(i))
            if (juce::ComponentPeer *peer = w->getPeer())
                peer->setMinimised(true);
}

void cocoa_utils_relaunchkiv(void)
{
    const std::string exe = procinfo_executable();
    if (exe.empty()) {
        error("relaunch: the program's file is unknown");
        return;
    }
    std::vector<std::string> args = procinfo_arguments();
    if (args.empty())
        args.push_back(exe);
    // These pointers refer to the strings inside args, so args must stay unchanged until the spawn
    // returns. The closing null marks the end of the list, as posix_spawn requires.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program's own file with its own command line: nothing from
    // outside chooses what runs.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        // posix_spawn reports failure by returning an error number, hence the test against zero.
        // Returning here leaves the running program open.
        error("relaunch: could not start %s", exe.c_str());
        return;
    }
    // Quitting is requested only once the new process has started. It is a request the application
    // handles itself, so this function can return with the program still running.
    if (auto *app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

// This and the two functions below accept their calls and do nothing.
void cocoa_utils_showmenubar(long, long) {}

void cocoa_utils_editmenustatus(void) {}

void sysmenu_cmdid_seticonindex(long, long) {}

} // extern "C"
