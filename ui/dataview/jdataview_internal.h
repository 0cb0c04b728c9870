// The data view's model as its table component reads it: the columns, the
// sections of row ids, the selection and the enabled states. The client is
// asked for every cell through the calls below; nothing of a cell is kept.
#pragma once

#include "kiv.h"
#include "kiv_jdataview.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class DataViewComponent;

struct t_jcolumn {
    t_object ob;
    t_object *dv;
    t_symbol *name;
    t_symbol *label;
    int id;
    long width, minwidth, maxwidth;
    bool visible, hideable, sortable, draggable, numeric, autosize, overridesort, infobutton;
    long sortdirection; // 1, -1, 0
    double indentspacing;
    void *reference;
    t_symbol *rowcomponentmsg, *checkboxmsg, *valuemsg, *beginmsg, *endmsg, *cellcluemsg, *textcolormsg,
        *textstylemsg, *custompaint, *customsort;
};

struct t_dvsection {
    std::string name;
    void *data;
    t_jsurface *icon;
    bool open, headervisible, implicit;
    std::vector<t_rowref> rows;
};

struct t_jdataview {
    t_object ob;
    t_object *client;
    void *context;
    std::vector<t_jcolumn *> *columns; // in display order
    // The rows added without a section live in the first, implicit section
    // (no header); jdataview_newsection's follow it in order.
    std::vector<t_dvsection *> *sections;
    std::vector<t_rowref> *selection;
    std::set<t_rowref> *disabledrows;
    std::set<std::pair<t_symbol *, t_rowref>> *disabledcells;
    std::vector<DataViewComponent *> *components;
    int nextcolumnid;
    long rowheight;
    t_symbol *fontname;
    double fontsize;
    double headerheight;
    long autosizeright, autosizebottom, autosizerightcolumn;
    long dragenabled, multiple, keyfocusable, vscroll, hscroll, usegradient, drawgrid, cellseparator,
        headertop, headerbottom, usesystemfont, usecharheight, customselect, showcaptions, cancopy, canpaste,
        borderthickness;
    long insettop, insetbottom;
    t_symbol *headercluemsg, *searchcolumn, *returnkeycolumn;
    t_symbol *sortcolumn; // null: unsorted
    long sortfwd;
    t_jrgba selectcolor, rowcolor1, rowcolor2, headertextcolor, headerbgcolor, headerlinecolor, bordercolor;
    t_symbol *emptytext; // said under the headers while no section has a row; null: nothing
};

t_jdataview *jdataview_cast(t_object *dv);
// The line the view shows while it has no row, saying why (null or empty:
// none); the views showing it repaint.
void jdataview_setemptytext(t_object *dv, const char *text);
// Binds the view's selection, stripe and header colours to the interface
// colours the tool windows' tables follow ("inspector_selectedrow",
// "inspector_background", "refbar_stripe2", "kivwindow_posttext",
// "inspector_header_background", "inspector_headerline").
void jdataview_linktoolcolors(t_object *dv);
t_jcolumn *jcolumn_cast(t_object *column);

// What the client answers for a cell (its defaults when it lacks the message).
std::string jdataview_celltext(t_jdataview *x, t_jcolumn *c, t_rowref row);
long jdataview_cellvalue(t_jdataview *x, t_jcolumn *c, t_rowref row, std::vector<t_atom> &out);
long jdataview_cellcomponent(t_jdataview *x, t_jcolumn *c, t_rowref row, long *options);
struct t_dvmenu {
    std::vector<std::string> items;
    std::vector<std::vector<t_atom>> values;
    std::vector<bool> enabled;
    long current = -1;
};
t_dvmenu jdataview_cellmenu(t_jdataview *x, t_jcolumn *c, t_rowref row);
bool jdataview_celltextcolor(t_jdataview *x, t_jcolumn *c, t_rowref row, t_jrgba *colour);
void jdataview_celltextstyle(t_jdataview *x, t_jcolumn *c, t_rowref row, long *style, long *align);
long jdataview_cellindent(t_jdataview *x, t_jcolumn *c, t_rowref row);
bool jdataview_cellenabled(t_jdataview *x, t_jcolumn *c, t_rowref row);
bool jdataview_cellpaint(t_jdataview *x, t_jcolumn *c, t_rowref row, t_jgraphics *g, t_rect *cell);
// The category and key of a cell's or a column header's clue; false for none.
bool jdataview_cellclue(t_jdataview *x, t_jcolumn *c, t_rowref row, t_symbol **category, t_symbol **key);
bool jdataview_headerclue(t_jdataview *x, t_jcolumn *c, t_symbol **category, t_symbol **key);
// Gives the client the value of a cell, between its begin and end messages.
void jdataview_setcellvalue(t_jdataview *x, t_jcolumn *c, t_rowref row, long argc, t_atom *argv);
// The user's changes: the selection (as rows), a sort, a column shown or
// hidden, a column's width.
void jdataview_userselect(t_jdataview *x, const std::vector<t_rowref> &rows);
void jdataview_usersort(t_jdataview *x, t_jcolumn *c, bool fwd);
void jdataview_uservisible(t_jdataview *x, t_jcolumn *c, bool visible);
void jdataview_userwidth(t_jdataview *x, t_jcolumn *c, long width);
void jdataview_usermoved(t_jdataview *x, t_jcolumn *c, long position);
// The visible rows of a section (a closed section keeps its rows).
bool jdataview_rowisenabled(t_jdataview *x, t_rowref row);
