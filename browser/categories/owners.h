// The owner classes of the browser's categories, registered in the order
// of the categories by browsercategories_initclass, and what their option
// controls and results share.
#pragma once

#include "kiv.h"
#include "kiv_linklist.h"

#include <initializer_list>
#include <string>
#include <utility>

void objects_categoryowner_initclass(void);
void media_categoryowners_initclass(void);
void audio_categoryowner_initclass(void);
void snippet_categoryowner_initclass(void);
void collections_categoryowner_initclass(void);
void operator_categoryowners_initclass(void);
void module_categoryowners_initclass(void);

// The switch an owner puts into the browser's panel: a one-item radio
// group at (x, y, 24, height) and its comment at (commentx, y, 115,
// height), both coloured as the toolbar's switched-off items; made on the
// first call (the owner attaches to the radio group), set to value on every
// call.
struct t_ownerswitch {
    t_object *radio = nullptr;
    t_object *comment = nullptr;
};
void categoryowner_layoutswitch(t_object *owner, t_ownerswitch &sw, t_object *panel, double x, double y,
                                double commentx, double height, const char *text, long value);
// The radio group's value, or -1 when the sender is not the switch's.
long categoryowner_switchvalue(const t_ownerswitch &sw, void *sender);
void categoryowner_closeswitch(t_object *owner, t_ownerswitch &sw);
// A file name without its last extension.
std::string categoryowner_displayname(const char *filename);
// A tab or option dictionary with one symbol entry.
t_dictionary *categoryowner_entry(const char *key, const char *value);

// The tabs of an owner whose tabs are the collections that hold its files:
// one list of collection names per base pass that gathers them, the
// finalized, closed and teardown-pending flags, and what the messages do
// with them.
struct t_collectiontabs {
    t_linklist *lists[2] = {nullptr, nullptr};
    long count = 0;
    char finalized = 0, closed = 0, teardownpending = 0;
};
void collectiontabs_init(t_collectiontabs &t, long lists);
void collectiontabs_free(t_collectiontabs &t);
// Gathers the collections holding the file into list i.
void collectiontabs_gather(t_collectiontabs &t, long i, const char *filename);
void collectiontabs_finalize(t_collectiontabs &t);
// "All" and one tab per name of the list; the extra of tab (tab 0: empty).
t_dictionary *collectiontabs_tabs(t_linklist *list);
t_dictionary *collectiontabs_extra(t_linklist *list, long tab);
// A collection change: a closed owner tears down at once, an open one when
// it closes. Nonzero when the notification was one.
long collectiontabs_notify(t_object *owner, t_collectiontabs &t, t_symbol *msg, void *sender, void *data);
void collectiontabs_close(t_collectiontabs &t);
// Whether the extra's tab (a collection) leaves the file out.
bool categoryowner_outsidetab(t_dictionary *extra, const char *filename);
// "<b>file</b> " and, when the result's metadata has a path, "<br />" and
// the path; valid until the next call.
char *categoryowner_pathdetails(t_dictionary *result);
// The results view class kept in the simple preferences under key.
t_symbol *categoryowner_rememberedview(const char *key);
void categoryowner_rememberview(const char *key, t_symbol *view);

// The attributes every owner has, at the start of its structure.
struct t_ownerhead {
    t_object ob;
    t_atom_long rowheight;
    t_atom_long detailsheight;
    t_symbol *label;
    t_symbol *description;
    t_symbol *omnistring;
    t_symbol *prefix;            // not an attribute of the object owner
    t_symbol *results_classname; // nor this
    t_symbol *kind;
    char multiselect;
};
// Without "detailsheight" the browser's own height of the details applies.
enum { OWNER_NO_VIEW_ATTRIBUTES = 1, OWNER_NO_DETAILSHEIGHT = 2 };
// A new owner class with the head's attributes and the messages (all
// A_CANT), registered in nobox.
t_kivclass *categoryowner_class_new(const char *name, long size, method freefn,
                                    std::initializer_list<std::pair<method, const char *>> messages,
                                    long flags = 0);
void categoryowner_head_init(t_ownerhead *x, const char *label, const char *description,
                             const char *omnistring, const char *kind, long rowheight, long detailsheight,
                             char multiselect);

// The video owner's previews and posters (video_preview.cpp): the clip
// viewer made on the first customize of a grid, the grid's images (the
// preview frame for the previewed cell, else the file's poster), playing
// and pausing, the video layer's read reports, and closing.
struct t_videopreview;
t_videopreview *videopreview_new(t_object *owner);
void videopreview_free(t_videopreview *p);
void videopreview_customize(t_videopreview *p, t_object *grid);
t_jsurface *videopreview_supplyimage(t_videopreview *p, long index, const char *file, short path);
void videopreview_play(t_videopreview *p, t_object *grid, long index, const char *file, long play);
void videopreview_dimensions(t_videopreview *p);
// True when the notification was the video layer's.
bool videopreview_notify(t_videopreview *p, t_symbol *msg, void *sender, void *data);
void videopreview_close(t_videopreview *p);
