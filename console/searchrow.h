// The console window's search rows: "Class / Patcher / Object is Any / one
// of them", each a filter the controller turns into the list's class,
// patcher and object filters. A row is an object of class "searchrow"
// (nobox) that owns eleven ordinary boxes of the controller's patcher: the
// criterion and value labels with the click screens that open their menus,
// "is", the minus and plus icons with their screens, the band's background
// and its bottom line. The screens tell the row of clicks
// ("clickscreen_mousedown", "clickscreen_mouseup").
#pragma once

#include "kiv.h"

#include <string>
#include <vector>

struct t_kivwindowcontroller;

enum SearchCriterion { search_class = 1, search_patcher = 2, search_object = 3 };

// The boxes of a row, in the order the row keeps them.
enum SearchRowBox {
    searchbox_criterionlabel,
    searchbox_criterionscreen,
    searchbox_islabel,
    searchbox_valuelabel,
    searchbox_valuescreen,
    searchbox_minusicon,
    searchbox_minusscreen,
    searchbox_plusicon,
    searchbox_plusscreen,
    searchbox_background,
    searchbox_line,
    searchbox_count
};

// A new row of the controller: Class, Any, not following the tab's patcher,
// its boxes made in the controller's patcher. Null without that patcher.
t_object *searchrow_new(t_kivwindowcontroller *controller);
t_atom_long searchrow_criterion(t_object *row);
// The value: the number -1 for Any, a class name, or a patcher or object.
t_atom searchrow_value(t_object *row);
bool searchrow_thispatcher(t_object *row);
// One of the row's boxes, or null (not a row, or its patcher went).
t_object *searchrow_box(t_object *row, SearchRowBox which);
// Fits the row's boxes to its band, in the patcher's coordinates.
void searchrow_resized(t_object *row, const t_rect &band);
// Tells the controller the filters changed and sets the labels.
void searchrow_update(t_object *row);
// The labels' texts (without the menu arrow or any cut).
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
// The row becomes Object with that object, whether or not the console has
// rows of it yet.
void searchrow_setobject(t_object *row, t_object *object);
// The tab's patcher of a row that follows it changed.
void searchrow_setthispatcher(t_object *row, t_object *patcher);
// The controller's patcher is going and takes the row's boxes with it: the
// row lets go of them without freeing them.
void searchrow_forgetboxes(t_object *row);

// The host application's major version from the text its start-up binds to
// "##TarnVersionString##" (at most two leading digits): 0, or -1 when there
// is no such text or no number in it. From version 11 on a row's criterion
// label is a fixed 150 wide.
KIV_EXTERN_C_BEGIN
KIV_API long tarn_major_version(int64_t *major);
KIV_EXTERN_C_END
