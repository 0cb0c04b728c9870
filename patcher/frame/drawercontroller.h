// The side drawer's controller, one per patcher view: it decides which
// sidebar view a tab means, makes each on first use and keeps it, and
// remembers the drawer width. A sidebar view is any object that answers
// "getdrawercomponent" (A_CANT, a juce::Component ** out-argument) and
// "close"; the controller hands the chosen one to its view with
// "opendrawerwithpatcherview".
#pragma once

#include "kiv.h"

#include <vector>

namespace juce
{
class Component;
}

// Makes a sidebar view for a patcher view, or null. Subsystems that the
// frame does not link (the console, the mappings, the search) register
// theirs under the tab title at their own start-up.
typedef t_object *(*t_drawerviewmaker)(t_object *patcherview);

struct t_drawercontroller;

// The class, its tab titles and its preferences; once. Main thread.
void drawercontroller_initclass(void);
void drawercontroller_setviewmaker(const char *tab, t_drawerviewmaker maker);
bool drawercontroller_hasviewmaker(const char *tab);

// Made with (and attached to) its patcher view; null without a view.
t_drawercontroller *drawercontroller_new(t_object *patcherview);
// "Inspector" while the view has its command "dialog" enabled, else "Kiv".
t_symbol *drawercontroller_defaulttab(t_drawercontroller *x);
void drawercontroller_clicked(t_drawercontroller *x, t_symbol *tab);
void drawercontroller_inspector(t_drawercontroller *x, long flag);
void drawercontroller_kivwindow(t_drawercontroller *x);
void drawercontroller_snapshots(t_drawercontroller *x);
void drawercontroller_mappings(t_drawercontroller *x);
void drawercontroller_search(t_drawercontroller *x);
void drawercontroller_reference(t_drawercontroller *x);
// The translated title of a tab given by its untranslated one.
t_symbol *drawercontroller_title(const char *untranslated);
// The titles of the tabs that show a view here: the inspector and those
// with a view maker, in tab order.
std::vector<t_symbol *> drawercontroller_showntabs(void);
t_object *drawercontroller_activeview(t_drawercontroller *x);
t_symbol *drawercontroller_activeviewname(t_drawercontroller *x);

// The component a sidebar view shows, or null.
juce::Component *drawerview_component(t_object *sidebarview);
