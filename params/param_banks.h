// Parameter banks: numbered, named groups of eight parameter names that a
// hub keeps for a device of the host application, made on first use from
// the banks saved with the patcher or from the parameters' mapping indexes,
// kept without gaps in their numbering, and reported to the device on every
// change. Without a host-application device every call answers as if there
// were no banks. Main thread.
#pragma once

#include "kiv.h"

#include <array>
#include <vector>


struct _dictionary;

// One bank: its index equals its place in the list; "-" marks an empty
// control; a placeholder only fills a gap in the numbering.
struct t_param_bank {
    t_atom_long index;
    t_symbol *name;
    t_symbol *parameters[8];
    char placeholder;
};

// At the parameter classes' start-up: fills the bank edits of the patcher's
// editing controller (keeping the mapping entries another layer filled).
KIV_API void param_banks_init(void);
// The hub's bank messages ("newbank", "editbank", "deletebank",
// "getbankcount", "getbankname", "getbankparameters", "getbankparamnames").
void param_banks_addmethods(t_kivclass *hubclass);
// Whether the hub has made banks (a saved document then carries them).
bool param_banks_made(t_object *hub);

// The hub's banks, made on the first ask when its device is the host
// application's; null otherwise.
KIV_API std::vector<t_param_bank> *param_banks_getbanks(t_object *hub);
KIV_API long param_banks_getbankcount(t_object *hub);
KIV_API t_symbol *param_banks_getbankname(t_object *hub, long index);
KIV_API long param_banks_getbankparameters(t_object *hub, long index, long n, int32_t *out);
KIV_API long param_banks_getbankparamnames(t_object *hub, long index, long n, t_atom *out);
// -1 when there are no banks, the name is null or the record is refused.
KIV_API long param_banks_newbank(t_object *hub, t_object *requester, long index, t_symbol *name, long count,
                                 t_atom *names);
KIV_API long param_banks_editbank(t_object *hub, t_object *requester, long index, t_symbol *name, long count,
                                  t_atom *names);
KIV_API long param_banks_deletebank(t_object *hub, t_object *requester, long index);
// The same changes for the patcher's editing controller: no report to the
// device (the controller's undo records the inverse).
KIV_API long param_banks_newbank_fromcontroller(t_object *hub, t_object *box, long index, t_symbol *name,
                                                long count, t_atom *names);
KIV_API long param_banks_editbank_fromcontroller(t_object *hub, t_object *box, long index, t_symbol *name,
                                                 long count, t_atom *names);
KIV_API long param_banks_deletebank_fromcontroller(t_object *hub, t_object *box, long index);
// Replaces (or adds in order) the bank with the record's index.
KIV_API long param_banks_editbank_direct(t_object *hub, t_object *requester, const t_param_bank *record);
// The saved form: {"<index>": {"index", "name", "parameters"}}; empty
// without banks. The caller frees it.
KIV_API struct _dictionary *param_banks_todictionary(t_object *hub);
// Replaces the banks by a saved form; entries missing a key are skipped.
KIV_API void param_banks_fromdictionary(t_object *hub, struct _dictionary *d);
KIV_API void param_banks_clear(t_object *hub);
KIV_API void param_banks_free(t_object *hub);
// The hub heard "free" from sender: true when it was the banks window,
// which the hub then forgets.
bool param_banks_forget_window(t_object *hub, t_object *sender);
// The banks window the hub shows ("showbankswindow"), else null.
t_object *param_banks_getwindow(t_object *hub);

