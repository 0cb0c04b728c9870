// The console object: the one store of every posted row, with its error
// count and the tables the console's filter menus are built from. Rows come
// from any thread through the object's ring and enter the store on the main
// thread, one chunk per queue pass. Clients attached to it (console views,
// patcher views) hear "add", "clear" and "kivwindow_updated".
#pragma once

#include "kernel/console/postqueue.h"

#include "kiv_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct t_kivwindow;

extern "C" {

// Registers the class and makes the process-wide console; nothing when it
// exists already. Safe from any thread.
void kivwindow_initclass(void);
// The process-wide console, made on first use.
t_kivwindow *kivwindow_instance(void);
// Frees the process-wide console at shutdown.
void kivwindow_shutdown(void);

// A console of its own (a console view box's private store).
t_kivwindow *kivwindow_new(void);
void kivwindow_free(t_kivwindow *console);

// Posts into a given console, from any thread.
void kivwindow_poststring(t_kivwindow *console, t_object *x, long kind, long flags, char *text);

// Main thread: moves one chunk of rows from the ring into the store.
// The number of rows taken from the ring.
long kivwindow_qfn(t_kivwindow *console);
// Whether an overflow episode is open; taking it hands out the first
// dropped row's object (null for plain posts) and ends the episode.
bool kivwindow_overflowed(t_kivwindow *console);
bool kivwindow_takeoverflow(t_kivwindow *console, t_object **first);
// Main thread: the update notice to attached clients.
void kivwindow_pvqfn(t_kivwindow *console);
// Main thread: the overflow episode's one notice.
void kivwindow_notifyoverflow(t_kivwindow *console);

// Main thread: the row store and its queries.
long kivwindow_getsize(t_kivwindow *console);
// For index below the row count, hands out every field; otherwise only
// *obj, set to null. Out-arguments may be null.
void kivwindow_getdata(t_kivwindow *console, long index, void **row, t_object **obj, t_object **context,
                       char **refname, char **text, long *kind);
void kivwindow_clear(t_kivwindow *console);
void kivwindow_delete(t_kivwindow *console, const std::vector<Postrow *> &rows);
// Errors, warnings, bugs and external kinds since the last clear.
int64_t kivwindow_errorcount(t_kivwindow *console);
// Stored rows of a class; whether an object, a named patcher or a device
// has stored rows (the filter menus' tables).
long kivwindow_classcount(t_kivwindow *console, t_symbol *classname);
bool kivwindow_hasobject(t_kivwindow *console, t_object *x);
bool kivwindow_haspatcher(t_kivwindow *console, t_object *patcher);
bool kivwindow_hasdevice(t_kivwindow *console, t_object *device);
// The class names, the patchers and the objects of the console's tables, in
// no particular order (the search rows' menus sort them).
void kivwindow_tables(t_kivwindow *console, std::vector<t_symbol *> *classes, std::vector<t_object *> *patchers,
                      std::vector<t_object *> *objects);
// The ring feeding this console.
Postqueue &kivwindow_queue(t_kivwindow *console);

// Attach and detach a patcher view as a client of the process-wide console.
void kivwindow_attach(t_object *patcherview);
void kivwindow_detach(t_object *patcherview);

// Null for null x; x while it is in the referent table; otherwise, with
// enter, enters it and returns it; without, null.
t_object *kivwindow_getlivereference(t_object *x, long enter);
void kivwindow_clearlivereference(t_object *x);

} // extern "C"

// The text of rows as copy, save and "getalltext" give it: each row's
// refname and ": " (when it has one), its text and a line feed.
std::string kivwindow_gettext(const std::vector<Postrow *> &rows);
