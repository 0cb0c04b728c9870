// kivapp's exports against the binding table: every function of the table
// that is to be exported and that kivapp has is exported under its C name,
// and the names still missing are written to "api_missing.txt" in the build
// folder for whoever builds them next.
#include "api/binding_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#ifdef KIV_APP_PATH
namespace
{

// The names of kivapp's symbols that nm lists with the given options, only
// those of the program's own code (defined, text).
std::set<std::string> symbols(const char *options)
{
    std::set<std::string> out;
    const std::string command =
        std::string("nm ") + options + " --defined-only '" KIV_APP_PATH "' 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        char type = 0;
        char name[4000];
        unsigned long long address = 0;
        if (std::sscanf(line, "%llx %c %3999s", &address, &type, name) == 3 && (type == 'T' || type == 'W'))
            out.insert(name);
    }
    pclose(p);
    return out;
}

TEST(Exports, EveryTableFunctionKivappHasIsExported)
{
    const std::set<std::string> all = symbols(""), exported = symbols("-D");
    ASSERT_FALSE(all.empty()) << "nm found no symbols in " KIV_APP_PATH;
    ASSERT_FALSE(exported.empty());
    std::ofstream missing(KIV_BUILD_DIR "/api_missing.txt");
    int present = 0, absent = 0;
    for (int g = 0; g < g_api_groupcount; ++g)
        for (int k = 0; k < g_api_groups[g].count; ++k) {
            const t_api_entry &e = g_api_groups[g].entries[k];
            if (!all.count(e.name)) {
                missing << g_api_groups[g].linkfn << ' ' << e.name << '\n';
                ++absent;
                continue;
            }
            ++present;
            if (e.exported) {
                EXPECT_TRUE(exported.count(e.name)) << e.name << " is in kivapp but not exported";
            }
        }
    EXPECT_EQ(present + absent, 1926);
    EXPECT_GT(present, 0);
    std::printf("%d of the table's functions are in kivapp, %d still missing (api_missing.txt)\n", present,
                absent);
}

} // namespace
#endif
