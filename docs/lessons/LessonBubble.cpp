/*
 * Draws the hover bubble of a lesson and manages the one bubble a lesson browser holds.
 * lessonbubble_show replaces the browser's current bubble, works out the screen point under the
 * square and starts a timer that later hides the new one. State, colour and title are read from
 * the lesson at paint time, not stored, so the lesson must outlive the bubble.
 */
#include "docs/lessons/LessonBubble.h"

#include "ui/windows/has_display.h"

#include <algorithm>

namespace
{

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

juce::Colour interface_colour(const char *name)
{
    t_jrgba on{0, 0, 0, 1}, off;
    jcolor_getcolor(gensym(name), &on, &off);
    return colour_of(on);
}

juce::Font system_font(float size, bool bold)
{
    return juce::Font(juce::String::fromUTF8(systemfontname()), size,
                      bold ? juce::Font::bold : juce::Font::plain);
}

long state_of(t_lesson *l)
{
    long state = 0;
    lesson_status(l, nullptr, &state);
    return state;
}

} // namespace

LessonBubble::LessonBubble(t_lesson *l) : lesson(l)
{
    // The colour goes into the default look and feel, so other bubbles drawn with it change too;
    // paint finds it there again.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour(juce::BubbleComponent::backgroundColourId,
                                                         interface_colour("toolbar_background_inactive"));
    setAllowedPlacement(juce::BubbleComponent::below);
}

LessonBubble::~LessonBubble() = default;

void LessonBubble::getContentSize(int &width, int &height)
{
    const juce::String title = juce::String::fromUTF8(lesson && lesson->title ? lesson->title->name : "");
    // The title in its bold font plus 15, with 130 as the least: a title 100 wide gives 115 and so
    // 130.
    const int w = int(system_font(14, true).getStringWidthFloat(title)) + 15;
    width = std::max(w, 130);
    height = 78;
}

void LessonBubble::paintContent(juce::Graphics &g, int w, int)
{
    if (!lesson)
        return;
    const long state = state_of(lesson);
    t_jrgba c{};
    lesson_colorforstate(state, &c);
    g.setFont(system_font(13, false));
    g.setColour(colour_of(c));
    g.drawText(juce::String::fromUTF8(lesson_statetext(state)), 5, 3, w - 3, 15,
               juce::Justification::centredLeft, true);
    g.setColour(interface_colour("patcherbrowser_results_textcolor"));
    g.setFont(system_font(14, true));
    g.drawText(juce::String::fromUTF8(lesson->title ? lesson->title->name : ""), 5, 20, w - 3, 18,
               juce::Justification::centredLeft, true);
    if (lesson->estimated_time) {
        g.setFont(system_font(13, false));
        char text[64];
        std::snprintf(text, sizeof text, str_tr("%ld minutes"), long(lesson->estimated_time));
        g.drawText(juce::String::fromUTF8(text), 5, 45, w - 3, 15, juce::Justification::centredLeft, true);
    }
}

// A window of its own without a compositor has no see-through corners: the
// bubble's ground fills them.
void LessonBubble::paint(juce::Graphics &g)
{
    g.fillAll(findColour(juce::BubbleComponent::backgroundColourId));
    juce::BubbleComponent::paint(g);
}

// Runs once per showing: it hides the bubble but leaves it in x->bubble, for the next
// lessonbubble_show to delete.
void LessonBubble::timerCallback()
{
    stopTimer();
    setVisible(false);
}

// Squares are 21 apart and 8 reaches the centre: index 2 of a bar at x 100 gives 100 + 42 + 8 =
// 150.
t_pt lessonbubble_tip(const t_rect &bar, long index)
{
    return {bar.x + 21.0 * double(index) + 8, bar.y + bar.height};
}

void lessonbubble_show(t_lessonbrowser *x, long level, long index, t_lesson *lesson, t_object *view)
{
    // Deleted before the checks, so a call with a null lesson or view just takes the current
    // bubble away.
    delete x->bubble;
    x->bubble = nullptr;
    if (!lesson || !view || !kiv::canShowWindows())
        return;
    auto *b = new LessonBubble(lesson);
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    t_rect r{};
    jbox_get_rect_for_sym(x->levels[level].bar, gensym("patching_rect"), &r);
    const t_pt tip = lessonbubble_tip(r, index);
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, tip.x, tip.y, &sx, &sy);
    b->setPosition(juce::Point<int>(int(sx), int(sy)), 10);
    b->setVisible(true);
    b->startTimer(2500);
    x->bubble = b;
}
