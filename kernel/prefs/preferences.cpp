// The preferences the kernel defines on the global receiver's class: their
// attribute attributes, defaults and what setting each one does, and the
// accessors by key name.

#include "kernel/files/path_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/prefs/preferences_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/prefs/prefs_window_hooks.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_preferences.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A null C string becomes the empty symbol here, so addattr_sym and preferences_class_define can
// pass on a null value or type without testing it.
t_symbol *sym(const char *s)
{
    return gensym(s ? s : "");
}

// Getters and setters hand this out where there is no symbol, so code that reads ->name straight
// away has something to read.
t_symbol *empty()
{
    return gensym("");
}

// One result atom under the result-array convention.
long answer(long *count, t_atom **atoms, const t_atom &value)
{
    // The alloc flag is dropped on purpose: whichever side supplied the array, the caller holds
    // the pointer afterwards, so nothing may free it here. Nothing is written through *atoms when
    // atom_alloc reports an error.
    char alloc = 0;
    long err = atom_alloc(count, atoms, &alloc);
    if (err)
        return err;
    **atoms = value;
    return 0;
}

long answer_long(long *count, t_atom **atoms, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return answer(count, atoms, a);
}

long answer_float(long *count, t_atom **atoms, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return answer(count, atoms, a);
}

long answer_sym(long *count, t_atom **atoms, t_symbol *s)
{
    t_atom a;
    // A null symbol is answered as the empty one, so a reader finds a symbol atom in the result in
    // either case.
    atom_setsym(&a, s ? s : empty());
    return answer(count, atoms, a);
}

// Gives the empty symbol for a null attribute. Symbols are unique per string, which is why
// is_devices and n4k_slot compare the result by pointer instead of by text.
t_symbol *attr_name(void *attr)
{
    return attr ? static_cast<t_attr *>(attr)->name : empty();
}

// Missing arguments and a first atom of another type both count as the empty symbol, never null.
// Setters rely on that when they read s->name, and it means that setting a number on a symbol
// preference acts like setting an empty name.
t_symbol *first_sym(long count, t_atom *atoms)
{
    return count > 0 && atoms && atom_gettype(atoms) == A_SYM ? atom_getsym(atoms) : empty();
}

// ---------------------------------------------------------------- option switches

struct OptionSwitch {
    // Looked up with strcmp in switch_of, so it has to match the name in k_defs exactly, case
    // included.
    const char *name;
    char value; // before any preferences file is read
};

// Storage for the on/off preferences. The address of each value goes into the class as the
// attribute's optionpointer and is given out by preferences_optionswitch, so the array must stay
// writable, keep its place and live as long as the process. A new option row in k_defs needs an
// entry here or a branch in switch_of; otherwise its attribute is made without accessors.
OptionSwitch s_switches[] = {
    {"overdrive", 0},
    {"autofixwidth", 1},
    {"segpatchcords", 0},
    {"assistance", 1},
    {"autoconnectusesmouseposition", 0},
    {"patchingmechanics", 1},
    {"kivatstartup", 1},
    {"filebrowseratstartup", 0},
    {"helpinlockedpatchers", 0},
    {"autoboxedit_patching", 0},
    {"selecttextonclick_patching", 0},
    {"probeenable", 0},
    {"disableschedstop", 0},
    {"startuptour", 1},
    {"autocompletionspace", 1},
    {"imprint_setdefaults", 0},
    {"checkforupdates", 1},
    {"restorewindows", 1},
    {"useexternaleditor", 0},
    {"showpatcherstyle", 0},
    {"prioritizepatchlines", 0},
    {"savesingletons", 1},
    {"constrainduplicates", 0},
    {"n4k_debug_log_enabled", 0},
};

// The attribute carries its own byte address as an attribute attribute, put there by
// preferences_class_defineoption. That lets one getter and one setter serve all the options. Null
// means that no address was attached.
char *optionpointer_of(void *attr)
{
    return reinterpret_cast<char *>(
        object_attr_getobj(static_cast<t_object *>(attr), gensym("optionpointer")));
}

// The byte is read as unsigned, so a stored 200 is answered as 200 and not as -56 on platforms
// where char is signed. An attribute without a switch answers 0.
long option_get(void *, void *attr, long *count, t_atom **atoms)
{
    char *p = optionpointer_of(attr);
    return answer_long(count, atoms, p ? (unsigned char)*p : 0);
}

typedef void (*t_option_notifier)(void *attr, long value);

// The order is store, then notify: a notifier that looks at the switch already finds the new
// value. The notifier runs on each set, even when the value has not changed.
long option_set(void *, void *attr, long count, t_atom *atoms)
{
    char *p = optionpointer_of(attr);
    if (!p)
        return -1;
    // Only the low byte is kept, and the notifier gets that same byte: 1 stays 1, -1 becomes 255
    // and 256 becomes 0. A call without arguments switches the option off.
    const long v = (unsigned char)(count > 0 && atoms ? atom_getlong(atoms) : 0);
    *p = (char)v;
    if (method n = as_method(object_attr_getobj(static_cast<t_object *>(attr), gensym("notifier"))))
        method_as<t_option_notifier>(n)(attr, v);
    return 0;
}

// Runs after option_set has written g_kiv_wantpreempt; kiv_overdrive then moves the scheduler and
// g_kiv_preempt to the same state.
void overdrive_notify(void *, long value)
{
    kiv_overdrive(value);
}

// ---------------------------------------------------------------- stored values of valued preferences

t_symbol *s_crashrecovery;
// These stay null until a setter runs, so readers must go through orempty or test for null first.
// They hold interned symbols, which are shared and must not be freed.
t_symbol *s_externaleditor;
t_symbol *s_glengine;
t_symbol *s_vstscan;
t_symbol *s_projects_folder;
t_symbol *s_devices_folder;
t_symbol *s_default_template;
t_symbol *s_n4k_log_name;
t_symbol *s_n4k_log_folder;
t_symbol *s_n4k_node_binary;
t_symbol *s_n4k_process_manager;
t_atom_long s_remotedebuggingport;

// For stored symbols that may not have been set yet.
t_symbol *orempty(t_symbol *s)
{
    return s ? s : empty();
}

// The web engine has no proxy and no remote debugging in this system.
long cweb_getremotedebuggingport()
{
    return 0;
}

void cweb_setremotedebuggingport(t_atom_long port)
{
    s_remotedebuggingport = port;
}

// Can be null, so the callers here that read or set an attribute by key name test it first and
// report -1 or a zero value.
t_object *receiver()
{
    return kiv_globalreceiver();
}

// Reads and sets an invisible attribute of the global receiver.
long receiver_get(const char *name, long *count, t_atom **atoms)
{
    t_object *r = receiver();
    return r ? object_attr_getvalueof(r, gensym(name), count, atoms) : -1;
}

// Gives back the attribute's own error code, or -1 when there is no receiver.
long receiver_set(const char *name, long count, t_atom *atoms)
{
    t_object *r = receiver();
    return r ? object_attr_setvalueof(r, gensym(name), count, atoms) : -1;
}

// Makes a getter and setter pair that passes the value on to another attribute of the same
// receiver. The key must differ from the preference's own name, as in setmixerlatency and
// mixerlatency: with equal names the accessor would look itself up and call itself without end.
#define RECEIVER_ACCESSORS(fname, key)                                                                       \
    long fname##_get(void *, void *, long *count, t_atom **atoms)                                            \
    {                                                                                                        \
        return receiver_get(key, count, atoms);                                                              \
    }                                                                                                        \
    long fname##_set(void *, void *, long count, t_atom *atoms)                                              \
    {                                                                                                        \
        return receiver_set(key, count, atoms);                                                              \
    }

// The first argument becomes the prefix of the function names used in k_defs, the second is the
// receiver's key. They need not agree: arrowkeys_get reads arrowkeysscrollpatcher.
RECEIVER_ACCESSORS(mixergbitmode, "mixergbitmode")
RECEIVER_ACCESSORS(mixerlatency, "mixerlatency")
RECEIVER_ACCESSORS(mixerramptime, "mixerramptime")
RECEIVER_ACCESSORS(mixerparallel, "mixerparallel")
RECEIVER_ACCESSORS(arrowkeys, "arrowkeysscrollpatcher")
RECEIVER_ACCESSORS(nativefontpanel, "nativefontpanel")

long scrollbarmode_get(void *, void *, long *count, t_atom **atoms)
{
    return receiver_get("scrollbarmode", count, atoms);
}

long scrollbarmode_set(void *, void *, long count, t_atom *atoms)
{
    // The scroll bars are refreshed after the value is stored, so that they are redrawn from the
    // new mode. The refresh runs even if the store failed, and the store's error is what the
    // caller gets.
    long err = receiver_set("scrollbarmode", count, atoms);
    prefseam_app_refresh_scrollbars();
    return err;
}

long eventinterval_get(void *, void *, long *count, t_atom **atoms)
{
    return receiver_get("eventinterval", count, atoms);
}

// The interval is kept at 1 ms or more: 0, a negative number and a call without arguments all
// become 1, while 20 stays 20. Only the first atom is used.
long eventinterval_set(void *, void *, long count, t_atom *atoms)
{
    t_atom_long v = count > 0 && atoms ? atom_getlong(atoms) : 0;
    t_atom a;
    atom_setlong(&a, v > 0 ? v : 1);
    return receiver_set("eventinterval", 1, &a);
}

// The rate is shared with other threads, so it is read and written through sched_load and
// sched_store rather than directly.
long refreshrate_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_float(count, atoms, sched_load(g_kiv_flushrate));
}

long refreshrate_set(void *, void *, long count, t_atom *atoms)
{
    if (count > 0 && atoms)
        sched_store(g_kiv_flushrate, (double)atom_getfloat(atoms));
    // The drawing layer's window refresh period has nothing to update here.
    return 0;
}

long interval_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_float(count, atoms, systimer_getinterval());
}

// An empty call leaves the interval alone and still reports success. The slop and throttle setters
// follow the same rule, unlike eventinterval_set, which falls back to 1.
long interval_set(void *, void *, long count, t_atom *atoms)
{
    if (count > 0 && atoms)
        systimer_setinterval(atom_getfloat(atoms));
    return 0;
}

long slop_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_float(count, atoms, sched_getslop());
}

long slop_set(void *, void *, long count, t_atom *atoms)
{
    if (count > 0 && atoms)
        sched_setslop(atom_getfloat(atoms), nullptr);
    // Success is reported whatever value was passed; the scheduler's own function is the one that
    // deals with the range.
    return 0;
}

// The scheduler's throttles: the setting functions take -1 as a query.
template <t_atom_long (*Get)(), t_atom_long (*Set)(t_atom_long, t_atom_long *)>
long throttle_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_long(count, atoms, Get());
}

// The value goes through unchecked, so -1 acts as a query and changes nothing. Both templates take
// the same pair of functions, although each uses just one of them.
template <t_atom_long (*Get)(), t_atom_long (*Set)(t_atom_long, t_atom_long *)>
long throttle_set(void *, void *, long count, t_atom *atoms)
{
    if (count > 0 && atoms)
        Set(atom_getlong(atoms), nullptr);
    return 0;
}

// These names give the template instances a plain function pointer that fits into a k_defs row.
constexpr auto pollthrottle_get = throttle_get<sched_getpollthrottle, sched_setpollthrottle>;
constexpr auto pollthrottle_set = throttle_set<sched_getpollthrottle, sched_setpollthrottle>;
constexpr auto queuethrottle_get = throttle_get<sched_getqueuethrottle, sched_setqueuethrottle>;
constexpr auto queuethrottle_set = throttle_set<sched_getqueuethrottle, sched_setqueuethrottle>;

long sysqelemthrottle_get(void *, void *, long *count, t_atom **atoms)
{
    t_atom_long v = 0;
    // There is no separate getter for this throttle: passing -1 asks for the current value, which
    // comes back through the second argument. v starts at 0 in case nothing is written to it.
    sysqelem_setthrottle(-1, &v);
    return answer_long(count, atoms, v);
}

long sysqelemthrottle_set(void *, void *, long count, t_atom *atoms)
{
    if (count > 0 && atoms)
        sysqelem_setthrottle(atom_getlong(atoms), nullptr);
    return 0;
}

// The default folder of one kind inside the user's program folder, when it
// exists.
t_symbol *default_folder(const char *name)
{
    // Works in two steps: the user's program folder becomes a path id, then the id and the name
    // become an absolute path. A failure at either step gives the empty symbol, as does a folder
    // that does not exist; nothing is created.
    t_pathobject user;
    char abs[MAX_PATH_CHARS];
    if (pathobject_userkivfolder(&user) != 0)
        return empty();
    int16_t id = pathobject_genpath(&user);
    if (!id || path_toabsolutesystempath(id, name, abs) != 0)
        return empty();
    // With an error code passed in, is_directory reports a failure as false instead of throwing an
    // exception.
    std::error_code ec;
    return std::filesystem::is_directory(abs, ec) ? gensym(abs) : empty();
}

// One accessor pair serves both folders: the attribute's name says which.
bool is_devices(void *attr)
{
    return attr_name(attr) == gensym("defaultk4tdevicesfolder");
}

// Asks three sources in turn: the projects service if it is there, then the folder kept in this
// file, then the default folder on disk. Once the service is present its answer is final, even an
// empty one, and the kept symbols are not looked at.
long folder_get(void *, void *attr, long *count, t_atom **atoms)
{
    if (const t_prefseam_projects *p = prefseam_projects(); p && p->getdefaultpotentialpath) {
        char text[MAX_PATH_CHARS] = "";
        p->getdefaultpotentialpath(text, is_devices(attr) ? 1 : 0);
        return answer_sym(count, atoms, gensym(text));
    }
    t_symbol *set = is_devices(attr) ? s_devices_folder : s_projects_folder;
    if (set && *set->name)
        return answer_sym(count, atoms, set);
    return answer_sym(count, atoms, default_folder(is_devices(attr) ? "Kiv for Tarn Devices" : "Projects"));
}

long folder_set(void *, void *attr, long count, t_atom *atoms)
{
    // An empty or non-symbol value is ignored, so a folder once chosen can be replaced but not
    // cleared through this setter.
    t_symbol *s = first_sym(count, atoms);
    if (!*s->name)
        return 0;
    // While the service is missing the choice waits in the static symbol, and
    // preferences_projectfolders_handover passes it on later. With the service present nothing is
    // kept here, so there are never two copies to disagree.
    if (const t_prefseam_projects *p = prefseam_projects(); p && p->setdefaultpotentialpath) {
        char text[MAX_PATH_CHARS];
        // The service takes a writable character buffer, and a symbol's name is shared by everyone
        // who uses that symbol, so it gets a copy. A name longer than the buffer is cut.
        std::snprintf(text, sizeof text, "%s", s->name);
        p->setdefaultpotentialpath(text, is_devices(attr) ? 1 : 0);
        return 0;
    }
    (is_devices(attr) ? s_devices_folder : s_projects_folder) = s;
    return 0;
}

long urlproxy_get(void *, void *, long *count, t_atom **atoms)
{
    // The web engine reads no proxy from any file here.
    return answer_sym(count, atoms, empty());
}

// Stores under kivurlproxy, while the preference itself is called kivurlproxyname; the different
// key keeps this setter from calling itself.
long urlproxy_set(void *, void *, long count, t_atom *atoms)
{
    t_atom a;
    atom_setsym(&a, first_sym(count, atoms));
    return receiver_set("kivurlproxy", 1, &a);
}

long crashrecovery_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, orempty(s_crashrecovery));
}

long crashrecovery_set(void *, void *, long count, t_atom *atoms)
{
    s_crashrecovery = first_sym(count, atoms);
    // Only the exact symbol Never turns the log off. Ask, Always, an empty value and a spelling
    // such as never all leave it on.
    patcherseam_crashrecovery_log(s_crashrecovery != gensym("Never"));
    return 0;
}

long externaleditor_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, orempty(s_externaleditor));
}

// An application is chosen by its path; the name kept is its last
// component without the suffix.
long externaleditor_set(void *, void *, long count, t_atom *atoms)
{
    t_symbol *s = first_sym(count, atoms);
    char text[2048];
    snprintf(text, sizeof text, "%s", s->name);
    // Without a slash the text is taken as a plain name and kept as it is, suffix included:
    // Edit.app stays Edit.app.
    const char *slash = strrchr(text, '/');
    if (!slash) {
        s_externaleditor = s;
        return 0;
    }
    // The suffix is cut only when the dot comes after the last slash. /Applications/Edit.app gives
    // Edit, and /Tools.d/Edit also gives Edit, because its dot belongs to a folder and cutting
    // there would lose the name.
    if (char *dot = strrchr(text, '.'); dot && dot > slash)
        *dot = 0;
    s_externaleditor = gensym(slash + 1);
    return 0;
}

long glengine_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, orempty(s_glengine));
}

// The choice is stored first and without conditions; what follows only deals with a running
// program that already uses the engine. Setting the same engine again asks again, since the old
// value is not compared.
long glengine_set(void *, void *, long count, t_atom *atoms)
{
    s_glengine = first_sym(count, atoms);
    // Until the vzt_window class is loaded the change can pass silently. This also matters for
    // preferences_defaults, which sets glengine at a moment when a dialog would be unwelcome.
    if (!class_getifloaded(gensym("glimra"), gensym("vzt_window")))
        return 0;
    long chosen = prefseam_app_alert("Restart Kiv?", "Restart Kiv to change Open GL engine", "OK", "Cancel");
    // The warning is posted whatever the answer to the dialog was, so a user who declines still
    // has the reminder in the console.
    object_warn(nullptr, "Restart Kiv to change Open GL engine.");
    if (chosen == 1) {
        // The relaunch has to happen on the main thread. From another thread it is deferred, and
        // the setter returns before it takes place.
        if (systhread_ismainthread())
            prefseam_app_relaunch();
        else
            defer(nullptr, as_method(+[](void *) { prefseam_app_relaunch(); }), nullptr, 0, nullptr);
    }
    return 0;
}

// Reading has a side effect: the receiver's enumvals for this attribute are replaced with the
// current template names before the value is answered. If the names can't be had, the earlier list
// stays and the stored choice is still answered.
long template_get(void *, void *attr, long *count, t_atom **atoms)
{
    // The choice lists the templates there are at the moment it is read.
    long n = 0;
    t_symbol **names = nullptr;
    if (patcherseam_template_names(&n, &names) == 0) {
        std::vector<t_atom> list((size_t)n);
        for (long i = 0; i < n; i++)
            atom_setsym(&list[(size_t)i], names[i]);
        object_attr_addattr_atoms(kiv_globalreceiver(), attr_name(attr)->name, "enumvals", gensym("atom"), 0,
                                  n, list.data());
        // The array of names was allocated for this call and is released here; the symbols in it
        // are interned and stay valid in the list.
        sysmem_freeptr(names);
    }
    return answer_sym(count, atoms, orempty(s_default_template));
}

long template_set(void *, void *, long count, t_atom *atoms)
{
    s_default_template = first_sym(count, atoms);
    return 0;
}

long vstscan_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, orempty(s_vstscan));
}

// An empty stored value means that no scan is under way. In that state a non-empty value starts a
// full scan, while inscan only changes the shown text to "scanning..." and starts nothing. When a
// value is already stored, inscan is ignored and anything else just replaces it; setting an empty
// value returns to idle.
long vstscan_set(void *, void *, long count, t_atom *atoms)
{
    t_symbol *v = first_sym(count, atoms);
    // Taken before anything changes, because both branches below decide by the state in which the
    // call found the preference.
    const bool idle = !s_vstscan || !*s_vstscan->name;
    if (v == gensym("inscan")) {
        if (idle)
            s_vstscan = gensym("scanning...");
        return 0;
    }
    if (*v->name && idle) {
        // The symbol's thing holds the address of a function here, not an object, and so it is
        // cast before the call. When nothing is bound to the symbol the scan is skipped.
        if (t_object *fn = gensym("##setplugpath_fullscan##")->thing) {
            t_atom full;
            atom_setsym(&full, gensym("full"));
            reinterpret_cast<void (*)(t_atom *)>(reinterpret_cast<void (*)()>(fn))(&full);
        }
    }
    s_vstscan = v;
    return 0;
}

long n4k_name_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, orempty(s_n4k_log_name));
}

long n4k_name_set(void *, void *, long count, t_atom *atoms)
{
    s_n4k_log_name = first_sym(count, atoms);
    return 0;
}

// Maps an attribute to the variable behind it, so that one getter and one setter serve all the
// paths. The caller gets the address, which n4k_path_set also compares to tell the folder from the
// files. A name not listed gives null, which reads as empty and refuses to be set.
t_symbol **n4k_slot(void *attr)
{
    t_symbol *n = attr_name(attr);
    if (n == gensym("n4k_debug_log_folder"))
        return &s_n4k_log_folder;
    if (n == gensym("n4k_external_node_binary"))
        return &s_n4k_node_binary;
    if (n == gensym("n4k_process_manager_path"))
        return &s_n4k_process_manager;
    return nullptr;
}

long n4k_path_get(void *, void *attr, long *count, t_atom **atoms)
{
    t_symbol **slot = n4k_slot(attr);
    return answer_sym(count, atoms, slot ? orempty(*slot) : empty());
}

// The slot is emptied before the new path is checked, so a path that does not pass clears the old
// one and the call still returns 0. A caller learns of a rejected path only by reading the value
// back.
long n4k_path_set(void *, void *attr, long count, t_atom *atoms)
{
    t_symbol **slot = n4k_slot(attr);
    if (!slot)
        return -1;
    char text[2048];
    snprintf(text, sizeof text, "%s", first_sym(count, atoms)->name);
    const bool want_folder = slot == &s_n4k_log_folder;
    *slot = empty();
    int16_t id = 0;
    char name[MAX_PATH_CHARS] = {0};
    char abs[MAX_PATH_CHARS];
    if (!text[0] || path_frompathname(text, &id, name) != 0 || path_toabsolutesystempath(id, name, abs) != 0)
        return 0;
    std::error_code ec;
    // The log folder must be a directory and the other two slots must not be one. What is kept is
    // the text as it was given, not the absolute path used for the check.
    if (std::filesystem::is_directory(abs, ec) == want_folder)
        *slot = gensym(text);
    return 0;
}

long remoteport_get(void *, void *, long *count, t_atom **atoms)
{
    return answer_long(count, atoms, cweb_getremotedebuggingport());
}

long remoteport_set(void *, void *, long count, t_atom *atoms)
{
    t_atom_long port = count > 0 && atoms ? atom_getlong(atoms) : 0;
    if (port != cweb_getremotedebuggingport()) {
        post("jweb: Remote Debugging Port will update on Kiv restart");
        cweb_setremotedebuggingport(port);
    }
    return 0;
}

// ---------------------------------------------------------------- attribute attributes

void addattr_sym(t_kivclass *c, const char *attr, const char *name, const char *value)
{
    t_atom a;
    atom_setsym(&a, sym(value));
    class_attr_addattr_atoms(c, attr, name, gensym("symbol"), 0, 1, &a);
}

void addattr_long(t_kivclass *c, const char *attr, const char *name, t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, attr, name, gensym("long"), 0, 1, &a);
}

// The text is split into atoms at spaces, and quotes hold words together: Dynamically Always
// "System Default" makes three choices, not four.
void set_enumvals(t_kivclass *c, const char *name, const char *text)
{
    class_attr_addattr_parse(c, name, "enumvals", gensym("atom"), 0, text);
}

// ---------------------------------------------------------------- the definition table

enum Kind { option, valued };

// One row of k_defs, filled by position, so the order of the fields must match the OPT and VAL
// macros and the rows written out in full. For an option only name, label, category, flags,
// enumvals, basic and order are used; its type, style and accessors are fixed by
// preferences_class_defineoption.
struct PrefDef {
    Kind kind;
    const char *name;
    const char *type; // valued preferences
    const char *label;
    const char *category;
    const char *style;
    // Null in both accessors means that the functions in this file take no part in reading or
    // storing the value, as with wiggletime.
    t_attr_getter get;
    t_attr_setter set;
    // Bits, read by preferences_addattrs: 1 makes the preference invisible and 2 keeps it from
    // being saved, so 3 would do both.
    long flags;
    // For the enumindex style the value is a position in this list counted from 0: in "Off On
    // Auto", Auto is 2. Reordering the words changes the meaning of values already saved.
    const char *enumvals;
    // Zero in this field or in order means that the attribute attribute is not added at all.
    long basic;
    long order;
};

#define OPT(n, l, c, f)                                                                                      \
    {                                                                                                        \
        option, n, "char", l, c, "onoff", nullptr, nullptr, f, nullptr, 0, 0                                 \
    }
// Covers rows without flags, choices, basic or order; a row that needs one of these is written out
// in braces.
#define VAL(n, t, l, c, s, g, st)                                                                            \
    {                                                                                                        \
        valued, n, t, l, c, s, g, st, 0, nullptr, 0, 0                                                       \
    }

// preferences_kivclass walks the rows from top to bottom and adds one attribute for each. The name
// is the key under which the other functions find the preference, so it must be unique and agree
// with switch_of, n4k_slot and is_devices where those test for it.
const PrefDef k_defs[] = {
    {valued, "export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum", nullptr, nullptr, 0,
     "72 96 150 300", 0, 0},
    OPT("overdrive", "Overdrive", "Scheduler", 0),
    OPT("autofixwidth", "Auto Fix Width", "Patching", 1),
    OPT("segpatchcords", "Segmented Patch Cords", "Patching", 0),
    OPT("assistance", "Assistance Bubbles", "Patching", 0),
    OPT("layoutbubbles", "Layout Bubbles", "Patching", 0),
    OPT("autoconnectusesmouseposition", "Autoconnect Positions by Mouse", "Patching", 0),
    OPT("patchingmechanics", "Enable Patching Mechanics", "Patching", 0),
    OPT("kivatstartup", "Kiv Console at Startup", "Windows", 1),
    OPT("filebrowseratstartup", "File Browser at Startup", "Browser", 1),
    OPT("helpinlockedpatchers", "Help In Locked Patchers", "Assistance", 1),
    OPT("autoboxedit_patching", "Typing Edits Selected Box", "Patching", 0),
    OPT("selecttextonclick_patching", "Edit Box Text on Click", "Patching", 0),
    OPT("probeenable", "Probing", "Debugging", 1),
    OPT("eventprobing", "Event Probing", "Debugging", 1),
    OPT("disableschedstop", "Disable Scheduler Stopping", "Debugging", 1),
    OPT("startuptour", "Show Tour on Startup", "Interface", 1),
    VAL("refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr, refreshrate_get,
        refreshrate_set),
    OPT("autocompletionspace", "Space Bar Accepts Autocompletion", "Interface", 0),
    VAL("setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr, interval_get,
        interval_set),
    VAL("seteventinterval", "long", "Event Interval (ms)", "Scheduler", nullptr, eventinterval_get,
        eventinterval_set),
    VAL("setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr, slop_get, slop_set),
    VAL("setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr, pollthrottle_get, pollthrottle_set),
    VAL("setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr, queuethrottle_get,
        queuethrottle_set),
    VAL("setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr, sysqelemthrottle_get,
        sysqelemthrottle_set),
    {valued, "setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer", "enumindex",
     mixergbitmode_get, mixergbitmode_set, 0, "Off On Auto", 1, 0},
    VAL("setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", nullptr, mixerlatency_get,
        mixerlatency_set),
    VAL("setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", nullptr, mixerramptime_get,
        mixerramptime_set),
    {valued, "setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", "onoff",
     mixerparallel_get, mixerparallel_set, 0, nullptr, 1, 0},
    VAL("defaultprojectsfolder", "symbol", "Default Folder for Projects", "Files and Folders", "filefolder",
        folder_get, folder_set),
    VAL("defaultk4tdevicesfolder", "symbol", "Default Folder for Kiv for Tarn Device Projects",
        "Files and Folders", "filefolder", folder_get, folder_set),
    {valued, "setscrollbarmode", "long", "Show Scroll Bars", "Interface", "enumindex", scrollbarmode_get,
     scrollbarmode_set, 0, "Dynamically Always \"System Default\"", 1, 0},
    VAL("setarrowkeysscrollpatcher", "long", "Arrow Keys Scroll Patcher", "Interface", "onoff", arrowkeys_get,
        arrowkeys_set),
    VAL("setnativefontpanel", "long", "Native Font Panel", "Interface", "onoff", nativefontpanel_get,
        nativefontpanel_set),
    OPT("imprint_setdefaults", "Import Patches Using Default Values", "Files and Folders", 1),
    VAL("kivurlproxyname", "symbol", "URL Proxy", "Files and Folders", nullptr, urlproxy_get, urlproxy_set),
    OPT("checkforupdates", "Check for updates automatically", "Interface", 0),
    OPT("restorewindows", "Restore Windows on Launch", "Interface", 0),
    {valued, "crashrecovery", "symbol", "Recover Edits After Crash", "Interface", "enum", crashrecovery_get,
     crashrecovery_set, 0, "Ask Always Never", 0, 0},
    VAL("externaleditor", "symbol", "External Text Editor", "Interface", "application", externaleditor_get,
        externaleditor_set),
    OPT("useexternaleditor", "Always use External Text Editor", "Interface", 0),
    // Video engines of the other platform are offered as stored choices.
    {valued, "videoengine", "symbol", "Video Engine", "Glimra", "enum", nullptr, nullptr, 0, "qt vidkel avf",
     0, 0},
    VAL("defaultcachesize", "float64", "Default Cache Size", "Glimra", nullptr, nullptr, nullptr),
    {valued, "glengine", "symbol", "OpenGL Engine", "Glimra", "enum", glengine_get, glengine_set, 0, "gl2", 0,
     0},
    VAL("defaultglcontext", "symbol", "Default GL Context", "Glimra", nullptr, nullptr, nullptr),
    VAL("wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching", nullptr, nullptr, nullptr),
    {valued, "default_template", "symbol", "Default Patcher Template", "Files and Folders", "enum",
     template_get, template_set, 0, nullptr, 1, 0},
    OPT("showpatcherstyle", "Show Patcher Style", "Patching", 1),
    OPT("prioritizepatchlines", "Prioritize Patch Cords", "Patching", 0),
    OPT("savesingletons", "Add Patchers to Search Path on Save", "Files and Folders", 0),
    VAL("wheelzoomfactor", "float32", "Mouse Wheel Zoom Sensitivity", "Patching", nullptr, nullptr, nullptr),
    {valued, "vstscanmode", "long", "Audio Plug-In Scanning", "Audio", "enumindex", nullptr, nullptr, 0,
     "Minimal/Fast Complete/Slow", 0, 0},
    {valued, "vstscan", "symbol", "Full Scan", "Audio", "scanbutton", vstscan_get, vstscan_set, 2, nullptr, 0,
     0},
    OPT("constrainduplicates", "Keep Duplicated Objects in View", "Patching", 0),
    {option, "n4k_debug_log_enabled", "char", "Enable Node for Kiv Logging", "Node for Kiv", "onoff", nullptr,
     nullptr, 0, nullptr, 0, 1},
    {valued, "n4k_debug_log_name", "symbol", "Debug Log Filename", "Node for Kiv", "text", n4k_name_get,
     n4k_name_set, 0, nullptr, 0, 2},
    {valued, "n4k_debug_log_folder", "symbol", "Debug Log Folder", "Node for Kiv", "filefolder", n4k_path_get,
     n4k_path_set, 0, nullptr, 0, 3},
    VAL("jwebremotedebuggingport", "long", "Remote Debugging Port", "jweb", nullptr, remoteport_get,
        remoteport_set),
};

#undef OPT
#undef VAL

// Finds the byte behind an option. Names tested first live in globals that other code reads
// directly, and these tests win over s_switches, which is searched only afterwards. Null means the
// name is no option.
char *switch_of(const char *name)
{
    // This is the requested state, not g_kiv_preempt: option_set writes the byte before the
    // notifier runs, and kiv_overdrive still needs the old scheduler state at that point.
    if (!strcmp(name, "overdrive"))
        return &g_kiv_wantpreempt;
    if (!strcmp(name, "layoutbubbles"))
        return &g_kiv_layoutbubbles;
    // The scheduler asks it at every queue pass: a plain byte, no lookup.
    if (!strcmp(name, "disableschedstop"))
        return &g_kiv_disable_schedstop;
    // Outlets record their last message for the event probes only while
    // this is on.
    if (!strcmp(name, "eventprobing"))
        return &g_outlet_cache;
    for (OptionSwitch &s : s_switches)
        if (!strcmp(s.name, name))
            return &s.value;
    return nullptr;
}

// Setting goes through the attribute, so a preference with its own setter has that setter run for
// its default too.
void set_on_receiver(const char *name, t_atom a)
{
    t_object *r = receiver();
    t_symbol *key = gensym(name);
    // Keys that no component has added yet are left alone.
    if (r && object_attr_get(r, key))
        object_attr_setvalueof(r, key, 1, &a);
}

void default_sym(const char *name, const char *value)
{
    t_atom a;
    atom_setsym(&a, sym(value));
    set_on_receiver(name, a);
}

void default_long(const char *name, t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    set_on_receiver(name, a);
}

void default_float(const char *name, double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    set_on_receiver(name, a);
}

} // namespace

// Passes folders chosen before the projects service existed on to it. Until the service can take
// them nothing is touched, so an early call is harmless, and a second call finds nothing left to
// pass.
void preferences_projectfolders_handover(void)
{
    const t_prefseam_projects *p = prefseam_projects();
    if (!p || !p->setdefaultpotentialpath)
        return;
    // 0 stands for the projects folder and 1 for the devices folder, the same numbers that
    // folder_get and folder_set give the service.
    for (long device = 0; device < 2; device++) {
        // A reference to the pointer itself, so that clearing kept clears the static variable.
        t_symbol *&kept = device ? s_devices_folder : s_projects_folder;
        if (!kept || !*kept->name)
            continue;
        // The text has to be copied before kept is cleared, since the name can't be reached
        // through it afterwards.
        char text[MAX_PATH_CHARS];
        std::snprintf(text, sizeof text, "%s", kept->name);
        kept = nullptr;
        p->setdefaultpotentialpath(text, device);
    }
}

char g_kiv_layoutbubbles = 0;
char g_kiv_disable_schedstop = 0;
// The scheduler is told of a change before its flag is stored, so the
// preference keeps its own copy.
char g_kiv_wantpreempt = 0;

void kiv_overdrive(long on)
{
    // sched_preempt needs both the old and the new state, so the old one is saved and the global
    // is changed only after the call. Swapping the two steps would have the scheduler told that
    // nothing changed.
    const long old = g_kiv_preempt;
    sched_preempt(old, on);
    // The flag is normalized to 0 or 1, while the scheduler and the menu get the number as passed:
    // for 2 the flag becomes 1 and they see 2.
    g_kiv_preempt = (char)(on != 0);
    prefseam_app_overdrive_menu(on);
}

// ---------------------------------------------------------------- defining

void preferences_addattrs(t_kivclass *c, const char *name, const char *label, const char *style,
                          const char *category, long flags)
{
    if (label)
        addattr_sym(c, name, "label", label);
    if (category)
        addattr_sym(c, name, "category", category);
    if (style)
        addattr_sym(c, name, "style", style);
    // Visibility is written only when it is needed: bit 1 sets invisible to 1, and without the bit
    // an existing invisible is put back to 0. An attribute that never had it is left without it,
    // which counts as visible.
    if (flags & 1)
        addattr_long(c, name, "invisible", 1);
    else if (class_attr_attr_get(c, gensym(name), gensym("invisible")))
        addattr_long(c, name, "invisible", 0);
    // Written in either case, so each preference states whether it is saved; of the rows in k_defs
    // only vstscan has bit 2.
    addattr_long(c, name, "save", (flags & 2) ? 0 : 1);
}

// The attribute must be in the class before preferences_addattrs runs, because that function looks
// it up by name. Null comes back for a missing class or name and when the attribute can't be made
// or added. The unnamed argument is not read.
t_object *preferences_class_define(t_kivclass *c, const char *name, const char *type, const char *label,
                                   const char *style, const char *category, long, method getter,
                                   method setter, long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    t_object *attr = attribute_new(name, sym(type), flags, getter, setter);
    if (!attr || class_addattr(c, attr) != 0)
        return nullptr;
    preferences_addattrs(c, name, label, style, category, flags);
    return attr;
}

// Ties an on/off preference to a byte owned by the caller, which must outlive the class. With a
// null address the attribute gets neither accessors nor pointers, and the notifier is ignored. The
// flags only steer visibility and saving here; attribute_new is given 0.
t_object *preferences_class_defineoption(t_kivclass *c, const char *name, const char *label,
                                         const char *category, char *switch_address, method notifier,
                                         long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    method get = switch_address ? as_method(option_get) : nullptr;
    method set = switch_address ? as_method(option_set) : nullptr;
    t_object *attr = attribute_new(name, gensym("char"), 0, get, set);
    if (!attr || class_addattr(c, attr) != 0)
        return nullptr;
    preferences_addattrs(c, name, label, "onoff", category, flags);
    if (switch_address) {
        // option_get and option_set look for exactly these two names, so renaming one means
        // changing both places. The notifier is stored even when it is null, and option_set then
        // skips the call.
        class_attr_addattr_pointer(c, name, "optionpointer", switch_address);
        class_attr_addattr_pointer(c, name, "notifier", reinterpret_cast<void *>(notifier));
    }
    return attr;
}

t_kiv_err class_attr_addattr_pointer(t_kivclass *c, const char *attrname, const char *attrattrname,
                                     void *pointer)
{
    // The attribute has to be in the class already; otherwise the pointer would have nothing to
    // hang on and -1 is returned.
    if (!c || !attrname || !class_attr_get(c, gensym(attrname)))
        return -1;
    t_atom a;
    atom_setobj(&a, pointer);
    return class_attr_addattr_atoms(c, attrname, attrattrname, gensym("pointer"), 0, 1, &a);
}

// Gives the address and not the value, so a caller can keep it and see later changes without a
// lookup. Writing through it skips option_set, and with it the notifier.
char *preferences_optionswitch(const char *name)
{
    return name ? switch_of(name) : nullptr;
}

// Adds the attributes to the class and is separate from preferences_defaults, which sets values on
// the receiver object and therefore needs these attributes to be there first.
void preferences_kivclass(t_kivclass *c)
{
    if (!c)
        return;
    // Makes the preference start from the state the scheduler is in now, so that reading overdrive
    // before any change gives the true answer.
    g_kiv_wantpreempt = g_kiv_preempt;
    for (const PrefDef &d : k_defs) {
        if (d.kind == option) {
            // Overdrive is the only option that must act at once; the others are bytes that are
            // looked at when they matter.
            method notifier = !strcmp(d.name, "overdrive") ? as_method(overdrive_notify) : nullptr;
            preferences_class_defineoption(c, d.name, d.label, d.category, switch_of(d.name), notifier,
                                           d.flags);
        } else {
            preferences_class_define(c, d.name, d.type, d.label, d.style, d.category, 0, as_method(d.get),
                                     as_method(d.set), d.flags);
        }
        if (d.enumvals)
            set_enumvals(c, d.name, d.enumvals);
        if (d.basic)
            addattr_long(c, d.name, "basic", d.basic);
        if (d.order)
            addattr_long(c, d.name, "order", d.order);
    }
    // Assigned directly and not through crashrecovery_set, so the crash recovery log is not
    // touched while the class is being set up.
    s_crashrecovery = gensym("Ask");
    preferences_windowhooks(c);
}

// Sets values through the receiver's attributes, so it overwrites what is there: run after the
// saved preferences are read, it would undo them. Without a receiver, or for keys not added yet,
// it does nothing and reports nothing.
void preferences_defaults(void)
{
    default_sym("default_fontname", "Arial");
    default_float("default_fontsize", 12);
    default_sym("system_fontname", "Lato Regular");
    default_sym("fallback_fontname", "");
    default_long("export_dpi", 72);
    default_sym("twobytesourcemode", "Autodetect");
    default_long("wiggletime", 350);
    default_float("wheelzoomfactor", 75);
    default_long("autocompletionspace", 1);
    default_long("vstscanmode", 0);
    default_sym("videoengine", "avf");
    default_float("defaultcachesize", 0.5);
    default_sym("glengine", "gl2");
    default_sym("defaultglcontext", "");
}

// ---------------------------------------------------------------- by key

t_symbol *preferences_getsym(const char *name)
{
    // Null means no receiver or no name, so a caller must test the result before reading its name.
    t_object *r = receiver();
    return r && name ? object_attr_getsym(r, gensym(name)) : nullptr;
}

t_atom_long preferences_getlong(const char *name)
{
    // The 0 for a missing receiver or name can't be told from a stored 0. preferences_getfloat and
    // preferences_getchar share this; preferences_getatoms reports an error code instead.
    t_object *r = receiver();
    return r && name ? object_attr_getlong(r, gensym(name)) : 0;
}

float preferences_getfloat(const char *name)
{
    t_object *r = receiver();
    return r && name ? (float)object_attr_getfloat(r, gensym(name)) : 0.f;
}

char preferences_getchar(const char *name)
{
    t_object *r = receiver();
    return r && name ? (char)object_attr_getchar(r, gensym(name)) : 0;
}

// The count and pointer are cleared before the read, so what the caller had in them is lost and
// must be freed beforehand if it was allocated. -2 means that an output pointer is null, -1 that
// there is no receiver or name; in the second case the outputs are left at 0 and null.
t_kiv_err preferences_getatoms(const char *name, long *count, t_atom **atoms)
{
    t_object *r = receiver();
    if (!count || !atoms)
        return -2;
    *count = 0;
    *atoms = nullptr;
    return r && name ? object_attr_getvalueof(r, gensym(name), count, atoms) : -1;
}

t_kiv_err preferences_setsym(const char *name, t_symbol *value)
{
    t_object *r = receiver();
    return r && name ? object_attr_setsym(r, gensym(name), value) : -1;
}

t_kiv_err preferences_setlong(const char *name, t_atom_long value)
{
    t_object *r = receiver();
    return r && name ? object_attr_setlong(r, gensym(name), (long)value) : -1;
}

t_kiv_err preferences_setchar(const char *name, char value)
{
    t_object *r = receiver();
    return r && name ? object_attr_setchar(r, gensym(name), value) : -1;
}

t_kiv_err preferences_setatoms(const char *name, long count, t_atom *atoms)
{
    t_object *r = receiver();
    return r && name ? object_attr_setvalueof(r, gensym(name), count, atoms) : -1;
}

// A fixed answer that does not look at the receiver, so a font chosen by the user does not show
// here. It repeats the default_fontname set in preferences_defaults, and the two must be changed
// together.
t_symbol *preferences_getdefaultfontname(void)
{
    return gensym("Arial");
}

// Repeats the default_fontsize of preferences_defaults in the same way.
double preferences_getdefaultfontsize(void)
{
    return 12.0;
}

// Each style is a font name of its own, and bold means the Heavy face. The test for both comes
// first, because otherwise bold italic would end at the plain bold name. Any non-zero argument
// counts as on.
t_symbol *preferences_getsystemfontname_style(long bold, long italic)
{
    if (bold && italic)
        return gensym("Lato Heavy Italic");
    if (bold)
        return gensym("Lato Heavy");
    if (italic)
        return gensym("Lato Italic");
    return gensym("Lato Regular");
}

// Gives the name that preferences_defaults sets as system_fontname, without reading that
// preference.
t_symbol *preferences_getsystemfontname(void)
{
    return preferences_getsystemfontname_style(0, 0);
}
