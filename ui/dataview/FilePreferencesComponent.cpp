#include "ui/dataview/FilePreferencesComponent.h"

#include "ui/dataview/CheckBoxToggleButton.h"
#include "ui/dataview/filepreferences.h"
#include "ui/windows/jcolor_juce.h"

#include "docs/clue/jclue.h"
#include "kiv_translation.h"

#include <memory>

// The clue window lives in the documentation's library, which the program
// links whole; a suite of the data views alone runs without it.
#pragma weak jclue_writemessage

namespace
{

juce::String tr(const char *text)
{
    const char *t = str_tr(text);
    return juce::String::fromUTF8(t ? t : text);
}

juce::Colour colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

struct t_command {
    const char *name;
    const char *label;
};
const t_command k_commands[] = {
    {"addpath", "Add Path"},
    {"removepath", "Remove Path"},
    {"listpaths", "List Paths"},
    {"revealinfinder", "Reveal"},
};

constexpr int k_barheight = 34;

// A name or path cell: the text, edited in place on a double click unless
// the slot is read-only; a path cell also offers a folder chooser.
class SlotTextCell : public juce::Component
{
  public:
    SlotTextCell(t_filepreferences *owner, int col) : x(owner), column(col)
    {
        addAndMakeVisible(label);
        label.setMinimumHorizontalScale(1.0f);
        label.onTextChange = [this] { commit(label.getText()); };
        if (column == FilePreferencesComponent::PathColumn) {
            choose.setButtonText("...");
            choose.onClick = [this] { chooseFolder(); };
            addAndMakeVisible(choose);
        }
    }
    void update(long s, bool selected)
    {
        slot = s;
        t_symbol *value = nullptr;
        if (column == FilePreferencesComponent::NameColumn)
            pathslot_getname(x->owner, slot, &value);
        else
            pathslot_getpath(x->owner, slot, &value);
        const bool readonly = pathslot_isreadonly(x->owner, slot) != 0;
        label.setText(juce::String::fromUTF8(value ? value->name : ""), juce::dontSendNotification);
        label.setEditable(false, !readonly, false);
        const juce::Colour text = colour("kivwindow_posttext", juce::Colours::black);
        label.setColour(juce::Label::textColourId, readonly ? text.withMultipliedAlpha(0.5f) : text);
        label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        choose.setVisible(!readonly && column == FilePreferencesComponent::PathColumn);
        juce::ignoreUnused(selected);
    }
    void resized() override
    {
        auto r = getLocalBounds();
        if (choose.isVisible())
            choose.setBounds(r.removeFromRight(24).reduced(1));
        label.setBounds(r);
    }

  private:
    void commit(const juce::String &text)
    {
        t_symbol *value = gensym(text.toRawUTF8());
        if (column == FilePreferencesComponent::NameColumn)
            filepreferences_name_setvalue(x, slot, value);
        else
            filepreferences_path_setvalue(x, slot, value);
    }
    void chooseFolder()
    {
        chooser = std::make_unique<juce::FileChooser>(tr("Choose a Folder"));
        chooser->launchAsync(juce::FileBrowserComponent::openMode |
                                 juce::FileBrowserComponent::canSelectDirectories,
                             [this](const juce::FileChooser &fc) {
                                 const juce::File f = fc.getResult();
                                 if (f.isDirectory())
                                     commit(f.getFullPathName());
                             });
    }
    t_filepreferences *x;
    int column;
    long slot = 0;
    juce::Label label;
    juce::TextButton choose;
    std::unique_ptr<juce::FileChooser> chooser;
};

// A "Subfolders" or "Embedded" cell: the flag's check box.
class SlotFlagCell : public juce::Component
{
  public:
    SlotFlagCell(t_filepreferences *owner, int col) : x(owner), column(col)
    {
        addAndMakeVisible(box);
        box.onClick = [this] {
            const long on = box.getToggleState() ? 1 : 0;
            if (column == FilePreferencesComponent::SubfoldersColumn)
                filepreferences_recursive_setvalue(x, slot, on);
            else
                filepreferences_includeincollective_setvalue(x, slot, on);
        };
    }
    void update(long s)
    {
        slot = s;
        long flags = 0;
        pathslot_getflags(x->owner, slot, &flags);
        const long bit =
            column == FilePreferencesComponent::SubfoldersColumn ? PATHSLOT_SUBFOLDERS : PATHSLOT_EMBEDDED;
        box.setToggleState((flags & bit) != 0, juce::dontSendNotification);
        bool enabled = pathslot_isreadonly(x->owner, slot) == 0;
        // An embedded folder goes into the collective whole: its subfolders
        // are not a choice then.
        if (column == FilePreferencesComponent::SubfoldersColumn && x->owner)
            enabled = enabled && !(flags & PATHSLOT_EMBEDDED);
        box.setEnabled(enabled);
    }
    void resized() override { box.setBounds(getLocalBounds().withSizeKeepingCentre(20, 20)); }
    CheckBoxToggleButton box{""};

  private:
    t_filepreferences *x;
    int column;
    long slot = 0;
};

} // namespace

// The clue of the column under the mouse, over its header or one of its
// cells: the clue set "filepreferenceswindow" under the column's name.
class FilePreferencesComponent::ColumnClues : public juce::MouseListener
{
  public:
    explicit ColumnClues(juce::TableListBox &t) : table(t) {}
    void mouseEnter(const juce::MouseEvent &e) override { follow(e); }
    void mouseMove(const juce::MouseEvent &e) override { follow(e); }
    void mouseExit(const juce::MouseEvent &) override { shown = 0; }

  private:
    void follow(const juce::MouseEvent &e)
    {
        const juce::Point<int> at = e.getEventRelativeTo(&table.getHeader()).getPosition();
        const int column = table.getHeader().getColumnIdAtX(at.x);
        if (column == shown)
            return;
        shown = column;
        if (const char *name = FilePreferencesComponent::columnName(column); name && jclue_writemessage)
            jclue_writemessage("filepreferenceswindow", name);
    }
    juce::TableListBox &table;
    int shown = 0;
};

const char *FilePreferencesComponent::columnName(int column)
{
    switch (column) {
    case SlotColumn:
        return "slot";
    case NameColumn:
        return "name";
    case PathColumn:
        return "path";
    case SubfoldersColumn:
        return "recursive";
    case EmbeddedColumn:
        return "includeincollective";
    default:
        return nullptr;
    }
}

FilePreferencesComponent::FilePreferencesComponent(t_filepreferences *owner)
    : x(owner), clues(std::make_unique<ColumnClues>(table))
{
    table.addMouseListener(clues.get(), true);
    table.setModel(this);
    table.setMultipleSelectionEnabled(true);
    table.setRowHeight(int(x->viewer ? x->viewer->rowheight : 22));
    auto &h = table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    h.addColumn("#", SlotColumn, 35, 20, 100, flags);
    h.addColumn(tr("Name"), NameColumn, 120, 35, 250, flags);
    h.addColumn(tr("Path"), PathColumn, 350, 35, 1000, flags);
    h.addColumn(tr("Subfolders"), SubfoldersColumn, 60, 20, 100, flags);
    h.addColumn(tr("Embedded"), EmbeddedColumn, 60, 20, 100, flags);
    h.setStretchToFitActive(false);
    table.getHeader().setColumnVisible(EmbeddedColumn, x->showincludeincollective != 0);
    table.setColour(juce::ListBox::backgroundColourId, colour("inspector_background", juce::Colours::white));
    addAndMakeVisible(table);
    for (const t_command &c : k_commands) {
        auto *b = buttons.add(new juce::TextButton(tr(c.label)));
        b->setName(c.name);
        const juce::String name = c.name;
        b->onClick = [this, name] { object_method(&x->ob, gensym(name.toRawUTF8())); };
        addAndMakeVisible(b);
    }
}

FilePreferencesComponent::~FilePreferencesComponent()
{
    table.removeMouseListener(clues.get());
    table.setModel(nullptr);
}

void FilePreferencesComponent::setRowCount(int n)
{
    const int before = rows;
    rows = n;
    table.updateContent();
    if (n > before)
        table.scrollToEnsureRowIsOnscreen(n - 1);
    table.repaint();
}

void FilePreferencesComponent::redrawRows()
{
    table.updateContent();
    table.repaint();
}

void FilePreferencesComponent::setEmbeddedColumnShown(bool shown)
{
    table.getHeader().setColumnVisible(EmbeddedColumn, shown);
}

juce::Button *FilePreferencesComponent::commandButton(const char *command)
{
    for (juce::TextButton *b : buttons)
        if (b->getName() == command)
            return b;
    return nullptr;
}

void FilePreferencesComponent::refreshCommands()
{
    for (juce::TextButton *b : buttons)
        b->setEnabled(filepreferences_commandenabled(x, gensym(b->getName().toRawUTF8())) != 0);
}

void FilePreferencesComponent::resized()
{
    auto r = getLocalBounds();
    auto bar = r.removeFromBottom(k_barheight).reduced(6, 5);
    for (juce::TextButton *b : buttons) {
        b->setBounds(bar.removeFromLeft(110));
        bar.removeFromLeft(6);
    }
    table.setBounds(r);
    // The rightmost column takes the width that is left.
    auto &h = table.getHeader();
    const int last = h.getColumnIdOfIndex(h.getNumColumns(true) - 1, true);
    int used = 0;
    for (int i = 0; i < h.getNumColumns(true) - 1; ++i)
        used += h.getColumnWidth(h.getColumnIdOfIndex(i, true));
    const int rest = r.getWidth() - table.getVerticalScrollBar().getWidth() - used;
    if (last > 0 && rest > 20)
        h.setColumnWidth(last, rest);
}

void FilePreferencesComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("inspector_header_background", juce::Colour(0xffe8e8e8)));
}

void FilePreferencesComponent::paintRowBackground(juce::Graphics &g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll(colour("inspector_selectedrow", juce::Colour(0xffb4d0f0)));
    else if (row % 2)
        g.fillAll(colour("refbar_stripe2", juce::Colour(0xfff4f4f4)));
    else
        g.fillAll(colour("inspector_background", juce::Colours::white));
}

void FilePreferencesComponent::paintCell(juce::Graphics &g, int row, int column, int width, int height, bool)
{
    if (column != SlotColumn)
        return;
    const long slot = row + 1;
    juce::Colour text = colour("kivwindow_posttext", juce::Colours::black);
    if (pathslot_isreadonly(x->owner, slot))
        text = text.withMultipliedAlpha(0.5f);
    g.setColour(text);
    g.setFont(float(height) * 0.6f);
    g.drawText(juce::String(slot), 4, 0, width - 8, height, juce::Justification::centredLeft);
}

juce::Component *FilePreferencesComponent::refreshComponentForCell(int row, int column, bool selected,
                                                                   juce::Component *existing)
{
    if (column == SlotColumn || row < 0 || row >= rows) {
        delete existing;
        return nullptr;
    }
    const long slot = row + 1;
    if (column == NameColumn || column == PathColumn) {
        auto *cell = dynamic_cast<SlotTextCell *>(existing);
        if (!cell) {
            delete existing;
            cell = new SlotTextCell(x, column);
        }
        cell->update(slot, selected);
        return cell;
    }
    auto *cell = dynamic_cast<SlotFlagCell *>(existing);
    if (!cell) {
        delete existing;
        cell = new SlotFlagCell(x, column);
    }
    cell->update(slot);
    return cell;
}

void FilePreferencesComponent::selectedRowsChanged(int)
{
    refreshCommands();
}
