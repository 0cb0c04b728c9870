// The console window's search rows: "Class / Patcher / Object is Any / one
// of them", each a filter the controller turns into the list's class,
// patcher and object filters. A row is an object of class "searchrow"
// (nobox); its band above the list (the criterion and value labels with
// their menus, "is", the minus and plus buttons, its background and bottom
// line) is a component the controller's window shows.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

struct t_kivwindowcontroller;

enum SearchCriterion { search_class = 1, search_patcher = 2, search_object = 3 };

// A new row of the controller: Class, Any, not following the tab's patcher.
t_object *searchrow_new(t_kivwindowcontroller *controller);
t_atom_long searchrow_criterion(t_object *row);
// The value: the number -1 for Any, a class name, or a patcher or object.
t_atom searchrow_value(t_object *row);
bool searchrow_thispatcher(t_object *row);
// The band's component (never null for a row); the controller places it.
juce::Component *searchrow_component(t_object *row);
// Fits the row's parts to its band.
void searchrow_resized(t_object *row, juce::Rectangle<int> band);
// Tells the controller the filters changed and sets the labels.
void searchrow_update(t_object *row);
// The labels' texts as shown (without the menu arrow).
std::string searchrow_criteriontext(t_object *row);
std::string searchrow_valuetext(t_object *row);

// One entry of a row's value menu (numbered from 1: "Any", then these).
struct SearchValueEntry {
    std::string text;
    t_atom value;
    bool thispatcher;
};
std::vector<SearchValueEntry> searchrow_valuemenu(t_object *row);
// As a choice from the criterion menu (1 Class, 2 Patcher, 3 Object) and
// from the value menu (1 Any, 2 on the entries above).
void searchrow_choosecriterion(t_object *row, long item);
void searchrow_choosevalue(t_object *row, long item);
// What the row's screens do on a click: the criterion's and the value's
// menus, the minus (deletes the row later) and the plus (a row below).
enum SearchRowPart { searchpart_criterion, searchpart_value, searchpart_minus, searchpart_plus };
void searchrow_click(t_object *row, SearchRowPart part);
// Where each part of the row is, in the band's coordinates.
juce::Rectangle<int> searchrow_partbounds(t_object *row, SearchRowPart part);
// The tab's patcher of a row that follows it changed.
void searchrow_setthispatcher(t_object *row, t_object *patcher);
