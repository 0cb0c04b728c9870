// The patcher's place in the structures other subsystems own: its project,
// a device of the host application or of the kivtilde plug-in, the
// parameter hub, and the signal chain of the outside audio component.
// Those owners find the patcher through these messages; the host
// application and the outside audio component do not exist on this
// platform, so their branches stay dormant (kernel/platform/README.md).

#include "model/document/jpatcher_files_internal.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jpatcher_api.h"

#include <cstring>
#include <initializer_list>

using namespace jpfiles;

namespace
{

// The plug-in device of the hub holder: the nearest patcher upward that
// holds one, else the top-level patcher's.
t_object *plugdevice(t_object *patcher)
{
    t_object *holder = jpatcher_get_hubholder(patcher);
    if (!holder)
        holder = jpatcher_get_toppatcher(patcher);
    return holder ? obex_get(holder, "##plugdevice##") : nullptr;
}

// Class names are compared as symbol pointers, which works because a symbol is interned: equal
// names share one pointer. A patcher without a plug-in device belongs to none of the classes, so
// the answer is false.
bool plugdevice_is(t_object *patcher, std::initializer_list<const char *> classes)
{
    t_object *d = plugdevice(patcher);
    if (!d)
        return false;
    t_symbol *cls = object_classname(d);
    for (const char *c : classes)
        if (cls == sym(c))
            return true;
    return false;
}

void m_showproject(t_object *p)
{
    if (t_object *project = jp(p)->project)
        object_method(project, sym("vis"));
}

void m_getplugdevice(t_object *p, t_object **out)
{
    if (out)
        *out = plugdevice(p);
}

// The mixer owner belongs to the outside audio component; it is made only
// when its engine announced itself.
void make_mixerowner(void *, t_symbol *id, short, t_atom *)
{
    // The id is turned back into a patcher only now, when the deferred call runs, so no pointer is
    // held across the delay.
    t_jpatcher *px = jpatcher_frompatcherid(id);
    if (!px)
        return;
    t_object *p = self(px);
    // The engine is whatever object is bound to this symbol at the moment of the call; an unbound
    // symbol gives null and the function stops below.
    t_object *engine = sym("##mixerengineinstance##")->thing;
    t_object *top = jpatcher_get_toppatcher(p);
    // The entry is looked up on the top-level patcher, so a request from any nested patcher finds
    // an owner already recorded there and makes no second one.
    if (!engine || !top || obex_get(top, "##mixerpatcherowner##"))
        return;
    t_atom args[2];
    atom_setobj(args, engine);
    atom_setobj(args + 1, top);
    object_new_typed(sym("nobox"), sym("mixerpatcherowner"), 2, args);
}

void m_makemixerpatcherowner(t_object *p)
{
    // Deferred by the patcher's id, so a patcher freed meanwhile is skipped.
    if (nonempty(jp(p)->patcherid))
        defer_low(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(make_mixerowner)),
                  jp(p)->patcherid, 0, nullptr);
}

void m_getdspchain(t_object *p, t_object **out)
{
    if (out)
        *out = jpatcher_getdspchain(p);
}

// The three arguments pass through untouched, with the patcher put in front so that the chain
// knows which one is asked about. Without a chain nothing is sent, and whatever the caller passed
// in stays as it was.
void m_signal_getcpuusage(t_object *p, void *a, void *b, void *c)
{
    if (t_object *chain = jpatcher_getdspchain(p))
        object_method(chain, sym("getcpuusage_forpatcher"), p, a, b, c);
}

t_object *m_gethub(t_object *p, t_atom_long create)
{
    return patcherseam_hub_for_patcher(p, long(create));
}

void m_backtodefault(t_object *p)
{
    if (t_object *hub = patcherseam_hub_for_patcher(p, 0))
        object_method(hub, sym("backtodefault"));
}

// The hub is the top-level patcher's, but the argument is the patcher being freed, which may be a
// nested one. Hub lookups here and in m_backtodefault pass 0 for the create argument that m_gethub
// leaves to its caller.
void m_preparetofree(t_object *p)
{
    t_object *top = jpatcher_get_toppatcher(p);
    if (t_object *hub = top ? patcherseam_hub_for_patcher(top, 0) : nullptr)
        object_method(hub, sym("bogusify"), p);
}

// Follows the attribute getter convention: atom_alloc provides room for one atom if the caller
// brought none, and a failure there is returned before the atom is written. The value is a
// constant 0.
long latency_get(void *, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, 0);
    return 0;
}

// Accepts any value and stores nothing, so the attribute still reads 0 after being set.
long latency_set(void *, void *, long, t_atom *)
{
    return 0;
}

// The attribute is added to the object passed in, not to the patcher that receives the message.
// The category, label and visibility are attached by the attribute's name, so they must come after
// object_addattr has succeeded.
void m_defineattributes(t_object *, t_object *obj)
{
    if (!obj)
        return;
    t_object *attr = attribute_new("latency", sym("long"), 0,
                                   reinterpret_cast<method>(reinterpret_cast<void (*)()>(latency_get)),
                                   reinterpret_cast<method>(reinterpret_cast<void (*)()>(latency_set)));
    if (!attr || object_addattr(obj, attr) != 0)
        return;
    object_attr_addattr_parse(obj, "latency", "category", sym("symbol"), 0, "\"Kiv for Tarn\"");
    object_attr_addattr_parse(obj, "latency", "label", sym("symbol"), 0, "\"Defined Latency (ms)\"");
    object_attr_addattr_parse(obj, "latency", "invisible", sym("long"), 0, "1");
}

// Writes the same constant that latency_get reports, so the saved dictionary agrees with the live
// attribute.
void m_saveattributes(t_object *, t_object *, t_dictionary *d)
{
    if (d)
        dictionary_appendlong(d, sym("latency"), 0);
}

void m_addpvar(t_object *p, t_object *pvar)
{
    t_jpatcher *x = jp(p);
    if (!pvar)
        return;
    if (!x->pvars) {
        x->pvars = linklist_new();
        if (!x->pvars)
            return;
        // The list only refers to its members. The flag is set before the first append, so that
        // freeing the list never frees a pvar that belongs to someone else.
        linklist_flags(x->pvars, CONTAINER_FLAG_REF);
    }
    linklist_append(x->pvars, pvar);
}

// Chucking takes the pvar out of the list without freeing it, in keeping with the list holding
// references only.
void m_deletepvar(t_object *p, t_object *pvar)
{
    if (t_linklist *l = jp(p)->pvars)
        linklist_chuckobject(l, pvar);
}

void m_getassoc(t_object *p, t_object **out)
{
    if (out)
        *out = jp(p)->assoc;
}

// Stored as a bare pointer, with no reference taken here. The stored object matters beyond this
// pair of methods: jpatcher_getdspchain asks it about "ownsdspchain" and jpatcher_getparentpatcher
// may ask it for the parent.
void m_setassoc(t_object *p, t_object *assoc)
{
    jp(p)->assoc = assoc;
}

void m_getcompiledflag(t_object *p, t_atom_long *out)
{
    if (out)
        *out = jp(p)->compiled;
}

void m_setcompiledflag(t_object *p, t_atom_long flag)
{
    // Any nonzero flag is stored as 1, so setting 5 reads back as 1.
    jp(p)->compiled = flag ? 1 : 0;
}

// The count is read once before the loop, so a view appended by a handler during the walk does not
// get this message. An index that yields null is skipped.
void each_view(t_object *p, const char *msg, t_object *box, void *value)
{
    t_linklist *views = jp(p)->views;
    const t_atom_long n = views ? linklist_getsize(views) : 0;
    for (t_atom_long i = 0; i < n; i++)
        if (t_object *v = static_cast<t_object *>(linklist_getindex(views, i)))
            object_method(v, sym(msg), box, value);
}

void m_startprogress(t_object *p, t_object *box, void *value)
{
    each_view(p, "startprogress", box, value);
}

void m_stopprogress(t_object *p, t_object *box)
{
    each_view(p, "stopprogress", box, nullptr);
}

} // namespace

// Answers for the whole nest: a subpatcher reports the project of its top-level patcher, while
// m_showproject looks only at the patcher's own field.
t_object *jpatcher_getproject(t_object *patcher)
{
    t_object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    return top ? jp(top)->project : nullptr;
}

void jpatcher_embedproject(t_object *patcher, t_object *project)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    jpatcher_setproject(x, project);
    x->projectembedded = 1;
    if (!project)
        return;
    // The lookup returns 0 when the patcher has the entry. Without one the project keeps its own
    // volume instead of being given the 0 set here.
    t_atom_long vol = 0;
    if (object_obex_lookuplong(patcher, sym("#pluginvol"), &vol) == 0)
        object_attr_setlong(project, sym("pluginvol"), vol);
    t_atom_long type = 0;
    if (object_obex_lookuplong(patcher, sym("###okvdtype###"), &type) == 0) {
        const uint32_t t = uint32_t(type);
        // Reverses the order of the four bytes: 0x41424344 becomes 0x44434241. The value is made
        // unsigned first so that the right shifts bring in zeros and not copies of a sign bit.
        const uint32_t reversed = (t >> 24) | ((t >> 8) & 0xff00) | ((t << 8) & 0xff0000) | (t << 24);
        object_method(project, sym("setokvdtype"), reinterpret_cast<void *>(intptr_t(reversed)));
        if (object_attr_get(project, sym("okvdtype")))
            object_attr_addattr_parse(project, "okvdtype", "enumvals_enabled", sym("long"), 0, "0 1 1 1");
    }
}

long jpatcher_holdsokvd(t_object *patcher)
{
    return patcher && jp(patcher)->project && obex_get(patcher, "##okvd##") ? 1 : 0;
}

long jpatcher_is_in_tarn(t_object *patcher)
{
    return patcher && plugdevice_is(patcher, {"tarnowner", "kft_device"}) ? 1 : 0;
}

long jpatcher_is_in_kivtilde(t_object *patcher)
{
    return patcher && plugdevice_is(patcher, {"kivtilde_plugdevice"}) ? 1 : 0;
}

// Walks outward from the patcher and returns the first chain found, so a chain set on an inner
// patcher hides those further out.
t_object *jpatcher_getdspchain(t_object *patcher)
{
    for (t_object *p = patcher; p;) {
        t_jpatcher *x = jp(p);
        if (x->dspchain)
            return x->dspchain;
        // A patcher inside a box moves straight on to the patcher of that box, skipping the stop
        // conditions below; those apply only to a patcher that has no box.
        if (x->box) {
            p = jbox_get_patcher(x->box);
            continue;
        }
        // A poly~ or pfft~ under construction, or an owner that brings its
        // own chain, ends the search.
        if (sym("__poly~__")->thing || sym("__pfft~__")->thing)
            return nullptr;
        // The first call tests whether the associated object has the attribute at all; only then
        // is its value read.
        if (x->assoc && object_attr_get(x->assoc, sym("ownsdspchain")) &&
            object_attr_getlong(x->assoc, sym("ownsdspchain")))
            return nullptr;
        t_object *up = jpatcher_get_parentpatcher(p);
        // A patcher reported as its own parent ends the walk, which would otherwise never finish.
        p = up == p ? nullptr : up;
    }
    return nullptr;
}

void jpatcher_setdspchain(t_object *patcher, t_object *chain)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    // Setting the same chain again must do nothing, since each refpatcher is matched by one
    // derefpatcher when the chain is replaced or cleared with null.
    if (x->dspchain == chain)
        return;
    if (x->dspchain)
        object_method(x->dspchain, sym("derefpatcher"), patcher);
    x->dspchain = chain;
    if (chain)
        object_method(chain, sym("refpatcher"), patcher);
}

// Prototypes are made on first request and kept in a table on the patcher, so later requests for
// the same name return the same dictionary. A failed creation is not recorded, and the next
// request tries again.
t_object *jpatcher_getoverriddenprototype(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return nullptr;
    t_object *defaults = obex_get(patcher, "defaults");
    if (!defaults)
        return nullptr;
    auto *table = reinterpret_cast<t_hashtab *>(obex_get(patcher, "overriddenprototypes"));
    if (!table) {
        table = hashtab_new(0);
        if (!table)
            return nullptr;
        object_obex_store(patcher, sym("overriddenprototypes"), reinterpret_cast<t_object *>(table));
    }
    t_object *found = nullptr;
    if (hashtab_lookup(table, name, &found) == 0 && found)
        return found;
    auto *d = static_cast<t_dictionary *>(object_method(defaults, sym("createoverriddenprototype"), name));
    if (!d)
        return nullptr;
    // The patcher owns the table that holds the prototype: a reference, or
    // freeing the patcher would free it again through its own prototype.
    dictionary_appendobject_flags(d, sym("#P"), patcher, DICTIONARY_ENTRY_FLAG_REF);
    hashtab_store(table, name, reinterpret_cast<t_object *>(d));
    return reinterpret_cast<t_object *>(d);
}

// With A_CANT the arguments are passed unchecked as raw C values, so a handler's signature must
// match what its callers send. "showproject" and "backtodefault" take no arguments and are
// registered without it, which lets them be sent as ordinary messages.
void jpatcher_project_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(jpatcher_embedproject), "embedproject", A_CANT, 0);
    class_addmethod(c, jp_method(m_showproject), "showproject", 0);
    class_addmethod(c, jp_method(jpatcher_getproject), "getproject", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_holdsokvd), "holdsokvd", A_CANT, 0);
    class_addmethod(c, jp_method(m_getplugdevice), "getplugdevice", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_is_in_tarn), "isintarn", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_is_in_kivtilde), "isinkivtilde", A_CANT, 0);
    class_addmethod(c, jp_method(m_makemixerpatcherowner), "makemixerpatcherowner", A_CANT, 0);
    class_addmethod(c, jp_method(m_getdspchain), "getdspchain", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_setdspchain), "setdspchain", A_CANT, 0);
    class_addmethod(c, jp_method(m_signal_getcpuusage), "signal_getcpuusage", A_CANT, 0);
    class_addmethod(c, jp_method(m_gethub), "gethub", A_CANT, 0);
    class_addmethod(c, jp_method(m_backtodefault), "backtodefault", 0);
    class_addmethod(c, jp_method(m_preparetofree), "preparetofree", A_CANT, 0);
    class_addmethod(c, jp_method(m_defineattributes), "defineattributes", A_CANT, 0);
    class_addmethod(c, jp_method(m_saveattributes), "saveattributes", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_getoverriddenprototype), "getoverriddenprototype", A_CANT, 0);
    class_addmethod(c, jp_method(m_addpvar), "addpvar", A_CANT, 0);
    class_addmethod(c, jp_method(m_deletepvar), "deletepvar", A_CANT, 0);
    class_addmethod(c, jp_method(m_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, jp_method(m_setassoc), "setassoc", A_CANT, 0);
    class_addmethod(c, jp_method(m_getcompiledflag), "getcompiledflag", A_CANT, 0);
    class_addmethod(c, jp_method(m_setcompiledflag), "setcompiledflag", A_CANT, 0);
    class_addmethod(c, jp_method(m_startprogress), "startprogress", A_CANT, 0);
    class_addmethod(c, jp_method(m_stopprogress), "stopprogress", A_CANT, 0);
}
