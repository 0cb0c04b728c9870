// Services that preferences and styles need from subsystems built
// elsewhere (the patcher model's are in kernel/seams/patcher_services.h). Each is a table its own subsystem
// installs once (prefseam_set_<service>); until then the seam does what the system does when that service has
// nothing to offer, as said beside each call.
#pragma once

#include "kiv_jgraphics.h"
#include "kiv_types.h"

// ---------------------------------------------------------------- application shell and windows
struct t_prefseam_app {
    // Marks the "overdrive" menu command with the new state.
    void (*overdrive_menu)(long on);
    // Makes every window show its scroll bars in the current mode.
    void (*refresh_scrollbars)(void);
    // A modal alert; the number of the chosen button (1 for the first).
    long (*alert)(const char *title, const char *text, const char *button1, const char *button2);
    // Quits and starts the application again.
    void (*relaunch)(void);
};
void prefseam_set_app(const t_prefseam_app *s);
// Without the shell there is no menu, no window and no alert: nothing is
// shown, and an alert answers as its second (cancelling) button would.
void prefseam_app_overdrive_menu(long on);
void prefseam_app_refresh_scrollbars(void);
long prefseam_app_alert(const char *title, const char *text, const char *button1, const char *button2);
void prefseam_app_relaunch(void);

// ---------------------------------------------------------------- fill attributes
struct t_prefseam_fill {
    // The fill getter and setter of an object's fill attribute.
    long (*get)(t_object *x, t_object *attr, long *argc, t_atom **argv);
    long (*set)(t_object *x, t_object *attr, long argc, t_atom *argv);
};
void prefseam_set_fill(const t_prefseam_fill *s);
// Null without fill attributes: a fill attribute is then read and set as a
// plain style colour.
const t_prefseam_fill *prefseam_fill(void);

// ---------------------------------------------------------------- colour functions of the drawing layer
struct t_prefseam_colours {
    t_jrgba (*darker)(const t_jrgba *c, double amount);
    t_jrgba (*brighter)(const t_jrgba *c, double amount);
    t_jrgba (*contrasting)(const t_jrgba *c, double amount);
    t_jrgba (*contrastwith)(const t_jrgba *c1, const t_jrgba *c2);
    t_jrgba (*interpolate)(const t_jrgba *c1, const t_jrgba *c2, double proportion);
    t_jrgba (*overlay)(const t_jrgba *base, const t_jrgba *overlay);
};
void prefseam_set_colours(const t_prefseam_colours *s);
// Null without the drawing layer: a fill's colour transforms then change
// nothing but the alpha ("withalpha").
const t_prefseam_colours *prefseam_colours(void);

// ---------------------------------------------------------------- pop-up menus, text dialogs, menu commands
struct _jpopupmenu;
struct t_prefseam_menus {
    // jpopupmenu_create, jpopupmenu_setstandardstyle, jpopupmenu_additem,
    // jpopupmenu_addseparator, jpopupmenu_addheader: building a pop-up menu.
    struct _jpopupmenu *(*popupmenu_create)(void);
    void (*popupmenu_setstandardstyle)(struct _jpopupmenu *menu, long style, long flags, double size);
    void (*popupmenu_additem)(struct _jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor,
                              long checked, long disabled, t_object *icon);
    void (*popupmenu_addseparator)(struct _jpopupmenu *menu);
    void (*popupmenu_addheader)(struct _jpopupmenu *menu, const char *text);
    // jdialog_showtext: the modal text dialog; *text stays null when
    // cancelled, else it is a new text freed with sysmem_freeptr.
    void (*dialog_showtext)(const char *title, const char *initialtext, long flags, char **text);
    // jmenu_command_invalidate: the named menu command rebuilds its items.
    void (*command_invalidate)(t_symbol *command);
};
void prefseam_set_menus(const t_prefseam_menus *s);
// Without the windows layer no menu can be made (null, and nothing is added
// to a null menu), a text dialog answers as cancelled and there is no menu
// command to rebuild.
struct _jpopupmenu *prefseam_popupmenu_create(void);
void prefseam_popupmenu_setstandardstyle(struct _jpopupmenu *menu, long style, long flags, double size);
void prefseam_popupmenu_additem(struct _jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor,
                                long checked, long disabled, t_object *icon);
void prefseam_popupmenu_addseparator(struct _jpopupmenu *menu);
void prefseam_popupmenu_addheader(struct _jpopupmenu *menu, const char *text);
void prefseam_dialog_showtext(const char *title, const char *initialtext, long flags, char **text);
void prefseam_command_invalidate(t_symbol *command);

// ---------------------------------------------------------------- packages
struct t_prefseam_packages {
    // packages_createsubpathlist(name, 0): the path ids of the existing
    // folders of that name in every enabled package, in package order, in
    // a new array freed with sysmem_freeptr; the count.
    long (*subpathlist)(const char *name, int16_t **ids);
};
void prefseam_set_packages(const t_prefseam_packages *s);
// Without the packages layer no package is enabled: 0 folders.
long prefseam_packages_subpathlist(const char *name, int16_t **ids);

// ---------------------------------------------------------------- projects
struct t_prefseam_projects {
    // project_getdefaultpotentialpath: the default folder for new projects
    // (device 0) or device projects (1) as text, into a buffer of
    // MAX_PATH_CHARS; empty when there is none.
    void (*getdefaultpotentialpath)(char *text, long device);
    // project_setdefaultpotentialpath: the default folder from a text (an
    // empty one is ignored); the text as stored is written back.
    void (*setdefaultpotentialpath)(char *text, long device);
};
// The texts the preferences took before the table came are handed to it.
void prefseam_set_projects(const t_prefseam_projects *s);
// Without projects the preferences keep the texts they are given.
const t_prefseam_projects *prefseam_projects(void);
