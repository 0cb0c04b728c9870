// What the File Preferences window shows: the table of path slots (one row
// per slot, the slot number its id) over a bar of the window's commands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct t_filepreferences;

class FilePreferencesComponent : public juce::Component, private juce::TableListBoxModel
{
  public:
    enum Column { SlotColumn = 1, NameColumn, PathColumn, SubfoldersColumn, EmbeddedColumn };

    explicit FilePreferencesComponent(t_filepreferences *owner);
    ~FilePreferencesComponent() override;

    // The rows shown; the object grows and shrinks them to its slot count.
    int rowCount() const { return rows; }
    void setRowCount(int n);
    void redrawRows();
    void refreshCommands();
    void setEmbeddedColumnShown(bool shown);

    juce::TableListBox &getTable() { return table; }
    juce::Button *commandButton(const char *command);

    void resized() override;
    void paint(juce::Graphics &g) override;

    // The column's name in the window's clue set ("slot", "name", "path",
    // "recursive", "includeincollective"), or null.
    static const char *columnName(int column);

  private:
    int getNumRows() override { return rows; }
    void paintRowBackground(juce::Graphics &, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &, int row, int column, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int row, int column, bool selected,
                                             juce::Component *existing) override;
    void selectedRowsChanged(int lastRowSelected) override;

    class ColumnClues;
    t_filepreferences *x;
    juce::TableListBox table;
    std::unique_ptr<ColumnClues> clues;
    juce::OwnedArray<juce::TextButton> buttons;
    int rows = 0;
};
