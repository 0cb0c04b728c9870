// The parameter record of one box and what the parameter library's files
// share about it. The exported functions are declared in kiv_parameter.h.
#pragma once

#include "kiv.h"
#include "kiv_parameter.h"

#include <atomic>

struct _dataclock;
struct _dataqelem;

typedef struct _param_object {
    t_object ob;
    // What the hub's gather sorts and filters on, side by side behind the
    // header: a gather of thousands of parameters reads each record once,
    // and fields spread over the record cost it a cold line each.
    t_object *owner;
    t_atom_long order;
    t_atom_long index;
    t_symbol *longname;
    int32_t type;
    int32_t bogus;
    char invisible;
    char enabled;
    char type_enable;
    char linknames;
    t_symbol *shortname;
    double mmin, mmax;
    t_atom *enumvals;
    long enumcount;
    t_atom *enumicons;
    long enumiconcount;
    double lmin, lmax;
    double tarnval;
    t_atomarray *blobval;
    t_systhread_mutex bloblock;
    int32_t modmode;
    double modmin, modmax;
    char initial_enable;
    t_atomarray *initial;
    int32_t unitstyle;
    double exponent;
    t_atom_long steps;
    double speedlim;
    char defer;
    t_symbol *units;
    t_symbol *info;
    t_object *patcher;   // the hub holder it is registered with
    t_symbol *tablename; // "__parameter_%p" of that holder
    // What registration reads and writes besides the fields above, on the
    // same line of the record: at a loadbang of thousands each line is a
    // cold read.
    // The speed-limit clock is made on the first output the limit holds
    // back, on the scheduler the hub answered at registration: most
    // parameters never need one, and a clock made for each at its loadbang
    // was allocations scattered over memory, every one written cold.
    struct _dataclock *speedclock;
    void *speedsched;
    // The long name a rename replaced, until its registration tells the
    // clients; null when there is none.
    t_symbol *old_longname;
    char initialized;
    char speedwanted;
    char text[256];
    char focus;
    t_symbol *annotation_name;
    double quietval;
    std::atomic<int32_t> intick;
    std::atomic<int32_t> autosetting; // nonzero while the hub itself sets the host value
    char renaming;
    double autoval, autorate, autolast, autoremain;
    double modval, modrate, modlast, modremain;
    int32_t autostate;
    char changed;
    char dirty;
    t_symbol *assign_midi, *assign_key, *assign_macro;
    t_atom_long mapping_index;
    int32_t learning_mode;
    t_symbol *fileref_path, *fileref_displaypath, *fileref_displayname;
    t_symbol *boxpath;
    long cachedcount;
    t_atom *cached;
    char readonly;
    char marksdocument;
    double lastoutput;
    struct _dataqelem *deferelem;
    t_atom_long autoclients;
    char awaiting_initial;
    t_critical outputlock;
    char noblobcache;
    t_object *hub;
    char hubcached;
    t_object *plugdevice;
    char plugdevicecached;
    t_object *valueof;
    char valueofcached;
    t_qelem *gesture;
    t_dictionary *overrides;
} t_param_object;

// The registry's attach, detach and notify for the library's own records,
// which all begin with the object header.
inline long object_attach_byptr(void *client, void *server)
{
    return object_attach_byptr(static_cast<t_object *>(client), static_cast<t_object *>(server));
}
inline long object_detach_byptr(void *client, void *server)
{
    return object_detach_byptr(static_cast<t_object *>(client), static_cast<t_object *>(server));
}
inline long object_attach_byptr_register(void *client, void *server, t_symbol *ns)
{
    return object_attach_byptr_register(static_cast<t_object *>(client), static_cast<t_object *>(server), ns);
}
inline long object_notify(void *x, t_symbol *msg, void *data)
{
    return object_notify(static_cast<t_object *>(x), msg, data);
}

// The two-byte flag record carried from a tick to its delayed output.
struct t_param_outflags {
    char notify;
    char deferred;
};

// ---------------------------------------------------------------- shared inside the library
namespace params
{
// The pre-made symbols of the parameter system, made once by
// parameter_symbol_init.
struct t_syms {
    t_symbol *empty, *valueof, *parameter_enable, *parameter_mappable, *parameter_kivval, *parameter_tarnval,
        *parameter_longname, *parameter_shortname, *parameter_type, *parameter_range, *parameter_bogus,
        *parameter_initial, *parameter_invisible, *parameter_units, *parameter_unitstyle, *parameter_enum,
        *parameter_mmin, *parameter_mmax, *parameter_order, *parameter_modmode, *parameter_modrange,
        *parameter_scriptname, *parameter_initial_enable, *param_object, *param_hub, *_parameter,
        *_parameter_hub, *_parameter_hash, *_parameter_initinfo, *loadbang_parameter,
        *param_automate, *param_modulate, *param_modify, *param_add, *param_remove, *param_valuechanged,
        *attr_modified, *modified, *setvalueof, *free, *willfree, *rename, *getplugdevice, *getparameterstate,
        *getlearningcolor, *begingesture, *contextmenu_items, *contextmenu_action, *kft_device, *tarnowner,
        *kivtilde_plugdevice, *devicestatechanged, *getdevicestate, *wantsfocus, *getscheduler,
        *getcachedvalsforboxpath, *substitute_curdata, *has_gathered, *varname, *annotation, *annotation_name,
        *getname, *P, *B, *D, *S, *nobox, *box, *parameter_ns, *float64, *atom, *symbol, *long_, *char_,
        *int32, *parameter_valuemodified, *hashtab_entry_new, *hashtab_entry_free, *plugdevice_key,
        *pluginterface_key, *parameter_prototype, *parameter_hasminmax, *parameter_minmax,
        *saved_attribute_attributes, *saved_object_attributes, *getvalueof, *valuetostring,
        *valuetoeditstring, *stringtovalue, *editstringtovalue, *parameter_attr_override, *filepath,
        *sprintf_, *getargs, *eval, *update_values_for_param, *mouseup;
};
const t_syms &syms();

// Every write of what the hub's gather reads of a record (its owner, order,
// index, long name, type, bogus and invisible flags) is counted: a gather
// that finds the count where it left it knows every record as it read
// them, without reading thousands of records again. The hub's swap writes
// the indexes it keeps itself, and does not count them.
uint64_t record_writes();
void record_written();

// A placeholder left by a box that went (bogus 2 or 3), to be taken over
// or freed.
inline bool is_placeholder(const t_param_object *p)
{
    return p && (p->bogus == 2 || p->bogus == 3);
}

// The parameter object of an owner's obex, or null.
t_param_object *lookup(t_object *owner);
// The kinds of parameter.
enum { k_float = 0, k_int = 1, k_enum = 2, k_blob = 3, k_file = 4 };

// A function of any signature as a message-list entry.
template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
// A message's whole-number answer, as the untyped call carries it.
inline void *answer(long r)
{
    return reinterpret_cast<void *>(intptr_t(r));
}
// The record as the exported functions take it.
inline _param_object *pub(t_param_object *p)
{
    return reinterpret_cast<_param_object *>(p);
}

// Replaces an atom list of the record with a copy of at most 256 atoms.
void set_atoms(t_atom *&av, long &ac, long n, const t_atom *src);
// A new atom array (flagged to free the objects it holds) of the atoms made
// plain by parameter_atom_fix_objects; null when it cannot be made.
t_atomarray *fixed_atomarray(long ac, t_atom *av);
// Registers a table of A_CANT messages.
struct t_method_entry {
    method m;
    const char *name;
};
void add_cant_methods(t_kivclass *c, const t_method_entry *entries, size_t count);

// Sets every entry of d but the two skipped keys as an attribute of x.
void apply_entries(t_param_object *x, t_dictionary *d, t_symbol *skip1, t_symbol *skip2);
// Forgets the cached hub, plug device and valueof attribute.
void clear_caches(t_param_object *x);

// Opens and closes a parameter-setting context (kind 9).
void begin_state(t_param_object *x, long state, long notify);
void end_state();

// Value helpers of param_values.cpp.
double effective_min(const t_param_object *x);
double effective_max(const t_param_object *x);
double round_half_away(double v);

// The name tables of a hub holder (param_register.cpp).
t_hashtab *name_table(t_symbol *tablename);
t_hashtab *reverse_table(t_symbol *tablename);
void tables_remove(t_param_object *x);
// Makes the holder's name tables once; frees them with the placeholders
// they still hold (the hub does, when it goes).
void tables_make(t_object *holder);
void tables_free(t_object *holder);
// False when the hub's getcachedvalsforboxpath has nothing for any box
// (no loaded "parameters", no load or paste replace under way): a
// registration then skips working out its box path.
bool hub_may_have_cached(t_object *hub);
// A parameter's box path is set only when it becomes a placeholder. The
// registry counts the parameters holding each path, so that a registration
// during a load need not walk every parameter of the hub for its own path
// when no placeholder has it (param_register.cpp).
void boxpath_set(t_param_object *x, t_symbol *path);
void boxpath_forget(t_param_object *x);
bool boxpath_held(t_symbol *path);

// The speed-limit callback (param_values.cpp) that registration gives the
// data clock.
void speedlim_cfn(t_param_object *x, t_param_outflags *flags);

// The listener and info provider classes and the data timers.
void datatimers_init();
void jsutils_init();
void hub_init();

// Installs the parameter attributes of value-capable classes and the
// parameter data of their new objects into the kernel's seam.
void object_params_install();
} // namespace params

// Takes the saved "valueof" entry out of a box dictionary being made.
void object_parameter_process_boxdict(t_object *x, t_dictionary *d);
