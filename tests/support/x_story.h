// What the started program's stories do with the display: wait, click and
// look at the screen through the X server, as a user does.
#pragma once

#include "support/kivapp_process.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kivtest
{

inline void settle(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline bool wait_until(const std::function<bool()> &holds, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        settle(50);
    }
    return true;
}

inline void xdotool(const std::string &args)
{
    EXPECT_EQ(std::system(("xdotool " + args + " 2>/dev/null").c_str()), 0) << args;
}

inline void click_at(int x, int y, int button = 1)
{
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    settle(150);
    xdotool("click " + std::to_string(button));
    settle(300);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

inline Geometry geometry(const std::string &window)
{
    Geometry g;
    const std::string s = run("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    for (auto [key, out] :
         {std::pair{"X=", &g.x}, {"Y=", &g.y}, {"WIDTH=", &g.width}, {"HEIGHT=", &g.height}})
        if (size_t at = s.find(std::string("\n") + key); at != std::string::npos)
            *out = std::atoi(s.c_str() + at + 1 + std::strlen(key));
    return g;
}

// The windows of the process that the display shows, with their names.
inline std::vector<std::pair<std::string, Geometry>> shown_windows(int pid)
{
    std::vector<std::pair<std::string, Geometry>> windows;
    const std::string ids = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    for (size_t at = 0; at < ids.size();) {
        const size_t end = std::min(ids.find('\n', at), ids.size());
        const std::string id = ids.substr(at, end - at);
        std::string name = run("xdotool getwindowname " + id + " 2>/dev/null");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (!id.empty())
            windows.emplace_back(name, geometry(id));
        at = end + 1;
    }
    return windows;
}

// Waits until the window stops moving: the toolkit places a window after
// showing it.
inline void wait_at_rest(const std::string &window)
{
    Geometry last;
    wait_until([&] {
        const Geometry now = geometry(window);
        const bool still = now.x == last.x && now.y == last.y && now.width > 0;
        last = now;
        return still;
    });
}

// The screen as an image.
inline juce::Image screen_image()
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kiv_story_screen_" + std::to_string(getpid()) + ".png");
    run("import -window root " + file.string() + " 2>/dev/null");
    const juce::Image screen = juce::ImageFileFormat::loadFrom(juce::File(file.string()));
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return screen;
}

// The dark pixels of a region of the screen: how much text it shows.
inline int dark_pixels(int x, int y, int width, int height, float below = 0.5f)
{
    const juce::Image screen = screen_image();
    int dark = 0;
    for (int py = y; py < y + height; py++)
        for (int px = x; px < x + width; px++)
            if (screen.isValid() && screen.getPixelAt(px, py).getBrightness() < below)
                dark++;
    return dark;
}

// The whole screen saved for the story's test, under its name and a suffix.
inline void shoot_screen(const std::string &suffix)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png";
    run("import -window root " + screenshot_path(name.c_str()).string() + " 2>/dev/null");
}

} // namespace kivtest
