#include "kernel/prefs/prefs_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{

// Each service is published once by its subsystem and read from any thread.
template <class T> using Seam = t_seam_table<T>;

Seam<t_prefseam_app> s_app;
Seam<t_prefseam_fill> s_fill;
Seam<t_prefseam_colours> s_colours;

} // namespace

// ---------------------------------------------------------------- application shell
void prefseam_set_app(const t_prefseam_app *s)
{
    s_app.set(s);
}

void prefseam_app_overdrive_menu(long on)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->overdrive_menu)
        t->overdrive_menu(on);
}

void prefseam_app_refresh_scrollbars(void)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->refresh_scrollbars)
        t->refresh_scrollbars();
}

long prefseam_app_alert(const char *title, const char *text, const char *button1, const char *button2)
{
    const t_prefseam_app *t = s_app.get();
    return (t && t->alert) ? t->alert(title, text, button1, button2) : 2;
}

void prefseam_app_relaunch(void)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->relaunch)
        t->relaunch();
}

// ---------------------------------------------------------------- fill attributes
void prefseam_set_fill(const t_prefseam_fill *s)
{
    s_fill.set(s);
}

const t_prefseam_fill *prefseam_fill(void)
{
    return s_fill.get();
}

// ---------------------------------------------------------------- colour functions
void prefseam_set_colours(const t_prefseam_colours *s)
{
    s_colours.set(s);
}

const t_prefseam_colours *prefseam_colours(void)
{
    return s_colours.get();
}
