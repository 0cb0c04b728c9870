// The user's languages: the locale environment stands for the system's list
// of preferred languages, and ICU's display names for its language names.
#include "kernel/platform/language.h"

#include "kiv.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

std::string utf8_of(const UChar *text, int32_t n)
{
    char utf8[1024];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &length, text, n, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof utf8))
        return {};
    return std::string(utf8, static_cast<size_t>(length));
}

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

// The locale that names languages: the first of the locale variables that
// is set and not empty, as for the preferred language (the library's own
// default takes an empty variable as set, and then names nothing). Empty
// when that variable names no language: the library's default serves.
std::string messages_locale()
{
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *v = std::getenv(var); v && *v) {
            std::string code = code_of_locale(v);
            for (char &c : code)
                if (c == '-')
                    c = '_';
            return code;
        }
    return {};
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
    const std::string display = messages_locale();
    const char *in = display.empty() ? nullptr : display.c_str();
    UErrorCode status = U_ZERO_ERROR;
    UChar language[128];
    const int32_t n = uloc_getDisplayLanguage(c.c_str(), in, language, 128, &status);
    char languagecode[32];
    UErrorCode status2 = U_ZERO_ERROR;
    uloc_getLanguage(c.c_str(), languagecode, sizeof languagecode, &status2);
    // A language the system has no name for is shown as its code.
    if (U_FAILURE(status) || U_FAILURE(status2) || n <= 0 || utf8_of(language, n) == languagecode)
        return {};
    UChar full[256];
    status = U_ZERO_ERROR;
    const int32_t m = uloc_getDisplayName(c.c_str(), in, full, 256, &status);
    if (U_FAILURE(status) || m <= 0)
        return {};
    return utf8_of(full, m);
}

} // namespace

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
