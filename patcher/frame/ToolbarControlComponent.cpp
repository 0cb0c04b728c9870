/*
 * Gives toolbar controls their shared value, colours and hover forwarding, with stateless
 * arithmetic for beats, gain, meter levels, calendar columns and titles. A control without an
 * item, or whose item has no toolbar above it, counts as active, and the colour getters choose by
 * that state. setValue compares after clamping, so repeating a value causes no repaint.
 */
#include "patcher/frame/ToolbarControlComponent.h"

#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/frame_seams.h"

#include <algorithm>
#include <cmath>

namespace
{

juce::Colour theme(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

} // namespace

ToolbarControlComponent::ToolbarControlComponent(PatcherToolbarItemComponent *i, t_object *o, t_jcontrol *c)
    : item(i), object(o), control(c)
{
    setWantsKeyboardFocus(false);
}

void ToolbarControlComponent::setValue(int v)
{
    v = std::clamp(v, 0, 127);
    if (v == value)
        return;
    value = v;
    repaint();
}

bool ToolbarControlComponent::checkEditClick(const juce::MouseEvent &e)
{
    return e.mods.isCtrlDown() || e.mods.isRightButtonDown();
}

bool ToolbarControlComponent::isToolbarActive() const
{
    if (!item)
        return true;
    auto *bar = item->findParentComponentOfClass<PatcherToolbarComponent>();
    return bar ? bar->isWindowActive() : true;
}

t_object *ToolbarControlComponent::getActivePatcherview() const
{
    return item ? item->getActivePatcherview() : nullptr;
}

void ToolbarControlComponent::getEnabledColors(juce::Colour &on, juce::Colour &off) const
{
    if (isToolbarActive() && isEnabled()) {
        on = theme("toolbar_enabled_on", juce::Colour(0xff74c2f0));
        off = theme("toolbar_enabled_off", juce::Colour(0xffd0d3d8));
    } else {
        // Both states get one colour here, so an inactive or disabled control does not tell on
        // from off by colour.
        on = off = theme("toolbar_disabled_inactive", juce::Colour(0xff5c6068));
    }
}

void ToolbarControlComponent::getDisabledColor(juce::Colour &c) const
{
    c = isToolbarActive() ? theme("toolbar_disabled_active", juce::Colour(0xff6c7078))
                          : theme("toolbar_disabled_inactive", juce::Colour(0xff5c6068));
}

void ToolbarControlComponent::getBackgroundColor(juce::Colour &c) const
{
    c = isToolbarActive() ? theme("toolbar_background_active", juce::Colour(0xff3a3d42))
                          : theme("toolbar_background_inactive", juce::Colour(0xff4a4d52));
}

void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e)
{
    // The item's caption works over its control too.
    if (item)
        item->mouseEnter(e.getEventRelativeTo(item));
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e)
{
    if (item)
        item->mouseExit(e.getEventRelativeTo(item));
}

namespace toolbarcontrols
{

constexpr double k_gainMidiPower = 4.816783015053441;

double ticksToNextBeat(double t, double b)
{
    if (b <= 0)
        return 0;
    // On a boundary this is a whole beat, not 0: with b = 480, t = 480 gives 480 and t = 500 gives
    // 460.
    return (std::floor(t / b) + 1) * b - t;
}

double gainForValue(int value)
{
    return std::pow(value / 100.0, k_gainMidiPower);
}

int valueForGain(double gain)
{
    if (gain <= 0)
        return 0;
    // The small addend keeps floor from losing a step when the powers round to just under a whole
    // number.
    return std::clamp(int(std::floor(std::pow(gain, 1.0 / k_gainMidiPower) * 100.0 + 1e-9)), 0, 127);
}

int meterLevel(double db)
{
    // On the slider's curve 0 dB gives 100; peaks above it get 4 more, so +10 dB reaches about 131
    // and is clamped to 127.
    const double level =
        std::pow(std::pow(10.0, db * 0.05), 1.0 / k_gainMidiPower) * 100.0 + (db > 0 ? 4 : 0);
    return std::clamp(int(std::floor(level)), 0, 127);
}

int valueForMouseY(int y, int h)
{
    const int span = h - 16;
    if (span <= 0)
        return 0;
    y = std::clamp(y, 8, h - 8);
    // For h = 116 the span is 100: y = 8 gives 127, y = 58 gives 63 and y = 108 gives 0.
    return std::clamp(int(double(span - (y - 8)) / span * 127.0), 0, 127);
}

int firstColumn(int first, int firstweekday)
{
    int col = first - 1; // Sunday first
    // A Monday week moves Sunday from column 0 to 6 and Monday from 1 to 0.
    if (firstweekday == 2)
        col = (col + 6) % 7;
    return col;
}

int titleSplit(const juce::String &title)
{
    const int space = title.lastIndexOfChar(' ');
    return space < 0 ? title.length() : space + 1;
}

} // namespace toolbarcontrols
