/* The patcher model as external objects and the kernel see it: its start-up,
   the lists and lookups of a patcher's boxes, cords and views, and the flat
   accessors that read and change patchers through their attributes (so
   that setters, notifications and undo run as for a message). The box
   accessors are declared with the box. Main thread. */
#ifndef KIV_JPATCHER_API_H
#define KIV_JPATCHER_API_H

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _defaults_change;

/* ---------------------------------------------------------------- start-up */

/* Brings the patcher model up once: the pre-made symbols, then every class
   the model and its windows need in their fixed order, then the ".json"
   file type. Later calls do nothing. Before any patcher is made. */
KIV_API void jpatcher_api_init(void);
/* Records ".json" for the type "JSON" through the global receiver `kiv`;
   nothing when `kiv` does not exist yet. */
KIV_API void jpatcher_registerfileformats(void);
/* Fills the start-up step of that name (such as "jgraphics_init" or
   "patcherview_initjuce") with the registration of a subsystem that the
   patcher model does not link. 0; -1 for a name that is not a step of the
   start-up, or once the start-up has run; -2 for a null name. */
KIV_API t_kiv_err jpatcher_api_setinitfn(const char *name, void (*fn)(void));
/* The names of the start-up's steps in their order, in a new array that the
   caller frees with sysmem_freeptr. 0, -2 for a missing out argument, -4. */
KIV_API t_kiv_err jpatcher_api_getinitorder(long *count, const char ***names);

/* ---------------------------------------------------------------- boxes, cords and views of a patcher */

/* Boxes and cords are linked at the back (index 0), views at the end.
   Unlinking during the patcher's own teardown does nothing. */
KIV_API void jpatcher_linkbox(t_object *patcher, t_object *box);
KIV_API void jpatcher_unlinkbox(t_object *patcher, t_object *box);
KIV_API void jpatcher_linkline(t_object *patcher, t_object *line);
KIV_API void jpatcher_unlinkline(t_object *patcher, t_object *line);
KIV_API void jpatcher_linkview(t_object *patcher, t_object *view);
KIV_API void jpatcher_unlinkview(t_object *patcher, t_object *view);

/* A box id ("obj-N", or "obj-PREFIX-N" with the patcher's boxidprefix) that
   no box of the patcher has; numbers are never reused. */
KIV_API t_symbol *jpatcher_newobjid(t_object *patcher);
/* The box with that id, or null. */
KIV_API t_object *jpatcher_getboxfromid(t_object *patcher, t_symbol *id);
/* A new patcher id "pat-N"; the first of a run is pat-1. */
KIV_API t_symbol *jpatcher_newpatcherid(void);
/* The first cord with exactly these ends, or null. */
KIV_API t_object *jpatcher_getpatchline(t_object *patcher, t_object *src, long outlet, t_object *dst,
                                        long inlet);
/* The box at index n of the box list (0: back-most), or null. */
KIV_API t_object *jpatcher_getnthobject(t_object *patcher, long n);
/* A new array (freed by the caller with sysmem_freeptr) of one object atom
   per box in stacking order. 0 (count 0 and no array without boxes); -1
   for a missing out argument; -4. */
KIV_API t_kiv_err jpatcher_getboxes(t_object *patcher, long *count, t_atom **atoms);
/* The patcher of the box holding it, of its associated object, or the one
   it was built in while that is still a valid object; else null. */
KIV_API t_object *jpatcher_getparentpatcher(t_object *patcher);
/* 1 when a box holding the patcher (directly, or at any level above unless
   only_direct) holds an object of that class. */
KIV_API long jpatcher_containedwithin(t_object *patcher, t_symbol *classname, long only_direct);
/* The box of an object (its "#B" extension entry), or null. */
KIV_API t_object *jpatcher_getjboxfromobj(t_object *patcher, t_object *obj);

/* List tests behind the lookups (linklist_findfirst callbacks): nonzero on
   a match. */
KIV_API long jpatcher_findboxfromid(t_object *box, t_symbol *id);
/* ends: source box, outlet, destination box, inlet. */
KIV_API long jpatcher_findpatchline(t_object *line, void **ends);
/* atoms: object, long, object, long. */
KIV_API long jpatcher_findline(t_object *line, t_atom *atoms);
/* args: source object, destination object, outlet (as a pointer-sized
   integer); the inlet is not compared. */
KIV_API long jpatcher_linefromobjects_cb(t_object *line, void **args);
/* Add 1 to *counter for each box in the foreground, or the background. */
KIV_API void jpatcher_countfgboxes(t_object *box, long *counter);
KIV_API void jpatcher_countbgboxes(t_object *box, long *counter);

/* ---------------------------------------------------------------- multi-number attributes of any object */

/* Colours and rectangles are four float atoms, points and sizes two. The
   getters write their output only on success: 0, the read's own error, or
   -1 for a missing argument or the wrong count. */
KIV_API t_kiv_err object_attr_getcolor(t_object *obj, t_symbol *name, t_jrgba *color);
KIV_API t_kiv_err object_attr_setcolor(t_object *obj, t_symbol *name, const t_jrgba *color);
KIV_API t_kiv_err object_attr_get_rect(t_object *obj, t_symbol *name, t_rect *rect);
KIV_API t_kiv_err object_attr_set_rect(t_object *obj, t_symbol *name, const t_rect *rect);
KIV_API t_kiv_err object_attr_set_xywh(t_object *obj, t_symbol *name, double x, double y, double width,
                                       double height);
KIV_API t_kiv_err object_attr_getpt(t_object *obj, t_symbol *name, t_pt *pt);
KIV_API t_kiv_err object_attr_setpt(t_object *obj, t_symbol *name, const t_pt *pt);
KIV_API t_kiv_err object_attr_getsize(t_object *obj, t_symbol *name, t_size *size);
KIV_API t_kiv_err object_attr_setsize(t_object *obj, t_symbol *name, const t_size *size);
/* The body of a colour setter: the first four atoms as red, green, blue and
   alpha; -1 with fewer than four (the colour is left alone). */
KIV_API t_kiv_err jrgba_attr_set(t_jrgba *color, long argc, t_atom *argv);

/* ---------------------------------------------------------------- patcher accessors */

KIV_API char jpatcher_is_patcher(void *obj);
KIV_API t_object *jpatcher_get_box(t_object *p);
/* The box, else the box constructing the patcher, else the box that was
   being built when the patcher was made, while it is a valid object. */
KIV_API t_object *jpatcher_get_box_loadsafe(t_object *p);
KIV_API char jpatcher_get_noedit(t_object *p);
KIV_API t_object *jpatcher_get_collective(t_object *p);
/* Holds the collective (null: none), letting go of the one held before. */
KIV_API void jpatcher_setcoll(t_object *p, t_object *coll);
KIV_API long jpatcher_get_count(t_object *p);
KIV_API char jpatcher_get_locked(t_object *p);
KIV_API t_kiv_err jpatcher_set_locked(t_object *p, char locked);
KIV_API char jpatcher_get_presentation(t_object *p);
KIV_API t_kiv_err jpatcher_set_presentation(t_object *p, char presentation);
KIV_API t_object *jpatcher_get_firstobject(t_object *p);
KIV_API t_object *jpatcher_get_lastobject(t_object *p);
KIV_API t_object *jpatcher_get_firstline(t_object *p);
KIV_API t_object *jpatcher_get_firstview(t_object *p);
KIV_API t_symbol *jpatcher_get_title(t_object *p);
KIV_API t_kiv_err jpatcher_set_title(t_object *p, t_symbol *title);
KIV_API t_symbol *jpatcher_get_name(t_object *p);
KIV_API t_symbol *jpatcher_get_filepath(t_object *p);
KIV_API t_symbol *jpatcher_get_filename(t_object *p);
KIV_API char jpatcher_get_dirty(t_object *p);
KIV_API t_kiv_err jpatcher_set_dirty(t_object *p, char dirty);
KIV_API char jpatcher_get_bglocked(t_object *p);
/* The background shown while locked ("locked_bgcolor"). */
KIV_API t_kiv_err jpatcher_get_bgcolor(t_object *p, t_jrgba *color);
KIV_API t_kiv_err jpatcher_set_bgcolor(t_object *p, const t_jrgba *color);
KIV_API t_kiv_err jpatcher_get_editing_bgcolor(t_object *p, t_jrgba *color);
/* Either output may be null. -1 for a missing patcher or a count other
   than 2. */
KIV_API t_kiv_err jpatcher_get_gridsize(t_object *p, double *x, double *y);
KIV_API t_kiv_err jpatcher_set_gridsize(t_object *p, double x, double y);
KIV_API t_object *jpatcher_get_controller(t_object *p);
KIV_API t_object *jpatcher_get_parentpatcher(t_object *p);
/* The error bar: one entry per text, in the nearest patcher whose window
   is shown (else the console). Entry 0 is the one shown. */
KIV_API void jpatcher_error_obtrusive_owner(t_object *p, t_object *obj, const char *message, t_object *owner,
                                            long param, const char *linktext, const char *hyperlink,
                                            t_symbol *dontshowid);
KIV_API void jpatcher_error_obtrusive(t_object *p, t_object *obj, const char *message, const char *linktext,
                                      const char *hyperlink, t_symbol *dontshowid);
KIV_API long jpatcher_get_obtrusiveerror(t_object *p, long index, t_object **obj, char **message,
                                         t_object **owner, long *param, char **linktext, char **hyperlink,
                                         t_symbol **dontshowid);
KIV_API void jpatcher_clear_obtrusiveerror(t_object *p, long index);
KIV_API void jpatcher_clearall_obtrusiveerrors(t_object *p);
KIV_API void jpatcher_obtrusiveerror_linkclicked(t_object *p, const char *linktext, const char *link);
KIV_API long jpatcher_match_obstrusive_cb(struct _dictionary *entry, const char *message);
KIV_API void jpatcher_errorbar_install(void);
/* The patcher's snapshot list (its obex "jpatcher_snaphotlist"), or null;
   freeing removes and frees it. */
KIV_API t_object *jpatcher_get_snapshotlist(t_object *p);
KIV_API void jpatcher_free_snapshotlist(t_object *p);
/* Tints the view's selected boxes in the patcher's other unlocked views of
   the other mode; with fade, the (view, token) pairs for jpatcher_fadetinges. */
KIV_API struct _linklist *jpatcher_checktinge(t_object *p, t_object *view, long n, long skip, long fade);
KIV_API void jpatcher_fadetinges(struct _linklist *list);
KIV_API t_kiv_err jpatcher_scalebox(t_object *box, double factor);
KIV_API t_kiv_err jpatcher_scaleboxfont(t_object *box, double factor);
/* The box font an old binary patcher asked for. */
KIV_API short jpatcher_getboxfont(t_object *p, short fontnumber, double *size, t_symbol **name);
KIV_API long jpatcher_box_updatedefaultvalue(struct _defaults_change *change, t_object *x);
/* A box listener hears "boxmouseenter", "boxmousemove" and "boxmouseleave"
   (box, view, point, modifiers) as the mouse moves over the patcher's boxes
   in any of its views. Not owned; removing one that is not there does nothing. */
KIV_API void jpatcher_addboxlistener(t_object *patcher, t_object *listener);
KIV_API void jpatcher_removeboxlistener(t_object *patcher, t_object *listener);
KIV_API t_object *jpatcher_get_toppatcher(t_object *p);
KIV_API t_symbol *jpatcher_get_kivclass(t_object *p);
KIV_API t_symbol *jpatcher_get_parentclass(t_object *p);
KIV_API t_kiv_err jpatcher_get_rect(t_object *p, t_rect *rect);
KIV_API t_kiv_err jpatcher_set_rect(t_object *p, const t_rect *rect);
KIV_API t_kiv_err jpatcher_get_defrect(t_object *p, t_rect *rect);
KIV_API t_kiv_err jpatcher_set_defrect(t_object *p, const t_rect *rect);
KIV_API t_symbol *jpatcher_get_default_fontname(t_object *p);
/* Narrowed to single precision, as it always was. */
KIV_API float jpatcher_get_default_fontsize(t_object *p);
KIV_API long jpatcher_get_default_fontface(t_object *p);
KIV_API char jpatcher_get_imprint(t_object *p);
KIV_API long jpatcher_get_fileversion(t_object *p);
/* Always 1. */
KIV_API long jpatcher_get_currentfileversion(void);
/* The byte the stack-overflow guard sets while the outlets of the
   patcher's objects are disabled. */
KIV_API char jpatcher_get_outletsdisabled(t_object *p);
KIV_API void jpatcher_set_outletsdisabled(t_object *p, char flag);
/* 1 when the class namespace is missing, empty or "box". */
KIV_API char jpatcher_is_box_namespace(t_object *p);
/* A process-wide counter from 0: the new value. */
KIV_API long jpatcher_inc_kivsendcontext(void);

/* ---------------------------------------------------------------- user gestures */

/* One continuous user action (a press on a box, its drag and its release;
   the box component uses id 1). Code running inside it can ask to be called
   once when it ends. Each thread has at most one current gesture. */
typedef struct _usergesture_subscriber {
    void (*fn)(void *arg); /* called with arg alone */
    void *arg;
} t_usergesture_subscriber;

typedef struct _usergesture {
    t_atom_ulong id;
    struct _linklist *subscribers; /* made on first use; owns copies of the entries */
} t_usergesture;

/* A new gesture with the id and no subscribers, made the thread's current
   one; null when out of memory (then the thread has no current gesture). A
   gesture current before is neither ended nor freed: keep it with
   usergesture_get and put it back with usergesture_set, or check
   usergesture_isopen first. */
KIV_API t_usergesture *usergesture_begin(t_atom_ulong id);
/* Calls the current gesture's subscribers once each, in the order they were
   added, and frees it; the thread then has none. Nothing without one. */
KIV_API void usergesture_end(void);
KIV_API t_usergesture *usergesture_get(void);
KIV_API void usergesture_set(t_usergesture *gesture);
/* 1 while the thread's current gesture has this id, else 0. */
KIV_API long usergesture_isopen(t_atom_ulong id);
/* Adds a copy of the entry unless one with the same function and argument
   is there: 1 when added, 0 when it was there (or without a gesture or
   memory). */
KIV_API long usergesture_add_subscriber_unique(t_usergesture *gesture, const t_usergesture_subscriber *entry);
/* The pair joins the current gesture (so that a host's parameter changes
   during one drag make one undo step); 0 without a current gesture. */
KIV_API long usergesture_add_tarn_undo_subscriber(void (*fn)(void *arg), void *arg);
/* Nonzero when both entries have the same function and argument. */
KIV_API t_atom_long usergesture_subscribercompare(void *entry, void *key);

/* ---------------------------------------------------------------- patcher animator */

/* Short timed animations of the objects of one patcher (the wiggle of a
   fresh cord): each task calls its object's "animate" method about 30 times
   a second on the main thread, as
       animate(object, data, done, progress)
   with progress from 0 to 1 and done 1 on the last call, until its duration
   is over. Times are those of the scheduler that runs the animator's clock. */
typedef struct _jpatcheranimator t_jpatcheranimator;
typedef void (*t_jpatcheranimator_fn)(t_object *target, void *data, long done, double progress);

/* A new animator of the patcher (the class is made on first use). */
KIV_API t_jpatcheranimator *jpatcheranimator_new(t_object *patcher);
/* The patcher's animator, made and kept in its extension table on first
   use; null for a null patcher or one that cannot hold a table. */
KIV_API t_jpatcheranimator *jpatcheranimator_get(t_object *patcher);
/* A task of duration ms for the target; the first task starts the clock at
   once. 0; -1 without an animator or target, -4 out of memory. A target
   that is freed must cancel its tasks first. */
KIV_API t_kiv_err jpatcheranimator_addtask(t_jpatcheranimator *x, t_object *target, void *data, double duration);
/* Removes every task of the target without calling it. */
KIV_API void jpatcheranimator_canceltasks(t_jpatcheranimator *x, t_object *target);
/* The class's free method (use object_free): the clock and the tasks go. */
KIV_API void jpatcheranimator_free(t_jpatcheranimator *x);
/* One step of every task; reschedules itself in 33 ms while tasks remain. */
KIV_API void jpatcheranimator_tick(t_jpatcheranimator *x);

/* Moves each given coordinate (either may be null) to the nearest line of
   the patcher's grid; a spacing of 0 leaves it. */
KIV_API void jpatcher_snappointtogrid(t_object *patcher, double *x, double *y);
/* Keeps, in place and in order, the boxes of the atoms whose object has a
   method of its own for the selector; count is updated. */
KIV_API t_kiv_err jpatcher_understands(t_object *patcher, t_symbol *selector, t_atom_long *count,
                                       t_atom *boxes);

KIV_EXTERN_C_END

#endif
