// Services that the drawing layer needs from subsystems built elsewhere.
// Each is a table of functions that its own subsystem installs once
// (gfxseam_set_<service>, the table outliving its use); until then the seam does what the system does
// when that service has nothing to offer, as said beside each call, and
// never reports work it did not do.
#pragma once

#include "kiv.h"

// ---------------------------------------------------------------- application shell
struct t_gfxseam_app {
    // Calls fn(arg) when the application quits.
    void (*quittask_install)(void (*fn)(void *), void *arg);
};
void gfxseam_set_app(const t_gfxseam_app *s);
// Without the application shell the process's exit is its quit: the tasks
// run, last installed first, when the process exits normally.
void gfxseam_app_quittask_install(void (*fn)(void *), void *arg);

// ---------------------------------------------------------------- video layer
struct t_gfxseam_video {
    // The first frame of the movie file at the full native path as a new
    // surface, or null.
    t_jsurface *(*frameasjsurface)(const char *fullpath);
};
void gfxseam_set_video(const t_gfxseam_video *s);
// Null without the video layer: no movie reader is there.
t_jsurface *gfxseam_video_frameasjsurface(const char *fullpath);

// ---------------------------------------------------------------- patcher views
struct t_gfxseam_views {
    // patcherview_get_jgraphics: the context of the view's paint in progress.
    t_jgraphics *(*get_jgraphics)(t_object *view);
};
void gfxseam_set_views(const t_gfxseam_views *s);
// Null without the views: no view is painting, so box layers paint nothing.
t_jgraphics *gfxseam_views_get_jgraphics(t_object *view);

// ---------------------------------------------------------------- windows layer
struct t_gfxseam_mouse {
    // jmouse_setcursor: the standard cursor of that type over the box in the view.
    void (*setcursor)(t_object *view, t_object *box, long type);
    // jmouse_setcursor_surface: the image of the surface as that cursor, hot spot (hotx, hoty).
    void (*setcursor_surface)(t_object *view, t_object *box, t_jsurface *surface, int hotx, int hoty);
};
void gfxseam_set_mouse(const t_gfxseam_mouse *s);
// Without the windows layer no component shows a box: the cursor stays as it is.
void gfxseam_mouse_setcursor(t_object *view, t_object *box, long type);
void gfxseam_mouse_setcursor_surface(t_object *view, t_object *box, t_jsurface *surface, int hotx, int hoty);
