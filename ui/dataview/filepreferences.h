// The File Preferences window: numbered search-path slots in an editable
// table, with commands to add and remove slots, list the resulting search
// path and reveal a slot's folder. It edits the slots of an owner (a project
// that answers the "pathslot_" messages) or, without one, the global slots
// of the path layer.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"

#include <string>
#include <vector>

class FilePreferencesComponent;

// Slot flags.
enum { PATHSLOT_SUBFOLDERS = 1, PATHSLOT_EMBEDDED = 0x100 };

// Path-slot functions. A null owner means the global search-path slots;
// otherwise each sends the owner the message of its name.
void pathslot_getname(t_object *owner, long slot, t_symbol **name);
void pathslot_setname(t_object *owner, long slot, t_symbol *name);
void pathslot_getpath(t_object *owner, long slot, t_symbol **path);
void pathslot_setpath(t_object *owner, long slot, t_symbol *path);
void pathslot_getflags(t_object *owner, long slot, long *flags);
void pathslot_setflags(t_object *owner, long slot, long flags);
long pathslot_isreadonly(t_object *owner, long slot);
long pathslot_getprefsize(t_object *owner);
// A null path stores "<none>"; a null name "userpath_<slot>".
void pathslot_addslot(t_object *owner, long slot, t_symbol *path, long flags, t_symbol *name, long embedded);
void pathslot_removeslot(t_object *owner, long slot);
// The search path's text, one folder a line; the caller frees the handle.
t_handle pathslot_listpaths(t_object *owner);

struct t_fpviewer {
    t_jbox b;
    t_object *dv;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    double rowheight;
    t_object *owner;
};

struct t_filepreferences {
    t_object ob;
    t_object *patcher;
    t_fpviewer *viewer;
    t_object *owner;
    t_symbol *title;
    char showincludeincollective;
    // The window object and the table it shows, made by the first show.
    t_object *window;
    FilePreferencesComponent *component;
};

// Registers "filepreferences" (nobox) and fills the path layer's seam.
// Once; main thread, at early start-up.
void filepreferences_initclass();
// Registers the viewer box class "fpviewer" and the global receiver's
// "fileprefs" (the Options menu's File Preferences...), once the patcher
// classes and the global receiver are there.
void filepreferences_initviews();
// A new object editing the owner's slots (null: the global slots).
t_filepreferences *filepreferences_new(t_object *owner);
// Builds the window when missing, shows it and refreshes rows and commands.
void filepreferences_doshow(t_filepreferences *x);
// Refreshes the rows of the global window when it is open.
void filepreferences_update();
// The object of the global window, or null before it was first shown.
t_filepreferences *filepreferences_global();
// Brings the rows in line with the owner's slots.
void filepreferences_updatepaths(t_filepreferences *x);
// Whether a command of the window's command table is enabled now.
long filepreferences_commandenabled(t_filepreferences *x, t_symbol *command);
// The selected slots, in row order.
std::vector<long> filepreferences_selectedslots(t_filepreferences *x);
// The attribute text a window patcher is made from.
std::string filepreferences_patchertext(t_filepreferences *x);
// Edits of a cell; a read-only slot is left as it is.
void filepreferences_name_setvalue(t_filepreferences *x, long slot, t_symbol *name);
void filepreferences_path_setvalue(t_filepreferences *x, long slot, t_symbol *path);
void filepreferences_recursive_setvalue(t_filepreferences *x, long slot, long on);
void filepreferences_includeincollective_setvalue(t_filepreferences *x, long slot, long on);
// The window's commands.
void filepreferences_addpath(t_filepreferences *x);
void filepreferences_removepath(t_filepreferences *x);
void filepreferences_listpaths(t_filepreferences *x);
void filepreferences_revealinfinder(t_filepreferences *x);
