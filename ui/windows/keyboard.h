// Conversions between the toolkit's keys and modifier keys and the
// kernel's (kiv_jkeyboard.h has the kernel's numbers). Linux keyboards have
// no Command key: Ctrl is command, Super is control, Alt is option; the
// toolkit does not see Super, so its state is read from the X server.
#pragma once

#include "kiv_jkeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The kernel's modifier bits of the toolkit's modifier keys (with the Super
// key's state now); extra sets the auto-repeat bit.
long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys &keys, long extra);
// The same with the Super key's state given (the tables of the tests).
long kiv_modifiers_from_juce_modifier_keys_super(const juce::ModifierKeys &keys, long extra, bool super);
// The toolkit's modifier keys of kernel bits (control, which is Super, has
// no toolkit flag and is dropped).
juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long bits);
long kiv_keycode_from_juce_keycode(int code);
int juce_keycode_from_kiv_keycode(long code);
// The character of a key press, or the kernel key code of a key without
// one.
long kiv_character_from_juce_keypress(const juce::KeyPress &key);
// The text character that a kernel character or key code types, 0 for none.
juce::juce_wchar juce_textcharacter_from_kiv_character(long character);

namespace kiv
{
// Whether a Super key is held now (false without a display).
bool superKeyDown();
// The modifier keys held now as the X server knows them, whichever window
// has the keys: the kernel's bits 1 (Ctrl), 2 (Shift), 4 (Super), 8 (Alt);
// 0 without a display.
long heldModifierKeys();
} // namespace kiv
