// The patcher view's record, shared by the files that implement its
// messages: its life and attributes (patcherview.cpp), its commands, find
// bar, saving and mapping modes (patcherview_commands.cpp, patcherview_find.cpp,
// patcherview_save.cpp) and its geometry, window and component messages
// (patcherview_geometry.cpp). Nothing outside the view includes it.
#pragma once

#include "kiv_translation.h"
#include "patcher/view/patcherview.h"

#include <string>
#include <vector>

class PatcherComponent;
class PatcherFrameComponent;
class PatcherviewMouseListener;

// The selection summary the enablers read, computed at most once per event.
struct t_pvselinfo {
    long boxes;
    long lines;
    long hiddenboxes;
    long hiddenlines;
    long sameclass; // 1 when every selected box has one class (or only cords are selected)
    long editing;   // 1 while a box's text is being edited
};

struct t_patcherview {
    t_object ob;
    t_object *obex;
    t_object *patcher;
    t_object *owner;
    t_object *window;
    t_atom_long ownswindow;
    PatcherComponent *patchercomponent;
    // The frame around the canvas in a window (toolbars, find bar, message
    // bar, tabs), or null.
    void *patcherframe;
    t_object *drawercontroller;
    t_jgraphics *jgraphics;
    t_symbol *title;
    char visible, locked, autolockunselected, operateselected, unlockedinteraction, presentation;
    char ismappingenabled, enablehscroll, enablevscroll, skipactivebroadcast, listwindow, windowexec;
    char grid, gridsnap, snaptoobjects, toolbarvisible, active, closing, showcpuusage, fitinwindow;
    t_symbol *toolbarid;
    t_rect minimumviewspan;
    // The rectangle the window was opened at, to tell whether the user moved it.
    t_rect shownrect;
    char shown;
    char consolehasnew, consolehaserror;
    t_object *explorertarget;
    // What the view hands on: keys nothing took, the toolbar's captions.
    t_object *keydelegate;
    t_object *captionowner;
    // Windows shown and hidden with the view's activation ("processactive").
    struct _linklist *tempwindows;
    char drawer_cantresize;
    // Made on first use; the listeners are the view's.
    std::vector<PatcherviewMouseListener *> *mouselisteners;
    // Refreshes toolbar and menu state once per system-queue pass.
    t_object *commandupdater;
    long commandupdates;

    // The find bar: who takes it over while locked, the search's queue
    // element, where it is shown, and the results of the last search.
    t_object *findmaster;
    t_qelem *findqelem;
    char findshown, findshownlocked;
    long findresultcount;
    t_atom *findresults;
    long subpatcherresultcount; // atoms: id and count per subpatcher
    t_atom *subpatcherresults;
    long findindex;
    t_atom_long drawerwidth;
    // The patcher view this view's drawer shows, when one does (checked
    // live before use), and whether the view made its own frame to be shown
    // in another's drawer.
    t_object *drawerview;
    char ownsframe;
    char overridelockedcommandenable;
    t_atom_long selectioninfostamp;
    t_pvselinfo selectioninfo;
    t_object *mapping_ctx_box;
};

// A text the user reads, translated.
inline std::string patcherview_tr(const char *text)
{
    return str_tr(text);
}

// The view of an object, or null when it is none.
t_patcherview *patcherview_cast(t_object *o);
void patcherview_setcommandupdater(t_patcherview *x);
// Tells the view's clients that the attribute changed.
void patcherview_notifyattr(t_patcherview *x, const char *name);
// Shows the title (with the unsaved-changes mark) in the window.
void patcherview_showtitle(t_patcherview *x);
// The view's rectangle on screen (the `rect` attribute's value).
t_rect patcherview_getrect(t_patcherview *x);

// The frame of the view that owns the window (the window's "assoc" view),
// else this view's own frame; null without one.
PatcherFrameComponent *patcherview_rootframe(t_patcherview *x);
PatcherFrameComponent *patcherview_ownframe(t_patcherview *x);

// Each file adds its messages and attributes to the class, and keeps and
// frees what it adds to the record.
void patcherview_commands_addmethods(t_kivclass *c);
void patcherview_boxmenus_addmethods(t_kivclass *c);
// The inlet whose menu is about to show: its choices make boxes for it.
void patcherview_boxmenus_setinlet(long inlet);
// The view's "transform_object" command (patcherview_boxmenus.cpp).
long patcherview_transform_object(t_patcherview *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
void patcherview_find_addmethods(t_kivclass *c);
void patcherview_save_addmethods(t_kivclass *c);
void patcherview_geometry_addmethods(t_kivclass *c);
// Group and Ungroup, and the groups' outlines (patcherview_groups.cpp).
void patcherview_groups_addmethods(t_kivclass *c);
// The delegate and frame attributes, temporary windows and the small
// messages of patcherview_attributes.cpp; the freeing of what they keep.
void patcherview_attributes_addmethods(t_kivclass *c);
void patcherview_attributes_free(t_patcherview *x);
// Lets go of a patcher view shown in the drawer and frees a frame the view
// made for itself (patcherview_toolbars.cpp); before the canvas goes.
void patcherview_drawer_free(t_patcherview *x);
// Publishes the number of views as the debug value "patcherview_instances".
void patcherview_publishinstances(long count);
void patcherview_find_new(t_patcherview *x);
void patcherview_find_free(t_patcherview *x);
// The find bar searches again once a box is made or goes (a box that goes
// leaves the results at once).
void patcherview_find_boxchanged(t_patcherview *x, t_object *box, bool freed);
// The "find" command and the search, for the command table.
void patcherview_find(t_patcherview *x);
// Reveals (and, once the canvas tinges, tinges) the boxes the atoms name.
void *patcherview_showboxes(t_object *view, long count, t_atom *boxes, t_atom *data, long reveal,
                            long animate, long tinge, long persistent);
// The view's saves ("save" and "saveas" of its window): 0 when written.
long patcherview_save(t_patcherview *x, bool saveas);
// A rectangle as the four numbers an attribute answers.
long patcherview_answer_rect(long *argc, t_atom **argv, const t_rect &r);

// A box's parameter switched on or off as an undoable mapping gesture (on:
// registered at once); false when the box cannot be a parameter. And the
// parameter layer's learning focus given to a box's parameter.
bool patcherview_setparameterenable(t_object *patcher, t_object *box, bool enable);
bool patcherview_learnparameter(t_object *patcher, t_object *box);
// Enables or disables the box for mapping from the source ("midi", "key"):
// enabled, it is learnt in that mapping mode.
void patcherview_enablemapping_impl(t_object *view, t_symbol *source, t_object *box, long enable);

// The toolbar commands, overlays and images of patcherview_toolbars.cpp.
void patcherview_toolbars_addmethods(t_kivclass *c);
long patcherview_toolbarcommandvisible(t_patcherview *x, t_symbol *command, long include);
t_jsurface *patcherview_dogetimage_ex(t_patcherview *x, t_rect r, double zoom, long selectedOnly,
                                      long noFade);
