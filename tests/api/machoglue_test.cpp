// Binding the API into the forwarding library: which copy is loaded, the
// version call, exactly the setters the library has, each once with the
// program's own address, and silence when there is no library or it does
// not load.
#include "api/binding_table.h"
#include "api/machoglue_internal.h"

#include "kiv.h"
#include "kiv_external.h"
#include "kiv_machoglue.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{

struct Folders {
    fs::path root = fs::temp_directory_path() / ("kiv_machoglue_" + std::to_string(::getpid()));
    fs::path app = root / "Frameworks", sys = root / "system";
    Folders()
    {
        fs::create_directories(app);
        fs::create_directories(sys);
        machoglue_setfolders(app.c_str(), sys.c_str());
    }
    ~Folders()
    {
        machoglue_close();
        fs::remove_all(root);
    }
    void put(const fs::path &dir, const char *module)
    {
        fs::copy_file(fs::path(KIV_TESTAPI_DIR) / module, dir / "KivAPI.so",
                      fs::copy_options::overwrite_existing);
    }
    // The log of the copy in dir, as loaded by the binding.
    std::string log(const fs::path &dir)
    {
        void *h = dlopen((dir / "KivAPI.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            return "(not loaded)";
        auto fn = reinterpret_cast<const char *(*)(void)>(dlsym(h, "testapi_log"));
        std::string out = fn ? fn() : "";
        dlclose(h);
        return out;
    }
};

std::string line(const char *setter, void *address)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %p\n", setter, address);
    return buf;
}

void *table_address(const char *name)
{
    for (int g = 0; g < g_api_groupcount; ++g)
        for (int k = 0; k < g_api_groups[g].count; ++k)
            if (!std::strcmp(g_api_groups[g].entries[k].name, name))
                return g_api_groups[g].entries[k].address;
    return nullptr;
}

TEST(Machoglue, TheTableHasItsGroupsInOrderAndEachNameOnce)
{
    ASSERT_EQ(g_api_groupcount, 32);
    std::set<std::string> names;
    int total = 0, hidden = 0;
    for (int g = 0; g < g_api_groupcount; ++g)
        for (int k = 0; k < g_api_groups[g].count; ++k, ++total) {
            names.insert(g_api_groups[g].entries[k].name);
            hidden += g_api_groups[g].entries[k].exported == 0;
        }
    EXPECT_EQ(total, 1926);
    EXPECT_EQ(names.size(), 1926u);
    EXPECT_EQ(hidden, 36);
    EXPECT_STREQ(g_api_groups[0].linkfn, "machoglue_link1_basic");
    EXPECT_STREQ(g_api_groups[31].linkfn, "machoglue_link32_eventcontext");
}

TEST(Machoglue, ExactlyThePresentSettersAreCalledOnceWithTheProgramsAddresses)
{
    Folders f;
    f.put(f.app, "testapi_full.so");
    f.put(f.sys, "testapi_abi.so");
    machoglue_init();
    EXPECT_STREQ(machoglue_error(), "");
    const std::string log = f.log(f.app);
    EXPECT_EQ(f.log(f.sys), "(not loaded)") << "the program's own copy wins";
    // The version call first, then the setters in binding order; the ones
    // outside the table never.
    std::string expected = "abi_set 1\n";
    // The drawing layer is not linked here: its entry has no address and its
    // setter is skipped, as for a function not built yet.
    EXPECT_EQ(table_address("jgraphics_rectangle"), nullptr);
    for (const char *name : {"outlet_int", "clock_new", "binbuf_new"}) {
        void *address = table_address(name);
        ASSERT_NE(address, nullptr) << name;
        EXPECT_EQ(address, dlsym(RTLD_DEFAULT, name)) << name;
        expected += line((std::string("fset_") + name).c_str(), address);
    }
    EXPECT_EQ(log, expected);
    // Once only, however often start-up asks.
    machoglue_init();
    EXPECT_EQ(f.log(f.app), expected);
}

// The program's own functions stand above the table: it names none of them,
// and binds each with the address the program hands over at its start-up.
TEST(Machoglue, TheProgramsOwnFunctionsAreBoundWithTheAddressesItHandsOver)
{
    Folders f;
    f.put(f.app, "testapi_full.so");
    EXPECT_EQ(table_address("advise"), nullptr);
    static int own_advise;
    const t_api_program_function own[] = {{"advise", &own_advise}};
    machoglue_program_functions_set(own, 1);
    machoglue_init();
    machoglue_program_functions_set(nullptr, 0);
    const std::string log = f.log(f.app);
    EXPECT_NE(log.find(line("fset_advise", &own_advise)), std::string::npos) << log;
    EXPECT_LT(log.find("fset_outlet_int"), log.find("fset_advise")) << "in binding order";
}

TEST(Machoglue, ALibraryWithOnlyTheVersionCall)
{
    Folders f;
    f.put(f.sys, "testapi_abi.so");
    machoglue_init();
    EXPECT_EQ(f.log(f.sys), "abi_set 1\n");
}

TEST(Machoglue, NoLibraryOrOneThatDoesNotLoadIsSilent)
{
    {
        Folders f;
        machoglue_init();
        EXPECT_NE(std::string(machoglue_error()).find("no KivAPI.so"), std::string::npos);
        machoglue_close(); // nothing to release
    }
    {
        Folders f;
        std::ofstream(f.app / "KivAPI.so") << "not a shared object";
        f.put(f.sys, "testapi_full.so");
        machoglue_init();
        EXPECT_NE(std::string(machoglue_error()).find("can't load"), std::string::npos) << machoglue_error();
        EXPECT_EQ(f.log(f.sys), "(not loaded)") << "a broken copy of the program's own is not passed over";
    }
}

// An external that needs the forwarding library while there is none is
// refused, and the console says why.
TEST(Machoglue, AnExternalThatNeedsAMissingLibraryIsRefusedWithTheReason)
{
    Folders f;
    machoglue_init();
    console_rows();
    int16_t folder = 0;
    char name[MAX_FILENAME_CHARS] = "";
    ASSERT_EQ(path_frompathname(KIV_TESTAPI_DIR "/testexternal_orphan.kvo", &folder, name), 0);
    EXPECT_EQ(external_bundleload(nullptr, name, gensym("orphan"), folder), -1);
    bool said = false;
    for (const ConsoleRow &row : console_rows())
        said = said ||
               row.text.find(
                   "orphan: needs the forwarding library KivAPI.so, which cannot be used (no KivAPI.so)") !=
                   std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace
