/*
 * Keeps a fixed table of named steps and a replaceable table of window services, and forwards the
 * shell's calls to whatever has been installed in them. A subsystem fills a step by name; running
 * the step first tells the recorder, then looks the name up and calls the function if there is
 * one. The window calls go through windows(), which supplies a table of null functions when none
 * is installed, so each call tests the function it needs and falls back by itself.
 */
#include "app/app_seams.h"
#include "kernel/seams/seam_table.h"

#include <atomic>
#include <cstring>

namespace
{

// The two functions are separate slots: app_runentry calls only fn and app_runentry_arg only
// fnarg. A step filled through one setter therefore does nothing when it is run the other way.
struct t_entry {
    const char *name;
    void (*fn)(void);
    void (*fnarg)(const char *);
};

// Every step of a later subsystem that the shell names, grouped by where it
// runs. The README's table of seams lists who fills each.
t_entry s_entries[] = {
    // early start-up
    {"path_getappfileref", nullptr, nullptr},
    {"machoglue_init", nullptr, nullptr},
    {"sketch_image_init", nullptr, nullptr},
    {"object_refpage_init", nullptr, nullptr},
    {"parameter_init", nullptr, nullptr},
    {"project_init", nullptr, nullptr},
    {"filepreferences_initclass", nullptr, nullptr},
    {"msg_stack_init", nullptr, nullptr},
    {"remotekivpathsync_initclass", nullptr, nullptr},
    {"translation_init", nullptr, nullptr},
    {"translation_initpaths", nullptr, nullptr},
    {"simpleprefs_init", nullptr, nullptr},
    // main start-up
    {"xpcoll_init", nullptr, nullptr},
    {"itm_initclass", nullptr, nullptr},
    {"startup_load", nullptr, nullptr},
    {"startup_load_from_packages", nullptr, nullptr},
    {"sysmidi_initclass", nullptr, nullptr},
    {"sysmidi_ui_initclass", nullptr, nullptr},
    {"sysmidi_createinstance", nullptr, nullptr},
    {"sysmidi_initdrivers", nullptr, nullptr},
    {"packages_startup", nullptr, nullptr},
    {"db_init", nullptr, nullptr},
    {"kivdb_startup", nullptr, nullptr},
    {"sysmenu_init", nullptr, nullptr},
    {"interface_init", nullptr, nullptr},
    {"preferences_checkvideoengineqt", nullptr, nullptr},
    {"snippet_init", nullptr, nullptr},
    {"prototype_init5", nullptr, nullptr},
    {"bitwrap_init", nullptr, nullptr},
    {"kivdb_new", nullptr, nullptr},
    {"avauthchecker_init", nullptr, nullptr},
    // the built-in classes registered by libraries the objects do not link
    {"menubar_initclass", nullptr, nullptr},
    {"toolfile_initclass", nullptr, nullptr},
    {"midiseq_initclass", nullptr, nullptr},
    {"send_ui_initclass", nullptr, nullptr},
    {"receive_ui_initclass", nullptr, nullptr},
    // shutdown
    {"object_refpage_free", nullptr, nullptr},
    {"project_shutdown", nullptr, nullptr},
    {"unibrowser_communicator_shutdown", nullptr, nullptr},
    {"swatches_shutdown", nullptr, nullptr},
    {"fontpanel_shutdown", nullptr, nullptr},
    {"recent_save", nullptr, nullptr},
    {"userhistory_save", nullptr, nullptr},
    {"jwind_close_temporaries", nullptr, nullptr},
    {"kivwindow_shutdown", nullptr, nullptr},
    {"patcherview_uninitjuce", nullptr, nullptr},
    {"xpcoll_close", nullptr, nullptr},
    {"bitwrap_quit", nullptr, nullptr},
    {"machoglue_close", nullptr, nullptr},
    // the pump's first pass
    {"jmenu_startup", nullptr, nullptr},
    {"fontpanel_refresh", nullptr, nullptr},
    // the options window marks the options changed
    {"optionsdirty", nullptr, nullptr},
    // the stages of a quit the workspace hears
    {"workspace_mightquit", nullptr, nullptr},
    {"workspace_willquit", nullptr, nullptr},
    {"workspace_quitcancelled", nullptr, nullptr},
};

// Compares the whole name, case included, and answers null for a null or unknown one. The result
// points into s_entries itself, so what the setters write through it is what later runs call.
t_entry *find(const char *name)
{
    if (!name)
        return nullptr;
    for (t_entry &e : s_entries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Atomic, so that the recorder can be changed while another thread runs a step; the release store
// and the acquire load make what was written before installing it visible to the caller.
std::atomic<void (*)(const char *, const char *)> s_recorder{nullptr};
t_seam_table<t_app_windows_services> s_table;

// Never answers a null table: without an installed one it gives a static table whose functions are
// all null. Callers have to test the function, not the table.
const t_app_windows_services &windows()
{
    static const t_app_windows_services none{};
    const t_app_windows_services *t = s_table.get();
    return t ? *t : none;
}

} // namespace

t_kiv_err app_setentry(const char *name, void (*fn)(void))
{
    t_entry *e = find(name);
    if (!e)
        return -1;
    // The last setting wins: a second call for the same name replaces the function without notice.
    e->fn = fn;
    return 0;
}

t_kiv_err app_setentry_arg(const char *name, void (*fn)(const char *arg))
{
    t_entry *e = find(name);
    if (!e)
        return -1;
    e->fnarg = fn;
    return 0;
}

void app_record(const char *name, const char *arg)
{
    // Loaded once into a local, so that the pointer tested is the one called even if recording is
    // stopped in between.
    if (auto rec = s_recorder.load(std::memory_order_acquire))
        rec(name, arg);
}

void app_runentry(const char *name)
{
    // Recorded before the lookup, so an empty step and even an unknown name reach the recorder.
    app_record(name, nullptr);
    if (t_entry *e = find(name); e && e->fn)
        e->fn();
}

void app_runentry_arg(const char *name, const char *arg)
{
    // The recorder gets the argument even when no function takes it.
    app_record(name, arg);
    if (t_entry *e = find(name); e && e->fnarg)
        e->fnarg(arg);
}

long app_entrycount(void)
{
    return static_cast<long>(sizeof(s_entries) / sizeof(s_entries[0]));
}

const char *app_entryname(long index)
{
    // Valid indexes run from 0 to app_entrycount() - 1; anything else, negative ones included,
    // gives null.
    return index >= 0 && index < app_entrycount() ? s_entries[index].name : nullptr;
}

long app_entryfilled(const char *name)
{
    const t_entry *e = find(name);
    // Either slot counts, so the answer does not tell which of the two run functions will do
    // something.
    return e && (e->fn || e->fnarg) ? 1 : 0;
}

void app_setrecorder(void (*rec)(const char *name, const char *arg))
{
    s_recorder.store(rec, std::memory_order_release);
}

void app_windows_services_set(const t_app_windows_services *s)
{
    s_table.set(s);
}

long appseam_advise(void *syswindow, const char *message, const char *explanation, const char *button1,
                    const char *button2, const char *button3, long firstdisabled)
{
    if (windows().advise)
        return windows().advise(syswindow, message, explanation, button1, button2, button3, firstdisabled);
    // The message "Not saved" with the explanation "disk full" prints "Not saved: disk full"; with
    // a null or empty explanation the colon goes too.
    post("%s%s%s", message ? message : "", explanation && *explanation ? ": " : "",
         explanation ? explanation : "");
    return button3 && *button3 ? 2 : 3;
}

long appseam_modifiers(void)
{
    return windows().modifiers ? windows().modifiers() : 0;
}

long appseam_haswindows(void)
{
    // Judged by advise alone: a table that has only modifiers still counts as having no windows.
    return windows().advise ? 1 : 0;
}
