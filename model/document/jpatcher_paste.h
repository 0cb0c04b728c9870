// Notifications of boxes, cords and patchers, box repaints and hit testing,
// creating and removing boxes and cords, and pasting patcher dictionaries.
// Main thread unless a function says otherwise.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatchline.h"

KIV_EXTERN_C_BEGIN

// ---------------------------------------------------------------- notifications

// Tells every view of the patcher (and its clients) the message, after the
// operation under way: the views hear it on the main thread's next queue
// pass. "title" renames the patcher tab at once; "free" is told at once,
// since the patcher is about to go.
KIV_API void jpatcher_patchernotify(t_object *patcher, t_symbol *msg);
KIV_API void jpatcher_dopatchernotify(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
// The box and cord notifications. What the patcher keeps about the box
// (its scripting name, the new-object log, its cords when it goes) is
// brought up to date at once; the views hear the message after the
// operation, and never of a box or cord that was freed in between.
// Any thread.
KIV_API void jpatcher_boxnotify(t_object *patcher, t_object *box, t_symbol *msg);
KIV_API void jpatcher_doboxnotify(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_linenotify(t_object *patcher, t_object *cord, t_symbol *msg);
KIV_API void jpatcher_dolinenotify(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_viewnotify(t_object *patcher, t_object *view, t_symbol *msg);
// Tells the views now where a change of count boxes and cords begins and
// ends (nothing for fewer than a large batch's worth), so that they lay
// out what it changes once; freeings are told at once, outside any pass.
KIV_API void jpatcher_viewbatch(t_object *patcher, long begin, long count);
// Runs every notification still waiting for the patcher's views now.
KIV_API void jpatcher_flushnotifications(t_object *patcher);
// One typed message: atoms[0] the selector symbol, the rest its arguments.
KIV_API void jpatcher_call_object_method_typed(t_object *obj, long argc, t_atom *argv);
KIV_API void jpatcher_varname_set(t_object *patcher, t_symbol *name);
KIV_API void jpatcher_varname_unset(t_object *patcher, t_symbol *name);
// While on, a box's move only marks it (with the patcher's current
// temporary mark); its cords wait for jpatchline_updateifboxmarked_func.
KIV_API void jpatcher_spoolrect_set(t_object *patcher, long on);
// The patcher's "notify" method.
KIV_API t_kiv_err jpatcher_notify(t_object *patcher, t_symbol *s, t_symbol *msg, t_object *sender,
                                  void *data);
KIV_API void jpatcher_snaptogrid_notify(t_object *patcher);
KIV_API void jpatcher_notifypreview(t_object *patcher, long value);

// ---------------------------------------------------------------- repaints and cords

KIV_API void jpatcher_redrawqfn(t_object *patcher);
KIV_API void jpatcher_redrawpendingnow(t_object *patcher);
KIV_API void jbox_boxnotifyredrawifspooled(t_object *box);
KIV_API void jpatcher_redraw(t_object *patcher);
KIV_API void jpatcher_updatelines(t_object *patcher);
KIV_API void jpatcher_updateline_func(t_object *cord, t_object *patcher);
typedef void (*t_jpatcher_linefn)(t_object *cord, void *a, void *b, void *c);
KIV_API void jpatcher_applytolines(t_object *patcher, t_jpatcher_linefn fn, void *a, void *b, void *c);
KIV_API void jpatchline_updateifconnected_func(t_object *cord, t_object *box);
KIV_API void jpatchline_updateifboxmarked_func(t_object *cord);
// Updates every cord with the box at one end.
KIV_API void jpatcher_updatelinesof(t_object *patcher, t_object *box);
// Frees every cord with the box at one end; with an inlet or outlet object,
// only the cords running through it.
KIV_API void jpatcher_freelinesof(t_object *patcher, t_object *box, void *io);
typedef struct _jpatcher_offsetstate {
    double dx, dy;
    t_object *box;
    long count;
    t_object **boxes;
} t_jpatcher_offsetstate;
KIV_API void jpatcher_offsetlines(t_object *cord, t_jpatcher_offsetstate *state);
KIV_API void jpatcher_updatetallnewobj(t_object *box, t_object *patcher);

// ---------------------------------------------------------------- dirty state

KIV_API long jpatcher_getdirty(t_object *patcher);
KIV_API long jpatcher_getdirty_fun(t_object *patcher, long *out);
KIV_API void jpatcher_updatedirty(t_object *patcher);

// ---------------------------------------------------------------- box repaints, notifications, hit testing

KIV_API void jbox_redraw(t_object *box);
KIV_API void jbox_redrawcontents(t_object *box);
KIV_API void jbox_redraw_imp(t_object *box, long kind);
KIV_API void jbox_redrawifpeer(t_object *box, t_object *other);
KIV_API void jbox_redrawpeers(t_object *box);
KIV_API long jpatcher_hasvisibleview(t_object *patcher);
KIV_API t_kiv_err jbox_notify(t_object *box, t_symbol *s, t_symbol *msg, t_object *sender, void *data);
KIV_API void jbox_startprogress(t_object *box, t_atom_long arg);
KIV_API void jbox_stopprogress(t_object *box);
KIV_API void jbox_show_caption(t_object *box);
KIV_API void jbox_hide_caption(t_object *box);
KIV_API void jbox_grabfocus(t_object *box);
KIV_API t_kiv_err jbox_setignoreclick(t_object *box, long flag);
KIV_API long jbox_hiddenforview(t_object *box, t_object *view);
// The same for a view locked or showing its presentation as given: a walk
// over many boxes asks the view once.
long jbox_hiddenforviewstate(t_object *box, long locked, long presentation);
// Hit codes written by jbox_hittest.
enum { JBOX_HIT_NONE = 0, JBOX_HIT_BOX = 1, JBOX_HIT_INLET = 2, JBOX_HIT_OUTLET = 3, JBOX_HIT_EDIT = 7 };
// 0; -2 without a box or view (code 0).
KIV_API t_kiv_err jbox_hittest(t_object *box, t_object *view, long flags, long *codeout, long *indexout,
                               double x, double y);

// ---------------------------------------------------------------- creating and removing

// The `newobject` message: a dictionary (a box entry or a box dictionary)
// or a message as atoms; the new box goes to rv. 0, or -1 when nothing was
// made.
KIV_API t_kiv_err jpatcher_newobject(t_object *patcher, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
KIV_API t_kiv_err jpatcher_newpatchline(t_object *patcher, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
KIV_API t_kiv_err jpatcher_connect(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_fasten(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_lcolor(t_object *patcher, t_atom_long n);
KIV_API t_kiv_err jpatcher_disconnect(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API t_kiv_err jpatcher_sendpatchline(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API t_kiv_err jpatcher_remove(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_deleteobj(t_object *patcher, t_object *box);
KIV_API t_kiv_err jpatcher_replace(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API t_kiv_err jpatcher_freelinesconnectedto(t_object *patcher, t_object *box, long freeflag, void *io);
KIV_API t_kiv_err jpatcher_baglines(t_object *patcher, t_object *box, long *count, t_atom **atoms);
KIV_API t_kiv_err jpatcher_restorelines(t_object *patcher, long count, t_atom *atoms);
KIV_API t_object *jpatcher_linefromobjects(t_object *patcher, t_object *src, t_object *dst, long outlet,
                                           long inlet);
KIV_API t_atom_long jpatcher_hidden(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_noclick(t_object *patcher);
KIV_API void jpatcher_background(t_object *patcher);
KIV_API void jpatcher_objectname(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_pop(t_object *patcher, t_atom_long n);
// A box named by an atom: a box id symbol, a box object, or a moniker
// dictionary; null when it names none.
KIV_API t_object *jpatcher_resolveboxatom(t_object *patcher, const t_atom *a);
// Adds the messages above to the patcher class.
KIV_API void jpatcher_edit_addmethods(t_kivclass *c);
// Once the patcher class is set up: gives it the messages above and hands
// boxes and cords the notifications, repaints, id renames and paste offset
// of this file set. Later calls do nothing.
KIV_API void jpatcher_editing_init(void);

// ---------------------------------------------------------------- pasting

KIV_API void *jpatcher_pastefromdictionary(t_object *patcher, t_dictionary *d);
KIV_API void jpatcher_definestylesfromdictionary(t_object *patcher, t_dictionary *p, long *conflict);
KIV_API void jpatcher_checkstylename(t_object *patcher, t_object *box);
KIV_API t_object *jpatcher_get_hubholder(t_object *patcher);
KIV_API t_kiv_err jpatcher_pastefrombinbuf(t_object *patcher, t_object *binbuf, long usePO);
KIV_API t_object *jpatcher_newinstance(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API t_kiv_err jpatcher_newinstance_prepareargs(t_object *patcher, t_symbol **classname, long argc,
                                                   t_atom *argv, long *outc, t_atom **outv);
KIV_API t_object *jpatcher_makejuibogus(t_object *patcher, t_symbol *classname, t_dictionary *d);
KIV_API void jpatcher_offsetobject(t_object *patcher, t_object *box);
KIV_API void jpatcher_setoffset(t_object *patcher, double x, double y);
KIV_API void jpatcher_getoffset(t_object *patcher, t_pt *out);
KIV_API t_kiv_err jpatcher_beginlognewobjects(t_object *patcher);
KIV_API void jpatcher_appendnewobject(t_object *patcher, t_object *box);
KIV_API t_kiv_err jpatcher_getnewobjects(t_object *patcher, long *count, t_atom **atoms);
KIV_API long jpatcher_getnewobjectssize(t_object *patcher);
KIV_API t_kiv_err jpatcher_endlognewobjects(t_object *patcher);
KIV_API void jpatcher_appendnamechange(t_object *patcher, t_symbol *oldid, t_symbol *newid);
KIV_API t_symbol *jpatcher_getnamechange(t_object *patcher, t_symbol *id);
KIV_API t_symbol *jpatcher_uniqueboxname(t_object *patcher, t_symbol *name);
KIV_API t_object *newobject_fromboxtext(t_object *patcher, const char *text);
KIV_API t_object *newobject_sprintf(t_object *patcher, const char *fmt, ...);

KIV_EXTERN_C_END
