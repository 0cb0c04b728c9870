// The patcher record, the class-wide state that patchers share and the set-up
// of the patcher class. Making and freeing a patcher live with patcher
// creation; this header fixes what a patcher holds and what its class offers.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _linklist;
struct _hashtab;
struct _dictionary;

// The font an old text format asked for, owned by the patcher.
typedef struct _jpatcher_legacyfont {
    t_symbol *name;   // empty until set
    int16_t number;   // -1: unset
    double size;      // 0
    t_atom_long word; // 0
} t_jpatcher_legacyfont;

// One patcher document: its boxes, cords, views and the settings that travel
// with it. Field order is fixed: other code reads fields at their offsets.
typedef struct _jpatcher {
    t_object ob;
    t_object *obex;
    struct _linklist *boxes; // back-most first
    struct _linklist *lines;
    struct _linklist *views;
    t_object *box; // the box holding a nested patcher, else null
    t_atom_long loadbang_serial;
    t_object *nextloadbang;
    t_rect defrect;
    t_symbol *title;
    t_symbol *name;
    t_symbol *filename;
    t_atom_long path; // read as a 16-bit path id
    t_atom_long nextboxid;
    t_jrgba locked_bgcolor;
    t_object *controller;
    t_object *redrawqelem;
    struct _hashtab *varnames;
    t_object *namechanges;
    struct _linklist *newobjlog;
    t_object *saved_P;
    t_object *saved_B;
    t_object *lastnewbox;
    t_jpatcher_legacyfont *legacyfont;
    t_atom_long cordcolor;
    t_atom_long hidenext;
    t_atom_long linecount;
    double offset[2];
    t_object *pendingvis;

    char freeing;
    char locked;
    char noedit;
    char abstraction;
    char cansave;
    char bglocked;
    char compiled;
    char freed;

    t_object *assoc;
    double gridsize[2];
    double scale[2];
    double inlettargetwidth;
    double inletscaleratio;
    double inletplacement;
    t_jrgba locked_iocolor;
    t_jrgba unlocked_iocolor;
    double drawinletheight;
    double drawinletoffset;
    double drawoutletheight;
    double drawoutletoffset;
    double drawcornersize;
    double drawborderthickness;
    t_jrgba drawbordercolor;
    t_jrgba drawfillcolor;
    int32_t boxanimatetime;
    char presentation;
    char window_flag1; // the two set by the old "window" message
    char window_flag2;
    char enablehscroll;
    char enablevscroll;
    char openinpresentation;
    char toolbarvisible;
    t_symbol *toolbarid;
    t_symbol *fontname;
    double fontsize;
    int32_t fontface;
    t_symbol *globalpatchername;
    t_symbol *patcherid;
    t_object *collective;
    struct _linklist *pvars;
    t_symbol *defaultfocusbox;
    t_jrgba editing_bgcolor;
    t_jrgba default_plcolor;

    char editedabstraction;
    char gridonopen;
    char gridsnaponopen;
    char importing;
    char foreignformat;
    char visited;
    char save_frozen_text;
    char bulkupdate;
    char outletsdisabled;

    double inletinset;
    t_jrgba default_sigplcolor;
    t_jrgba default_matrixplcolor;
    t_symbol *oldformatfilename;
    t_object *obtrusiveerrors;
    t_object *savetarget;
    t_rect openrect;
    struct _linklist *boxlisteners;
    t_atom_long fileversion;
    t_atom_long tempmark;
    t_object *dspchain;
    t_object *depcache;
    t_object *deplist;
    double zoomfactor;
    double devicewidth;
    double deviceheight;
    t_object *filewatcher;
    t_object *cleanserial;
    t_symbol *classnamespace;
    struct _linklist *tabs;
    char showrootpatcherontab;
    t_object *tabimpl;
    t_object *mixerownerqelem;

    char lockededit;
    char statusbarvisible;
    char filledcords;

    double cordcontrast;
    double cordcurveheight;
    double cordstrokewidth;
    double cordoutlinewidth;
    t_object *project;
    char projectembedded;
    char showcpuusage;
    t_symbol *description;
    t_symbol *digest;
    t_symbol *tags;
    t_object *saver;
    int16_t savepath;

    char ishelpfile;
    char constructing;
    char newviewdisabled;
    char workspacedisabled;

    struct _dictionary *snippetinfo;
    t_object *style;
    struct _linklist *toolbarexclusions;
    struct _linklist *toolbarinclusions;

    // The style colour block; bgcolor and bgfillcolor share one field.
    t_jrgba color;
    t_jrgba bgcolor;
    t_jrgba elementcolor;
    t_jrgba selectioncolor;
    t_jrgba textcolor;
    t_jrgba textcolor_inverse;
    t_jrgba accentcolor;
    t_jrgba clearcolor;
    t_jrgba stripecolor;
    t_jrgba patchlinecolor;
    char textjustification;

    char isolateaudio;
    char lefttoolbarpinned;
    char toptoolbarpinned;
    char righttoolbarpinned;
    char bottomtoolbarpinned;
    char toolbars_unpinned_last_save;
    char tallnewobj;

    t_symbol *subpatcher_template;
    char dragprobe;
    char objectsnaponopen;
    struct _hashtab *boxids;
    t_jrgba default_multichannelplcolor;
    t_object *styleoverride;
    char helpsidebarclosed;
    char assistshowspatchername;
    t_symbol *boxidprefix;
    char enabletransparentbgwithtitlebar;
    char boxids_partial; /* boxids may lack a box: a miss walks the boxes */
} t_jpatcher;

// ---------------------------------------------------------------- class-wide state

// Set by jpatcher_initclass.
extern KIV_API t_kivclass *s_jpatcher_class;
// Patcher id -> patcher; entries never own their patcher.
extern KIV_API struct _hashtab *s_patcherid_to_patcher;
// Global patcher name -> patcher, registered in nobox as "__pattr_marker_tab";
// null once the quit task has run.
extern KIV_API struct _hashtab *g_globalpatchernames;
extern KIV_API t_atom_long s_jpatcher_instances;
extern KIV_API t_atom_long s_jpatcher_bytecount;
extern KIV_API long g_dont_show_subpatchers;
// The colour of placeholder boxes, shared by every patcher.
extern KIV_API t_jrgba s_jpatcher_boguscolor;

// ---------------------------------------------------------------- class set-up

// Sets up the patcher class and its companions once; later calls do nothing.
KIV_API void jpatcher_initclass(void);
// Empties and discards the global patcher-name table (its patchers are not
// freed); globalpatchername and destruction leave the table alone after.
KIV_API void jpatcher_quittask(void);
// The attribute names in the order the class declares them, in a new array
// that the caller frees with sysmem_freeptr. 0, or -1 before the set-up.
KIV_API t_kiv_err jpatcher_getattrorder(long *count, t_symbol ***names);

// Counts a patcher made (delta 1) or freed (delta -1) of the given size;
// bytes are counted only while debug statistics are on. Both counts are
// published as the debug values "jpatcher_instances" and "jpatcher_bytecount".
KIV_API void jpatcher_countinstance(long delta, t_atom_long bytes);

// ---------------------------------------------------------------- patcher ids

// The next patcher id ("pat-1", "pat-2" ...); ids are never reused.
KIV_API t_symbol *jpatcher_nextpatcherid(void);
// Enters the patcher under its id (the table never frees it), and removes it.
KIV_API void jpatcher_registerpatcherid(t_jpatcher *x);
KIV_API void jpatcher_unregisterpatcherid(t_jpatcher *x);
KIV_API t_jpatcher *jpatcher_frompatcherid(t_symbol *id);

// ---------------------------------------------------------------- the record

// Gives a freshly allocated record its lists, tables and initial values,
// before its dictionary is read. enclosing: the patcher it is built in, or null.
KIV_API void jpatcher_initfields(t_jpatcher *x, t_jpatcher *enclosing);
// Frees what jpatcher_initfields and the attributes made: lists, tables,
// the redraw element, the tab implementation, the snippet info, the legacy
// font record and the collective's reference; the patcher leaves the id and
// global-name tables.
KIV_API void jpatcher_freefields(t_jpatcher *x);

// Creation and destruction, given to the class (built with patcher creation).
KIV_API void *jpatcher_new(t_symbol *s, long argc, t_atom *argv);
// A new untitled patcher, shown: the default template of "box", else an
// empty patcher; named, unlocked and sent loadbang. Null on failure.
KIV_API t_object *jpatcher_newdefault(void);
KIV_API void jpatcher_free(t_jpatcher *x);

KIV_EXTERN_C_END
