/* Undoable editing of patchers: stored messages (invocations), the named
   commands made of them, each patcher's undo manager with its edit log, and
   the editing controller whose transactions collect a user's edits into
   commands.

   An invocation is a message kept for later: a target, a selector and atoms
   the invocation owns (object atoms included). A command holds the
   invocations that perform an edit (the do list, run again on redo) and those
   that reverse it (the undo list). The controller opens a command for each
   outermost transaction; the undo manager stacks the finished commands,
   numbers them and keeps a JSON log of the unsaved ones so that a crashed
   session's edits can be replayed onto the saved file.

   Main thread only. Results: 0 success, -1 failure, -2 bad argument, -4 out
   of memory. */
#ifndef KIV_UNDO_H
#define KIV_UNDO_H

#include "kiv_atoms.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _jpatcher;
struct _qelem;

/* ---------------------------------------------------------------- invocations */

typedef struct _invocation {
    t_object ob;
    t_object *target; /* not owned */
    t_symbol *message;
    t_atom_long argc;
    t_atom *argv; /* owned, and every object held in an object atom */
} t_invocation;

/* Registers "invocation" in nobox with "invoke" and "object_clone". */
KIV_API void invocation_initclass(void);
/* Copies the atoms bit for bit: objects in them pass into the invocation's
   ownership. Null when memory runs out (the objects are then not taken). */
KIV_API t_invocation *invocation_new(t_object *target, t_symbol *message, t_atom_long argc,
                                     const t_atom *argv);
KIV_API void invocation_free(t_invocation *x);
/* Sends the message with the arguments to the target by typed dispatch; a
   missing target or message does nothing. */
KIV_API void invocation_invoke(t_invocation *x);
/* A deep copy: the same target and message, every object argument cloned. */
KIV_API t_invocation *invocation_clone(t_invocation *x);

/* ---------------------------------------------------------------- commands */

/* Merge callbacks: match(existing, new) is nonzero when both concern the same
   thing; hash(new) is a key for the thing, or 0. */
typedef long (*t_invocation_matchfn)(t_invocation *existing, t_invocation *incoming);
typedef t_atom_ulong (*t_invocation_hashfn)(t_invocation *incoming);

#define UNDOABLE_ADD_REPLACE_IN_DO 1 /* a match replaces in the do list only */
#define UNDOABLE_ADD_REPLACE 2       /* a match replaces (the do list's adder) */
#define UNDOABLE_ADD_KEEP 4          /* a match keeps the earlier (the undo list's adder) */

typedef struct _undoable_command {
    t_object ob;
    char *name; /* owned, never null */
    t_atom_long serialnumber;
    t_linklist *dolist;
    t_linklist *undolist;
    t_hashtab *domergetable; /* null until first use; entries not owned */
    t_hashtab *undomergetable;
    t_symbol *category;
} t_undoable_command;

KIV_API void undoable_command_initclass(void);
/* A null name gives the empty name. */
KIV_API t_undoable_command *undoable_command_new(const char *name);
KIV_API void undoable_command_free(t_undoable_command *x);
KIV_API void undoable_command_setname(t_undoable_command *x, const char *name);
KIV_API void undoable_command_set_category(t_undoable_command *x, t_symbol *category);
/* Drops both merge tables: later additions are not merged with earlier ones. */
KIV_API void undoable_command_clearmergetables(t_undoable_command *x);
KIV_API void undoable_command_do(t_undoable_command *x);
KIV_API void undoable_command_undo(t_undoable_command *x);
/* Takes ownership of the invocation in every case (listed or freed). */
KIV_API void undoable_command_add_invocation(t_undoable_command *x, t_linklist *list, long flags,
                                             t_invocation *inv, t_invocation_matchfn match,
                                             t_invocation_hashfn hash);
KIV_API void undoable_command_add_do_invocation(t_undoable_command *x, t_invocation *inv,
                                                t_invocation_matchfn match, t_invocation_hashfn hash);
KIV_API void undoable_command_add_undo_invocation(t_undoable_command *x, t_invocation *inv,
                                                  t_invocation_matchfn match, t_invocation_hashfn hash);
/* Clones other's undo list ahead of x's own undo invocations. */
KIV_API void undoable_command_append_command_undo_invocations(t_undoable_command *x,
                                                              t_undoable_command *other);
/* "name", "serialnumber", "do_invocations", "undo_invocations". */
KIV_API t_kiv_err undoable_command_appendtodictionary(t_undoable_command *x, struct _dictionary *d);
/* Every invocation read targets `target`. Null on a null dictionary. */
KIV_API t_undoable_command *undoable_command_new_fromdictionary(struct _dictionary *d, t_object *target);

/* ---------------------------------------------------------------- undo manager */

typedef struct _undomanager {
    t_object ob;
    t_object *owner;       /* the editing controller; not owned */
    t_linklist *undostack; /* element 0 is the top */
    t_linklist *redostack;
    t_atom_long lastserial;
    t_atom_long savedserial;
    t_undoable_command *current;
    struct _qelem *logqelem;
    char insideundo;
    char insideredo;
    char insideloadlog;
} t_undomanager;

/* Registers "undomanager", then the invocation and command classes. */
KIV_API void undomanager_initclass(void);
KIV_API t_undomanager *undomanager_new(t_object *controller);
KIV_API void undomanager_free(t_undomanager *x);
KIV_API void undomanager_pushundoablecommand(t_undomanager *x, t_undoable_command *c);
/* -1 when there is nothing to undo (or redo). */
KIV_API t_kiv_err undomanager_undo(t_undomanager *x);
KIV_API t_kiv_err undomanager_redo(t_undomanager *x);
KIV_API long undomanager_canundo(t_undomanager *x);
KIV_API long undomanager_canredo(t_undomanager *x);
KIV_API long undomanager_insideundo(t_undomanager *x);
KIV_API long undomanager_inside_undo_or_redo(t_undomanager *x);
KIV_API long undomanager_inside_loadfromlogfile(t_undomanager *x);
KIV_API t_undoable_command *undomanager_currentcommand(t_undomanager *x);
/* Never null: the empty text for an empty stack. */
KIV_API const char *undomanager_topundoname(t_undomanager *x);
KIV_API const char *undomanager_topredoname(t_undomanager *x);
KIV_API t_symbol *undomanager_topundocategory(t_undomanager *x);
KIV_API t_symbol *undomanager_topredocategory(t_undomanager *x);
KIV_API t_atom_long undomanager_topserialnumber(t_undomanager *x);
KIV_API t_atom_long undomanager_getsavedserialnumber(t_undomanager *x);
/* Requests one coalesced rewrite of the edit log. */
KIV_API void undomanager_updatelogfile(t_undomanager *x);
/* Writes (through a temporary file and a rename) or deletes the edit log. */
KIV_API void undomanager_doupdatelogfile(t_undomanager *x);
KIV_API t_kiv_err undomanager_appendtodictionary(t_undomanager *x, struct _dictionary *d, long all);
KIV_API t_kiv_err undomanager_fromdictionary(t_undomanager *x, struct _dictionary *d);
KIV_API void undomanager_loadfromlogfile(t_undomanager *x);

/* ---------------------------------------------------------------- editing controller */

#define JPATCHERCONTROLLER_LOGNAME_MAX 512

typedef struct _jpatchercontroller {
    t_object ob;
    struct _jpatcher *patcher; /* not owned */
    t_undomanager *undomanager;
    t_undoable_command *command; /* the open transaction's command */
    t_atom_long depth;
    double lastendtime; /* milliseconds of the system timer */
    t_undoable_command *savedboxcommand;
    t_undoable_command *savedtextcommand;
    t_atom_long savedboxcount;
    t_atom *savedboxes;
    t_atom_long savedlinecount;
    t_atom *savedlines;
    t_object *view; /* not owned */
    double pasteoffsetx;
    double pasteoffsety;
    t_atom_long offsetdisabled;
    t_atom_long autoeditnextbox;
    t_atom_long keepnewobjects;
    t_symbol *prototypename;
    double assignedx;
    double assignedy;
    int16_t logpath;
    char logname[JPATCHERCONTROLLER_LOGNAME_MAX];
    t_object *obex; /* the object extension table */
} t_jpatchercontroller;

/* Registers "jpatchercontroller" in nobox, with an object extension table
   and its whole message table (jpatchercontroller_editops_init), before any
   controller is made. */
KIV_API void jpatchercontroller_initclass(void);
KIV_API t_kivclass *jpatchercontroller_class(void);

KIV_API t_jpatchercontroller *jpatchercontroller_new(t_object *patcher);
KIV_API void jpatchercontroller_free(t_jpatchercontroller *x);

/* Transactions nest; the outermost name stands. Within 200 ms of the last
   end a transaction of the same name continues the top undo step. */
KIV_API t_kiv_err jpatchercontroller_begintransaction(t_jpatchercontroller *x, const char *name);
KIV_API t_kiv_err jpatchercontroller_endtransaction(t_jpatchercontroller *x);
KIV_API t_kiv_err jpatchercontroller_canceltransaction(t_jpatchercontroller *x, long undo);
KIV_API t_kiv_err jpatchercontroller_begintransaction_localized(t_jpatchercontroller *x, t_symbol *key);
KIV_API t_kiv_err jpatchercontroller_begintransaction_command(t_jpatchercontroller *x, t_symbol *command);
KIV_API t_kiv_err jpatchercontroller_begintransaction_submenu_command(t_jpatchercontroller *x, t_symbol *menu,
                                                                      t_symbol *command);
KIV_API t_kiv_err jpatchercontroller_renametransaction_localized(t_jpatchercontroller *x, t_symbol *key);
KIV_API t_kiv_err jpatchercontroller_wrapper_begin(t_jpatchercontroller *x, t_symbol *key);
KIV_API t_kiv_err jpatchercontroller_wrapper_end(t_jpatchercontroller *x, long discard);
KIV_API long jpatchercontroller_insidetransaction(t_jpatchercontroller *x);
KIV_API long jpatchercontroller_currenttransactionisempty(t_jpatchercontroller *x);
/* The open command, or null: what the edits record into. */
KIV_API t_undoable_command *jpatchercontroller_getcurrentcommand(t_jpatchercontroller *x);
KIV_API t_undomanager *jpatchercontroller_getundomanager(t_jpatchercontroller *x);

KIV_API long jpatchercontroller_canundo(t_jpatchercontroller *x);
KIV_API long jpatchercontroller_canredo(t_jpatchercontroller *x);
KIV_API const char *jpatchercontroller_topundoname(t_jpatchercontroller *x);
KIV_API const char *jpatchercontroller_topredoname(t_jpatchercontroller *x);
KIV_API t_atom_long jpatchercontroller_topserialnumber(t_jpatchercontroller *x);
KIV_API t_symbol *jpatchercontroller_topundocategory(t_jpatchercontroller *x);
KIV_API t_symbol *jpatchercontroller_topredocategory(t_jpatchercontroller *x);
KIV_API t_kiv_err jpatchercontroller_undo(t_jpatchercontroller *x);
KIV_API t_kiv_err jpatchercontroller_redo(t_jpatchercontroller *x);
KIV_API t_kiv_err jpatchercontroller_undo_or_redo(t_jpatchercontroller *x, long undo);
KIV_API void jpatchercontroller_undo_or_redo_to_position(t_jpatchercontroller *x, t_atom_long position);
KIV_API void jpatchercontroller_restoreundofromdictionary(t_jpatchercontroller *x, struct _dictionary *d);
KIV_API void jpatchercontroller_restorependingchanges(t_jpatchercontroller *x);

KIV_API void jpatchercontroller_setpatcherview(t_jpatchercontroller *x, t_object *view);
KIV_API void jpatchercontroller_setautoeditnextbox(t_jpatchercontroller *x);
KIV_API void jpatchercontroller_setkeepnewobjects(t_jpatchercontroller *x, long keep);
KIV_API long jpatchercontroller_disableoffset(t_jpatchercontroller *x, long disabled);
KIV_API void jpatchercontroller_saveselections(t_jpatchercontroller *x);
KIV_API void jpatchercontroller_freesavedselections(t_jpatchercontroller *x);
KIV_API void jpatchercontroller_notifyloadfinished(t_jpatchercontroller *x);

/* The folder of editor logs (0: no log is written). */
KIV_API int16_t jpatchercontroller_geteditorlogspath(void);
/* Tests and the application point the editor logs elsewhere; 0 restores the
   default folder. */
KIV_API void jpatchercontroller_seteditorlogspath(int16_t path);
KIV_API void jpatchercontroller_createlogfile(t_jpatchercontroller *x);
/* `name` must hold JPATCHERCONTROLLER_LOGNAME_MAX bytes. */
KIV_API void jpatchercontroller_getlogfilepath(t_jpatchercontroller *x, int16_t *path, char *name);
KIV_API void jpatchercontroller_setlogfilename(t_jpatchercontroller *x, const char *name);
KIV_API void jpatchercontroller_deletelogfile(t_jpatchercontroller *x, long notify);

/* The time source of the 200 ms window (milliseconds); null restores the
   system timer. Lets tests drive time deterministically. */
typedef double (*t_jpatchercontroller_clockfn)(void);
KIV_API void jpatchercontroller_setclock(t_jpatchercontroller_clockfn fn);

/* ---------------------------------------------------------------- recording edits */

/* which: 1 the open command's do list, 0 its undo list. A null list means
   the open command's undo list. */
KIV_API t_kiv_err jpatchercontroller_saveattr(t_jpatchercontroller *x, long which, long count,
                                              t_atom *targets, t_symbol *attr);
KIV_API t_kiv_err jpatchercontroller_savepatcherattr(t_jpatchercontroller *x, long which, t_symbol *attr);
KIV_API t_kiv_err jpatchercontroller_dosaveboxrects(t_jpatchercontroller *x, t_linklist *list, t_symbol *kind,
                                                    long count, t_atom *targets);
KIV_API t_kiv_err jpatchercontroller_saveboxrect(t_jpatchercontroller *x, long count, t_atom *atoms);
KIV_API t_kiv_err jpatchercontroller_saveboxrects(t_jpatchercontroller *x, t_symbol *kind, long count,
                                                  t_atom *targets);
KIV_API t_kiv_err jpatchercontroller_savelinemidpoints(t_jpatchercontroller *x, long which, long count,
                                                       t_atom *cords);
KIV_API t_kiv_err jpatchercontroller_savelines(t_jpatchercontroller *x, t_linklist *list, long count,
                                               t_object **cords);
KIV_API t_invocation *jpatchercontroller_create_newlines_invocation(t_jpatchercontroller *x, long count,
                                                                    t_object **cords);
KIV_API t_invocation *jpatchercontroller_create_removelines_invocation(t_jpatchercontroller *x, long count,
                                                                       t_object **cords);
KIV_API t_invocation *jpatchercontroller_create_removeobjects_invocation(t_jpatchercontroller *x, long count,
                                                                         t_object **boxes);
/* lines (may be null) receives the newlines invocation of the cords with an
   end on the boxes, or null when there are none. */
KIV_API t_invocation *jpatchercontroller_create_newobjects_invocation(t_jpatchercontroller *x, long flags,
                                                                      long count, t_object **boxes,
                                                                      t_invocation **lines);
KIV_API t_kiv_err jpatchercontroller_saveboxes(t_jpatchercontroller *x, t_undoable_command *command,
                                               t_linklist *list, long flags, long count, t_object **boxes);
KIV_API t_kiv_err jpatchercontroller_refreshboxes(t_jpatchercontroller *x, t_undoable_command *command,
                                                  t_linklist *list, long flags, long count, t_object **boxes);
KIV_API t_kiv_err jpatchercontroller_savetext(t_jpatchercontroller *x, t_linklist *list, t_object *box);
KIV_API t_kiv_err jpatchercontroller_savezorders(t_jpatchercontroller *x, t_linklist *list, long count,
                                                 t_object **boxes);

KIV_API long jpatchercontroller_match_setattr_invocation(t_invocation *a, t_invocation *b);
KIV_API t_atom_ulong jpatchercontroller_hash_setattr_invocation(t_invocation *inv);
KIV_API long jpatchercontroller_match_setboxrect_invocation(t_invocation *a, t_invocation *b);
KIV_API t_atom_ulong jpatchercontroller_hash_setboxrect_invocation(t_invocation *inv);
KIV_API long jpatchercontroller_match_setpatcherattr_invocation(t_invocation *a, t_invocation *b);
KIV_API long jpatchercontroller_match_newobjects(t_invocation *a, t_invocation *b);

KIV_EXTERN_C_END

#endif
