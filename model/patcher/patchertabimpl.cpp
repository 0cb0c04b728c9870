/*
 * Keeps the tabs of a host patcher as a list of records ordered by where their boxes sit. A record
 * enters through patchertabimpl_addtab, which sets its host and hands it to jpatcher_addtab; the
 * first arrival also creates the list and the host's own root record. Moving a box reaches
 * patchertabimpl_notify, which sorts the list again. Removing the last record besides the root
 * tears down both list and root, so no pointer to either may be held across jpatcher_removetab.
 */
#include "model/patcher/patchertabimpl.h"

#include "kiv_jbox.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_names.h"

#include <cstdio>
#include <vector>

namespace
{

t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

template <class F> method as_method(F f)
{
    // The step through void (*)(void) only changes the pointer's type; the function must still be
    // called with its real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void tabschanged(t_object *host)
{
    jpatcher_patchernotify(host, sym("tabschanged"));
}

// Copies the pointers, so the list can be cleared or refilled while the copy is walked. A null
// list gives an empty vector.
std::vector<t_patchertabimpl *> records_of(t_linklist *tabs)
{
    std::vector<t_patchertabimpl *> out;
    for (long i = 0; tabs && i < linklist_getsize(tabs); i++)
        out.push_back(static_cast<t_patchertabimpl *>(linklist_getindex(tabs, i)));
    return out;
}

// The place where the record goes: before the first record it may precede.
long sorted_place(const std::vector<t_patchertabimpl *> &records, t_patchertabimpl *tab)
{
    // With boxes at x = 10 and 50, a record at x = 30 gets place 1. One that precedes nothing goes
    // to the end.
    for (size_t i = 0; i < records.size(); i++)
        if (records[i] != tab && jpatcher_addtab_cmpfun(tab, records[i]))
            return long(i);
    return long(records.size());
}

void patchertabimpl_free(t_patchertabimpl *x)
{
    // Leaves the host's list first, since the list would otherwise keep a pointer to freed memory.
    if (x->host)
        jpatcher_removetab(x->host, x);
    if (x->box) {
        object_detach_byptr(&x->ob, x->box);
        x->box = nullptr;
    }
}

void patchertabimpl_notify(t_patchertabimpl *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Only a modified attribute of the attached box counts; data is then the attribute object,
    // which is asked for its name.
    if (!x->host || sender != x->box || !data || msg != sym("attr_modified"))
        return;
    auto *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
    if (name == sym("patching_rect"))
        jpatcher_resorttabs(x->host);
}

t_kiv_err tabname_get(t_patchertabimpl *x, t_object *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    atom_setsym(*argv, patchertabimpl_attrget_tabname(x));
    return 0;
}

// Accepts a write to "tabname" and drops it, because the name is derived from the patcher's title
// at each read.
t_kiv_err ignore_set(t_patchertabimpl *, t_object *, long, t_atom *)
{
    return 0;
}

t_kiv_err tabpatcher_get(t_patchertabimpl *x, t_object *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    atom_setobj(*argv, x->patcher);
    return 0;
}

t_kiv_err tabpatcher_set(t_patchertabimpl *x, t_object *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        x->patcher = static_cast<t_object *>(atom_getobj(argv));
    return 0;
}

} // namespace

void patchertabimpl_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("patchertabimpl", nullptr, as_method(patchertabimpl_free),
                              sizeof(t_patchertabimpl), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(patchertabimpl_notify), "notify", A_CANT, 0);
    // A retitled patcher tells its record, so that the tab's title follows.
    class_addmethod(c, as_method(patchertabimpl_updatename), "settabname", A_CANT, 0);
    class_addattr(c,
                  attribute_new("tabname", sym("symbol"), 0, as_method(tabname_get), as_method(ignore_set)));
    class_addattr(c, attribute_new("tabpatcher", sym("object"), 0, as_method(tabpatcher_get),
                                   as_method(tabpatcher_set)));
    class_register(sym("nobox"), c);
    // Set last, so after a failed class_new the next call tries again.
    s_class = c;
}

t_patchertabimpl *patchertabimpl_new(t_object *patcher, long show)
{
    patchertabimpl_initclass();
    auto *x = s_class ? static_cast<t_patchertabimpl *>(object_alloc(s_class)) : nullptr;
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->show = show;
    x->host = nullptr;
    x->box = nullptr;
    return x;
}

void patchertabimpl_addtab(t_patchertabimpl *tab, t_object *host)
{
    if (!tab)
        return;
    // A record sits in one list at a time. This also clears tab->host, so a hidden record ends up
    // without a host.
    if (tab->host)
        jpatcher_removetab(tab->host, tab);
    if (!tab->show || !host)
        return;
    // The box is looked up until one is found, then attached once, so that its moves arrive in
    // patchertabimpl_notify.
    if (!tab->box) {
        if (t_object *box = patchertabimpl_getbox(tab)) {
            tab->box = box;
            object_attach_byptr_register(&tab->ob, box, sym("box"));
        }
    }
    // Set before the insertion, because jpatcher_addtab resets it to null when no list can be
    // made.
    tab->host = host;
    jpatcher_addtab(host, tab);
}

void patchertabimpl_setshowontab(t_patchertabimpl *tab, long show)
{
    if (!tab || tab->show == show)
        return;
    // The host is kept in a local because jpatcher_removetab clears tab->host.
    if (t_object *host = tab->host) {
        jpatcher_removetab(host, tab);
        tab->show = show;
        patchertabimpl_addtab(tab, host);
    } else {
        // Without a host only the value is stored; the tab appears at a later
        // patchertabimpl_addtab with a host.
        tab->show = show;
    }
}

void patchertabimpl_updatename(t_patchertabimpl *tab)
{
    if (tab && tab->host)
        tabschanged(tab->host);
}

t_object *patchertabimpl_getbox(t_patchertabimpl *tab)
{
    if (!tab || !tab->patcher)
        return nullptr;
    if (t_object *box = jp(tab->patcher)->box)
        return box;
    // A patcher without a box of its own may have one through its assoc, which is asked only if it
    // has a "parentbox" method.
    if (t_object *assoc = jp(tab->patcher)->assoc; assoc && zgetfn(assoc, sym("parentbox")))
        return static_cast<t_object *>(object_method(assoc, sym("parentbox")));
    return nullptr;
}

t_symbol *patchertabimpl_attrget_tabname(t_patchertabimpl *tab)
{
    if (!tab || !tab->patcher)
        return sym("unnamed");
    t_symbol *title = jpatcher_get_windowtitle(tab->patcher, nullptr);
    const char *text = title && *title->name ? title->name : "unnamed";
    // A patcher that is its own host is the root: the title "Synth" becomes "Synth (root)".
    if (tab->patcher != tab->host)
        return sym(text);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s (root)", text);
    return sym(buf);
}

void jpatcher_addtab(t_object *host, t_patchertabimpl *tab)
{
    if (!host || !tab)
        return;
    t_jpatcher *x = jp(host);
    if (!x->tabs) {
        x->tabs = linklist_new();
        // A host whose list cannot be made shows no tabs: the record stays
        // without host rather than pointing at a list that is not there.
        if (!x->tabs) {
            tab->host = nullptr;
            return;
        }
        // The list refers to its records without owning them, so clearing or freeing it leaves
        // them alive.
        linklist_flags(x->tabs, CONTAINER_FLAG_REF);
        object_attr_setdisabled(host, sym("showontab"), 1);
        if (!x->tabimpl)
            x->tabimpl = reinterpret_cast<t_object *>(patchertabimpl_new(host, x->showrootpatcherontab));
        // The root goes in ahead of the arriving tab. This calls jpatcher_addtab again, which ends
        // there because x->tabs is already set.
        if (x->tabimpl && reinterpret_cast<t_patchertabimpl *>(x->tabimpl) != tab)
            patchertabimpl_addtab(reinterpret_cast<t_patchertabimpl *>(x->tabimpl), host);
    }
    if (linklist_objptr2index(x->tabs, tab) >= 0)
        return;
    linklist_insertindex(x->tabs, tab, sorted_place(records_of(x->tabs), tab));
    tabschanged(host);
}

void jpatcher_removetab(t_object *host, t_patchertabimpl *tab)
{
    if (!host || !tab)
        return;
    t_jpatcher *x = jp(host);
    if (tab->host == host)
        tab->host = nullptr;
    if (!x->tabs)
        return;
    // Takes the record out without freeing it.
    if (linklist_objptr2index(x->tabs, tab) >= 0)
        linklist_chuckobject(x->tabs, tab);
    auto *root = reinterpret_cast<t_patchertabimpl *>(x->tabimpl);
    const long left = linklist_getsize(x->tabs);
    // A hidden root is not in the list, so either an empty list or one holding just the root means
    // that no other tab is left.
    const bool onlyroot = left == 0 || (left == 1 && linklist_getindex(x->tabs, 0) == root);
    // Removing the root itself never tears down the list, so patchertabimpl_setshowontab can take
    // it out and go on using it.
    if (onlyroot && tab != root) {
        object_free(x->tabs);
        x->tabs = nullptr;
        if (root) {
            // With its host cleared, the root's free method does not call back into
            // jpatcher_removetab.
            root->host = nullptr;
            x->tabimpl = nullptr;
            object_free(root);
        }
        object_attr_setdisabled(host, sym("showontab"), 0);
    }
    tabschanged(host);
}

void jpatcher_resorttabs(t_object *host)
{
    if (!host || !jp(host)->tabs)
        return;
    const std::vector<t_patchertabimpl *> now = records_of(jp(host)->tabs);
    std::vector<t_patchertabimpl *> sorted;
    // An insertion sort: records at x = 40, 10, 20 go in as 40, then 10 40, then 10 20 40.
    for (t_patchertabimpl *t : now)
        sorted.insert(sorted.begin() + sorted_place(sorted, t), t);
    // Views are told only when the order really changed, as a box can move without passing
    // another.
    if (sorted == now)
        return;
    linklist_clear(jp(host)->tabs);
    for (t_patchertabimpl *t : sorted)
        linklist_append(jp(host)->tabs, t);
    tabschanged(host);
}

// Nonzero when a goes before b: a record without a box comes first, then the smaller x, then the
// smaller y. Equal positions give 0, so a newcomer lands behind its equal.
long jpatcher_addtab_cmpfun(t_patchertabimpl *a, t_patchertabimpl *b)
{
    t_object *ba = patchertabimpl_getbox(a);
    if (!ba)
        return 1;
    t_object *bb = patchertabimpl_getbox(b);
    if (!bb)
        return 0;
    t_rect ra{}, rb{};
    jbox_get_patching_rect(ba, &ra);
    jbox_get_patching_rect(bb, &rb);
    if (ra.x != rb.x)
        return ra.x < rb.x ? 1 : 0;
    return ra.y < rb.y ? 1 : 0;
}

long jpatcher_matchtabname(t_patchertabimpl *tab, t_symbol *name)
{
    if (!tab || !tab->patcher || !name)
        return 0;
    t_symbol *title = jpatcher_get_title(tab->patcher);
    if (title && *title->name)
        return title == name ? 1 : 0;
    // The patcher's name counts only when it has no title. Symbols are unique per text, so
    // comparing pointers compares the names.
    return jpatcher_get_name(tab->patcher) == name ? 1 : 0;
}

void jpatcher_set_showrootpatcherontab(t_object *patcher, long on)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    x->showrootpatcherontab = on ? 1 : 0;
    // Without a list the value just waits; jpatcher_addtab reads it when it makes the root record.
    if (!x->tabs)
        return;
    if (x->tabimpl)
        patchertabimpl_setshowontab(reinterpret_cast<t_patchertabimpl *>(x->tabimpl),
                                    x->showrootpatcherontab);
    else
        x->tabimpl = reinterpret_cast<t_object *>(patchertabimpl_new(patcher, x->showrootpatcherontab));
    // Needed when the root is switched on: while hidden it has no host, so
    // patchertabimpl_setshowontab could not insert it. With the value 0 this adds nothing.
    patchertabimpl_addtab(reinterpret_cast<t_patchertabimpl *>(x->tabimpl), patcher);
}
