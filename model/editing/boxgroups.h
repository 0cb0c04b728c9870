// Box groups: boxes of one patcher tied together so that a view selects and
// moves them as one. A patcher keeps its groups, in creation order, in its
// object extension; documents keep them under "boxgroups" as lists of box
// ids. The on-screen outlines belong to the patcher view. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

typedef struct _jboxgroup {
    t_object ob;
    t_atom_long index;        // 1-based position in its patcher's list
    struct _linklist *boxes;  // references
    struct _linklist *components; // the views' outlines (references)
} t_jboxgroup;

KIV_API void jboxgroup_initclass(void);
KIV_API t_jboxgroup *jboxgroup_new(t_symbol *s, long count, t_atom *boxes);
KIV_API void jboxgroup_free(t_jboxgroup *x);
KIV_API t_kiv_err jboxgroup_getboxes(t_jboxgroup *x, long *count, t_atom **boxes);
KIV_API void jboxgroup_appendbox(t_jboxgroup *x, t_object *box);
// 1 when the group was left with one box or none and was freed.
KIV_API long jboxgroup_removebox(t_jboxgroup *x, t_object *box, t_object *view);
KIV_API void jpatcher_freegroup(t_object *patcher, t_jboxgroup *group);
// The boxes of the latest group holding the box; -1 when none.
KIV_API t_kiv_err jboxgroup_boxes_forbox(t_object *box, long *count, t_atom **boxes);
KIV_API t_kiv_err jboxgroup_boxes_forgroup(t_jboxgroup *x, long *count, t_atom **boxes);
KIV_API long jboxgroup_boxisgrouped(t_object *box);
// The patcher's groups, oldest first (the list stays the patcher's), or null.
KIV_API struct _linklist *jpatcher_getgrouplist(t_object *patcher);

// Shows every group of the view's patcher in a newly made view.
KIV_API void jboxgroup_attach_patcherview(t_object *view);
KIV_API t_kiv_err jboxgroup_newforpatcherview(t_object *view, t_object *patcher, long count, t_atom *boxes);
KIV_API t_kiv_err patcherview_creategroup_withboxes(t_object *view, t_object *patcher, long count, t_atom *boxes);
// When the boxes touch exactly one group, its boxes before removal; then the
// boxes leave every group, and groups left with one box are dissolved. 0.
KIV_API t_kiv_err patcherview_removefromgroup_withboxes(t_object *view, t_object *patcher, long count,
                                                        t_atom *boxes, long *outcount, t_atom **outboxes);
// When the boxes touch exactly one group, adds to it every given box not yet
// in it and reports those (a new array, or 0 and null); -1 when nothing was
// added, or no group or several are touched.
KIV_API t_kiv_err patcherview_appendtogroup_withboxes(t_object *view, t_object *patcher, long count,
                                                      t_atom *boxes, long *addedcount, t_atom **added);
// The groups holding the box, each with the box's place in it, as pairs of
// atoms (group, place) in a new array; and the putting of another box into
// those places (groups gone since are skipped). For a box made anew in the
// place of another.
KIV_API long jboxgroup_places_forbox(t_object *box, t_atom **places);
KIV_API void jboxgroup_restoreplaces(t_object *patcher, t_object *oldbox, t_object *newbox, long count,
                                     t_atom *places);
// The number of groups that removing the boxes would dissolve; with groups
// given, those groups are appended to that list (references, made when null).
KIV_API long patcherview_removalwoulddeletegroup(t_object *patcher, long count, t_atom *boxes,
                                                 struct _linklist **groups);
// The groups, latest first, holding at least one of the boxes: a new list
// (references) or null when none. The patcher is the view's, or the boxes'
// without a view.
KIV_API struct _linklist *patcherview_getgroupsforboxes(t_object *view, long count, t_atom *boxes);
// For each group from the latest, calls fn for each of the boxes in turn
// until it answers nonzero.
typedef long (*t_boxgroup_iterfn)(t_jboxgroup *group, t_object *box, t_object *view, void *data);
KIV_API void patcherview_iterategroupsforboxes(t_object *view, t_boxgroup_iterfn fn, void *data, long count,
                                               t_atom *boxes);

// "boxgroups": every group with boxes (all), or only the groups whose boxes
// all lie among the given ones (a copied selection).
KIV_API void jboxgroup_appendtodictionary(t_object *patcher, struct _dictionary *d);
KIV_API void patcherview_appendgroupstodictionary(t_object *patcher, struct _dictionary *d, long count,
                                                  t_atom *boxes);
// Makes the groups of a document's "boxgroups" (dictionaries with "boxes",
// or plain arrays of ids), ids passed through the paste's renames.
KIV_API void jboxgroup_restorefromdictionary(t_object *patcher, struct _dictionary *d);

// "componentnotify": a group's outline that is being destroyed leaves its list.
KIV_API void jboxgroup_componentnotify(t_jboxgroup *x, t_symbol *msg, void *component);

// The outlines of groups belong to the patcher view, which installs these at
// its start-up. Without them a group is only a model.
struct t_boxgroup_view_services {
    // Shows the group in the view (attached to it); init: a group just made,
    // whose outline starts selected.
    void (*show)(t_jboxgroup *group, t_object *view, long init);
    // What a view's or a box's notification (other than a box's "free")
    // means for the group's outlines.
    void (*notify)(t_jboxgroup *group, t_symbol *msg, t_object *sender, void *data);
    // Destroys every outline of a group that is being freed.
    void (*freecomponents)(t_jboxgroup *group);
};
KIV_API void boxgroup_view_services_set(const struct t_boxgroup_view_services *s);
// Numbers the patcher's groups by their place again and shows each in every
// view of the patcher.
KIV_API void jboxgroup_showall(t_object *patcher);

KIV_API void jboxgroup_beginlognewgroups(void);
KIV_API long jboxgroup_loggedgroupscount(void);
KIV_API t_kiv_err jboxgroup_boxes_forloggedgroup(long index, long *count, t_atom **boxes);
KIV_API void jboxgroup_endlognewgroups(void);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include <vector>
// The group's boxes, as object atoms, in the group's order.
inline std::vector<t_atom> jboxgroup_boxatoms(t_jboxgroup *group)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (jboxgroup_boxes_forgroup(group, &n, &av) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}
#endif
