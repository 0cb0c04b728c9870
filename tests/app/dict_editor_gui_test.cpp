// The started program under a display: a user double-clicks a dict box,
// types new JSON text into the editor window that opens, and closes the
// window; the dictionary then holds what was typed, as a click on a
// "get" message box connected to it prints. Text that does not parse asks
// first: to keep the window open to fix it, or to discard it.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using kivtest::Kivapp;
using kivtest::run;
namespace fs = std::filesystem;

struct Canvas {
    int x = 0, y = 0;
    std::string window;
    // The screen point of a canvas point.
    std::string at(int cx, int cy) const { return std::to_string(x + cx) + " " + std::to_string(y + cy); }
};

Canvas canvas_of(const std::string &window)
{
    Canvas c;
    c.window = window;
    const std::string geometry = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &c.x);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &c.y);
    c.x += kivtest::k_toolbar;
    c.y += kivtest::k_menubar + kivtest::k_toolbar;
    return c;
}

// Clicks the "get a" message box until the printed value shows.
bool get_prints(Kivapp &app, const Canvas &c, const std::string &line)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        run("xdotool mousemove " + c.at(220, 70) + " click 1");
        if (app.waitFor(line, 1500))
            return true;
    }
    return false;
}

// Double-clicks the dict box until its editor window shows.
std::string open_editor(Kivapp &app, const Canvas &c)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        run("xdotool mousemove " + c.at(80, 130) + " click --repeat 2 --delay 80 1");
        if (std::string ed = app.waitForWindow("Dictionary Editor", 2000); !ed.empty())
            return ed;
    }
    return {};
}

// Replaces the editor's text with what is typed.
void type_into(const std::string &editor, const std::string &text)
{
    run("xdotool mousemove --window " + editor + " 200 150 click 1");
    run("xdotool key --clearmodifiers ctrl+a");
    run("xdotool key --clearmodifiers BackSpace");
    run("xdotool type --delay 20 '" + text + "'");
}

// The editor's window, whether its title marks the text as edited or not.
bool editor_shown(Kivapp &app)
{
    return !app.window("Dictionary Editor").empty() || !app.window("*Dictionary Editor").empty();
}

bool closes(Kivapp &app, const std::string &editor)
{
    run("xdotool windowfocus --sync " + editor + " key --clearmodifiers ctrl+w 2>/dev/null");
    for (int i = 0; i < 60; ++i) {
        if (!editor_shown(app))
            return true;
        app.drain(50);
    }
    return false;
}

} // namespace

TEST(DictEditorStory, WhatTheUserTypesInTheEditorIsTheDictionaryOnceTheWindowCloses)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const fs::path doc = kivtest::test_data("app/dict_story.kivpat");
    Kivapp app({doc.string()});
    const std::string window = app.waitForWindow("dict_story");
    ASSERT_FALSE(window.empty()) << app.log;
    const Canvas c = canvas_of(window);
    ASSERT_TRUE(get_prints(app, c, "story: a 1")) << app.log;

    const std::string editor = open_editor(app, c);
    ASSERT_FALSE(editor.empty()) << app.log;
    type_into(editor, "{ \"a\" : 42, \"b\" : \"typed\" }");
    app.drain(300);
    run("import -window root " + kivtest::screenshot_path("DictEditorStory.Typed.png").string() +
        " 2>/dev/null");
    ASSERT_TRUE(closes(app, editor)) << app.log;
    EXPECT_TRUE(get_prints(app, c, "story: a 42")) << app.log;

    // Broken text: the alert asks; "Stop and Fix Problem" keeps the window open.
    const std::string again = open_editor(app, c);
    ASSERT_FALSE(again.empty()) << app.log;
    type_into(again, "{ \"a\" : ");
    app.drain(300);
    run("xdotool windowfocus --sync " + again + " key --clearmodifiers ctrl+w 2>/dev/null");
    const std::string alert = app.waitForWindow("Cannot Parse JSON: Please Fix The Errors", 5000);
    run("import -window root " + kivtest::screenshot_path("DictEditorStory.Alert.png").string() +
        " 2>/dev/null");
    ASSERT_FALSE(alert.empty()) << app.log;
    // "Stop and Fix Problem" is the first button, at the left of the row.
    run("xdotool mousemove --window " + alert + " 116 155 click 1");
    for (int i = 0; i < 40 && !app.window("Cannot Parse JSON: Please Fix The Errors").empty(); ++i)
        app.drain(50);
    ASSERT_TRUE(app.window("Cannot Parse JSON: Please Fix The Errors").empty()) << "the alert was answered";
    ASSERT_TRUE(editor_shown(app)) << "the editor stays open to fix the text";
    EXPECT_EQ(app.log.find("unable to parse dictionary"), std::string::npos) << app.log;
    // Closed again, "Discard Changes and Continue": the window goes, the
    // dictionary keeps what it held, and the console says why.
    run("xdotool windowfocus --sync " + again + " key --clearmodifiers ctrl+w 2>/dev/null");
    const std::string second = app.waitForWindow("Cannot Parse JSON: Please Fix The Errors", 5000);
    ASSERT_FALSE(second.empty()) << app.log;
    run("xdotool mousemove --window " + second + " 340 155 click 1");
    for (int i = 0; i < 60 && editor_shown(app); ++i)
        app.drain(50);
    run("import -window root " + kivtest::screenshot_path("DictEditorStory.Discarded.png").string() +
        " 2>/dev/null");
    ASSERT_FALSE(editor_shown(app)) << app.log;
    EXPECT_TRUE(app.waitFor("unable to parse dictionary from the editor window")) << app.log;
    app.log.clear();
    EXPECT_TRUE(get_prints(app, c, "story: a 42")) << app.log;
}
