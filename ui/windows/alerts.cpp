// Alerts: a modal toolkit alert window over the window that asks (there are
// no sheets on Linux), answering with the codes the callers test.
#include "ui/windows/jwind_juce.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kiv_jwind.h"

namespace
{

bool has_text(const char *s)
{
    return s && *s;
}

void enable_button(juce::AlertWindow &w, const char *title, long enabled)
{
    for (auto *child : w.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(child))
            if (b->getButtonText() == juce::String::fromUTF8(title))
                b->setEnabled(enabled != 0);
}

} // namespace

short cocoa_utils_advise(t_object *window, const char *message, const char *informative, const char *button1,
                         const char *button2, const char *button3, long enabled1, long enabled2, long enabled3)
{
    if (fileutils_getdialogsuppress() || !windows_havedisplay())
        return -1;
    juce::Component *over = jwind_getwindow(window);
    juce::AlertWindow w(juce::String::fromUTF8(message ? message : ""),
                        juce::String::fromUTF8(has_text(informative) ? informative : ""),
                        juce::MessageBoxIconType::NoIcon, over);
    // The codes of the three buttons, as the callers test them.
    const char *first = has_text(button1) ? button1 : "OK";
    w.addButton(juce::String::fromUTF8(first), 1, juce::KeyPress(juce::KeyPress::returnKey));
    if (has_text(button2))
        w.addButton(juce::String::fromUTF8(button2), 3);
    if (has_text(button3))
        w.addButton(juce::String::fromUTF8(button3), 2);
    enable_button(w, first, enabled1);
    if (has_text(button2))
        enable_button(w, button2, enabled2);
    if (has_text(button3))
        enable_button(w, button3, enabled3);
    w.setEscapeKeyCancels(true);
    kiv::ScopedEventContext ctx(kiv::ecWindow, nullptr);
    const int result = w.runModalLoop();
    // Escape leaves things as they were: it answers as the button named
    // Cancel, wherever the caller put it (Save, Don't Save, Cancel or Save,
    // Cancel, Don't Save), else as the second button (Not Now of Restore,
    // Not Now, Discard). It must never be the answer that throws an edit
    // away.
    const auto is_cancel = [](const char *b) { return has_text(b) && juce::String::fromUTF8(b) == "Cancel"; };
    const short escape = is_cancel(button3)   ? 2
                         : is_cancel(button2) ? 3
                         : has_text(button2)  ? 3
                                              : 1;
    return short(result == 0 ? escape : result);
}
