// The attribute inspector: one row per attribute that every inspected object
// has, grouped in sections by category, a view (tab) that decides which
// rows show, a search text that narrows them, the row tools (add, remove,
// revert, default, freeze, copy) and the names and rectangles its windows
// take. The inspector keeps its sections itself; a window shows them
// through its table list box and hears changes through the listener.
#pragma once

#include "kiv.h"
#include "ui/dataview/objectlist.h"

KIV_EXTERN_C_BEGIN

struct _jinspector;
struct _dictionary;

typedef struct _attreditor {
    struct _jinspector *inspector;
    t_objectlist *list; // owned; the objects are not
    t_symbol *name;
    t_object *attr; // of the first object
    long revertcount;
    t_atom *revert; // owned; none while revertcount is 0
    char protodefault, shown, isobjattr, isboxattr, basic;
} t_attreditor;

typedef struct _jinspector_category {
    void *section; // the section made for it at the last view selection
    char marked;
    int32_t menuid;
} t_jinspector_category;

// What a window hears: "rows" when the sections were rebuilt, "value" with
// the row whose value changed, "free" when every inspected object is gone.
typedef void (*t_jinspector_listener)(void *ctx, t_symbol *what, t_attreditor *row);

// What a window answers about the text it edits: "textselected" asks
// whether a cell's text is selected (non-zero when it is), "copy" copies that
// text as plain text.
typedef long (*t_jinspector_textfn)(void *ctx, t_symbol *what);

// Filters of the views; true when the row belongs.
typedef long (*t_jinspector_filter)(t_attreditor *row);

typedef struct _jinspector {
    t_object ob;
    t_objectlist *list;  // owned
    t_objectlist *inner; // owned; the boxes' objects, or none
    void *rows;          // the row table, by name, in making order
    void *categories;    // name -> t_jinspector_category
    void *sections;      // the shown sections, in order
    t_symbol *viewname;
    long viewindex;
    t_symbol *searchtext;
    uint32_t menuclosetime;
    t_object *controller;
    long newattrcount;
    t_attreditor *selected;
    t_jinspector_listener listener;
    void *listenerctx;
    t_jinspector_textfn textfn; // the listener's window's, with its ctx
    t_object *dataview;         // the rows' data view, its columns and colours
    long rowheight, top_inset, bottom_inset;
    char attrvisible;
    long name_width, name_minwidth, name_maxwidth;
    long attrname_width, attrname_minwidth, attrname_maxwidth;
    long value_width, value_minwidth, value_maxwidth;
    long sortdescending;
    t_rect tabrect;       // the tab control's box on the screen, for its menu
    void *scrollto;       // the section the window scrolls to next
    void *disclosures;    // category -> open, noted around a view change
    t_jrgba brgba, frgba; // the row colours when the interface has none
} t_jinspector;

// The colours of the inspector's table, from the interface colours.
typedef struct _jinspector_colors {
    t_jrgba selectcolor, rowcolor1, rowcolor2, headertextcolor, headerbgcolor, headerlinecolor;
} t_jinspector_colors;

// The class "jinspector" in nobox (made once).
void jinspector_initclass(void);
// An inspector of a copy of the list (the patcher's inspector when the one
// object is a patcher); its rows are made and the "Basic" view selected.
t_jinspector *jinspector_new(t_objectlist *list, t_object *controller);
void jinspector_free(t_jinspector *x);
void jinspector_setlistener(t_jinspector *x, t_jinspector_listener fn, void *ctx);
void jinspector_settextfn(t_jinspector *x, t_jinspector_textfn fn);
// The inspector's data view (its client the inspector, three hidden columns
// "attrname", "name" and "value" from the width attributes, its colours
// linked to the interface colours) and its empty row table.
void jinspector_makedataview(t_jinspector *x);
// The columns shown: "attrname" only with "attrvisible" (a hidden one keeps
// its width), "name" and "value", each at its width attribute.
void jinspector_show(t_jinspector *x);
// Whether a cell's text is selected in the window showing the inspector.
long jinspector_textselected(t_jinspector *x);
// The listener's table shows the current sections now: the ones it showed
// before (kept while it had not caught up) may go.
void jinspector_sections_seen(t_jinspector *x);

t_attreditor *attreditor_new(t_jinspector *x, t_objectlist *list, t_symbol *name, long shown,
                             long isObjectAttribute);
void attreditor_free(t_attreditor *row);
t_attreditor *jinspector_getrow(t_jinspector *x, t_symbol *name);
long jinspector_rowcount(t_jinspector *x);
t_attreditor *jinspector_rowatindex(t_jinspector *x, long index);

void jinspector_initialize(t_jinspector *x);
void jinspector_collectcategories(t_jinspector *x);
void jinspector_analyzeattributes(t_jinspector *x);
t_symbol *attreditor_category(t_attreditor *row);
long attreditor_sort(t_attreditor *a, t_attreditor *b);
t_symbol *jinspector_viewname(t_jinspector *x, long index);
t_symbol *jinspector_allname(void);

long jinspector_basic_filter(t_attreditor *row);
long jinspector_common_filter(t_attreditor *row);
long jinspector_color_filter(t_attreditor *row);
long jinspector_recent_filter(t_attreditor *row);
long jinspector_all_filter(t_attreditor *row);
long jinspector_category_filter(t_attreditor *row);
long jinspector_textfilter(t_attreditor *row);

// Rebuilds the sections for view index (0 Basic, 1 common, 2 Recent, 3 all,
// 4 the category in viewname).
void jinspector_selectview(t_jinspector *x, long index);
// A view by its name: one of the four tabs, else a category.
void jinspector_selectcategory(t_jinspector *x, t_symbol *name);
void jinspector_setsearchtext(t_jinspector *x, t_symbol *text);
// Note the open state of each shown section, and give it back to the
// sections of the same categories after a view change.
void jinspector_updatedisclosurestates(t_jinspector *x);
void jinspector_restoredisclosurestates(t_jinspector *x);
// A new dictionary of the view name, the search text ("filtertext") and the
// closed sections; restoring gives back the closed sections.
struct _dictionary *jinspector_getcachestate(t_jinspector *x);
void jinspector_restorecachestate(t_jinspector *x, struct _dictionary *d);

// The sections of the current view.
long jinspector_sectioncount(t_jinspector *x);
void *jinspector_sectionatindex(t_jinspector *x, long index);
t_symbol *jinspector_section_title(void *section);
t_symbol *jinspector_section_category(void *section);
long jinspector_section_rowcount(void *section);
t_attreditor *jinspector_section_row(void *section, long index);
long jinspector_section_isopen(void *section);
void jinspector_section_setopen(void *section, long open);
void jinspector_scrolltocategory(t_jinspector *x, void *section);
// The tab control's click on a tab (none: the menu's time is forgotten):
// on the all-attributes tab, a menu of the categories below the tab (at
// offset in the tab box; the box is the tab rectangle when null); the
// chosen one is scrolled to later. Not again within a second of its close.
void jinspector_tabdrag(t_jinspector *x, t_object *box, t_symbol *tab, double offset);
void *jinspector_sectionfromattreditor(t_jinspector *x, t_attreditor *row);
void jinspector_redrawattribute(t_jinspector *x, t_symbol *name);
long jinspector_isclient(t_jinspector *x, t_object *obj, char *inBoxList);

// The row's value operations: one undoable step of the first object's
// patcher from begin to end; begin keeps the value of a one-object row as
// its revert value when it has none.
void jinspector_value_beginchange(t_jinspector *x, t_attreditor *row);
void jinspector_value_setvalue(t_jinspector *x, t_attreditor *row, long argc, t_atom *argv);
void jinspector_value_endchange(t_jinspector *x, t_attreditor *row);
// Text typed into a row's value: refused with a message (0 when the value
// stays) when the attribute's type does not take it; else 1.
long jinspector_value_settext(t_jinspector *x, t_attreditor *row, const char *text);

void jinspector_tool_addinstance(t_jinspector *x);
void jinspector_tool_removeinstance(t_jinspector *x, void *unused, t_attreditor *row);
void jinspector_tool_revert(t_jinspector *x, void *unused, t_attreditor *row);
void jinspector_tool_default(t_jinspector *x, void *unused, t_attreditor *row);
void jinspector_tool_settonamedvalue(t_jinspector *x, void *unused, t_attreditor *row);
void jinspector_tool_settofrozenvalue(t_jinspector *x, void *unused, t_attreditor *row);
void jinspector_tool_freeze(t_jinspector *x, void *unused, t_attreditor *row, long freeze);
// The selected row's value to the clipboard as {"attributes": {name: value}};
// while a cell's text is selected, that text as plain text instead.
void jinspector_copy(t_jinspector *x);
// The clipboard's attributes onto the selected row; 0 when applied, -1 (and
// a message) when the clipboard holds no attributes.
long jinspector_paste(t_jinspector *x);

// The clue of a row: its label or name, and the reference's description and
// digest of the attribute; 0 when a description was found, else -1 (the
// description then says that none is available). The texts are shared.
long attreditor_cluefromobjref(t_attreditor *row, char **name, char **description, char **digest);

// The icon of a category named by an SVG file on the search path, drawn once
// and kept for the run (the inspector's); none when the file is missing or
// unreadable, which is looked for again the next time.
void jinspector_svgicon_getcached(t_symbol *name, struct _jsurface **icon);
// Lets the first inspected object adjust its inspector ("inspector_customize").
void jinspector_customize(t_jinspector *x);
// The inspected objects as new atoms (the caller frees them) and the view
// the controller answers to "getfontview"; the font panel is given them.
void jinspector_getfonttarget(t_jinspector *x, long *count, t_atom **atoms, t_object **view);
void jinspector_updatefonttarget(t_jinspector *x);
void jinspector_colors(t_jinspector *x, t_jinspector_colors *colors);
// The places of an inspector window's parts in a W by H area: the top part
// (when there is one) and the tabs h high, the line at h - 1, the rows
// below them. A null place is not asked for.
void inspector_layout(double W, double H, double h, t_rect *inspectorRect, t_rect *topRect, t_rect *tabRect,
                      t_rect *lineRect);
// Lays out an inspector window's boxes in its patcher's first view, as
// inspector_layout places them.
void inspector_resized(t_object *patcher, t_object *inspectorBox, t_object *topBox, t_object *tabBox,
                       t_object *lineBox, double h);

// The tab last shown for the class of all the objects (the view's name).
void objectlist_savetabpreference(t_objectlist *list, t_symbol *tab);
t_symbol *objectlist_gettabpreference(t_objectlist *list);

// An unlocked view, or a locked one not owned by the host's device owner.
long inspectorcontroller_isuserpatcherview(t_object *x, t_object *view);

t_symbol *jinspector_classname(t_object *obj);
t_symbol *jinspector_objectname(t_object *obj, long isBox);
t_symbol *objectlist_objectname(t_objectlist *list, long areBoxes, long emptyIfMixed);
// "inspector", or "<name> inspector".
t_symbol *jinspector_title(t_objectlist *list, long areBoxes);

// A client's window rectangle: the saved one, else its answer to
// "inspector_rect" with each zero replaced (300 by 400 at 100, 100).
void singleinspector_getclientrect(t_object *client, t_rect *rect);
void singleinspector_saveclientrect(t_object *client, t_rect *rect);

KIV_EXTERN_C_END
