// The lesson list: the box of the lesson browser that shows the browser's
// filtered lessons as tall rows (title, description with the minutes, state
// with the date of the last activity, cover image, a "new" badge, a play
// disc under the mouse); a click on a row opens its lesson. The box class
// `lessonlist`, its component `LessonListComponent` with a list box, and the
// row model `LessonList`, which asks the box for every row by message.
#pragma once

#include "docs/lessons/lessonbrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct LessonListComponent;

struct t_lessonlist {
    t_jbox b;
    LessonListComponent *component;
    t_object *browser;
};

// One row as the box hands it over.
struct LessonRow {
    juce::Image image;
    juce::String title, description, statetext, datetext;
    long state = 0;
    long isnew = 0;
};

class LessonList : public juce::ListBoxModel
{
  public:
    explicit LessonList(t_object *box);
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void selectedRowsChanged(int) override {}
    LessonRow getItem(int row) const;
    // The play disc's bounds in a row of that width, as the hit test has them.
    static bool onButton(int width, int dx, int dy);

    t_object *box;
    int hoverrow = -1;
    bool pressed = false;
    bool overbutton = false;
    int rowwidth = 0;
};

struct LessonListComponent : public juce::Component {
    explicit LessonListComponent(t_object *box);
    ~LessonListComponent() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;
    // Tracks the mouse at a point of the list box; button: held down.
    void handleMouse(juce::Point<int> at, bool button);

    juce::ListBox listbox;
    LessonList model;
    t_object *box;
};

void lessonlist_initclass(void);
// The description as the row shows it: with the minutes when there are any,
// cut to fit the row's buffer.
std::string lessonlist_description(const t_lesson *lesson);
