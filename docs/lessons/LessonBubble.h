// The small bubble a level bar shows for the lesson under the mouse: its
// state, its title and its duration, pointing at the square's bottom centre.
// It points at a lesson it does not own; the browser deletes it before the
// lesson goes.
#pragma once

#include "docs/lessons/lessonbrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct LessonBubble : public juce::BubbleComponent, public juce::Timer {
    explicit LessonBubble(t_lesson *l);
    ~LessonBubble() override;
    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    void timerCallback() override;
    void paint(juce::Graphics &g) override;

    t_lesson *lesson;
};

// The bubble for square index of level's bar, in place of the current one;
// none without a display.
void lessonbubble_show(t_lessonbrowser *x, long level, long index, t_lesson *lesson, t_object *view);
// The canvas point the bubble's arrow points at: the bottom centre of the
// square, under the bar's rectangle.
t_pt lessonbubble_tip(const t_rect &bar, long index);
