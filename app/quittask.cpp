/*
 * Runs the quit sequence, keeps a list of functions to call at quitting, and puts up warning and
 * question dialogs, which all go through show. wind_quit asks the windows to close through a
 * method looked up by name and, if that is not refused, marks the quit accepted and tells the
 * application object. The task list is separate: quittask_exec drains it when called, and
 * wind_quit does not call it. Only the pending warning has a lock, so ouchstring is the one dialog
 * function here that handles a call from another thread.
 */
#include "app/quittask.h"

#include "app/app_seams.h"
#include "kernel/object/sched_seams.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

char g_kiv_quitaccepted = 0;

namespace
{

template <class To, class From> To fn_as(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

// The data pointer stays with whoever installed the task: only the node is freed here.
struct t_quittask {
    t_quittask *next;
    method fn;
    void *data;
};

t_quittask *s_tasks = nullptr; // newest first
bool s_quitrunning = false;
char s_savedisabled = 0;
char s_nocancel = 0;

// A warning from another thread waits here for the main thread; one at a time.
std::mutex s_pendinglock;
char s_pending[256] = {0};

void remove_first(method m, bool matchdata, void *a)
{
    // p points at the link and not at the node, so the head is unlinked like any other entry. The
    // walk stops at the first match, which is the newest; a method installed twice needs two
    // removals.
    for (t_quittask **p = &s_tasks; *p; p = &(*p)->next) {
        if ((*p)->fn == m && (!matchdata || (*p)->data == a)) {
            t_quittask *dead = *p;
            *p = dead->next;
            sysmem_freeptr(dead);
            return;
        }
    }
}

long show(void *syswindow, const char *message, const char *explanation, const char *b1, const char *b2,
          const char *b3, long firstdisabled)
{
    return appseam_advise(syswindow, message, explanation ? explanation : "", b1, b2, b3, firstdisabled);
}

void show_pending(void *, t_symbol *, short, t_atom *)
{
    // The text is copied out so that the lock is not held while the dialog is up, which would
    // block a thread calling ouchstring.
    char text[sizeof(s_pending)];
    {
        const std::lock_guard<std::mutex> g(s_pendinglock);
        std::memcpy(text, s_pending, sizeof(text));
    }
    show(nullptr, text, "", "OK", nullptr, nullptr, 0);
    // The slot is emptied only after show returns, so warnings from other threads are dropped
    // until then.
    const std::lock_guard<std::mutex> g(s_pendinglock);
    s_pending[0] = 0;
}

t_object *jwind_class_method(const char *name, method *m)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    *m = c ? class_method(c, gensym(name)) : nullptr;
    return nullptr;
}

long clean_one(t_object *window, void *)
{
    if (t_object *patcher = wind_patcherof(window))
        object_method(patcher, gensym("clean"));
    return 0;
}

} // namespace

void quittask_install(method m, void *a)
{
    if (!m)
        return;
    auto *t = static_cast<t_quittask *>(sysmem_newptr(sizeof(t_quittask)));
    if (!t)
        return;
    t->fn = m;
    t->data = a;
    t->next = s_tasks;
    s_tasks = t;
}

void quittask_remove(method m)
{
    remove_first(m, false, nullptr);
}

void quittask_remove2(method m, void *a)
{
    remove_first(m, true, a);
}

void quittask_exec(void)
{
    // Each task is unlinked before it runs, so it may install or remove tasks itself. With A and
    // then B installed, B runs first; if B installs C, C runs before A.
    while (t_quittask *t = s_tasks) {
        s_tasks = t->next;
        fn_as<void (*)(void *)>(t->fn)(t->data);
        sysmem_freeptr(t);
    }
}

void wind_quit(void)
{
    // A second quit request that arrives while the first is still in progress, for example from
    // code run by closeall, is ignored.
    if (s_quitrunning)
        return;
    s_quitrunning = true;
    if (schedseam_intraceloop()) {
        advise_explain("Quitting is not possible now", "Before you can quit, you need to finish debugging",
                       "OK", nullptr, nullptr);
    } else {
        t_object *kiv = gensym("kiv")->thing;
        if (kiv)
            object_attr_setchar(kiv, gensym("quitting"), 1);
        app_runentry("workspace_mightquit");
        method closeall = nullptr;
        jwind_class_method("closeall", &closeall);
        // A nonzero answer means the closing was refused, and the quitting attribute is taken
        // back. Without the class or the method nothing can refuse, and the quit goes on.
        if (closeall && fn_as<long (*)(void)>(closeall)() != 0) {
            if (kiv)
                object_attr_setchar(kiv, gensym("quitting"), 0);
        } else {
            g_kiv_quitaccepted = 1;
            app_runentry("workspace_willquit");
            if (t_object *app = gensym("kivapplication")->thing)
                object_method(app, gensym("quit"), reinterpret_cast<void *>(1));
        }
    }
    if (!g_kiv_quitaccepted)
        app_runentry("workspace_quitcancelled");
    s_quitrunning = false;
}

t_object *wind_patcherof(t_object *window)
{
    if (!window)
        return nullptr;
    // "patcher" is an attribute of a window, not a message: read it as one.
    if (t_object *patcher = object_attr_getobj(window, gensym("patcher")))
        return patcher;
    // A window without the attribute may still have an owner that has it; the owner is checked
    // before it is read, as it may no longer be a valid object.
    auto *owner = static_cast<t_object *>(object_method(window, gensym("getassoc")));
    return owner && !object_isnogood(owner) ? object_attr_getobj(owner, gensym("patcher")) : nullptr;
}

void wind_iterate(long (*fn)(t_object *window, void *data), void *data)
{
    method iterate = nullptr;
    jwind_class_method("iterate", &iterate);
    if (iterate && fn)
        fn_as<void (*)(void *, long (*)(t_object *, void *), void *)>(iterate)(nullptr, fn, data);
}

void wind_allclean(void)
{
    wind_iterate(clean_one, nullptr);
}

void ouchstring(const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    // Longer text is cut to 255 characters plus the terminator, which also makes it fit s_pending.
    std::vsnprintf(text, sizeof(text), format ? format : "", ap);
    va_end(ap);
    if (systhread_ismainthread()) {
        show(nullptr, text, "", "OK", nullptr, nullptr, 0);
        return;
    }
    {
        const std::lock_guard<std::mutex> g(s_pendinglock);
        if (s_pending[0])
            return; // one warning waits already: this one is lost
        std::memcpy(s_pending, text, sizeof(s_pending));
    }
    defer_low(nullptr, fn_as<method>(show_pending), nullptr, 0, nullptr);
}

short advise(const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", ap);
    va_end(ap);
    return static_cast<short>(show(nullptr, text, "", "Yes", "No", "Cancel", 0));
}

short advise_explain(const char *message, const char *explanation, const char *b1, const char *b2,
                     const char *b3)
{
    if (!message)
        return 0;
    return static_cast<short>(show(nullptr, message, explanation, b1, b2, b3, 0));
}

short wind_advise(t_object *window, const char *format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", ap);
    va_end(ap);
    // Without windows nobody can answer: keep the work and stay (Cancel),
    // never answer "Don't Save" for the user.
    if (!appseam_haswindows()) {
        post("%s", text);
        return 3;
    }
    void *syswindow = window ? object_method(window, gensym("getsyswind")) : nullptr;
    // s_savedisabled is passed as firstdisabled, and the first button here is "Save"; the other
    // dialogs pass 0.
    return static_cast<short>(show(syswindow, text, "", "Save", "Cancel", "Don't Save", s_savedisabled));
}

short wind_advise_explain(t_object *window, const char *message, const char *explanation, const char *b1,
                          const char *b2, const char *b3)
{
    if (!message)
        return 0;
    void *syswindow = window ? object_method(window, gensym("getsyswind")) : nullptr;
    return static_cast<short>(show(syswindow, message, explanation, b1, b2, b3, 0));
}

void wind_nosave(void)
{
    // Stays in force for each later wind_advise until wind_clearsaveflags resets it.
    s_savedisabled = 1;
}

void wind_nocancel(void)
{
    s_nocancel = 1;
}

void wind_clearsaveflags(void)
{
    s_savedisabled = 0;
    s_nocancel = 0;
}

long wind_savedisabled(void)
{
    return s_savedisabled;
}
