// System information: the answers about this process and this machine
// agree with what Linux itself reports.
#include "kernel/object/sysinfo_internal.h"
#include "kernel/platform/procinfo.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

std::string comm()
{
    // The kernel cuts this name to 15 characters and ends it with a newline, which getline drops.
    // The executable name checked further down would therefore read here as "kernel_object_s".
    std::ifstream in("/proc/self/comm");
    std::string s;
    std::getline(in, s);
    return s;
}

TEST(Sysinfo, ProcessAndMachine)
{
    EXPECT_EQ(sysinfo_gestalt_get_pid(), long(getpid()));
    EXPECT_EQ(sysinfo_gestalt_get_processname(), gensym(comm().c_str()));
    EXPECT_EQ(sysinfo_gestalt_get_processorcount(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(sysinfo_gestalt_get_physicalmemory(),
              t_atom_long(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
    // gethostname need not end a truncated name with a zero, so the last byte of the zeroed buffer
    // is kept out of its reach.
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(sysinfo_gestalt_get_hostname(), gensym(host));
    EXPECT_EQ(kiv_debug_is_debugger_attached(), 0);

    // The application is this executable, and its name is published.
    EXPECT_STREQ(g_kiv_appname, "kernel_object_sysinfo_test");
    EXPECT_STREQ(g_kiv_appfilename, "kernel_object_sysinfo_test");
    sysinfo_getappname();
    // The published value is itself a symbol, held in the `thing` field of the key symbol, hence
    // the cast. Comparing pointers is enough because gensym gives one symbol per name.
    EXPECT_EQ(gensym("__#appname#__")->thing, reinterpret_cast<t_object *>(gensym(g_kiv_appname)));
}

TEST(Sysinfo, OperatingSystemVersion)
{
    utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(std::string(sysinfo_getosversionstring()),
              std::string(u.sysname) + " " + u.release + " " + u.machine);
    EXPECT_EQ(sysinfo_gestalt_get_systemversion(), gensym(u.release));
    // With -1 as the start, a major or minor left unwritten fails the range checks below.
    long major = -1, minor = -1, patch = -1;
    sysinfo_getosversion(&major, &minor, &patch);
    EXPECT_GE(major, 2);
    EXPECT_GE(minor, 0);
    EXPECT_EQ(sysinfo_gestalt_get_sysv(), sysinfo_packbcd(major, minor, patch));

    // Each part's decimal digits become hex digits, one byte per part: 10, 14, 6 packs to
    // 0x101406, which is 1053702.
    EXPECT_EQ(sysinfo_packbcd(10, 14, 6), 1053702);
    EXPECT_EQ(sysinfo_packbcd(6, 1, 0), 0x060100);
    // Up to three leading numbers count: a missing one reads as 0, a fourth is dropped, and text
    // without a leading number is reported as unknown.
    struct {
        const char *release;
        bool known;
        long major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", true, 5, 15, 133},
        {"4.19", true, 4, 19, 0},
        {"3", true, 3, 0, 0},
        {"", false, 0, 0, 0},
        {"custom-kernel", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const procinfo_osversion v = procinfo_parse_release(c.release);
        EXPECT_EQ(v.known, c.known) << c.release;
        EXPECT_EQ(v.major * 10000 + v.minor * 100 + v.patch, c.major * 10000 + c.minor * 100 + c.patch)
            << c.release;
    }
}

TEST(Sysinfo, ArgumentsAndEnvironment)
{
    t_atomarray *args = sysinfo_gestalt_get_arguments();
    ASSERT_NE(args, nullptr);
    ASSERT_GE(args->ac, 1);
    auto *first = reinterpret_cast<t_string *>(args->av[0].value.w_obj);
    // The first argument may carry a path, so only a part of the name is looked for.
    EXPECT_NE(std::strstr(string_getptr(first), "sysinfo_test"), nullptr) << string_getptr(first);
    object_free(args);

    // The variables must be set before the dictionary is built from the environment.
    setenv("KIV_SYSINFO_WORDS", "two words", 1);
    setenv("KIV_SYSINFO_NUMBER", "12", 1);
    setenv("KIV_SYSINFO_EMPTY", "", 1);
    t_dictionary *env = sysinfo_gestalt_get_environment();
    ASSERT_NE(env, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(env, gensym("KIV_SYSINFO_WORDS"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), gensym("two words")) << "a value with a blank stays one word";
    ASSERT_EQ(dictionary_getatoms(env, gensym("KIV_SYSINFO_NUMBER"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 12);
    // An empty value still has to give an entry; what the entry holds is left open.
    EXPECT_TRUE(dictionary_hasentry(env, gensym("KIV_SYSINFO_EMPTY")));
    EXPECT_TRUE(dictionary_hasentry(env, gensym("HOME")) || !std::getenv("HOME"));
    object_free(env);
    for (const char *name : {"KIV_SYSINFO_WORDS", "KIV_SYSINFO_NUMBER", "KIV_SYSINFO_EMPTY"})
        unsetenv(name);
}

} // namespace
