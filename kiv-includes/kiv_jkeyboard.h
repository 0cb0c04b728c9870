/* Keys and modifier keys as the kernel numbers them, and the keys held now.
   Modifier bits: 1 command, 2 shift, 4 control, 8 option, 16, 32 and 64
   the left, right and middle mouse buttons, 128 the pop-up click, 256 caps
   lock, 512 an auto-repeated key. On Linux the Ctrl key is command, the
   Super key control and Alt option. Key codes: characters are themselves,
   the keys without a character are the negative codes below. */
#ifndef KIV_JKEYBOARD_H
#define KIV_JKEYBOARD_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

enum {
    eCommandKey = 1,
    eShiftKey = 2,
    eControlKey = 4,
    eAltKey = 8,
    eLeftButton = 16,
    eRightButton = 32,
    eMiddleButton = 64,
    ePopupMenu = 128,
    eCapsLock = 256,
    eAutoRepeat = 512
};

enum {
    JKEY_NONE = -1,
    JKEY_SPACEBAR = -2,
    JKEY_ESC = -3,
    JKEY_RETURN = -4,
    JKEY_ENTER = -4,
    JKEY_TAB = -5,
    JKEY_DELETE = -6,
    JKEY_BACKSPACE = -7,
    JKEY_INSERT = -8,
    JKEY_UPARROW = -9,
    JKEY_DOWNARROW = -10,
    JKEY_LEFTARROW = -11,
    JKEY_RIGHTARROW = -12,
    JKEY_PAGEUP = -13,
    JKEY_PAGEDOWN = -14,
    JKEY_HOME = -15,
    JKEY_END = -16,
    JKEY_F1 = -17, /* F2 to F16 follow downwards: F16 is -32 */
    JKEY_F16 = -32
};

/* The modifier keys (and mouse buttons) held now. */
KIV_API long jkeyboard_getcurrentmodifiers(void);
/* The same, without the mouse buttons. */
KIV_API long jkeyboard_getcurrentmodifiers_realtime(void);
/* Whether Alt (option) is held. */
KIV_API long OptionKeyDown(void);
/* Held now: Shift; Command (the Ctrl key); Control (the Super key); any of
   the four modifiers (and their bits); the key of a kernel key code. 0
   without a display. */
KIV_API long ShiftKeyDown(void);
KIV_API long CmdKeyDown(void);
KIV_API long CtrlKeyDown(void);
KIV_API long AnyKeyDown(void);
KIV_API long CurrentOptionKeysDown(void);
KIV_API long IsKeyDown(long keycode);
/* Whether the program has the keyboard focus and Ctrl and the period key
   are held (the key combination that stops the scheduler). */
KIV_API long CmdPeriodDown(void);

KIV_EXTERN_C_END

#endif
