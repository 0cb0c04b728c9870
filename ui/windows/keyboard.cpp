/*
 * Translates key codes, typed characters and modifier bits between the toolkit and the kernel, and
 * answers the kernel's questions about which keys are down now. Key translation in both directions
 * searches one shared table of named keys, and codes it does not list pass through or become 0.
 * The modifier questions combine the toolkit's realtime state with the X server's held keys, then
 * mask out the bits each caller wants. Without a display, the questions about current keys answer
 * 0.
 */
#include "ui/windows/keyboard.h"

#include "ui/windows/jmenu_internal.h"

#include <vector>

namespace
{

// One row ties a kernel key code to a toolkit key code and the character the key types; text is 0
// for keys that type none, such as the arrows.
struct NamedKey {
    long kiv;
    int juce;
    juce::juce_wchar text;
};

// Lookups scan from the front and take the first match, so a code entered twice would hide the
// later row. The table is built on the first call and stays unchanged, so the returned reference
// remains valid.
const std::vector<NamedKey> &named_keys()
{
    static const std::vector<NamedKey> keys = [] {
        std::vector<NamedKey> k = {
            {JKEY_SPACEBAR, juce::KeyPress::spaceKey, ' '},
            {JKEY_ESC, juce::KeyPress::escapeKey, 27},
            {JKEY_RETURN, juce::KeyPress::returnKey, '\r'},
            {JKEY_TAB, juce::KeyPress::tabKey, '\t'},
            {JKEY_DELETE, juce::KeyPress::deleteKey, 127},
            {JKEY_BACKSPACE, juce::KeyPress::backspaceKey, 8},
            {JKEY_INSERT, juce::KeyPress::insertKey, 0},
            {JKEY_UPARROW, juce::KeyPress::upKey, 0},
            {JKEY_DOWNARROW, juce::KeyPress::downKey, 0},
            {JKEY_LEFTARROW, juce::KeyPress::leftKey, 0},
            {JKEY_RIGHTARROW, juce::KeyPress::rightKey, 0},
            {JKEY_PAGEUP, juce::KeyPress::pageUpKey, 0},
            {JKEY_PAGEDOWN, juce::KeyPress::pageDownKey, 0},
            {JKEY_HOME, juce::KeyPress::homeKey, 0},
            {JKEY_END, juce::KeyPress::endKey, 0},
        };
        const int f[] = {
            juce::KeyPress::F1Key,  juce::KeyPress::F2Key,  juce::KeyPress::F3Key,  juce::KeyPress::F4Key,
            juce::KeyPress::F5Key,  juce::KeyPress::F6Key,  juce::KeyPress::F7Key,  juce::KeyPress::F8Key,
            juce::KeyPress::F9Key,  juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key,
            juce::KeyPress::F13Key, juce::KeyPress::F14Key, juce::KeyPress::F15Key, juce::KeyPress::F16Key};
        // The kernel's function key codes count downwards: F3 is at i = 2 and gets JKEY_F1 - 2.
        // The order of f must therefore stay F1 to F16.
        for (int i = 0; i < 16; i++)
            k.push_back({JKEY_F1 - i, f[i], 0});
        return k;
    }();
    return keys;
}

} // namespace

long kiv_modifiers_from_juce_modifier_keys_super(const juce::ModifierKeys &keys, long extra, bool super)
{
    long bits = 0;
    if (keys.isCtrlDown())
        bits |= eCommandKey;
    if (keys.isShiftDown())
        bits |= eShiftKey;
    if (super)
        bits |= eControlKey;
    if (keys.isAltDown())
        bits |= eAltKey;
    const int raw = keys.getRawFlags();
    // The button flags are copied without translation, which relies on the toolkit and the kernel
    // using the same bit values for the three buttons.
    bits |= raw & (eLeftButton | eRightButton | eMiddleButton);
    // Super with a click asks for a popup menu just as the right button does, so Super alone also
    // sets ePopupMenu.
    if (super || keys.isRightButtonDown())
        bits |= ePopupMenu;
    if (raw & 128)
        bits |= eCapsLock;
    if (extra)
        bits |= eAutoRepeat;
    return bits;
}

long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys &keys, long extra)
{
    return kiv_modifiers_from_juce_modifier_keys_super(keys, extra, kiv::superKeyDown());
}

juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long bits)
{
    int flags = 0;
    if (bits & eCommandKey)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (bits & eShiftKey)
        flags |= juce::ModifierKeys::shiftModifier;
    if (bits & eAltKey)
        flags |= juce::ModifierKeys::altModifier;
    if (bits & eLeftButton)
        flags |= juce::ModifierKeys::leftButtonModifier;
    // Either bit gives the right button, so a popup request made without eRightButton still
    // arrives as a right click.
    if (bits & (eRightButton | ePopupMenu))
        flags |= juce::ModifierKeys::rightButtonModifier;
    if (bits & eMiddleButton)
        flags |= juce::ModifierKeys::middleButtonModifier;
    return juce::ModifierKeys(flags);
}

long kiv_keycode_from_juce_keycode(int code)
{
    for (const NamedKey &k : named_keys())
        if (k.juce == code)
            return k.kiv;
    // Keys outside the table keep their number, so a letter's code is the same on both sides.
    return code;
}

int juce_keycode_from_kiv_keycode(long code)
{
    for (const NamedKey &k : named_keys())
        if (k.kiv == code)
            return k.juce;
    // An unlisted positive code passes through, so 65 stays 65; zero or an unlisted negative code
    // gives 0.
    return code > 0 ? static_cast<int>(code) : 0;
}

// Space types 32 and is returned as that character, while an arrow, with no text, falls back to
// its key code.
long kiv_character_from_juce_keypress(const juce::KeyPress &key)
{
    const juce::juce_wchar c = key.getTextCharacter();
    const long code = kiv_keycode_from_juce_keycode(key.getKeyCode());
    // Keys that type a control character (Return, Tab, Escape, Delete) or
    // none (the arrows) are known to the kernel by their key code.
    if (code < 0)
        return c >= 32 && c != 127 ? static_cast<long>(c) : code;
    // For a positive key code the typed text wins, so code 65 with the text 'a' returns 97; the
    // code is used only when there is no text.
    return c ? static_cast<long>(c) : code;
}

juce::juce_wchar juce_textcharacter_from_kiv_character(long character)
{
    if (character > 0)
        return static_cast<juce::juce_wchar>(character);
    // Named codes that are not positive are looked up for their text: JKEY_RETURN gives '\r',
    // while an arrow gives 0, the same as an unknown code.
    for (const NamedKey &k : named_keys())
        if (k.kiv == character)
            return k.text;
    return 0;
}

long jkeyboard_getcurrentmodifiers(void)
{
    if (!kiv::display_available())
        return 0;
    // The toolkit knows the keys from its windows' key events only: a key
    // held before the program had the keys (Ctrl and Shift while a document
    // opens) is read from the server.
    const long held = kiv::heldModifierKeys();
    // Super is taken from held rather than asked for again, and is passed in so that ePopupMenu is
    // set along with eControlKey; or-ing held alone would add only the key bits.
    return kiv_modifiers_from_juce_modifier_keys_super(juce::ModifierKeys::getCurrentModifiersRealtime(), 0,
                                                       (held & eControlKey) != 0) |
           held;
}

long jkeyboard_getcurrentmodifiers_realtime(void)
{
    // Only the three button bits are removed; ePopupMenu can remain, so callers wanting just keys
    // must mask further.
    return jkeyboard_getcurrentmodifiers() & ~(eLeftButton | eRightButton | eMiddleButton);
}

long OptionKeyDown(void)
{
    if (!kiv::display_available())
        return 0;
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown() ? 1 : 0;
}

// The modifiers as the kernel names them: Command is the Ctrl key, Control
// the Super key.
long ShiftKeyDown(void)
{
    return (jkeyboard_getcurrentmodifiers() & eShiftKey) ? 1 : 0;
}

long CmdKeyDown(void)
{
    return (jkeyboard_getcurrentmodifiers() & eCommandKey) ? 1 : 0;
}

long CtrlKeyDown(void)
{
    return (jkeyboard_getcurrentmodifiers() & eControlKey) ? 1 : 0;
}

long CurrentOptionKeysDown(void)
{
    // The mask leaves only the four modifier keys, so ePopupMenu or eCapsLock cannot make the
    // result nonzero.
    return jkeyboard_getcurrentmodifiers_realtime() & (eCommandKey | eShiftKey | eControlKey | eAltKey);
}

// Counts modifier keys only; a held letter does not make this 1.
long AnyKeyDown(void)
{
    return CurrentOptionKeysDown() ? 1 : 0;
}

long IsKeyDown(long keycode)
{
    if (!kiv::display_available() || !keycode)
        return 0;
    // The toolkit is asked by its own key code, so a kernel code must be translated first.
    return juce::KeyPress::isKeyCurrentlyDown(juce_keycode_from_kiv_keycode(keycode)) ? 1 : 0;
}

long CmdPeriodDown(void)
{
    // Key state counts only while this program is in the foreground, so Ctrl and period typed into
    // another program give 0.
    if (!kiv::display_available() || !juce::Process::isForegroundProcess())
        return 0;
    return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown() &&
                   juce::KeyPress::isKeyCurrentlyDown('.')
               ? 1
               : 0;
}
