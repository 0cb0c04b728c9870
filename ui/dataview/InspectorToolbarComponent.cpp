/*
 * Turns a toolbar definition into a strip of icon buttons whose clicks go to the client object.
 * The constructor looks up the definition, makes an entry per command or spacer in the
 * definition's order and ends in refresh. Layout, enabling and lookup then walk that one list, in
 * which an entry without a button is a spacer. The entries point into the toolbar's own item array
 * and the client is a plain pointer, so both have to stay valid while the component is in use.
 */
#include "ui/dataview/InspectorToolbarComponent.h"

#include "graphics/jsvg_juce.h"
#include "kiv_locate.h"
#include "ui/windows/interface_icons.h"
#include "ui/windows/jcolor_juce.h"

#include <cstring>

namespace
{

// c starts as the fallback, so a lookup that writes nothing leaves the fallback in place.
juce::Colour colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

// The widths of the definition's spacers: a separator, a fixed space, and
// the flexible one that takes what is left (0 here).
int spacer_width(t_symbol *name)
{
    const char *n = name ? name->name : "";
    if (!std::strcmp(n, "-") || !std::strcmp(n, "separator"))
        return 9;
    if (!std::strcmp(n, " ") || !std::strcmp(n, ":"))
        return 8;
    if (!std::strcmp(n, "--") || !std::strcmp(n, "spacer"))
        return 0;
    // -1 and not 0, because 0 already stands for the flexible spacer.
    return -1;
}

// A command's button: its icon inked as the patcher toolbars ink theirs,
// dimmed while the command is disabled.
class IconButton : public juce::Button
{
  public:
    explicit IconButton(t_jcommand *command)
        : juce::Button(command->name->name), icon(interface_icon_drawable(command->icon))
    {
        setTooltip(juce::String::fromUTF8(command->label ? command->label : command->name->name));
        // Without this a click could take the keyboard focus from the search field or from a cell
        // being edited.
        setWantsKeyboardFocus(false);
    }
    bool hasIcon() const { return icon != nullptr; }

  protected:
    void paintButton(juce::Graphics &g, bool highlighted, bool down) override
    {
        if (!icon)
            return;
        const juce::Colour bg = colour("toolbar_background_active", juce::Colour(0xff3a3d42));
        const juce::Colour ink = isEnabled() ? colour("toolbar_enabled_off", juce::Colour(0xffd0d3d8))
                                             : colour("toolbar_disabled_active", juce::Colour(0xff6c7078));
        // Works on a remapped copy, so the icon keeps its black and white and the next paint can
        // ink it for another state. White becomes the strip's own background colour.
        DrawableRemapper remap(icon.get());
        remap.setMapColor(juce::Colours::black, ink);
        remap.setMapColor(juce::Colours::white, bg);
        if (std::unique_ptr<juce::Drawable> copy = remap.createRemappedCopy())
            copy->drawWithin(g, getLocalBounds().reduced(3).toFloat(), juce::RectanglePlacement::centred,
                             down          ? 0.6f
                             : highlighted ? 0.85f
                                           : 1.0f);
    }

  private:
    std::unique_ptr<juce::Drawable> icon;
};

} // namespace

struct InspectorToolbarComponent::Entry {
    t_jtoolbaritem *item = nullptr;
    int spacer = -1; // a spacer's width (0 flexible), or -1 for a command
    std::unique_ptr<IconButton> button;
};

InspectorToolbarComponent::InspectorToolbarComponent(t_symbol *toolbarId, t_object *c) : client(c)
{
    t_jtoolbar *bar = toolbarFor(toolbarId);
    // A null bar leaves the list empty, and hasCommands then answers false.
    for (long i = 0; bar && i < bar->count; i++) {
        t_jtoolbaritem *item = bar->items + i;
        auto e = std::make_unique<Entry>();
        e->item = item;
        e->spacer = spacer_width(item->name);
        if (e->spacer < 0) {
            // Only commands: the inspector has no view for a menu or a
            // control to work on.
            if (!item->command)
                continue;
            e->button = std::make_unique<IconButton>(item->command);
            e->button->onClick = [this, item] {
                if (client)
                    jtoolbaritem_processclick(item, nullptr, client, 0, 0, 0);
            };
            addAndMakeVisible(*e->button);
        }
        entries.push_back(std::move(e));
    }
    refresh();
}

InspectorToolbarComponent::~InspectorToolbarComponent() = default;

// A group is looked up before a toolbar, so an id that names both gives the group's; a group
// without a toolbar gives null, with no second lookup.
t_jtoolbar *InspectorToolbarComponent::toolbarFor(t_symbol *toolbarId)
{
    if (!toolbarId || !*toolbarId->name)
        return nullptr;
    if (t_jtoolbargroup *group = jtoolbargroup_lookup(toolbarId))
        return group->toolbar ? jtoolbar_lookup(group->toolbar) : nullptr;
    return jtoolbar_lookup(toolbarId);
}

bool InspectorToolbarComponent::hasCommands() const
{
    for (const auto &e : entries)
        if (e->button)
            return true;
    return false;
}

void InspectorToolbarComponent::refresh()
{
    // A client with its own command_enable decides for its commands; otherwise
    // jtoolbaritem_getstatus does, and enabled stays 1 if that writes nothing.
    const bool asks = client && zgetfn(client, gensym("command_enable"));
    for (const auto &e : entries) {
        if (!e->button)
            continue;
        long enabled = 1;
        if (asks)
            enabled = reinterpret_cast<t_atom_long>(
                          object_method(client, gensym("command_enable"), e->item->command->name)) != 0;
        else
            jtoolbaritem_getstatus(e->item, client, nullptr, &enabled);
        e->button->setEnabled(enabled != 0);
    }
}

juce::Button *InspectorToolbarComponent::getButton(t_symbol *command) const
{
    for (const auto &e : entries)
        if (e->button && e->item->command && e->item->command->name == command)
            return e->button.get();
    return nullptr;
}

void InspectorToolbarComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("toolbar_background_active", juce::Colour(0xff3a3d42)));
    g.setColour(colour("toolbar_divider_active", juce::Colours::grey));
    g.fillRect(0, 0, getWidth(), 1);
}

void InspectorToolbarComponent::resized()
{
    // Fixed widths are summed first and the rest is shared among the flexible spacers. At width
    // 300 with two buttons, a separator and one flexible spacer, side is 34 - 8 = 26, fixed is 2 *
    // 30 + 9 = 69 and spare is 300 - 8 - 69 = 223; the spacer takes it, and the row ends at 296, 4
    // short of the edge. In too narrow a window spare is 0 and the entries run past the edge.
    const int side = thickness - 8;
    int fixed = 0, flexible = 0;
    for (const auto &e : entries) {
        fixed += e->button ? side + 4 : e->spacer;
        flexible += e->spacer == 0 ? 1 : 0;
    }
    const int spare = std::max(0, getWidth() - 8 - fixed);
    int x = 4;
    for (const auto &e : entries) {
        if (e->button) {
            e->button->setBounds(x + 2, (getHeight() - side) / 2, side, side);
            x += side + 4;
        } else {
            x += e->spacer ? e->spacer : spare / std::max(1, flexible);
        }
    }
}
