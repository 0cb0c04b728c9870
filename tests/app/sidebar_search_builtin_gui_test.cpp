// The started program under a display, without a script runtime: the side
// drawer's Search tab starts the program's own search server, its page
// learns the server's port, and the text typed into the page finds the
// object classes of that name.
#include "support/sidebar_search.h"
#include "support/started_program.h"

#include "kiv_obex.h"
#include "patcher/frame/sidebarsearch.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

using kivtest::address_of;
using kivtest::Searching;
using kivtest::web_of;

// What the server answers to the page's request for the text.
std::string ask(int port, const std::string &text)
{
    juce::StreamingSocket s;
    if (!s.connect("127.0.0.1", port, 2000))
        return "";
    const std::string request = "GET /search?q=" + text + " HTTP/1.1\r\nOrigin: null\r\n\r\n";
    s.write(request.data(), int(request.size()));
    std::string answer;
    char buffer[1024];
    while (s.waitUntilReady(true, 2000) == 1) {
        const int n = s.read(buffer, int(sizeof buffer), false);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    return answer;
}

// Pixels of the link colour in the area of the screen: the results the
// page lists (the page is the web helper's own window, so only the X server's
// picture of the screen shows it).
int link_pixels(juce::Rectangle<int> area)
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("kiv_search_screen_" + juce::String(getpid()) + ".png");
    std::system(("import -window root " + file.getFullPathName().toStdString() + " 2>/dev/null").c_str());
    const juce::Image screen = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++) {
            const juce::Colour c = screen.getPixelAt(x, y);
            n += c.getBlue() > c.getRed() + 80 && c.getBlue() > 150;
        }
    return n;
}

TEST(SidebarSearchStory, TheProgramsOwnServerFindsTheClassesTypedIntoThePage)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Searching s("kiv_sidebar_search_builtin");
    ASSERT_TRUE(s.ok());
    PatcherComponent *page = s.openSearch();
    ASSERT_TRUE(page) << "the Search tab shows the search page";
    t_object *web = web_of(page);
    ASSERT_TRUE(web);
    // The server listens where the system let it, and the page is told.
    const long port = long(object_attr_getlong(sidebarsearchserver_getinstance(), gensym("port")));
    EXPECT_NE(port, 8080) << "the server reported no port";
    EXPECT_TRUE(kivtest::pump_until(
        [&] { return address_of(web).find("#port=" + std::to_string(port)) != std::string::npos; }, 15000))
        << address_of(web);
    t_object *webbox = nullptr;
    object_obex_lookup(web, gensym("#B"), &webbox);
    ASSERT_TRUE(webbox);
    ASSERT_TRUE(kivtest::pump_until([&] { return !jbox_get_hidden(webbox); }, 15000)) << "the page loaded";
    const std::string answer = ask(int(port), "pri");
    EXPECT_NE(answer.find("{\"name\": \"print\", \"kind\": \"ref\"}"), std::string::npos) << answer;

    // The user types into the page's field, at its top; the helper that
    // shows the page may take a moment to take the click, and the user
    // clicks again.
    const juce::Rectangle<int> area = page->getScreenBounds();
    const juce::Rectangle<int> results = area.withTrimmedTop(40).withHeight(60);
    bool listed = false;
    for (int attempt = 0; attempt < 3 && !listed; attempt++) {
        kivtest::pump(attempt ? 1000 : 300);
        kivtest::click_on_screen(area.getTopLeft() + juce::Point<int>(area.getWidth() / 2, 20));
        std::system("xdotool key ctrl+a type --delay 60 pri");
        listed = kivtest::pump_until([&] { return link_pixels(results) > 30; }, 4000);
    }
    EXPECT_TRUE(listed) << "the page lists no result";
    kivtest::save_screen(".typed");
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
