// Showing a lesson in the started program under a display: the work
// patcher opens untitled, unlocked and clean, named after the lesson, as
// wide as the display allows, with the drawer width the lesson asks for;
// showing it again brings the same patcher back.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "docs/lessons/lesson.h"

#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

fs::path folder()
{
    return fs::temp_directory_path() / ("kiv_workpatcher_" + std::to_string(getpid()));
}

// A lesson beside its start patcher (the arithmetic example).
t_lesson *lesson_with(const std::string &name, const std::string &widths)
{
    fs::create_directories(folder());
    const char *data = std::getenv("KIV_TEST_DATA");
    fs::copy_file(fs::path(data ? data : "tests/data") / ".." / ".." / "examples" / "arithmetic.kivpat",
                  folder() / "work_start.kivpat", fs::copy_options::overwrite_existing);
    std::ofstream(folder() / name) << R"({ "metadata" : { "title" : "Sums")" << widths
                                   << R"( }, "files" : { "start_patcher" : "work_start.kivpat" },)"
                                   << R"( "steps" : [ { "start" : 0 } ] })";
    int16_t id = 0;
    char file[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname((folder() / name).c_str(), &id, file), 0);
    return lesson_open(name.c_str(), id, 0);
}

} // namespace

TEST(LessonWorkPatcher, OpensUntitledUnlockedAndAsWideAsTheDisplayAllows)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The drawer rules over a display 1,440 wide: the view, as wide as the
    // real display allows, gives up what a smallest drawer needs.
    t_rect shown{};
    const struct {
        const char *name, *widths;
        bool narrowed;
    } cases[] = {
        {"plain.kivlesson", "", false},
        {"min.kivlesson", R"(, "minwidth" : 400)", true},
        {"max.kivlesson", R"(, "maxwidth" : 200)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const t_rect display{0, 0, 1440, 900};
        lesson_setdisplayrect(&display);
        t_lesson *x = lesson_with(c.name, c.widths);
        ASSERT_TRUE(x);
        lesson_show(x);
        ASSERT_TRUE(x->workpatcher);
        ASSERT_TRUE(x->workview);
        kivtest::pump(200);
        EXPECT_EQ(jpatcher_get_name(x->workpatcher), sym("lesson Sums"));
        EXPECT_EQ(object_attr_getlong(x->workview, sym("locked")), 0);
        EXPECT_EQ(object_attr_getlong(x->workpatcher, sym("dirty")), 0);
        t_rect r{};
        patcherview_get_rect(x->workview, &r);
        // With the player in the open drawer the canvas gives the drawer
        // its width: the view is the two together.
        long drawer = 0;
        object_method(x->workview, sym("getdrawerwidth"), &drawer);
        r.width += double(drawer);
        if (!c.narrowed)
            shown = r;
        else
            EXPECT_NEAR(r.width, shown.width - (400 - (1440 - shown.width)), 1);
        long state = -1;
        lesson_status(x, nullptr, &state);
        EXPECT_EQ(state, LESSON_INPROGRESS);
        // Shown again, the same work comes forward.
        t_object *work = x->workpatcher;
        lesson_show(x);
        EXPECT_EQ(x->workpatcher, work);
        if (std::string(c.name) == "min.kivlesson")
            kivtest::save_screen(".min");
        // Closed, the lesson forgets its work; released, it goes.
        object_free(work);
        kivtest::pump(50);
        EXPECT_EQ(x->workpatcher, nullptr);
        EXPECT_EQ(x->workview, nullptr);
        lesson_release(x);
    }
    std::error_code ec;
    fs::remove_all(folder(), ec);
}

TEST(LessonWorkPatcher, ALessonReleasedWhileOpenGoesWhenItsWorkCloses)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    t_lesson *x = lesson_with("held.kivlesson", "");
    ASSERT_TRUE(x);
    lesson_show(x);
    ASSERT_TRUE(x->workpatcher);
    t_object *work = x->workpatcher;
    // Let go of while open: the lesson stays for its work patcher.
    lesson_release(x);
    EXPECT_EQ(x->workpatcher, work);
    object_free(work);
    kivtest::pump(50);
    std::error_code ec;
    fs::remove_all(folder(), ec);
}
