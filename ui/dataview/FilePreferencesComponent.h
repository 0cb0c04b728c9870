// What the File Preferences window shows: the viewer box's table of path
// slots (one row per slot, the slot number its id) over a bar of the
// window's commands.
#pragma once

#include "ui/dataview/DataViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct t_filepreferences;

class FilePreferencesComponent : public juce::Component
{
  public:
    explicit FilePreferencesComponent(t_filepreferences *owner);
    ~FilePreferencesComponent() override;

    // The rows shown: one per slot of the owner.
    int rowCount() const;
    void refreshCommands();
    void setEmbeddedColumnShown(bool shown);

    juce::TableListBox &getTable() { return view->getTable(); }
    DataViewComponent &getView() { return *view; }
    juce::Button *commandButton(const char *command);

    void resized() override;
    void paint(juce::Graphics &g) override;

  private:
    t_filepreferences *x;
    std::unique_ptr<DataViewComponent> view;
    juce::OwnedArray<juce::TextButton> buttons;
};
