// The Watchpoints window: a run-time patcher holding one `tapviewer` box,
// whose table lists every probe on a patch cord (number badge, action,
// sender, patcher, last value, count, history). A click on the number
// offers removing the watchpoint or showing its patcher; a click on the
// action changes what the probe does. One window per run, made on demand;
// closing it keeps its rectangle for the next showing and its column widths
// in "tapwindow.kivpref" of the preferences folder.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The five actions in their menu order, with their flag values.
struct TapAction {
    const char *name;
    long flags;
};
extern const TapAction k_tap_actions[5];
// The menu name of a probe's flags ("none" for a flag value of 4).
const char *tapviewer_actionname(long flags);

class TapViewerComponent : public juce::Component, public juce::TableListBoxModel
{
  public:
    TapViewerComponent();
    ~TapViewerComponent() override;
    void resized() override;
    int getNumRows() override;
    void paintRowBackground(juce::Graphics &g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &g, int row, int column, int width, int height, bool selected) override;
    void cellClicked(int row, int column, const juce::MouseEvent &e) override;
    // The text of a cell (the number column has its id).
    juce::String cellText(int row, int column) const;
    juce::TableListBox &getTable() { return table; }
    // The pointer over a column's header shows that column's clue.
    void mouseMove(const juce::MouseEvent &e) override;

  private:
    juce::TableListBox table;
    int cluedColumn = 0;
};

// The number column's menu lines, and what choosing one does to a probe.
enum TapNumberChoice {
    tap_remove = 1,
    tap_show,
    tap_resetcount,
    tap_togglehistory,
    tap_clearhistory,
    tap_openhistory
};
void tapviewer_numberchoice(t_object *probe, int choice);

void tapviewer_initclass(void);
// Opens (or brings forward) the Watchpoints window; also published in the
// thing slot of the symbol "tapcontroller_show".
t_object *tapcontroller_show(void);
// The window's patcher while it is open, else null.
t_object *tapcontroller_patcher(void);
