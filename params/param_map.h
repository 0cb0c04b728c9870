// Mapping sources: the kinds of physical control a mapping can listen to
// ("midi" and "key"), the source names that identify one control, their
// readable forms, and raw MIDI and key events turned into source events
// that every mapping table hears.
#pragma once

#include "kiv.h"
#include "kiv_jgraphics.h"

#include <cstdint>

KIV_EXTERN_C_BEGIN

typedef int32_t t_parameter_map_flags;
enum {
    PARAMETER_MAP_FLAG_SWITCH = 1,   // on/off values: trigger rules, no exponent or steps
    PARAMETER_MAP_FLAG_RELATIVE = 2, // may be decoded as a relative controller
};

// One incoming MIDI channel message, as the MIDI input path fills it.
typedef struct _midi_eventnotification {
    unsigned char
        type; // 0 note-off, 1 note-on, 2 poly pressure, 3 control change, 4 program, 5 pressure, 6 bend
    unsigned char data1;
    unsigned char data2;
    int64_t channel;    // 0-based, the port's channel offset included
    const void *port;   // the input port's name as its record keeps it; only compared
    int16_t portnumber; // the port's letter number (1 for "a"); 0 when no port is named
} t_midi_eventnotification;

typedef struct _parameter_map_source {
    t_object ob;
    t_object *kind;
    t_symbol *type;
    method getreadablename;
    method setreadablename;
    method custommap;
    method isequal;
    t_parameter_map_flags flags;
    t_jrgb color;
} t_parameter_map_source;

typedef struct _parameter_map_sourceevent {
    t_symbol *type;
    t_symbol *name;
    void *data; // the t_midi_eventnotification of a MIDI event, null for a key
    t_atom value;
    double normalized;
    t_parameter_map_source *source;
    t_parameter_map_flags flags;
    int32_t result; // bit 0: a mapping table used the event
} t_parameter_map_sourceevent;

typedef struct _parameter_map_global {
    t_object ob;
    t_dictionary *sources;
} t_parameter_map_global;

// Start-up: the registry with "midi" and "key", the key name tables, the
// MIDI input path's entry. A second call does nothing.
KIV_API void parameter_map_init(void);
KIV_API t_parameter_map_global *parameter_map_global_new(void);
KIV_API long parameter_map_global_doregister(t_parameter_map_global *registry, t_object *kind, t_symbol *type,
                                             t_parameter_map_flags flags);
KIV_API t_parameter_map_source *parameter_map_source_new(t_object *kind, t_symbol *type,
                                                         t_parameter_map_flags flags);
KIV_API t_parameter_map_source *parameter_map_global_getsource(t_symbol *type);
KIV_API long parameter_map_global_verify_srctype(t_symbol *type);
KIV_API t_symbol *parameter_map_global_getsrctype(long index);
KIV_API t_symbol *parameter_map_readablesrcname_fromsrcname(t_symbol *type, t_symbol *name);
// The readable name of a source of that type, or null when unreadable; and
// the source name a typed readable name stands for, or null.
KIV_API t_symbol *parameter_map_source_getreadablename(t_symbol *type, t_symbol *name);
KIV_API t_symbol *parameter_map_source_setreadablename(t_symbol *type, t_symbol *readable);
// Whether an existing mapping's source (a) and an incoming one (b) are the
// same control.
KIV_API long parameter_map_source_isequal(t_symbol *type, t_symbol *a, t_symbol *b);

KIV_API long parameter_map_global_midievent(t_midi_eventnotification *n);
KIV_API long parameter_map_source_midi_newevent(t_midi_eventnotification *n);
KIV_API long parameter_map_source_key_newevent_keycode(long code, long modifiers, long down);
KIV_API long parameter_map_global_sourceevent_flags(t_symbol *type, t_symbol *name, void *data, t_atom *value,
                                                    double normalized, t_parameter_map_flags flags);

KIV_API t_symbol *parameter_map_source_keycode_readablesym(long code, long modifiers);
KIV_API t_symbol *parameter_map_source_keycode_readablesym_old(long code);
KIV_API t_symbol *parameter_map_source_key_readablesym(const char *text);
KIV_API long parameter_map_source_key_fromreadablesym(t_symbol *name);

// What the mapping tables provide to the sources: the list of all tables
// and one table's handling of an event. Installed by the tables; without
// them no event reaches anything.
typedef struct _parameter_map_tables {
    // Calls fn for each table in list order.
    void (*foreach)(void (*fn)(t_object *table, void *arg), void *arg);
    void (*event)(t_object *table, t_parameter_map_sourceevent *e);
    // The curve and the trigger rule that the kinds' custommap choose between.
    long (*curve)(t_object *mapping, t_parameter_map_sourceevent *e, double *out);
    long (*trigger)(t_object *mapping, t_parameter_map_sourceevent *e, double *out);
} t_parameter_map_tables;
KIV_API void parameter_map_settables(const t_parameter_map_tables *tables);

// For the suites: forget the last control change a 14-bit pair may start from.
KIV_API void parameter_map_clearlast(void);

KIV_EXTERN_C_END

KIV_EXTERN_C_BEGIN

// One mapping: a source of a type driving one parameter of a top-level
// patcher by its long name.
typedef struct _parameter_mapinfo {
    t_object *patcher;
    t_symbol *srctype;
    t_symbol *srcname;
    t_symbol *dstname;
    double min;
    double max;
    double exponent;
    int64_t steps;
    t_parameter_map_flags flags;
    char active;
    int32_t relative; // 0 off, 1 to 3 the relative encodings
    int32_t trigger;  // 0 toggle, 1 momentary, 2 cycle, 3 retrigger
    int32_t pickup;   // 0 off, 1 pickup, 2 scale
    double lastinput;
} t_parameter_mapinfo;

typedef struct _parameter_map t_parameter_map;

KIV_API t_object *parameter_map_initpatcher(t_object *patcher);
KIV_API t_parameter_map *parameter_map_frompatcher(t_object *patcher, long create);
KIV_API long parameter_map_docreate_direct(t_object *patcher, t_dictionary *d);
KIV_API long parameter_map_dodelete_direct(t_object *patcher, t_dictionary *d);
KIV_API long parameter_map_doupdate_direct(t_object *patcher, t_dictionary *olddict, t_dictionary *newdict);
KIV_API long parameter_map_deletemap_forsource(t_object *patcher, t_symbol *type, t_symbol *parameter);
// The records of the list (a null-ended array), or all of them when null.
KIV_API long parameter_map_deletemaps(t_object *patcher, t_parameter_mapinfo **list);
KIV_API long parameter_map_active(t_object *patcher, t_parameter_mapinfo *record, long on);
KIV_API long parameter_map_updatesrcdst(t_object *patcher, t_parameter_mapinfo *record, t_symbol *name,
                                        long isparameter, t_parameter_mapinfo **out);
KIV_API long parameter_map_updatemap(t_object *patcher, t_parameter_mapinfo *oldrecord,
                                     t_parameter_mapinfo *newrecord);
KIV_API long parameter_map_ismapped(t_object *patcher, t_symbol *type, t_symbol *parameter);
KIV_API long parameter_map_ismapping(t_object *patcher, t_symbol **type);
KIV_API long parameter_map_mappingenabled(t_object *patcher, t_symbol *type, long on);
KIV_API t_object *parameter_map_showmappings(t_object *patcher);
KIV_API long parameter_map_setlearning_forparameter(t_object *patcher, t_symbol *parameter);
KIV_API long parameter_map_valueof_set(t_object *patcher, t_symbol *parameter);
KIV_API long parameter_map_mapcount_forsource(t_object *patcher, t_symbol *type);

// A record from its dictionary form; type and parameter from the
// dictionary unless given. Null without "srcname" (or the missing two).
KIV_API t_parameter_mapinfo *parameter_mapinfo_fromdictionary(t_dictionary *d, t_symbol *type,
                                                              t_symbol *parameter);
// The dictionary form; the full form names type and parameter too.
KIV_API t_dictionary *parameter_mapinfo_todictionary(const t_parameter_mapinfo *record, long full);
KIV_API void parameter_mapinfo_free(t_parameter_mapinfo *record);

// The table's own operations, for the event handling, the windows and the
// mappings box. Lookups expect the caller to hold the table's lock.
KIV_API t_parameter_mapinfo *parameter_map_lookup_dst(t_parameter_map *table, t_symbol *type,
                                                      t_symbol *parameter);
// The records of that type in insertion order, or of every type for
// "all"; a new null-ended array the caller frees, or null when none.
KIV_API t_parameter_mapinfo **parameter_map_getmaps(t_parameter_map *table, t_symbol *type);
KIV_API long parameter_map_create(t_parameter_map *table, t_parameter_mapinfo *record);
KIV_API long parameter_map_docreate(t_parameter_map *table, t_parameter_mapinfo *record);
KIV_API long parameter_map_delete(t_parameter_map *table, t_parameter_mapinfo *record, long refresh);
KIV_API t_object *parameter_map_getpatcher(t_parameter_map *table);
// The type being learnt, null when mapping mode is off; the parameter last
// given the learning focus in this mode; the feedback records by long name.
KIV_API t_symbol *parameter_map_learningtype(t_parameter_map *table);
KIV_API t_symbol *parameter_map_learningparameter(t_parameter_map *table);
KIV_API t_hashtab *parameter_map_outgoing(t_parameter_map *table);
KIV_API void parameter_map_readlock(t_parameter_map *table, long lock);
// The parameters one source drives (the caller holds the lock), or null.
#ifdef __cplusplus
}
#include <vector>
const std::vector<t_parameter_mapinfo *> *parameter_map_getsrcdict(t_parameter_map *table, t_symbol *type,
                                                                   t_symbol *name);
extern "C" {
#endif

// What a table does with a source event, the value rules of a mapping (0
// when a value came out) and the feedback of a changed value.
KIV_API void parameter_map_event(t_parameter_map *table, t_parameter_map_sourceevent *e);
KIV_API long parameter_map_curve(t_object *mapping, t_parameter_map_sourceevent *e, double *out);
KIV_API long parameter_map_trigger(t_object *mapping, t_parameter_map_sourceevent *e, double *out);
KIV_API void parameter_map_feedback(t_parameter_map *table, t_symbol *parameter);
// Documents and mapping files: the document form under "parameter_map"
// written into a patcher's dictionary (nothing for an empty table) and read
// back, replacing every mapping (only those of parameters with a box when
// existingonly); the mapping files of that form; the `mappings` box.
KIV_API void parameter_map_doappendtodictionary(t_parameter_map *table, t_dictionary *d);
KIV_API long parameter_map_dofromdictionary_direct(t_parameter_map *table, t_dictionary *d,
                                                   long existingonly);
KIV_API void parameter_map_appendtodictionary(t_object *patcher, t_dictionary *d);
KIV_API void parameter_map_fromdictionary_direct(t_object *patcher, t_dictionary *d, long existingonly);
// A null or empty name, or one that does not resolve, asks with a dialog.
// 0 when written or read, -1 otherwise (cancelled, unreadable, no table).
KIV_API long parameter_map_savemappings(t_object *patcher, t_symbol *name);
KIV_API long parameter_map_loadmappings(t_object *patcher, t_symbol *name);
KIV_API void parameter_map_files_init(void);

// The table classes and the undo entries; part of parameter_map_init.
KIV_API void parameter_map_tables_init(void);

KIV_EXTERN_C_END
