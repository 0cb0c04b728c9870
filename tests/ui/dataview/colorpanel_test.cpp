// The colour panel's swatches read from a scratch preferences folder: what
// is not a swatch is skipped, each part held to 0..1, and a file nobody
// changed is left exactly as it was.
#include "ui/dataview/colorpanel.h"

#include "kiv.h"
#include "kiv_path.h"
#include "kiv_prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Gives the whole file as one string; a file that cannot be opened reads as an empty one.
std::string read(const fs::path &p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Swatches, OnlyFourNumbersMakeASwatchAndAnUnchangedFileIsLeftAsItWas)
{
    // The process id in the name keeps runs at the same time out of each other's folder.
    const fs::path home = fs::temp_directory_path() / ("kiv_swatches_" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    int16_t folder = 0;
    char system[MAX_PATH_CHARS];
    ASSERT_EQ(preferences_path(nullptr, 1, &folder), 0);
    ASSERT_EQ(path_toabsolutesystempath(folder, "", system), 0);
    const fs::path file = fs::path(system) / "colorpanel.kivswatches";
    const std::string text =
        R"({"swatches": [[0.1, 0.2, 0.3, 1], [1, 2], "red", [0, 0, 0, "x"], [2, -1, 0.5, 1]]})";
    std::ofstream(file) << text;

    const t_jrgba *colors = nullptr;
    // Of the five entries the first and the last count: [1, 2] is too short, "red" is no array and
    // the fourth holds a string.
    ASSERT_EQ(colorpanel_getswatches(&colors), 2);
    EXPECT_EQ((std::vector{colors[0].red, colors[0].green, colors[0].blue, colors[0].alpha}),
              (std::vector{0.1, 0.2, 0.3, 1.0}));
    // The parts 2 and -1 are held to 1 and 0, while 0.5 passes through.
    EXPECT_EQ((std::vector{colors[1].red, colors[1].green, colors[1].blue}), (std::vector{1.0, 0.0, 0.5}));
    swatches_shutdown();
    EXPECT_EQ(read(file), text) << "nothing changed: the file stays as it was";

    EXPECT_EQ(colorpanel_removeswatch(0), 0);
    swatches_shutdown();
    // 0.1 occurs in the removed swatch alone and 0.5 in the other alone, so the two searches tell
    // which one was written back.
    EXPECT_EQ(read(file).find("0.1"), std::string::npos) << read(file);
    EXPECT_NE(read(file).find("0.5"), std::string::npos) << read(file);
    std::error_code ec;
    fs::remove_all(home, ec);
}

} // namespace
