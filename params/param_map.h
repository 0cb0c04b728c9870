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
    unsigned char type; // 0 note-off, 1 note-on, 2 poly pressure, 3 control change, 4 program, 5 pressure, 6 bend
    unsigned char data1;
    unsigned char data2;
    int64_t channel;     // 0-based, the port's channel offset included
    const void *port;    // the input port's name as its record keeps it; only compared
    int16_t portnumber;  // the port's letter number (1 for "a"); 0 when no port is named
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
