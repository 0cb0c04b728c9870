// The user's side of the MIDI layer: the MIDI Setup window (one table of the
// layer's input and output ports, with their enables, letters and channel
// offsets), the port pop-up and the port items of a MIDI box's menu, and the
// layer's object notifications carried to every object.
#pragma once

#include "kiv.h"
#include "kiv_midi.h"

#include <string>
#include <vector>

extern "C" {
// Puts the handlers of the layer's hooks in place (once, before its instance
// is made) and fills the MIDI boxes' menus and the global MIDI Setup command.
void sysmidi_ui_initclass(void);
// Shows the MIDI Setup window.
void sysmidi_setup(void);
// The port pop-up of a direction: 0 cancelled (the port untouched), -1
// "None" (the port null), 1 "All Devices by Channel" (null) or a port.
// Flags: 1 leaves out "All Devices by Channel", 2 adds "None", 4 with 2
// ticks "None".
long sysmidi_inputdialog(long flags, t_midiportinfo **port);
long sysmidi_outputdialog(long flags, t_midiportinfo **port);
// The name, or for a disabled port the name and " (disabled)".
t_symbol *sysmidi_getportname_decorated(t_midiportinfo *port);
// The port items of a box's menu, a new block of symbols the caller frees:
// "-" a separator, a leading "!" the ticked item.
void sysmidi_listportitems(long flags, t_midiportinfo *current, long isinput, long *count, t_symbol ***items);
void midisetup_show(void);
void midisetup_invalidate(void);
}

// ---------------------------------------------------------------- the port pop-up

enum MidiPortEntryKind { midientry_separator, midientry_none, midientry_all, midientry_port };

struct MidiPortEntry {
    MidiPortEntryKind kind;
    std::string text;
    bool ticked;
    t_midiportinfo *port;
};

// The pop-up's entries in order (numbered from 1, separators included).
std::vector<MidiPortEntry> sysmidi_portmenu(long flags, t_midiportinfo *current, long isinput);
// What shows the pop-up and answers the chosen entry's number (0: none):
// the program's pop-up menu at (x, y), unless a test puts its own chooser.
using MidiPortMenuChooser = int (*)(const std::vector<MidiPortEntry> &entries, int x, int y);
void sysmidi_setportmenuchooser(MidiPortMenuChooser chooser);

// ---------------------------------------------------------------- the window

enum MidiSetupColumn { midicol_enable = 1, midicol_mappingenable, midicol_name, midicol_abbrev, midicol_offset };

// The window's patcher, or null while it is closed.
t_object *midisetup_patcher(void);
// The rectangle the next opening uses.
t_rect midisetup_nextrect(void);
// The viewer box shown by the window, or null.
t_object *deviceviewer_current(void);
namespace juce
{
class Component;
}
// A new table of the viewer's rows (what the window's view shows), the
// caller's to delete.
juce::Component *deviceviewer_makecomponent(t_object *viewer);
// Its rows: section 1 Inputs, 0 Outputs.
long deviceviewer_rowcount(t_object *viewer, long isinput);
t_midiportinfo *deviceviewer_rowport(t_object *viewer, long isinput, long row);
// A cell's text and value (check boxes 0 or 1; the letter; offset / 16).
std::string deviceviewer_celltext(t_object *viewer, long isinput, long row, long column);
long deviceviewer_cellvalue(t_object *viewer, long isinput, long row, long column);
// Setting a cell's value as its check box or menu does.
void deviceviewer_setcellvalue(t_object *viewer, long isinput, long row, long column, long value);
// The entries of a cell's pop-up (letters or offsets) and whether each can be chosen.
std::vector<std::pair<std::string, bool>> deviceviewer_cellmenu(t_object *viewer, long isinput, long row,
                                                                 long column);
