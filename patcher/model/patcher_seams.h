// Services that the patcher class calls of subsystems built later. Each
// service has one table that its subsystem installs once; until then each
// call does what the system does when that service has nothing to offer, as
// said beside it, and never reports work it did not do.
#pragma once

#include "kiv.h"

// ---------------------------------------------------------------- application shell
struct t_patcher_app_services {
    // quittask_install: fn(arg) runs once when the program quits.
    void (*quittask_install)(void (*fn)(void *), void *arg);
    // kivworkspace_addclient / _removeclient: the global workspace's clients.
    void (*workspace_addclient)(t_object *patcher);
    void (*workspace_removeclient)(t_object *patcher);
};
void patcher_app_services_set(const t_patcher_app_services *s);
// Without the shell the program never announces its quit, so nothing is
// installed, and there is no workspace to join or leave.
void patcherseam_quittask_install(void (*fn)(void *), void *arg);
void patcherseam_workspace_addclient(t_object *patcher);
void patcherseam_workspace_removeclient(t_object *patcher);

// ---------------------------------------------------------------- patcher view
struct t_patcher_view_services {
    // class_addtransform: a named transform of a class, offered with its
    // label and enabled through the enable message. 0 when declared.
    t_kiv_err (*class_addtransform)(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                                    const char *label);
};
void patcher_view_services_set(const t_patcher_view_services *s);
// -1 without the patcher view: there is no transform menu to offer it in.
t_kiv_err patcherseam_class_addtransform(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                                         const char *label);

// ---------------------------------------------------------------- console and debugging
struct t_patcher_debug_services {
    // kivdebug_isenabled: nonzero while debug statistics are on.
    long (*isenabled)(void);
    // kivdebug_setformat: sets the named debug-statistics value to text.
    void (*setvalue)(const char *name, const char *text);
};
void patcher_debug_services_set(const t_patcher_debug_services *s);
// Without the console debug statistics are off and nothing is published.
long patcherseam_kivdebug_isenabled(void);
void patcherseam_kivdebug_setformat(const char *name, const char *fmt, ...);

// ---------------------------------------------------------------- patcher model, later parts
struct t_patcher_model_services {
    // jpatcher_patchernotify: sends the patcher notification to its views
    // and clients.
    void (*patchernotify)(t_object *patcher, t_symbol *msg);
    // jpatcher_getdirty: 1 when the controller's top undo serial differs
    // from the patcher's clean serial.
    long (*getdirty)(t_object *patcher);
    // jpatcher_traverse_flags with the no-edit mark: the patcher and every
    // patcher below it get noedit set.
    void (*set_noedit_below)(t_object *patcher);
    // The object-defaults value of a colour attribute of the patcher class.
    // 0 when there is one.
    t_kiv_err (*objdefaults_getcolor)(t_symbol *attr, t_jrgba *c);
    // jtoolbar_lookup: the flags of the named toolbar of the interface
    // definition; 0 when it exists.
    t_kiv_err (*toolbar_flags)(t_symbol *id, t_atom_long *flags);
    // The patcher-tab implementation: made (owner, value), its show-on-tab
    // value changed, a tab added.
    t_object *(*tabimpl_new)(t_object *owner, long value);
    void (*tabimpl_setshowontab)(t_object *tabimpl, long value);
    long (*tabimpl_getshowontab)(t_object *tabimpl);
    void (*tabimpl_addtab)(t_object *tabimpl, t_object *patcher);
    // Project clients: detach from the old project, attach to the new.
    void (*project_attach)(t_object *patcher, t_object *oldproject, t_object *project);
    // jbox_boxnotifyredrawifspooled: repaints the box when a repaint is pending.
    void (*box_redrawifspooled)(t_object *box);
    // jpatcher_linenotify: sends the change of a patch cord to the views.
    void (*linenotify)(t_object *patcher, t_object *cord, t_symbol *msg);
    // Lays out again the patch cords connected to a box.
    void (*box_updatecords)(t_object *patcher, t_object *box);
};
void patcher_model_services_set(const t_patcher_model_services *s);
// Without them: the notification reaches the patcher's clients only; a
// patcher without an undo history is not dirty; only the patcher itself is
// marked (it has no boxes yet); there are no object defaults (-1: the
// attribute's factory colour stands); no toolbar is defined (-1); no tab
// implementation is made (null) and a patcher shows on no tab (0); the
// project is stored without client bookkeeping; no box has a repaint
// pending; no view shows a cord to tell of its change or to lay out again.
void patcherseam_patchernotify(t_object *patcher, t_symbol *msg);
long patcherseam_getdirty(t_object *patcher);
void patcherseam_set_noedit_below(t_object *patcher);
t_kiv_err patcherseam_objdefaults_getcolor(t_symbol *attr, t_jrgba *c);
t_kiv_err patcherseam_toolbar_flags(t_symbol *id, t_atom_long *flags);
t_object *patcherseam_tabimpl_new(t_object *owner, long value);
void patcherseam_tabimpl_setshowontab(t_object *tabimpl, long value);
long patcherseam_tabimpl_getshowontab(t_object *tabimpl);
void patcherseam_tabimpl_addtab(t_object *tabimpl, t_object *patcher);
void patcherseam_project_attach(t_object *patcher, t_object *oldproject, t_object *project);
void patcherseam_box_redrawifspooled(t_object *box);
void patcherseam_linenotify(t_object *patcher, t_object *cord, t_symbol *msg);
void patcherseam_box_updatecords(t_object *patcher, t_object *box);

// ---------------------------------------------------------------- later parts of the patcher class
struct t_patcher_class_hooks {
    // The message table, added in its order while "undocumented" is sticky.
    void (*addmethods)(t_kivclass *c);
    // The class factory, the file-watcher manager and client classes and the
    // patcher-tab implementation class.
    void (*companions_initclass)(void);
};
void patcher_class_hooks_set(const t_patcher_class_hooks *s);
// Without them the class answers no messages beyond its attributes and has
// no companion classes.
void patcherseam_class_addmethods(t_kivclass *c);
void patcherseam_companions_initclass(void);

// ---------------------------------------------------------------- object boxes and placeholders
struct t_patcher_objbox_services {
    // defaults_register: the "defaultname" attribute of the class becomes
    // adjustable through the object defaults.
    void (*defaults_register)(t_kivclass *c, t_symbol *attrname);
    // Retypes an object box from its text field (fromfrozen 0) or from its
    // frozen text (1).
    void (*box_retype)(t_object *box, long fromfrozen);
    // The class factory of a patcher whose class namespace is not box.
    t_object *(*classfactory)(t_object *patcher, t_symbol *name_space);
};
void patcher_objbox_services_set(const t_patcher_objbox_services *s);
// Without object defaults no attribute is adjustable by name; without
// retyping a box keeps the object it holds; without factories of other
// namespaces the object-creation receiver makes every object (null here).
void patcherseam_defaults_register(t_kivclass *c, t_symbol *attrname);
void patcherseam_box_retype(t_object *box, long fromfrozen);
t_object *patcherseam_classfactory(t_object *patcher, t_symbol *name_space);

// ---------------------------------------------------------------- painting boxes
struct t_patcher_paint_services {
    // patcherview_get_jgraphics: the drawing context of the view's paint.
    t_jgraphics *(*view_get_jgraphics)(t_object *view);
    void (*fill_rect)(t_jgraphics *g, const t_rect *r, const t_jrgba *c);
    void (*stroke_rect)(t_jgraphics *g, const t_rect *r, const t_jrgba *c, double linewidth);
    // jgraphics_diagonal_line_fill in the colour.
    void (*diagonal_line_fill)(t_jgraphics *g, double spacing, const t_rect *r, const t_jrgba *c);
    // The width and height of one line of text in the font; 0 when measured.
    t_kiv_err (*text_measure)(t_symbol *font, double size, long slant, long weight, const char *text,
                              double *width, double *height);
    // Lays the text out in the rectangle (jtextlayout_set with the flags)
    // and draws it in the colour.
    void (*text_draw)(t_jgraphics *g, t_symbol *font, double size, long slant, long weight, const char *text,
                      const t_rect *r, const t_jrgba *c, long justification, long layoutflags);
};
void patcher_paint_services_set(const t_patcher_paint_services *s);
// Without the drawing layer a view has no context to draw into (null), so
// nothing is painted, and no text can be measured (-1).
t_jgraphics *patcherseam_view_get_jgraphics(t_object *view);
void patcherseam_fill_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c);
void patcherseam_stroke_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c, double linewidth);
void patcherseam_diagonal_line_fill(t_jgraphics *g, double spacing, const t_rect *r, const t_jrgba *c);
t_kiv_err patcherseam_text_measure(t_symbol *font, double size, long slant, long weight, const char *text,
                                   double *width, double *height);
void patcherseam_text_draw(t_jgraphics *g, t_symbol *font, double size, long slant, long weight,
                           const char *text, const t_rect *r, const t_jrgba *c, long justification,
                           long layoutflags);
