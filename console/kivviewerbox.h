// The console view box: shows a console's rows in every view of its patcher.
// In the console window it shows the process-wide console; placed in a
// user's patcher it keeps a console of its own and shows what reaches its
// inlet.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"

class KivWindowEventViewerModel;
class EventViewerComponent;
struct t_kivwindow;

struct t_kivviewerbox {
    t_jbox b;
    t_jrgba bgcolor;
    t_jrgba stripe2;
    t_jrgba errorbg1;
    t_jrgba errorbg2;
    t_jrgba warntext;
    t_jrgba bugtext;
    t_jrgba warnbg1;
    t_jrgba warnbg2;
    t_jrgba selectionbg;
    t_jrgba posttext;
    t_jrgba postobject;
    t_jrgba hilitetext;
    t_jrgba errortext;
    KivWindowEventViewerModel *model;
    EventViewerComponent *component;
    t_kivwindow *console;
    t_object *controller;
    t_object *tinged;
    void *tingetoken;
    char focused;
    char autoscroll;
    char showcontextmenu;
    char globalkivwindow;
};

// Registers "kivviewerbox" in the box name space; once.
void kivviewerbox_initclass(void);

// The colours a row is drawn in, as the box answers them.
void kivviewerbox_background(t_kivviewerbox *x, long row, t_jrgba *c);
void kivviewerbox_textcolor(t_kivviewerbox *x, long row, t_jrgba *c);
void kivviewerbox_name_textcolor(t_kivviewerbox *x, long row, t_jrgba *c, t_jrgba *hilite);
