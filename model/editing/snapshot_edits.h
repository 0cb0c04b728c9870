// Edits of three stores the parameter layer keeps for a patcher: the
// snapshot lists of boxes, the banks of the top-level patcher's parameter
// hub and the patcher's parameter mappings. The parameter code calls these
// functions; each records its exact inverse (boxes by moniker, dictionaries
// as clones) and performs the change through the store's own operations.
// Snapshot commands carry the category "snapshotlist", mapping commands
// "parameter_map", so that the windows of those stores can tell theirs
// apart. Main thread.
//
// A store that is not there answers "nothing done" and records nothing:
// snapshot edits on a box without a snapshot list 0, bank edits without a
// hub (or without the bank operations) -1, mapping edits without the
// mapping operations -1. A store operation that fails leaves no undo step.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// A box's snapshot list is the object the box answers "snapshotlist" with.
// It answers, as direct messages: "getcontainerid" (dictionary -> id
// symbol), "getcontainerbyid" (id -> dictionary, the list's own),
// "getcontainerposition" (id -> position), "replacecontainer" (id,
// dictionary), "insertcontainer" (dictionary, position, 1 when undo or redo
// inserts it), "deletecontainerandfile" (id), "movecontainer" (id,
// position) and "namecontainer" (id, name). Dictionaries handed to it stay
// the caller's: the list copies what it keeps.

KIV_API t_atom_long jpatchercontroller_replacesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                       struct _dictionary *d);
KIV_API t_atom_long jpatchercontroller_addsnapshot(t_jpatchercontroller *x, t_object *box, struct _dictionary *d,
                                                   long position);
KIV_API t_atom_long jpatchercontroller_deletesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                      long position);
KIV_API t_atom_long jpatchercontroller_movesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                    long position);
KIV_API t_atom_long jpatchercontroller_namesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                    t_symbol *oldname, t_symbol *newname);
KIV_API t_atom_long jpatchercontroller_autosavesnapshot(t_jpatchercontroller *x, t_object *box, long flag);

// The recorded forms, each led by the box's moniker; null when the box has
// none.
KIV_API t_invocation *jpatchercontroller_replacesnapshotinvocation(t_jpatchercontroller *x, t_object *box,
                                                                   t_symbol *id, struct _dictionary *d);
KIV_API t_invocation *jpatchercontroller_addsnapshotinvocation(t_jpatchercontroller *x, t_object *box,
                                                               struct _dictionary *d, long position);
KIV_API t_invocation *jpatchercontroller_deletesnapshotinvocation(t_jpatchercontroller *x, t_object *box,
                                                                  t_symbol *id, long position);
KIV_API t_invocation *jpatchercontroller_movesnapshotinvocation(t_jpatchercontroller *x, t_object *box,
                                                                t_symbol *id, long position);
KIV_API t_invocation *jpatchercontroller_namesnapshotinvocation(t_jpatchercontroller *x, t_object *box,
                                                                t_symbol *id, t_symbol *oldname,
                                                                t_symbol *newname);

// The messages: box first (object, moniker or id), then the arguments above.
KIV_API t_atom_long jpatchercontroller_replacesnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                           t_atom *argv);
KIV_API t_atom_long jpatchercontroller_addsnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                       t_atom *argv);
KIV_API t_atom_long jpatchercontroller_deletesnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);
KIV_API t_atom_long jpatchercontroller_movesnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                        t_atom *argv);
KIV_API t_atom_long jpatchercontroller_namesnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                        t_atom *argv);
KIV_API t_atom_long jpatchercontroller_autosavesnapshot_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);

// Banks: box, bank index (-1 appends), bank name, parameter names.
KIV_API t_atom_long jpatchercontroller_parameterbanks_newbank_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                                  t_atom *argv);
// Box, bank index.
KIV_API t_atom_long jpatchercontroller_parameterbanks_deletebank_imp(t_jpatchercontroller *x, t_symbol *s,
                                                                     long argc, t_atom *argv);
// Box, bank index, bank name, parameter names.
KIV_API t_atom_long jpatchercontroller_parameterbanks_editbank_imp(t_jpatchercontroller *x, t_symbol *s,
                                                                   long argc, t_atom *argv);

// Mappings. The state and the update return what the mapping operation
// answers; creation and deletion with apply clear record a change the
// mapping code already made.
KIV_API t_atom_long jpatchercontroller_mapping_state(t_jpatchercontroller *x, struct _dictionary *state);
KIV_API t_atom_long jpatchercontroller_mapping_update(t_jpatchercontroller *x, struct _dictionary *oldmapping,
                                                      struct _dictionary *newmapping);
KIV_API t_atom_long jpatchercontroller_mapping_create(t_jpatchercontroller *x, struct _dictionary *mapping,
                                                      long apply);
KIV_API t_atom_long jpatchercontroller_mapping_delete(t_jpatchercontroller *x, struct _dictionary *mapping,
                                                      long apply);
KIV_API t_atom_long jpatchercontroller_mapping_create_doimp(t_jpatchercontroller *x, struct _dictionary *mapping,
                                                            long apply);
KIV_API t_atom_long jpatchercontroller_mapping_delete_doimp(t_jpatchercontroller *x, struct _dictionary *mapping,
                                                            long apply);
KIV_API t_atom_long jpatchercontroller_mapping_state_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                         t_atom *argv);
KIV_API t_atom_long jpatchercontroller_mapping_update_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);
KIV_API t_atom_long jpatchercontroller_mapping_create_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);
KIV_API t_atom_long jpatchercontroller_mapping_delete_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);

// What the bank and mapping edits need of the parameter layer. The hub is
// the "_parameter_hub" entry of the top-level patcher's extension table.
// Applying a mapping state is the patcher's own seam
// (patcherseam_map_fromdictionary_direct). Installed once.
struct t_paramedit_services {
    // param_banks_getbankcount
    long (*bank_count)(t_object *hub);
    // param_banks_newbank_fromcontroller: 0 when made.
    t_kiv_err (*bank_new)(t_object *hub, t_object *box, long index, t_symbol *name, long count, t_atom *names);
    // param_banks_deletebank_fromcontroller
    t_kiv_err (*bank_delete)(t_object *hub, t_object *box, long index);
    // param_banks_editbank_fromcontroller
    t_kiv_err (*bank_edit)(t_object *hub, t_object *box, long index, t_symbol *name, long count, t_atom *names);
    // param_banks_getbankname
    t_symbol *(*bank_name)(t_object *hub, long index);
    // param_banks_getbankparamnames: count names into the array (the empty
    // symbol for an empty slot).
    void (*bank_paramnames)(t_object *hub, long index, long count, t_symbol **names);
    // parameter_map_appendtodictionary: the patcher's mapping state.
    void (*map_appendtodictionary)(t_object *patcher, struct _dictionary *d);
    // parameter_map_doupdate_direct, _docreate_direct, _dodelete_direct.
    t_kiv_err (*map_update)(t_object *patcher, struct _dictionary *oldmapping, struct _dictionary *newmapping);
    t_kiv_err (*map_create)(t_object *patcher, struct _dictionary *mapping);
    t_kiv_err (*map_delete)(t_object *patcher, struct _dictionary *mapping);
};
KIV_API void paramedit_services_set(const struct t_paramedit_services *s);

void jpatchercontroller_snapshots_init(t_kivclass *c);

KIV_EXTERN_C_END
