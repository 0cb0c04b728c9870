// Services that preferences and styles need from subsystems built
// elsewhere. Each is a table its own subsystem installs once
// (prefseam_set_<service>); until then the seam does what the system does
// when that service has nothing to offer, as said beside each call.
#pragma once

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

// ---------------------------------------------------------------- patcher model and editing
struct t_prefseam_patcher {
    // Switches the editor's crash-recovery log on or off.
    void (*crashrecovery_log)(long on);
    // The patcher a box belongs to, or null.
    t_object *(*box_patcher)(t_object *box);
    // A box is about to change its font (keeps what its text layout needs).
    void (*box_prepare_font)(t_object *box);
    // A box's font changed: fits its size to the new font.
    void (*box_update_size)(t_object *box);
    // Invalidates and redraws every box and patch cord of a patcher.
    void (*patcher_redraw_all)(t_object *patcher);
    // The file names of the available patcher templates: a new array the
    // caller frees with sysmem_freeptr.
    long (*template_names)(long *count, t_symbol ***names);
    // The style override a patcher was given at creation (or its parent
    // patcher's), or null.
    t_object *(*style_override)(t_object *patcher);
    // The boxes of a patcher, back to front, in a new array the caller frees
    // with sysmem_freeptr.
    long (*boxes)(t_object *patcher, long *count, t_object ***boxes);
    // 1 when no document is being loaded, else whether the document being
    // loaded is of the current interface generation (0 for the earlier one).
    long (*dictionary_modernui)(void);
};
void prefseam_set_patcher(const t_prefseam_patcher *s);
// Without the patcher model there is no log to switch, no box belongs to a
// patcher, no box or patcher has anything to lay out or redraw, and there
// are no templates, style overrides or boxes.
void prefseam_patcher_crashrecovery_log(long on);
t_object *prefseam_patcher_box_patcher(t_object *box);
void prefseam_patcher_box_prepare_font(t_object *box);
void prefseam_patcher_box_update_size(t_object *box);
void prefseam_patcher_redraw_all(t_object *patcher);
long prefseam_patcher_template_names(long *count, t_symbol ***names);
t_object *prefseam_patcher_style_override(t_object *patcher);
long prefseam_patcher_boxes(t_object *patcher, long *count, t_object ***boxes);
long prefseam_patcher_dictionary_modernui(void);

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
