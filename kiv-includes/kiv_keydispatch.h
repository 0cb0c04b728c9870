/* Key presses and releases of the canvases reach the rest of the system
   here: the global event notifier's "key" and "keyup", and the key and
   keyup objects. Also the check whether a key command of the interface
   definition may run in a class namespace. Main thread. */
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

/* Notifies "key" and feeds the key objects; with flags bit 0 only
   notifies. 1 when a key object took the key, else 0. */
KIV_API long kiv_unicodekeydown(long key, long keycode, long modifiers, long picode);
KIV_API long kiv_unicodekeydown_flags(long key, long keycode, long modifiers, long picode, long flags);
KIV_API long kiv_unicodekeyup(long key, long keycode, long modifiers, long picode);
KIV_API long kiv_unicodekeyup_flags(long key, long keycode, long modifiers, long picode, long flags);

/* Whether a key command record (an atom array, see "lookupcommand") may
   run in the class namespace `context`. */
KIV_API long interface_keycommand_enabled(t_object *record, t_symbol *context);

KIV_EXTERN_C_END
