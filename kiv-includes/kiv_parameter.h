/* Parameters: the values a patch exposes to automation, snapshots, mappings
   and presets. Each parameter box's object carries a param_object (in its
   obex under "_parameter") that holds names, type, range, unit style and
   value state; the functions here convert its values and texts, register it
   under a unique long name in its hub holder and let objects read and write
   their value through the parameter-setting states. Results: 0 success, -1
   failure or refused, -2 bad argument, -4 out of memory. */
#ifndef KIV_PARAMETER_H
#define KIV_PARAMETER_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _param_object;
struct _dictionary;
struct _hashtab;

/* Event-context kind and variants of a parameter-setting state. */
#define PARAM_EVENTCONTEXT_KIND 9
#define PARAM_SETTING_VARIANT 0x900
#define PARAM_SETTING_ENDRESTOREPRESET 0x905
#define PARAM_SETTING_NOTIFY 0x10000000

/* Types, unit styles and visibility. */
enum { PARAM_TYPE_FLOAT = 0, PARAM_TYPE_INT, PARAM_TYPE_ENUM, PARAM_TYPE_BLOB, PARAM_TYPE_FILE };
enum {
    PARAM_UNIT_INT = 0,
    PARAM_UNIT_FLOAT,
    PARAM_UNIT_MS,
    PARAM_UNIT_HZ,
    PARAM_UNIT_DB,
    PARAM_UNIT_PERCENT,
    PARAM_UNIT_PAN,
    PARAM_UNIT_SEMITONE,
    PARAM_UNIT_MIDI,
    PARAM_UNIT_CUSTOM,
    PARAM_UNIT_NATIVE
};

/* ---------------------------------------------------------------- start-up */
/* Registers the parameter classes and symbols; once, at early start-up. */
KIV_API void parameter_init(void);
/* Frees the process-wide parameter tables at shutdown. */
KIV_API void parameter_free(void);

/* ---------------------------------------------------------------- the record */
/* A new parameter record of owner, null for a null owner. */
KIV_API struct _param_object *param_object_new(t_object *owner);
KIV_API void param_object_free(struct _param_object *x);
KIV_API void param_object_notify(struct _param_object *x, t_symbol *s, t_symbol *msg, void *sender,
                                 void *data);
KIV_API t_object *param_object_get_hub(struct _param_object *x);
KIV_API t_object *param_object_get_plugdevice(struct _param_object *x);
KIV_API t_object *param_object_get_valueof(struct _param_object *x);
KIV_API t_symbol *param_object_get_boxpath(struct _param_object *x);
KIV_API long param_object_get_automation_state(struct _param_object *x);
KIV_API void param_object_update_values(struct _param_object *x);
KIV_API void param_object_parameter_setblobval(struct _param_object *x, long argc, t_atom *argv);
KIV_API long param_object_is_visible(struct _param_object *x);
KIV_API long param_object_is_automated(struct _param_object *x);
KIV_API void param_object_automate(struct _param_object *x, void *data);
KIV_API void param_object_modulate(struct _param_object *x, void *data);
KIV_API void parameter_autoclient_add(struct _param_object *x);
KIV_API void parameter_autoclient_remove(struct _param_object *x);
/* Atoms with objects made plain: a string becomes a symbol, a dictionary a
   clone, any other object the empty symbol. *out is allocated. */
KIV_API void parameter_atom_fix_objects(long argc, t_atom *argv, long *outc, t_atom **out);

/* Parameter-setting contexts. state -1 and 0 give 0x900, 1 to 4 give 0x901
   to 0x904, others 0x902; notify sets bit 0x10000000. */
KIV_API void param_begin_setting_state(struct _param_object *x, long state, long notify);
KIV_API void param_end_setting_state(void);
/* The state (0 to 4) of the innermost setting context of x, else -1. */
KIV_API long param_get_setting_state(struct _param_object *x);
/* The notify bit of that context; 1 when there is none. */
KIV_API long param_get_notify_state(struct _param_object *x);

/* Info codes (-1 to 39) and their attribute names. */
KIV_API t_symbol *object_parameter_type2symbol(long code);
KIV_API long object_parameter_symbol2type(t_symbol *name);

/* Host device: whether the device is the host application's. */
KIV_API long param_plugdevice_is_Tarn(t_object *device);
KIV_API long object_parameter_is_in_Tarn(t_object *x);
KIV_API long object_parameter_is_in_kivtilde(t_object *x);

/* ---------------------------------------------------------------- values and texts */
KIV_API double param_object_clip_and_step(struct _param_object *x, double v);
KIV_API long param_object_parameter_needs_update(struct _param_object *x, double v);
KIV_API double param_object_parameter_do_tarnval_set(struct _param_object *x, double v);
KIV_API void param_object_parameter_tarnval_setter(struct _param_object *x, double v);
KIV_API void param_object_parameter_settarnval(struct _param_object *x, double v);
KIV_API double param_object_linear2real(struct _param_object *x, double v);
KIV_API double param_object_real2linear(struct _param_object *x, double v);
KIV_API double param_object_distance2real(struct _param_object *x, double d);
KIV_API double param_object_real2distance(struct _param_object *x, double v);
/* Display and edit texts of a linear value. With out, a new 256-character
   buffer the caller frees (sysmem_freeptr); without, the record's own. */
KIV_API const char *param_object_parameter_string_get(struct _param_object *x, char **out, double v);
KIV_API const char *param_object_parameter_editstring_get(struct _param_object *x, char **out, double v);
/* -1 for an unknown style (buffer unchanged), else 0. */
KIV_API long param_object_parameter_valuetostring(struct _param_object *x, char *buf, long size, double v);
KIV_API long param_object_parameter_valuetoeditstring(struct _param_object *x, char *buf, long size,
                                                      double v);
/* Text to a real value: 0, or -1 when the text does not read in the
   parameter's style (the value is then not written). */
KIV_API long param_object_parameter_stringtovalue(struct _param_object *x, double *out, const char *text);
KIV_API long param_object_parameter_editstringtovalue(struct _param_object *x, double *out, const char *text);
KIV_API double param_object_parameter_value_get(struct _param_object *x, const char *text);
KIV_API double param_object_parameter_value_get_editstring(struct _param_object *x, const char *text);
KIV_API void param_object_parameter_cnote2str(long note, char *buf, long size, long octaveup);
KIV_API void param_object_parameter_num2note(long note, char *buf, long size);
KIV_API long param_object_parameter_note2num(const char *text);
/* Value and unit of a text (upper-cased in place); 0 when it matched. */
KIV_API long param_object_get_value_and_unit(char *text, double *value, t_symbol **unit);
KIV_API void param_object_tick(struct _param_object *x, long force, double now);
KIV_API void param_object_tick_finish(struct _param_object *x, double now);
KIV_API void param_object_set_automation_value(struct _param_object *x, double v);

/* ---------------------------------------------------------------- registration */
KIV_API void param_object_loadfn(struct _param_object *x);
KIV_API void param_object_copy(struct _param_object *from, struct _param_object *to);
KIV_API t_object *param_object_toplevelpatcher(struct _param_object *x);
KIV_API t_object *parameter_get_hub_for_patcher(t_object *patcher, long create);
KIV_API void param_object_bogusify(struct _param_object *x, t_object *owner);
KIV_API long param_object_determine_readonly(struct _param_object *x);
KIV_API t_symbol *param_object_patcher_to_hashtab_name(t_object *patcher);
/* The parameter registered under name in the patcher's hub holder. */
KIV_API t_object *object_parameter_get_param_object(t_object *patcher, t_symbol *name);

/* ---------------------------------------------------------------- data timers, listeners, info providers */
KIV_API t_object *param_dataclock_new(struct _param_object *x, method cb);
KIV_API t_object *param_dataclock_new_withscheduler(struct _param_object *x, method cb, void *scheduler);
KIV_API void param_dataclock_set(t_object *c, double delay, char notify, char deferred);
KIV_API void param_dataclock_unset(t_object *c);
KIV_API t_object *param_dataqelem_new(struct _param_object *x, method cb);
KIV_API void param_dataqelem_set(t_object *q, char notify, char deferred);
KIV_API t_object *param_listener_new(t_object *patcher, t_symbol *longname);
KIV_API t_object *param_infoprovider_new(t_object *patcher);

/* ---------------------------------------------------------------- objects */
KIV_API long object_parameter_enable_set(t_object *x, long value);
KIV_API long object_parameter_enable(t_object *x, struct _param_object *p);
KIV_API void object_parameter_free(t_object *x);
KIV_API long object_parameter_init(t_object *x, long type);
KIV_API long object_parameter_init_flags(t_object *x, long type, long flags);
KIV_API long object_parameter_alloc(t_object *x);
KIV_API struct _param_object *object_parameter_lookup(t_object *x, long create);
KIV_API struct _param_object *object_parameter_getparameter(t_object *x);
KIV_API struct _dictionary *object_parameter_process_obex(t_object *x);
KIV_API void object_parameter_dictionary_process(t_object *x, struct _dictionary *d);
KIV_API long object_parameter_value_set(t_object *x, long kind, double *distance, double *real,
                                        long marksdoc);
KIV_API long object_parameter_value_get(t_object *x, long kind, long form, double *out);
KIV_API long object_parameter_value_getvalueof(t_object *x, long *argc, t_atom **argv);
KIV_API long object_parameter_value_setvalueof(t_object *x, long argc, t_atom *argv, long marksdoc);
KIV_API long object_parameter_value_setvalueof_nonotify(t_object *x, long argc, t_atom *argv, long marksdoc);
KIV_API long object_parameter_value_changed(t_object *x, long marksdoc);
KIV_API long object_parameter_value_changed_nonotify(t_object *x, long marksdoc);
KIV_API long object_valueof_get(t_object *x, void *attr, long *argc, t_atom **argv);
KIV_API long object_valueof_set(t_object *x, void *attr, long argc, t_atom *argv);
KIV_API long object_parameter_current_to_initial(t_object *x);
KIV_API long object_parameter_string_get(t_object *x, char **out, double v);
KIV_API long object_parameter_stringtovalue(t_object *x, double *out, const char *text);
KIV_API long object_parameter_getinfo(t_object *x, long code, long *argc, t_atom **argv);
KIV_API long object_parameter_setinfo(t_object *x, long code, long argc, t_atom *argv);
typedef struct _param_notify_record {
    t_atom_long code;
    long argc;
    t_atom *argv;
} t_param_notify_record;
KIV_API long object_parameter_notify(t_object *x, t_symbol *s, t_symbol *msg, void *sender, void *data,
                                     t_param_notify_record *out);
KIV_API long object_parameter_is_parameter(t_object *x);
KIV_API long object_parameter_is_initialized(t_object *x);
KIV_API t_atom_long object_parameter_get_order(t_object *x);
KIV_API long object_parameter_is_automated(t_object *x);
KIV_API long object_parameter_wants_focus(t_object *x);
KIV_API long object_parameter_is_in_endrestorepreset(t_object *device);
KIV_API long object_parameter_enable_inmapping(void);
KIV_API t_object *object_parameter_get_hub(t_object *x);
KIV_API long object_parameter_getplugdevice(t_object *x, t_object **device);
KIV_API void param_object_tarn_gesture_begin(struct _param_object *x);
KIV_API long object_parameter_getcontextmenuitems(t_object *x, long *count, long **items, t_symbol ***texts,
                                                  void *data);
KIV_API long object_parameter_contextaction(t_object *x, long item);
KIV_API long param_object_display_enabled(struct _param_object *x, t_symbol *attrname);

KIV_EXTERN_C_END

#endif
