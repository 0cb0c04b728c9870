// Services of the patcher model that the kernel's file and loading layers
// call: what a box holds and shows, and patcher documents read from files.
// The patcher model installs its table once (patcher_services_set); until
// then each call does what the system does when there is no patcher model,
// as said beside it, and never reports work it did not do.
//
// The object a box holds is asked of the kernel's own patcher seam
// (objseam_patcher_box_getobject in kernel/object/seams.h), not here.
#pragma once

#include "kiv_types.h"

struct t_patcher_services {
    // ---------------------------------------------------------------- boxes and patchers
    // isnewex: 1 when x is an object box (class "newobj"), else 0.
    long (*isnewex)(t_object *x);
    // ispatcher: 1 when x is a patcher, else 0.
    long (*ispatcher)(t_object *x);
    // jbox_get_textfield: the box's text field (its "gettextptr" method gives
    // the box text), or null.
    t_object *(*box_get_textfield)(t_object *box);

    // ---------------------------------------------------------------- patcher documents
    // jpatcher_dictionaryfile_isjpatcher: 1 when the file holds a patcher
    // document in JSON ("patcher" in double quotes within its first 256
    // bytes), else 0.
    long (*dictionaryfile_isjpatcher)(const char *name, short path);
    // jpatcher_load_namespace: reads the JSON patcher file into a new
    // patcher made with the arguments (box: the box that will hold it, or
    // null); the patcher, or null after posting why.
    t_object *(*load_namespace)(const char *name, short path, long argc, t_atom *argv, t_object *box);
    // The load of a host-application device file ("okvd"); the loaded
    // object, or null after posting why.
    t_object *(*load_device)(const char *name, short path, long argc, t_atom *argv);
};

// Installs the patcher model's table (null: back to the stand-ins).
void patcher_services_set(const t_patcher_services *s);

// Without the patcher model nothing is an object box or a patcher.
long patcherseam_isnewex(t_object *x);
long patcherseam_ispatcher(t_object *x);
// Null without the patcher model: no box has a text field.
t_object *patcherseam_box_get_textfield(t_object *box);

// Without the patcher model the file's first 256 bytes are looked at here.
long patcherseam_dictionaryfile_isjpatcher(const char *name, short path);
// Null without the patcher model: no patcher can be made. Nothing is
// posted here; the caller reports the load that failed.
t_object *patcherseam_load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *box);
t_object *patcherseam_load_device(const char *name, short path, long argc, t_atom *argv);

// Boxes and patchers as styles and drawing reach them: a table of its own,
// installed by the patcher model with patcher_drawing_services_set.
struct t_patcher_drawing_services {
    // jbox_get_patcher: the patcher that holds the box, or null.
    t_object *(*box_get_patcher)(t_object *box);
    // jbox_get_fontname, jbox_get_fontsize: the box's font name and size.
    t_symbol *(*box_get_fontname)(t_object *box);
    double (*box_get_fontsize)(t_object *box);
    // jbox_get_font_weight, jbox_get_font_slant: 1 for bold, 1 for italic,
    // from the box's fontface.
    long (*box_get_font_weight)(t_object *box);
    long (*box_get_font_slant)(t_object *box);
    // jbox_redraw: asks every view of the box's patcher to repaint the box.
    void (*box_redraw)(t_object *box);
    // A box is about to change its font, and has changed it (fits its size).
    void (*box_fontchange_prepare)(t_object *box);
    void (*box_fontchange_finish)(t_object *box);
    // Invalidates and redraws every box and patch cord of a patcher.
    void (*patcher_redraw_all)(t_object *patcher);
    // jpatcher_getboxes: the boxes back to front in a new array that the
    // caller frees with sysmem_freeptr; 0.
    long (*patcher_getboxes)(t_object *patcher, long *count, t_object ***boxes);
    // The style override a patcher was given at creation (or its parent
    // patcher's), or null.
    t_object *(*patcher_style_override)(t_object *patcher);
    // jpatcher_dictionary_modernui: 1 when no document is being loaded, else
    // the loading document's flag (0 for the earlier interface generation).
    long (*dictionary_modernui)(void);
    // Switches the editor's crash-recovery log on or off.
    void (*crashrecovery_log)(long on);
    // The file names of the available patcher templates, in a new array
    // that the caller frees with sysmem_freeptr; 0.
    long (*template_names)(long *count, t_symbol ***names);
};

void patcher_drawing_services_set(const t_patcher_drawing_services *s);
// Without the patcher model no box is in a patcher, has a font of its own
// (the default font, 12 points, regular), is drawn or has a font change to
// prepare; no patcher has boxes, a style override or anything to redraw;
// no document is being loaded (1); there is no crash-recovery log and
// there are no templates.
t_object *patcherseam_box_get_patcher(t_object *box);
t_symbol *patcherseam_box_get_fontname(t_object *box);
double patcherseam_box_get_fontsize(t_object *box);
long patcherseam_box_get_font_weight(t_object *box);
long patcherseam_box_get_font_slant(t_object *box);
void patcherseam_box_redraw(t_object *box);
void patcherseam_box_fontchange_prepare(t_object *box);
void patcherseam_box_fontchange_finish(t_object *box);
void patcherseam_patcher_redraw_all(t_object *patcher);
long patcherseam_patcher_getboxes(t_object *patcher, long *count, t_object ***boxes);
t_object *patcherseam_patcher_style_override(t_object *patcher);
long patcherseam_dictionary_modernui(void);
void patcherseam_crashrecovery_log(long on);
long patcherseam_template_names(long *count, t_symbol ***names);
