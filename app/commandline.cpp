#include "app/commandline.h"

#include "kiv.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
        // The text is only ever a path handed to the file layer: it is
        // never run or expanded.
        if (path_frompathname(absolute(text).c_str(), &path, name) != 0) {
            cpost("Kiv: unable to open %s\n", text.c_str());
            continue;
        }
        // The welcome window, which a document opened here would cancel,
        // comes with the windows layer.
        if (dropload(name, path))
            opened++;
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
