/*
 * Forwards drawing-layer calls to function tables that other subsystems install. Each call fetches
 * its table afresh and checks both the table and the entry it needs, so a missing service yields
 * null or no action. Quit tasks are the exception: without an application shell they are queued
 * here under a lock and run from an exit handler.
 */
#include "graphics/graphics_seams.h"

#include "kernel/seams/seam_table.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
t_seam_table<t_gfxseam_app> s_app;
t_seam_table<t_gfxseam_video> s_video;
t_seam_table<t_gfxseam_views> s_views;
t_seam_table<t_gfxseam_mouse> s_mouse;

std::mutex s_quitlock;
std::vector<std::pair<void (*)(void *), void *>> &quittasks()
{
    // Allocated and never deleted, so no static destructor can destroy the list before the exit
    // handler reads it.
    static auto *tasks = new std::vector<std::pair<void (*)(void *), void *>>;
    return *tasks;
}

void runquittasks()
{
    std::vector<std::pair<void (*)(void *), void *>> tasks;
    {
        std::lock_guard<std::mutex> lock(s_quitlock);
        // The list is taken under the lock but run after its release, because a task that installs
        // another would otherwise deadlock on this mutex.
        tasks.swap(quittasks());
    }
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        it->first(it->second);
}
} // namespace

void gfxseam_set_app(const t_gfxseam_app *s)
{
    s_app.set(s);
}

void gfxseam_app_quittask_install(void (*fn)(void *), void *arg)
{
    if (!fn)
        return;
    // Tasks queued before the shell's table arrives are not handed over to it; they stay in the
    // local list until exit.
    if (const t_gfxseam_app *t = s_app.get(); t && t->quittask_install) {
        t->quittask_install(fn, arg);
        return;
    }
    std::lock_guard<std::mutex> lock(s_quitlock);
    static bool registered = false;
    // One registration is enough, since the handler takes the whole list; the lock guards this
    // flag as well.
    if (!registered) {
        registered = true;
        std::atexit(runquittasks);
    }
    quittasks().emplace_back(fn, arg);
}

void gfxseam_set_video(const t_gfxseam_video *s)
{
    s_video.set(s);
}

t_jsurface *gfxseam_video_frameasjsurface(const char *fullpath)
{
    const t_gfxseam_video *t = s_video.get();
    return t && t->frameasjsurface ? t->frameasjsurface(fullpath) : nullptr;
}

void gfxseam_set_views(const t_gfxseam_views *s)
{
    s_views.set(s);
}

t_jgraphics *gfxseam_views_get_jgraphics(t_object *view)
{
    const t_gfxseam_views *t = s_views.get();
    return t && t->get_jgraphics && view ? t->get_jgraphics(view) : nullptr;
}

void gfxseam_set_mouse(const t_gfxseam_mouse *s)
{
    s_mouse.set(s);
}

void gfxseam_mouse_setcursor(t_object *view, t_object *box, long type)
{
    if (const t_gfxseam_mouse *t = s_mouse.get(); t && t->setcursor)
        t->setcursor(view, box, type);
}

void gfxseam_mouse_setcursor_surface(t_object *view, t_object *box, t_jsurface *surface, int hotx, int hoty)
{
    if (const t_gfxseam_mouse *t = s_mouse.get(); t && t->setcursor_surface)
        t->setcursor_surface(view, box, surface, hotx, hoty);
}
