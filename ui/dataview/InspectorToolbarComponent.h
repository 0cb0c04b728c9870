// The toolbar along the bottom of a single object's inspector window, built
// from the interface definition: the toolbar id the inspected object gives
// names a toolbar group (its bottom toolbar) or a toolbar. Its commands go
// to the inspected object, which enables them ("command_enable").
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class InspectorToolbarComponent : public juce::Component
{
  public:
    InspectorToolbarComponent(t_symbol *toolbarId, t_object *client);
    ~InspectorToolbarComponent() override;

    // The bottom toolbar the id names, or null (an empty id names none).
    static t_jtoolbar *toolbarFor(t_symbol *toolbarId);
    // Whether it shows any command at all.
    bool hasCommands() const;
    // Enables each button as the object answers for its command.
    void refresh();
    // The button of that command, or null.
    juce::Button *getButton(t_symbol *command) const;

    void paint(juce::Graphics &g) override;
    void resized() override;

    static constexpr int thickness = 34;

  private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> entries;
    t_object *client;
};
