// The snippet owner of the save-by-name overlay, and the save-as-template
// pop-up class.
#pragma once

#include "kiv.h"

class PatcherFrameComponent;

// Registers `favoritesave` (nobox) and `saveastemplatewindow` (box).
void favoritesave_initclass(void);

// A snippet save of the selected boxes beside the command's toolbar item of
// the frame (none: not shown); null within a second of the last overlay's
// dismissal.
t_object *favoritesave_make(t_object *view, PatcherFrameComponent *frame, t_symbol *cmd, long count,
                            long nboxes, t_atom *boxes);

// The save-as-template pop-up builds no controls of its own: a suite gives
// it the save button and default check box its clicks and notices name.
void saveastemplatewindow_setcontrols_for_tests(t_object *window, t_object *savebutton, t_object *defaultbox);

// Forgets when the last overlay went, so that a suite's next save is made.
void favoritesave_forgetdismissal_for_tests(void);
