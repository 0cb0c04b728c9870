// Key presses of the canvases: the notifications and the key objects'
// output; and which key commands of the interface definition may run in a
// class namespace.
#include "kiv_keydispatch.h"

#include "objects/objects.h"

namespace
{

constexpr long kAutoRepeat = 0x200;

bool any_outlet(t_outlet **outlets)
{
    if (!outlets)
        return false;
    for (int i = 0; i < 4; ++i)
        if (outlets[i])
            return true;
    return false;
}

// The key objects report the modifiers in the classic flag values, which
// patchers test bit by bit.
long classic_modifiers(long modifiers)
{
    long out = 0;
    if (modifiers & 1) // command (Ctrl here)
        out |= 0x100;
    if (modifiers & 2) // shift
        out |= 0x200;
    if (modifiers & 0x100) // caps lock
        out |= 0x400;
    if (modifiers & 8) // option (Alt)
        out |= 0x800;
    if (modifiers & 4) // control (Super)
        out |= 0x1000;
    return out;
}

long key_event(t_symbol *msg, t_outlet **outlets, long key, long keycode, long modifiers, long picode,
               long flags)
{
    kiv_unicode_keynotify(msg, key, keycode, modifiers, picode);
    if (flags & 1)
        return 1;
    if (!any_outlet(outlets))
        return 0;
    kiv_dounicodekey(outlets, key, keycode, modifiers, picode);
    return 1;
}

} // namespace

void kiv_unicode_keynotify(t_symbol *msg, long key, long keycode, long modifiers, long picode)
{
    t_object *notifier = gensym("##eventnotifier##")->thing;
    if (!notifier)
        return;
    long data[4] = {key, keycode, modifiers, picode};
    object_notify(notifier, msg, data);
}

void kiv_dounicodekey(t_outlet **outlets, long key, long keycode, long modifiers, long picode)
{
    // A held key repeats for the canvas; patchers hear it once.
    if (!outlets || (modifiers & kAutoRepeat))
        return;
    if (outlets[3])
        outlet_int(outlets[3], picode);
    if (outlets[2])
        outlet_int(outlets[2], classic_modifiers(modifiers));
    if (outlets[1] && keycode != -1)
        outlet_int(outlets[1], keycode);
    if (outlets[0] && key != 0)
        outlet_int(outlets[0], key);
}

long kiv_unicodekeydown(long key, long keycode, long modifiers, long picode)
{
    return kiv_unicodekeydown_flags(key, keycode, modifiers, picode, 0);
}

long kiv_unicodekeydown_flags(long key, long keycode, long modifiers, long picode, long flags)
{
    return key_event(gensym("key"), g_key_keyout, key, keycode, modifiers, picode, flags);
}

long kiv_unicodekeyup(long key, long keycode, long modifiers, long picode)
{
    return kiv_unicodekeyup_flags(key, keycode, modifiers, picode, 0);
}

long kiv_unicodekeyup_flags(long key, long keycode, long modifiers, long picode, long)
{
    // Releases are never held back from the keyup objects.
    return key_event(gensym("keyup"), g_keyup_keyout, key, keycode, modifiers, picode, 0);
}

long interface_keycommand_enabled(t_object *record, t_symbol *context)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (!record || atomarray_getatoms(reinterpret_cast<t_atomarray *>(record), &ac, &av) != 0 || ac < 3)
        return 0;
    t_symbol *action = atom_getsym(av + 2);
    if (action == gensym("keycommandmenu") || action == gensym("zoomkey"))
        return 1;
    if (context == gensym("box"))
        return 1;
    if (action == gensym("insertobj") && ac > 3 && context)
        return class_findbyname(context, atom_getsym(av + 3)) ? 1 : 0;
    return 0;
}
