// What the program exports to external objects. This suite is linked with the
// same export list as kivapp, so an external loaded here links as it would in
// the program: an ordinary one by flat lookup, one built against the
// forwarding library reaching the bound-only functions through it. kivapp's
// own symbol tables are then held against the list: its exported functions
// are exactly the listed ones it has, no C++ name leaves it, and every module
// of the build finds what it calls. The listed names still missing are
// written to "api_missing.txt" in the build folder, and each name of the
// table kivapp lacks must be one the README lists as absent, with its reason.
#include "api/binding_table.h"
#include "api/machoglue_internal.h"

#include "kiv.h"
#include "kiv_machoglue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::set<std::string> read_list(const char *file)
{
    std::set<std::string> out;
    std::ifstream in(std::string(KIV_API_LISTS_DIR) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            out.insert(line);
    return out;
}

// The table's names to be exported, and those it binds without exporting.
void table_names(std::set<std::string> &exported, std::set<std::string> &bound)
{
    for (int g = 0; g < g_api_groupcount; ++g)
        for (int k = 0; k < g_api_groups[g].count; ++k)
            (g_api_groups[g].entries[k].exported ? exported : bound).insert(g_api_groups[g].entries[k].name);
}

TEST(Exports, TheListIsTheTableLessItsHiddenNamesAndTheFurtherExports)
{
    std::set<std::string> exported, bound;
    table_names(exported, bound);
    const std::set<std::string> further = read_list("export_further.txt");
    EXPECT_EQ(further.size(), 408u);
    EXPECT_EQ(bound.size(), 36u);
    for (const std::string &name : further) {
        EXPECT_FALSE(exported.count(name) || bound.count(name)) << name << " is in the table too";
    }
    exported.insert(further.begin(), further.end());
    EXPECT_EQ(exported.size(), 2298u);
}

TEST(Exports, ExternalsLinkAgainstTheListAndReachTheRestThroughTheForwardingLibrary)
{
    // An ordinary external: its entry registers a class through exported
    // functions alone.
    void *good = dlopen(KIV_TESTAPI_DIR "/../testbundles/kvo_good.kvo", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(good, nullptr) << dlerror();
    auto entry = reinterpret_cast<void (*)(void *)>(dlsym(good, "ext_main"));
    ASSERT_NE(entry, nullptr);
    entry(good);
    EXPECT_NE(class_findbyname(gensym("box"), gensym("kvogood")), nullptr);

#ifndef KIV_EXPORTS_NARROWED
    GTEST_SKIP() << "this build exports everything (sanitizers)";
#endif
    // Bound but not exported: not found by flat lookup...
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "getbytes16"), nullptr);
    EXPECT_NE(dlsym(RTLD_DEFAULT, "gensym"), nullptr);
    // ...so an external built against the forwarding library gets them from
    // it, once the program has bound its table into it.
    machoglue_setfolders(KIV_TESTAPI_DIR "/forward", KIV_TESTAPI_DIR "/none");
    machoglue_init();
    ASSERT_STREQ(machoglue_error(), "");
    void *ext = dlopen(KIV_TESTAPI_DIR "/testexternal.kvo", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ext, nullptr) << dlerror();
    void *forward = dlopen(KIV_TESTAPI_DIR "/forward/KivAPI.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(forward, nullptr) << "the external shares the library the program bound";
    auto run = reinterpret_cast<t_symbol *(*)(void)>(dlsym(ext, "testexternal_run"));
    auto calls = reinterpret_cast<long (*)(void)>(dlsym(forward, "testforward_calls"));
    ASSERT_TRUE(run && calls);
    EXPECT_EQ(run(), gensym("testexternal")) << "the program's own symbol table";
    EXPECT_EQ(calls(), 2) << "both bound-only calls went through the library";
    dlclose(forward);
    dlclose(ext);
    machoglue_close();
}

#ifdef KIV_APP_PATH

std::string run_text(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct t_symbols {
    std::set<std::string> functions, data, mangled;
};

// The file's own symbols as nm lists them with `options`: names with a
// version come from a system library and are left out.
t_symbols symbols(const std::string &file, const char *options)
{
    t_symbols s;
    std::istringstream lines(run_text("nm " + std::string(options) + " '" + file + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string address, type, name;
        if (!(in >> address >> type >> name) || name.find('@') != std::string::npos)
            continue;
        if (name.rfind("_Z", 0) == 0)
            s.mangled.insert(name);
        else if (type == "T" || type == "W" || type == "t" || type == "w" || type == "i")
            s.functions.insert(name);
        else
            s.data.insert(name);
    }
    return s;
}

// The table's exported names and the further exports.
std::set<std::string> listed()
{
    std::set<std::string> list, bound;
    table_names(list, bound);
    const std::set<std::string> further = read_list("export_further.txt");
    list.insert(further.begin(), further.end());
    return list;
}

TEST(Exports, EveryTableFunctionKivappHasIsExported)
{
    const t_symbols all = symbols(KIV_APP_PATH, "--defined-only");
    const t_symbols exported = symbols(KIV_APP_PATH, "-D --defined-only");
    ASSERT_FALSE(all.functions.empty()) << "nm found no symbols in " KIV_APP_PATH;
    const std::set<std::string> list = listed();
    std::ofstream missing(KIV_BUILD_DIR "/api_missing.txt");
    int present = 0;
    for (const std::string &name : list) {
        if (!all.functions.count(name)) {
            missing << name << '\n';
            continue;
        }
        ++present;
        EXPECT_TRUE(exported.functions.count(name)) << name << " is in kivapp and listed but not exported";
    }
    EXPECT_GT(present, 0);
    std::printf("%d of the %zu listed functions are in kivapp, %zu still missing (api_missing.txt)\n", present,
                list.size(), list.size() - size_t(present));
}

// The README's list of absent names: lines "- `name`: reason" under the
// heading "Names that stay absent".
std::set<std::string> readme_absent()
{
    std::set<std::string> out;
    std::ifstream in(std::string(KIV_API_LISTS_DIR) + "/README.md");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0)
            inside = line.find("Names that stay absent") != std::string::npos;
        else if (inside && line.rfind("- `", 0) == 0) {
            const size_t end = line.find('`', 3);
            if (end != std::string::npos)
                out.insert(line.substr(3, end - 3));
        }
    }
    return out;
}

TEST(Exports, EveryNameOfTheTableIsInKivappOrListedAbsent)
{
    const t_symbols all = symbols(KIV_APP_PATH, "--defined-only");
    ASSERT_FALSE(all.functions.empty());
    std::set<std::string> names, bound;
    table_names(names, bound);
    names.insert(bound.begin(), bound.end());
    const std::set<std::string> further = read_list("export_further.txt");
    names.insert(further.begin(), further.end());
    const std::set<std::string> absent = readme_absent();
    for (const std::string &name : names) {
        if (!all.functions.count(name)) {
            EXPECT_TRUE(absent.count(name))
                << name << " has no definition in kivapp and the README does not say why";
        }
    }
    for (const std::string &name : absent) {
        EXPECT_TRUE(names.count(name)) << name << " is listed absent but is no name of the table";
        EXPECT_FALSE(all.functions.count(name)) << name << " is listed absent but kivapp has it";
    }
}

TEST(Exports, KivappExportsNothingOutsideTheListAndNoCxxName)
{
#ifndef KIV_EXPORTS_NARROWED
    GTEST_SKIP() << "this build exports everything (sanitizers)";
#endif
    const t_symbols exported = symbols(KIV_APP_PATH, "-D --defined-only");
    ASSERT_FALSE(exported.functions.empty());
    const std::set<std::string> list = listed();
    EXPECT_TRUE(exported.mangled.empty())
        << exported.mangled.size() << " C++ names, the first " << *exported.mangled.begin();
    for (const std::string &name : exported.functions) {
        EXPECT_TRUE(list.count(name)) << name << " is exported but not listed";
    }
    const std::set<std::string> data = read_list("export_data.txt");
    for (const std::string &name : exported.data) {
        EXPECT_TRUE(data.count(name)) << name << " is exported data the interface headers do not declare";
    }
    std::set<std::string> ignored, bound;
    table_names(ignored, bound);
    for (const std::string &name : bound) {
        EXPECT_FALSE(exported.functions.count(name)) << name << " is bound only, yet exported";
    }
}

TEST(Exports, EveryModuleOfTheBuildFindsWhatItCallsInKivappOrItsLibraries)
{
    const t_symbols exported = symbols(KIV_APP_PATH, "-D --defined-only");
    std::set<std::string> offered = exported.functions;
    offered.insert(exported.data.begin(), exported.data.end());
    // The forwarding library lies beside the program in production.
    const t_symbols forward = symbols(KIV_TESTAPI_DIR "/forward/KivAPI.so", "-D --defined-only");
    offered.insert(forward.functions.begin(), forward.functions.end());
    std::vector<fs::path> modules;
    std::istringstream dirs(KIV_MODULE_DIRS);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".kvo" && e.path().stem() != "kvo_unresolved")
                modules.push_back(e.path());
    }
    ASSERT_GE(modules.size(), 3u) << "the build's modules were not found";
    for (const fs::path &m : modules) {
        std::istringstream lines(run_text("nm -D --undefined-only '" + m.string() + "'"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string type, name;
            // Weak references may stay unresolved; versioned names are the
            // system libraries'.
            if (!(in >> type >> name) || type != "U" || name.find('@') != std::string::npos)
                continue;
            EXPECT_TRUE(offered.count(name)) << m.filename() << " calls " << name << ", which kivapp does not export";
        }
    }
}

#endif

} // namespace
