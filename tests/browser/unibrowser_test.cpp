// The unified browser class: each kind's rectangle starts at (100, 100,
// 800, 600), the open state always reads 0, an updated page set in the
// preferences folder gives the base URL unless it is older than the
// program's own, and a URL that begins with the base keeps it once.
#include "browser/views/unibrowser_internal.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_preferences.h"
#include "kiv_prefs.h"
#include "kiv_unibrowser.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

class UniBrowser : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        unibrowser_initclass();
    }
    // The updated page sets' folder in the preferences folder.
    fs::path updates()
    {
        int16_t prefs = 0;
        EXPECT_EQ(preferences_path("", 1, &prefs), 0);
        char path[MAX_PATH_CHARS];
        path_toabsolutesystempath(prefs, "", path);
        return fs::path(path) / "Updates" / "unibrowser";
    }
};

TEST_F(UniBrowser, RectanglesAndOpenState)
{
    for (int kind : {UNIBROWSER_DOCS, UNIBROWSER_FILE, UNIBROWSER_PMAN}) {
        double r[4];
        unibrowser_savedrect(kind, r);
        EXPECT_EQ(r[0], 100);
        EXPECT_EQ(r[1], 100);
        EXPECT_EQ(r[2], 800);
        EXPECT_EQ(r[3], 600);
    }
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 0);
    preferences_setlong("unibrowser_fileopen", 1); // schedules a window, not a reopening
    sched_dequeue();
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("unibrowser_pmanrect", &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 2), 800);
    sysmem_freeptr(av);
}

TEST_F(UniBrowser, UpdatedPageSetsAndUrls)
{
    // The program's own page sets, version 1.0.0, are the ones found first.
    const std::string own = unibrowser_baseurl(UNIBROWSER_DOCS);
    ASSERT_EQ(own.rfind("file://", 0), 0u) << own;
    EXPECT_NE(own.find("/docs/unibrowser/docs/index.html"), std::string::npos) << own;
    EXPECT_NE(unibrowser_baseurl(UNIBROWSER_PMAN).find("/docs/unibrowser/package/index.html"),
              std::string::npos);

    const fs::path root = updates();
    for (const char *kind : {"file", "docs", "package"}) {
        fs::create_directories(root / kind);
        kivtest::write_file((root / kind / "index.html").string(), "<html></html>");
    }
    kivtest::write_file((root / "file" / "info.json").string(), "{ \"version\" : \"1.0.0\" }");    // as new
    kivtest::write_file((root / "package" / "info.json").string(), "{ \"version\" : \"0.9.0\" }"); // older
    // docs has no info.json: older
    unibrowser_computebaseurls();
    const std::string base = unibrowser_baseurl(UNIBROWSER_FILE);
    EXPECT_NE(base.find("Updates/unibrowser/file/index.html"), std::string::npos) << base;
    EXPECT_EQ(unibrowser_baseurl(UNIBROWSER_DOCS), own);
    EXPECT_EQ(unibrowser_baseurl(UNIBROWSER_PMAN).find("Updates"), std::string::npos);

    std::string relative;
    EXPECT_EQ(unibrowser_fullurl(UNIBROWSER_FILE, "#browse/a", &relative), base + "#browse/a");
    EXPECT_EQ(relative, "#browse/a");
    EXPECT_EQ(unibrowser_fullurl(UNIBROWSER_FILE, (base + "#browse/a").c_str(), &relative),
              base + "#browse/a");
    EXPECT_EQ(relative, "#browse/a");
    fs::remove_all(root.parent_path());
    unibrowser_computebaseurls();
    EXPECT_EQ(unibrowser_baseurl(UNIBROWSER_FILE).find("Updates"), std::string::npos);
}

} // namespace
