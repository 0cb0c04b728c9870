// The console window: a controller that builds a small patcher holding one
// console view box on the process-wide console, shows it in a window of its
// own, answers the window's commands (copy, clear, save as text, only
// errors, time stamps) and keeps the console preferences and the window's
// rectangle.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct t_kivviewerbox;
class EventViewerComponent;
class KivWindowControllerComponentListener;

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
    // Until the patcher view can hold a box's component, the window object
    // and the list it shows are the controller's own.
    t_object *window;
    EventViewerComponent *list;
    // Made for a patcher's side drawer: no window; "close" frees it.
    char indrawer;
    // The drawer's window view that tells of its current tab
    // ("activetabviewchanged"), set with "settabview"; null until then.
    t_object *tabsource;
};

class KivWindowControllerComponentListener : public juce::ComponentListener
{
  public:
    explicit KivWindowControllerComponentListener(t_kivwindowcontroller *c) : controller(c) {}
    void componentMovedOrResized(juce::Component &component, bool moved, bool resized) override;

  private:
    t_kivwindowcontroller *controller;
};

// Registers "kivwindowcontroller" (nobox), its preferences, the quit task
// and the global receiver's "kivwindow" message; once. Main thread.
void kivwindowcontroller_initclass();

// Makes the stand-alone console when there is none, shows its window and
// turns the start-up switch on; the window object, or null.
t_object *kivwindowcontroller_showstandalone();
// At start-up: shows the stand-alone console when the start-up switch is on.
void kivwindow_mayshow();
t_kivwindowcontroller *kivwindowcontroller_standalone();
t_object *kivwindowcontroller_getstandalonepatcher();
// The command target of the kiv receiver's active window, or null.
t_object *kivwindowcontroller_activepatcherview();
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
