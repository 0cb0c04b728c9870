// The project's side of its window: menus, drags, details, commands and
// the layout of the window's boxes (project_view.cpp).
#pragma once

#include "projects/project_internal.h"

#include <functional>
#include <string>
#include <vector>

struct _jdrag;

// Registers the messages and commands the window sends the project.
void project_view_init(t_kivclass *c);

// 1 when the project has a folder of its own; warns of a project without a
// valid name.
long project_has_path(t_project *x);

// The entries of an item's context menu ("(" leads a disabled entry, "-" is
// a separator) and carrying out the entry at an index.
std::vector<t_symbol *> project_contextmenu(t_project *x, t_dataspec *item);
void project_contextmenu_do(t_project *x, t_dataspec *item, long index);

// The category (from `category`, or the first that accepts when -1) that
// takes the drag, or -1; dropping it in front of `target` (1 once handled).
long project_acceptsdrag(t_project *x, long category, struct _jdrag *drag);
long project_dragdrop(t_project *x, long category, t_symbol *target, struct _jdrag *drag);
long project_candropfiles(t_project *x, long category, t_symbol *name, const std::vector<std::string> &paths);
long project_dropfiles(t_project *x, long category, t_symbol *name, const std::vector<std::string> &paths);

// Adding files through the dialogs; a new file at a chosen place (0, or -1
// with "could not create file" posted).
void project_addexistingfiles(t_project *x);
void project_addnewfile(t_project *x, long category);
long project_addnewfile_at(t_project *x, const char *name, int16_t folder);

// The details pane: the selected item's markup (or the category's name).
void project_setdetails(t_project *x, t_symbol *category, t_dataspec *item);
std::string project_details_text(t_project *x, t_dataspec *item,
                                 const std::function<std::string(const char *)> &escape);

// Places the view, the divider and the details pane in the window.
void project_resized(t_project *x);
// Asks the view to rebuild its tree (from a queue element).
void project_view_refresh(t_project *x);
// Closes the window; forgetting its parts when it goes.
void project_window_close(t_project *x);
void project_window_forget(t_project *x);
// The window patcher's notifications; true when the sender was it.
bool project_window_notify(t_project *x, t_symbol *message, t_object *sender);
// Writes a new patcher document from the default template; 0 when written.
long projects_write_newpatcher(const char *name, int16_t folder);
// The kinds a category takes; empty for "other", which takes every kind the
// others do not.
std::vector<std::string> project_category_kinds(long category);
// Shows the project's search-path editor.
void project_searchpaths_show(t_project *x);
// Builds the project window (a patcher holding the tree view, a divider and
// the details pane) when there is none, and brings it forward.
void project_window_show(t_project *x);
