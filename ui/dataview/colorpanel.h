// The colour panel: one object ("colorpanel" in nobox, made on first use)
// that the canvases tell of their selection changes, and the colour swatches
// it keeps across runs in "colorpanel.kivswatches" in the preferences folder.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Registers the class "colorpanel" in nobox (the first call only).
KIV_API void colorpanel_initclass(void);
// The panel (made on first use, registered as "colorpanel" in nobox, so that
// windows showing it attach to it).
KIV_API t_object *colorpanel_getinstance(void);
// A canvas's selection changed: the panel's clients hear "selectionchanged".
// Nothing happens before the panel is made.
KIV_API void colorpanel_notify_selection_changed(void);
// The swatches, in order (the array is the panel's, good until the next
// change); read from the file on first use.
KIV_API long colorpanel_getswatches(const t_jrgba **colors);
// A swatch added at the end (each component held to 0..1).
KIV_API void colorpanel_addswatch(const t_jrgba *color);
// The swatch at the index removed; -1 for an index out of range.
KIV_API t_kiv_err colorpanel_removeswatch(long index);
// Writes the swatches file when the swatches changed since it was read or
// written: beside it first and moved over, so a failed write loses nothing.
KIV_API void swatches_shutdown(void);

KIV_EXTERN_C_END
