// The parameters window: every parameter of one hub in a table, one row per
// parameter and one column per parameter attribute; edits go through the
// owner patcher's undoable editing controller. Also the banks window: the
// banks of a device's hub, one row per bank with its eight names.
#pragma once

#include "kiv.h"

#include <string>
#include <vector>

struct _param_object;

// Registers "param_hub_window" and "param_banks_window" (nobox) and gives
// the hub its "show_window" and "showbankswindow" messages.
void parameters_window_init(void);

// The window of the hub, made and filled; the hub keeps it.
t_object *param_hub_window_new(t_object *hub);
// Sets the table's disabled state from the owner's "cansave" and adds the
// parameters as rows.
void param_hub_window_addsomerows(t_object *window, long count, struct _param_object **params);

// What the table shows, for the suites: the parameters of the rows in
// order, a cell's text, a menu's items with their enabling, whether a cell
// is editable, and an edit as the cell hands it on.
std::vector<struct _param_object *> param_hub_window_rows(t_object *window);
std::string param_hub_window_celltext(t_object *window, const char *column, struct _param_object *p);
std::vector<std::pair<std::string, bool>> param_hub_window_cellmenu(t_object *window, const char *column,
                                                                    struct _param_object *p);
bool param_hub_window_celleditable(t_object *window, const char *column, struct _param_object *p);
void param_hub_window_setvalue(t_object *window, const char *column, struct _param_object *p, long ac,
                               t_atom *av);
// The JUCE window (null without a display).
void *param_hub_window_component(t_object *window);
// Its juce::TableListBox; without a window, one of its own, laid out but
// never shown (for painting into images).
void *param_hub_window_table(t_object *window);

// The banks window of the hub (null when it has none).
t_object *param_banks_window_of(t_object *hub);
std::string param_banks_window_celltext(t_object *window, long row, long column);
void param_banks_window_setvalue(t_object *window, long row, long column, t_symbol *value);
long param_banks_window_rowcount(t_object *window);
void *param_banks_window_component(t_object *window);
