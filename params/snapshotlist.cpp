// The snapshot list of a client. Each snapshot sits in a container that
// carries a unique ID, so that a container is recognised across moves; a
// patcher's snapshot payload is the value dictionary of its parameter hub.

#include "params/snapshotlist.h"

#include "params/snapshot.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct _snapshotlist {
    t_object ob;
    t_object *client;
    std::vector<t_dictionary *> *containers; // owned containers: "ID" and "snapshot"
    long current;
    std::vector<t_symbol *> *types;
    char valid;
    char autosave;
    char restoring;
};

namespace
{

t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void list_free(t_snapshotlist *x)
{
    if (x->containers) {
        for (t_dictionary *c : *x->containers)
            object_free(c);
        delete x->containers;
    }
    delete x->types;
}

long count(t_snapshotlist *x)
{
    return long(x->containers->size());
}

bool in_range(t_snapshotlist *x, long pos)
{
    return pos >= 0 && pos < count(x);
}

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
    dictionary_appendsym(c, sym("ID"), symbol_unique());
    dictionary_appenddictionary(c, sym("snapshot"), reinterpret_cast<t_object *>(dictionary_clone(snapshot)));
    return c;
}

void announce(t_snapshotlist *x)
{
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

bool can_snapshot(t_snapshotlist *x)
{
    if (zgetfn(x->client, sym("cansnapshot")))
        return object_method(x->client, sym("cansnapshot")) != nullptr;
    if (is_patcher(x->client)) {
        t_object *hub = hub_of(x->client);
        return hub && object_method(hub, sym("hasparameters")) != nullptr;
    }
    return false;
}

t_symbol *default_name(t_snapshotlist *x)
{
    if (zgetfn(x->client, sym("snapshotname")))
        if (auto *s = static_cast<t_symbol *>(object_method(x->client, sym("snapshotname"))))
            return s;
    t_symbol *n = object_attr_getsym(x->client, sym("name"));
    return n && n->name[0] ? n : sym("Snapshot");
}

t_symbol *origin_of(t_snapshotlist *x)
{
    t_symbol *n = object_attr_getsym(x->client, sym("name"));
    return n ? n : sym("");
}

// A new payload owned by the caller, with its type, subtype and origin.
t_dictionary *make_payload(t_snapshotlist *x, t_symbol **type, t_symbol **subtype, t_symbol **origin)
{
    *type = sym("patcher");
    *subtype = sym("Undefined");
    *origin = origin_of(x);
    if (zgetfn(x->client, sym("createsnapshotpayload"))) {
        t_dictionary *p = nullptr;
        object_method(x->client, sym("createsnapshotpayload"), type, subtype, origin, &p);
        return p;
    }
    if (!is_patcher(x->client))
        return nullptr;
    t_dictionary *values = dictionary_new();
    t_dictionary *p = dictionary_new();
    if (!values || !p) {
        if (values)
            object_free(values);
        if (p)
            object_free(p);
        return nullptr;
    }
    object_method(hub_of(x->client), sym("getvaluedictionary"), values);
    dictionary_appenddictionary(p, sym("valuedictionary"), reinterpret_cast<t_object *>(values));
    return p;
}

void apply_payload(t_snapshotlist *x, t_dictionary *payload)
{
    if (zgetfn(x->client, sym("applysnapshotpayload"))) {
        object_method(x->client, sym("applysnapshotpayload"), payload);
        return;
    }
    if (!is_patcher(x->client))
        return;
    t_object *values = nullptr;
    if (dictionary_getdictionary(payload, sym("valuedictionary"), &values) == 0 && values)
        object_method(hub_of(x->client), sym("setvaluedictionary"), values);
    object_notify(x->client, sym("aftersnapshotrestore"), nullptr);
}

// ---------------------------------------------------------------- filling

// From a snapshot dictionary: a list replaces the list, a single snapshot
// with a payload goes to the target (appended when the target is negative
// or beyond the end). The position that resulted, or -1.
long fill_from(t_snapshotlist *x, t_snapshotreader *r, long target)
{
    t_dictionary *list = nullptr;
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
                if (atom_gettype(av + i) == A_OBJ && o && object_classname(o) == sym("dictionary"))
                    if (t_dictionary *c = container_for(reinterpret_cast<t_dictionary *>(o)))
                        x->containers->push_back(c);
            }
        }
        t_atom_long cur = 0;
        dictionary_getlong(list, sym("current_snapshot"), &cur);
        object_free(list);
        announce(x);
        return in_range(x, long(cur)) ? long(cur) : -1;
    }
    if (!snapshotreader_haspayload(r) && !snapshotreader_getfileid(r)->name[0])
        return -1;
    t_dictionary *whole = nullptr;
    if (snapshotreader_getsnapshot(r, &whole) || !whole)
        return -1;
    t_dictionary *c = container_for(whole);
    object_free(whole);
    if (!c)
        return -1;
    long result = target;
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

bool fits(t_snapshotlist *x, t_snapshotreader *r, long listflag)
{
    return snapshotreader_fitstype(r, long(x->types->size()), x->types->data(), listflag) != 0;
}

void set_valid(t_snapshotlist *x, char v)
{
    x->valid = v;
    object_notify(x->client, sym("snapshotvalid"), nullptr);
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

t_snapshotlist *snapshotlist_setup(t_object *client, t_symbol *, t_symbol *, long n, t_symbol **types,
                                   t_dictionary *saved, long autosave)
{
    if (!client)
        return nullptr;
    if (!s_class) {
        s_class = class_new("snapshotlist", nullptr, fn(list_free), long(sizeof(t_snapshotlist)), nullptr, 0);
        class_register(sym("nobox"), s_class);
    }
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
    // The client keeps the list and frees it itself.
    object_obex_storeflags(client, sym("snapshotlist"), &x->ob, 2);
    if (saved) {
        t_atom_long a = 0;
        if (dictionary_getlong(saved, sym("autosave"), &a) == 0)
            x->autosave = char(a != 0);
        t_object *snap = nullptr;
        if (dictionary_getdictionary(saved, sym("snapshot"), &snap) == 0 && snap) {
            t_snapshotreader *r = snapshotreader_from_dictionary(reinterpret_cast<t_dictionary *>(snap));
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
    if (!x)
        return;
    if (snapshotlist_get(x->client) == x)
        object_obex_chuck(x->client, sym("snapshotlist"));
    object_free(x);
}

long snapshotlist_will_restore(t_snapshotlist *x)
{
    return x && in_range(x, x->current) ? 1 : 0;
}

long snapshotlist_initial_restore(t_snapshotlist *x)
{
    if (!snapshotlist_will_restore(x))
        return 0;
    return snapshotlist_restore(x, -1, nullptr) == 0 ? 1 : 0;
}

void snapshotlist_appendtodictionary(t_snapshotlist *x, t_dictionary *d)
{
    if (!x || !d)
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
    for (t_dictionary *c : *x->containers) {
        t_atom a;
        atom_setobj(&a, dictionary_clone(snapshot_of(c)));
        atomarray_appendatom(entries, &a);
    }
    dictionary_appendlong(list, sym("current_snapshot"), x->current);
    dictionary_appendatomarray(list, sym("entries"), reinterpret_cast<t_object *>(entries));
    snapshotwriter_addlist(w, list);
    object_free(list);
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
    if (snapshotwriter_buildtodictionary(w, &out) == 0 && out)
        dictionary_appenddictionary(d, sym("snapshot"), reinterpret_cast<t_object *>(out));
    object_free(w);
}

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
    if (file)
        insert = 1;
    if (insert)
        pos = pos < 0 || pos > count(x) ? count(x) : pos;
    else if (pos < 0)
        pos = x->current;
    if (!insert && (pos < 0 || pos >= count(x))) {
        insert = 1;
        pos = count(x);
    }
    char folder[4096] = "", fname[4096] = "";
    if (file)
        path_splitnames(filepath->name, folder, fname);
    if (!can_snapshot(x))
        return -1;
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
    object_free(payload);
    if (file) {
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
    t_dictionary *c = built ? container_for(built) : nullptr;
    if (built)
        object_free(built);
    if (!c)
        return -1;
    if (insert) {
        x->containers->insert(x->containers->begin() + pos, c);
    } else {
        object_free((*x->containers)[size_t(pos)]);
        (*x->containers)[size_t(pos)] = c;
    }
    x->current = pos;
    set_valid(x, 1);
    announce(x);
    return 0;
}

long snapshotlist_restore(t_snapshotlist *x, long pos, t_symbol *file)
{
    if (!x)
        return -1;
    if (x->restoring) {
        object_warn(x->client, "recursive snapshot restore - cancelled");
        return -1;
    }
    x->restoring = 1;
    if (file && file->name[0]) {
        const long landed = snapshotlist_import(x, pos, file);
        if (landed < 0) {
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
    if (reader && fits(x, reader, 0) && snapshotreader_getpayload(reader, &payload) == 0 && payload) {
        apply_payload(x, payload);
        object_free(payload);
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
    t_dictionary *c = (*x->containers)[size_t(pos)];
    t_dictionary *s = snapshot_of(c);
    if (s && !snapshot_getembed(s))
        snapshot_deletefile(s);
    object_free(c);
    x->containers->erase(x->containers->begin() + pos);
    if (x->current == pos)
        x->current = 0;
    else if (x->current > pos)
        x->current -= 1;
    if (x->containers->empty())
        x->current = 0;
    if (newcurrent > 0)
        x->current = newcurrent < count(x) ? newcurrent : count(x) - 1;
    announce(x);
}

void snapshotlist_move(t_snapshotlist *x, long from, long to)
{
    if (!x || from < 0 || from == to || from >= count(x) || to < 0 || to > count(x))
        return;
    t_dictionary *cur = in_range(x, x->current) ? (*x->containers)[size_t(x->current)] : nullptr;
    t_dictionary *c = (*x->containers)[size_t(from)];
    x->containers->erase(x->containers->begin() + from);
    if (to > count(x))
        to = count(x);
    x->containers->insert(x->containers->begin() + to, c);
    if (cur)
        for (long i = 0; i < count(x); ++i)
            if ((*x->containers)[size_t(i)] == cur)
                x->current = i;
    announce(x);
}

void snapshotlist_rename(t_snapshotlist *x, long pos, t_symbol *name)
{
    if (!x || !in_range(x, pos) || !name)
        return;
    snapshot_setname(snapshot_of((*x->containers)[size_t(pos)]), name);
    announce(x);
}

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
    if (path_frompotentialpathname(filepath->name, &path, fname) == 0 &&
        path_topotentialname(path, "", folder, 0) == 0) {
        snapshotwriter_addfileref(w, sym(fname), sym(folder), -1);
        r = snapshotwriter_writefilesnapshot(w);
    }
    object_free(w);
    return r;
}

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

t_dictionary *snapshotlist_snapshot(t_snapshotlist *x, long pos)
{
    return x && in_range(x, pos) ? snapshot_of((*x->containers)[size_t(pos)]) : nullptr;
}

char snapshotlist_valid(t_snapshotlist *x)
{
    return x ? x->valid : 0;
}

void snapshotlist_devalidate_snapshot(t_snapshotlist *x)
{
    if (x && x->valid)
        set_valid(x, 0);
}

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
    if (pos < 0 && !taken(name))
        return sym(name.c_str());
    long long n = 1;
    // A name that already ends in "[number]" counts on from that number.
    const size_t open = name.rfind('[');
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
