/*
 * Loads real modules from disk and checks their registration, the errors for broken ones, and the
 * properties kept beside them in a ".json" file. Each test copies built bundles into a folder of
 * its own, under names it chooses, and passes that folder's id to the loader. Classes, properties
 * and failure records belong to the process and outlive a test, so file names differ where a kept
 * answer would disturb the next check. Failure records last until sched_dequeue().
 */
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_classinfo.h"
#include "kiv_external.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// The built bundles are only read from here; tests change and rename copies.
const std::string k_bundles = KIV_TEST_BUNDLE_DIR;

// A folder holding copies of built bundles (and whatever else a test puts
// there), with its path id.
struct BundleFolder {
    // Must stay declared before id: members are initialised in this order, and id is worked out
    // from dir.
    std::string dir;
    int16_t id;
    explicit BundleFolder(const char *name) : dir(kivtest::fresh_folder(name)), id(kivtest::folder_id(dir)) {}
    void copy(const char *bundle, const std::string &as = "")
    {
        // An empty "as" keeps the bundle's own name. copy_file throws if the target exists, so a
        // name can be used once per folder.
        std::filesystem::copy_file(k_bundles + "/" + bundle, dir + "/" + (as.empty() ? bundle : as));
    }
    void write(const std::string &name, const std::string &bytes)
    {
        kivtest::write_file(dir + "/" + name, bytes);
    }
};

std::vector<std::string> errors_posted()
{
    return console_texts(POST_LEVEL_ERROR);
}

TEST(ExternalBundle, LoadsRegistersItsClassAndMakesObjects)
{
    BundleFolder f("good");
    // Renamed so that the file name matches the class name, which the lookup by "kvogood.kvo"
    // below depends on.
    f.copy("kvo_good.kvo", "kvogood.kvo");
    console_rows();
    ASSERT_EQ(external_load("kvogood.kvo", f.id, gensym("kvogood")), 0);
    EXPECT_TRUE(errors_posted().empty());
    t_kivclass *c = class_findbyname(gensym("box"), gensym("kvogood"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getpath(c), f.id);

    // Found whatever the case, and by the file's own name.
    for (const char *name : {"kvogood", "KvoGood", "kvogood.kvo"}) {
        // Starts at the opposite of the expected answer, so the call has to set it; the failing
        // search further down starts at 1 for the same reason.
        long found = 0;
        t_atom args[2];
        atom_setlong(args, 1);
        atom_setlong(args + 1, 2);
        auto *x = static_cast<t_object *>(auxtable_search(&found, gensym(name), 2, args));
        EXPECT_EQ(found, 1) << name;
        ASSERT_NE(x, nullptr) << name;
        object_method(x, gensym("bang"));
        // The 2 is the argument count the object kept. Each round expects a single line, so
        // console_texts() must not return posts that an earlier call already gave.
        EXPECT_EQ(console_texts(POST_LEVEL_POST), std::vector<std::string>{"kvogood bang 2"}) << name;
        object_free(x);
    }
    // Gives back the registered spelling, whatever case was asked for.
    EXPECT_EQ(auxtable_checksym(gensym("KVOGOOD")), gensym("kvogood"));
    long found = 1;
    EXPECT_EQ(auxtable_search(&found, gensym("kvo_nothing_of_this_name"), 0, nullptr), nullptr);
    EXPECT_EQ(found, 0);
}

// The object names that the name table lists for a bundle's file become
// aliases of the class it installs.
TEST(ExternalBundle, DeclaredObjectNamesBecomeAliases)
{
    BundleFolder f("aliases");
    f.copy("kvo_good.kvo", "kvogood.kvo");
    t_atom a[2];
    // The alias comes first and the file's name second. The entry has to exist before the load,
    // since aliases are made when the class is installed.
    atom_setsym(a, gensym("kvo_alias_name"));
    atom_setsym(a + 1, gensym("kvogood"));
    nametab_objectfile(nullptr, gensym("objectfile"), 2, a);
    ASSERT_EQ(external_load("kvogood.kvo", f.id, gensym("kvogood")), 0);
    EXPECT_NE(class_findbyname(gensym("box"), gensym("kvo_alias_name")), nullptr);
}

TEST(ExternalBundle, EntryNamedMainLoads)
{
    BundleFolder f("mainonly");
    f.copy("kvo_mainonly.kvo");
    ASSERT_EQ(external_load("kvo_mainonly.kvo", f.id, gensym("kvomain")), 0);
    // The file is called kvo_mainonly, but objects are found by the class name its entry
    // registers.
    auto *x = static_cast<t_object *>(auxtable_checkname(gensym("kvomain"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    object_free(x);
}

struct BrokenCase {
    const char *file;
    // The whole text posted. It starts with the name given to the loader, "kvobroken", and not
    // with the file's name.
    const char *error;
};

// Each failure posts once per burst of loading; the next burst tries again.
TEST(ExternalBundle, BrokenBundlesPostOncePerBurst)
{
    const BrokenCase cases[] = {
        {"text.kvo", "kvobroken: unable to load object bundle executable"},
        {"kvo_noentry.kvo",
         "kvobroken: unable to load extern, object has no function named 'ext_main' or 'main'"},
        {"kvo_unresolved.kvo", "kvobroken: unable to load object bundle executable"},
        {"missing.kvo", "kvobroken: unable to create object bundle"},
        {"foreign.kvo", "kvobroken: unable to load object bundle executable"},
    };
    BundleFolder f("broken");
    f.write("text.kvo", "this is no shared object\n");
    f.copy("kvo_noentry.kvo");
    f.copy("kvo_unresolved.kvo");
    // A module built for another machine: the ELF header's machine field says so.
    std::string foreign = kivtest::read_file(k_bundles + "/kvo_good.kvo");
    // The field takes two bytes, at offsets 18 and 19, low byte first. Both are written so that
    // nothing of the old value remains.
    foreign[18] = static_cast<char>(0xb7);
    foreign[19] = 0;
    f.write("foreign.kvo", foreign);
    for (const BrokenCase &c : cases) {
        // Ends any burst still open from the case before, so this case starts with no failure
        // recorded.
        sched_dequeue();
        console_rows();
        EXPECT_NE(external_bundleload(nullptr, c.file, gensym("kvobroken"), f.id), 0) << c.file;
        // The second attempt fails as well but posts nothing, which is why the list below has one
        // line for two calls.
        EXPECT_NE(external_bundleload(nullptr, c.file, gensym("kvobroken"), f.id), 0) << c.file;
        EXPECT_EQ(errors_posted(), std::vector<std::string>{c.error}) << c.file;
        EXPECT_EQ(external_loadfailcheck(f.id, c.file), 1) << c.file;
        sched_dequeue();
        // The record is gone once the queue has run, so the load that follows tries the file again
        // and posts a second time.
        EXPECT_EQ(external_loadfailcheck(f.id, c.file), 0) << c.file;
        EXPECT_NE(external_bundleload(nullptr, c.file, gensym("kvobroken"), f.id), 0) << c.file;
        EXPECT_EQ(errors_posted(), std::vector<std::string>{c.error}) << c.file;
    }
    // Leaves no failure record and no unread rows to the tests that follow.
    sched_dequeue();
    console_rows();
}

TEST(ExternalBundle, OtherFilesAndMemoryAreRefused)
{
    BundleFolder f("other");
    f.write("plain.bin", "neither a bundle nor a module");
    console_rows();
    EXPECT_NE(external_load("plain.bin", f.id, gensym("plain")), 0);
    // Any non-null first argument means a load from memory, which is refused before the file
    // matters. The error names the symbol, while the one for the file names the file.
    EXPECT_NE(external_bundleload(&f, "plain.bin", gensym("plain"), f.id), 0);
    EXPECT_EQ(errors_posted(), (std::vector<std::string>{"plain.bin: unknown external object type",
                                                         "can't load extern plain from memory"}));
    EXPECT_EQ(force_install(), 0);
    EXPECT_EQ(console_texts(POST_LEVEL_BUG), std::vector<std::string>{"force_install: no longer supported"});
}

struct VersionCase {
    const char *info;
    // 0 for the same version or nothing to compare, -1 for an older file, 1 for a newer one.
    long answer;
    const char *first_line; // null: nothing posted
};

TEST(ExternalBundle, FactoryVersionIsCheckedAgainstTheApplication)
{
    // Version parts are compared as numbers: 8.1.9 is older than 8.1.10, though as text it would
    // sort after it. A missing part counts as zero, so "8.2" is shown as 8.2.0. Files without the
    // factory property are not compared, even at 1.0.0. The expected lines contain the
    // application's version and change with it.
    const VersionCase cases[] = {
        {R"({"version": "8.1.10", "VLUObjectProperties": {"vlufactoryexternal": "yes"}})", 0, nullptr},
        {R"({"version": "8.1.9", "VLUObjectProperties": {"vlufactoryexternal": "yes"}})", -1,
         "You are using an older version of 'vers' (8.1.9) than was shipped with Kiv 8.1.10."},
        {R"({"version": "8.2", "VLUObjectProperties": {"vlufactoryexternal": "yes"}})", 1,
         "You are using a newer version of 'vers' (8.2.0) than was shipped with Kiv 8.1.10."},
        {R"({"version": "1.0.0", "VLUObjectProperties": {"author": "someone"}})", 0, nullptr},
        {R"({"version": "1.0.0"})", 0, nullptr},
        {"not json at all", 0, nullptr},
    };
    BundleFolder f("versions");
    int n = 0;
    for (const VersionCase &c : cases) {
        // A new name for each case, because properties are read once per file; with one name, all
        // cases would get the first answer.
        const std::string file = "vers" + std::to_string(++n) + ".kvo";
        f.copy("kvo_noentry.kvo", file);
        f.write(file + ".json", c.info);
        console_rows();
        EXPECT_EQ(classfilename_verify_version(gensym(file.c_str()), f.id, gensym("vers"), 1), c.answer)
            << c.info;
        std::vector<std::string> lines = console_texts(POST_LEVEL_BUG);
        if (c.first_line)
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 c.first_line, "Please verify your installation and your search paths."}));
        else
            EXPECT_TRUE(lines.empty()) << c.info;
    }
    EXPECT_EQ(classfilename_getproperty_forfile(gensym("vers4.kvo"), f.id, gensym("author")),
              gensym("someone"));
    // The same file gave -1 in its own folder above. With 0 as the folder it is not found there,
    // so there is nothing to compare.
    EXPECT_EQ(classfilename_verify_version(gensym("vers2.kvo"), 0, gensym("vers"), 1), 0);
}

TEST(ExternalBundle, PropertiesAreReadOncePerFile)
{
    BundleFolder f("props");
    // Not found anywhere: the file's table stays empty for the rest of the run.
    EXPECT_EQ(classfilename_getproperty(gensym("props_late.kvo"), gensym("colour")), nullptr);
    f.copy("kvo_noentry.kvo", "props_late.kvo");
    f.write("props_late.kvo.json", R"({"VLUObjectProperties": {"colour": "blue"}})");
    // The file now exists and has the property, but the empty table from the first question still
    // answers. The name must therefore not be used by another test.
    EXPECT_EQ(classfilename_getproperty_forfile(gensym("props_late.kvo"), f.id, gensym("colour")), nullptr);
}

TEST(ExternalBundle, PrintPropertyOfALoadedClass)
{
    BundleFolder f("printprop");
    f.copy("kvo_good.kvo", "kvo_printprop.kvo");
    f.write("kvo_printprop.kvo.json", R"({"VLUObjectProperties": {"flavour": "plain"}})");
    // The class registered by this copy keeps the first registration's name;
    // the property is read from the file the class came from.
    t_kivclass *c = class_findbyname(gensym("box"), gensym("kvogood"));
    // An earlier test in the same process may have registered the class already; the load is
    // needed when this test runs alone.
    if (!c) {
        ASSERT_EQ(external_load("kvo_printprop.kvo", f.id, gensym("kvogood")), 0);
        c = class_findbyname(gensym("box"), gensym("kvogood"));
    }
    ASSERT_NE(c, nullptr);
    // The question goes by file and folder, so the answer does not depend on which copy registered
    // the class.
    EXPECT_EQ(classfilename_getproperty_forfile(gensym("kvo_printprop.kvo"), f.id, gensym("flavour")),
              gensym("plain"));
}

TEST(ExternalBundle, DebuggerDescriptorTakesTheThreeWords)
{
    EXPECT_EQ(__jit_debug_descriptor.version, 1u);
    int a = 0, b = 0;
    // The version is 7 here so that it differs from the global's 1: the callback must take over
    // the flag and the two pointers and leave the version alone.
    t_jit_descriptor d = {7, 1, &a, &b};
    jitdebugcallback(&d);
    EXPECT_EQ(__jit_debug_descriptor.version, 1u);
    EXPECT_EQ(__jit_debug_descriptor.action_flag, 1u);
    EXPECT_EQ(__jit_debug_descriptor.relevant_entry, &a);
    EXPECT_EQ(__jit_debug_descriptor.first_entry, &b);
}

} // namespace
