// The small objects that a toolbar item hosts when its interface entry is a
// control (transport, calendar, meter and gain, audio power, title, search
// field, autosave toggle, and the menu-shaped ones of BasicMenu.h), and the
// component every one of them shows over its item. Each class lives in the
// "nobox" namespace, is made with the hosting item and the control entry,
// and answers "createcomponent" with its component, which the item owns.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherToolbarItemComponent;

// The header every control object starts with.
struct t_toolbarcontrol {
    t_object ob;
    PatcherToolbarItemComponent *item;
    t_jcontrol *control;
    juce::Component *component; // owned and deleted by the item
};

class ToolbarControlComponent : public juce::Component
{
  public:
    ToolbarControlComponent(PatcherToolbarItemComponent *item, t_object *object, t_jcontrol *control);

    // Clamped to 0 ... 127; repaints on a change.
    void setValue(int v);
    int getValue() const { return value; }
    // A press with Control or the right button belongs to the toolbar's
    // edit menu: controls leave it alone.
    static bool checkEditClick(const juce::MouseEvent &e);
    bool isToolbarActive() const;
    void getEnabledColors(juce::Colour &on, juce::Colour &off) const;
    void getDisabledColor(juce::Colour &c) const;
    void getBackgroundColor(juce::Colour &c) const;
    // The patcher view the hosting toolbar shows now, or null.
    t_object *getActivePatcherview() const;

    void enablementChanged() override { repaint(); }
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    PatcherToolbarItemComponent *item;
    t_object *object;
    t_jcontrol *control;

  protected:
    int value = 0;
};

// The classes' start-up steps (the patcher API's initialisation runs them).
void toolbartransport_initclass(void);
void toolbarcalendar_initclass(void);
void toolbarmeterslider_initclass(void);
void toolbaraudiopower_initclass(void);
void toolbartitle_initclass(void);
void toolbarsearchbar_initclass(void);
void toolbarautosavesnapshot_initclass(void);
void caption_initclass(void);

namespace toolbarcontrols
{
// The transport's delay to the next beat boundary, in ticks, for the
// current ticks t and the ticks of one beat b (b <= 0: none).
double ticksToNextBeat(double t, double b);
// Slider value (0 ... 127) and linear gain: v = 100 is 0 dB, 127 is +10 dB.
double gainForValue(int value);
int valueForGain(double gain);
// The meter's level (0 ... 127) of a peak in decibels.
int meterLevel(double db);
// The slider value of a mouse y in a component of height h.
int valueForMouseY(int y, int h);
// The grid column (0 ... 6) of the 1st of a month whose 1st falls on
// weekday `first` (1 = Sunday ... 7 = Saturday), for a week starting on
// `firstweekday` (1 Sunday, 2 Monday).
int firstColumn(int first, int firstweekday);
// Where a title splits into its bold head (up to and including the last
// space) and its light tail; the whole length without a space.
int titleSplit(const juce::String &title);
} // namespace toolbarcontrols
