#include "app/commandline.h"

#include "app/app_seams.h"

#include "kiv.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace kiv
{
namespace
{

std::string s_joined;

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    std::string t = s.substr(b, e - b);
    // One quotation mark at each end, of either kind, whether or not they pair.
    if (!t.empty() && (t.front() == '"' || t.front() == '\''))
        t.erase(0, 1);
    if (!t.empty() && (t.back() == '"' || t.back() == '\''))
        t.pop_back();
    return t;
}

// "kft_" followed by a number, as "kft_%ld" reads it.
bool is_kft(const std::string &t)
{
    long n = 0;
    return std::sscanf(t.c_str(), "kft_%ld", &n) == 1;
}

bool is_psn(const std::string &t)
{
    long a = 0, b = 0;
    return std::sscanf(t.c_str(), "-psn_%ld_%ld", &a, &b) == 2;
}

// A name relative to the folder the program was started in, made absolute
// as the file layer takes it; a name with a volume is left as it is.
std::string absolute(const std::string &t)
{
    if (t.empty() || t[0] == '/' || t[0] == '~' || t.find(':') != std::string::npos)
        return t;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(t, ec);
    return ec ? t : p.lexically_normal().string();
}

// Why a file named on the command line cannot be a document, or null when
// the loader may try it. Only names the file system can look at are
// checked; a name with a volume goes to the file layer as it is.
const char *unopenable(const std::string &file)
{
    if (file.empty() || file[0] != '/')
        return nullptr;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!fs::exists(st))
        return "no such file";
    if (fs::is_directory(st))
        return "it is a folder";
    if (!fs::is_regular_file(st))
        return "it is not a regular file";
    if (access(file.c_str(), R_OK) != 0)
        return std::strerror(errno);
    if (fs::file_size(file, ec) == 0 && !ec)
        return "it is empty";
    return nullptr;
}

void show_unopened(void *, t_symbol *, short argc, t_atom *argv)
{
    if (argc >= 2)
        advise_explain(atom_getsym(argv)->name, atom_getsym(argv + 1)->name, "OK", nullptr, nullptr);
}

// Says which file and why, in the console and, with windows, in an alert
// once the start-up is done.
void say_unopened(const std::string &text, const std::string &file, const char *why)
{
    error("Kiv: unable to open %s: %s", text.c_str(), why);
    if (!appseam_haswindows())
        return;
    const std::string name = std::filesystem::path(file).filename().string();
    t_atom av[2];
    atom_setsym(av, gensym(("Kiv cannot open \u201c" + (name.empty() ? text : name) + "\u201d").c_str()));
    atom_setsym(av + 1, gensym((file + ": " + why).c_str()));
    defer_low(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(show_unopened)), nullptr, 2, av);
}

} // namespace

int processCommandLine(const std::vector<std::string> &arguments)
{
    int opened = 0;
    for (const std::string &argument : arguments) {
        const std::string text = trimmed(argument);
        if (text == "/sms" || is_kft(text))
            break;
        if (is_psn(text) || (!text.empty() && text[0] == '-'))
            continue;
        if (text.empty())
            continue;
        int16_t path = 0;
        char name[MAX_FILENAME_CHARS] = {0};
        const std::string file = absolute(text);
        if (const char *why = unopenable(file)) {
            say_unopened(text, file, why);
            continue;
        }
        // The text is only ever a path handed to the file layer: it is
        // never run or expanded.
        if (path_frompathname(file.c_str(), &path, name) != 0) {
            say_unopened(text, file, "the file layer cannot reach it");
            continue;
        }
        // The welcome window, which a document opened here would cancel,
        // comes with the windows layer.
        if (dropload(name, path))
            opened++;
        else
            say_unopened(text, file, "it holds no patcher Kiv can read");
    }
    return opened;
}

std::vector<std::string> splitCommandLine(const std::string &text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            current += c;
            any = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (any)
                tokens.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        tokens.push_back(current);
    return tokens;
}

int anotherInstanceStarted(const std::string &commandLine)
{
    return processCommandLine(splitCommandLine(commandLine));
}

void setJoinedCommandLine(const std::vector<std::string> &arguments)
{
    s_joined.clear();
    for (size_t i = 0; i < arguments.size(); i++) {
        if (i)
            s_joined += ' ';
        s_joined += arguments[i];
    }
}

const char *joinedCommandLine()
{
    return s_joined.c_str();
}

} // namespace kiv
