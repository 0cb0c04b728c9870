// The desktop helpers: process information under the names the kernel's
// system-information calls use, the user's calendar and languages, the
// clipboard change count and the desktop actions.
#include "kiv_osutils.h"

#include "kiv.h"
#include "platform/procinfo.h"
#include "ui/windows/has_display.h"

#include <spawn.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace
{

char *new_text(const std::string &s)
{
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(s.size() + 1)));
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// "de_DE.UTF-8@euro" → "de-DE"; "C" and "POSIX" name no language.
std::string code_of_locale(const std::string &locale)
{
    std::string s = locale.substr(0, locale.find_first_of(".@"));
    if (s.empty() || s == "C" || s == "POSIX")
        return {};
    for (char &c : s)
        if (c == '_')
            c = '-';
    return s;
}

std::string preferred_code()
{
    // LANGUAGE is a list in order of preference; the locale variables name
    // one.
    if (const char *list = std::getenv("LANGUAGE"); list && *list) {
        std::string all = list;
        const std::string first = code_of_locale(all.substr(0, all.find(':')));
        if (!first.empty())
            return first;
    }
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *v = std::getenv(var); v && *v) {
            const std::string code = code_of_locale(v);
            if (!code.empty())
                return code;
        }
    return "en";
}

// The display name of a language code in the current locale, or empty
// when the system knows no name for its language.
std::string name_of_code(const char *code)
{
    if (!code || !*code)
        return {};
    std::string c = code;
    for (char &ch : c)
        if (ch == '-')
            ch = '_';
    UErrorCode status = U_ZERO_ERROR;
    UChar language[128];
    const int32_t n = uloc_getDisplayLanguage(c.c_str(), nullptr, language, 128, &status);
    char languagecode[32];
    UErrorCode status2 = U_ZERO_ERROR;
    uloc_getLanguage(c.c_str(), languagecode, sizeof languagecode, &status2);
    // A language the system has no name for is shown as its code.
    if (U_FAILURE(status) || U_FAILURE(status2) || n <= 0 ||
        juce::String(
            juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType *>(language)),
            static_cast<size_t>(n)) == juce::String(languagecode))
        return {};
    UChar full[256];
    status = U_ZERO_ERROR;
    const int32_t m = uloc_getDisplayName(c.c_str(), nullptr, full, 256, &status);
    if (U_FAILURE(status) || m <= 0)
        return {};
    char utf8[1024];
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &length, full, m, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof utf8))
        return {};
    return std::string(utf8, static_cast<size_t>(length));
}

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

void cocoa_utils_getpreferredlanguage(char **code, char **name)
{
    const std::string c = preferred_code();
    if (code)
        *code = new_text(c);
    if (name) {
        const std::string n = name_of_code(c.c_str());
        *name = n.empty() ? nullptr : new_text(n);
    }
}

char *cocoa_utils_getnameforlanguagecode(const char *code)
{
    const std::string n = name_of_code(code);
    return n.empty() ? nullptr : new_text(n);
}

long cocoa_utils_pasteboardchangenumber(void)
{
    if (!kiv::canShowWindows())
        return s_clipboard_count;
    const juce::String now = juce::SystemClipboard::getTextFromClipboard();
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
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program's own file with its own command line: nothing from
    // outside chooses what runs.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        error("relaunch: could not start %s", exe.c_str());
        return;
    }
    if (auto *app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void cocoa_utils_showmenubar(long, long) {}

void cocoa_utils_editmenustatus(void) {}

void sysmenu_cmdid_seticonindex(long, long) {}

} // extern "C"
