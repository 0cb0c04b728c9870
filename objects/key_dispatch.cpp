// Key presses of the canvases: the notifications and the key objects'
// output.
#include "kiv_keydispatch.h"

#include "objects/objects.h"

long kiv_unicodekeydown(long key, long keycode, long modifiers, long picode)
{
    return kiv_unicodekeydown_flags(key, keycode, modifiers, picode, 0);
}

long kiv_unicodekeydown_flags(long, long, long, long, long)
{
    return 0;
}

long kiv_unicodekeyup(long key, long keycode, long modifiers, long picode)
{
    return kiv_unicodekeyup_flags(key, keycode, modifiers, picode, 0);
}

long kiv_unicodekeyup_flags(long, long, long, long, long)
{
    return 0;
}

long interface_keycommand_enabled(t_object *, t_symbol *)
{
    return 1;
}
