// The reference sidebar: the documentation of the object selected in a
// patcher window (a title line, the reference list, a details pane), or the
// operator list of a code-generation patcher's namespace. An object of
// class "refbarwindow" (nobox) that builds a small patcher from attribute
// text, shows it in a view of its own (in the window's side drawer), follows
// the selection of the view it is attached to and keeps back and forward
// histories.
#pragma once

#include "kiv.h"

#include <vector>

struct t_refbarwindow_historyentry {
    t_symbol *objectname; // the symbol "operators" for the operator list
    t_symbol *pagename;
};

struct t_refbarwindow {
    t_object ob;
    t_object *patcher;
    t_object *view;
    t_object *listbox;
    t_object *kiv;
    t_object *followed;
    t_object *holder;
    t_object *title;
    t_object *panel;
    t_object *details;
    char dragging;
    char showdetails;
    t_symbol *objectname;
    t_symbol *pagename;
    t_symbol *classnamespace;
    t_dictionary *classinfo;
    double rect[4];
    std::vector<t_refbarwindow_historyentry> *back, *forward; // newest first
    char goingback, goingforward;
    t_object *ownerpatcherview;
    std::vector<t_object *> *handled; // the selection followed last, in
    t_object *lastfollowed;           // this view
};

// The class; once.
void refbarwindow_initclass(void);
// A sidebar for the owner view (or a window of its own without one) on the
// object name and page name given (either may be null).
t_refbarwindow *refbarwindow_new(t_symbol *objectname, t_symbol *pagename, t_object *ownerview);
// Makes (again) the view of the sidebar's patcher: without a window of its
// own when flag is set.
t_object *refbarwindow_makepatcherview(t_refbarwindow *x, long flag);
// The side drawer's maker of the "Reference" tab (drawercontroller_setviewmaker).
t_object *refbarwindow_drawerview(t_object *patcherview);
