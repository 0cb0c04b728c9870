// The started program under a display, driven through the X server: the
// calendar button of a document window's top toolbar opens the calendar
// pop-up on its month grid; its Stream View tab lists the file used today
// under the day's header, with its kind's icon; a second press of the button closes the pop-up,
// and so does a click on the document's canvas; pressing today's cell
// offers the day's events in a menu.
#include "support/shown_document.h"
#include "support/started_program.h"

#include "kiv_calendar.h"
#include "kiv_dateformat.h"
#include "kiv_jbox.h"
#include "patcher/frame/calendar/calendarwindow.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/JPopupHolderComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

void click_at(juce::Point<int> p)
{
    ASSERT_TRUE(kivtest::click_on_screen(p));
}

JPopupHolderComponent *popup_shown()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (auto *c = dynamic_cast<JPopupHolderComponent *>(juce::Desktop::getInstance().getComponent(i));
            c && c->isVisible())
            return c;
    return nullptr;
}

template <class T> T *find_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *t = dynamic_cast<T *>(c))
        return t;
    for (juce::Component *child : c->getChildren())
        if (T *t = find_in<T>(child))
            return t;
    return nullptr;
}

// The pop-up grows into place: its bounds are read once they hold still.
bool settled(juce::Component *c)
{
    juce::Rectangle<int> last;
    int still = 0;
    return kivtest::pump_until([&] {
        const juce::Rectangle<int> now = c->getScreenBounds();
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 15;
    });
}

t_object *box_of_class(t_object *patcher, const char *classname)
{
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym(classname))
            return b;
    return nullptr;
}

// The document shown, and its file recorded in the calendar today as a
// lesson started.
struct Shown : kivtest::ShownDocument {
    Shown() : kivtest::ShownDocument("arithmetic.kivpat", "kiv_calendar_popup")
    {
        if (patcher)
            calendar_addevent(file.string().c_str(), "Arithmetic Lesson", gensym("lesson"), gensym("lesson"));
    }
    PatcherToolbarItemComponent *calendarButton() const { return item(1, "calendar"); }
};

TEST(CalendarPopupStory, TheCalendarButtonOpensTheMonthAndItsStreamListsTodaysFile)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    ASSERT_EQ(calendar_todayisspecial(), 1) << "the file is in today's events";
    PatcherToolbarItemComponent *button = s.calendarButton();
    ASSERT_TRUE(button && button->isShowing()) << "the top toolbar has the calendar button";
    kivtest::save_screenshot(*s.window, ".button");

    click_at(button->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([] { return popup_shown() != nullptr; })) << "the pop-up shows";
    ASSERT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 1; }));
    JPopupHolderComponent *popup = popup_shown();
    ASSERT_TRUE(settled(popup));
    PatcherComponent *page = find_in<PatcherComponent>(popup);
    ASSERT_TRUE(page);
    t_object *grid = box_of_class(page->patcher, "calendargrid");
    t_object *stream = box_of_class(page->patcher, "calendarstream");
    ASSERT_TRUE(grid && stream);
    EXPECT_FALSE(jbox_get_hidden(grid)) << "the month grid shows first";
    EXPECT_TRUE(jbox_get_hidden(stream));
    kivtest::pump(300);
    kivtest::save_screenshot(*popup, ".grid");


    // The Stream View tab: the right half of the tab row.
    std::vector<t_object *> tabs;
    for (t_object *b = jpatcher_get_firstobject(page->patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym("clickscreen"))
            tabs.push_back(b);
    ASSERT_EQ(tabs.size(), 2u);
    BoxComponent *streamtab = nullptr;
    for (t_object *t : tabs) {
        t_rect r{};
        jbox_get_patching_rect(t, &r);
        if (r.x >= 120)
            streamtab = page->boxComponentFromBox(t);
    }
    ASSERT_TRUE(streamtab && streamtab->isShowing());
    click_at(streamtab->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([&] { return !jbox_get_hidden(stream); })) << "the tab shows the stream";
    EXPECT_TRUE(jbox_get_hidden(grid));
    auto *tree = find_in<juce::TreeView>(popup);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(kivtest::pump_until([&] { return tree->getNumRowsInTree() >= 2; }))
        << "today's header and the file used today";
    juce::TreeViewItem *header = tree->getItemOnRow(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->getNumSubItems(), 1);
    kivtest::pump(200);
    kivtest::save_screenshot(*popup, ".stream");
    // The row's file kind (a patcher) has its icon before the name: the
    // patcher icon's two blue boxes.
    const juce::Image rows = tree->createComponentSnapshot(tree->getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> row = tree->getItemOnRow(1)->getItemPosition(true);
    int blue = 0;
    for (int y = row.getY() + 4; y < row.getY() + 20; y++)
        for (int x = row.getX() + 12; x < row.getX() + 28; x++) {
            const juce::Colour c = rows.getPixelAt(x, y);
            blue += c.getBlue() > 150 && c.getRed() < 110 && c.getGreen() < 160;
        }
    EXPECT_GT(blue, 6) << "the patcher icon of the row";

    // A second press closes it; the next pop-up opens on the stream again.
    click_at(button->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 0; }))
        << "the second press closes the pop-up";
    EXPECT_TRUE(kivtest::pump_until([] { return popup_shown() == nullptr; }));
    click_at(button->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([] { return popup_shown() != nullptr; }));
    page = find_in<PatcherComponent>(popup_shown());
    ASSERT_TRUE(page);
    stream = box_of_class(page->patcher, "calendarstream");
    ASSERT_TRUE(stream);
    EXPECT_FALSE(jbox_get_hidden(stream)) << "the page chosen last is kept";
    // Back to the grid for the stories after.
    for (t_object *b = jpatcher_get_firstobject(page->patcher); b; b = jbox_get_nextobject(b)) {
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        if (jbox_get_kivclass(b) == gensym("clickscreen") && r.x < 120)
            if (BoxComponent *c = page->boxComponentFromBox(b))
                click_at(c->getScreenBounds().getCentre());
    }
    click_at(button->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 0; }));
}

// The document's calendar button pressed, until its pop-up shows.
void open_calendar(Shown &s)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    PatcherToolbarItemComponent *button = s.calendarButton();
    ASSERT_TRUE(button && button->isShowing());
    click_at(button->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 1; }));
    ASSERT_TRUE(kivtest::pump_until([] { return popup_shown() != nullptr; }));
}

TEST(CalendarPopupStory, AClickOnTheCanvasClosesThePopup)
{
    Shown s;
    ASSERT_NO_FATAL_FAILURE(open_calendar(s));
    const long boxes = jpatcher_get_count(s.patcher);
    click_at(s.canvas->getScreenBounds().getCentre() + juce::Point<int>(-150, 100));
    EXPECT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 0; }))
        << "a click outside closes it";
    EXPECT_TRUE(kivtest::pump_until([] { return popup_shown() == nullptr; }));
    EXPECT_EQ(jpatcher_get_count(s.patcher), boxes) << "the click only closed the pop-up";
    kivtest::save_screenshot(*s.window, ".closed");
}

// A menu window of the toolkit, shown.
bool menu_shown()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (juce::Component *c = juce::Desktop::getInstance().getComponent(i);
            c && c->isVisible() && c->getName() == "menu")
            return true;
    return false;
}

TEST(CalendarPopupStory, PressingTodaysCellOffersTheDaysEvents)
{
    Shown s;
    ASSERT_NO_FATAL_FAILURE(open_calendar(s));
    JPopupHolderComponent *popup = popup_shown();
    ASSERT_TRUE(settled(popup));
    PatcherComponent *page = find_in<PatcherComponent>(popup);
    ASSERT_TRUE(page);
    t_object *grid = box_of_class(page->patcher, "calendargrid");
    BoxComponent *cells = grid ? page->boxComponentFromBox(grid) : nullptr;
    ASSERT_TRUE(cells && cells->isShowing()) << "the month grid shows first";

    // Today's cell: a row under the weekday names, seven columns.
    const juce::Time now = juce::Time::getCurrentTime();
    int today = -1;
    for (int i = 0; i < 42 && today < 0; i++) {
        const calendargrid::Cell c =
            calendargrid::cell(now.getYear(), now.getMonth() + 1, i, sysdateformat_getfirstweekday());
        if (c.inmonth && c.day == now.getDayOfMonth())
            today = i;
    }
    ASSERT_GE(today, 0);
    const juce::Rectangle<int> r = cells->getScreenBounds();
    const juce::Point<int> at(r.getX() + int((today % 7 + 0.5) * r.getWidth() / 7),
                              r.getY() + int((today / 7 + 1.5) * r.getHeight() / 7));
    // Held down until the menu is seen: on a loaded machine it comes late,
    // and a release over it could choose a line.
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y);
    ASSERT_EQ(std::system(("xdotool mousemove " + where + " mousedown 1").c_str()), 0);
    EXPECT_TRUE(kivtest::pump_until(menu_shown)) << "the day's menu shows";
    kivtest::pump(200);
    kivtest::save_screenshot(*popup, ".daymenu");
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(kivtest::pump_until([] { return !menu_shown(); }));
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    kivtest::pump(200);
    EXPECT_EQ(calendarwindow_isshowing(s.view), 1) << "the pop-up stays";
    click_at(s.calendarButton()->getScreenBounds().getCentre());
    EXPECT_TRUE(kivtest::pump_until([&] { return calendarwindow_isshowing(s.view) == 0; }));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
