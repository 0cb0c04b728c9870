// The console window: a controller that builds a small patcher holding one
// console view box on the process-wide console and the search rows above
// it, shows that patcher through a patcher view (in a window of its own, or
// without one in a patcher's side drawer), answers the window's commands
// (copy, clear, save as text, only errors, time stamps) and keeps the
// console preferences and the window's rectangle.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct t_kivviewerbox;
class EventViewerComponent;
class KivWindowControllerComponentListener;
class PatcherFrameComponent;

struct t_kivwindowcontroller {
    t_object ob;
    t_object *patcher;
    t_object *patcherview;
    t_object *rootpatcher;
    t_object *rootpatcherview;
    t_kivviewerbox *viewer;
    t_clock *saveclock;
    char onlyerrors;
    char thispatcheronly;
    char menubusy;
    char now;
    char showtimestamps;
    t_linklist *searchrows;
    KivWindowControllerComponentListener *sizelistener;
    // Made for a patcher's side drawer: its view has no window of its own
    // and is the controller's; "close" frees it.
    char indrawer;
    // The drawer's window view that tells of its current tab
    // ("activetabviewchanged"), set with "settabview"; null until then.
    t_object *tabsource;
    // A drawer's view shows in a frame of its own, with the console's
    // toolbar under the list; the controller's, made with the view.
    PatcherFrameComponent *drawerframe;
};

// Hears the stand-alone console's window moved or resized; it lets go of
// the window when the window goes first.
class KivWindowControllerComponentListener : public juce::ComponentListener
{
  public:
    KivWindowControllerComponentListener(t_kivwindowcontroller *c, juce::Component *w);
    ~KivWindowControllerComponentListener() override;
    void componentMovedOrResized(juce::Component &component, bool moved, bool resized) override;

  private:
    t_kivwindowcontroller *controller;
    juce::Component::SafePointer<juce::Component> window;
};

// Registers "kivwindowcontroller" (nobox), its preferences, the quit task
// and the global receiver's "kivwindow" message; once. Main thread.
void kivwindowcontroller_initclass();

// Makes the stand-alone console when there is none, shows its window and
// turns the start-up switch on; the console patcher's view, or null.
t_object *kivwindowcontroller_showstandalone();
// At start-up: shows the stand-alone console when the start-up switch is on.
void kivwindow_mayshow();
t_kivwindowcontroller *kivwindowcontroller_standalone();
// The window object that shows a stand-alone console's view, or null (a
// drawer's console, or none shown yet).
t_object *kivwindowcontroller_window(t_kivwindowcontroller *x);
t_object *kivwindowcontroller_getstandalonepatcher();
// The command target of the kiv receiver's active window, or null.
t_object *kivwindowcontroller_activepatcherview();
// The console sidebar of x's patcher window, kept open and filtered to x's
// output alone; nothing when x has no patcher or its window no console tab.
void kivwindow_showoutput(t_object *x);
// Clears the process-wide console on the main thread.
void kivwindowcontroller_clearall();
void kivwindowcontroller_setfont(t_kivwindowcontroller *x, t_symbol *name, double size);
// Frees the stand-alone console (the quit task).
void kivwindowcontroller_shutdown();

// The console font and the stand-alone rectangle as the preferences hold
// them.
t_symbol *kivwindowcontroller_fontname();
double kivwindowcontroller_fontsize();
t_rect kivwindowcontroller_saverect();
void kivwindowcontroller_setsaverect(const t_rect &r);
