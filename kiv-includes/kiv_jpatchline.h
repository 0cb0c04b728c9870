/* Patch cords: the record of a cord between an outlet of one box and an inlet
   of another, making cords from arguments and from documents, plugging and
   unplugging their connections, their geometry, hit-testing and painting,
   and the accessors of cords, patcher views and text fields with the
   dictionary helpers that documents use for colours, rectangles and points.

   The record layout is fixed: views, the document writer and external
   objects read its fields at their offsets. */
#ifndef KIV_JPATCHLINE_H
#define KIV_JPATCHLINE_H

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _jpatcher;
struct _outlet;
struct _dictionary;
struct _jpatchline;

/* The midpoints of a cord, in patcher coordinates: count used points and room
   for capacity (at least 10, growing by 20) pairs (x, y). The block is one
   allocation; the pairs follow the two counts. */
typedef struct _jpatchline_midpoints {
    t_atom_long count;
    t_atom_long capacity;
    double points[]; /* 2 * capacity doubles */
} t_jpatchline_midpoints;

/* The animation state of one cord: zero-filled when made. */
typedef struct _jpatchline_anim {
    double progress; /* 0 to 1, written by the patcher's animator */
    double split;    /* part of the animation that moves the loose end (0, 0.25 or 1) */
    double originx;  /* where the moving end starts */
    double originy;
    char startmoving;
    char endmoving;
    char freewhendone; /* the cord frees itself when the animation ends */
} t_jpatchline_anim;

/* Paints one cord of a kind into the view's current drawing context. */
typedef void (*t_jpatchline_paintfn)(struct _jpatchline *cord, t_object *view, long selected, void *extra);

/* One entry of the paint-method table. The two numbers are stored with the
   entry for whoever registered it; the cord does not use them. */
typedef struct _jpatchline_paintmethod {
    t_jpatchline_paintfn fn;
    long a;
    long b;
} t_jpatchline_paintmethod;

/* A patch cord. Fields in order. */
typedef struct _jpatchline {
    t_object ob;
    struct _jpatcher *patcher; /* owner, not owned */
    t_object *box1;            /* source box, null while the start is loose */
    t_atom_long outletnum;
    t_object *box2; /* destination box, null while the end is loose ("pending") */
    t_atom_long inletnum;
    struct _outlet *outlet; /* source outlet object while connected */
    void *inlet;            /* destination inlet object while connected */
    t_atom_long watchpoint_flags;
    t_atom_long watchpoint_id;
    t_object *wiretap; /* probe object, owned */
    t_jpatchline_midpoints *midpoints;
    t_jgraphics *pathcontext; /* used only to build paths */
    t_jpath *path;
    t_jpath *strokedpath;
    double cachedcurveheight;
    char cachedcurved;
    t_rect bounds;
    t_jpatchline_paintmethod *paintmethod; /* null: a plain cord */
    void *routedata;
    t_jrgba color;
    char disabled;
    char plugged;
    char straightstart;
    char straightend;
    char hidden;
    char pulsate;
    int8_t probecounter;
    char owncolor;
    char probing;
    char editactive;
    double straightthresh;
    t_symbol *defpaintmethod;
    t_jpatchline_anim *animation;
    t_atom_long lastorder;
    t_atom_ulong outletcount; /* the source outlet's message count when connected */
} t_jpatchline;

/* ---------------------------------------------------------------- class and record */

/* Registers the class "jpatchline" in nobox, the built-in paint methods and
   the preference "patchline_curved"; later calls do nothing. */
KIV_API void jpatchline_initclass(void);
/* Constructor and free function of the class (object_new in nobox with
   "jpatchline"): atom 0 the patcher, then one dictionary atom, or source,
   outlet index, destination, inlet index. */
KIV_API void *jpatchline_new(t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatchline_free(t_jpatchline *x);

/* Drops the cached paths and tells the patcher's views ("linechanged"). */
KIV_API void jpatchline_notifychanged(t_jpatchline *x);
KIV_API void jpatchline_setcolor(t_jpatchline *x, t_jrgba *c);
/* A new dictionary with "patchlinecolor" (own colour only), "disabled" and
   "hidden"; and applying one. */
KIV_API struct _dictionary *jpatchline_getformatting(t_jpatchline *x);
KIV_API void jpatchline_applyformatting(t_jpatchline *x, struct _dictionary *d);
KIV_API t_symbol *jpatchline_gettype(t_jpatchline *x);
KIV_API long jpatchline_istype(t_jpatchline *x, t_symbol *type);
KIV_API long jpatchline_issignaltype(t_jpatchline *x);
KIV_API long jpatchline_ismultichannelsignal(t_jpatchline *x);
/* Writes the inner dictionary of one "lines" entry of a patcher document. */
KIV_API t_kiv_err jpatchline_appendtodictionary(t_jpatchline *x, struct _dictionary *d);
KIV_API void jpatchline_getbounds(t_jpatchline *x, t_rect *r);
/* 1 when the colour follows the patcher's; sets it. */
KIV_API long jpatchline_defaultattr(t_jpatchline *x, t_symbol *attrname);
KIV_API void jpatchline_setdefaultattr(t_jpatchline *x, t_symbol *attrname, long isdefault, long redraw);
/* The colour the cord is painted with. */
KIV_API void jpatchline_getpaintcolor(t_jpatchline *x, t_jrgba *c);

/* ---------------------------------------------------------------- geometry */

KIV_API t_kiv_err jpatchline_getstartpoint(t_jpatchline *x, double *px, double *py);
KIV_API t_kiv_err jpatchline_getendpoint(t_jpatchline *x, double *px, double *py);
KIV_API t_kiv_err jpatchline_insertsegment(t_jpatchline *x, long index, double px, double py);
KIV_API t_kiv_err jpatchline_removesegment(t_jpatchline *x, long index);
KIV_API t_kiv_err jpatchline_setmidpoint(t_jpatchline *x, long index, double px, double py);
KIV_API void jpatchline_offsetmidpoints(t_jpatchline *x, double dx, double dy);
/* "movesegment": index, dx, dy, optional free flag; -1 when refused. */
KIV_API t_atom_long jpatchline_movesegment(t_jpatchline *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
/* "straighten": optional notify flag. */
KIV_API t_atom_long jpatchline_straighten(t_jpatchline *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
KIV_API void jpatchline_lineup(t_jpatchline *x);
/* Setter of "midpoints": count numbers, shifted by the paste offset, snapped. */
KIV_API t_kiv_err jpatchline_settrail(t_jpatchline *x, long count, t_atom *argv);
KIV_API void jpatchline_straightenends(t_jpatchline *x);
KIV_API void jpatchline_dostraighten(t_jpatchline *x, long notify);
/* Moves midpoint index to (px, py) with snapping; no notification. */
KIV_API void jpatchline_dosetmidpoint(t_jpatchline *x, long index, double px, double py);
KIV_API double jpatchline_curveheight(t_jpatchline *x);

KIV_API t_jpath *jpatchline_getpath(t_jpatchline *x);
KIV_API t_jpath *jpatchline_getstrokedpath(t_jpatchline *x);
KIV_API void jpatchline_freepath(t_jpatchline *x);
KIV_API void jpatchline_updatepath(t_jpatchline *x);
/* "hittest": x, y, width, height; the segment index hit, or -1. */
KIV_API t_atom_long jpatchline_hittest(t_jpatchline *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv);
KIV_API long jpatchline_lineintersectsrect(t_pt p1, t_pt p2, t_rect *r);

/* ---------------------------------------------------------------- connection and animation */

KIV_API t_kiv_err jpatchline_plugin(t_jpatchline *x);
KIV_API t_kiv_err jpatchline_unplug(t_jpatchline *x);
/* kind: 0 disconnected, 1 connected, 2 order changed. */
KIV_API t_kiv_err jpatchline_patchlineupdate(t_jpatchline *x, long kind);
KIV_API void jpatchline_updateinletnum(t_jpatchline *x, long redraw);
KIV_API void jpatchline_updateoutletnum(t_jpatchline *x, long redraw);
KIV_API t_kiv_err jpatchline_completeconnection(t_jpatchline *x, t_object *box, long index);
KIV_API t_kiv_err jpatchline_completeconnection_animated(t_jpatchline *x, t_object *box, long index, long ms);
KIV_API void jpatchline_wiggle(t_jpatchline *x, long ms);
KIV_API void jpatchline_free_animated(t_jpatchline *x, long ms);
KIV_API void jpatchline_animate(t_jpatchline *x, t_jpatchline_anim *record, double progress, long done);
KIV_API void jpatchline_cancelanimations(t_jpatchline *x);
/* Setter of "disabled". */
KIV_API t_kiv_err jpatchline_setdisabled(t_jpatchline *x, long disabled);
/* The process-wide curved-cord setting ("patchline_curved"). */
KIV_API long jpatchline_getcurved(void);
KIV_API void jpatchline_setcurved(long curved);
/* Progress of the curved-cord transition: 1 when none runs. */
KIV_API double jpatchline_curvedprogress(void);

/* ---------------------------------------------------------------- painting */

KIV_API void jpatchline_addpaintmethod(t_symbol *type, t_jpatchline_paintfn fn, long a, long b);
KIV_API void jpatchline_initpaintmethod(t_jpatchline *x);
KIV_API void jpatchline_paint(t_jpatchline *x, t_object *view, long selected, void *extra);
KIV_API void jpatchline_paint_vzt_matrix(t_jpatchline *x, t_object *view, long selected, void *extra);
KIV_API void jpatchline_paint_vzt_gl_texture(t_jpatchline *x, t_object *view, long selected, void *extra);

/* ---------------------------------------------------------------- cord accessors */

KIV_API t_kiv_err jpatchline_get_startpoint(t_object *l, double *x, double *y);
KIV_API t_kiv_err jpatchline_get_endpoint(t_object *l, double *x, double *y);
KIV_API long jpatchline_get_nummidpoints(t_object *l);
KIV_API char jpatchline_get_pending(t_object *l);
KIV_API char jpatchline_get_hidden(t_object *l);
KIV_API t_kiv_err jpatchline_set_hidden(t_object *l, char c);
KIV_API t_kiv_err jpatchline_get_color(t_object *l, t_jrgba *prgba);
KIV_API t_kiv_err jpatchline_set_color(t_object *l, t_jrgba *prgba);
KIV_API t_object *jpatchline_get_box1(t_object *l);
KIV_API long jpatchline_get_outletnum(t_object *l);
KIV_API t_object *jpatchline_get_box2(t_object *l);
KIV_API long jpatchline_get_inletnum(t_object *l);
KIV_API double jpatchline_get_straightthresh(t_object *l);
KIV_API t_kiv_err jpatchline_set_straightthresh(t_object *l, double d);
KIV_API char jpatchline_get_straightstart(t_object *l);
KIV_API t_kiv_err jpatchline_set_straightstart(t_object *l, char c);
KIV_API char jpatchline_get_straightend(t_object *l);
KIV_API t_kiv_err jpatchline_set_straightend(t_object *l, char c);
KIV_API t_object *jpatchline_get_nextline(t_object *l);
KIV_API t_object *jpatchline_get_wiretap(t_object *l);

KIV_API long wiretap_get_id(t_object *w);
KIV_API long wiretap_get_flags(t_object *w);
KIV_API t_kiv_err wiretap_set_flags(t_object *w, long flags);

/* ---------------------------------------------------------------- patcher view accessors */

KIV_API char patcherview_get_visible(t_object *pv);
KIV_API t_kiv_err patcherview_set_visible(t_object *pv, char c);
KIV_API char patcherview_get_presentation(t_object *pv);
KIV_API t_kiv_err patcherview_set_presentation(t_object *pv, char c);
KIV_API char patcherview_get_locked(t_object *pv);
KIV_API t_kiv_err patcherview_set_locked(t_object *pv, char c);
KIV_API t_kiv_err patcherview_get_rect(t_object *pv, t_rect *pr);
KIV_API t_kiv_err patcherview_set_rect(t_object *pv, t_rect *pr);
KIV_API double patcherview_get_zoomfactor(t_object *pv);
KIV_API t_kiv_err patcherview_set_zoomfactor(t_object *pv, double d);
KIV_API t_object *patcherview_get_nextview(t_object *pv);
KIV_API t_object *patcherview_get_patcher(t_object *pv);
KIV_API t_object *patcherview_get_topview(t_object *pv);
KIV_API void patcherview_canvas_to_screen(t_object *pv, double cx, double cy, long *sx, long *sy);
KIV_API void patcherview_screen_to_canvas(t_object *pv, long sx, long sy, double *cx, double *cy);
/* The drawing context of the view's paint in progress (null for a null view),
   and setting it: -1 for a null view, else 0. Boxes and cords paint into it. */
KIV_API t_jgraphics *patcherview_get_jgraphics(t_object *pv);
KIV_API t_kiv_err patcherview_set_jgraphics(t_object *pv, t_jgraphics *g);
/* The view of the first canvas met walking out from the component under the
   screen point, or null. */
KIV_API t_object *patcherview_findpatcherview(int x, int y);

/* ---------------------------------------------------------------- text field accessors */

KIV_API t_object *textfield_get_owner(t_object *tf);
KIV_API t_kiv_err textfield_get_textcolor(t_object *tf, t_jrgba *prgba);
KIV_API t_kiv_err textfield_set_textcolor(t_object *tf, t_jrgba *prgba);
KIV_API t_kiv_err textfield_get_bgcolor(t_object *tf, t_jrgba *prgba);
KIV_API t_kiv_err textfield_set_bgcolor(t_object *tf, t_jrgba *prgba);
KIV_API t_kiv_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright,
                                            double *pbottom);
KIV_API t_kiv_err textfield_set_textmargins(t_object *tf, double left, double top, double right,
                                            double bottom);
KIV_API char textfield_get_editonclick(t_object *tf);
KIV_API t_kiv_err textfield_set_editonclick(t_object *tf, char c);
KIV_API char textfield_get_selectallonedit(t_object *tf);
KIV_API t_kiv_err textfield_set_selectallonedit(t_object *tf, char c);
KIV_API char textfield_get_noactivate(t_object *tf);
KIV_API t_kiv_err textfield_set_noactivate(t_object *tf, char c);
KIV_API char textfield_get_readonly(t_object *tf);
KIV_API t_kiv_err textfield_set_readonly(t_object *tf, char c);
KIV_API char textfield_get_wordwrap(t_object *tf);
KIV_API t_kiv_err textfield_set_wordwrap(t_object *tf, char c);
KIV_API char textfield_get_useellipsis(t_object *tf);
KIV_API t_kiv_err textfield_set_useellipsis(t_object *tf, char c);
KIV_API char textfield_get_autoscroll(t_object *tf);
KIV_API t_kiv_err textfield_set_autoscroll(t_object *tf, char c);
KIV_API char textfield_get_wantsreturn(t_object *tf);
KIV_API t_kiv_err textfield_set_wantsreturn(t_object *tf, char c);
KIV_API char textfield_get_wantstab(t_object *tf);
KIV_API t_kiv_err textfield_set_wantstab(t_object *tf, char c);
KIV_API char textfield_get_underline(t_object *tf);
KIV_API t_kiv_err textfield_set_underline(t_object *tf, char c);
KIV_API char textfield_get_justification(t_object *tf);
KIV_API t_kiv_err textfield_set_justification(t_object *tf, char c);
KIV_API char textfield_get_autofixwidth(t_object *tf);
KIV_API t_kiv_err textfield_set_autofixwidth(t_object *tf, char c);
KIV_API t_symbol *textfield_get_emptytext(t_object *tf);
KIV_API t_kiv_err textfield_set_emptytext(t_object *tf, t_symbol *txt);

/* ---------------------------------------------------------------- dictionary helpers */

KIV_API void jrgbatoatoms(t_jrgba *c, t_atom *atoms);
KIV_API t_kiv_err dictionary_appendjrgba(struct _dictionary *d, t_symbol *key, t_jrgba *c);
KIV_API void atomstojrgba(long argc, t_atom *argv, t_jrgba *c);
KIV_API t_kiv_err dictionary_getdefjrgba(struct _dictionary *d, t_symbol *key, t_jrgba *c, t_jrgba *def);
KIV_API t_kiv_err dictionary_gettrect(struct _dictionary *d, t_symbol *key, t_rect *rect);
KIV_API t_kiv_err dictionary_appendtrect(struct _dictionary *d, t_symbol *key, t_rect *rect);
KIV_API t_kiv_err dictionary_gettpt(struct _dictionary *d, t_symbol *key, t_pt *pt);
KIV_API t_kiv_err dictionary_appendtpt(struct _dictionary *d, t_symbol *key, t_pt *pt);

/* ---------------------------------------------------------------- palettes, versions, help */

KIV_API void set_jrgba_from_boxcolor_index(long index, t_jrgba *c);
KIV_API void set_jrgba_from_palette_index(short index, t_jrgba *c);
KIV_API short get_boxcolor_index_from_jrgba(t_jrgba *c);

KIV_API long jpatcher_dictionary_modernui(struct _dictionary *d);
KIV_API long jpatcher_dictionary_version(void);
KIV_API struct _dictionary *jpatcher_fallback_version(void);

KIV_API t_kiv_err openhelp(t_object *obj, const char *name);
KIV_API t_kiv_err openrefpage(const char *text);
KIV_API void openrefbar(t_object *obj);
KIV_API void object_openquery(t_object *obj);
KIV_API void object_openhelp(t_object *obj);
KIV_API void object_openrefpage(t_object *obj);
KIV_API void classname_openhelp(const char *name);
KIV_API void classname_openrefpage(const char *name);
KIV_API void classname_openrefpage_ext(t_symbol *name_space, const char *name);
KIV_API void classname_openquery(const char *name);

KIV_API long jclipboard_datatypes(void);
KIV_API const char *systemfontname(void);
KIV_API t_symbol *systemfontsym(void);

KIV_EXTERN_C_END

#endif
