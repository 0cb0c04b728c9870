// Patcher scripting: the "script" message and the set operations on boxes
// (stacking, background, moving, sizing, measuring, scaling), scripting
// names and name paths, the old patcher interface, the small services the
// patcher offers other parts (box listeners, bulk updates, class
// factories) and the file watchers shared by patchers showing one file.
// Main thread.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"

KIV_EXTERN_C_BEGIN

// Gives the patcher class the messages of these files (in the places the
// message table keeps for them) and sets up the file-watcher classes.
// Later calls do nothing.
KIV_API void jpatcher_script_init(void);

// ---------------------------------------------------------------- stacking and geometry
KIV_API long jpatcher_sendtoback(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API long jpatcher_bringforward(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API long jpatcher_sendbackward(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API long jpatcher_includebg(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API long jpatcher_excludebg(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
// rect-name dx dy boxes...: the result of the last rectangle change, -1
// with fewer than four atoms.
KIV_API long jpatcher_moveboxes(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API long jpatcher_sizeboxes(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
// The rectangle the boxes (every box when count is 0) and the cords among
// them cover in the view (null: patching, unlocked).
KIV_API t_kiv_err jpatcher_boxspan(t_object *patcher, t_object *view, long count, t_object **boxes,
                                   t_rect *out);
KIV_API void jpatcher_scale(t_object *patcher, double factor);
KIV_API void jpatcher_scalefonts(t_object *patcher, double factor);
KIV_API long jpatcher_newboxgroup(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_viewoffset(t_object *patcher, t_atom_long x, t_atom_long y);
KIV_API void jpatcher_border(t_object *patcher, t_atom_long n);

// ---------------------------------------------------------------- scripting
KIV_API void jpatcher_script(t_object *patcher, t_symbol *s, long argc, t_atom *argv);

// ---------------------------------------------------------------- box names
KIV_API void jbox_setname(t_object *box, t_symbol *name);
KIV_API t_symbol *jbox_getdescription(t_object *box);
KIV_API void jbox_get_helpname_for_namespace(t_object *box, t_symbol *ns, char *helpname, char *displayname,
                                             long size);
KIV_API t_symbol *jbox_get_boxpath(t_object *box);
KIV_API long jbox_containsbpatcher(t_object *box);
KIV_API long jbox_containsvsttilde(t_object *box);
KIV_API long jbox_containskivtilde(t_object *box);
KIV_API void jbox_swapme(t_object *box, t_object *newobject);

// ---------------------------------------------------------------- old patcher interface
KIV_API long ispatcher(t_object *x);
KIV_API long isnewex(t_object *x);
KIV_API long isbpatcher(t_object *x);
KIV_API long newex_knows(t_object *box, t_symbol *selector);
KIV_API void *object_subpatcher(t_object *x, long *index, void *arg);
typedef long (*t_patcher_eachfn)(t_object *patcher, void *data);
KIV_API long patcher_eachdo(t_patcher_eachfn fn, void *data);
KIV_API long patcher_boxname(void *ignored, t_object *box, t_symbol **out);
KIV_API void helpstring(void);

// ---------------------------------------------------------------- names and name paths
KIV_API t_object *jpatcher_getnamedbox_ex(t_object *patcher, t_symbol *name, t_object **instance);
KIV_API long jpatcher_namepath_symarray_new(t_symbol *name, t_symbol ***array);
KIV_API t_object *jpatcher_resolvebox_symarray_ex(t_object *patcher, t_symbol **elements, t_symbol **attr,
                                                  t_object **patcherout);
KIV_API t_object *jpatcher_resolvebox(t_object *patcher, t_symbol *name, t_symbol **attr);
KIV_API t_object *jpatcher_resolvebox_ex(t_object *patcher, t_symbol *name, t_symbol **attr,
                                         t_object **patcherout);
KIV_API t_object *jpatcher_resolveobj(t_object *patcher, t_symbol *name, t_symbol **attr);
KIV_API t_object *jpatcher_resolvepatcher(t_object *patcher, t_symbol *name);
KIV_API t_object *jpatcher_subpatcherfrombox_withindex(t_object *box, long index);
KIV_API t_object *jpatcher_getboxfromid_ex(t_object *patcher, t_symbol *id, t_object **instance);
KIV_API t_object *jpatcher_resolvebox_boxpath(t_object *patcher, t_symbol *path);
KIV_API t_object *jpatcher_resolvebox_boxpath_symarray(t_object *patcher, t_symbol **ids);
KIV_API t_object *jpatcher_resolveobj_boxpath(t_object *patcher, t_symbol *path);
KIV_API t_symbol *jpatcher_get_boxpath(t_object *patcher);
KIV_API void jpatcher_forceboxname(t_object *patcher, t_object *box, t_symbol *name);
// Type codes are the atom types (A_LONG, A_FLOAT, A_SYM, A_OBJ).
KIV_API long jpatcher_script_validate_args(long argc, t_atom *argv, long n, ...);
KIV_API void jpatcher_sendmessage(t_object *x, long argc, t_atom *argv);
KIV_API long jpatcher_atombuf_match(long count, t_atom *a, long othercount, t_atom *b);
KIV_API t_object *jpatcher_classintobox(t_object *patcher, long argc, t_atom *argv);
KIV_API t_object *jpatcher_nthintobox(t_object *patcher, long argc, t_atom *argv);
KIV_API void jpatcher_script_replace(t_object *patcher, long argc, t_atom *argv);

// ---------------------------------------------------------------- services
KIV_API void jpatcher_addboxlistener(t_object *patcher, t_object *listener);
KIV_API void jpatcher_removeboxlistener(t_object *patcher, t_object *listener);
// Calls msg ("boxmouseenter", "boxmousemove" or "boxmouseleave") of every
// box listener of the patcher with the box, the view, the canvas point and
// the modifiers; a listener removed meanwhile is not called.
KIV_API void jpatcher_notifyboxlisteners(t_object *patcher, t_symbol *msg, t_object *box, t_object *view,
                                         t_pt pt, long modifiers);
KIV_API void jpatcher_beginbulkupdate(t_object *patcher);
KIV_API void jpatcher_finishbulkupdate(t_object *patcher);
KIV_API void jpatcher_notifybegintransaction(t_object *patcher, t_object *view);
KIV_API void jpatcher_notifyendtransaction(t_object *patcher, t_object *view);
typedef t_object *(*t_classfactory_fn)(t_symbol *ns, t_symbol *classname, long argc, t_atom *argv);
// Registers "jpatcher_classfactory" (nobox); once.
KIV_API void jpatcher_classfactory_initclass(void);
// The patcher class's companions: the class factory, the file-watcher
// manager and client classes and the patcher-tab implementation class.
KIV_API void jpatcher_companions_initclass(void);
KIV_API t_object *jpatcher_classfactory_new(t_symbol *ns, t_classfactory_fn fn);
KIV_API t_object *jpatcher_classfactory_anything(t_object *factory, t_symbol *classname, long argc,
                                                 t_atom *argv);
KIV_API t_object *jpatcher_getclassfactory(t_object *patcher);
KIV_API long jpatcher_is_vek_patcher(t_object *patcher);
KIV_API long jpatcher_is_wuvo_patcher(t_object *patcher);
KIV_API t_kiv_err jpatcher_latency_get(t_object *patcher, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err jpatcher_latency_set(t_object *patcher, t_object *attr, long argc, t_atom *argv);
KIV_API void jpatcher_swapboxlist(t_object *patcher, struct _linklist *list);
KIV_API void jpatcher_swaplinelist(t_object *patcher, struct _linklist *list);
KIV_API long jpatcher_getnumdependencies(t_object *patcher);
KIV_API t_kiv_err jpatcher_getdependencyat(t_object *patcher, long index, t_symbol **name, t_fourcc *type);
// The toolbar items the patcher adds to its windows' toolbars, and those it
// removes: adding an item that stands in the other list only takes it out
// of there.
KIV_API void jpatcher_includetoolbaritem(t_object *patcher, t_symbol *item);
KIV_API void jpatcher_excludetoolbaritem(t_object *patcher, t_symbol *item);
// Registers "includetoolbaritem" and "excludetoolbaritem" with the patcher class.
KIV_API void jpatcher_services_addmethods(t_kivclass *c);
// The background a subpatcher shown inside its box paints with: its own, the
// box's "bgcolor" or transparent, by the box's "bgmode".
KIV_API void jpatcher_bgcolor_override(t_object *patcher, t_jrgba *colour);
KIV_API void jpatcher_appendboxstyletodictionary(t_object *patcher, t_symbol *stylename, t_atom *out);
KIV_API void jpatcher_dostartprogress_forbox(t_object *view, t_object *box, t_atom_long value);
KIV_API void jpatcher_dostopprogress_forbox(t_object *view, t_object *box);
KIV_API void jpatcher_setenable_iterfun(t_atom_long value, t_object *object);
KIV_API void jpatcher_notifypreview_fun(t_atom_long value, t_object *object);

// ---------------------------------------------------------------- shared file watchers
KIV_API void filewatchermanager_initclass(void);
KIV_API void filewatcherclient_initclass(void);
KIV_API t_object *filewatchermanager_new(int16_t path, const char *name);
KIV_API void filewatchermanager_notify(t_object *manager);
// A client for the owner: the manager of the file is shared with every
// other client of the same path id and name. Null when out of memory.
KIV_API t_object *filewatcherclient_new(t_object *owner, int16_t path, const char *name);
// Starts the manager's watch once; 0, or -1 when it cannot start.
KIV_API t_kiv_err filewatcherclient_start(t_object *client);
// Stops the shared watch; 1 when it was running.
KIV_API long filewatcherclient_stop(t_object *client);
KIV_API long filewatcherclient_watching(t_object *client);
KIV_API t_object *filewatcherclient_getmanager(t_object *client);
// The manager of the key "%ld-%s" (path id, name), or null.
KIV_API t_object *filewatchermanager_find(int16_t path, const char *name);
KIV_API long filewatchermanager_clientcount(t_object *manager);
// Tells the other clients of the client's file that it changed; the client
// itself does not hear it.
KIV_API void filewatcherclient_notifyothers(t_object *client);
// Moves a client created during a notification into its manager's list.
KIV_API void filewatcherclient_appendclient(t_object *client);

KIV_EXTERN_C_END
