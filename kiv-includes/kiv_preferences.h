/* The application's preferences: attributes of the global receiver `kiv`
   (the one object bound to the symbol `kiv`), with a label, a category and
   an editor style each, read and written by key name; the preferences file
   "kivpreferences.kivpref" that keeps them, saved after every change; and
   the preferences that other components add while the program runs. */
#ifndef KIV_PREFERENCES_H
#define KIV_PREFERENCES_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* ---------------------------------------------------------------- the global receiver */

/* Makes the global receiver's class and the receiver itself, binds it to
   the symbol `kiv` and sets the preference defaults; the first call only. */
KIV_API void kiv_globalreceiver_init(void);
/* The application's messages and attributes of the class, added by fn
   before the kernel's own and before the class is registered; set before
   kiv_globalreceiver_init. */
KIV_API void kiv_globalreceiver_setclasshook(void (*fn)(t_kivclass *c));
/* The global receiver, or null before kiv_globalreceiver_init. */
KIV_API t_object *kiv_globalreceiver(void);
/* The global receiver's class. */
KIV_API t_kivclass *preferences_class(void);

/* The preference "layoutbubbles" (Layout Bubbles), nonzero when on. */
extern KIV_API char g_kiv_layoutbubbles;
/* The preference "disableschedstop" (Disable Scheduler Stopping): while it
   is on, Command-period does not stop the scheduler. */
extern KIV_API char g_kiv_disable_schedstop;
/* The overdrive state the preferences ask for ("overdrive"); the scheduler's
   own flag (g_kiv_preempt) follows it through kiv_overdrive. */
extern KIV_API char g_kiv_wantpreempt;
/* Switches the scheduler's overdrive on or off and updates its menu item:
   what setting the preference "overdrive" does. */
KIV_API void kiv_overdrive(long on);

/* ---------------------------------------------------------------- defining preferences */

/* Defines every preference the kernel owns on the class (called once from
   the global receiver's class set-up). */
KIV_API void preferences_kivclass(t_kivclass *c);
/* A preference of the type named by `type` ("long", "float32", "float64",
   "symbol", "atom", "char") with the getter and setter (either may be null:
   the value is then kept in the attribute), added to the class with its
   label, style, category, "invisible" (flags bit 1) and "save" (unless
   flags bit 2) attribute attributes. The attribute, or null. */
KIV_API t_object *preferences_class_define(t_kivclass *c, const char *name, const char *type,
                                           const char *label, const char *style, const char *category,
                                           long reserved, method getter, method setter, long flags);
/* An on/off preference kept in a one-byte switch: reading gives the byte,
   setting stores the low byte of the value and then calls
   notifier(attribute, byte) when there is one. Without a switch the value
   is kept in the attribute. */
KIV_API t_object *preferences_class_defineoption(t_kivclass *c, const char *name, const char *label,
                                                 const char *category, char *switch_address, method notifier,
                                                 long flags);
/* The one-byte switch of a kernel option preference, for the component
   that reads it; null for an unknown name. */
KIV_API char *preferences_optionswitch(const char *name);
/* Sets the kernel's defaults on the global receiver. */
KIV_API void preferences_defaults(void);

/* ---------------------------------------------------------------- reading and writing by key */

/* The attribute accessors on the global receiver: a missing key gives a
   null symbol, 0 or the attribute layer's not-found result. */
KIV_API t_symbol *preferences_getsym(const char *name);
KIV_API t_atom_long preferences_getlong(const char *name);
KIV_API float preferences_getfloat(const char *name);
KIV_API char preferences_getchar(const char *name);
/* The value as a new atom array (freed by the caller). */
KIV_API t_kiv_err preferences_getatoms(const char *name, long *count, t_atom **atoms);
KIV_API t_kiv_err preferences_setsym(const char *name, t_symbol *value);
KIV_API t_kiv_err preferences_setlong(const char *name, t_atom_long value);
KIV_API t_kiv_err preferences_setchar(const char *name, char value);
KIV_API t_kiv_err preferences_setatoms(const char *name, long count, t_atom *atoms);
/* The value stored under the key in the file as it was read at start-up;
   -1 when no file was read or it has no such key. */
KIV_API t_kiv_err preferences_getatomforkey(const char *name, t_atom *value);

/* Constants, independent of the font preferences. */
KIV_API t_symbol *preferences_getdefaultfontname(void);
KIV_API double preferences_getdefaultfontsize(void);
KIV_API t_symbol *preferences_getsystemfontname_style(long bold, long italic);
KIV_API t_symbol *preferences_getsystemfontname(void);

/* ---------------------------------------------------------------- the preferences file */

/* Main start-up: restores "kivpreferences.kivpref" (defaults again when it
   cannot be restored), tells the clients (code 1) and starts watching for
   changes. */
KIV_API void preferences_startup(void);
/* Saves the preferences file now and tells the clients (code 2). */
KIV_API void preferences_savenow(void);
/* Stops watching, saves a last time and drops what was read at start-up. */
KIV_API void preferences_shutdown(void);
/* Early start-up: reads the file once for the settings needed before the
   preferences are restored. */
KIV_API void preferences_preload(void);

/* Reads the JSON file, takes the dictionary under key and applies its
   entries to the object's attributes. 0 with both dictionaries handed to
   the caller, or -1 (nothing is handed over) when the file cannot be read
   or has no such key. */
KIV_API t_kiv_err preferences_restore(t_object *x, const char *filename, t_symbol *key, short path,
                                      struct _dictionary **d, struct _dictionary **sub);
/* Writes the object's attributes as {key: {attribute: value...}} to a JSON
   file of the folder. Flags: 1 every attribute, not only the saved ones; 2
   skip values equal to the class's prototype. 0 or the file layer's error. */
KIV_API t_kiv_err preferences_savefile(t_object *x, t_symbol *key, const char *filename, short path,
                                       long flags);
/* The same document as JSON text in a memory handle. 0. */
KIV_API t_kiv_err preferences_savetohandle(t_object *x, t_symbol *key, t_handle h, long flags);
/* Any dictionary as a JSON file of the preferences folder (made when
   missing): the path layer's error when there is no folder, else the
   dictionary layer's result. */
KIV_API t_kiv_err preferences_writedictionary(struct _dictionary *d, const char *filename);
KIV_API t_kiv_err preferences_readdictionary(const char *filename, struct _dictionary **d);

/* fn(code, path) after the start-up restore (code 1) and after every save
   (code 2), in registration order; path is the preferences folder's id. */
typedef void (*t_preferences_client)(long code, short path);
KIV_API void preferences_addclient(t_preferences_client fn);

/* A saved preference added to the global receiver at any time. When the
   file was read before (the key is a hidden stored value), the attribute
   attributes are added, the setter receives the stored value and then
   becomes the attribute's setter. The attribute. */
KIV_API t_object *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                     const char *category, long attrflags, method getter, method setter,
                                     long flags);
KIV_API t_object *preferences_defineoption(const char *name, const char *label, const char *category,
                                           char *switch_address, method notifier, long flags);
/* Gives the class attribute attrname an attribute attribute of type
   "pointer". 0, or -1 without such an attribute. */
KIV_API t_kiv_err class_attr_addattr_pointer(t_kivclass *c, const char *attrname, const char *attrattrname,
                                             void *pointer);

KIV_EXTERN_C_END

#endif
