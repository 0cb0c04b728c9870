// The instance shared by the `dict` box and the "dictwrap" class, and the
// handlers and state that their files share.
#pragma once

#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_linklist.h"
#include "kiv_string.h"
#include "kiv_types.h"

struct t_dictobj {
    t_object ob;
    void *outlet_dictionary; // 0: typed "dictionary"
    void *outlet_value;      // 1: get, getsize, gettype
    void *outlet_keys;       // 2: getkeys, contains
    void *outlet_names;      // 3: getnames
    void *proxy;             // inlet 1
    t_symbol *name;
    t_dictionary *dictionary; // one reference held
    t_object *editor;
    char embed;
    char quiet;
    t_string *text; // the wrapper's last "stringify"
    t_symbol *filepath;
    int16_t filepathid;
    t_symbol *filename;
    t_object *watcher;
    t_atom_long inletnum; // the proxy's number store
};

// ---------------------------------------------------------------- shared state (named_dictionary.cpp)

// Every live dict and dictwrap instance, in creation order (not owned).
t_linklist *dictobj_instances();
// Key-path errors are not posted while the flag is nonzero. Sets it and
// returns the previous value, which the caller puts back afterwards.
char dictobj_silent_exchange(char value);
// The symbols the dictionary objects use, made on first use.
struct t_dictobj_syms {
    t_symbol *dictionary; // the namespace and the message
    t_symbol *modified;
    t_symbol *data;
    t_symbol *dirty;
    t_symbol *P;
    t_symbol *D;
    t_symbol *nobox;
    t_symbol *box;
    t_symbol *dictclass;
    t_symbol *atomarray;
    t_symbol *string;
};
const t_dictobj_syms &dictobj_syms();

// Sends atoms with a selector (a prefix neither null nor empty) or as
// outlet_atoms does. Nothing for a null outlet.
void outlet_atoms_prefix(void *outlet, t_symbol *prefix, long ac, t_atom *av);
// Sends a copy of the array's atoms: a list when it is empty or begins with
// something other than a symbol, else a message named by the first atom.
void outlet_atomarray(void *outlet, struct _atomarray *a);

// True for a live object of class "dictionary" / "dictwrap".
bool dictobj_isdictionary(const t_object *o);
bool dictobj_iswrapper(const t_object *o);

// ---------------------------------------------------------------- handlers (dict_object.cpp)

t_kivclass *dictobj_class();
t_kivclass *dictwrap_class();

void dictobj_do_clear(t_dictobj *x);
void dictobj_do_clone(t_dictobj *x, t_symbol *name);
// "set" (create 0) and "replace" (create 1). 0 when something was stored.
t_kiv_err dictobj_do_set(t_dictobj *x, long ac, t_atom *av, bool create);
t_kiv_err dictobj_do_append(t_dictobj *x, long ac, t_atom *av);
t_kiv_err dictobj_do_parse(t_dictobj *x, t_symbol *s, long ac, t_atom *av);
t_kiv_err dictobj_do_setparse(t_dictobj *x, t_symbol *s, long ac, t_atom *av);
t_kiv_err dictobj_do_remove(t_dictobj *x, t_symbol *key);
// 1 or 0, resolving silently.
long dictobj_do_contains(t_dictobj *x, t_symbol *key);
// The keys (sorted when asked) as a new atom array; null when there are none.
struct _atomarray *dictobj_keys_array(t_dictobj *x, long sorted);
// The registered names, sorted, unique names only when asked; null for none.
struct _atomarray *dictobj_names_array(long withunique);
// Sends the name out outlet 0 as "dictionary" and the name.
void dictobj_send_name(t_dictobj *x);

// ---------------------------------------------------------------- files (dict_object_files.cpp)

// The file and coll messages; each defers its work to the main thread.
void dictobj_read_msg(t_dictobj *x, t_symbol *s, long ac, t_atom *av);
void dictobj_write_msg(t_dictobj *x, t_symbol *name);
void dictobj_writeagain_msg(t_dictobj *x);
void dictobj_readagain_msg(t_dictobj *x);
void dictobj_filechanged(t_dictobj *x, char *name, short path);
void dictobj_pull_from_coll(t_dictobj *x, t_symbol *name);
void dictobj_push_to_coll(t_dictobj *x, t_symbol *name);
// Ends the watch (instance freeing).
void dictobj_files_free(t_dictobj *x);

// ---------------------------------------------------------------- editor (dict_object_editor.cpp)

// "edit" and "dblclick": shows the editor window, made on first use.
void dictobj_edit(t_dictobj *x);
// "wclose": closes the editor's window (deferred).
void dictobj_wclose(t_dictobj *x);
// The editor's calls to its owner.
void dictobj_getsyntax(t_dictobj *x, t_symbol **syntax);
void dictobj_okclose(t_dictobj *x, char *prompt, short *answer);
void dictobj_edclose(t_dictobj *x, char **text, long size, t_object *editor);
void dictobj_eddidsave(t_dictobj *x, char *name, short path);
