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

/* Tells the global event notifier `msg` ("key", "keyup") with a record of
   four longs: key, key code, modifiers, platform-independent code. */
KIV_API void kiv_unicode_keynotify(t_symbol *msg, long key, long keycode, long modifiers, long picode);
/* Sends the values out of the four outlets (key, key code, modifiers,
   platform-independent code; a null outlet is skipped), right to left:
   nothing for an auto-repeated key (0x200), the modifiers as the classic
   flags (0x100 command, 0x200 shift, 0x400 caps lock, 0x800 option, 0x1000
   control), no key code when it is -1 and no key when it is 0. */
KIV_API void kiv_dounicodekey(t_outlet **outlets, long key, long keycode, long modifiers, long picode);

/* Whether a key command record (an atom array, see "lookupcommand") may
   run in the class namespace `context`. */
KIV_API long interface_keycommand_enabled(t_object *record, t_symbol *context);

KIV_EXTERN_C_END
