// The project window's tree box ("projectview"): the contents of one
// project as a tree of category headers and items. It holds no project data:
// every row is asked of the project by name and every action handed back.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"

#include <string>

class ProjectViewComponent;

struct t_projectview {
    t_jbox b;
    t_object *model;      // the project shown
    t_symbol *name;       // the drag source's name, set with "setname"
    t_symbol *dragrole;   // the role of the item being dragged
    t_symbol *filtertext; // empty: no filter
    t_object *view;       // the patcher view while the box is visible
    ProjectViewComponent *component;
};

// Registers the class in "box" (once).
void projectview_initclass(void);

// The height of item rows in every project view (header rows stay 24).
double projectview_rowheight(void);

// The filter key of a text: white space removed, the rest lower-cased.
std::string projectview_filterkey(const char *text);
