// The desktop helpers without a screen: the first weekday of the user's
// calendar, the preferred language and the names of language
// codes, the process information under its second names, and the helpers
// that do nothing on this desktop.
#include "kernel/object/sysinfo_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <string>

namespace
{

// Sets an environment variable for the scope of a test.
struct Env {
    Env(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_, old_;
    bool had_ = false;
};

std::string take(char *text)
{
    std::string s = text ? text : "(null)";
    sysmem_freeptr(text);
    return s;
}

// The current locale for the length of a test.
struct Locale {
    explicit Locale(const char *name)
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(name, &status);
    }
    ~Locale()
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US", &status);
    }
};

TEST(OsHelpers, FirstWeekdayFollowsTheCurrentCalendar)
{
    const struct {
        const char *locale;
        long first;
    } table[] = {{"en_US", 1}, {"de_DE", 2}, {"en_GB", 2}, {"fr_FR", 2}};
    for (const auto &row : table) {
        Locale l(row.locale);
        EXPECT_EQ(cocoa_utils_getfirstweekday(), row.first) << row.locale;
    }
}

TEST(OsHelpers, PreferredLanguageAndLanguageNames)
{
    Locale english("en_US");
    Env all("LC_ALL", nullptr);
    Env messages("LC_MESSAGES", nullptr);
    Env plain("LANG", nullptr);
    {
        Env language("LANGUAGE", "fr_CA:en");
        char *code = nullptr, *name = nullptr;
        cocoa_utils_getpreferredlanguage(&code, &name);
        EXPECT_EQ(take(code), "fr-CA");
        EXPECT_EQ(take(name), "French (Canada)");
    }
    {
        Env language("LANGUAGE", nullptr);
        Env lang("LANG", "de_DE.UTF-8@euro");
        char *code = nullptr;
        cocoa_utils_getpreferredlanguage(&code, nullptr);
        EXPECT_EQ(take(code), "de-DE");
    }
    // An empty locale variable counts as unset, for the code and its name alike.
    for (const char *empty : {"LC_ALL", "LC_MESSAGES"}) {
        Env language("LANGUAGE", nullptr);
        Env unset(empty, "");
        Env lang("LANG", "sv_SE.UTF-8");
        char *code = nullptr, *name = nullptr;
        cocoa_utils_getpreferredlanguage(&code, &name);
        EXPECT_EQ(take(code), "sv-SE") << empty;
        EXPECT_EQ(take(name), "svenska (Sverige)") << empty;
    }
    const struct {
        const char *code;
        const char *name;
    } table[] = {{"en", "English"},
                 {"en-GB", "English (United Kingdom)"},
                 {"pt_BR", "Portuguese (Brazil)"},
                 {"ja", "Japanese"},
                 {"de-XY", "German (XY)"},
                 {"xx", "(null)"},
                 {"", "(null)"}};
    for (const auto &row : table)
        EXPECT_EQ(take(cocoa_utils_getnameforlanguagecode(row.code)), row.name) << row.code;
    EXPECT_EQ(cocoa_utils_getnameforlanguagecode(nullptr), nullptr);
}

TEST(OsHelpers, ProcessInformationAndTheDesktopsAbsentParts)
{
    EXPECT_EQ(cocoa_utils_get_pid(), sysinfo_gestalt_get_pid());
    EXPECT_EQ(cocoa_utils_get_processorcount(), sysinfo_gestalt_get_processorcount());
    EXPECT_EQ(cocoa_utils_get_hostname(), sysinfo_gestalt_get_hostname());
    long major = -1, minor = -1, patch = -1;
    cocoa_utils_get_sysvers(&major, &minor, &patch);
    EXPECT_EQ(cocoa_utils_get_sysv(), sysinfo_packbcd(major, minor, patch));
    t_atomarray *args = cocoa_utils_get_arguments();
    ASSERT_NE(args, nullptr);
    EXPECT_GE(atomarray_getsize(args), 1);
    object_free(args);

    EXPECT_EQ(cocoa_utils_getscrollbarpreference(), 1);
    // Without a display the clipboard is not read and the count stands.
    const long count = cocoa_utils_pasteboardchangenumber();
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), count);
    cocoa_utils_showmenubar(0, 0);
    cocoa_utils_editmenustatus();
    sysmenu_cmdid_seticonindex(1, 2);
    cocoa_utils_miniaturizeall();
}

} // namespace
