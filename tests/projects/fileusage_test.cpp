// File-usage reports: the "#CX" lines the reporting functions append, and a
// collector that hears them only while "#CX" is bound to it.
#include "projects/packages.h"
#include "projects/projects_startup.h"

#include "kernel/files/files_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

std::string text_of(t_binbuf *b)
{
    char **h = nullptr;
    long n = 0;
    // A failed conversion gives an empty string, so a search for a line then fails as an ordinary
    // expectation.
    if (binbuf_totext(b, &h, &n) != 0 || !h)
        return {};
    // Copied by length, not up to a zero byte, and before the handle is freed.
    std::string s(*h, size_t(n));
    sysmem_freehandle(h);
    return s;
}

class FileUsage : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { projects_startup(); }
    void SetUp() override
    {
        // Each test gets its own buffer, so a search cannot hit a line reported by an earlier
        // test.
        b = binbuf_new();
        console_rows();
    }
    void TearDown() override
    {
        freeobject(b);
        // Drops the package roots that a test has set, so they do not carry over into the next
        // one.
        packages_reset();
    }
    t_binbuf *b = nullptr;
};

TEST_F(FileUsage, LinesOfEachReport)
{
    // The folder part of the name is dropped: "sounds/drum.wav" with -5 becomes "drum.wav -5". The
    // next call has no folder and a name that cannot be found, and its 0 is written unchanged.
    fileusage_addfile(b, 1, gensym("sounds/drum.wav"), -5);
    fileusage_addfile(b, 0, gensym("nowhere-to-be-found.aif"), 0);
    fileusage_addfilename(b, 4, gensym("loop.aif"));
    fileusage_addpathname(b, 0, gensym("/tmp/x.txt"));
    fileusage_copyfolder(b, gensym("media"), 2);
    fileusage_makefolder(b, gensym("extra"));
    fileusage_addfolder(b, -7, 1);
    // The four-character type appears in the text as the word TEXT, not as a number.
    fileusage_addfiletype(b, 0, gensym("a.txt"), -5, KIV_FOURCC('T', 'E', 'X', 'T'));
    std::string t = text_of(b);
    // Each line is searched for separately, so the order of the reports is not checked.
    EXPECT_NE(t.find("#CX addfile 1 drum.wav -5;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX addfile 0 nowhere-to-be-found.aif 0;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX addfilename 4 loop.aif;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX addpathname 0 /tmp/x.txt;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX copyfolder media 2;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX makefolder extra;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX addfolder -7 1;"), std::string::npos) << t;
    EXPECT_NE(t.find("#CX addfiletype 0 a.txt -5 TEXT;"), std::string::npos) << t;
    // Nobody bound to "#CX": the lines go nowhere.
    gensym("#CX")->thing = nullptr;
    // There is no expectation here: the test passes if evaluating lines with no receiver returns
    // normally.
    binbuf_eval(b, 0, nullptr, nullptr);
}

TEST_F(FileUsage, PackagesOnlyWhenRegistered)
{
    std::string root = kivtest::fresh_folder("pkgroot");
    std::filesystem::create_directories(root + "/Pkg");
    // The folder must exist before the roots are scanned. An empty one with no information file is
    // enough to register Pkg.
    packages_setroots(kivtest::folder_id(root), 0);
    packages_path_build();
    t_atom subs[2];
    atom_setsym(subs, gensym("help"));
    atom_setsym(subs + 1, gensym("media"));
    t_atomarray *a = atomarray_new(2, subs);
    // The package name and its folders are joined with underscores: Pkg, help and media give
    // Pkg_help_media.
    fileusage_addpackage(b, gensym("Pkg"), a);
    fileusage_addpackage(b, gensym("Pkg"), nullptr);
    object_free(a);
    EXPECT_NE(text_of(b).find("#CX addpackage Pkg Pkg_help_media;"), std::string::npos) << text_of(b);
    // Nothing called Missing lies under the root, so no line is written and the console reports it
    // instead.
    fileusage_addpackage(b, gensym("Missing"), nullptr);
    EXPECT_EQ(text_of(b).find("Missing"), std::string::npos);
    bool said = false;
    for (const auto &r : console_rows())
        said = said || r.text == "unable to locate package 'Missing', could not add to standalone";
    EXPECT_TRUE(said);
}

} // namespace
