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
// Without a table of its own the class registers the transform itself
// (`class_addtransform`, model/boxes/jbox_transforms.h).
t_kiv_err patcherseam_class_addtransform(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                                         const char *label);

struct t_patcher_exportimage_services {
    // patcherview_getexportimagesurface_ex: the picture of boxes as a view
    // shows them (the caller's to destroy), or null.
    struct _jsurface *(*getexportimagesurface_ex)(t_object *view, long resolution, long count,
                                                  t_object **boxes, long selectedonly, long nofade,
                                                  t_rect *rect);
    // jgraphics_write_image_surface_to_base64: the picture as base64 text
    // of the format (freed with sysmem_freeptr), with its length.
    void (*write_image_surface_to_base64)(struct _jsurface *surface, long format, char **base64,
                                          unsigned long *size);
    void (*surface_destroy)(struct _jsurface *surface);
};
void patcher_exportimage_services_set(const t_patcher_exportimage_services *s);
// Without the view no picture is made (null), and there is none to write
// or destroy.
struct _jsurface *patcherseam_getexportimagesurface_ex(t_object *view, long resolution, long count,
                                                       t_object **boxes, long selectedonly, long nofade,
                                                       t_rect *rect);
void patcherseam_write_image_surface_to_base64(struct _jsurface *surface, long format, char **base64,
                                               unsigned long *size);
void patcherseam_surface_destroy(struct _jsurface *surface);

// ---------------------------------------------------------------- file browser
struct t_patcher_snippet_services {
    // jpatcher_getsnippetinfo: fills a patcher's snippet info from boxes
    // (all of them when count is 0) as a view shows them (the patcher's
    // first view when null). 0 when filled.
    t_kiv_err (*getsnippetinfo)(t_object *patcher, t_object *view, t_dictionary *info, long count,
                                t_object **boxes);
};
void patcher_snippet_services_set(const t_patcher_snippet_services *s);
// Without the browser the info is not filled (-1): a patcher saves the
// info it has.
t_kiv_err patcherseam_getsnippetinfo(t_object *patcher, t_object *view, t_dictionary *info, long count,
                                     t_object **boxes);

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
    // jpatchercontroller_topserialnumber: the serial number of the newest
    // step of the editing controller's undo history.
    t_atom_long (*controller_topserial)(t_object *controller);
};
void patcher_model_services_set(const t_patcher_model_services *s);
// Without them: no toolbar is defined (-1); no tab implementation is made (null) and a
// patcher shows on no tab (0); the project is stored without client
// bookkeeping.
// The object-defaults value of a colour attribute of the patcher class: 0
// when there is one (-1: the attribute's factory colour stands).
t_kiv_err patcherseam_objdefaults_getcolor(t_symbol *attr, t_jrgba *c);
t_kiv_err patcherseam_toolbar_flags(t_symbol *id, t_atom_long *flags);
t_object *patcherseam_tabimpl_new(t_object *owner, long value);
void patcherseam_tabimpl_setshowontab(t_object *tabimpl, long value);
long patcherseam_tabimpl_getshowontab(t_object *tabimpl);
void patcherseam_tabimpl_addtab(t_object *tabimpl, t_object *patcher);
void patcherseam_project_attach(t_object *patcher, t_object *oldproject, t_object *project);
// Notifications, the dirty state, spooled repaints and cord updates are the
// patcher model's own now (jpatcher_paste.h); these names forward to them
// for the callers that still use them.
void patcherseam_patchernotify(t_object *patcher, t_symbol *msg);
long patcherseam_getdirty(t_object *patcher);
void patcherseam_box_redrawifspooled(t_object *box);
void patcherseam_linenotify(t_object *patcher, t_object *cord, t_symbol *msg);
void patcherseam_box_updatecords(t_object *patcher, t_object *box);
// Without an editing controller there is no undo history: 0, the serial
// number a patcher starts clean with.
t_atom_long patcherseam_controller_topserial(t_object *controller);

// ---------------------------------------------------------------- parameters, presets and snapshots
struct t_patcher_params_services {
    // snapshotlist_deleteallsnapshots on the patcher's snapshot list.
    void (*snapshots_deleteall)(t_object *patcher);
    // snapshotlist_devalidate_snapshot: the current snapshot of the
    // patcher's snapshot list no longer matches the parameters.
    void (*snapshot_devalidate)(t_object *patcher);
    // parameter_get_hub_for_patcher: the hub serving the patcher, made when
    // create is nonzero; it answers "restorefromdictionary".
    t_object *(*hub_for_patcher)(t_object *patcher, long create);
    // parameter_map_fromdictionary_direct: the patcher's parameter mappings
    // from its patcher dictionary.
    void (*map_fromdictionary_direct)(t_object *patcher, t_dictionary *d, long flags);
    // snapshotlist_appendtodictionary: the patcher's "autosave" and
    // "snapshot" into its patcher dictionary.
    void (*snapshot_appendtodictionary)(t_object *patcher, t_dictionary *d);
    // snapshotlist_initial_restore after the load-time loadbang: 1 when the
    // current snapshot was restored (its restore announced
    // "aftersnapshotrestore").
    long (*snapshot_initial_restore)(t_object *patcher);
    // snapshotlist_rewriteorigin: the patcher is saved under a new name.
    void (*snapshot_rewriteorigin)(t_object *patcher, t_symbol *origin);
    // object_parameter_get_param_object: the parameter object of the
    // patcher's parameter of that name, or null.
    t_object *(*param_object)(t_object *patcher, t_symbol *name);
};
void patcher_params_services_set(const t_patcher_params_services *s);
// Without the parameter subsystem no patcher has snapshots or a hub, so
// there is nothing to delete, mark, restore or map, and no parameter to edit.
void patcherseam_snapshots_deleteall(t_object *patcher);
void patcherseam_snapshot_devalidate(t_object *patcher);
t_object *patcherseam_hub_for_patcher(t_object *patcher, long create);
void patcherseam_map_fromdictionary_direct(t_object *patcher, t_dictionary *d, long flags);
void patcherseam_snapshot_appendtodictionary(t_object *patcher, t_dictionary *d);
long patcherseam_snapshot_initial_restore(t_object *patcher);
void patcherseam_snapshot_rewriteorigin(t_object *patcher, t_symbol *origin);
t_object *patcherseam_param_object(t_object *patcher, t_symbol *name);

// ---------------------------------------------------------------- later parts of the patcher class
struct t_patcher_class_hooks {
    // The class factory, the file-watcher manager and client classes and the
    // patcher-tab implementation class.
    void (*companions_initclass)(void);
};
void patcher_class_hooks_set(const t_patcher_class_hooks *s);
// Without them the class has no companion classes. (Its message table is
// the model's own: jpatcher_messages.h.)
void patcherseam_companions_initclass(void);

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
    // Fills the closed polygon through the points (in the context's units).
    void (*fill_polygon)(t_jgraphics *g, const t_pt *points, long count, const t_jrgba *c);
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
// The triangle of an inlet or outlet box.
void patcherseam_fill_polygon(t_jgraphics *g, const t_pt *points, long count, const t_jrgba *c);

// ---------------------------------------------------------------- boxes
// What the box code calls of the later parts of the patcher model (box
// notifications and repaints, box ids, cords), of the text field of a text
// box, and of the font layer. Installed with patcher_box_services_set and
// patcher_textfield_services_set; the stand-ins live in jbox_seams.cpp.
struct t_patcher_box_services {
    // jpatcher_boxnotify: tells the patcher's views about the box.
    void (*boxnotify)(t_object *patcher, t_object *box, t_symbol *msg);
    // jbox_redraw, jbox_redrawcontents: a repaint request (kind 2 or 1).
    void (*redraw)(t_object *box);
    void (*redrawcontents)(t_object *box);
    // jbox_redrawpeers: repaints the other boxes of the patcher of its class.
    void (*redrawpeers)(t_object *box);
    // A method that a later part gives every box class under a message name
    // ("notify", "appendtodictionary", "bringtofront", "dragenter", ...), or
    // null when that part offers none.
    method (*box_method)(t_symbol *name);
    // jpatcher_newobjid: a new box id, unique and never reused.
    t_symbol *(*newobjid)(t_object *patcher);
    // jpatcher_getboxfromid: the box with that id, or null.
    t_object *(*getboxfromid)(t_object *patcher, t_symbol *id);
    // jpatcher_appendnamechange: records old -> new while a paste is active.
    void (*appendnamechange)(t_object *patcher, t_symbol *oldid, t_symbol *newid);
    // jpatchline_updateinletnum / _updateoutletnum: the cord renumbers its end.
    void (*cord_updateinletnum)(t_object *cord);
    void (*cord_updateoutletnum)(t_object *cord);
};
void patcher_box_services_set(const t_patcher_box_services *s);
// Without them: a box notification reaches the patcher's clients only
// (object_notify with the box as data); a repaint request is only stored in
// the box's redrawkind; no peer is repainted and no method is added; ids are
// made here as "obj-%ld" / "obj-%s-%ld" from the patcher's next box id and
// id prefix, found by a walk of the box list, and renames are written into
// the patcher's name-change dictionary when one exists; a cord renumbers its
// end from its inlet or outlet record.
void patcherseam_boxnotify(t_object *patcher, t_object *box, t_symbol *msg);
void patcherseam_box_redrawkind(t_object *box, long kind);
void patcherseam_box_redrawpeers(t_object *box);
method patcherseam_box_method(t_symbol *name);
t_symbol *patcherseam_newobjid(t_object *patcher);
t_object *patcherseam_getboxfromid(t_object *patcher, t_symbol *id);
void patcherseam_appendnamechange(t_object *patcher, t_symbol *oldid, t_symbol *newid);
void patcherseam_cord_updateinletnum(t_object *cord);
void patcherseam_cord_updateoutletnum(t_object *cord);

// The font layer, which the model does not link: the program's start-up
// installs it with patcher_font_services_set.
struct t_patcher_font_services {
    // The font's ratio of line height to character height at that size
    // (jfont_get_heighttocharheightratio of a plain font of that family).
    double (*heightratio)(t_symbol *fontname, double size);
};
void patcher_font_services_set(const t_patcher_font_services *s);
// Without the font layer the ratio is 1.333333333333: sizes stand as given.
double patcherseam_font_heightratio(t_symbol *fontname, double size);
// Fills the box entries (patcher, font name, size, weight and slant, repaint,
// font-change preparation and fitting) of the kernel's table of boxes as
// drawing and styles reach them, for whoever installs that table.
struct t_patcher_drawing_services;
void jbox_drawing_services_fill(t_patcher_drawing_services *t);
// Installs that table with the box entries, a patcher's boxes, redraw and
// style override, and the interface generation of the document being read,
// and the kernel's delivery and event-reporter seams of patchers; the
// model's start-up does it.
void jpatcher_kernel_services_init(void);

struct t_patcher_textfield_services {
    // textfield_settext.
    void (*settext)(t_object *tf, const char *text);
    // textfield_getlayoutinfo with wrapping on at the given size: the width
    // and height the text needs, its lines, the smallest width and height.
    // 0 when measured.
    t_kiv_err (*getlayoutinfo)(t_object *tf, double width, double height, double *needwidth,
                               double *needheight, long *lines, double *minwidth, double *minheight);
    // textfield_sizeboxtofittext: sizes the named rectangle of the box.
    void (*sizeboxtofittext)(t_object *tf, t_symbol *rectname, double minwidth, double maxwidth);
    // jbox_maxonscreenwidth_forview.
    double (*maxonscreenwidth)(t_object *box, t_object *view);
    // The justification word (low bits 1 left, 4 centre, 2 right).
    long (*getjustification)(t_object *tf);
    void (*setjustification)(t_object *tf, long word);
    // The text colour; 0 when read.
    t_kiv_err (*gettextcolor)(t_object *tf, t_jrgba *c);
    void (*settextcolor)(t_object *tf, const t_jrgba *c);
    // Whether the text is being edited, whether it shows an ellipsis.
    long (*isediting)(t_object *tf);
    long (*useellipsis)(t_object *tf);
};
void patcher_textfield_services_set(const t_patcher_textfield_services *s);
// Without the text field nothing is shown or measured (-1: sizes stand),
// the justification word is 0, there is no text colour (-1), and the text
// is neither edited nor cut; the widest text on screen is 600.
void patcherseam_textfield_settext(t_object *tf, const char *text);
t_kiv_err patcherseam_textfield_getlayoutinfo(t_object *tf, double width, double height, double *needwidth,
                                              double *needheight, long *lines, double *minwidth,
                                              double *minheight);
void patcherseam_textfield_sizeboxtofittext(t_object *tf, t_symbol *rectname, double minwidth,
                                            double maxwidth);
double patcherseam_maxonscreenwidth(t_object *box, t_object *view);
long patcherseam_textfield_getjustification(t_object *tf);
void patcherseam_textfield_setjustification(t_object *tf, long word);
t_kiv_err patcherseam_textfield_gettextcolor(t_object *tf, t_jrgba *c);
void patcherseam_textfield_settextcolor(t_object *tf, const t_jrgba *c);
long patcherseam_textfield_isediting(t_object *tf);
long patcherseam_textfield_useellipsis(t_object *tf);

// ---------------------------------------------------------------- patch cords
struct _jpatchline;
struct t_patchline_services {
    // jpatcher_linkline / jpatcher_unlinkline: the patcher's cord list.
    void (*linkline)(t_object *patcher, t_object *cord);
    void (*unlinkline)(t_object *patcher, t_object *cord);
    // jpatcher_getoffset: the offset of the paste in progress.
    void (*getoffset)(t_object *patcher, double *x, double *y);
    // The id a box id of the paste in progress was renamed to, or null.
    t_symbol *(*namechange)(t_object *patcher, t_symbol *id);
    // The box of an id (jpatcher_getbox_byid); of a scripting name.
    t_object *(*box_fromid)(t_object *patcher, t_symbol *id);
    t_object *(*box_fromname)(t_object *patcher, t_symbol *name);
    // jbogus_makeoutlet / jbogus_makeinlet: a placeholder box grows its
    // outlets (inlets) up to index and returns that one, or null.
    void *(*bogus_makeoutlet)(t_object *box, long index);
    void *(*bogus_makeinlet)(t_object *box, long index);
    // Probes of a cord: a watchpoint added with its id and flags, a value
    // probe ended, the event-probe target of an outlet cleared.
    void (*watchpoint_add)(struct _jpatchline *cord, t_atom_long id, t_atom_long flags);
    void (*endprobe)(struct _jpatchline *cord);
    void (*eventprobe_clear)(void *outlet, struct _jpatchline *cord);
    // The patcher's animator: a task of ms milliseconds that sends the cord
    // "animate" with the record; 0 when added. Cancelling drops the cord's tasks.
    t_kiv_err (*animator_addtask)(t_object *patcher, struct _jpatchline *cord, void *record, long ms);
    void (*animator_canceltasks)(t_object *patcher, struct _jpatchline *cord);
    // patcherview_get_jgraphics: the view's current drawing context, or null.
    t_jgraphics *(*view_getjgraphics)(t_object *view);
    // jkeyboard_getcurrentmodifiers: the modifier keys held now.
    long (*keyboard_modifiers)(void);
};
void patchline_services_set(const t_patchline_services *s);
// Without them: the cord list, boxes by id and placeholder boxes are the
// patcher model's own (jpatcher_linkline, jpatcher_getboxfromid,
// jbogus_makeoutlet); no paste is in progress (offset 0, no renames);
// scripting names are found in the patcher's name table; there is no
// probe to restore, end or clear; the animator is the patcher's own
// (jpatcheranimator), so cords animate while no view exists; no view has a
// drawing context, so nothing is painted; no modifier key is held.
void patchlineseam_linkline(t_object *patcher, t_object *cord);
void patchlineseam_unlinkline(t_object *patcher, t_object *cord);
void patchlineseam_getoffset(t_object *patcher, double *x, double *y);
t_symbol *patchlineseam_namechange(t_object *patcher, t_symbol *id);
t_object *patchlineseam_box_fromid(t_object *patcher, t_symbol *id);
t_object *patchlineseam_box_fromname(t_object *patcher, t_symbol *name);
void *patchlineseam_bogus_makeoutlet(t_object *box, long index);
void *patchlineseam_bogus_makeinlet(t_object *box, long index);
void patchlineseam_watchpoint_add(struct _jpatchline *cord, t_atom_long id, t_atom_long flags);
void patchlineseam_endprobe(struct _jpatchline *cord);
void patchlineseam_eventprobe_clear(void *outlet, struct _jpatchline *cord);
t_kiv_err patchlineseam_animator_addtask(t_object *patcher, struct _jpatchline *cord, void *record, long ms);
void patchlineseam_animator_canceltasks(t_object *patcher, struct _jpatchline *cord);
t_jgraphics *patchlineseam_view_getjgraphics(t_object *view);
long patchlineseam_keyboard_modifiers(void);

// ---------------------------------------------------------------- patch cord drawing
// One element of a cord's path as the model lays it out: move to / line to
// (x, y in p[0], p[1]), cubic curve to (two control points, then the end),
// or a circle (centre, radius).
enum {
    PATCHLINE_PATH_MOVE = 0,
    PATCHLINE_PATH_LINE = 1,
    PATCHLINE_PATH_CURVE = 2,
    PATCHLINE_PATH_CIRCLE = 3
};
struct t_patchline_pathelem {
    long kind;
    double p[6];
};
// The looks of the built-in cord kinds.
enum {
    PATCHLINE_LOOK_PLAIN = 0,
    PATCHLINE_LOOK_SIGNAL = 1,
    PATCHLINE_LOOK_MULTICHANNEL = 2,
    PATCHLINE_LOOK_MATRIX = 3,
    PATCHLINE_LOOK_TEXTURE = 4
};
struct t_patchline_draw_services {
    // Builds the path of the elements, rounds its corners and returns it
    // with its fill extents. *ctx is the cord's place for a context to
    // build in (destroyed with the cord); the drawing layer may leave it
    // empty and build in one of its own.
    t_jpath *(*buildpath)(t_jgraphics **ctx, const t_patchline_pathelem *elems, long count, double radius,
                          t_rect *extents);
    t_jpath *(*strokedpath)(t_jpath *path, double thickness, long join, long cap);
    void (*path_destroy)(t_jpath *path);
    void (*context_destroy)(t_jgraphics *ctx);
    long (*path_intersectsline)(t_jpath *path, double x1, double y1, double x2, double y2);
    // Paints the cord in one of the built-in looks into g.
    void (*paint_look)(struct _jpatchline *cord, t_jgraphics *g, long look);
    // The loose-end dot and the selection band.
    void (*paint_marks)(struct _jpatchline *cord, t_jgraphics *g, long selected);
};
void patchline_draw_services_set(const t_patchline_draw_services *s);
// Without the drawing layer no path can be built (null: bounds 0, nothing
// hit without midpoints) and nothing is painted.
const t_patchline_draw_services *patchlineseam_draw(void);

// ---------------------------------------------------------------- window frame, projects
// What a patcher's files, dependencies and project messages call of the
// window frame and the projects subsystem, and what the file browser's rows
// call of the frame's browser views. The stand-ins live in
// jpatcher_deps.cpp.
struct t_patcher_frame_services {
    // PatcherFrameComponent::updateObtrusiveErrors in every window of the
    // patcher: the error bar shows entry 0 of its obtrusive errors.
    void (*update_obtrusiveerrors)(t_object *patcher);
    // The tab bar of the patcher's window redraws ("tabschanged").
    void (*tabschanged)(t_object *patcher);
    // receive_ui_initclass: the box menu of receive boxes.
    void (*receive_ui_initclass)(void);
    // playcircle_component_new: the play button of a sound row, which sends
    // the owner "play" and "pause"; _setprogress shows how far it played
    // (0 to 1), _reset shows it stopped.
    void *(*playcircle_new)(t_object *owner);
    void (*playcircle_setprogress)(void *component, double progress);
    void (*playcircle_reset)(void *component);
};
void patcher_frame_services_set(const t_patcher_frame_services *s);
// Without the frame there is no error bar and no tab bar to update, and
// receive boxes keep their do-nothing box menu; no play button is made
// (null) and there is none to show progress on.
void patcherseam_frame_update_obtrusiveerrors(t_object *patcher);
void patcherseam_frame_tabschanged(t_object *patcher);
void patcherseam_receive_ui_initclass(void);
void *patcherseam_playcircle_new(t_object *owner);
void patcherseam_playcircle_setprogress(void *component, double progress);
void patcherseam_playcircle_reset(void *component);

struct t_patcher_project_services {
    // dependencylist_new / _refresh / _getsize / _getindex: a patcher's
    // full dependency list (freed with object_free) and its entries, which
    // have the attributes name, type, flags, sources, modtime (seconds
    // since 1904), size.
    t_object *(*dependencylist_new)(t_object *patcher);
    void (*dependencylist_refresh)(t_object *list);
    long (*dependencylist_getsize)(t_object *list);
    t_object *(*dependencylist_getindex)(t_object *list, long index);
    // xpcoll_beginwrite, dependencylist_buildcollective, xpcoll_endwrite:
    // a collective with every entry of the list. 0 when written.
    t_kiv_err (*buildcollective)(t_object *list, const char *name, int16_t path, t_fourcc type);
};
void patcher_project_services_set(const t_patcher_project_services *s);
// Without projects no dependency list exists (null: "dumpall" counts 0
// entries) and no collective can be built (-1, nothing is written).
t_object *patcherseam_dependencylist_new(t_object *patcher);
void patcherseam_dependencylist_refresh(t_object *list);
long patcherseam_dependencylist_getsize(t_object *list);
t_object *patcherseam_dependencylist_getindex(t_object *list, long index);
t_kiv_err patcherseam_buildcollective(t_object *list, const char *name, int16_t path, t_fourcc type);
