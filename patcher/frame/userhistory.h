// The typed-object history: the texts a user has typed, per history name
// (the object box uses "newobj"), most recent first, kept across runs in
// "userhistory.kivpref" of the preferences folder. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// One remembered text. Search results are whole copies of entries.
typedef struct _historyentry {
    t_object ob;
    t_symbol *text;
    t_symbol *kind;
    t_symbol *othertext; // the empty symbol when there is none
    t_atom_long date;    // larger is more recent
} t_historyentry;

// Makes the tables and the entry class, and reads the file once per run.
KIV_API void userhistory_init(void);
// Puts the text at the front of that history (moving it there when it is
// already in it) with the history's next date.
KIV_API void userhistory_add(t_symbol *historyname, t_symbol *text, t_symbol *kind, t_symbol *othertext);
// The entries whose text contains the text (case-sensitive), most recent
// first, as a new array the caller frees (sysmem_freeptr); 0 and no array
// when nothing matches.
KIV_API void userhistory_search(t_symbol *historyname, const char *text, long *count,
                                t_historyentry **records);
// Writes every history to the file (nothing when there is none).
KIV_API void userhistory_save(void);
// Forgets every history and lets the next init read the file again (tests).
KIV_API void userhistory_reset(void);

// Fills the model's editing-aid and autocompletion history seams and the
// start-up's "userhistory_save" step.
void userhistory_fill_seams(void);

KIV_EXTERN_C_END
