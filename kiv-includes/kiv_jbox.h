/* The box: the header every object that stands in a patcher begins with
   (user-interface objects and the object box alike), its creation flags and
   class features, its life cycle, its rectangles and fonts, its inlets and
   outlets, and the flat accessors external objects use instead of touching
   the record. The record's layout is fixed: other code reads its fields at
   their offsets. Main thread unless a function says otherwise. */
#ifndef KIV_JBOX_H
#define KIV_JBOX_H

#include "kiv_binbuf.h"
#include "kiv_dictionary.h"
#include "kiv_jgraphics.h"
#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* The box header. Switches are one signed byte holding 0 or 1 unless said
   otherwise. Everything from patcher to dropview is zero when jbox_new
   begins. The box owns its text field, box text, hint and annotation; the
   patcher owns the box. */
typedef struct _jbox {
    t_object ob;              /* its inlet and outlet lists are the box's chains */
    t_object *obex;           /* box classes set their obex offset right here */
    t_object *patcher;        /* the owning patcher */
    t_rect patching_rect;     /* rectangle in patching mode */
    t_rect presentation_rect; /* rectangle in presentation mode */
    t_symbol *varname;        /* scripting name; the empty symbol when none */
    t_symbol *id;             /* unique within the patcher */
    t_object *heldobject;     /* the object box's inner object, the box itself for UI boxes; null until set */
    t_object *textfield;      /* null unless JBOX_FLAG_TEXTFIELD */
    t_symbol *fontname;
    double fontsize;    /* points */
    char *hint;         /* owned; null when none */
    t_jrgba color;      /* opaque white at first */
    t_atombuf *boxtext; /* the box text as atoms ("boxatoms"); null unless JBOX_FLAG_BOXTEXT */
    char redrawkind;    /* pending repaint: 2 whole box, 1 contents only */
    char hidden;        /* hidden when the view is locked */
    char canhilite;     /* can take keyboard focus */
    char background;    /* belongs to the background layer */
    char ignoreclick;   /* a locked view passes clicks through */
    char bogus;         /* stands for an object that could not be made */
    char drawfirstin;   /* inlet 0 is the held object itself */
    char drawborder;
    char growy;
    char growboth; /* a text box with it keeps its given size */
    char nogrow;
    char drawinlast;
    char paintoverchildren;
    char mousedragdelta;
    char presentation; /* included in presentation */
    char drawiolocked; /* frame and inlets/outlets drawn when locked too */
    char draghilite;   /* a drag is over the box */
    char drawfill;     /* the fill colour is painted behind the box */
    char fontface;     /* 0 regular, 1 bold, 2 italic, 3 bold italic */
    char *annotation;  /* owned; null when none */
    char opaque;
    char useimagebuffer; /* 1 at first; a text change repaints when on */
    char editactive;
    t_symbol *prototypename; /* the empty symbol when none */
    char objectboxtext;      /* the box text converts with the object-box flags */
    char textstate;          /* JBOX_TEXTSTATE_* bits */
    char textjustification;  /* 0 left, 1 centre, 2 right */
    t_object *dropview;      /* the view of the drop being processed, else null */
} t_jbox;

/* Creation flags given to jbox_new. Other bits have no effect. */
enum {
    JBOX_FLAG_DRAWFIRSTIN = 0x1,
    JBOX_FLAG_NODRAWBORDER = 0x2,
    JBOX_FLAG_DRAWINLAST = 0x4,
    JBOX_FLAG_NOGROW = 0x10,
    JBOX_FLAG_GROWY = 0x20,
    JBOX_FLAG_GROWBOTH = 0x40,
    JBOX_FLAG_IGNORECLICK = 0x80,
    JBOX_FLAG_CANHILITE = 0x100,
    JBOX_FLAG_BACKGROUND = 0x200,
    JBOX_FLAG_TEXTFIELD = 0x800,
    JBOX_FLAG_MOUSEDRAGDELTA = 0x1000,
    JBOX_FLAG_BOXTEXT = 0x4000,
    JBOX_FLAG_DRAWIOLOCKED = 0x8000,
    JBOX_FLAG_DRAWFILL = 0x10000,
    /* what the object box passes */
    JBOX_FLAGS_OBJECTBOX = 0x1C802
};

/* Class features given to jbox_initclass. */
enum {
    JBOX_FEATURE_IGNORECLICK = 0x80,       /* "ignoreclick" invisible, default 1 */
    JBOX_FEATURE_TEXT = 0x800,             /* font attributes and the text messages */
    JBOX_FEATURE_COLOR = 0x2000,           /* the "color" attribute */
    JBOX_FEATURE_FONTATTR = 0x40000,       /* font attributes without the text messages */
    JBOX_FEATURE_FIXWIDTH = 0x80000,       /* the "bfixwidth" message */
    JBOX_FEATURE_TEXTJUSTIFY = 0x200000,   /* the "textjustification" attribute */
    JBOX_FEATURE_LEGACYCOLOR = 0x400000,   /* the legacy "color" message */
    JBOX_FEATURE_CONTAINEDVIEW = 0x800000, /* the contained-view messages */
    JBOX_FEATURE_MULTITOUCH = 0x4000000
};

/* Bits of textstate. */
enum {
    JBOX_TEXTSTATE_READY = 0x1,     /* set by jbox_ready */
    JBOX_TEXTSTATE_DEFERRED = 0x2,  /* text measuring waits for a view */
    JBOX_TEXTSTATE_VALIDATING = 0x4 /* rectangles are being validated */
};

/* Drawing parameters of a box, from the patcher's box drawing values. */
typedef struct _jboxdrawparams {
    float inletheight;
    float inletoffset;
    float outletheight;
    float outletoffset;
    float reserved; /* left as the caller set it */
    float cornersize;
    float borderthickness; /* 0 when the box draws no border */
    t_jrgba bordercolor;
    t_jrgba fillcolor;
} t_jboxdrawparams;

/* ---------------------------------------------------------------- class */

/* Makes c a box class: UI class, obex offset behind the header, the common
   box attributes and messages, and those chosen by features. */
KIV_API void jbox_initclass(t_kivclass *c, long features);

/* ---------------------------------------------------------------- life cycle */

/* Initialises the box part of a freshly allocated instance from the
   constructor's arguments: argv[0] the dictionary (dictionary-only classes,
   patcher in its "#P"), else argv[0] the patcher and argv[1] the dictionary
   when given. Links the box into the patcher; it is announced by jbox_ready.
   Returns 0. */
KIV_API t_kiv_err jbox_new(t_jbox *b, long flags, long argc, t_atom *argv);
/* Finishes the box after the class constructor made its inlets, outlets
   and held object: frozen and cached attribute attributes, the chains, the
   rectangles validated, "newobject" to the patcher. */
KIV_API void jbox_ready(t_jbox *b);
/* Tears the box part down ("free" to the patcher, unlinked, owned parts
   freed). The class's free function calls it first. */
KIV_API void jbox_free(t_jbox *b);
/* Called before jbox_new while an old-look patcher document loads: adds the
   class's legacy defaults to d for the attributes d lacks. */
KIV_API void jbox_processlegacydefaults(t_jbox *b, t_dictionary *d, long flags);

KIV_API void jbox_getinstanceattributes(t_jbox *b, t_dictionary *d);
KIV_API void jbox_markfrozenattributes(t_jbox *b, t_dictionary *d);
KIV_API void jbox_cacheattrattributes(t_jbox *b, t_dictionary *d);
KIV_API void jbox_markattributefrozen(t_jbox *b, t_symbol *name);
KIV_API void jbox_process_frozen_pendingattrs(t_jbox *b);
KIV_API void jbox_getattrattributes(t_jbox *b);

/* Ends the deferred text measuring of a box made while its patcher showed
   no view: applies the line counts kept from its dictionary and validates
   its rectangles. The patcher calls it before it first shows a view. */
KIV_API void jbox_apply_deferredtext(t_object *box);

/* Copy the box text into the text field. _safe and _lockmutex may run on
   the scheduler thread: they read the box text under the scheduler's timer
   critical region (lockflag nonzero) or the given mutex. */
KIV_API void jbox_updatetextfield(t_object *box);
KIV_API void jbox_updatetextfield_safe(t_object *box, long lockflag);
KIV_API void jbox_updatetextfield_lockmutex(t_object *box, t_systhread_mutex mutex);
KIV_API void jbox_updatetextfield_lock(t_object *box, long lockflag, t_systhread_mutex mutex);

/* The held object, or the box itself when it holds none. */
KIV_API t_object *jbox_getobject(t_object *box);
KIV_API char jbox_get_bogus(t_object *box);

/* ---------------------------------------------------------------- attributes */

/* Sets the named rectangle from 1 to 4 atoms over its current value, then
   through jbox_setrect. -1 for a null box or no atoms. */
KIV_API t_kiv_err jbox_setrect_fromatoms(t_object *box, t_symbol *name, long argc, t_atom *argv);

/* ---------------------------------------------------------------- geometry */

/* Sets the rectangle "patching_rect" or "presentation_rect" through the
   size rules and announces it; another name does nothing. */
KIV_API void jbox_setrect(t_object *box, t_symbol *name, double x, double y, double width, double height);
/* Applies the size rules to a candidate rectangle in place. */
KIV_API void jbox_checksize(t_object *box, t_symbol *name, t_rect *rect);
KIV_API void jbox_validaterects(t_object *box);
KIV_API void jbox_getrect(t_object *box, t_symbol *name, t_rect *out);
KIV_API void jbox_setpresentation(t_object *box, long flag);
KIV_API void jbox_set_to_defaultsize(t_object *box, t_symbol *s, long argc, t_atom *argv);
/* The rectangle name a message's arguments mean; a patcher view argument
   is stored in viewout when given. */
KIV_API t_symbol *jbox_whichviewrect(t_symbol *s, long argc, t_atom *argv, t_object **viewout);
KIV_API long jbox_intersectsrect(t_object *box, t_symbol *name, const t_rect *rect);
KIV_API long jbox_intersectspt(t_object *box, t_symbol *name, const t_pt *pt);

/* ---------------------------------------------------------------- fonts and text */

KIV_API void jbox_updatefont(t_object *box, t_symbol *attrname, t_symbol *fontname, long fontface,
                             long justification, double fontsize);
KIV_API void jbox_setfontsize(t_object *box, double size);
KIV_API void jbox_settextjustification(t_object *box, long kind);
KIV_API void jbox_prepareforfontchanges(t_object *box);
KIV_API void jbox_updatesizeafterfontchanges(t_object *box);
KIV_API void jbox_bfont(t_object *box, double size, long fontnumber);
KIV_API void jbox_fontchanged(t_object *box, t_symbol *attrname);
KIV_API void jbox_measuretext(t_object *box, t_symbol *name, long *linesout, double *ratioout);
KIV_API void jbox_fontfixwidth(t_object *box, t_symbol *name, long linecount, double ratio);
KIV_API void jbox_reline(t_object *box, t_symbol *name, long linecount);
KIV_API void jbox_bfixwidth(t_object *box, t_symbol *s, long argc, t_atom *argv);
KIV_API void jbox_settext(t_object *box, const char *text);
KIV_API void jbox_setrect_scalefontsize(t_object *box, t_symbol *name, const t_rect *rect);

/* ---------------------------------------------------------------- inlets and outlets */

/* Inlet n counting the implicit first inlet (returned as the held object),
   or null. */
KIV_API void *jbox_getinlet(t_object *box, long n);
KIV_API void *jbox_getoutlet(t_object *box, long n);
KIV_API long jbox_numinlets(t_object *box);
KIV_API long jbox_numoutlets(t_object *box);
/* 1-based position of the record in the box's chain; 0 when absent. */
KIV_API long jbox_getinletindex(t_object *box, void *inlet);
KIV_API long jbox_getoutletindex(t_object *box, void *outlet);
KIV_API void jbox_io(t_object *box);
KIV_API void jbox_updateinletxpos(t_object *box);
KIV_API void jbox_setinlet(t_object *box, t_object *obj);
KIV_API void jbox_iosetup(t_object *box, t_object *obj);
KIV_API void jbox_dynlet_begin(t_object *box);
KIV_API void jbox_dynlet_end(t_object *box);
KIV_API void jbox_dynlet_update(t_object *box);
/* Rectangle of inlet (outlet) n in the box's own coordinates; extraout,
   when given, the patcher's further drawing value. 0, or -1 when box or out
   is null or n is out of range. */
KIV_API t_kiv_err jbox_ioplacement(t_object *box, t_object *view, long n, t_rect *out, double *extraout,
                                   long isoutlet);
/* The smallest width that fits the box's inlets and outlets. */
KIV_API double jbox_iowidth(t_object *box);
KIV_API void jbox_getdrawparams(t_object *box, t_object *view, t_jboxdrawparams *out);
KIV_API void jbox_moveinlet(t_object *box, void *inlet);
KIV_API void jbox_moveoutlet(t_object *box, void *outlet);
KIV_API void jbox_inlet(t_object *box, void *inlet);
KIV_API void jbox_outlet(t_object *box, void *outlet);
KIV_API t_kiv_err jinlet_get_inlet(t_object *inletbox, t_object **out);
KIV_API t_kiv_err joutlet_get_outlet(t_object *outletbox, t_object **out);
KIV_API void jbox_sort_outlet(t_object *box, void *outlet);
/* 0 or 1; a negative index means any inlet (outlet). */
KIV_API long jbox_outletcanconnecttoinlet(t_object *inletbox, t_object *outletbox, long outletindex,
                                          long inletindex);
KIV_API long jbox_outletcanconnect(t_object *box, t_object *otherbox, long outletindex);
KIV_API long jbox_inletcanconnect(t_object *box, t_object *otherbox, long inletindex);
KIV_API long jbox_io_isconnected(t_object *box, long index, long isoutlet);
/* Every port at once: inlets[i] (outlets[i]) is 1 when a cord ends (starts)
   there, for the first nin (nout). */
KIV_API void jbox_io_connections(t_object *box, char *inlets, long nin, char *outlets, long nout);

/* ---------------------------------------------------------------- accessors */

/* Thin wrappers over the box's attributes, so that setters, notifications
   and undo run as if set by message. Getters of rectangles, points and
   sizes leave their output untouched on failure and return nonzero. */
KIV_API t_kiv_err jbox_get_rect_for_view(t_object *box, t_object *patcherview, t_rect *rect);
KIV_API t_kiv_err jbox_set_rect_for_view(t_object *box, t_object *patcherview, const t_rect *rect);
KIV_API t_kiv_err jbox_get_rect_for_sym(t_object *box, t_symbol *name, t_rect *rect);
KIV_API t_kiv_err jbox_set_rect_for_sym(t_object *box, t_symbol *name, const t_rect *rect);
KIV_API t_kiv_err jbox_get_patching_rect(t_object *box, t_rect *rect);
KIV_API t_kiv_err jbox_set_patching_rect(t_object *box, const t_rect *rect);
KIV_API t_kiv_err jbox_get_presentation_rect(t_object *box, t_rect *rect);
KIV_API t_kiv_err jbox_set_presentation_rect(t_object *box, const t_rect *rect);
KIV_API t_kiv_err jbox_set_rect(t_object *box, const t_rect *rect);
KIV_API t_kiv_err jbox_set_position(t_object *box, const t_pt *pt);
KIV_API t_kiv_err jbox_get_patching_position(t_object *box, t_pt *pt);
KIV_API t_kiv_err jbox_set_patching_position(t_object *box, const t_pt *pt);
KIV_API t_kiv_err jbox_get_presentation_position(t_object *box, t_pt *pt);
KIV_API t_kiv_err jbox_set_presentation_position(t_object *box, const t_pt *pt);
KIV_API t_kiv_err jbox_set_size(t_object *box, const t_size *size);
KIV_API t_kiv_err jbox_get_patching_size(t_object *box, t_size *size);
KIV_API t_kiv_err jbox_set_patching_size(t_object *box, const t_size *size);
KIV_API t_kiv_err jbox_get_presentation_size(t_object *box, t_size *size);
KIV_API t_kiv_err jbox_set_presentation_size(t_object *box, const t_size *size);
KIV_API t_symbol *jbox_get_kivclass(t_object *box);
KIV_API t_object *jbox_get_object(t_object *box);
KIV_API t_object *jbox_get_patcher(t_object *box);
KIV_API char jbox_get_hidden(t_object *box);
KIV_API t_kiv_err jbox_set_hidden(t_object *box, char hidden);
KIV_API t_symbol *jbox_get_fontname(t_object *box);
KIV_API t_kiv_err jbox_set_fontname(t_object *box, t_symbol *name);
KIV_API double jbox_get_fontsize(t_object *box);
KIV_API t_kiv_err jbox_set_fontsize(t_object *box, double size);
KIV_API t_kiv_err jbox_get_color(t_object *box, t_jrgba *color);
KIV_API t_kiv_err jbox_set_color(t_object *box, const t_jrgba *color);
KIV_API t_symbol *jbox_get_hint(t_object *box);
KIV_API t_object *jbox_get_nextobject(t_object *box);
KIV_API t_object *jbox_get_prevobject(t_object *box);
KIV_API t_symbol *jbox_get_varname(t_object *box);
KIV_API t_kiv_err jbox_set_varname(t_object *box, t_symbol *name);
KIV_API t_symbol *jbox_get_id(t_object *box);
KIV_API char jbox_get_canhilite(t_object *box);
KIV_API char jbox_get_background(t_object *box);
KIV_API t_kiv_err jbox_set_background(t_object *box, char background);
KIV_API char jbox_get_ignoreclick(t_object *box);
KIV_API t_kiv_err jbox_set_ignoreclick(t_object *box, char ignoreclick);
KIV_API char jbox_get_drawfirstin(t_object *box);
KIV_API char jbox_get_drawinlast(t_object *box);
KIV_API char jbox_get_outline(t_object *box);
KIV_API t_kiv_err jbox_set_outline(t_object *box, char outline);
KIV_API char jbox_get_growy(t_object *box);
KIV_API char jbox_get_growboth(t_object *box);
KIV_API char jbox_get_nogrow(t_object *box);
KIV_API char jbox_get_mousedragdelta(t_object *box);
KIV_API t_kiv_err jbox_set_mousedragdelta(t_object *box, char on);
KIV_API t_object *jbox_get_textfield(t_object *box);
KIV_API char jbox_get_presentation(t_object *box);

/* The hint (annotation) text; "" when the box has none, never null. The
   setters store a fresh copy. */
KIV_API const char *jbox_get_hintstring(t_object *box);
KIV_API void jbox_set_hintstring(t_object *box, const char *text);
KIV_API const char *jbox_get_annotation(t_object *box);
KIV_API void jbox_set_annotation(t_object *box, const char *text);
/* Obsolete: post an error and answer 0 (-1 when asked to turn it on). */
KIV_API char jbox_get_hinttrack(t_object *box);
KIV_API t_kiv_err jbox_set_hinttrack(t_object *box, char hinttrack);
/* 1 when the box answers "understands" for the selector with a nonzero long. */
KIV_API long jbox_get_understanding(t_object *box, t_symbol *selector);
KIV_API t_object *jbox_get_autocompletion(t_object *box);
/* Stores the name directly: no notification, no undo. */
KIV_API void jbox_set_prototypename(t_object *box, t_symbol *name);
KIV_API t_object *jbox_get_dragtarget(t_object *box, char flag);

KIV_EXTERN_C_END

#endif
