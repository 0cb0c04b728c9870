// The preset box. A slot is a flat run of records [length, object, class
// name, selector, arguments...]; storing asks objects to append their
// messages to a collecting buffer bound to "_preset", recalling sends the
// messages back. In the document the object atom becomes its box's id.
#include "ui/windows/presetbox.h"

#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preset.h"

#include "kernel/object/outlets.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/patcher_seams.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace
{

// The cast drops the signature, so the compiler no longer checks it: the argument types given to
// class_addmethod have to match the function's real parameters.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Highest slot number accepted by store, clear, the old text form, the saved form and a linked
// storage object. Because grow creates every slot below the requested one, this also bounds how
// much a single message can allocate.
constexpr t_atom_long k_maxslot = 2048;
constexpr int k_spacing = 4;
constexpr int k_margin = 4;
// Modifier bits, tested the same way by the mouse-down handler and by the hover preview in paint;
// the two must agree or the preview shows the wrong action.
constexpr long k_shift = 2;
constexpr long k_option = 8;
constexpr t_fourcc k_json =
    (t_fourcc('J') << 24) | (t_fourcc('S') << 16) | (t_fourcc('O') << 8) | t_fourcc('N');

// One slot. The stored flag, not the presence of atoms, decides whether the slot counts as filled:
// grow also creates slots merely to fill a gap, and those keep stored at 0. The atom array belongs
// to the slot and goes with it.
struct t_preobj {
    t_object ob;
    char stored;
    t_atomarray *data;
};

using t_slots = std::vector<t_preobj *>;

// Carries slots from old text to the box. It binds itself to "#X" while the text is read; the next
// preset created takes its list and frees it.
struct t_vpreset {
    t_object ob;
    t_slots *slots;
};

// The box's state. Slot numbers are 1-based throughout, so 0 is free to mean "none" in the
// current, pressed and hovered slot.
struct t_jpreset {
    t_jbox b;
    char embed;
    // Set for the length of a recall. Store, clear and execute return at once while it is set, so
    // an object being recalled cannot change or restart the recall through this box.
    char recalling;
    // Set between a shift press and the release that does the store.
    char store_pending;
    // Slots hold old text messages that convert_old still has to rewrite into records.
    char needs_conversion;
    // Slots hold box ids where records need objects; from_saveformat resolves them.
    char needs_reformat;
    t_atom_long current_slot;
    t_atom_long pressed_slot;
    t_atom_ulong mouse_modifiers;
    t_atom_ulong hover_slot;
    t_slots *slots;
    // Four-character file type set by "name"; it filters the open dialog of "read".
    t_symbol *read_type;
    void *recall_outlet;
    void *store_outlet;
    void *exclude_outlet;
    void *include_outlet;
    int spacing;
    int bubblesize;
    int margin;
    t_jrgba bgcolor, textcolor, emptycolor, stored1, active1;
    // Name of the linked storage box, empty when there is none. The name can be set while
    // storage_object is null, for instance after the storage object was freed; storage_ensure then
    // looks it up again.
    t_symbol *pattrstorage;
    t_object *storage_object;
    // 0 saves all stored slots. write_deferred sets it around its call of jpreset_jsave to write a
    // single one.
    t_atom_long save_only_slot;
};

t_kivclass *s_preobj = nullptr;
t_kivclass *s_vpreset = nullptr;
t_kivclass *s_preset = nullptr;

t_symbol *empty()
{
    return sym("");
}

// ---------------------------------------------------------------- slot records

void preobj_append(t_preobj *x, t_object *o, t_symbol *sel, long ac, t_atom *av)
{
    std::vector<t_atom> rec(size_t(ac) + 4);
    atom_setlong(&rec[0], ac + 4);
    atom_setobj(&rec[1], o);
    atom_setsym(&rec[2], object_classname(o));
    atom_setsym(&rec[3], sel ? sel : empty());
    for (long i = 0; i < ac; ++i)
        rec[size_t(i) + 4] = av[i];
    atomarray_appendatoms(x->data, long(rec.size()), rec.data());
}

void preobj_free(t_preobj *x)
{
    if (x->data)
        object_free(x->data);
}

// A new slot starts with a single 0 atom. Readers treat it as empty: a length of 0 ends the record
// walk, and recall wants at least two atoms. vpreset_append replaces it instead of appending after
// it.
t_preobj *preobj_new()
{
    auto *x = static_cast<t_preobj *>(object_alloc(s_preobj));
    if (!x)
        return nullptr;
    t_atom zero;
    atom_setlong(&zero, 0);
    x->data = atomarray_new(1, &zero);
    return x;
}

// Frees the slots and the list itself. Null is accepted, which lets a holder whose list was taken
// over be freed normally.
void free_slots(t_slots *slots)
{
    if (!slots)
        return;
    for (t_preobj *p : *slots)
        object_free(p);
    delete slots;
}

// Makes the list at least n long.
bool grow(t_slots &slots, t_atom_long n)
{
    while (t_atom_long(slots.size()) < n) {
        t_preobj *p = preobj_new();
        if (!p)
            return false;
        slots.push_back(p);
    }
    return true;
}

// Turns a 1-based number into a slot, null outside the list. It never grows the list, so asking
// about a slot has no side effect.
t_preobj *slot(t_jpreset *x, t_atom_long n)
{
    return n >= 1 && n <= t_atom_long(x->slots->size()) ? (*x->slots)[size_t(n - 1)] : nullptr;
}

// Hands out the slot's own atoms, not a copy; changing the slot's data may invalidate them.
long slot_count(t_preobj *p, t_atom **av)
{
    long ac = 0;
    *av = nullptr;
    atomarray_getatoms(p->data, &ac, av);
    return ac;
}

// ---------------------------------------------------------------- the old-form holder

void *vpreset_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_vpreset *>(object_alloc(s_vpreset));
    if (!x)
        return nullptr;
    x->slots = new t_slots;
    // This binding is how jpreset_new finds the holder.
    sym("#X")->thing = &x->ob;
    return x;
}

void vpreset_free(t_vpreset *x)
{
    // Another object may have been bound to "#X" since; only this holder's own binding is removed.
    if (sym("#X")->thing == &x->ob)
        sym("#X")->thing = nullptr;
    free_slots(x->slots);
    x->slots = nullptr;
}

// The first atom is the slot number, the second is dropped, the rest is message text. Long slots
// arrive in several appends: the first replaces the placeholder atom, later ones are added behind
// it. The atoms are not records yet; convert_old makes them so.
void vpreset_append(t_vpreset *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 2 || !x->slots)
        return;
    const t_atom_long n = atom_getlong(av);
    if (n < 1 || n > k_maxslot || !grow(*x->slots, n))
        return;
    t_preobj *p = (*x->slots)[size_t(n - 1)];
    p->stored = 1;
    // Fewer than two atoms means nothing but the placeholder is there.
    if (atomarray_getsize(p->data) < 2)
        atomarray_setatoms(p->data, ac - 2, av + 2);
    else
        atomarray_appendatoms(p->data, ac - 2, av + 2);
}

// ---------------------------------------------------------------- objects that still exist

void gather_live(t_object *patcher, std::unordered_set<t_object *> &live, int depth)
{
    if (!patcher || depth > 64)
        return;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        live.insert(b);
        t_object *o = jbox_get_object(b);
        if (!o || o == b)
            continue;
        live.insert(o);
        if (object_classname(o) == sym("jpatcher"))
            gather_live(o, live, depth + 1);
    }
}

// Stored references are only followed when they are still an object of
// the box's document: a freed object is never touched.
std::unordered_set<t_object *> live_objects(t_jpreset *x)
{
    std::unordered_set<t_object *> live;
    t_object *p = jbox_get_patcher(&x->b.ob);
    gather_live(p ? jpatcher_get_toppatcher(p) : nullptr, live, 0);
    live.insert(&x->b.ob);
    return live;
}

// ---------------------------------------------------------------- storage object

t_object *own_patcher(t_jpreset *x)
{
    t_object *p = jbox_get_patcher(&x->b.ob);
    if (!p)
        object_obex_lookup(&x->b.ob, sym("#P"), &p);
    return p;
}

void clear_all_slots(t_jpreset *x);

// Undoes a link and empties the local slots, whose stored flags only mirrored the storage object.
// The box must be looked up before the name is emptied, because the name is the only way to it.
// Without a link nothing is touched, so a preset with its own slots keeps them.
void storage_detach(t_jpreset *x)
{
    if (!x->pattrstorage || x->pattrstorage == empty())
        return;
    if (t_object *p = own_patcher(x))
        if (t_object *box = jpatcher_resolvebox(p, x->pattrstorage, nullptr))
            object_detach_byptr(&x->b.ob, box);
    x->pattrstorage = empty();
    x->storage_object = nullptr;
    clear_all_slots(x);
}

// Links to the named box and marks as stored the slots that its object lists. Only the flags are
// set, for display and for state checks; the contents stay with the storage object. If the name
// finds no box, nothing changes and the answer is false.
bool storage_attach(t_jpreset *x, t_symbol *name)
{
    t_object *p = own_patcher(x);
    t_object *box = p ? jpatcher_resolvebox(p, name, nullptr) : nullptr;
    if (!box)
        return false;
    object_attach_byptr_register(&x->b.ob, box, sym("box"));
    x->pattrstorage = name;
    x->storage_object = jbox_get_object(box);
    long ac = 0;
    t_atom *av = nullptr;
    // The list comes back through the out pointers of the direct call.
    method m = x->storage_object ? zgetfn(x->storage_object, sym("usedslotlist")) : nullptr;
    if (m && reinterpret_cast<t_kiv_err (*)(t_object *, long *, t_atom **)>(reinterpret_cast<void (*)()>(m))(
                 x->storage_object, &ac, &av) == 0) {
        // Numbers outside 1 to 2048 are skipped. A list of 2 and 5 grows the slots to five and
        // marks just those two.
        for (long i = 0; i < ac; ++i) {
            const t_atom_long n = atom_getlong(av + i);
            if (n > 0 && n <= k_maxslot && grow(*x->slots, n))
                (*x->slots)[size_t(n - 1)]->stored = 1;
        }
    }
    // The list is released here, whether or not the call reported success.
    if (av)
        sysmem_freeptr(av);
    return true;
}

// Answers whether a storage object is linked, linking it on the way.
bool storage_ensure(t_jpreset *x)
{
    t_symbol *name = x->pattrstorage;
    if (!name || name == empty()) {
        storage_detach(x);
        return false;
    }
    if (x->storage_object)
        return true;
    return storage_attach(x, name);
}

// Replaces the link. The old one is detached first, which also empties the name, so a new name
// that finds no box leaves the preset unlinked. The notification at the end makes the attribute's
// real value known, since the setter returned before it was changed.
void storage_link_deferred(t_jpreset *x, t_symbol *, long ac, t_atom *av)
{
    t_symbol *name = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : empty();
    if (name == empty()) {
        storage_detach(x);
    } else if (own_patcher(x)) {
        storage_detach(x);
        storage_attach(x, name);
    }
    object_notify(&x->b.ob, sym("attr_modified"), object_attr_get(&x->b.ob, sym("pattrstorage")));
    jbox_redraw(&x->b.ob);
}

// The setter only queues the work. It also runs while jpreset_new processes its dictionary, when
// the named box may not have been created yet. At most one atom is passed on.
t_kiv_err pattrstorage_set(t_jpreset *x, t_object *, long ac, t_atom *av)
{
    defer_low(&x->b.ob, fm(storage_link_deferred), nullptr, short(ac > 0 ? 1 : 0), av);
    return 0;
}

// ---------------------------------------------------------------- collecting

// Each message of the buffer becomes a record with its length in front.
std::vector<t_atom> convert_binbuf(t_binbuf *b)
{
    std::vector<t_atom> out, message;
    auto flush = [&] {
        if (!message.empty()) {
            t_atom len;
            atom_setlong(&len, long(message.size()) + 1);
            out.push_back(len);
            out.insert(out.end(), message.begin(), message.end());
        }
        message.clear();
    };
    long typeindex = 0, valueindex = 0;
    t_atom a;
    while (binbuf_getatom(b, &typeindex, &valueindex, &a) == 0) {
        if (a.type == A_SEMI)
            flush();
        else
            message.push_back(a);
    }
    // The last message counts even without a closing semicolon; if there was one, the pending
    // message is empty and this adds nothing.
    flush();
    return out;
}

// Runs one collection: `ask` makes objects answer "preset".
template <class Ask> void collect(t_preobj *p, Ask ask)
{
    t_binbuf *buf = binbuf_new();
    if (!buf)
        return;
    sym("_preset")->thing = reinterpret_cast<t_object *>(buf);
    sym("_presetobj")->thing = &p->ob;
    ask();
    sym("_preset")->thing = nullptr;
    sym("_presetobj")->thing = nullptr;
    std::vector<t_atom> recs = convert_binbuf(buf);
    if (!recs.empty())
        atomarray_appendatoms(p->data, long(recs.size()), recs.data());
    binbuf_free(buf);
}

bool outlet_has_connections(void *o)
{
    return outlet_get(o) != nullptr;
}

// The objects a cord from the outlet reaches, oldest connection first.
std::vector<t_object *> connected_to(void *o)
{
    std::vector<t_object *> out;
    for (t_dll *r = static_cast<t_outlet *>(o)->o_connections; r; r = r->d_next) {
        void *rx = r->d_x1;
        t_object *obj = inlet_isinlet(rx) ? static_cast<t_inlet *>(rx)->i_owner : static_cast<t_object *>(rx);
        if (obj && std::find(out.begin(), out.end(), obj) == out.end())
            out.insert(out.begin(), obj);
    }
    return out;
}

// Objects declare "preset" as an internal method, which a message out of
// an outlet does not reach: each connected object is asked directly.
void ask_preset(t_object *o)
{
    if (method m = zgetfn(o, sym("preset")))
        reinterpret_cast<void (*)(t_object *)>(reinterpret_cast<void (*)()>(m))(o);
}

// Slot 0 stands for the current slot, or for slot 1 when there is none. In that second case slot 1
// also becomes current, so storing to 0 in a fresh preset shows slot 1 as active.
t_atom_long resolve_zero(t_jpreset *x, t_atom_long n)
{
    if (n != 0)
        return n;
    if (x->current_slot == 0)
        x->current_slot = 1;
    return x->current_slot;
}

// Fills a slot from one of three sources: the linked storage object, the objects on the include
// outlet, or the boxes of this patcher. The first that applies wins, so with include cords present
// the exclude outlet is not consulted.
void jpreset_store(t_jpreset *x, t_atom_long n)
{
    // The unsigned comparison rejects negative numbers too: -1 becomes a huge value.
    if (t_atom_ulong(n) > t_atom_ulong(k_maxslot) || x->recalling)
        return;
    n = resolve_zero(x, n);
    if (!grow(*x->slots, n))
        return;
    t_preobj *p = (*x->slots)[size_t(n - 1)];
    // The old contents go first, because collect appends. With a linked storage object the slot
    // stays empty here and only its flag is used.
    atomarray_clear(p->data);
    if (storage_ensure(x)) {
        object_method_long(x->storage_object, sym("store"), long(n), nullptr);
    } else if (outlet_has_connections(x->include_outlet)) {
        collect(p, [x] {
            for (t_object *o : connected_to(x->include_outlet))
                ask_preset(o);
        });
    } else {
        const bool excluding = outlet_has_connections(x->exclude_outlet);
        t_object *patcher = jbox_get_patcher(&x->b.ob);
        for (t_object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
             b = jbox_get_nextobject(b)) {
            // In the automatic case, text objects, subpatchers and the preset itself are passed
            // over; a text object gets in by being connected to the include outlet.
            if (object_classname(b) == sym("newobj") || b == &x->b.ob)
                continue;
            t_object *o = jbox_get_object(b);
            if (!o || object_classname(o) == sym("jpatcher") ||
                (excluding && outlet_connected(x->exclude_outlet, o)))
                continue;
            // Only objects that have a "preset" method are asked, so no buffer is made for the
            // others.
            if (zgetfn(o, sym("preset")))
                collect(p, [o] { ask_preset(o); });
        }
    }
    p->stored = 1;
    jbox_redraw(&x->b.ob);
}

// ---------------------------------------------------------------- recall

// The walk over a slot's records stops at a length that cannot be one.
template <class Visit> void walk_records(t_atom *av, long ac, Visit visit)
{
    long i = 0;
    while (i < ac) {
        const t_atom_long len = atom_gettype(av + i) == A_LONG ? atom_getlong(av + i) : 0;
        if (len < 4 || i + len > ac)
            return;
        visit(av + i, long(len));
        i += long(len);
    }
}

void load_conversion(t_jpreset *x);

// Recalls a slot by sending each record's message to its object, or by passing the number to the
// storage object. The slot becomes current in both cases. Nothing goes out of the recall outlet
// here; jpreset_int and the mouse handler do that.
void jpreset_execute(t_jpreset *x, t_atom_long n)
{
    // Loaded slots may still hold ids or old text in place of objects, so they are converted
    // before any record is read.
    if (x->needs_conversion || x->needs_reformat)
        load_conversion(x);
    t_preobj *p = slot(x, n);
    if (n <= 0 || x->recalling || !p)
        return;
    if (storage_ensure(x)) {
        object_method_long(x->storage_object, sym("int"), long(n), nullptr);
    } else {
        // A copy: a recalled object may store or grow the list meanwhile.
        t_atom *av = nullptr;
        long ac = 0;
        // Two atoms rule out both a cleared slot and the single placeholder atom.
        if (atomarray_copyatoms(p->data, &ac, &av) == 0 && ac >= 2) {
            const std::unordered_set<t_object *> live = live_objects(x);
            long gone = 0;
            x->recalling = 1;
            walk_records(av, ac, [&](t_atom *rec, long len) {
                auto *o =
                    static_cast<t_object *>(atom_gettype(rec + 1) == A_OBJ ? atom_getobj(rec + 1) : nullptr);
                t_symbol *cls = atom_getsym(rec + 2);
                // A pointer in the set may belong to a different object than the one stored, if
                // memory was reused. The class name kept in the record must therefore match as
                // well, either directly or through the object's "realclass" attribute.
                if (!o || !live.count(o) ||
                    (object_classname(o) != cls && object_attr_getsym(o, sym("realclass")) != cls)) {
                    ++gone;
                    return;
                }
                // The header takes four atoms, so a record of length 5 sends one argument.
                object_method_typed(o, atom_getsym(rec + 3), len - 4, rec + 4, nullptr);
            });
            x->recalling = 0;
            // What exists is set; the user hears of the rest once per recall.
            if (gone)
                object_warn(&x->b.ob, "slot %lld: %ld stored objects no longer exist",
                            static_cast<long long>(n), gone);
        }
        if (av)
            sysmem_freeptr(av);
    }
    x->current_slot = n;
    jbox_redraw(&x->b.ob);
}

// Takes -1 for all slots, 0 for the current one, or a slot number. Since resolve_zero turns 0 into
// at least 1, only -1 is left below 1 after it.
void jpreset_clear(t_jpreset *x, t_atom_long n)
{
    if (n < -1 || n > k_maxslot || x->recalling)
        return;
    n = resolve_zero(x, n);
    if (storage_ensure(x)) {
        // A delete without arguments stands for all slots.
        if (n > 0)
            object_method_long(x->storage_object, sym("delete"), long(n), nullptr);
        else
            object_method_typed(x->storage_object, sym("delete"), 0, nullptr, nullptr);
    } else if (n <= 0) {
        // The slots are emptied, not removed, so the list keeps its length.
        for (t_preobj *p : *x->slots) {
            atomarray_clear(p->data);
            p->stored = 0;
        }
    } else if (t_preobj *p = slot(x, n)) {
        atomarray_clear(p->data);
        p->stored = 0;
    }
    if (n == -1 || n == x->current_slot)
        x->current_slot = 0;
    jbox_redraw(&x->b.ob);
}

// Empties only the box's own list: no message to a storage object, no redraw, and no check for a
// running recall. storage_detach relies on this while it takes the link apart.
void clear_all_slots(t_jpreset *x)
{
    for (t_preobj *p : *x->slots) {
        atomarray_clear(p->data);
        p->stored = 0;
    }
    if (x->current_slot)
        x->current_slot = 0;
}

// ---------------------------------------------------------------- saved form

t_symbol *invalid()
{
    return sym("<invalid>");
}

// An object that is itself a box is used directly; any other object leads to its box through its
// "#B" entry. The live check comes first because the lookups read the object's memory.
t_symbol *box_id_of(t_object *o, const std::unordered_set<t_object *> &live)
{
    if (!o || !live.count(o))
        return invalid();
    t_object *box = nullptr;
    if (object_classname(o) != sym("jpatcher") && jbox_get_patcher(o) && jbox_get_object(o))
        box = o;
    else
        object_obex_lookup(o, sym("#B"), &box);
    t_symbol *id = box ? object_attr_getsym(box, sym("id")) : nullptr;
    return id && id != empty() ? id : invalid();
}

// Overwrites the atoms it is given, so it must work on a copy of a slot; otherwise the running
// preset would lose its object references on each save. Only the object atom of a record changes,
// and its length stays the same. Like walk_records, it stops at a length that does not fit.
void to_saveformat(t_jpreset *x, t_atom *av, long ac)
{
    const std::unordered_set<t_object *> live = live_objects(x);
    long i = 0;
    while (i < ac) {
        const t_atom_long len = atom_gettype(av + i) == A_LONG ? atom_getlong(av + i) : 0;
        if (len < 4 || i + len > ac) {
            if (len >= 1 && i + 1 >= ac)
                cpost("overwrite detected\n");
            return;
        }
        if (atom_gettype(av + i + 1) == A_OBJ)
            atom_setsym(av + i + 1, box_id_of(static_cast<t_object *>(atom_getobj(av + i + 1)), live));
        i += long(len);
    }
}

// Replaces each id by an object, in place. For a text object box the record needs the object
// inside, for other boxes the box itself. An id that finds nothing becomes a null object, so the
// record stays but is skipped on recall. Records that already hold an object are left alone, which
// makes a second pass harmless.
void from_saveformat(t_jpreset *x, t_preobj *p)
{
    t_object *patcher = jbox_get_patcher(&x->b.ob);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(p->data, &ac, &av);
    walk_records(av, ac, [&](t_atom *rec, long) {
        if (atom_gettype(rec + 1) != A_SYM)
            return;
        t_symbol *id = atom_getsym(rec + 1);
        t_object *box = id != invalid() && patcher ? jpatcher_getboxfromid(patcher, id) : nullptr;
        t_object *o = box;
        if (box && object_classname(box) == sym("newobj"))
            o = jbox_get_object(box);
        atom_setobj(rec + 1, o);
    });
}

// Old text patchers: "object number, three dropped atoms, selector,
// arguments ;" per message, the number indexing the patcher's boxes.
void convert_old(t_jpreset *x, t_preobj *p)
{
    t_object *patcher = jbox_get_patcher(&x->b.ob);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(p->data, &ac, &av);
    std::vector<t_atom> out;
    long start = 0;
    for (long i = 0; i <= ac; ++i) {
        const bool end = i == ac || (atom_gettype(av + i) == A_SYM && atom_getsym(av + i) == sym(";"));
        if (!end)
            continue;
        const long n = i - start;
        // Fewer than five atoms carry no selector: the message is dropped.
        if (n >= 5) {
            t_object *box =
                patcher ? jpatcher_getnthobject(patcher, long(atom_getlong(av + start))) : nullptr;
            t_object *o = box ? jbox_get_object(box) : nullptr;
            const long args = n - 5;
            t_atom head[4];
            atom_setlong(head, args + 4);
            atom_setobj(head + 1, o);
            atom_setsym(head + 2, box ? object_classname(o ? o : box) : invalid());
            head[3] = av[start + 4];
            out.insert(out.end(), head, head + 4);
            out.insert(out.end(), av + start + 5, av + start + 5 + args);
        }
        start = i + 1;
    }
    // The result is written back only now: av points into this same array during the loop.
    atomarray_setatoms(p->data, long(out.size()), out.data());
}

// Brings loaded slots into record form, once per load, and clears the flag that asked for it. It
// has to wait until the patcher's boxes exist, because both conversions look boxes up. Besides the
// load bang, recall and save call it, so neither sees unconverted atoms.
void load_conversion(t_jpreset *x)
{
    if (x->needs_conversion) {
        for (t_preobj *p : *x->slots)
            if (p->stored)
                convert_old(x, p);
        x->needs_conversion = 0;
    } else if (x->needs_reformat) {
        for (t_preobj *p : *x->slots)
            if (p->stored && atomarray_getsize(p->data) > 0)
                from_saveformat(x, p);
        x->needs_reformat = 0;
    }
}

void jpreset_loadbang(t_jpreset *x)
{
    load_conversion(x);
}

// Serves both the document and write_deferred. With a storage link only its name is written, since
// the slot contents live elsewhere. Otherwise each stored slot becomes a dictionary with "number"
// and "data".
void jpreset_jsave(t_jpreset *x, t_dictionary *d)
{
    if (x->needs_conversion || x->needs_reformat)
        load_conversion(x);
    if (x->pattrstorage && x->pattrstorage != empty()) {
        dictionary_appendsym(d, sym("pattrstorage"), x->pattrstorage);
        return;
    }
    std::vector<t_atom> dicts;
    for (size_t i = 0; i < x->slots->size(); ++i) {
        // The number is saved with each slot because unstored ones are skipped: if only slots 2
        // and 7 are stored, two dictionaries are written and both slots return to their places.
        const t_atom_long number = t_atom_long(i) + 1;
        if (x->save_only_slot && number != x->save_only_slot)
            continue;
        t_preobj *p = (*x->slots)[i];
        long ac = 0;
        t_atom *av = nullptr;
        if (!p->stored || atomarray_copyatoms(p->data, &ac, &av) != 0 || ac == 0) {
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        // Works on the copy made above, so the slot itself keeps its object pointers.
        to_saveformat(x, av, ac);
        t_dictionary *one = dictionary_new();
        dictionary_appendlong(one, sym("number"), number);
        dictionary_appendatoms(one, sym("data"), ac, av);
        sysmem_freeptr(av);
        t_atom a;
        atom_setobj(&a, one);
        dicts.push_back(a);
    }
    if (dicts.empty())
        return;
    t_atomarray *aa = atomarray_new(long(dicts.size()), dicts.data());
    // The flag ties the slot dictionaries to the array, so they are freed along with it.
    atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, sym("preset_data"), reinterpret_cast<t_object *>(aa));
}

// Reads what jpreset_jsave wrote. Slots named in the data are overwritten and others are kept.
// Entries that are not dictionaries, lack data, or have a number outside 1 to 2048 are skipped
// without ending the load.
t_kiv_err preset_data_set(t_jpreset *x, t_object *, long ac, t_atom *av)
{
    for (long i = 0; i < ac; ++i) {
        auto *d = static_cast<t_dictionary *>(atom_gettype(av + i) == A_OBJ ? atom_getobj(av + i) : nullptr);
        if (!d || object_classname(d) != sym("dictionary"))
            continue;
        t_atom_long number = 0;
        long dc = 0;
        t_atom *dv = nullptr;
        if (dictionary_getlong(d, sym("number"), &number) != 0 || number < 1 || number > k_maxslot)
            continue;
        if (dictionary_getatoms(d, sym("data"), &dc, &dv) != 0 || dc < 1 || !grow(*x->slots, number))
            continue;
        t_preobj *p = (*x->slots)[size_t(number - 1)];
        // The saved form holds no objects; one that comes from the file
        // (a nested dictionary) goes with the dictionary that owns it.
        std::vector<t_atom> atoms(dv, dv + dc);
        for (t_atom &a : atoms)
            if (atom_gettype(&a) == A_OBJ)
                atom_setsym(&a, invalid());
        atomarray_setatoms(p->data, dc, atoms.data());
        p->stored = 1;
        // The atoms still hold box ids. During document load the boxes may not exist yet, so the
        // lookup is left to load_conversion.
        x->needs_reformat = 1;
    }
    if (ac > 0)
        jbox_redraw(&x->b.ob);
    return 0;
}

// ---------------------------------------------------------------- files

// "read"/"write" take [number] symbol or a symbol: the file name, if any.
t_symbol *file_argument(long ac, t_atom *av, t_atom_long *number)
{
    *number = 0;
    if (ac >= 1 && atom_gettype(av) == A_SYM)
        return atom_getsym(av);
    if (ac >= 1 && (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT)) {
        *number = atom_getlong(av);
        if (ac >= 2 && atom_gettype(av + 1) == A_SYM)
            return atom_getsym(av + 1);
    }
    return nullptr;
}

// Writes the same dictionary that a document would contain. Without a name a save dialog supplies
// both name and folder; cancelling it writes nothing.
void write_deferred(t_jpreset *x, t_symbol *, long ac, t_atom *av)
{
    t_atom_long number = 0;
    t_symbol *name = file_argument(ac, av, &number);
    char filename[MAX_PATH_CHARS];
    short path = 0;
    if (name && name != empty()) {
        std::snprintf(filename, sizeof filename, "%s", name->name);
        path = path_getdefault();
    } else {
        std::snprintf(filename, sizeof filename, "untitled.kivpresets");
        t_fourcc type = k_json, types[1] = {k_json};
        if (saveasdialog_extended(filename, &path, &type, types, 1) != 0)
            return;
    }
    t_dictionary *d = dictionary_new();
    x->save_only_slot = number;
    jpreset_jsave(x, d);
    // Must be reset, or the next save of the document would contain only this slot.
    x->save_only_slot = 0;
    dictionary_write(d, filename, path);
    object_free(d);
}

// Loads slots from a JSON file into the current list; slots not in the file stay as they are.
void read_deferred(t_jpreset *x, t_symbol *, long ac, t_atom *av)
{
    t_atom_long number = 0;
    t_symbol *name = file_argument(ac, av, &number);
    t_fourcc types[TYPELIST_MAX] = {};
    short ntypes = 0;
    if (x->read_type && x->read_type != empty()) {
        // Short type names are padded with spaces and long ones cut: "abc" is used as "abc ",
        // "abcdef" as "abcd". The type affects only the dialog, not a file given by name.
        char four[5] = "    ";
        std::memcpy(four, x->read_type->name, std::min<size_t>(4, std::strlen(x->read_type->name)));
        types[0] = (t_fourcc(four[0]) << 24) | (t_fourcc(four[1]) << 16) | (t_fourcc(four[2]) << 8) |
                   t_fourcc(four[3]);
        ntypes = 1;
    } else {
        typelist_make(types, 1, &ntypes);
    }
    char filename[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (name && name != empty()) {
        std::snprintf(filename, sizeof filename, "%s", name->name);
        if (locatefile_extended(filename, &path, &type, nullptr, 0) != 0) {
            error("preset: file %s not found", name->name);
            return;
        }
    } else if (open_dialog(filename, &path, &type, types, ntypes) != 0) {
        return;
    }
    if (type != k_json) {
        object_error(&x->b.ob, "importing old preset files not implemented");
        return;
    }
    t_dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != 0 || !d)
        return;
    t_object *aa = nullptr;
    long dc = 0;
    t_atom *dv = nullptr;
    // The entry is accepted as an atom array or as plain atoms; both end in the same setter.
    if (dictionary_getatomarray(d, sym("preset_data"), &aa) == 0 && aa &&
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(aa), &dc, &dv) == 0) {
        preset_data_set(x, nullptr, dc, dv);
        // The patcher is already complete here and no load bang follows, so the ids are resolved
        // at once.
        load_conversion(x);
    } else if (dictionary_getatoms(d, sym("preset_data"), &dc, &dv) == 0) {
        preset_data_set(x, nullptr, dc, dv);
        load_conversion(x);
    }
    // The slots survive this because preset_data_set copied the atoms and replaced any object
    // among them.
    object_free(d);
}

// A linked storage object gets the message unchanged. Otherwise the work is deferred, since it may
// open a dialog and touches the disk; the same holds for read.
void jpreset_write(t_jpreset *x, t_symbol *s, long ac, t_atom *av)
{
    if (storage_ensure(x)) {
        object_method_typed(x->storage_object, sym("write"), ac, av, nullptr);
        return;
    }
    defer(&x->b.ob, fm(write_deferred), s, short(ac), av);
}

void jpreset_read(t_jpreset *x, t_symbol *s, long ac, t_atom *av)
{
    if (storage_ensure(x)) {
        object_method_typed(x->storage_object, sym("read"), ac, av, nullptr);
        return;
    }
    defer(&x->b.ob, fm(read_deferred), s, short(ac), av);
}

// ---------------------------------------------------------------- messages

void jpreset_int(t_jpreset *x, t_atom_long n)
{
    if (jpreset_getstate(&x->b.ob, n) == 3)
        return;
    jpreset_execute(x, n);
    outlet_int(x->recall_outlet, n);
}

// The fraction is cut off: 2.9 recalls slot 2.
void jpreset_float(t_jpreset *x, double f)
{
    jpreset_int(x, t_atom_long(f));
}

// Repeats the current slot without sending its number out.
void jpreset_bang(t_jpreset *x)
{
    if (x->current_slot)
        jpreset_execute(x, x->current_slot);
}

void jpreset_list(t_jpreset *x, t_symbol *, long, t_atom *)
{
    jpreset_bang(x);
}

void jpreset_storemsg(t_jpreset *x, t_atom_long n)
{
    jpreset_store(x, n);
}

void jpreset_clearmsg(t_jpreset *x, t_atom_long n)
{
    jpreset_clear(x, n);
}

void jpreset_clearall(t_jpreset *x)
{
    jpreset_clear(x, -1);
}

void jpreset_name(t_jpreset *x, t_symbol *s)
{
    x->read_type = s ? s : empty();
}

// Turns the positional arguments into dictionary entries: they become the rectangle, and fixed
// sizes are added.
void jpreset_stdargs(t_jpreset *, t_dictionary *d, long ac, t_atom *av)
{
    if (!d)
        return;
    dictionary_appendatoms(d, sym("patching_rect"), ac, av);
    dictionary_appendlong(d, sym("bubblesize"), 8);
    dictionary_appendlong(d, sym("margin"), 4);
    dictionary_appendlong(d, sym("spacing"), 2);
}

// Outlet indices run from left to right: include, recalled number, exclude, stored number. This is
// the reverse of the order in which jpreset_new creates them.
void jpreset_assist(t_jpreset *, void *, long m, long a, char *s)
{
    if (m == 1)
        std::snprintf(s, 512, "Store or Recall Presets");
    else if (m == 2 && a == 0)
        sprintf_tr(s, "Connect to Objects to Include in a Preset");
    else if (m == 2 && a == 1)
        sprintf_tr(s, "Preset Number When Recalled");
    else if (m == 2 && a == 2)
        sprintf_tr(s, "Connect to Objects to Exclude From a Preset");
    else if (m == 2 && a == 3)
        sprintf_tr(s, "Preset Number When Stored");
}

// Handles the box's own notifications and those of the linked storage box. A changed slot rebuilds
// the link, which refreshes the stored flags. When the storage object is freed only the pointer is
// dropped; the name stays, so storage_ensure can link again.
t_kiv_err jpreset_notify(t_jpreset *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    if (sender == &x->b.ob)
        return jbox_notify(&x->b.ob, s, msg, sender, data);
    if (x->pattrstorage && x->pattrstorage != empty() && jbox_get_object(sender) == x->storage_object) {
        if (msg == sym("slot_modified") && x->storage_object) {
            // Kept in a local because storage_detach empties the field.
            t_symbol *name = x->pattrstorage;
            storage_detach(x);
            storage_attach(x, name);
        } else if (msg == sym("free")) {
            object_detach_byptr(&x->b.ob, sender);
            x->storage_object = nullptr;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- grid, paint, mouse

struct Grid {
    double step;
    long columns, rows;
};

// A box of 100 by 40 with squares of 8, spacing 4 and margin 4 has step 12, 96/12 = 8 columns and
// 36/12 = 3 rows, so 24 slots. Very small boxes still get one square. Paint and hit test both use
// this, which keeps clicks on the squares that are drawn.
Grid grid(const t_jpreset *x, double w, double h)
{
    Grid g{double(x->bubblesize + x->spacing), 1, 1};
    g.columns = std::max(1L, long((w - x->margin) / g.step));
    g.rows = std::max(1L, long((h - x->margin) / g.step));
    return g;
}

// Slots run along the rows. With 8 columns, slot 10 is in column 1 of row 1 (both from 0), so with
// step 12 and margin 4 its square starts at 16, 16.
t_rect square_of(const t_jpreset *x, const Grid &g, long k)
{
    const long col = (k - 1) % g.columns, row = (k - 1) / g.columns;
    return {col * g.step + x->margin, row * g.step + x->margin, double(x->bubblesize), double(x->bubblesize)};
}

t_jrgba with_alpha(t_jrgba c, double factor)
{
    c.alpha *= factor;
    return c;
}

void fill(t_jgraphics *g, const t_rect &r, const t_jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
    jgraphics_fill(g);
}

// Draws the hovered slot's number, plus its name if the storage object has one, as in "3: intro".
// The text goes inside the square if it fits, otherwise beside it.
void paint_label(t_jpreset *x, t_jgraphics *g, const t_rect &sq, double W, double H)
{
    char text[256];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x->hover_slot));
    if (x->storage_object && zgetfn(x->storage_object, sym("slotname_get"))) {
        auto *name = static_cast<t_symbol *>(
            object_method(x->storage_object, sym("slotname_get"), reinterpret_cast<void *>(x->hover_slot)));
        if (name && name != empty()) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, ": %s", name->name);
        }
    }
    t_jfont *font = jbox_createfont(&x->b.ob);
    if (!font)
        return;
    double tw = 0, th = 0;
    jfont_text_measure(font, text, &tw, &th);
    const double s = sq.width, bx = sq.x, by = sq.y, right = bx + s;
    t_rect r{bx, by, s, s};
    long flags = 0;
    if (!(s > tw + 1 && s > th + 2)) {
        // The right side is preferred. In a box 100 wide, a square from 88 to 96 and a text of 20
        // would reach 121, beyond 98, so the label moves left and starts at 88 - 20 - 4 = 64.
        const bool leftside = right + tw + 5 > W - 2;
        if (tw < s && th < s) {
            r = {leftside ? bx - s - x->spacing : right + x->spacing, by, s, s};
        } else {
            flags = JGRAPHICS_TEXTLAYOUT_NOWRAP | JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
            r = {leftside ? bx - tw - x->spacing : right + x->spacing, by, tw, std::max(th, s)};
            // The text is too wide for the left side as well. The side with more room is taken and
            // the label narrowed to it, which the ellipsis flag allows for. In a box 40 wide with
            // a square from 16 to 24, both sides have 16, so the left one is used with a width of
            // 10.
            if (r.x < 5) {
                if (W - right > bx)
                    r = {right + x->spacing, by, W - 2 - (right + x->spacing), std::max(th, s)};
                else
                    r = {2, by, bx - 2 - x->spacing, std::max(th, s)};
            }
        }
        // Near the bottom edge the label is moved up to stay inside the box.
        if (by + th > H)
            r.y = H - th;
    }
    // A translucent backing keeps the text readable over the squares; it fades along with the text
    // colour's alpha.
    t_jrgba back = jgraphics_jrgba_contrasting(&x->textcolor, 1.0);
    back.alpha = 0.4 * x->textcolor.alpha;
    jgraphics_set_source_jrgba(g, &back);
    jgraphics_rectangle_rounded(g, r.x - 2, r.y - 2, r.width + 4, r.height + 4, 4, 4);
    jgraphics_fill(g);
    t_jtextlayout *layout = jtextlayout_create();
    if (layout) {
        jtextlayout_set(layout, text, font, r.x, r.y, r.width, r.height,
                        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, flags);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

// Paints background, squares, then the label. Each square's colour comes from jpreset_getstate, so
// drawing and behaviour share one idea of a slot's state.
void jpreset_paint(t_jpreset *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect box{0, 0, x->b.patching_rect.width, x->b.patching_rect.height};
    t_rect got;
    // The box can have another size in this view than its patching rectangle, which serves as the
    // fallback.
    if (jbox_get_rect_for_view(&x->b.ob, view, &got) == 0)
        box = {0, 0, got.width, got.height};
    fill(g, box, x->bgcolor);
    t_jrgba pressed = x->active1;
    jgraphics_jrgba_set_brightness(&pressed, 0.4);
    // Indexed by the state: pressed, current, stored, empty. The order must follow the return
    // values of jpreset_getstate.
    const t_jrgba colours[4] = {pressed, x->active1, x->stored1, x->emptycolor};
    const Grid gr = grid(x, box.width, box.height);
    const bool locked = view && patcherview_get_locked(view);
    bool hovered = false;
    t_rect hoversq{};
    for (long k = 1; k <= gr.rows * gr.columns; ++k) {
        const t_rect sq = square_of(x, gr, k);
        const t_jrgba state = colours[jpreset_getstate(&x->b.ob, k)];
        // Hover feedback appears only in a locked view. Shift tints the square as active, since a
        // click would store; shift with option tints it as empty, since a click would clear.
        if (locked && t_atom_ulong(k) == x->hover_slot) {
            t_jrgba c = state;
            if ((x->mouse_modifiers & k_shift) && (x->mouse_modifiers & k_option))
                c = with_alpha(x->emptycolor, 0.4);
            else if (x->mouse_modifiers & k_shift)
                c = with_alpha(x->active1, 0.4);
            fill(g, sq, c);
            const t_jrgba outline = jgraphics_jrgba_contrasting(&state, 0.4);
            jgraphics_set_source_jrgba(g, &outline);
            jgraphics_set_line_width(g, 1);
            jgraphics_rectangle(g, sq.x + 0.5, sq.y + 0.5, sq.width - 1, sq.height - 1);
            jgraphics_stroke(g);
            hovered = true;
            hoversq = sq;
        } else {
            fill(g, sq, state);
        }
    }
    // Drawn after the loop so that later squares do not cover the label. Linking the storage
    // object first lets it supply the slot name. A fully transparent text colour turns the label
    // off.
    if (hovered && x->textcolor.alpha > 0) {
        storage_ensure(x);
        paint_label(x, g, hoversq, box.width, box.height);
    }
}

// Uses the same size as paint, the view's rectangle if there is one; a different size would change
// the number of columns and with it the slot numbers.
t_atom_long slot_at(t_jpreset *x, t_object *view, t_pt pt)
{
    double w = x->b.patching_rect.width, h = x->b.patching_rect.height;
    t_rect got;
    if (view && jbox_get_rect_for_view(&x->b.ob, view, &got) == 0) {
        w = got.width;
        h = got.height;
    }
    return jpreset_pt2index(&x->b.ob, pt.x, pt.y, w, h);
}

// Shift with option clears at once. Shift alone only marks the slot; the store waits for the
// release. A plain click recalls a filled slot and sends its number, and does nothing on an empty
// one.
void jpreset_mousedown(t_jpreset *x, t_object *view, t_pt pt, long modifiers)
{
    const t_atom_long n = slot_at(x, view, pt);
    x->store_pending = 0;
    x->pressed_slot = 0;
    x->mouse_modifiers = t_atom_ulong(modifiers);
    if ((modifiers & k_shift) && (modifiers & k_option)) {
        jpreset_clear(x, n);
    } else if (modifiers & k_shift) {
        x->pressed_slot = n;
        x->store_pending = 1;
        jbox_redraw(&x->b.ob);
    } else if (jpreset_getstate(&x->b.ob, n) != 3) {
        jpreset_execute(x, n);
        outlet_int(x->recall_outlet, n);
        x->pressed_slot = n;
    }
}

// Completes a shift click. The slot stored is the one that was pressed, even if the pointer has
// moved since. The number goes out after the store, and the square then loses its pressed colour.
void jpreset_mouseup(t_jpreset *x, t_object *, t_pt, long)
{
    x->mouse_modifiers = 0;
    if (x->store_pending) {
        jpreset_store(x, x->pressed_slot);
        outlet_int(x->store_outlet, x->pressed_slot);
        x->store_pending = 0;
    }
    if (x->pressed_slot) {
        x->pressed_slot = 0;
        jbox_redraw(&x->b.ob);
    }
}

// A redraw is asked for only when the slot or the modifiers change, so moving within one square
// costs nothing. Modifiers count because they alter the hover tint.
void jpreset_mousemove(t_jpreset *x, t_object *view, t_pt pt, long modifiers)
{
    const t_atom_long n = slot_at(x, view, pt);
    if (t_atom_ulong(n) != x->hover_slot || t_atom_ulong(modifiers) != x->mouse_modifiers) {
        x->hover_slot = t_atom_ulong(n);
        x->mouse_modifiers = t_atom_ulong(modifiers);
        jbox_redraw(&x->b.ob);
    }
}

void jpreset_mouseleave(t_jpreset *x, t_object *, t_pt, long)
{
    x->mouse_modifiers = 0;
    if (x->hover_slot) {
        x->hover_slot = 0;
        jbox_redraw(&x->b.ob);
    }
}

// ---------------------------------------------------------------- life

void *jpreset_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_preset)
        return nullptr;
    auto *x = static_cast<t_jpreset *>(object_alloc(s_preset));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 65615, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Outlets are created from right to left, so the last one made is the leftmost.
    x->store_outlet = intout(x);
    x->exclude_outlet = outlet_new(x, "preset");
    x->recall_outlet = intout(x);
    x->include_outlet = outlet_new(x, "preset");
    x->read_type = empty();
    x->pattrstorage = empty();
    x->margin = k_margin;
    x->spacing = k_spacing;
    x->bubblesize = 8;
    x->embed = 1;
    t_object *held = sym("#X")->thing;
    // Old text creates a "vpreset" holder just before the box. Its list is taken over, and its
    // pointer is set to null before the holder is freed, or the slots would be freed with it.
    if (held && !object_isnogood(held) && object_classname(held) == sym("vpreset")) {
        auto *v = reinterpret_cast<t_vpreset *>(held);
        x->slots = v->slots;
        v->slots = nullptr;
        sym("#X")->thing = nullptr;
        object_free(v);
        x->needs_conversion = 1;
    } else {
        x->slots = new t_slots;
    }
    jbox_processlegacydefaults(&x->b, d, 0);
    attr_dictionary_process(&x->b.ob, d);
    // Interaction state starts clean after the attributes are set. needs_reformat is not touched
    // here, since preset_data_set may just have raised it.
    x->hover_slot = 0;
    x->recalling = 0;
    x->store_pending = 0;
    x->current_slot = 0;
    x->pressed_slot = 0;
    jbox_ready(&x->b);
    return x;
}

void jpreset_free(t_jpreset *x)
{
    // Comes before the slots are freed, because detaching clears them through the same list.
    storage_detach(x);
    free_slots(x->slots);
    x->slots = nullptr;
    jbox_free(&x->b);
}

// The minimum of 2 keeps squares visible and the grid step, by which the layout divides, above
// zero.
t_kiv_err bubblesize_set(t_jpreset *x, t_object *, long ac, t_atom *av)
{
    if (ac > 0)
        x->bubblesize = int(std::max<t_atom_long>(2, atom_getlong(av)));
    jbox_redraw(&x->b.ob);
    return 0;
}

// Accepts a value and drops it; used for attribute names that have no effect on this box.
t_kiv_err ignore_set(t_object *, t_object *, long, t_atom *)
{
    return 0;
}

// Reports zero atoms and leaves the atom pointer untouched. For preset_data this means the slots
// are written by jpreset_jsave, not read through the attribute.
t_kiv_err nothing_get(t_object *, t_object *, long *ac, t_atom **)
{
    *ac = 0;
    return 0;
}

void aa_sym(t_kivclass *c, const char *attr, const char *key, const char *value)
{
    t_atom a;
    atom_setsym(&a, sym(value));
    class_attr_addattr_atoms(c, attr, key, sym("symbol"), 0, 1, &a);
}

void aa_long(t_kivclass *c, const char *attr, const char *key, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, attr, key, sym("long"), 0, 1, &a);
}

// Adds an attribute name to a dictionary kept on the class. The first call creates it and later
// ones extend it. If it cannot be stored on the class it is freed again and the name is not
// recorded.
void legacy_table_add(t_kivclass *c, const char *attr)
{
    t_symbol *key = sym("legacydefaults");
    auto *table = static_cast<t_dictionary *>(class_extra_lookup(c, key));
    if (!table) {
        table = dictionary_new();
        if (!table || class_extra_store(c, key, reinterpret_cast<t_object *>(table)) != 0) {
            if (table)
                object_free(table);
            return;
        }
    }
    dictionary_appendsym(table, sym(attr), sym(attr));
}

struct ColourAttr {
    const char *name, *label, *preview, *style, *legacy;
    size_t offset;
};

// One row per colour attribute; jpreset_initclass registers them all in one loop, so a new colour
// needs a field in t_jpreset and a row here.
const ColourAttr k_colours[] = {
    {"bgcolor", "Background Color", "rect_fill", "bgcolor", ".94 .94 .94 1.", offsetof(t_jpreset, bgcolor)},
    {"textcolor", "Text Color", "text_number", "textcolor", ".5 .5 .5 1.", offsetof(t_jpreset, textcolor)},
    {"stored1", "Stored Color", "rect_fill", "accentcolor", ".412 .412 .412 1.",
     offsetof(t_jpreset, stored1)},
    {"active1", "Active Color", "rect_fill", "color", ".79 .83 1. 1.", offsetof(t_jpreset, active1)},
    {"emptycolor", "Empty Color", "rect_fill", "elementcolor", ".83 .83 .83 1.",
     offsetof(t_jpreset, emptycolor)},
};

} // namespace

extern "C" {

// Called by an object answering "preset": adds the message that will restore its value. Outside a
// collection "_preset" is unbound and the call does nothing.
void preset_int(t_object *x, t_atom_long value)
{
    auto *buf = reinterpret_cast<t_binbuf *>(gensym("_preset")->thing);
    if (!buf || !x)
        return;
    binbuf_vinsert(buf, "ossl", x, object_classname(x), gensym("int"), long(value));
}

// Like preset_int, but the recall sends "set" in place of "int".
void preset_set(t_object *x, t_atom_long value)
{
    auto *buf = reinterpret_cast<t_binbuf *>(gensym("_preset")->thing);
    if (!buf || !x)
        return;
    binbuf_vinsert(buf, "ossl", x, object_classname(x), gensym("set"), long(value));
}

// For values that take more than one integer. The atoms must start with object, class name and
// selector, because recall reads those positions in each record.
void preset_store(const char *fmt, ...)
{
    auto *buf = reinterpret_cast<t_binbuf *>(gensym("_preset")->thing);
    if (!buf || !fmt)
        return;
    va_list args;
    va_start(args, fmt);
    binbuf_valistinsert(buf, fmt, args);
    va_end(args);
}

} // extern "C"

// Returns 0 for pressed, 1 for current, 2 for stored and 3 for empty. Numbers outside the list
// count as empty. An empty slot shows as pressed while a store to it is waiting for the mouse
// release.
long jpreset_getstate(t_object *o, t_atom_long n)
{
    auto *x = reinterpret_cast<t_jpreset *>(o);
    if (t_preobj *p = slot(x, n); p && p->stored) {
        if (n == x->pressed_slot)
            return 0;
        return n == x->current_slot ? 1 : 2;
    }
    return x->store_pending && n == x->pressed_slot ? 0 : 3;
}

// The inverse of square_of. With a 100 by 40 box and step 12, the point 30, 17 gives 26/12 =
// column 3 and 13/12 = row 1, so slot 8 + 3 = 11. Points outside are pulled to the nearest edge
// and gaps belong to the square before them, so the result is never 0.
t_atom_long jpreset_pt2index(t_object *o, double px, double py, double w, double h)
{
    auto *x = reinterpret_cast<t_jpreset *>(o);
    const Grid g = grid(x, w, h);
    const double fx = (px - x->margin) / g.step, fy = (py - x->margin) / g.step;
    const long column = fx > 0 ? long(std::min(fx, double(g.columns - 1))) + 1 : 1;
    const long row = fy > 0 ? long(std::min(fy, double(g.rows - 1))) : 0;
    return row * g.columns + column;
}

// Gives a view of the slot's atoms without copying; the caller must not free them. A number
// outside the list gives null and a count of 0.
t_atom *jpreset_slotatoms(t_object *o, t_atom_long n, long *count)
{
    auto *x = reinterpret_cast<t_jpreset *>(o);
    *count = 0;
    t_preobj *p = slot(x, n);
    if (!p)
        return nullptr;
    t_atom *av = nullptr;
    *count = slot_count(p, &av);
    return av;
}

void jpreset_initclass(void)
{
    // A second call does nothing, since s_preset is set at the end.
    if (s_preset)
        return;
    s_preobj = class_new("preobj", nullptr, fm(preobj_free), long(sizeof(t_preobj)), nullptr, 0);
    class_addmethod(s_preobj, fm(preobj_append), "append", A_CANT, 0);

    s_vpreset =
        class_new("vpreset", fm(vpreset_new), fm(vpreset_free), long(sizeof(t_vpreset)), nullptr, A_GIMME, 0);
    class_addmethod(s_vpreset, fm(vpreset_append), "append", A_GIMME, 0);
    // Registered so that the old text's "#N vpreset" reaches this class.
    class_register(sym("box"), s_vpreset);

    t_kivclass *c =
        class_new("preset", fm(jpreset_new), fm(jpreset_free), long(sizeof(t_jpreset)), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(jpreset_bang), "bang", 0);
    class_addmethod(c, fm(jpreset_int), "int", A_LONG, 0);
    class_addmethod(c, fm(jpreset_float), "float", A_FLOAT, 0);
    class_addmethod(c, fm(jpreset_list), "list", A_GIMME, 0);
    class_addmethod(c, fm(jpreset_storemsg), "store", A_LONG, 0);
    class_addmethod(c, fm(jpreset_clearmsg), "clear", A_LONG, 0);
    class_addmethod(c, fm(jpreset_clearall), "clearall", 0);
    class_addmethod(c, fm(jpreset_read), "read", A_GIMME, 0);
    class_addmethod(c, fm(jpreset_write), "write", A_GIMME, 0);
    class_addmethod(c, fm(jpreset_name), "name", A_DEFSYM, 0);
    class_addmethod(c, fm(jpreset_stdargs), "stdargs", A_CANT, 0);
    class_addmethod(c, fm(jpreset_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(jpreset_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(jpreset_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(jpreset_mousemove), "mousemove", A_CANT, 0);
    class_addmethod(c, fm(jpreset_mouseleave), "mouseleave", A_CANT, 0);
    class_addmethod(c, fm(jpreset_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(jpreset_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, fm(jpreset_assist), "assist", A_CANT, 0);
    class_addmethod(c, fm(jpreset_loadbang), "loadbang", A_CANT, 0);

    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 40.");
    class_addattr(
        c, attr_offset_new("embed", sym("char"), 0, nullptr, nullptr, long(offsetof(t_jpreset, embed))));
    aa_long(c, "embed", "save", 1);
    aa_sym(c, "embed", "style", "onoff");
    aa_sym(c, "embed", "label", str_tr("Save Preset in Patcher"));
    aa_sym(c, "embed", "category", str_tr("Behavior"));
    aa_long(c, "embed", "basic", 1);
    class_attr_addattr_parse(c, "embed", "default", sym("char"), 0, "1");

    class_addattr(c, attr_offset_new("bubblesize", sym("long"), 0, nullptr, fm(bubblesize_set),
                                     long(offsetof(t_jpreset, bubblesize))));
    aa_long(c, "bubblesize", "save", 1);
    aa_long(c, "bubblesize", "paint", 1);
    aa_sym(c, "bubblesize", "label", str_tr("Slot Size"));
    aa_sym(c, "bubblesize", "category", str_tr("Appearance"));
    class_attr_addattr_parse(c, "bubblesize", "default", sym("long"), 0, "8");

    for (const ColourAttr &a : k_colours) {
        class_addattr(c, attr_offset_array_new(a.name, sym("float64"), 4, 0, nullptr,
                                               fm(jgraphics_attr_setrgba), 0, long(a.offset)));
        aa_long(c, a.name, "save", 1);
        aa_long(c, a.name, "paint", 1);
        aa_sym(c, a.name, "style", "rgba");
        aa_sym(c, a.name, "label", str_tr(a.label));
        aa_sym(c, a.name, "preview", a.preview);
        aa_sym(c, a.name, "category", str_tr("Color"));
        class_attr_addattr_parse(c, a.name, "default", sym("float64"), 0, a.legacy);
        class_attr_addattr_parse(c, a.name, "legacydefault", sym("float64"), 0, a.legacy);
        class_attr_setstyle(c, a.name);
        class_attr_stylemap(c, a.name, a.style);
        legacy_table_add(c, a.name);
    }
    aa_long(c, "bgcolor", "basic", 1);
    for (const char *name : {"fontname", "fontsize", "fontface"})
        if (class_attr_get(c, sym(name)))
            class_attr_setstyle(c, name);

    // Not marked for saving, because jpreset_jsave writes the name itself.
    class_addattr(c, attr_offset_new("pattrstorage", sym("symbol"), 0, nullptr, fm(pattrstorage_set),
                                     long(offsetof(t_jpreset, pattrstorage))));
    aa_sym(c, "pattrstorage", "label", str_tr("Pattrstorage"));
    class_addattr(c,
                  attr_offset_new("preset_data", sym("atom"), 512, fm(nothing_get), fm(preset_data_set), 0));
    aa_long(c, "preset_data", "invisible", 1);
    // These names are accepted without effect, so a dictionary that contains them can still be
    // processed. A name the class already has keeps its real attribute.
    for (const char *name : {"active2", "bordercolor", "circlecolor", "clicked1", "clicked2", "margin",
                             "showtrack", "spacing", "stored2"}) {
        if (class_attr_get(c, sym(name)))
            continue;
        class_addattr(c, attr_offset_new(name, sym("atom"), 0, fm(nothing_get), fm(ignore_set), 0));
        aa_long(c, name, "invisible", 1);
    }
    class_register(sym("box"), c);
    s_preset = c;
}
