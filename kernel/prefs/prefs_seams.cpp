/*
 * Passes calls from preferences and styles to function tables that other subsystems install while
 * the program runs. A prefseam_set function puts a table in its slot, and the wrappers fetch it
 * again at each call, so a table installed late is used from the next call on. The application,
 * menu and package services are reached through wrappers that test the table and the entry and
 * have a fixed answer without them. Fill, colours and projects hand out the table pointer itself,
 * and the caller tests it.
 */
#include "kernel/prefs/prefs_seams.h"

#include "kernel/prefs/preferences_internal.h"
#include "kernel/seams/seam_table.h"

namespace
{

// Each service is published once by its subsystem and read from any thread.
template <class T> using Seam = t_seam_table<T>;

Seam<t_prefseam_app> s_app;
Seam<t_prefseam_fill> s_fill;
Seam<t_prefseam_colours> s_colours;
Seam<t_prefseam_projects> s_projects;

} // namespace

// ---------------------------------------------------------------- application shell
void prefseam_set_app(const t_prefseam_app *s)
{
    s_app.set(s);
}

void prefseam_app_overdrive_menu(long on)
{
    // A table may be installed with an entry left null, which then counts as a missing service.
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
    // The caller must test the result, and then the entry it wants, since neither is checked here.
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

// ---------------------------------------------------------------- pop-up menus, text dialogs, menu commands
namespace
{
Seam<t_prefseam_menus> s_menus;
Seam<t_prefseam_packages> s_packages;
} // namespace

void prefseam_set_menus(const t_prefseam_menus *s)
{
    s_menus.set(s);
}

struct _jpopupmenu *prefseam_popupmenu_create(void)
{
    const t_prefseam_menus *t = s_menus.get();
    // Null when no menu can be made; the functions below take it as their menu and do nothing, so
    // code that builds a menu needs no test of its own.
    return (t && t->popupmenu_create) ? t->popupmenu_create() : nullptr;
}

void prefseam_popupmenu_setstandardstyle(struct _jpopupmenu *menu, long style, long flags, double size)
{
    if (const t_prefseam_menus *t = s_menus.get(); menu && t && t->popupmenu_setstandardstyle)
        t->popupmenu_setstandardstyle(menu, style, flags, size);
}

void prefseam_popupmenu_additem(struct _jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor,
                                long checked, long disabled, t_object *icon)
{
    if (const t_prefseam_menus *t = s_menus.get(); menu && t && t->popupmenu_additem)
        t->popupmenu_additem(menu, id, text, textcolor, checked, disabled, icon);
}

void prefseam_popupmenu_addseparator(struct _jpopupmenu *menu)
{
    if (const t_prefseam_menus *t = s_menus.get(); menu && t && t->popupmenu_addseparator)
        t->popupmenu_addseparator(menu);
}

void prefseam_popupmenu_addheader(struct _jpopupmenu *menu, const char *text)
{
    if (const t_prefseam_menus *t = s_menus.get(); menu && t && t->popupmenu_addheader)
        t->popupmenu_addheader(menu, text);
}

void prefseam_dialog_showtext(const char *title, const char *initialtext, long flags, char **text)
{
    // Returns before the dialog is opened, as a text the user typed could not be handed back.
    if (!text)
        return;
    *text = nullptr;
    if (const t_prefseam_menus *t = s_menus.get(); t && t->dialog_showtext)
        t->dialog_showtext(title, initialtext, flags, text);
}

void prefseam_command_invalidate(t_symbol *command)
{
    if (const t_prefseam_menus *t = s_menus.get(); t && t->command_invalidate)
        t->command_invalidate(command);
}

// ---------------------------------------------------------------- packages
void prefseam_set_projects(const t_prefseam_projects *s)
{
    s_projects.set(s);
    // Runs after the table is stored, so prefseam_projects already returns it during the handover.
    // Passing null stores null and hands nothing over.
    if (s)
        preferences_projectfolders_handover();
}

const t_prefseam_projects *prefseam_projects(void)
{
    return s_projects.get();
}

void prefseam_set_packages(const t_prefseam_packages *s)
{
    s_packages.set(s);
}

long prefseam_packages_subpathlist(const char *name, int16_t **ids)
{
    if (!ids)
        return 0;
    *ids = nullptr;
    // With no table the caller gets a count of 0 and a null array, so there is nothing to free.
    const t_prefseam_packages *t = s_packages.get();
    return (t && t->subpathlist) ? t->subpathlist(name, ids) : 0;
}
