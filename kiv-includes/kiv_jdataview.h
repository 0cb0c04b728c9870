/* The data view: a table model of columns, rows and sections whose cells a
   client object supplies. The view keeps no cell data: it holds row ids
   (opaque pointers the client chooses), grouped into sections, and asks its
   client for each cell by the messages named on the columns; what the user
   does to a cell (ticking, choosing, typing) goes back to the client the same
   way. Shown in a patcher view, the view is a table with a header of columns.
   Main thread.

   Client messages (each an A_CANT method of the client; those a client lacks
   are not sent):
     getcelltext(client, column name, row, char *text, long maxlen)
     getcellvalue(client, column name, row, long *count, t_atom *atoms)
         (count in: room in atoms, at least 10; out: what was written)
     getcellmenu(client, column name, row, long *count, t_atom **items,
                 char **enabled, long *current)
         (items and enabled are allocated by the client with sysmem_newptr,
          enabled may stay null: every item enabled; the view frees both)
     getcelleditable(client, column name, row) -> nonzero: editable
     getcellindentlevel(client, column name, row) -> indent levels
     selectedrow(client, row), unselected(client)
     sortdata(client, column name, t_jdv_sortrec *record or null)
     visibilitychanged(client, column name, long visible)
   and the messages a column or the view is given:
     row component  (client, column name, row, long *options) -> kind
     value          (client, column name, row, long count, t_atom *atoms)
     begin, end     (client, column name, row)
     text colour    (client, column name, row, t_jrgba *colour)
     text style     (client, column name, row, long *style, long *align)
     cell clue      (client, column name, row, t_symbol **category, t_symbol **key)
     header clue    (client, column name, t_symbol **category, t_symbol **key)
     custom sort    (client, row a, row b) -> <0, 0, >0
     custom paint   (client, column name, row, t_jgraphics *g, t_rect *cell) */
#ifndef KIV_JDATAVIEW_H
#define KIV_JDATAVIEW_H

#include "kiv_dictionary.h"
#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

typedef void *t_rowref;
typedef void *t_jsection;

/* The cell kinds a row-component message answers. */
enum {
    JCOLUMN_COMPONENT_NONE = 0,     /* plain text */
    JCOLUMN_COMPONENT_CHECKBOX = 1, /* value 0 or 1, toggled by a click */
    JCOLUMN_COMPONENT_TEXTEDITOR = 2,
    JCOLUMN_COMPONENT_SLIDER = 3, /* value 0 to 1 */
    JCOLUMN_COMPONENT_COLOR = 4,  /* value four floats */
    JCOLUMN_COMPONENT_MENU = 5
};

/* Options of a cell: a text editor's, a menu's, and the disabled flag. */
enum {
    JCOLUMN_TEXT_ONESYMBOL = 1,  /* the edited text is set as one symbol */
    JCOLUMN_MENU_INDEX = 1,      /* a menu's value is the chosen item's index */
    JCOLUMN_TEXT_FILECHOOSE = 8, /* a chooser beside the text */
    JCOLUMN_TEXT_FOLDERS = 16,   /* which chooses folders */
    JCOLUMN_DISABLED = 4096
};

/* Text styles and alignments a text-style message answers. */
enum { JCOLUMN_STYLE_PLAIN = 0, JCOLUMN_STYLE_BOLD = 1, JCOLUMN_STYLE_ITALIC = 2 };
enum { JCOLUMN_ALIGN_LEFT = 1, JCOLUMN_ALIGN_CENTER = 2, JCOLUMN_ALIGN_RIGHT = 3 };

/* What sortdata passes before sorting: the column and the direction
   (nonzero ascending). */
typedef struct _jdv_sortrec {
    t_object *column;
    long fwd;
} t_jdv_sortrec;

/* ---- the view ---- */
KIV_API t_object *jdataview_new(void);
KIV_API void jdataview_setclient(t_object *dv, t_object *client);
KIV_API t_object *jdataview_getclient(t_object *dv);
/* The context (a patcher) the view's components belong to. */
KIV_API void jdataview_setcontext(t_object *dv, void *context);
KIV_API void *jdataview_getcontext(t_object *dv);
/* Shows the view in a patcher view as the box's component; hides it. */
KIV_API void jdataview_patchervis(t_object *dv, t_object *patcherview, t_object *box);
KIV_API void jdataview_patcherinvis(t_object *dv, t_object *patcherview);
/* The box's "containersizechange" method: the view follows the box. */
KIV_API void jdataview_containersizechange(t_object *dv, double cw, double ch, double *width, double *height,
                                           int asker);
KIV_API void jdataview_obscuring(t_object *dv, t_object *patcherview);
KIV_API void jdataview_repaintforview(t_object *dv, t_object *patcherview);

/* Settings. */
KIV_API void jdataview_setheight(t_object *dv, long height);
KIV_API long jdataview_getheight(t_object *dv);
KIV_API void jdataview_setautosizeright(t_object *dv, long way);
KIV_API void jdataview_setautosizebottom(t_object *dv, long way);
/* The last column takes the width that is left. */
KIV_API void jdataview_setautosizerightcolumn(t_object *dv, long way);
KIV_API void jdataview_setfontname(t_object *dv, t_symbol *name);
KIV_API t_symbol *jdataview_getfontname(t_object *dv);
KIV_API void jdataview_setfontsize(t_object *dv, double size);
KIV_API double jdataview_getfontsize(t_object *dv);
KIV_API void jdataview_setusesystemfont(t_object *dv, long way);
KIV_API void jdataview_setusecharheightfont(t_object *dv, long way);
KIV_API void jdataview_setselectcolor(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setcustomselectcolor(t_object *dv, long way);
KIV_API void jdataview_setrowcolor1(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setrowcolor2(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setheadertextcolor(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setheadersolidcolor(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setbordercolor(t_object *dv, t_jrgba *c);
KIV_API void jdataview_setborderthickness(t_object *dv, long thickness);
KIV_API void jdataview_setusegradient(t_object *dv, long way);
KIV_API void jdataview_setdrawgrid(t_object *dv, long way);
KIV_API void jdataview_setpaintcellseparator(t_object *dv, long way);
KIV_API void jdataview_setdrawheadertopline(t_object *dv, long way);
KIV_API void jdataview_setdrawheaderbottomline(t_object *dv, long way);
KIV_API void jdataview_setrowinset(t_object *dv, long top, long bottom);
KIV_API void jdataview_setcolumnheaderheight(t_object *dv, double height);
KIV_API void jdataview_setshowcolumnheadercaptions(t_object *dv, long way);
KIV_API void jdataview_setdragenabled(t_object *dv, long way);
KIV_API void jdataview_setcanselectmultiple(t_object *dv, long way);
KIV_API void jdataview_setkeyfocusable(t_object *dv, long way);
KIV_API void jdataview_setscrollvisible(t_object *dv, long vbar, long hbar);
KIV_API void jdataview_setcolumnheadercluemsg(t_object *dv, t_symbol *msg);
/* The column whose text type-ahead searches; the column the Return key
   edits. */
KIV_API void jdataview_setsearchcolumn(t_object *dv, t_symbol *name);
KIV_API void jdataview_setreturnkeycolumn(t_object *dv, t_symbol *name);
KIV_API void jdataview_setcancopy(t_object *dv, long way);
KIV_API long jdataview_getcancopy(t_object *dv);
KIV_API void jdataview_setcanpaste(t_object *dv, long way);
KIV_API long jdataview_getcanpaste(t_object *dv);

/* ---- columns ---- */
/* A new visible column before the named one, else at the end: width 50
   (minimum 50, maximum 100), sortable, not hideable. Null for a name that is
   taken or empty. */
KIV_API t_object *jdataview_addcolumn(t_object *dv, t_symbol *name, t_symbol *before, short unused);
KIV_API t_object *jdataview_addcolumn_hidden(t_object *dv, t_symbol *name, t_symbol *before, short unused);
KIV_API void jdataview_deletecolumn(t_object *dv, t_object *column);
KIV_API void jdataview_colname_delete(t_object *dv, t_symbol *name);
KIV_API t_object *jdataview_getnamedcolumn(t_object *dv, t_symbol *name);
KIV_API long jdataview_getnumcolumns(t_object *dv);
KIV_API t_object *jdataview_getnthcolumn(t_object *dv, long index);
/* Column ids start at 1 and are never reused in one view. */
KIV_API t_object *jdataview_id2column(t_object *dv, int id);
KIV_API int jdataview_colname2id(t_object *dv, t_symbol *name);
KIV_API t_symbol *jdataview_id2colname(t_object *dv, int id);
KIV_API long jdataview_colname2index(t_object *dv, t_symbol *name);
KIV_API void jdataview_movecolumn(t_object *dv, t_object *column, long position);
/* The column's place among the visible ones, -1 while hidden. */
KIV_API long jdataview_column2visibleindex(t_object *dv, t_object *column);
KIV_API long jdataview_colname_getvisible(t_object *dv, t_symbol *name);
KIV_API void jdataview_colname_setvisible(t_object *dv, t_symbol *name, long way);
/* The column widths by name, into and from a dictionary. */
KIV_API void jdataview_savecolumnwidths(t_object *dv, t_dictionary **d);
KIV_API void jdataview_restorecolumnwidths(t_object *dv, t_dictionary *d);

KIV_API t_symbol *jcolumn_getname(t_object *column);
KIV_API int jcolumn_getid(t_object *column);
KIV_API void jcolumn_setlabel(t_object *column, t_symbol *label);
KIV_API void jcolumn_setwidth(t_object *column, long width);
KIV_API long jcolumn_getwidth(t_object *column);
KIV_API void jcolumn_setminwidth(t_object *column, long width);
KIV_API void jcolumn_setmaxwidth(t_object *column, long width);
KIV_API void jcolumn_setvisible(t_object *column, long way);
KIV_API long jcolumn_getvisible(t_object *column);
KIV_API void jcolumn_sethideable(t_object *column, long way);
KIV_API void jcolumn_setsortable(t_object *column, long way);
KIV_API void jcolumn_setdraggable(t_object *column, long way);
KIV_API void jcolumn_setnumeric(t_object *column, long way);
KIV_API long jcolumn_getnumeric(t_object *column);
KIV_API void jcolumn_setautosize(t_object *column, long way);
KIV_API void jcolumn_setinitiallysorted(t_object *column, long direction);
KIV_API void jcolumn_setoverridesort(t_object *column, long way);
/* 1 ascending, -1 descending, 0 while another column sorts. */
KIV_API long jcolumn_getsortdirection(t_object *column);
KIV_API void jcolumn_setindentspacing(t_object *column, double spacing);
KIV_API void jcolumn_setshowinfobutton(t_object *column, long way);
KIV_API void jcolumn_setreference(t_object *column, void *reference);
KIV_API void *jcolumn_getreference(t_object *column);
KIV_API void jcolumn_setrowcomponentmsg(t_object *column, t_symbol *msg);
/* A check box column: the row-component answer is 1 and the value message
   the one given. */
KIV_API void jcolumn_setcheckbox(t_object *column, t_symbol *msg);
KIV_API void jcolumn_setvaluemsg(t_object *column, t_symbol *set, t_symbol *begin, t_symbol *end);
KIV_API void jcolumn_setcellcluemsg(t_object *column, t_symbol *msg);
KIV_API void jcolumn_setcelltextcolormsg(t_object *column, t_symbol *msg);
KIV_API void jcolumn_setcelltextstylemsg(t_object *column, t_symbol *msg);
KIV_API void jcolumn_setcustompaint(t_object *column, t_symbol *msg);
KIV_API void jcolumn_setcustomsort(t_object *column, t_symbol *msg);
/* Shows the column's changed settings. */
KIV_API void jcolumn_update(t_object *column, t_symbol *msg);

/* ---- rows ---- */
KIV_API void jdataview_addrow(t_object *dv, t_rowref row);
KIV_API void jdataview_addrows(t_object *dv, long count, t_rowref *rows);
/* The position is clamped to the end. */
KIV_API void jdataview_insertrow(t_object *dv, long position, t_rowref row);
KIV_API void jdataview_deleterow(t_object *dv, t_rowref row);
KIV_API void jdataview_deleterows(t_object *dv, long count, t_rowref *rows);
KIV_API void jdataview_deleteselectedrows(t_object *dv);
KIV_API void jdataview_deleteselectedrowsforview(t_object *dv, t_object *patcherview);
KIV_API void jdataview_clear(t_object *dv);
KIV_API long jdataview_getnumrows(t_object *dv);
/* Rows in shown order. The arrays are new, end with a null and are freed by
   the caller with sysmem_freeptr; the count may be null. */
KIV_API t_rowref *jdataview_getallrows(t_object *dv, long *count);
KIV_API t_rowref *jdataview_getselectedrows(t_object *dv, long *count);
KIV_API t_rowref *jdataview_getselectedrowsforview(t_object *dv, t_object *patcherview, long *count);
KIV_API long jdataview_selectedrowcount(t_object *dv);
KIV_API long jdataview_selectedrowcountforview(t_object *dv, t_object *patcherview);
KIV_API long jdataview_has_selection(t_object *dv);
/* Shown position of a row (-1 when absent) and the row at a position. */
KIV_API long jdataview_id2row(t_object *dv, t_rowref row);
KIV_API t_rowref jdataview_row2id(t_object *dv, long position);
KIV_API void jdataview_showrow(t_object *dv, t_rowref row);
KIV_API void jdataview_enablerow(t_object *dv, t_rowref row, long way);
KIV_API void jdataview_enablecell(t_object *dv, t_symbol *colname, t_rowref row, long way);
KIV_API void jdataview_selectcell(t_object *dv, t_symbol *colname, t_rowref row);
KIV_API void jdataview_selectcellinview(t_object *dv, t_object *patcherview, t_symbol *colname, t_rowref row);
KIV_API void jdataview_selectnone(t_object *dv);
KIV_API void jdataview_editcell(t_object *dv, t_symbol *colname, t_rowref row);
KIV_API long jdataview_iscelltextselected(t_object *dv, char justfocus);
/* The client's answer for each row, or for each selected row. */
typedef void (*t_jdv_rowfn)(t_object *client, t_rowref row, void *arg);
KIV_API void jdataview_applytorows(t_object *dv, t_jdv_rowfn fn, void *arg);
KIV_API void jdataview_applytoselectedrows(t_object *dv, t_jdv_rowfn fn, void *arg);
/* The rows' cell texts, tab between cells and a newline after each row, in
   a new block the caller frees (null for no rows). */
KIV_API char *jdataview_gettextinrows(t_object *dv, t_rowref *rows, char cellsep);
KIV_API void jdataview_cellcopy(t_object *dv);
KIV_API void jdataview_cellcut(t_object *dv);
KIV_API void jdataview_cellpaste(t_object *dv);
KIV_API void jdataview_redrawcell(t_object *dv, t_symbol *colname, t_rowref row);
/* A null row redraws them all. */
KIV_API void jdataview_redrawrow(t_object *dv, t_rowref row);
KIV_API void jdataview_redrawcolumn(t_object *dv, t_symbol *colname);
KIV_API void jdataview_forcecellvisible(t_object *dv, t_symbol *colname, t_rowref row);
KIV_API void jdataview_scrolltotop(t_object *dv);
KIV_API void jdataview_sethorizscrollvalues(t_object *dv, double min, double max, double start, double size);
KIV_API void jdataview_gethorizscrollvalues(t_object *dv, double *min, double *max, double *start,
                                            double *size);
KIV_API void jdataview_setvertscrollvalues(t_object *dv, double min, double max, double start, double size);
KIV_API void jdataview_getvertscrollvalues(t_object *dv, double *min, double *max, double *start,
                                           double *size);

/* ---- sorting ---- */
/* Sorts by the column (1 ascending, -1 descending, 0 the column's current
   direction). */
KIV_API void jdataview_sortcolumn(t_object *dv, t_symbol *colname, long direction);
KIV_API void jdataview_sort(t_object *dv, t_symbol *colname, long fwd);
KIV_API void jdataview_resort(t_object *dv);
/* The sorting column's id, 0 for none. */
KIV_API long jdataview_getsortcolumn(t_object *dv);

/* ---- sections ---- */
/* A new section after the others. The name is copied. */
KIV_API t_jsection jdataview_newsection(t_object *dv, const char *name, void *data, t_jsurface *icon,
                                        char open, char headervisible);
KIV_API long jdataview_numsections(t_object *dv);
KIV_API t_jsection jdataview_getnthsection(t_object *dv, long index);
KIV_API long jdataview_section_getnumrows(t_object *dv, t_jsection section);
/* The section's rows, a new array the caller frees. */
KIV_API t_rowref *jdataview_section_getallrows(t_object *dv, t_jsection section, long *count);
KIV_API t_symbol *jdataview_section_getname(t_object *dv, t_jsection section);
KIV_API t_jsurface *jdataview_section_geticon(t_object *dv, t_jsection section);
KIV_API long jdataview_section_isopen(t_object *dv, t_jsection section);
KIV_API void jdataview_section_setopen(t_object *dv, t_jsection section, long way);
KIV_API long jdataview_section_headervisible(t_object *dv, t_jsection section);
KIV_API void jdataview_section_setheadervisible(t_object *dv, t_jsection section, long way);
/* The open states of all sections as a string of '0' and '1', new (freed
   by the caller); and back. */
KIV_API char *jdataview_getsectionopenness(t_object *dv);
KIV_API void jdataview_setsectionopenness(t_object *dv, const char *state);
KIV_API void jdataview_scrolltosection(t_object *dv, t_jsection section);
KIV_API void jdataview_addrowtosection(t_object *dv, t_jsection section, t_rowref row);
KIV_API void jdataview_addrowstosection(t_object *dv, t_jsection section, long count, t_rowref *rows);
KIV_API void jdataview_deleterowfromsection(t_object *dv, t_jsection section, t_rowref row);
KIV_API void jdataview_deleterowsfromsection(t_object *dv, t_jsection section, long count, t_rowref *rows);

/* The start-up steps of the data view and its tree. */
KIV_API void jdataview_initclass(void);
KIV_API void jdatatree_initclass(void);

KIV_EXTERN_C_END

#endif
