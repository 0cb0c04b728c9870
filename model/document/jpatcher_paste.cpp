// The road from a parsed patcher dictionary to boxes and cords: named
// styles, parameter state, boxes in document order, cords, and the older
// ways in (legacy "#P" message text, the legacy creation messages, the
// placeholder box), with the new-object log, the id renames of a paste and
// the paste offset.
//
// A paste stays linear in the size of the document: boxes made by the paste
// are found by id through a map, and cords are checked against a set of the
// cords that exist, instead of walking the patcher's lists for each cord.

#include "model/editing/boxgroups.h"
#include "model/document/jpatcher_paste_internal.h"

#include "model/patcher/jpatcher_boxids.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_translation.h"
#include "kiv_dictfiles.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_stylelib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

using namespace jplocal;

t_dictionary *sub_dict(t_dictionary *d, t_symbol *key)
{
    t_object *o = nullptr;
    if (d && dictionary_getdictionary(d, key, &o) == 0 && is_dictionary(o))
        return reinterpret_cast<t_dictionary *>(o);
    return nullptr;
}

// The style dictionaries that differed from the patcher's own styles of
// the same names, from the style step of a paste until its boxes are made.
t_hashtab *s_style_conflicts = nullptr;

// One end of a cord entry: [box id, number].
bool read_end(t_dictionary *d, t_symbol *key, t_symbol **id, t_atom_long *n)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0 || ac < 2 || atom_gettype(av) != A_SYM ||
        (atom_gettype(av + 1) != A_LONG && atom_gettype(av + 1) != A_FLOAT))
        return false;
    *id = atom_getsym(av);
    *n = atom_getlong(av + 1);
    return true;
}

t_object *find_box(t_object *patcher, t_symbol *id, t_paste_index *index)
{
    t_symbol *renamed = jpatcher_getnamechange(patcher, id);
    if (index) {
        if (t_object **found = index->boxes.find(renamed))
            return *found;
    }
    if (t_object *b = paste_getboxfromid(patcher, renamed))
        return b;
    // A cord may name its box by scripting name.
    t_object *named = nullptr;
    if (jp(patcher)->varnames && hashtab_lookup(jp(patcher)->varnames, id, &named) == 0)
        return named;
    return nullptr;
}

void load_cords(t_object *patcher, t_paste_index *index)
{
    if (index->cords_loaded)
        return;
    index->cords_loaded = true;
    t_linklist *l = jp(patcher)->lines;
    if (!l)
        return;
    for (t_object *c : paste_members(l)) {
        auto *pl = reinterpret_cast<t_jpatchline *>(c);
        index->cords.insert(
            {pl->box1, static_cast<long>(pl->outletnum), pl->box2, static_cast<long>(pl->inletnum)}, 0);
    }
}

// The pastes under way (a box may paste a patcher of its own while being
// made), innermost first. Each keeps its own map of the patcher's boxes by
// id: the patcher's id table is a cache of fixed size, slow to fill with
// thousands of boxes.
struct PasteScope {
    t_object *patcher;
    t_paste_table<t_symbol *, t_object *, std::hash<const void *>> ids;
    bool complete; // the map holds every box of the patcher
    PasteScope *outer;
};
PasteScope *s_scope = nullptr;

PasteScope *scope_of(t_object *patcher)
{
    for (PasteScope *s = s_scope; s; s = s->outer)
        if (s->patcher == patcher)
            return s;
    return nullptr;
}

void scope_begin(PasteScope &scope, t_object *patcher)
{
    t_jpatcher *x = jp(patcher);
    scope.patcher = patcher;
    scope.complete = false;
    scope.outer = s_scope;
    s_scope = &scope;
    const std::vector<t_object *> boxes = paste_members(x->boxes);
    scope.ids.reserve(boxes.size() * 2 + 16);
    for (t_object *b : boxes)
        if (jb(b)->id && jb(b)->id->name[0])
            scope.ids.insert(jb(b)->id, b);
    scope.complete = scope.ids.size() == boxes.size();
}

void scope_end(PasteScope &scope)
{
    s_scope = scope.outer;
}

// A box the paste made: the map stays complete when it is the one new
// member of the box list.
void scope_add(t_object *patcher, t_object *box)
{
    PasteScope *scope = scope_of(patcher);
    if (!scope)
        return;
    t_symbol *id = jb(box)->id;
    if (id && id->name[0] && scope->ids.insert(id, box) && scope->complete)
        scope->complete = static_cast<t_atom_long>(scope->ids.size()) == linklist_getsize(jp(patcher)->boxes);
    else
        scope->complete = false;
}

} // namespace

t_object *paste_getboxfromid(t_object *patcher, t_symbol *id)
{
    PasteScope *scope = (patcher && id) ? scope_of(patcher) : nullptr;
    if (scope) {
        if (t_object **found = scope->ids.find(id))
            return *found;
        if (scope->complete &&
            static_cast<t_atom_long>(scope->ids.size()) == linklist_getsize(jp(patcher)->boxes))
            return nullptr;
    }
    return jpatcher_getboxfromid(patcher, id);
}

void paste_forgetbox(t_object *patcher, t_object *box)
{
    for (PasteScope *s = s_scope; s; s = s->outer) {
        if (s->patcher != patcher || !jb(box)->id)
            continue;
        if (t_object **found = s->ids.find(jb(box)->id); found && *found == box)
            s->ids.erase(jb(box)->id);
    }
}

t_symbol *paste_newobjid(t_object *patcher)
{
    PasteScope *scope = patcher ? scope_of(patcher) : nullptr;
    if (!scope)
        return jpatcher_newobjid(patcher);
    // The registry's numbering, checked against the paste's table.
    t_jpatcher *x = jp(patcher);
    char text[256];
    for (;;) {
        const long long n = static_cast<long long>(x->nextboxid++);
        if (!x->boxidprefix || !x->boxidprefix->name[0])
            snprintf(text, sizeof text, "obj-%lld", n);
        else
            snprintf(text, sizeof text, "obj-%s-%lld", x->boxidprefix->name, n);
        t_symbol *id = gensym(text);
        if (!paste_getboxfromid(patcher, id))
            return id;
    }
}

// ---------------------------------------------------------------- cords

t_object *paste_makecord(t_object *patcher, t_dictionary *pld, t_paste_index *index)
{
    if (!patcher || !pld)
        return nullptr;
    t_symbol *srcid = nullptr, *dstid = nullptr;
    t_atom_long outlet = 0, inlet = 0;
    if (!read_end(pld, JP_SYM("source"), &srcid, &outlet) ||
        !read_end(pld, JP_SYM("destination"), &dstid, &inlet)) {
        object_error(patcher,
                     "patchcord without a source or destination box id and number: patchcord skipped");
        return nullptr;
    }
    if (outlet < 0 || inlet < 0) {
        object_error(
            patcher,
            "patchcord from %s outlet %lld to %s inlet %lld: negative outlet or inlet: patchcord skipped",
            srcid->name, static_cast<long long>(outlet), dstid->name, static_cast<long long>(inlet));
        return nullptr;
    }
    t_object *src = find_box(patcher, srcid, index);
    t_object *dst = find_box(patcher, dstid, index);
    if (!src || !dst) {
        object_error(patcher, "patchcord from %s to %s: no box with id %s: patchcord skipped", srcid->name,
                     dstid->name, (!src ? srcid : dstid)->name);
        return nullptr;
    }
    const t_paste_index::Key key = {src, static_cast<long>(outlet), dst, static_cast<long>(inlet)};
    bool duplicate;
    if (index) {
        load_cords(patcher, index);
        duplicate = index->cords.find(key) != nullptr;
    } else {
        duplicate =
            jpatcher_getpatchline(patcher, src, static_cast<long>(outlet), dst, static_cast<long>(inlet));
    }
    if (duplicate) {
        object_error(patcher,
                     "patchcord from %s outlet %lld to %s inlet %lld is already there: duplicate skipped",
                     srcid->name, static_cast<long long>(outlet), dstid->name, static_cast<long long>(inlet));
        return nullptr;
    }
    t_atom av[2];
    atom_setobj(av, patcher);
    atom_setobj(av + 1, reinterpret_cast<t_object *>(pld));
    auto *cord = static_cast<t_object *>(object_new_typed(JP_SYM("nobox"), JP_SYM("jpatchline"), 2, av));
    if (cord && index) {
        auto *pl = reinterpret_cast<t_jpatchline *>(cord);
        index->cords.insert(
            {pl->box1, static_cast<long>(pl->outletnum), pl->box2, static_cast<long>(pl->inletnum)}, 0);
    }
    return cord;
}

// ---------------------------------------------------------------- pasting a dictionary

void jpatcher_definestylesfromdictionary(t_object *patcher, t_dictionary *p, long *conflict)
{
    if (conflict)
        *conflict = 0;
    long ac = 0;
    t_atom *av = nullptr;
    if (!patcher || !p || dictionary_getatoms(p, JP_SYM("styles"), &ac, &av) != 0)
        return;
    for (long i = 0; i < ac; i++) {
        t_dictionary *sd = as_dict(av + i);
        if (!sd)
            continue;
        long differs = 0;
        if (style_mergetopatcher(patcher, sd, &differs) != 0 || !differs)
            continue;
        t_symbol *name = nullptr;
        if (dictionary_getsym(sd, JP_SYM("name"), &name) != 0 || !name)
            continue;
        if (!s_style_conflicts) {
            s_style_conflicts = hashtab_new(5);
            hashtab_flags(s_style_conflicts, CONTAINER_FLAG_REF);
        }
        hashtab_storeflags(s_style_conflicts, name, reinterpret_cast<t_object *>(sd), CONTAINER_FLAG_REF);
        if (conflict)
            *conflict = 1;
    }
}

void jpatcher_checkstylename(t_object *patcher, t_object *box)
{
    if (!patcher || !box || !s_style_conflicts)
        return;
    t_symbol *name = object_attr_getsym(box, JP_SYM("style"));
    t_object *sd = nullptr;
    if (name && name->name[0] && hashtab_lookup(s_style_conflicts, name, &sd) == 0 && sd)
        style_applydifferences(patcher, box, name, reinterpret_cast<t_dictionary *>(sd));
}

t_object *jpatcher_get_hubholder(t_object *patcher)
{
    if (!patcher)
        return nullptr;
    t_symbol *key = JP_SYM("##plugdevice##");
    t_object *p = patcher, *top = patcher;
    for (; p; p = jpatcher_getparentpatcher(p)) {
        top = p;
        t_object *dev = nullptr;
        object_obex_lookup(p, key, &dev);
        if (!dev)
            continue;
        // Climb while the parents share the same device.
        for (t_object *up = jpatcher_getparentpatcher(p); up; up = jpatcher_getparentpatcher(up)) {
            t_object *updev = nullptr;
            object_obex_lookup(up, key, &updev);
            if (updev != dev)
                break;
            p = up;
        }
        return p;
    }
    return top;
}

namespace
{
void paste_parameters(t_object *patcher, t_dictionary *P)
{
    t_dictionary *params = sub_dict(P, JP_SYM("parameters"));
    if (!params || jpatcher_get_hubholder(patcher) != patcher)
        return;
    t_dictionary *clone = dictionary_clone(params);
    if (!clone)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(patcher, JP_SYM("arguments"), &ac, &av) == 0 && ac > 0) {
        long n = 0;
        t_symbol **keys = nullptr;
        if (dictionary_getkeys(clone, &n, &keys) == 0) {
            for (long i = 0; i < n; i++) {
                long oc = 0;
                t_atom *ov = nullptr;
                if (dictionary_replaceargs(clone, keys[i], ac, av, '#', 0, &oc, &ov) && ov)
                    sysmem_freeptr(ov);
            }
            dictionary_freekeys(clone, n, keys);
        }
    }
    if (av)
        sysmem_freeptr(av);
    if (t_object *hub = patcherseam_hub_for_patcher(patcher, 1)) {
        object_method(hub, JP_SYM("restorefromdictionary"), clone);
        patcherseam_map_fromdictionary_direct(patcher, P, 0);
    }
    object_free(clone);
}

void paste_boxes(t_object *patcher, t_dictionary *P, bool conflicts, t_paste_index &index)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(P, JP_SYM("boxes"), &ac, &av) != 0)
        return;
    index.boxes.reserve(static_cast<size_t>(ac));
    if (PasteScope *scope = scope_of(patcher))
        scope->ids.reserve(scope->ids.size() + static_cast<size_t>(ac));
    for (long i = 0; i < ac; i++) {
        if (!as_dict(av + i))
            continue;
        t_atom result;
        atom_setobj(&result, nullptr);
        if (jpatcher_newobject(patcher, nullptr, 1, av + i, &result) != 0)
            continue;
        t_object *box = obj_of(&result);
        if (!box)
            continue;
        if (conflicts)
            jpatcher_checkstylename(patcher, box);
        scope_add(patcher, box);
        if (t_symbol *id = jb(box)->id)
            index.boxes.assign(id, box);
    }
}

void paste_lines(t_object *patcher, t_dictionary *P, t_paste_index &index)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(P, JP_SYM("lines"), &ac, &av) != 0)
        return;
    for (long i = 0; i < ac; i++) {
        t_dictionary *pl = sub_dict(as_dict(av + i), JP_SYM("patchline"));
        if (pl)
            paste_makecord(patcher, pl, &index);
    }
}
} // namespace

void paste_boxesandlines(t_object *patcher, t_dictionary *d)
{
    jpatcher_pastefromdictionary(patcher, d);
}

void *jpatcher_pastefromdictionary(t_object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return nullptr;
    t_jpatcher *x = jp(patcher);
    t_symbol *PD = JP_SYM("#PD");
    t_object *savedPD = PD->thing;
    const bool context = x->path > 0;
    if (context)
        eventcontext_begin(10, 0, nullptr, patcher);
    t_dictionary *P = sub_dict(d, JP_SYM("patcher"));
    if (!P)
        P = d;
    // The boxes to come size the renames and the box ids up front.
    long nboxes = 0;
    t_atom *boxes = nullptr;
    dictionary_getatoms(P, JP_SYM("boxes"), &nboxes, &boxes);
    // Room for a rename of every box, so that renames stay quick to find.
    const bool ownnames = !x->namechanges;
    if (ownnames)
        x->namechanges = reinterpret_cast<t_object *>(dictionary_new_hashsize(nboxes > 59 ? nboxes : 59));
    PD->thing = reinterpret_cast<t_object *>(P);
    if (!dictionary_hasentry(P, JP_SYM("appversion")))
        if (t_dictionary *v = jpatcher_fallback_version())
            dictionary_appenddictionary(P, JP_SYM("appversion"), reinterpret_cast<t_object *>(v));
    jpatcher_boxids_reserve(x, linklist_getsize(x->boxes) + nboxes);
    PasteScope scope;
    scope_begin(scope, patcher);
    long conflicts = 0;
    jpatcher_definestylesfromdictionary(patcher, P, &conflicts);
    paste_parameters(patcher, P);
    t_paste_index index;
    paste_boxes(patcher, P, conflicts != 0, index);
    if (s_style_conflicts) {
        hashtab_chuck(s_style_conflicts);
        s_style_conflicts = nullptr;
    }
    paste_lines(patcher, P, index);
    jboxgroup_restorefromdictionary(patcher, P);
    scope_end(scope);

    if (ownnames && x->namechanges) {
        object_free(x->namechanges);
        x->namechanges = nullptr;
    }
    PD->thing = savedPD;
    if (context)
        eventcontext_end();
    return nullptr;
}

// ---------------------------------------------------------------- legacy message text

t_kiv_err jpatcher_pastefrombinbuf(t_object *patcher, t_object *binbuf, long usePO)
{
    if (!patcher || !binbuf)
        return 0;
    t_jpatcher *x = jp(patcher);
    const int16_t savedpath = path_getdefault();
    path_setdefault(static_cast<int16_t>(x->path), 0);
    // Argument references stay as they are written.
    t_atom args[10];
    char name[3] = {'#', '0', 0};
    for (int i = 0; i < 10; i++) {
        name[1] = static_cast<char>('0' + i);
        atom_setsym(args + i, sym(name));
    }
    JP_SYM("patcher")->thing = patcher;
    JP_SYM("#P")->thing = patcher;
    if (x->legacyfont)
        x->legacyfont->number = -1;
    x->linecount = 0;
    if (usePO)
        JP_SYM("#PO")->thing = patcher;
    binbuf_make(reinterpret_cast<t_binbuf *>(binbuf), 10, args, nullptr);
    if (usePO)
        JP_SYM("#PO")->thing = nullptr;
    JP_SYM("#P")->thing = nullptr;
    if (x->legacyfont)
        x->legacyfont->number = -1;
    x->linecount = 0;
    path_setdefault(savedpath, 0);
    return 0;
}

// ---------------------------------------------------------------- legacy creation messages

t_kiv_err jpatcher_newinstance_prepareargs(t_object *patcher, t_symbol **classname, long argc, t_atom *argv,
                                           long *outc, t_atom **outv)
{
    if (!patcher || !classname || !*classname || !outc || !outv || (argc && !argv) || argc < 0)
        return -1;
    *outc = 0;
    *outv = nullptr;
    t_jpatcher *x = jp(patcher);
    bool comment = false;
    if (*classname == JP_SYM("user")) {
        if (argc < 1 || atom_gettype(argv) != A_SYM)
            return -1;
        *classname = atom_getsym(argv);
        argc--;
        argv++;
        if (*classname == JP_SYM("com")) {
            *classname = JP_SYM("comment");
            comment = true;
        }
    }
    if (*classname == JP_SYM("preset") && JP_SYM("_preset")->thing)
        return -1;
    JP_SYM("#P")->thing = patcher;
    if (x->path)
        path_setdefault(static_cast<int16_t>(x->path), 0);
    const long n = argc + (comment ? 2 : 1);
    auto *av = static_cast<t_atom *>(sysmem_newptr(n * static_cast<long>(sizeof(t_atom))));
    if (!av)
        return -1;
    long k = 0;
    atom_setobj(av + k++, patcher);
    if (comment)
        atom_setsym(av + k++, JP_SYM("twobytecomment"));
    for (long i = 0; i < argc; i++)
        av[k++] = argv[i];
    if (*classname == JP_SYM("vpicture"))
        *classname = JP_SYM("fpic");
    t_symbol *ns = (x->classnamespace && x->classnamespace->name[0]) ? x->classnamespace : JP_SYM("box");
    t_kivclass *c = class_findbyname_casefree(ns, *classname);
    if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) {
        *classname = c->name;
        t_dictionary *d = dictionary_new();
        if (d) {
            dictionary_appendobject_flags(d, JP_SYM("#P"), patcher, CONTAINER_FLAG_REF);
            if (c->name == JP_SYM("newex") || c->name == JP_SYM("newobj")) {
                jnewobj_stdargs(d, c->name, n - 1, av + 1);
                atom_setobj(av, reinterpret_cast<t_object *>(d));
                *outc = 1;
                *outv = av;
                return 0;
            }
            atom_setobj(av, reinterpret_cast<t_object *>(d));
        }
    }
    *outc = n;
    *outv = av;
    return 0;
}

t_object *jpatcher_newinstance(t_object *patcher, t_symbol *s, long argc, t_atom *argv)
{
    if (!patcher || !s)
        return nullptr;
    t_jpatcher *x = jp(patcher);
    t_object *savedP = JP_SYM("#P")->thing;
    const int16_t savedpath = path_getdefault();
    t_symbol *cls = s;
    long ac = 0;
    t_atom *av = nullptr;
    if (jpatcher_newinstance_prepareargs(patcher, &cls, argc, argv, &ac, &av) != 0) {
        JP_SYM("#P")->thing = savedP;
        path_setdefault(savedpath, 0);
        return nullptr;
    }
    t_dictionary *owned = (ac >= 1 && as_dict(av)) ? as_dict(av) : nullptr;
    t_symbol *ns = (x->classnamespace && x->classnamespace->name[0]) ? x->classnamespace : JP_SYM("box");
    auto *box = static_cast<t_object *>(object_new_typed(ns, cls, ac, av));
    if (!box) {
        // Where the message put its box; the origin when it named no place.
        double px = 0, py = 0;
        if (ac >= 3) {
            px = atom_getfloat(av + 1);
            py = atom_getfloat(av + 2);
        }
        t_dictionary *d = dictionary_new();
        if (d) {
            t_atom r[4];
            atom_setfloat(r, px);
            atom_setfloat(r + 1, py);
            atom_setfloat(r + 2, 100.0);
            atom_setfloat(r + 3, 20.0);
            dictionary_appendatoms(d, JP_SYM("patching_rect"), 4, r);
            box = jpatcher_makejuibogus(patcher, cls, d);
            object_free(d);
        }
    }
    sysmem_freeptr(av);
    if (box) {
        jpatcher_offsetobject(patcher, box);
        x->lastnewbox = box;
        jpatcher_appendnewobject(patcher, box);
    }
    if (owned)
        object_free(owned);
    if (box && x->hidenext)
        jbox_set_hidden(box, 1);
    JP_SYM("#P")->thing = savedP;
    path_setdefault(savedpath, 0);
    return box;
}

t_object *jpatcher_makejuibogus(t_object *patcher, t_symbol *classname, t_dictionary *d)
{
    if (!patcher)
        return nullptr;
    t_dictionary *copy = d ? dictionary_clone(d) : dictionary_new();
    if (!copy)
        return nullptr;
    // A copied "#P" refers to a patcher the copy does not own.
    dictionary_chuckentry(copy, JP_SYM("#P"));
    dictionary_appendobject_flags(copy, JP_SYM("#P"), patcher, CONTAINER_FLAG_REF);
    dictionary_deleteentry(copy, JP_SYM("realclass"));
    dictionary_appendsym(copy, JP_SYM("realclass"), classname ? classname : JP_SYM(""));
    t_atom a;
    atom_setobj(&a, reinterpret_cast<t_object *>(copy));
    auto *box = static_cast<t_object *>(object_new_typed(JP_SYM("box"), JP_SYM("juibogus"), 1, &a));
    object_free(copy);
    if (box) {
        jb(box)->bogus = 1;
        object_error(box, str_tr("%s: no such object"), classname ? classname->name : "");
    }
    return box;
}

// ---------------------------------------------------------------- paste offset

void jpatcher_offsetobject(t_object *patcher, t_object *box)
{
    if (!patcher || !box)
        return;
    const double dx = jp(patcher)->offset[0], dy = jp(patcher)->offset[1];
    if (dx == 0 && dy == 0)
        return;
    t_pt pt;
    if (jbox_get_patching_position(box, &pt) == 0) {
        pt.x += dx;
        pt.y += dy;
        jbox_set_patching_position(box, &pt);
    }
    t_rect r;
    if (jbox_get_presentation_rect(box, &r) == 0 && r.width != 0 && r.height != 0) {
        r.x += dx;
        r.y += dy;
        jbox_set_presentation_rect(box, &r);
    }
}

void jpatcher_setoffset(t_object *patcher, double x, double y)
{
    if (patcher) {
        jp(patcher)->offset[0] = x;
        jp(patcher)->offset[1] = y;
    }
}

void jpatcher_getoffset(t_object *patcher, t_pt *out)
{
    if (patcher && out) {
        out->x = jp(patcher)->offset[0];
        out->y = jp(patcher)->offset[1];
    }
}

// ---------------------------------------------------------------- new-object log

t_kiv_err jpatcher_beginlognewobjects(t_object *patcher)
{
    if (patcher && !jp(patcher)->newobjlog) {
        jp(patcher)->newobjlog = linklist_new();
        if (jp(patcher)->newobjlog)
            linklist_flags(jp(patcher)->newobjlog, CONTAINER_FLAG_REF);
    }
    return 0;
}

void jpatcher_appendnewobject(t_object *patcher, t_object *box)
{
    if (!patcher || !box || !jp(patcher)->newobjlog)
        return;
    void *last = nullptr;
    if (linklist_last(jp(patcher)->newobjlog, &last) == 0 && last == box)
        return;
    linklist_append(jp(patcher)->newobjlog, box);
}

t_kiv_err jpatcher_getnewobjects(t_object *patcher, long *count, t_atom **atoms)
{
    if (!patcher || !count || !atoms || !jp(patcher)->newobjlog)
        return -1;
    const t_atom_long n = linklist_getsize(jp(patcher)->newobjlog);
    if (n <= 0)
        return -1;
    *atoms =
        static_cast<t_atom *>(sysmem_newptr(static_cast<long>(n * static_cast<t_atom_long>(sizeof(t_atom)))));
    if (!*atoms)
        return -1;
    *count = static_cast<long>(linklist_makeatomarray(jp(patcher)->newobjlog, n, *atoms));
    return 0;
}

long jpatcher_getnewobjectssize(t_object *patcher)
{
    return (patcher && jp(patcher)->newobjlog) ? static_cast<long>(linklist_getsize(jp(patcher)->newobjlog))
                                               : 0;
}

t_kiv_err jpatcher_endlognewobjects(t_object *patcher)
{
    if (patcher && jp(patcher)->newobjlog) {
        object_free(jp(patcher)->newobjlog);
        jp(patcher)->newobjlog = nullptr;
    }
    return 0;
}

// ---------------------------------------------------------------- id renames and names

void jpatcher_appendnamechange(t_object *patcher, t_symbol *oldid, t_symbol *newid)
{
    if (patcher && oldid && newid && jp(patcher)->namechanges) {
        auto *d = reinterpret_cast<t_dictionary *>(jp(patcher)->namechanges);
        if (dictionary_hasentry(d, oldid))
            dictionary_deleteentry(d, oldid);
        dictionary_appendsym(d, oldid, newid);
    }
}

t_symbol *jpatcher_getnamechange(t_object *patcher, t_symbol *id)
{
    t_symbol *renamed = nullptr;
    if (patcher && id && jp(patcher)->namechanges &&
        dictionary_getsym(reinterpret_cast<t_dictionary *>(jp(patcher)->namechanges), id, &renamed) == 0 &&
        renamed)
        return renamed;
    return id;
}

t_symbol *jpatcher_uniqueboxname(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return name;
    t_hashtab *names = jp(patcher)->varnames;
    t_object *held = nullptr;
    char text[512];
    snprintf(text, sizeof text, "%s", name->name);
    if (!names || hashtab_lookup(names, gensym(text), &held) != 0)
        return gensym(text);
    for (long i = 1;; i++) {
        snprintf(text, sizeof text, "%s[%ld]", name->name, i);
        if (hashtab_lookup(names, gensym(text), &held) != 0)
            return gensym(text);
    }
}

t_object *paste_newobject_frombox(t_object *patcher, t_dictionary *boxd)
{
    if (!boxd)
        return nullptr;
    t_dictionary *entry = dictionary_new();
    if (!entry) {
        object_free(boxd);
        return nullptr;
    }
    dictionary_appenddictionary(entry, JP_SYM("box"), reinterpret_cast<t_object *>(boxd));
    t_object *box = newobject_fromdictionary(patcher, entry);
    object_free(entry);
    return box;
}

t_object *newobject_fromboxtext(t_object *patcher, const char *text)
{
    if (!patcher || !text)
        return nullptr;
    return paste_newobject_frombox(patcher, dictionary_fromboxtext(text));
}

t_object *newobject_sprintf(t_object *patcher, const char *fmt, ...)
{
    if (!patcher || !fmt)
        return nullptr;
    va_list ap;
    va_start(ap, fmt);
    t_dictionary *d = dictionary_vsprintf(fmt, ap);
    va_end(ap);
    return paste_newobject_frombox(patcher, d);
}
