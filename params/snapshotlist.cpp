// The snapshot list of a client. Each snapshot sits in a container that
// carries a unique ID, so that a container is recognised across moves; a
// patcher's snapshot payload is the value dictionary of its parameter hub.

#include "params/snapshotlist.h"

#include "params/param_hub.h"
#include "params/snapshot.h"

#include "kernel/seams/seam_table.h"
#include "model/editing/snapshot_edits.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"

#include "projects/projects_seams.h"

#include "kiv_db.h"
#include "kiv_dictfiles.h"
#include "kiv_fileusage.h"
#include "kiv_parameter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// The file database lives in the browser library, which the parameter
// suites do not link.
#pragma weak kivdb_search
#pragma weak kivdb_getlistener
#pragma weak fileusage_addfile
// The projects' seam is filled where the projects are linked.
void projects_params_services_set(const t_projects_params_services *s) __attribute__((weak));

// Keeps an ordered list of snapshots for one client object, with a current position, and takes,
// restores, edits, saves and finds them. Messages and attributes added to the client, and the
// services installed for patchers, reach the list through snapshotlist_get. Payloads are made and
// applied by the client's own methods or, for a patcher, through its parameter hub. Edits go
// through an undo controller when one applies, otherwise through helpers that find a container by
// its ID and store clones. Snapshot files join in a separate discovery run. snapshotlist_init has
// to run before patchers can get lists.
struct _snapshotlist {
    t_object ob;
    t_object *client;
    // A pointer, because object_alloc runs no C++ constructors: snapshotlist_setup creates the
    // vector and list_free deletes it after freeing the containers it holds.
    std::vector<t_dictionary *> *containers; // owned containers: "ID" and "snapshot"
    // Starts at -1 for no current snapshot. The setters store what they are given, so readers test
    // it with in_range before they index with it.
    long current;
    // The payload types the client accepts. The word "list" is left out here, since fits passes
    // the permission for lists as a separate flag.
    std::vector<t_symbol *> *types;
    // 1 while the client's state counts as matching a snapshot, 0 once something in it has
    // changed. It is also visible as the client's "snapshotvalid" attribute.
    char valid;
    char autosave;
    // Set for the length of snapshotlist_restore. It refuses a nested restore and keeps the value
    // changes of the restore from devalidating the patcher's snapshot.
    char restoring;
    // Set while a discovery run rebuilds the list. It blocks a second run and silences announce,
    // so listeners are not told about a half-updated list.
    char busy;
    char files_current; // discovery has run since the last invalidation
    // Delays the invalidation after database updates, so that a burst of them costs one tick.
    t_clock *invalidation;
    // Null when the browser library is absent or after the listener has sent "free". Otherwise the
    // list is attached to it and must detach before it goes.
    t_object *dblistener;
    // Says whether momentary may still be handed out. It is cleared by a value change, a discovery
    // run and a new origin, while the dictionary itself stays until it is replaced.
    char momentary_valid;
    t_dictionary *momentary; // the cached snapshot of the client's present state
};

namespace
{

// Created by the first snapshotlist_setup and shared by the lists that follow.
t_kivclass *s_class = nullptr;

// Symbols are interned, so equal strings give the same pointer. The comparisons with == throughout
// this code depend on that.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Turns a function of any signature into the generic method type. The compiler no longer checks
// the arguments after this, so whoever sends the message has to pass exactly what the function
// declares.
template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The client's entries go with the list, however it is freed (the patcher
// model frees it by its "jpatcher_snaphotlist" entry).
void forget_client_entries(t_snapshotlist *x)
{
    // An entry is removed if it still points at this list. One that has since come to hold another
    // object stays untouched.
    for (const char *key : {"snapshotlist", "jpatcher_snaphotlist"}) {
        t_object *kept = nullptr;
        if (x->client && object_obex_lookup(x->client, gensym(key), &kept) == 0 && kept == &x->ob)
            object_obex_chuck(x->client, gensym(key));
    }
}

// The free method of the class. The client's entries go first, so that a lookup during the rest of
// the teardown cannot return a list whose containers are already gone.
void list_free(t_snapshotlist *x)
{
    forget_client_entries(x);
    if (x->containers) {
        for (t_dictionary *c : *x->containers)
            object_free(c);
        delete x->containers;
    }
    delete x->types;
    if (x->momentary)
        object_free(x->momentary);
    // Without the detach the listener would go on notifying a freed object.
    if (x->dblistener)
        object_detach_byptr(&x->ob, x->dblistener);
    if (x->invalidation)
        object_free(x->invalidation);
}

long count(t_snapshotlist *x)
{
    return long(x->containers->size());
}

// The test that guards indexing into containers. It turns away -1, the mark for no position, and
// any position in an empty list.
bool in_range(t_snapshotlist *x, long pos)
{
    return pos >= 0 && pos < count(x);
}

// Returns the dictionary inside the container, not a copy. It belongs to the container and dies
// with it, so it must not be freed or kept across a removal.
t_dictionary *snapshot_of(t_dictionary *container)
{
    t_object *o = nullptr;
    if (container && dictionary_getdictionary(container, sym("snapshot"), &o) == 0 && o)
        return reinterpret_cast<t_dictionary *>(o);
    return nullptr;
}

// A new container holding a clone of the snapshot.
t_dictionary *container_for(t_dictionary *snapshot)
{
    t_dictionary *c = dictionary_new();
    if (!c)
        return nullptr;
    // The ID is new on each call, even for the same snapshot. Wrapping a snapshot again therefore
    // gives a container that the old ID no longer finds.
    dictionary_appendsym(c, sym("ID"), symbol_unique());
    // The container owns the clone. The caller keeps its own snapshot and still has to free it.
    dictionary_appenddictionary(c, sym("snapshot"), reinterpret_cast<t_object *>(dictionary_clone(snapshot)));
    return c;
}

// The notification is sent in the client's name, so whoever is attached to the client hears of
// changes to the list without knowing the list object.
void announce(t_snapshotlist *x)
{
    if (!x->busy)
        object_notify(x->client, sym("snapshotlistchanged"), nullptr);
}

bool is_patcher(t_object *client)
{
    return object_classname(client) == sym("jpatcher");
}

t_object *hub_of(t_object *patcher)
{
    return parameter_get_hub_for_patcher(patcher, 1);
}

// ---------------------------------------------------------------- the client's duties

// ---------------------------------------------------------------- a patcher's duties

// Nothing in the program gathers a hub after its patcher has loaded, so a
// snapshot gathers it first: what it takes and restores is the patcher's
// parameters as they are now.
t_object *gathered_hub(t_object *patcher)
{
    t_object *hub = hub_of(patcher);
    if (hub) {
        object_method(hub, sym("gather"), nullptr);
        object_method(hub, sym("swap"));
    }
    return hub;
}

// A patcher can be snapshotted when its hub, gathered afresh, reports parameters. The question
// therefore has a side effect: it gathers the hub.
bool patcher_cansnapshot(t_object *patcher)
{
    t_object *hub = gathered_hub(patcher);
    return hub && object_method(hub, sym("hasparameters")) != nullptr;
}

// Gives the empty symbol in place of null, so callers can read the name's characters without a
// test.
t_symbol *client_name(t_object *client)
{
    t_symbol *n = object_attr_getsym(client, sym("name"));
    return n ? n : sym("");
}

// The payload of a patcher: its hub's value dictionary; owned by the caller.
t_dictionary *patcher_payload(t_object *patcher, t_symbol **type, t_symbol **subtype, t_symbol **origin)
{
    *type = sym("patcher");
    *subtype = sym("Undefined");
    *origin = client_name(patcher);
    t_dictionary *values = dictionary_new();
    t_dictionary *p = dictionary_new();
    // Either allocation may have failed alone, so both are tested before what was created is
    // freed.
    if (!values || !p) {
        if (values)
            object_free(values);
        if (p)
            object_free(p);
        return nullptr;
    }
    object_method(gathered_hub(patcher), sym("getvaluedictionary"), values);
    // The values now belong to p. Freeing p frees them too, and they must not be freed separately.
    dictionary_appenddictionary(p, sym("valuedictionary"), reinterpret_cast<t_object *>(values));
    return p;
}

// Each child snapshot goes to the object of the box its box path names in
// the patcher; a path that names no box is passed over.
void apply_children(t_object *patcher, t_dictionary *payload)
{
    t_object *children = nullptr;
    if (dictionary_getdictionary(payload, sym("childsnapshots"), &children) != 0 || !children)
        return;
    auto *cd = reinterpret_cast<t_dictionary *>(children);
    long n = 0;
    t_symbol **keys = nullptr;
    // Nothing has been handed out when the keys cannot be read, so there is nothing to release on
    // this return.
    if (dictionary_getkeys(cd, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; ++i) {
        t_object *child = nullptr;
        t_symbol *path = nullptr;
        // A child needs to be a dictionary with a "boxpath" symbol. One that is not is skipped and
        // the remaining children are still applied.
        if (dictionary_getdictionary(cd, keys[i], &child) != 0 || !child ||
            dictionary_getsym(reinterpret_cast<t_dictionary *>(child), sym("boxpath"), &path) != 0 || !path)
            continue;
        t_object *box = jpatcher_resolvebox_boxpath(patcher, path);
        t_object *o = box ? jbox_get_object(box) : nullptr;
        // The object is asked first whether it knows the message, since a box path may lead to an
        // object that has no snapshots.
        if (o && zgetfn(o, sym("applysnapshot")))
            object_method(o, sym("applysnapshot"), child);
    }
    if (keys)
        dictionary_freekeys(cd, n, keys);
}

// A restore without a payload still tells the patcher and its boxes that
// it happened.
void patcher_apply(t_object *patcher, t_dictionary *payload)
{
    // Children are applied before the patcher's own value dictionary. Where both set the same
    // parameter, the patcher's value comes last and stays.
    t_object *values = nullptr;
    if (payload)
        apply_children(patcher, payload);
    if (payload && dictionary_getdictionary(payload, sym("valuedictionary"), &values) == 0 && values) {
        t_object *hub = gathered_hub(patcher);
        object_method(hub, sym("setvaluedictionary"), values);
        // The hub tells its value changes once per pass; told later, the
        // restore's own would mark the snapshot it restored as changed.
        param_hub_flush_valuechanged(hub);
    }
    jpatcher_aftersnapshotrestore(patcher);
}

// The client's own "cansnapshot" method decides when it has one. Otherwise just a patcher
// qualifies, and any other object is refused.
bool can_snapshot(t_snapshotlist *x)
{
    if (zgetfn(x->client, sym("cansnapshot")))
        return object_method(x->client, sym("cansnapshot")) != nullptr;
    return is_patcher(x->client) && patcher_cansnapshot(x->client);
}

// Tries the client's "snapshotname" method, then its "name" attribute, then the fixed word
// "Snapshot". A client with an empty name therefore still gets a usable snapshot name.
t_symbol *default_name(t_snapshotlist *x)
{
    if (zgetfn(x->client, sym("snapshotname")))
        if (auto *s = static_cast<t_symbol *>(object_method(x->client, sym("snapshotname"))))
            return s;
    t_symbol *n = object_attr_getsym(x->client, sym("name"));
    return n && n->name[0] ? n : sym("Snapshot");
}

// A new payload owned by the caller, with its type, subtype and origin.
t_dictionary *make_payload(t_snapshotlist *x, t_symbol **type, t_symbol **subtype, t_symbol **origin)
{
    if (zgetfn(x->client, sym("createsnapshotpayload"))) {
        *type = sym("patcher");
        *subtype = sym("Undefined");
        *origin = client_name(x->client);
        t_dictionary *p = nullptr;
        object_method(x->client, sym("createsnapshotpayload"), type, subtype, origin, &p);
        // Null when the client supplied nothing, and callers give up in that case. A payload that
        // is returned is the caller's to free.
        return p;
    }
    return is_patcher(x->client) ? patcher_payload(x->client, type, subtype, origin) : nullptr;
}

// Counterpart of make_payload with the same choice: the client's own method first, then the
// patcher's hub. The payload remains the caller's.
void apply_payload(t_snapshotlist *x, t_dictionary *payload)
{
    if (zgetfn(x->client, sym("applysnapshotpayload")))
        object_method(x->client, sym("applysnapshotpayload"), payload);
    else if (is_patcher(x->client))
        patcher_apply(x->client, payload);
}

// ---------------------------------------------------------------- containers

t_symbol *container_id(t_dictionary *c)
{
    t_symbol *id = nullptr;
    if (c && dictionary_getsym(c, sym("ID"), &id) == 0 && id)
        return id;
    // A missing container or ID gives the empty symbol rather than null, so comparing IDs needs no
    // null test.
    return sym("");
}

// IDs are stable while positions shift with each insertion, removal or move, so the edit helpers
// take an ID and look up the position at the moment of use.
long position_of(t_snapshotlist *x, t_symbol *id)
{
    for (long i = 0; i < count(x); ++i)
        if (container_id((*x->containers)[size_t(i)]) == id)
            return i;
    return -1;
}

// A clone of the container enters the list at the position (held to the end).
void insert_clone(t_snapshotlist *x, t_dictionary *c, long pos)
{
    // The list stores its own clone, ID included, so the caller must still free c. A failed clone
    // leaves the list as it was.
    t_dictionary *clone = c ? dictionary_clone(c) : nullptr;
    if (!clone)
        return;
    // With three containers, position -1 and position 7 both become 3, which appends. Position 3
    // itself is valid, as it is the place after the last one.
    if (pos < 0 || pos > count(x))
        pos = count(x);
    x->containers->insert(x->containers->begin() + pos, clone);
}

void replace_clone(t_snapshotlist *x, t_symbol *id, t_dictionary *c)
{
    const long pos = position_of(x, id);
    // The clone is made before the old container is freed, so a failed clone costs nothing and c
    // may even be the container being replaced.
    t_dictionary *clone = pos >= 0 && c ? dictionary_clone(c) : nullptr;
    if (!clone)
        return;
    object_free((*x->containers)[size_t(pos)]);
    (*x->containers)[size_t(pos)] = clone;
}

// Removes the container; the current position follows the container that
// was current, and becomes 0 when that was the removed one.
void remove_container(t_snapshotlist *x, long pos)
{
    // Remembered by pointer, because positions shift when the container is erased. With containers
    // A, B, C and current 2, removing position 0 finds C again at 1.
    t_dictionary *cur = in_range(x, x->current) ? (*x->containers)[size_t(x->current)] : nullptr;
    t_dictionary *c = (*x->containers)[size_t(pos)];
    x->containers->erase(x->containers->begin() + pos);
    // When the last container goes, current is left at 0 in an empty list, which in_range rejects.
    x->current = 0;
    for (long i = 0; cur && cur != c && i < count(x); ++i)
        if ((*x->containers)[size_t(i)] == cur)
            x->current = i;
    // Freed after the search, which still compares pointers with c. The caller must already have
    // checked that pos is in range.
    object_free(c);
}

// Deletes the snapshot's file as well when the snapshot is not embedded. Code that wants to drop
// the entry and leave the file alone, as the discovery clean-up does, calls remove_container
// instead.
void delete_by_id(t_snapshotlist *x, t_symbol *id)
{
    const long pos = position_of(x, id);
    if (pos < 0)
        return;
    // The file has to be dealt with first, since remove_container frees the snapshot dictionary
    // that s points into.
    t_dictionary *s = snapshot_of((*x->containers)[size_t(pos)]);
    if (s && !snapshot_getembed(s))
        snapshot_deletefile(s);
    remove_container(x, pos);
    announce(x);
}

// The target counts in the list without the moved container. Moving A in A, B, C to 2 first leaves
// B, C and then inserts at 2, giving B, C, A; a target of 3 is lowered to 2 and gives the same.
void move_by_id(t_snapshotlist *x, t_symbol *id, long to)
{
    const long from = position_of(x, id);
    if (from < 0)
        return;
    t_dictionary *cur = in_range(x, x->current) ? (*x->containers)[size_t(x->current)] : nullptr;
    t_dictionary *c = (*x->containers)[size_t(from)];
    x->containers->erase(x->containers->begin() + from);
    if (to < 0)
        to = 0;
    if (to > count(x))
        to = count(x);
    x->containers->insert(x->containers->begin() + to, c);
    // The current mark follows its container by pointer, whether that one was moved or merely
    // pushed aside.
    if (cur)
        for (long i = 0; i < count(x); ++i)
            if ((*x->containers)[size_t(i)] == cur)
                x->current = i;
    announce(x);
}

// The editing controller that records this request, or none: only requests
// made inside a user-interface context opened for the client (as the
// sidebar and the toolbar's menu do) are undoable.
t_jpatchercontroller *undo_controller(t_snapshotlist *x)
{
    // Walks outwards through the nested event contexts until one matches. The context must name
    // this very client, so one opened for another object does not make the request undoable.
    bool ui = false;
    for (t_eventcontext *e = eventcontext_get(); e && !ui; e = e->previous)
        ui = e->kind == EVENTCONTEXT_CLASS_UI && e->variant == 772 && e->object == x->client;
    if (!ui)
        return nullptr;
    // A patcher is its own undo owner. For another client the patcher is looked up under "#P", and
    // without one the edit is made directly.
    t_object *patcher = is_patcher(x->client) ? x->client : nullptr;
    if (!patcher)
        object_obex_lookup(x->client, sym("#P"), &patcher);
    return patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
}

// ---------------------------------------------------------------- filling

// From a snapshot dictionary: a list replaces the list, a single snapshot
// with a payload goes to the target (appended when the target is negative
// or beyond the end). The position that resulted, or -1.
long fill_from(t_snapshotlist *x, t_snapshotreader *r, long target)
{
    t_dictionary *list = nullptr;
    // The reader hands over the list dictionary, which is freed below once its entries have been
    // cloned into containers.
    if (snapshotreader_gettype(r) == sym("list") && snapshotreader_getlist(r, &list) == 0 && list) {
        for (t_dictionary *c : *x->containers)
            object_free(c);
        x->containers->clear();
        t_object *entries = nullptr;
        if (dictionary_getatomarray(list, sym("entries"), &entries) == 0 && entries) {
            long n = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray *>(entries), &n, &av);
            for (long i = 0; i < n; ++i) {
                auto *o = static_cast<t_object *>(atom_getobj(av + i));
                // Entries that are not dictionaries are skipped, so positions in the new list can
                // be lower than in the saved one.
                if (atom_gettype(av + i) == A_OBJ && o && object_classname(o) == sym("dictionary"))
                    if (t_dictionary *c = container_for(reinterpret_cast<t_dictionary *>(o)))
                        x->containers->push_back(c);
            }
        }
        t_atom_long cur = 0;
        dictionary_getlong(list, sym("current_snapshot"), &cur);
        object_free(list);
        announce(x);
        // current itself is not set here. The caller decides whether to store the result, and a
        // saved position outside the rebuilt list comes back as -1.
        return in_range(x, long(cur)) ? long(cur) : -1;
    }
    // A snapshot is worth taking in if it carries a payload or at least names a file by its ID.
    // One with neither is refused before the list changes.
    if (!snapshotreader_haspayload(r) && !snapshotreader_getfileid(r)->name[0])
        return -1;
    t_dictionary *whole = nullptr;
    if (snapshotreader_getsnapshot(r, &whole) || !whole)
        return -1;
    t_dictionary *c = container_for(whole);
    // The container holds a clone, so the snapshot read from the reader is released on success and
    // failure alike.
    object_free(whole);
    if (!c)
        return -1;
    long result = target;
    // With two containers, target 1 replaces the second, while target 2 or -1 appends and returns
    // 2.
    if (target < 0 || target >= count(x)) {
        result = count(x);
        x->containers->push_back(c);
    } else {
        object_free((*x->containers)[size_t(target)]);
        (*x->containers)[size_t(target)] = c;
    }
    announce(x);
    return result;
}

// Checks the reader's type against the types given at setup. listflag says whether a whole list is
// acceptable too: loading and importing pass 1, restoring one position passes 0.
bool fits(t_snapshotlist *x, t_snapshotreader *r, long listflag)
{
    return snapshotreader_fitstype(r, long(x->types->size()), x->types->data(), listflag) != 0;
}

void set_valid(t_snapshotlist *x, char v)
{
    // Setting the attribute reaches a_snapshotvalid_set, which stores the flag and notifies. When
    // that worked there is nothing left to do, and the lines below serve a client whose attribute
    // could not be set.
    if (object_attr_setchar(x->client, sym("snapshotvalid"), v) == 0 && x->valid == v)
        return;
    x->valid = v;
    object_notify(x->client, sym("snapshotvalid"), nullptr);
}

void list_messages(t_kivclass *c);
void client_messages(t_object *client);

// ---------------------------------------------------------------- file snapshot discovery

const char *const k_duplicate = "##DUPLICATEXXDETECTOR##";

// What the client wants its snapshot files to match. A member left null or empty places no
// condition on the search.
struct SearchData {
    t_symbol *name = nullptr, *origin = nullptr, *type = nullptr, *subtype = nullptr;
};

SearchData search_data(t_snapshotlist *x)
{
    SearchData d;
    // A client with its own "getsearchdata" method fills in what it likes. The members start as
    // null, so it may leave any of them alone.
    if (zgetfn(x->client, sym("getsearchdata"))) {
        object_method(x->client, sym("getsearchdata"), &d.name, &d.origin, &d.type, &d.subtype);
    } else if (is_patcher(x->client)) {
        d.origin = client_name(x->client);
        d.type = sym("patcher");
    }
    return d;
}

bool given(t_symbol *s)
{
    return s && s->name[0];
}

// Compares just the data the client gave. A client giving origin "synth" and type "patcher"
// accepts any name and subtype, but a snapshot of origin "bass" gives 0.
long clientfitssnapshot(t_snapshotlist *x, t_dictionary *snapshot)
{
    const SearchData d = search_data(x);
    if (given(d.origin) && d.origin != snapshot_getorigin(snapshot))
        return 0;
    if (given(d.type) && d.type != snapshot_gettype(snapshot))
        return 0;
    if (given(d.name) && d.name != snapshot_getname(snapshot))
        return 0;
    if (given(d.subtype) && d.subtype != snapshot_getsubtype(snapshot))
        return 0;
    return 1;
}

// Keys: the file ids of the snapshots held; values: a name the database
// reported, the duplicate marker, or nothing.
using FileIds = std::unordered_map<t_symbol *, t_symbol *>;

t_symbol *dict_sym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    return d && dictionary_getsym(d, sym(key), &s) == 0 && s ? s : sym("");
}

// Handles one snapshot reported by the database. One that the list holds already merely has its
// name recorded, and an unknown one gets a new container that refers to the file and carries no
// payload. pos is its place in a file that holds a list, or -1 for a file that holds one snapshot.
void addfilesnapshot(t_snapshotlist *x, FileIds &ids, t_symbol *filename, t_symbol *folder, long pos,
                     t_dictionary *meta)
{
    t_symbol *id = dict_sym(meta, "snapshotfileid");
    // Without a file ID a snapshot could not be recognised in the next run and would be added
    // again, so it is ignored.
    if (!id->name[0])
        return;
    t_symbol *name = dict_sym(meta, "name");
    if (ids.count(id)) {
        // The name is kept as the value, which tells clean_up_snapshotlist that the database still
        // reports this snapshot and under what name.
        ids[id] = name;
        return;
    }
    t_snapshotwriter *w = snapshotwriter_new(name, dict_sym(meta, "origin"), dict_sym(meta, "type")->name,
                                             dict_sym(meta, "subtype")->name, 0);
    if (!w)
        return;
    snapshotwriter_addfileref(w, filename, folder, pos);
    t_dictionary *built = nullptr;
    snapshotwriter_buildtodictionary(w, &built);
    object_free(w);
    if (!built)
        return;
    if (t_dictionary *c = container_for(built)) {
        x->containers->push_back(c);
        // The key is read back from the snapshot that was built, because the clean-up looks up by
        // that same value.
        ids[snapshot_getfileid(snapshot_of(c))] = name;
    }
    object_free(built);
}

// Goes through the list once and uses ids both for what the database reported and for what has
// been seen. The first holder of a file ID may stay and turns the value into the duplicate marker;
// a later holder that is not embedded is then removed.
void clean_up_snapshotlist(t_snapshotlist *x, FileIds &ids)
{
    t_symbol *duplicate = sym(k_duplicate);
    // The loop has no step of its own: after a removal the next container has moved to i, and
    // advancing would skip it.
    for (long i = 0; i < count(x);) {
        t_dictionary *s = snapshot_of((*x->containers)[size_t(i)]);
        t_symbol *id = s ? snapshot_getfileid(s) : nullptr;
        // A snapshot without a file ID has nothing to do with files and always stays.
        if (!id || !id->name[0]) {
            ++i;
            continue;
        }
        t_symbol *&value = ids[id];
        const bool embedded = snapshot_getembed(s) != 0;
        if (value == duplicate) {
            // An embedded snapshot carries its own data, so it stays even when another one has the
            // same file ID.
            if (embedded) {
                ++i;
            } else {
                remove_container(x, i);
            }
            continue;
        }
        if (value && value->name[0]) {
            // The database reported it, so the entry takes over the reported name, which may have
            // changed on disk, and needs no check of the file.
            snapshot_setname(s, value);
        } else if (!embedded && (!snapshot_fileexists(s) || !clientfitssnapshot(x, s))) {
            remove_container(x, i);
            continue;
        }
        // Reached by a container that stays. From here on another one with this file ID counts as
        // a duplicate.
        value = duplicate;
        ++i;
    }
    for (auto &kv : ids)
        kv.second = nullptr;
}

// The query of the database: one match pattern per datum the client gave.
t_dictionary *discovery_query(t_snapshotlist *x)
{
    const SearchData d = search_data(x);
    std::vector<t_atom> pats;
    auto add = [&](const char *key, t_symbol *v) {
        if (!given(v))
            return;
        // For the key "origin" and the value "synth" the pattern is %""origin"" : ""synth""%,
        // quotes doubled and a percent sign at either end.
        const std::string p = std::string("%\"\"") + key + "\"\" : \"\"" + v->name + "\"\"%";
        t_atom a;
        atom_setsym(&a, sym(p.c_str()));
        pats.push_back(a);
    };
    add("name", d.name);
    add("origin", d.origin);
    add("type", d.type);
    add("subtype", d.subtype);
    // With no data there is no query at all. An empty one would set no condition on whose
    // snapshots come back.
    if (pats.empty())
        return nullptr;
    t_dictionary *q = dictionary_new();
    if (q)
        dictionary_appendatoms(q, sym("_meta"), long(pats.size()), pats.data());
    return q;
}

// Reads the "results" array of the dictionary and passes the snapshots described there to
// addfilesnapshot. Rows of another kind, with a status or without readable metadata are skipped
// one by one.
void read_results(t_snapshotlist *x, FileIds &ids, t_dictionary *result)
{
    t_object *arr = nullptr;
    if (!result || dictionary_getatomarray(result, sym("results"), &arr) != 0 || !arr)
        return;
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(arr), &n, &av);
    for (long i = 0; i < n; ++i) {
        auto *o = static_cast<t_object *>(atom_getobj(av + i));
        if (atom_gettype(av + i) != A_OBJ || !o || object_classname(o) != sym("dictionary"))
            continue;
        auto *r = reinterpret_cast<t_dictionary *>(o);
        if (dict_sym(r, "_status")->name[0])
            continue;
        t_symbol *metatext = dict_sym(r, "_meta");
        // The metadata arrives as JSON text and is parsed into a dictionary of our own, freed at
        // the end of the pass.
        t_dictionary *meta = metatext->name[0] ? dictionary_fromjson(metatext->name) : nullptr;
        if (!meta)
            continue;
        t_object *entries = nullptr;
        // A file may hold a whole list, in which case the index j goes along so that the right
        // entry can be found in the file. Otherwise the metadata describes a single snapshot.
        if (dictionary_getatomarray(meta, sym("snapshotlist"), &entries) == 0 && entries) {
            long m = 0;
            t_atom *ev = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray *>(entries), &m, &ev);
            for (long j = 0; j < m; ++j) {
                auto *e = static_cast<t_object *>(atom_getobj(ev + j));
                if (atom_gettype(ev + j) == A_OBJ && e && object_classname(e) == sym("dictionary"))
                    addfilesnapshot(x, ids, dict_sym(r, "_filename"), dict_sym(r, "_path"), j,
                                    reinterpret_cast<t_dictionary *>(e));
            }
        } else {
            addfilesnapshot(x, ids, dict_sym(r, "_filename"), dict_sym(r, "_path"), -1, meta);
        }
        object_free(meta);
    }
}

// One discovery run: the database's snapshot files of the client join the
// list, and the list's file snapshots whose files are gone, that no longer
// fit or that are held twice leave it.
void updatefilesnapshots_def(void *o, t_symbol *, short, t_atom *)
{
    auto *x = static_cast<t_snapshotlist *>(o);
    // Several requests can be queued before the first one runs. That one sets files_current, and
    // those behind it return here.
    if (x->files_current || x->busy)
        return;
    x->busy = 1;
    FileIds ids;
    // The file IDs held now are entered without a name, which means not yet reported. read_results
    // fills in the names and adds new IDs.
    for (t_dictionary *c : *x->containers) {
        t_symbol *id = snapshot_getfileid(snapshot_of(c));
        if (id && id->name[0])
            ids.emplace(id, nullptr);
    }
    if (t_dictionary *q = discovery_query(x)) {
        // A weak symbol, null when the browser library is not linked. The search is then skipped,
        // read_results finds nothing, and the clean-up checks the files themselves.
        if (kivdb_search)
            kivdb_search(q);
        // The search leaves its results in the query dictionary, which is why q is passed on as
        // the result.
        read_results(x, ids, q);
        object_free(q);
    }
    clean_up_snapshotlist(x, ids);
    x->busy = 0;
    // Set at the end, so discover stays quiet until an update, a forced run or an initial restore
    // clears it.
    x->files_current = 1;
    x->momentary_valid = 0;
}

// Asks for a discovery run if the last one is out of date. The work goes through defer, since it
// changes the list and may be asked for from another thread.
void discover(t_snapshotlist *x)
{
    if (x && !x->files_current)
        defer(x, fn(updatefilesnapshots_def), nullptr, 0, nullptr);
}

// Marks the files as out of date and tells the listeners, without searching. The search follows
// when the client is next asked, for instance for its number of snapshots.
void invalidation_tick(t_snapshotlist *x)
{
    x->files_current = 0;
    announce(x);
}

void do_devalidatefilesnapshots(void *o, t_symbol *, short, t_atom *)
{
    auto *x = static_cast<t_snapshotlist *>(o);
    // A clock that is already running is left alone. Many updates in a row therefore lead to one
    // tick, counted from the first of them, rather than pushing it further away.
    if (x->invalidation && !clock_isset_nolock(x->invalidation))
        clock_fdelay(x->invalidation, 1000);
}

void list_notify(t_snapshotlist *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    // The list may receive notifications from other senders, and after the listener is gone
    // dblistener is null. Both cases end here.
    if (!x->dblistener || sender != x->dblistener)
        return;
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, x->dblistener);
        // Cleared so that list_free does not detach from an object that no longer exists.
        x->dblistener = nullptr;
    } else if (msg == sym("update")) {
        defer(x, fn(do_devalidatefilesnapshots), nullptr, 0, nullptr);
    }
}

} // namespace

// ---------------------------------------------------------------- setup

t_snapshotlist *snapshotlist_get(t_object *client)
{
    t_object *o = nullptr;
    if (client && object_obex_lookup(client, sym("snapshotlist"), &o) == 0)
        return reinterpret_cast<t_snapshotlist *>(o);
    return nullptr;
}

// Creates the client's list, hooks it into the client and loads saved snapshots if there are any.
// Loading sets the current position but applies nothing; that is left to
// snapshotlist_initial_restore. The caller's types array is read during the call and its symbols
// are kept.
t_snapshotlist *snapshotlist_setup(t_object *client, t_symbol *, t_symbol *, long n, t_symbol **types,
                                   t_dictionary *saved, long autosave)
{
    if (!client)
        return nullptr;
    if (!s_class) {
        s_class = class_new("snapshotlist", nullptr, fn(list_free), long(sizeof(t_snapshotlist)), nullptr, 0);
        list_messages(s_class);
        class_register(sym("nobox"), s_class);
    }
    // A client has one list: a second setup replaces the first.
    if (t_snapshotlist *old = snapshotlist_get(client))
        snapshotlist_free(old);
    auto *x = static_cast<t_snapshotlist *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->client = client;
    x->containers = new std::vector<t_dictionary *>();
    x->types = new std::vector<t_symbol *>();
    for (long i = 0; i < n; ++i)
        if (types && types[i] && types[i] != sym("list"))
            x->types->push_back(types[i]);
    x->current = -1;
    x->valid = 1;
    x->autosave = char(autosave != 0);
    x->invalidation = clock_new(x, fn(invalidation_tick));
    // The tick changes flags and notifies, so the clock is told to fire on the main thread.
    if (x->invalidation)
        clock_set_mainthread(x->invalidation, 1);
    // The function is tested before the call, as it is null without the browser library. The list
    // then lives without update messages.
    if (kivdb_getlistener && (x->dblistener = kivdb_getlistener()) != nullptr)
        object_attach_byptr(&x->ob, x->dblistener);
    // The client keeps the list and frees it itself.
    object_obex_storeflags(client, sym("snapshotlist"), &x->ob, CONTAINER_FLAG_REF);
    if (is_patcher(client))
        object_obex_storeflags(client, sym("jpatcher_snaphotlist"), &x->ob, CONTAINER_FLAG_REF);
    client_messages(client);
    if (saved) {
        t_atom_long a = 0;
        // A saved value overrides the autosave argument, and without one the argument stands.
        if (dictionary_getlong(saved, sym("autosave"), &a) == 0)
            x->autosave = char(a != 0);
        t_object *snap = nullptr;
        if (dictionary_getdictionary(saved, sym("snapshot"), &snap) == 0 && snap) {
            t_snapshotreader *r = snapshotreader_from_dictionary(reinterpret_cast<t_dictionary *>(snap));
            // fill_from returns the position to make current: for a saved list the stored one if
            // it is in range, for a single snapshot the place it was added.
            if (r && fits(x, r, 1))
                x->current = fill_from(x, r, -1);
            if (r)
                object_free(r);
        }
    }
    return x;
}

void snapshotlist_free(t_snapshotlist *x)
{
    if (x)
        object_free(x);
}

// Answers whether there is a current snapshot in range. It does not look at the payload, so the
// restore itself may still fail.
long snapshotlist_will_restore(t_snapshotlist *x)
{
    return x && in_range(x, x->current) ? 1 : 0;
}

// To be called once the client is ready to receive values. Returns 1 when a snapshot was applied
// and 0 when there was none or it failed.
long snapshotlist_initial_restore(t_snapshotlist *x)
{
    if (!x)
        return 0;
    // Cleared even if nothing is restored, so the first question about the list searches for files
    // again.
    x->files_current = 0;
    if (!snapshotlist_will_restore(x))
        return 0;
    return snapshotlist_restore(x, -1, nullptr) == 0 ? 1 : 0;
}

// Writes the autosave flag and, unless the list is empty, one snapshot of type "list" with the
// entries and the current position. Containers and their IDs are not written; fill_from gives out
// new IDs on loading.
void snapshotlist_appendtodictionary(t_snapshotlist *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    // A patcher without snapshots and without autosave is written as it was
    // before it had a list.
    if (x->containers->empty() && !x->autosave)
        return;
    dictionary_appendlong(d, sym("autosave"), x->autosave);
    if (x->containers->empty())
        return;
    t_snapshotwriter *w =
        snapshotwriter_new(sym("snapshotlist"), object_classname(x->client), "list", "Undefined", 1);
    if (!w)
        return;
    t_dictionary *list = dictionary_new();
    t_atomarray *entries = atomarray_new(0, nullptr);
    // The array owns the clones put into it, so they go when the array goes and the list's own
    // snapshots are untouched.
    atomarray_flags(entries, ATOMARRAY_FLAG_FREECHILDREN);
    for (t_dictionary *c : *x->containers) {
        t_atom a;
        atom_setobj(&a, dictionary_clone(snapshot_of(c)));
        atomarray_appendatom(entries, &a);
    }
    dictionary_appendlong(list, sym("current_snapshot"), x->current);
    dictionary_appendatomarray(list, sym("entries"), reinterpret_cast<t_object *>(entries));
    snapshotwriter_addlist(w, list);
    object_free(list);
    // The payload of the current snapshot is added beside the list, so the written snapshot can be
    // read directly as well as through its entries.
    if (in_range(x, x->current)) {
        t_snapshotreader *r =
            snapshotreader_from_dictionary(snapshot_of((*x->containers)[size_t(x->current)]));
        t_dictionary *p = nullptr;
        if (r && snapshotreader_getpayload(r, &p) == 0 && p) {
            snapshotwriter_addpayload(w, p);
            object_free(p);
        }
        if (r)
            object_free(r);
    }
    t_dictionary *out = nullptr;
    // The finished dictionary passes to d, which is why it is not freed here.
    if (snapshotwriter_buildtodictionary(w, &out) == 0 && out)
        dictionary_appenddictionary(d, sym("snapshot"), reinterpret_cast<t_object *>(out));
    object_free(w);
}

// Deletes position 0 again and again, as the others move down after each one. Going through
// snapshotlist_delete keeps the handling of undo and of snapshot files.
void snapshotlist_deleteallsnapshots(t_snapshotlist *x)
{
    while (x && count(x) > 0)
        snapshotlist_delete(x, 0, 0);
}

// ---------------------------------------------------------------- taking and restoring

long snapshotlist_take(t_snapshotlist *x, long insert, t_symbol *filepath, long pos, t_symbol *name)
{
    if (!x)
        return -1;
    const bool file = filepath && filepath->name[0];
    // With three snapshots and current 1: insert at 7 becomes 3, at the end; replace at -1 becomes
    // 1, the current one.
    if (insert)
        pos = pos < 0 || pos > count(x) ? count(x) : pos;
    else if (pos < 0)
        pos = x->current;
    // There is nothing to replace at such a position, so the snapshot is added at the end. In an
    // empty list with current -1 this gives an insertion at 0.
    if (!insert && (pos < 0 || pos >= count(x))) {
        insert = 1;
        pos = count(x);
    }
    // A file snapshot goes in at the position, never in place of another.
    if (file)
        insert = 1;
    char folder[4096] = "", fname[4096] = "";
    if (file)
        path_splitnames(filepath->name, folder, fname);
    if (!can_snapshot(x))
        return -1;
    // Without a name, a file snapshot takes the file's name without its suffix, a replacement
    // keeps the name of the one it replaces, and a new one gets the client's default.
    if (!name || !name->name[0]) {
        if (file) {
            char suffix[4096] = "", base[4096] = "";
            fileformat_divide(fname, suffix, base);
            name = sym(base);
        } else if (!insert && in_range(x, pos)) {
            name = snapshot_getname(snapshot_of((*x->containers)[size_t(pos)]));
        } else {
            name = default_name(x);
        }
    }
    t_symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    t_dictionary *payload = make_payload(x, &type, &subtype, &origin);
    if (!payload)
        return -1;
    t_snapshotwriter *w = snapshotwriter_new(name, origin, type->name, subtype->name, 0);
    if (!w) {
        object_free(payload);
        return -1;
    }
    snapshotwriter_addpayload(w, payload);
    // The writer has what it needs, so the payload is released here and the paths below need not
    // think of it.
    object_free(payload);
    if (file) {
        // The reference is set before the file is written and before the dictionary is built, so
        // both carry it.
        snapshotwriter_addfileref(w, sym(fname), sym(folder), -1);
        snapshotwriter_setembed(w, 0);
        snapshotwriter_writefilesnapshot(w);
    } else if (!insert) {
        // A replaced file snapshot keeps its file reference and stays one.
        t_dictionary *old = snapshot_of((*x->containers)[size_t(pos)]);
        snapshotwriter_setembed(w, snapshot_getembed(old));
        snapshotwriter_copyfileref(w, old);
    } else {
        snapshotwriter_setembed(w, 1);
    }
    t_dictionary *built = nullptr;
    snapshotwriter_buildtodictionary(w, &built);
    object_free(w);
    // container_for clones, so built is freed in either case and c is what remains ours.
    t_dictionary *c = built ? container_for(built) : nullptr;
    if (built)
        object_free(built);
    if (!c)
        return -1;
    t_jpatchercontroller *ctrl = undo_controller(x);
    if (insert) {
        if (ctrl)
            jpatchercontroller_addsnapshot(ctrl, x->client, c, pos);
        else
            insert_clone(x, c, pos);
    } else {
        // The old container is named by its ID because the new one brings its own, different ID
        // into the list.
        t_symbol *old = container_id((*x->containers)[size_t(pos)]);
        if (ctrl)
            jpatchercontroller_replacesnapshot(ctrl, x->client, old, c);
        else
            replace_clone(x, old, c);
    }
    // Both ways leave c with us: insert_clone and replace_clone store clones, and the controller
    // is given c without giving up our ownership.
    object_free(c);
    // The new snapshot becomes the current one and the client counts as valid, since its state is
    // what has just been stored.
    x->current = pos;
    set_valid(x, 1);
    // A new file has appeared, so discovery runs again at once instead of waiting for an update
    // from the database.
    if (file)
        snapshotlist_forceupdatefilesnapshots(x);
    announce(x);
    return 0;
}

// Applies the snapshot at pos, or the current one when pos is negative. A file is imported first
// and the position where it lands is used. Returns 0 when a payload was applied; on -1 the current
// position and the validity are as before, though an import may already have changed the list.
long snapshotlist_restore(t_snapshotlist *x, long pos, t_symbol *file)
{
    if (!x)
        return -1;
    // Applying a payload can send messages that ask for another restore. That one is refused, as
    // it would change the list under the running restore.
    if (x->restoring) {
        object_warn(x->client, "recursive snapshot restore - cancelled");
        return -1;
    }
    x->restoring = 1;
    if (file && file->name[0]) {
        const long landed = snapshotlist_import(x, pos, file);
        if (landed < 0) {
            // The flag has to be cleared on each way out after it was set, or no later restore
            // would run.
            x->restoring = 0;
            return -1;
        }
        pos = landed;
    }
    if (pos < 0)
        pos = x->current;
    long r = -1;
    t_snapshotreader *reader =
        in_range(x, pos) ? snapshotreader_from_dictionary(snapshot_of((*x->containers)[size_t(pos)]))
                         : nullptr;
    t_dictionary *payload = nullptr;
    // fits is called with 0, so a whole list is not accepted as something to restore. The payload
    // obtained here is ours to free.
    if (reader && fits(x, reader, 0) && snapshotreader_getpayload(reader, &payload) == 0 && payload) {
        apply_payload(x, payload);
        object_free(payload);
        // Moved after the payload has been applied, so listeners told by announce read the
        // position that is now in force.
        x->current = pos;
        set_valid(x, 1);
        announce(x);
        r = 0;
    }
    if (reader)
        object_free(reader);
    x->restoring = 0;
    return r;
}

// ---------------------------------------------------------------- editing

void snapshotlist_delete(t_snapshotlist *x, long pos, long newcurrent)
{
    if (!x || !in_range(x, pos))
        return;
    t_symbol *id = container_id((*x->containers)[size_t(pos)]);
    if (t_jpatchercontroller *ctrl = undo_controller(x))
        jpatchercontroller_deletesnapshot(ctrl, x->client, id, pos);
    else
        delete_by_id(x, id);
    if (newcurrent > 0) {
        // Held to the last position: with two snapshots left, a newcurrent of 5 gives 1, and with
        // none left the result is -1.
        x->current = newcurrent < count(x) ? newcurrent : count(x) - 1;
        announce(x);
    }
}

void snapshotlist_move(t_snapshotlist *x, long from, long to)
{
    // to may equal the count, meaning the end. As the container is taken out first, count and
    // count - 1 lead to the same place.
    if (!x || from < 0 || from == to || from >= count(x) || to < 0 || to > count(x))
        return;
    t_symbol *id = container_id((*x->containers)[size_t(from)]);
    if (t_jpatchercontroller *ctrl = undo_controller(x))
        jpatchercontroller_movesnapshot(ctrl, x->client, id, to);
    else
        move_by_id(x, id, to);
}

void snapshotlist_rename(t_snapshotlist *x, long pos, t_symbol *name)
{
    if (!x || !in_range(x, pos) || !name)
        return;
    t_dictionary *c = (*x->containers)[size_t(pos)];
    if (t_jpatchercontroller *ctrl = undo_controller(x)) {
        // The old name goes along with the new one, so the controller has what it needs for both
        // directions of the edit.
        jpatchercontroller_namesnapshot(ctrl, x->client, container_id(c), snapshot_getname(snapshot_of(c)), name);
        return;
    }
    // Changes the name in place. The container and its ID stay, so references by ID still find it.
    snapshot_setname(snapshot_of(c), name);
    announce(x);
}

// Writes a copy of the snapshot to a file. The file reference is set in a separate writer, so the
// snapshot in the list keeps its embed state and its own reference. Returns the writer's result,
// or -1 if it did not get that far.
long snapshotlist_export(t_snapshotlist *x, long pos, t_symbol *filepath)
{
    if (!x || !in_range(x, pos)) {
        if (x)
            object_error(x->client, "No valid snapshot position given.");
        return -1;
    }
    if (!filepath || !filepath->name[0])
        return -1;
    t_snapshotwriter *w = snapshotwriter_fromsnapshot(snapshot_of((*x->containers)[size_t(pos)]));
    if (!w)
        return -1;
    short path = 0;
    char fname[4096] = "", folder[4096] = "";
    long r = -1;
    // The path is split into a folder and a file name, then the folder is turned back into text,
    // because the writer wants the two as separate symbols. If either step fails nothing is
    // written.
    if (path_frompotentialpathname(filepath->name, &path, fname) == 0 &&
        path_topotentialname(path, "", folder, 0) == 0) {
        snapshotwriter_addfileref(w, sym(fname), sym(folder), -1);
        r = snapshotwriter_writefilesnapshot(w);
    }
    object_free(w);
    return r;
}

// Reads a snapshot file into the list without applying it or changing the current position. A file
// holding a list replaces the whole list. Returns the resulting position, or -1.
long snapshotlist_import(t_snapshotlist *x, long pos, t_symbol *file)
{
    if (!x)
        return -1;
    t_snapshotreader *r = snapshotreader_from_userpath(file, 0);
    if (!r || !fits(x, r, 1)) {
        if (r)
            object_free(r);
        if (file && file->name[0])
            object_error(x->client, "could not read snapshot: %s", file->name);
        else
            object_error(x->client, "could not read snapshot");
        return -1;
    }
    // Without a position, a snapshot with the same file ID is looked for, so importing a file
    // again replaces its entry rather than adding another. If several match, the last one is used;
    // if none does, pos stays negative and the snapshot is appended.
    if (pos < 0) {
        t_symbol *id = snapshotreader_getfileid(r);
        if (id->name[0])
            for (long i = 0; i < count(x); ++i)
                if (snapshot_getfileid(snapshot_of((*x->containers)[size_t(i)])) == id)
                    pos = i;
    }
    const long landed = fill_from(x, r, pos);
    object_free(r);
    return landed;
}

// ---------------------------------------------------------------- questions

long snapshotlist_count(t_snapshotlist *x)
{
    return x ? count(x) : 0;
}

long snapshotlist_current(t_snapshotlist *x)
{
    return x ? x->current : -1;
}

// Moves the mark without restoring anything. The position is stored as given, and functions that
// use it test the range.
void snapshotlist_setcurrent(t_snapshotlist *x, long pos)
{
    if (x) {
        x->current = pos;
        announce(x);
    }
}

t_symbol *snapshotlist_name(t_snapshotlist *x, long pos)
{
    return x && in_range(x, pos) ? snapshot_getname(snapshot_of((*x->containers)[size_t(pos)])) : sym("");
}

// The dictionary still belongs to the list. It becomes invalid when its container is removed or
// replaced, so a caller that wants to keep it must clone it.
t_dictionary *snapshotlist_snapshot(t_snapshotlist *x, long pos)
{
    return x && in_range(x, pos) ? snapshot_of((*x->containers)[size_t(pos)]) : nullptr;
}

char snapshotlist_valid(t_snapshotlist *x)
{
    return x ? x->valid : 0;
}

// Runs discovery without waiting for a question or for the clock. files_current is cleared first,
// as the run would otherwise return at once.
void snapshotlist_forceupdatefilesnapshots(t_snapshotlist *x)
{
    if (!x)
        return;
    x->files_current = 0;
    defer(x, fn(updatefilesnapshots_def), nullptr, 0, nullptr);
    announce(x);
}

long snapshotlist_clientfitssnapshot(t_snapshotlist *x, t_dictionary *snapshot)
{
    return x && snapshot ? clientfitssnapshot(x, snapshot) : 0;
}

char snapshotlist_getautosave(t_snapshotlist *x)
{
    return x ? x->autosave : 0;
}

void snapshotlist_setautosave(t_snapshotlist *x, long on)
{
    if (x)
        x->autosave = char(on != 0);
}

// Called when something in the client has changed since the snapshot. It clears the validity,
// drops the cached momentary snapshot and, if the client is a parameter, passes the news to the
// object that holds the patcher's hub.
void snapshotlist_devalidate_snapshot(t_snapshotlist *x)
{
    if (!x)
        return;
    // Listeners are notified on the first change; further changes while it is already invalid stay
    // quiet.
    if (x->valid)
        set_valid(x, 0);
    x->momentary_valid = 0;
    // A patcher snapshot holding this parameter no longer matches either;
    // during a restore the change is the restore's own.
    if (x->restoring || !object_parameter_is_parameter(x->client))
        return;
    t_object *patcher = nullptr;
    object_obex_lookup(x->client, sym("#P"), &patcher);
    // A client that is its own patcher or holder must not be sent the message, as it would come
    // straight back here.
    if (!patcher || patcher == x->client)
        return;
    t_object *holder = jpatcher_get_hubholder(patcher);
    if (holder && holder != x->client)
        object_method(holder, sym("devalidatesnapshot"));
}

void snapshotlist_fileusage(t_snapshotlist *x, void *buffer)
{
    if (!x || !buffer)
        return;
    for (t_dictionary *c : *x->containers) {
        t_symbol *name = nullptr;
        short path = 0;
        // The weak function is tested first, so nothing is looked up when file usage is not
        // linked. Snapshots without a file name add nothing.
        if (fileusage_addfile && snapshot_getfilenameandvol(snapshot_of(c), &name, &path) == 0 && name &&
            *name->name)
            fileusage_addfile(buffer, 0, name, path);
    }
}

// Gives the snapshots a new origin, as when their document gets another name. Each one is rebuilt
// through a writer and put in a new container in the same place, so the order and the current
// position hold while the container IDs change.
void snapshotlist_rewriteorigin(t_snapshotlist *x, t_symbol *origin)
{
    if (!x || !origin)
        return;
    const char *untitled = jpatcher_untitledprefix();
    const size_t prefix = untitled ? std::strlen(untitled) : 0;
    bool changed = false;
    for (t_dictionary *&c : *x->containers) {
        t_dictionary *s = snapshot_of(c);
        // Skipped when there is nothing to change, or when the snapshot lives in a file that no
        // longer exists and so could not be rebuilt from it.
        t_symbol *old = s ? snapshot_getorigin(s) : nullptr;
        if (!s || old == origin || (!snapshot_getembed(s) && !snapshot_fileexists(s)))
            continue;
        t_snapshotwriter *w = snapshotwriter_fromsnapshot(s);
        if (!w)
            continue;
        snapshotwriter_setorigin(w, origin);
        // The file of a named document stays with that document; an untitled
        // one had no other owner, so its snapshots keep their files.
        if (!(old && prefix && std::strncmp(old->name, untitled, prefix) == 0))
            snapshotwriter_resetfilename(w);
        t_dictionary *built = nullptr;
        if (snapshotwriter_buildtodictionary(w, &built) == 0 && built) {
            if (t_dictionary *fresh = container_for(built)) {
                // c is a reference into the vector, so the assignment after this replaces the
                // entry itself. The old container is freed just when its successor exists.
                object_free(c);
                c = fresh;
                changed = true;
            }
            object_free(built);
        }
        object_free(w);
    }
    // The cached snapshot carries the old origin and must be built anew.
    x->momentary_valid = 0;
    if (changed)
        announce(x);
}

// Offers a name that no snapshot in the list has. With a negative pos it starts from the client's
// default name, otherwise from the name at pos, and that case always adds a number.
t_symbol *snapshotlist_proposename(t_snapshotlist *x, long pos)
{
    if (!x)
        return sym("");
    auto taken = [&](const std::string &n) {
        for (long i = 0; i < count(x); ++i)
            if (n == snapshotlist_name(x, i)->name)
                return true;
        return false;
    };
    std::string name = pos < 0 ? default_name(x)->name : snapshotlist_name(x, pos)->name;
    if (name.empty())
        return sym("");
    // A new snapshot may use the plain default name while it is free. If "Snapshot" is taken, the
    // search below gives "Snapshot[1]".
    if (pos < 0 && !taken(name))
        return sym(name.c_str());
    long long n = 1;
    // A name that already ends in "[number]" counts on from that number.
    const size_t open = name.rfind('[');
    // For "Lead[3]" open is 4 and digits is "3", so counting starts at 3 with "Lead". As "Lead[3]"
    // is taken, the result is "Lead[4]". The length test requires at least one character between
    // the brackets, so "Lead[]" gets a number added after it.
    if (open != std::string::npos && name.back() == ']' && open + 2 < name.size()) {
        const std::string digits = name.substr(open + 1, name.size() - open - 2);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            n = std::stoll(digits);
            name.resize(open);
        }
    }
    std::string cand;
    do {
        cand = name + "[" + std::to_string(n++) + "]";
    } while (taken(cand));
    return sym(cand.c_str());
}

// ---------------------------------------------------------------- the momentary snapshot and applying

long snapshotlist_momentary_snapshot(t_snapshotlist *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    *out = nullptr;
    if (x->momentary && x->momentary_valid) {
        *out = dictionary_clone(x->momentary);
        return *out ? 0 : -1;
    }
    if (!can_snapshot(x))
        return -1;
    t_symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    // No comment
    t_dictionary *payload = make_payload(x, &type, &subtype, &origin);
    if (!payload)
        return -1;
    t_snapshotwriter *w = snapshotwriter_new(default_name(x), origin, type->name, subtype->name, 1);
    t_dictionary *built = nullptr;
    if (w) {
        snapshotwriter_addpayload(w, payload);
        snapshotwriter_buildtodictionary(w, &built);
        object_free(w);
    }
    object_free(payload);
    if (!built)
        return -1;
    if (x->momentary)
        object_free(x->momentary);
    // The cache keeps a clone and the caller receives the built dictionary, so either can be freed
    // or changed without the other. If cloning fails the caller still gets its snapshot, and the
    // next call builds again.
    x->momentary = dictionary_clone(built);
    x->momentary_valid = x->momentary ? 1 : 0;
    *out = built;
    return 0;
}

// Gives the present state as one atom holding a dictionary. An atom is allocated when the caller
// brought no room for one. If no snapshot could be made, the atom holds a null object, which a
// receiver has to allow for.
void snapshotlist_getvalueof(t_snapshotlist *x, long *ac, t_atom **av)
{
    if (!ac || !av)
        return;
    t_dictionary *d = nullptr;
    if (x)
        snapshotlist_momentary_snapshot(x, &d);
    if (!*av || *ac < 1)
        *av = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *ac = *av ? 1 : 0;
    if (*av)
        atom_setobj(*av, d);
}

// Applies a snapshot from outside, either a single one or a whole list. A list replaces the one
// held here, and the state to apply is then picked from it. The dictionary d remains the caller's.
void snapshotlist_applysnapshot(t_snapshotlist *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    t_snapshotreader *r = snapshotreader_from_dictionary(d);
    t_dictionary *payload = nullptr;
    const bool fitted = r && fits(x, r, 1);
    if (fitted) {
        if (snapshotreader_gettype(r) == sym("list")) {
            x->current = fill_from(x, r, -1);
            t_dictionary *list = nullptr;
            t_object *momentary = nullptr;
            // A momentary snapshot inside the list describes the state at the time of saving and
            // has precedence over the current entry. As it matches no position, current becomes
            // -1.
            if (snapshotreader_getlist(r, &list) == 0 && list &&
                dictionary_getdictionary(list, sym("momentary_snapshot"), &momentary) == 0 && momentary) {
                if (t_snapshotreader *m = snapshotreader_from_dictionary(reinterpret_cast<t_dictionary *>(momentary))) {
                    snapshotreader_getpayload(m, &payload);
                    object_free(m);
                }
                x->current = -1;
            } else if (in_range(x, x->current)) {
                // Without a momentary snapshot, the payload comes from the entry that fill_from
                // reported as current.
                if (t_snapshotreader *m =
                        snapshotreader_from_dictionary(snapshot_of((*x->containers)[size_t(x->current)]))) {
                    snapshotreader_getpayload(m, &payload);
                    object_free(m);
                }
            }
            if (list)
                object_free(list);
        } else {
            snapshotreader_getpayload(r, &payload);
            // A single snapshot is applied without entering the list, so no position is current
            // afterwards.
            x->current = -1;
        }
    }
    if (r)
        object_free(r);
    if (payload) {
        apply_payload(x, payload);
        object_free(payload);
    } else if (fitted && is_patcher(x->client)) {
        patcher_apply(x->client, nullptr);
    }
    set_valid(x, 1);
    announce(x);
}

void snapshotlist_setvalueof(t_snapshotlist *x, long ac, t_atom *av)
{
    if (!x || ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return;
    // Counterpart of snapshotlist_getvalueof. The atom has to hold a dictionary object, and
    // anything else, a null object included, is ignored.
    auto *o = static_cast<t_object *>(atom_getobj(av));
    if (o && object_classname(o) == sym("dictionary"))
        snapshotlist_applysnapshot(x, reinterpret_cast<t_dictionary *>(o));
}

namespace
{

// ---------------------------------------------------------------- the list's messages

t_snapshotlist *me(t_object *o)
{
    return reinterpret_cast<t_snapshotlist *>(o);
}

// Untyped messages pass integers in pointer-sized arguments. Going through intptr_t keeps the
// sign, so -1 arrives as -1; as_word does the reverse for return values.
long word(void *w)
{
    return long(reinterpret_cast<intptr_t>(w));
}

void *as_word(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// Entry for a controller that puts a container in by position. The list clones it with its ID, so
// an ID noted by the sender keeps finding it.
void m_insertcontainer(t_object *o, t_dictionary *c, void *pos, void *)
{
    insert_clone(me(o), c, word(pos));
    announce(me(o));
}

void m_appendcontainer(t_object *o, t_dictionary *c, void *notify)
{
    insert_clone(me(o), c, -1);
    // A sender that appends several containers can pass 0 and announce the change itself with the
    // last one.
    if (word(notify))
        announce(me(o));
}

void m_replacecontainer(t_object *o, t_symbol *id, t_dictionary *c)
{
    replace_clone(me(o), id, c);
    announce(me(o));
}

// Finds the snapshot by ID and announces nothing when the ID is unknown. For a snapshot that is
// not embedded the file goes too.
void m_deletecontainerandfile(t_object *o, t_symbol *id)
{
    delete_by_id(me(o), id);
}

void m_movecontainer(t_object *o, t_symbol *id, void *pos)
{
    move_by_id(me(o), id, word(pos));
}

// Names by ID without asking for an undo controller, unlike snapshotlist_rename, so it can carry
// out an edit that is already being recorded.
void m_namecontainer(t_object *o, t_symbol *id, t_symbol *name)
{
    const long pos = position_of(me(o), id);
    if (pos >= 0 && name) {
        snapshot_setname(snapshot_of((*me(o)->containers)[size_t(pos)]), name);
        announce(me(o));
    }
}

// Returns the container held by the list, not a clone. A sender that wants to keep it beyond a
// deletion has to clone it first.
void *m_getcontainerbyid(t_object *o, t_symbol *id)
{
    const long pos = position_of(me(o), id);
    return pos >= 0 ? (*me(o)->containers)[size_t(pos)] : nullptr;
}

void *m_getcontainerid(t_object *, t_dictionary *c)
{
    return container_id(c);
}

// The position travels as a word, so an unknown ID comes back as -1 in pointer form.
void *m_getcontainerposition(t_object *o, t_symbol *id)
{
    return as_word(position_of(me(o), id));
}

// Runs once, when the class is made. The "notify" entry is what carries the messages of the
// attached database listener to list_notify.
void list_messages(t_kivclass *c)
{
    class_addmethod(c, fn(m_insertcontainer), "insertcontainer", A_CANT, 0);
    class_addmethod(c, fn(m_appendcontainer), "appendcontainer", A_CANT, 0);
    class_addmethod(c, fn(m_replacecontainer), "replacecontainer", A_CANT, 0);
    class_addmethod(c, fn(m_deletecontainerandfile), "deletecontainerandfile", A_CANT, 0);
    class_addmethod(c, fn(m_movecontainer), "movecontainer", A_CANT, 0);
    class_addmethod(c, fn(m_namecontainer), "namecontainer", A_CANT, 0);
    class_addmethod(c, fn(m_getcontainerbyid), "getcontainerbyid", A_CANT, 0);
    class_addmethod(c, fn(m_getcontainerid), "getcontainerid", A_CANT, 0);
    class_addmethod(c, fn(m_getcontainerposition), "getcontainerposition", A_CANT, 0);
    class_addmethod(c, fn(list_notify), "notify", A_CANT, 0);
    class_addmethod(c, fn(snapshotlist_rewriteorigin), "rewriteorigin", A_SYM, 0);
}

// ---------------------------------------------------------------- the client's messages

// A leading symbol, then an integer, then a symbol, each optional.
struct TakeArgs {
    t_symbol *file = nullptr;
    long position = -1;
    bool given = false; // a position was given
    t_symbol *name = nullptr;
};

// Reads the parts in a fixed order and skips those that are missing. "2 Lead" gives position 2 and
// name "Lead" with no file, while two symbols without a number give a file and a name.
TakeArgs take_args(short argc, t_atom *argv)
{
    TakeArgs a;
    short i = 0;
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        a.file = atom_getsym(argv + i++);
    if (i < argc && (atom_gettype(argv + i) == A_LONG || atom_gettype(argv + i) == A_FLOAT))
        a.position = long(atom_getlong(argv + i++)), a.given = true;
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        a.name = atom_getsym(argv + i);
    return a;
}

// Gives the fallback when the argument is missing or is not a number, so a symbol in the first
// place, as in "restore" with a file, means no position.
long long_at(short argc, t_atom *argv, short i, long fallback)
{
    return i < argc && (atom_gettype(argv + i) == A_LONG || atom_gettype(argv + i) == A_FLOAT)
               ? long(atom_getlong(argv + i))
               : fallback;
}

void do_take(void *client, t_symbol *s, short argc, t_atom *argv)
{
    const TakeArgs a = take_args(argc, argv);
    t_snapshotlist *x = snapshotlist_get(static_cast<t_object *>(client));
    // A negative position given becomes the count, and the snapshot is then
    // added there whatever the message; none given means the default.
    if (a.given && a.position < 0) {
        snapshotlist_take(x, 1, a.file, snapshotlist_count(x), a.name);
        return;
    }
    // Both messages arrive here, and the symbol tells them apart: "addsnapshot" inserts,
    // "snapshot" replaces.
    snapshotlist_take(x, s == sym("addsnapshot"), a.file, a.given ? a.position : -1, a.name);
}

void do_restore(void *client, t_symbol *, short argc, t_atom *argv)
{
    t_symbol *file = nullptr;
    // The file may be the first argument or follow the position, so the first two are searched. If
    // both are symbols, the second one is used.
    for (short i = 0; i < argc && i < 2; ++i)
        if (atom_gettype(argv + i) == A_SYM)
            file = atom_getsym(argv + i);
    snapshotlist_restore(snapshotlist_get(static_cast<t_object *>(client)), long_at(argc, argv, 0, -1), file);
}

void do_delete(void *client, t_symbol *, short argc, t_atom *argv)
{
    // Without a first number the position is -1, which snapshotlist_delete ignores, so a bare
    // message deletes nothing. The optional second number is the new current position.
    snapshotlist_delete(snapshotlist_get(static_cast<t_object *>(client)), long_at(argc, argv, 0, -1),
                        long_at(argc, argv, 1, 0));
}

void do_export(void *client, t_symbol *, short argc, t_atom *argv)
{
    t_snapshotlist *x = snapshotlist_get(static_cast<t_object *>(client));
    const long pos = long_at(argc, argv, 0, -1);
    t_symbol *file = argc > 1 && atom_gettype(argv + 1) == A_SYM ? atom_getsym(argv + 1) : nullptr;
    snapshotlist_export(x, pos, file);
}

void do_import(void *client, t_symbol *, short argc, t_atom *argv)
{
    t_symbol *file = nullptr;
    for (short i = 0; i < argc && i < 2; ++i)
        if (atom_gettype(argv + i) == A_SYM)
            file = atom_getsym(argv + i);
    snapshotlist_import(snapshotlist_get(static_cast<t_object *>(client)), long_at(argc, argv, 0, -1), file);
}

// From another thread the work runs later on the main thread.
template <t_deferfn F> void deferred(t_object *client, t_symbol *s, long argc, t_atom *argv)
{
    defer(client, fn(F), s, short(argc), argv);
}

t_snapshotlist *list_of(t_object *client)
{
    return snapshotlist_get(client);
}

void c_setsnapshotname(t_object *client, long pos, t_symbol *name)
{
    snapshotlist_rename(list_of(client), pos, name);
}

void c_movesnapshot(t_object *client, long from, long to)
{
    snapshotlist_move(list_of(client), from, to);
}

void c_setembedsnapshot(t_object *client, long, long)
{
    // The snapshot's embed flag is fixed when it is made.
    if (t_snapshotlist *x = list_of(client))
        announce(x);
}

void c_setcurrentsnapshot(t_object *client, long pos)
{
    snapshotlist_setcurrent(list_of(client), pos);
}

// Questions about the list ask for discovery first, which does nothing while the files are
// current. This is how a tick of the invalidation clock leads to a new search.
void *c_getcurrentsnapshot(t_object *client)
{
    discover(list_of(client));
    return as_word(snapshotlist_current(list_of(client)));
}

void *c_getnumsnapshots(t_object *client)
{
    discover(list_of(client));
    return as_word(snapshotlist_count(list_of(client)));
}

void *c_restoreenabled(t_object *client)
{
    discover(list_of(client));
    return as_word(snapshotlist_will_restore(list_of(client)));
}

void *c_getsnapshotname(t_object *client, void *pos)
{
    discover(list_of(client));
    return snapshotlist_name(list_of(client), word(pos));
}

// 0 stands both for a file snapshot and for a position outside the list.
void *c_getembedsnapshot(t_object *client, void *pos)
{
    t_dictionary *s = snapshotlist_snapshot(list_of(client), word(pos));
    return as_word(s ? snapshot_getembed(s) : 0);
}

// Gives the file name and path of a file snapshot. An embedded one, or a position outside the
// list, returns -1 and leaves the two outputs alone.
void *c_getfileinfo(t_object *client, void *pos, t_symbol **filename, short *path)
{
    t_dictionary *s = snapshotlist_snapshot(list_of(client), word(pos));
    if (!s || snapshot_getembed(s))
        return as_word(-1);
    return as_word(snapshot_getfilenameandvol(s, filename, path) == 0 ? 0 : -1);
}

void c_applysnapshot(t_object *client, t_dictionary *d)
{
    snapshotlist_applysnapshot(list_of(client), d);
}

void *c_snapshotlist(t_object *client)
{
    return list_of(client);
}

void *c_proposename(t_object *client, void *pos)
{
    return snapshotlist_proposename(list_of(client), word(pos));
}

// Reports one file type in a newly allocated array. alloc is set to 1 to tell the caller that the
// memory is its own to free, and a failed allocation gives a count of 0.
void *c_filetype(t_object *, long *count, t_fourcc **types, char *alloc)
{
    if (!count || !types)
        return nullptr;
    *types = static_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
    *count = *types ? 1 : 0;
    if (*types)
        **types = KIV_FOURCC('k', 'v', '@', 's');
    if (alloc)
        *alloc = 1;
    return nullptr;
}

void c_devalidatesnapshot(t_object *client)
{
    snapshotlist_devalidate_snapshot(list_of(client));
}

void c_updatefilesnapshots(t_object *client)
{
    discover(list_of(client));
}

// The list's flags as the client's own attributes, so that attribute
// listeners (inspector, sidebar) hear a change of validity.
long a_flag_get(t_object *client, char _snapshotlist::*flag, long *ac, t_atom **av)
{
    t_snapshotlist *x = list_of(client);
    char alloc = 0;
    if (!x || atom_alloc(ac, av, &alloc) != 0)
        return -4;
    atom_setlong(*av, x->*flag);
    *ac = 1;
    return 0;
}

long a_autosave_get(t_object *client, void *, long *ac, t_atom **av)
{
    return a_flag_get(client, &_snapshotlist::autosave, ac, av);
}

long a_snapshotvalid_get(t_object *client, void *, long *ac, t_atom **av)
{
    return a_flag_get(client, &_snapshotlist::valid, ac, av);
}

long a_autosave_set(t_object *client, void *, long ac, t_atom *av)
{
    t_snapshotlist *x = list_of(client);
    if (!x || ac < 1 || !av)
        return -1;
    x->autosave = char(atom_getlong(av) != 0);
    return 0;
}

// set_valid comes through here by setting the attribute, so this must store and notify by itself.
// Calling set_valid from here would go round in a circle.
long a_snapshotvalid_set(t_object *client, void *, long ac, t_atom *av)
{
    t_snapshotlist *x = list_of(client);
    if (!x || ac < 1 || !av)
        return -1;
    x->valid = char(atom_getlong(av) != 0);
    object_notify(client, sym("snapshotvalid"), nullptr);
    return 0;
}

// Adds an attribute to this one object rather than to its class. With a label it appears as an
// on/off switch in the category "Snapshot"; without one it is marked invisible.
void client_attribute(t_object *client, const char *name, method get, method set, const char *label)
{
    // A second list of the same client finds the attribute made for the first.
    if (object_attr_get(client, sym(name)))
        return;
    t_object *attr = attribute_new(name, sym("char"), 0, get, set);
    if (!attr)
        return;
    if (object_addattr(client, attr) != 0) {
        // The client did not take the attribute over, so it is still ours to free.
        object_free(attr);
        return;
    }
    if (label) {
        object_attr_addattr_parse(client, name, "category", sym("symbol"), 0, "Snapshot");
        object_attr_addattr_parse(client, name, "style", sym("symbol"), 0, "onoff");
        object_attr_addattr_format(client, name, "label", sym("symbol"), 0, "s", sym(label));
    } else {
        object_attr_addattr_parse(client, name, "invisible", sym("long"), 0, "1");
    }
    object_attr_addattr_parse(client, name, "default", sym("char"), 0, "1");
}

// Gives the client its snapshot messages at setup. The handlers look up the list on each call, so
// they remain valid when a second setup replaces it. Messages marked A_CANT are meant for calls
// from code and their arguments are not checked.
void client_messages(t_object *client)
{
    client_attribute(client, "autosave", fn(a_autosave_get), fn(a_autosave_set), "Autosave snapshot");
    client_attribute(client, "snapshotvalid", fn(a_snapshotvalid_get), fn(a_snapshotvalid_set), nullptr);
    // Handlers that take A_GIMME arguments run through deferred, while the short typed ones call
    // the list directly.
    object_addmethod(client, fn(deferred<do_take>), "snapshot", A_GIMME, 0);
    object_addmethod(client, fn(deferred<do_take>), "addsnapshot", A_GIMME, 0);
    object_addmethod(client, fn(deferred<do_restore>), "restore", A_GIMME, 0);
    object_addmethod(client, fn(deferred<do_delete>), "deletesnapshot", A_GIMME, 0);
    object_addmethod(client, fn(c_setsnapshotname), "setsnapshotname", A_LONG, A_SYM, 0);
    object_addmethod(client, fn(c_movesnapshot), "movesnapshot", A_LONG, A_LONG, 0);
    object_addmethod(client, fn(c_setembedsnapshot), "setembedsnapshot", A_LONG, A_LONG, 0);
    object_addmethod(client, fn(deferred<do_export>), "exportsnapshot", A_GIMME, 0);
    object_addmethod(client, fn(deferred<do_import>), "importsnapshot", A_GIMME, 0);
    object_addmethod(client, fn(c_filetype), "filetype", A_CANT, 0);
    object_addmethod(client, fn(c_setcurrentsnapshot), "setcurrentsnapshot", A_LONG, 0);
    object_addmethod(client, fn(c_getcurrentsnapshot), "getcurrentsnapshot", A_CANT, 0);
    object_addmethod(client, fn(c_getnumsnapshots), "getnumsnapshots", A_CANT, 0);
    object_addmethod(client, fn(c_restoreenabled), "restoreenabled", A_CANT, 0);
    object_addmethod(client, fn(c_getsnapshotname), "getsnapshotname", A_CANT, 0);
    object_addmethod(client, fn(c_getembedsnapshot), "getembedsnapshot", A_CANT, 0);
    object_addmethod(client, fn(c_getfileinfo), "getfileinfo", A_CANT, 0);
    object_addmethod(client, fn(c_applysnapshot), "applysnapshot", A_CANT, 0);
    object_addmethod(client, fn(c_snapshotlist), "snapshotlist", A_CANT, 0);
    object_addmethod(client, fn(c_proposename), "proposename", A_CANT, 0);
    object_addmethod(client, fn(c_devalidatesnapshot), "devalidatesnapshot", 0);
    object_addmethod(client, fn(c_updatefilesnapshots), "updatefilesnapshots", 0);
}

// ---------------------------------------------------------------- a patcher's list

void *p_cansnapshot(t_object *patcher)
{
    return as_word(patcher_cansnapshot(patcher) ? 1 : 0);
}

void *p_snapshotname(t_object *patcher)
{
    return client_name(patcher);
}

// Any of the outputs may be null. Locals receive the values first, so patcher_payload can write
// without tests.
void p_createsnapshotpayload(t_object *patcher, t_symbol **type, t_symbol **subtype, t_symbol **origin,
                             t_dictionary **payload)
{
    t_symbol *t = nullptr, *st = nullptr, *o = nullptr;
    t_dictionary *p = patcher_payload(patcher, &t, &st, &o);
    if (type)
        *type = t;
    if (subtype)
        *subtype = st;
    if (origin)
        *origin = o;
    if (payload)
        *payload = p;
    else if (p)
        object_free(p);
}

void p_applysnapshotpayload(t_object *patcher, t_dictionary *payload)
{
    if (payload)
        patcher_apply(patcher, payload);
}

// Origin and type narrow the search. Name and subtype are left as the caller set them, so
// snapshots of any name belong to the patcher.
void p_getsearchdata(t_object *patcher, t_symbol **name, t_symbol **origin, t_symbol **type, t_symbol **)
{
    (void)name;
    if (origin)
        *origin = client_name(patcher);
    if (type)
        *type = sym("patcher");
}

// Installed as the service that sets up a patcher's list. It adds the payload methods that
// make_payload, apply_payload and search_data look for, then loads the saved snapshots from the
// patcher's dictionary.
void patcher_setup(t_object *patcher, t_dictionary *d)
{
    object_addmethod(patcher, fn(p_cansnapshot), "cansnapshot", A_CANT, 0);
    object_addmethod(patcher, fn(p_snapshotname), "snapshotname", A_CANT, 0);
    object_addmethod(patcher, fn(p_createsnapshotpayload), "createsnapshotpayload", A_CANT, 0);
    object_addmethod(patcher, fn(p_applysnapshotpayload), "applysnapshotpayload", A_CANT, 0);
    object_addmethod(patcher, fn(p_getsearchdata), "getsearchdata", A_CANT, 0);
    object_addmethod(patcher, fn(c_snapshotlist), "getsnapshotlist", A_CANT, 0);
    // A whole document holds the patcher's dictionary under "patcher".
    t_object *inner = nullptr;
    if (d && dictionary_getdictionary(d, sym("patcher"), &inner) == 0 && inner)
        d = reinterpret_cast<t_dictionary *>(inner);
    t_symbol *types[] = {sym("patcher"), sym("list")};
    snapshotlist_setup(patcher, nullptr, nullptr, 2, types, d, 0);
}

// Freeing the list also removes its entries from the patcher, so a later lookup finds no list.
void patcher_free(t_object *patcher)
{
    snapshotlist_free(snapshotlist_get(patcher));
}

// A save of the document (event context kind 13) with autosave on first
// takes the current snapshot again.
void patcher_append(t_object *patcher, t_dictionary *d)
{
    t_snapshotlist *x = snapshotlist_get(patcher);
    if (!x)
        return;
    bool saving = false;
    // Looks through the enclosing contexts as well, since the save may have opened others before
    // the patcher is written. Writing for another purpose takes no new snapshot.
    for (t_eventcontext *e = eventcontext_get(); e && !saving; e = e->previous)
        saving = e->kind == 13;
    if (x->autosave && saving) {
        // With snapshots but none current, the first is replaced. With an empty list the position
        // stays -1 and snapshotlist_take adds the first one.
        const long pos = count(x) > 0 && x->current < 0 ? 0 : x->current;
        snapshotlist_take(x, 0, nullptr, pos, nullptr);
    }
    // Comes after the autosave, so the dictionary holds the state just taken.
    snapshotlist_appendtodictionary(x, d);
}

long patcher_initial_restore(t_object *patcher)
{
    return snapshotlist_initial_restore(snapshotlist_get(patcher));
}

void patcher_deleteall(t_object *patcher)
{
    snapshotlist_deleteallsnapshots(snapshotlist_get(patcher));
}

void patcher_devalidate(t_object *patcher)
{
    snapshotlist_devalidate_snapshot(snapshotlist_get(patcher));
}

void patcher_rewriteorigin(t_object *patcher, t_symbol *origin)
{
    snapshotlist_rewriteorigin(snapshotlist_get(patcher), origin);
}

// The list arrives as a plain object, so its class name is checked before the cast.
void list_fileusage(t_object *list, void *buffer)
{
    if (list && object_classname(list) == sym("snapshotlist"))
        snapshotlist_fileusage(reinterpret_cast<t_snapshotlist *>(list), buffer);
}

} // namespace

// Installs the functions above in the tables through which the patcher model and the projects call
// them. Until this has run, patchers get no snapshot list from here.
void snapshotlist_init()
{
    // The application may have installed its own entries already.
    static t_patcher_lifecycle_services s_life{};
    // The installed table is copied first and then two entries are set in it, since handing over a
    // fresh table would lose the others. The table is static so that its address stays good after
    // this function returns.
    if (const t_patcher_lifecycle_services *t = t_seam_table<t_patcher_lifecycle_services>::installed())
        s_life = *t;
    s_life.init_snapshotlist = patcher_setup;
    s_life.free_snapshotlist = patcher_free;
    patcher_lifecycle_services_set(&s_life);
    static t_patcher_params_services s_model{};
    if (const t_patcher_params_services *t = t_seam_table<t_patcher_params_services>::installed())
        s_model = *t;
    s_model.snapshot_appendtodictionary = patcher_append;
    s_model.snapshot_initial_restore = patcher_initial_restore;
    s_model.snapshots_deleteall = patcher_deleteall;
    s_model.snapshot_devalidate = patcher_devalidate;
    s_model.snapshot_rewriteorigin = patcher_rewriteorigin;
    patcher_params_services_set(&s_model);
    static t_projects_params_services s_projects{};
    s_projects.snapshotlist_fileusage = list_fileusage;
    // The setter is a weak symbol and null where the projects are not linked.
    if (projects_params_services_set)
        projects_params_services_set(&s_projects);
}
