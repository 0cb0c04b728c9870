/*
 * Listens in on patch cords by attaching monitor objects to outlets, and keeps for each its last
 * message, a message count and a ring of recent atoms. wiretap_init has to run first: it registers
 * the class and hands the patchline code the functions that make and detach a wiretap. Messages
 * then arrive in wiretap_monitor, which records them while tracing is on and can print them. All
 * live wiretaps share a table of used ids and a list sorted by id, and wiretap_free takes them out
 * of both. The functions at the end read this state for display.
 */
#include "model/periphery/wiretap.h"

#include "kernel/console/msg_stack.h"
#include "kiv_atomtext.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_post.h"
#include "kiv_translation.h"
#include "model/periphery/jpatchline_probes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Valid ids run from 1 to 1000. Zero means that no id was free.
constexpr long k_ids = 1000;
constexpr long k_historysize = 2048;

struct t_wiretap {
    // Has to stay first: the code casts freely between t_object and t_wiretap pointers.
    t_object ob;
    // Taken once at creation, so it can be read later without touching the sender.
    t_symbol *senderclass;
    t_object *patcher;
    t_object *sender;
    t_object *receiver;
    // Like the patcher, sender, receiver and outlet, this is a borrowed pointer that wiretap_free
    // does not release.
    t_object *cord;
    t_outlet *outlet;
    t_atom_long id;
    t_atom_long lastcount;
    t_atom *last;
    void *connreceiver;
    t_atom_long count;
    // The last 2048 atoms seen: a ring that starts at `start` once full.
    t_atom *history;
    long start, filled;
    char historyon;
    long flags;
};

t_kivclass *s_class = nullptr;
std::vector<t_wiretap *> s_list; // by ascending id
void (*s_listchanged)(void) = nullptr;
// Indexed by the id itself, hence the extra element; slot 0 is not used.
char s_ids[k_ids + 1] = {0};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Grants the wanted id if it is in range and free, otherwise the lowest free one: with 1, 2 and 5
// taken, asking for 5 gives 3. Returns 0 once all 1000 are in use.
long take_id(t_atom_long wanted)
{
    if (wanted >= 1 && wanted <= k_ids && !s_ids[wanted]) {
        s_ids[wanted] = 1;
        return long(wanted);
    }
    for (long i = 1; i <= k_ids; ++i)
        if (!s_ids[i]) {
            s_ids[i] = 1;
            return i;
        }
    return 0;
}

void add_monitor(t_wiretap *x)
{
    if (x->outlet)
        outlet_addmonitor(x->outlet, x, x->connreceiver, sym("monitor"), t_atom_ulong(x->flags));
}

void history_append(t_wiretap *x, const t_atom &a)
{
    if (!x->history)
        return;
    // While the ring fills, start is 0 and new atoms go behind the last one. Once 2048 are held,
    // the oldest is overwritten and start moves on: the first atom after that lands in slot 0 and
    // start becomes 1.
    if (x->start + x->filled < k_historysize) {
        x->history[x->filled++] = a;
        return;
    }
    x->history[x->start] = a;
    x->start = (x->start + 1) % k_historysize;
}

long flags_get(t_wiretap *x, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -4;
    atom_setlong(*av, x->flags);
    *ac = 1;
    return 0;
}

long flags_set(t_wiretap *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    x->flags = long(atom_getlong(av));
    // Registers with the outlet again so that it receives the new flags, then has the cord
    // redrawn.
    add_monitor(x);
    if (x->cord)
        jpatchline_notifychanged(reinterpret_cast<t_jpatchline *>(x->cord));
    return 0;
}

long id_get(t_wiretap *x, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -4;
    atom_setlong(*av, x->id);
    *ac = 1;
    return 0;
}

long last_get(t_wiretap *x, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    // Before the first message this succeeds without touching the outputs, which is why
    // wiretap_getlast clears them beforehand.
    if (x->lastcount <= 0)
        return 0;
    if (atom_alloc_array(long(x->lastcount), ac, av, &alloc) != 0)
        return -4;
    // The caller gets a copy, cut to the room reported in *ac, so the next message can replace
    // x->last without affecting it.
    const long n = std::min<long>(*ac, long(x->lastcount));
    std::memcpy(*av, x->last, size_t(n) * sizeof(t_atom));
    *ac = n;
    return 0;
}

// Setting it from outside changes nothing, but the change is announced.
long last_set(t_wiretap *, void *, long, t_atom *)
{
    return 0;
}

void wiretap_monitor(t_wiretap *x, t_symbol *s, long argc, t_atom *argv)
{
    // With tracing off nothing is recorded at all, so the count stands still too.
    if (!g_kiv_trace)
        return;
    std::vector<t_atom> msg;
    if (s == sym("bang")) {
        msg.resize(1);
        atom_setsym(msg.data(), sym("bang"));
    } else if ((s == sym("int") || s == sym("float")) && argc > 0) {
        // Numbers are stored bare, without their selector.
        msg.assign(argv, argv + 1);
    } else if ((!s || s == sym("list") || s == sym("")) && argc > 0 &&
               (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT)) {
        msg.assign(argv, argv + argc);
    } else {
        // The selector is kept as the first atom: "set 5" is stored as two atoms. A list that
        // begins with a symbol also comes here, so "list foo 1" keeps its "list", while "list 1 2"
        // is stored as 1 2.
        msg.resize(1);
        atom_setsym(msg.data(), s ? s : sym(""));
        if (argc > 0 && argv)
            msg.insert(msg.end(), argv, argv + argc);
    }
    if (x->last)
        sysmem_freeptr(x->last);
    x->last = static_cast<t_atom *>(sysmem_newptr(long(std::max<size_t>(1, msg.size()) * sizeof(t_atom))));
    // If the allocation fails, the length drops to 0, so readers see no message instead of
    // following a null pointer. The message is still counted.
    x->lastcount = x->last ? t_atom_long(msg.size()) : 0;
    if (x->last)
        std::copy(msg.begin(), msg.end(), x->last);
    ++x->count;
    // The ring holds atoms, not messages, so one long list can push out many short messages.
    if (x->historyon)
        for (const t_atom &a : msg)
            history_append(x, a);
    object_attr_touch(&x->ob, sym("lastmessage"));
    if (x->flags & WIRETAP_PRINT) {
        char line[2048];
        // Prints from the original selector and arguments, not from the stored form.
        wiretap_postline(&x->ob, s, argc, argv, line, sizeof line);
        object_poststring(&x->ob, 4, 7, line);
    }
}

// Only detaches from the outlet. The object keeps its id and its place in the list until it is
// freed.
void wiretap_remove(t_wiretap *x)
{
    if (x->outlet)
        outlet_removemonitor(x->outlet, x->connreceiver, sym("monitor"), t_atom_ulong(x->flags));
}

void wiretap_info(t_wiretap *x, t_object **obj, long *tag)
{
    if (obj)
        *obj = x->sender;
    if (tag)
        *tag = long(x->id);
}

void wiretap_free(t_wiretap *x)
{
    // Detached first, so that the outlet has stopped reporting to this object before its buffers
    // go.
    wiretap_remove(x);
    // Id 0 was never reserved and has nothing to give back.
    if (x->id > 0 && x->id <= k_ids)
        s_ids[x->id] = 0;
    if (x->last)
        sysmem_freeptr(x->last);
    if (x->history)
        sysmem_freeptr(x->history);
    s_list.erase(std::remove(s_list.begin(), s_list.end(), x), s_list.end());
    // Tracing is switched off along with the last wiretap.
    if (s_list.empty())
        trace_enable(0);
    // Called after the removal, so a listener that walks the list no longer meets this object.
    if (s_listchanged)
        s_listchanged();
}

void redraw_all()
{
    for (t_wiretap *x : s_list)
        if (x->cord)
            jpatchline_notifychanged(reinterpret_cast<t_jpatchline *>(x->cord));
}

t_object *make_for_cord(t_outlet *outlet, t_object *src, t_object *dst, void *inlet, t_object *patcher,
                        t_object *cord, t_atom_long id, t_atom_long flags)
{
    // Without a separate inlet object, the receiver itself is the connection's receiving end.
    return wiretap_new(outlet, src, dst, inlet ? inlet : dst, patcher, cord, id, flags);
}

const t_probe_services k_services = {make_for_cord, [](t_object *w) {
                                         if (w)
                                             wiretap_remove(reinterpret_cast<t_wiretap *>(w));
                                     }};

} // namespace

void wiretap_init(void)
{
    if (!s_class) {
        t_kivclass *c = class_new("wiretap", nullptr, M(wiretap_free), sizeof(t_wiretap), nullptr, 0, 0);
        class_addmethod(c, M(wiretap_monitor), "monitor", A_CANT, 0);
        class_addmethod(c, M(wiretap_remove), "remove", 0);
        class_addmethod(c, M(wiretap_info), "info", A_CANT, 0);
        class_addattr(c, attribute_new("id", sym("long"), 0, M(id_get), nullptr));
        class_addattr(c, attribute_new("flags", sym("long"), 0, M(flags_get), M(flags_set)));
        class_addattr(c, attribute_new("lastmessage", sym("atom"), 0, M(last_get), M(last_set)));
        class_register(sym("nobox"), c);
        s_class = c;
    }
    // Outside the class check, so repeated calls install the services again but register the class
    // once.
    probe_services_set(&k_services);
    msg_stack_set_redraw(redraw_all);
}

t_object *wiretap_new(t_outlet *outlet, t_object *sender, t_object *receiver, void *connreceiver,
                      t_object *patcher, t_object *cord, t_atom_long id, t_atom_long flags)
{
    // Before wiretap_init there is no class to allocate from.
    if (!s_class)
        return nullptr;
    auto *x = static_cast<t_wiretap *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->id = take_id(id);
    x->senderclass = sender ? object_classname(sender) : sym("");
    x->patcher = patcher;
    x->sender = sender;
    x->receiver = receiver;
    x->cord = cord;
    x->outlet = outlet;
    x->connreceiver = connreceiver;
    x->lastcount = 0;
    x->last = nullptr;
    x->count = 0;
    // A failed allocation is tolerated: history_append and the history texts check for null, and
    // the rest works without a ring.
    x->history = static_cast<t_atom *>(sysmem_newptr(long(k_historysize * sizeof(t_atom))));
    x->start = x->filled = 0;
    x->historyon = 1;
    x->flags = long(flags);
    // Attached only after the fields are filled in, since wiretap_monitor relies on them.
    add_monitor(x);
    object_register_unique(sym("nobox"), symbol_unique(), &x->ob);
    // Keeps the list sorted: id 3 goes between 1 and 4. Equal ids, possible for 0, keep their
    // order of creation.
    s_list.insert(std::upper_bound(s_list.begin(), s_list.end(), x,
                                   [](const t_wiretap *a, const t_wiretap *b) { return a->id < b->id; }),
                  x);
    if (s_listchanged)
        s_listchanged();
    return &x->ob;
}

// The index is a position in id order, not an id, and it shifts as wiretaps come and go.
t_object *wiretap_nth(long index)
{
    return index >= 0 && size_t(index) < s_list.size() ? &s_list[size_t(index)]->ob : nullptr;
}

t_symbol *wiretap_senderclass(t_object *probe)
{
    return probe ? reinterpret_cast<t_wiretap *>(probe)->senderclass : nullptr;
}

t_object *wiretap_patcher(t_object *probe)
{
    return probe ? reinterpret_cast<t_wiretap *>(probe)->patcher : nullptr;
}

t_object *wiretap_cord(t_object *probe)
{
    return probe ? reinterpret_cast<t_wiretap *>(probe)->cord : nullptr;
}

void wiretap_resetcount(t_object *probe)
{
    if (probe)
        reinterpret_cast<t_wiretap *>(probe)->count = 0;
}

// Switching off stops recording but keeps the atoms already held.
void wiretap_sethistory(t_object *probe, long on)
{
    if (probe)
        reinterpret_cast<t_wiretap *>(probe)->historyon = on ? 1 : 0;
}

long wiretap_gethistory(t_object *probe)
{
    return probe ? reinterpret_cast<t_wiretap *>(probe)->historyon : 0;
}

void wiretap_clearhistory(t_object *probe)
{
    // The buffer stays allocated. Start must return to 0 as well, because history_append fills
    // from the front.
    if (auto *x = reinterpret_cast<t_wiretap *>(probe))
        x->start = x->filled = 0;
}

// Gives the atoms before the newest one, latest first: with 1 2 3 4 5 held and n at 3, the text is
// "4 3 2". A zero or negative n means 3, and 16 is the most. The caller frees the text.
char *wiretap_recenttext(t_object *probe, long n)
{
    auto *x = reinterpret_cast<t_wiretap *>(probe);
    if (!x || !x->history || x->filled <= 1)
        return nullptr;
    if (n <= 0)
        n = 3;
    n = std::min({n, 16L, x->filled - 1});
    std::vector<t_atom> recent;
    for (long i = 0; i < n; ++i)
        recent.push_back(x->history[(x->start + x->filled - 2 - i) % k_historysize]);
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(long(recent.size()), recent.data(), &size, &text, 0) != 0)
        return nullptr;
    return text;
}

void wiretap_set_listchanged(void (*changed)(void))
{
    s_listchanged = changed;
}

long wiretap_count(void)
{
    return long(s_list.size());
}

void wiretap_getlast(t_object *probe, long *count, t_atom **atoms)
{
    if (count)
        *count = 0;
    if (!probe || !count || !atoms)
        return;
    *atoms = nullptr;
    last_get(reinterpret_cast<t_wiretap *>(probe), nullptr, count, atoms);
}

t_atom_long wiretap_getcount(t_object *probe)
{
    return probe ? reinterpret_cast<t_wiretap *>(probe)->count : 0;
}

char *wiretap_historytext(t_object *probe)
{
    auto *x = reinterpret_cast<t_wiretap *>(probe);
    if (!x || !x->history || x->filled == 0)
        return nullptr;
    // Unrolls the ring from its oldest atom, so the text reads in order of arrival and includes
    // the newest.
    std::vector<t_atom> in_order;
    for (long i = 0; i < x->filled; ++i)
        in_order.push_back(x->history[(x->start + i) % k_historysize]);
    long size = 0;
    char *text = nullptr;
    atom_gettext(long(in_order.size()), in_order.data(), &size, &text, 0);
    return text;
}

void wiretap_postline(t_object *probe, t_symbol *s, long argc, t_atom *argv, char *line, long size)
{
    auto *x = reinterpret_cast<t_wiretap *>(probe);
    if (!line || size <= 0)
        return;
    std::string args;
    if (argc > 0 && argv) {
        long n = 0;
        char *text = nullptr;
        if (atom_gettext(argc, argv, &n, &text, 0) == 0 && text)
            args = text;
        if (text)
            sysmem_freeptr(text);
    }
    // The selector is left out for numbers and lists, whose arguments say enough. In English, an
    // int 5 sent to a "dial" gives "(to dial)  5", with two spaces around the empty selector.
    // Longer text is cut to fit size, including the end mark.
    const char *selector = (!s || s == sym("int") || s == sym("float") || s == sym("list")) ? "" : s->name;
    t_symbol *to = x && x->receiver ? object_classname(x->receiver) : sym("");
    std::snprintf(line, size_t(size), "(%s %s) %s %s", str_tr("to"), to->name, selector, args.c_str());
}
