// What the category owners share beyond the registry: the switch in the
// browser's panel, display names and one-entry dictionaries.

#include "browser/categories/owners.h"

#include "kernel/object/attributes_internal.h"
#include "kiv_browsersearch.h"
#include "kiv_jcolor.h"
#include "kiv_linklist.h"
#include "kiv_smallstores.h"
#include "model/document/jpatcher_paste.h"

#include <cstddef>
#include <cstring>
#include <vector>

// Supplies what the category owners have in common: a panel switch, tabs made from collections,
// small result helpers and the construction of an owner class. The tabs follow a cycle held in
// t_collectiontabs: init makes the lists, gather fills them, finalize sorts them, and tabs and
// extra read them by position. A collection change empties finalized lists, at once or on close,
// and clears the finalized mark so that an owner can gather again. The switch lives from its first
// layout with a panel until categoryowner_closeswitch resets it.
void categoryowner_layoutswitch(t_object *owner, t_ownerswitch &sw, t_object *panel, double x, double y,
                                double commentx, double height, const char *text, long value)
{
    // Made once: later calls change the value but not the position or the text, so a new layout
    // needs categoryowner_closeswitch first.
    if (!sw.radio && panel) {
        sw.radio =
            newobject_sprintf(panel,
                              "@kivclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f %.2f %.2f "
                              "@bgcolor 0 0 0 0",
                              x, y, 24.0, height);
        sw.comment = newobject_sprintf(panel,
                                       "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 "
                                       "@fontname %s @text \"%s\"",
                                       commentx, y, 115.0, height, systemfontname(), text);
        if (sw.radio) {
            jcolor_linkcolor(jbox_get_object(sw.radio), gensym("toolbar_enabled_off"), gensym("activecolor"));
            // The owner attaches to the object inside the box, not to the box, because
            // categoryowner_switchvalue compares the sender with that same inner object.
            object_attach_byptr(owner, jbox_get_object(sw.radio));
        }
        if (sw.comment)
            jcolor_linkcolor(jbox_get_object(sw.comment), gensym("toolbar_enabled_off"), gensym("textcolor"));
    }
    if (sw.radio) {
        t_atom v;
        atom_setlong(&v, value);
        object_method_typed(jbox_get_object(sw.radio), gensym("set"), 1, &v, nullptr);
    }
}

// Gives 1 or 0 for the switch and -1 for another sender, so a caller must test for -1 before using
// the result as a truth value.
long categoryowner_switchvalue(const t_ownerswitch &sw, void *sender)
{
    if (!sw.radio || sender != jbox_get_object(sw.radio))
        return -1;
    return object_attr_getlong(static_cast<t_object *>(sender), gensym("value")) != 0;
}

void categoryowner_closeswitch(t_object *owner, t_ownerswitch &sw)
{
    if (sw.radio) {
        // The detach comes before the free, while the radio group's inner object still exists.
        object_detach_byptr(owner, jbox_get_object(sw.radio));
        object_free(sw.radio);
    }
    if (sw.comment)
        object_free(sw.comment);
    // Clearing both pointers makes a second close do nothing and lets the next layout build a new
    // switch.
    sw = {};
}

// Cuts at the last dot: "a.b.txt" becomes "a.b", a name without a dot stays whole, and null gives
// an empty string.
std::string categoryowner_displayname(const char *filename)
{
    std::string s = filename ? filename : "";
    if (const size_t dot = s.rfind('.'); dot != std::string::npos)
        s.resize(dot);
    return s;
}

t_dictionary *categoryowner_entry(const char *key, const char *value)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym(key), gensym(value));
    return d;
}

void collectiontabs_init(t_collectiontabs &t, long lists)
{
    // Clamped to the size of the lists array: 0 becomes 1 and 5 becomes 2.
    t.count = lists < 1 ? 1 : lists > 2 ? 2 : lists;
    for (long i = 0; i < t.count; i++) {
        t.lists[i] = linklist_new();
        // The entries are interned symbols, which the list must not free as objects.
        linklist_flags(t.lists[i], CONTAINER_FLAG_DATA);
    }
}

void collectiontabs_free(t_collectiontabs &t)
{
    for (long i = 0; i < t.count; i++)
        object_free(t.lists[i]);
    t = {};
}

void collectiontabs_gather(t_collectiontabs &t, long i, const char *filename)
{
    if (i >= 0 && i < t.count && filename)
        categoryowner_testcollectionmembership(nullptr, filename, t.lists[i]);
}

void collectiontabs_finalize(t_collectiontabs &t)
{
    // From here a collection change is put off until close. teardownpending is left as it is, so a
    // change reported while gathering still empties the lists on close.
    t.finalized = 1;
    t.closed = 0;
    for (long i = 0; i < t.count; i++)
        categoryowner_sortcollectionlist(t.lists[i]);
}

t_dictionary *collectiontabs_tabs(t_linklist *list)
{
    const long n = long(linklist_getsize(list));
    // Tab 0 is "All", so the names sit one place later than in the list: with Drums and Pads the
    // tabs are All, Drums, Pads.
    std::vector<t_atom> atoms(size_t(n + 1));
    atom_setobj(&atoms[0], categoryowner_entry("label", "All"));
    for (long i = 0; i < n; i++)
        atom_setobj(&atoms[size_t(i + 1)],
                    categoryowner_entry("label", static_cast<t_symbol *>(linklist_getindex(list, i))->name));
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, gensym("tabs"), long(atoms.size()), atoms.data());
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

t_dictionary *collectiontabs_extra(t_linklist *list, long tab)
{
    // Undoes the shift of collectiontabs_tabs: tab 2 reads list index 1. Tab 0, or a tab with no
    // name behind it, gives an empty dictionary, which categoryowner_outsidetab takes as no
    // restriction.
    auto *name = tab >= 1 ? static_cast<t_symbol *>(linklist_getindex(list, tab - 1)) : nullptr;
    return name ? categoryowner_entry("category", name->name) : dictionary_new();
}

namespace
{
// Empties the lists but keeps them allocated for the next gathering; lists that were not finalized
// are left alone.
void teardown(t_collectiontabs &t)
{
    if (!t.finalized)
        return;
    for (long i = 0; i < t.count; i++)
        linklist_clear(t.lists[i]);
    t.finalized = 0;
}
} // namespace

long collectiontabs_notify(t_object *owner, t_collectiontabs &t, t_symbol *msg, void *sender, void *data)
{
    if (!categoryowner_handlecollectionnotify(owner, static_cast<t_object *>(sender), msg, data))
        return 0;
    // The tab numbers of an open browser index these lists, so emptying them now would leave
    // collectiontabs_extra without a category for a chosen tab.
    if (t.closed)
        teardown(t);
    else
        t.teardownpending = 1;
    return 1;
}

void collectiontabs_close(t_collectiontabs &t)
{
    t.closed = 1;
    if (t.teardownpending) {
        teardown(t);
        t.teardownpending = 0;
    }
}

bool categoryowner_outsidetab(t_dictionary *extra, const char *filename)
{
    t_symbol *category = nullptr;
    if (!extra || dictionary_getsym(extra, gensym("category"), &category) != 0 || !category ||
        !category->name[0])
        return false;
    return !categoryowner_isfileincollection(gensym(filename), category);
}

char *categoryowner_pathdetails(t_dictionary *result)
{
    // The static string keeps the text alive after the return, so a caller must not free it.
    // Without a result or a file name it is an empty string, not null.
    static std::string s_details;
    s_details.clear();
    t_symbol *file = nullptr;
    if (result && dictionary_getsym(result, gensym("filename"), &file) == 0 && file) {
        s_details = "<b>" + std::string(file->name) + "</b> ";
        t_object *meta = nullptr;
        const char *path = nullptr;
        if (dictionary_getdictionary(result, gensym("metadata"), &meta) == 0 && meta &&
            dictionary_getstring(reinterpret_cast<t_dictionary *>(meta), gensym("path"), &path) == 0 && path)
            s_details += "<br />" + std::string(path);
    }
    return const_cast<char *>(s_details.c_str());
}

t_symbol *categoryowner_rememberedview(const char *key)
{
    t_symbol *s = nullptr;
    t_dictionary *prefs = simpleprefs_dictionary();
    if (!prefs || dictionary_getsym(prefs, gensym(key), &s) != 0 || !s)
        s = gensym("photogrid");
    return s;
}

void categoryowner_rememberview(const char *key, t_symbol *view)
{
    if (t_dictionary *prefs = simpleprefs_dictionary())
        dictionary_appendsym(prefs, gensym(key), view);
}

// size must cover a structure that begins with t_ownerhead, because the attribute offsets below
// are counted from the start of the head.
t_kivclass *categoryowner_class_new(const char *name, long size, method freefn,
                                    std::initializer_list<std::pair<method, const char *>> messages,
                                    long flags)
{
    t_kivclass *c = class_new(name, nullptr, freefn, size, nullptr, 0);
    class_addattr(c, attr_offset_new("rowheight", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_ownerhead, rowheight))));
    if (!(flags & OWNER_NO_DETAILSHEIGHT))
        class_addattr(c, attr_offset_new("detailsheight", gensym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_ownerhead, detailsheight))));
    std::vector<std::pair<const char *, size_t>> symbols = {
        {"label", offsetof(t_ownerhead, label)},
        {"description", offsetof(t_ownerhead, description)},
        {"omnistring", offsetof(t_ownerhead, omnistring)},
        {"kind", offsetof(t_ownerhead, kind)}};
    // The flags drop attributes, not fields: prefix and results_classname still exist and are set
    // by categoryowner_head_init.
    if (!(flags & OWNER_NO_VIEW_ATTRIBUTES)) {
        symbols.emplace_back("prefix", offsetof(t_ownerhead, prefix));
        symbols.emplace_back("results_classname", offsetof(t_ownerhead, results_classname));
    }
    for (const auto &[attr, offset] : symbols)
        class_addattr(c, attr_offset_new(attr, gensym("symbol"), 0, nullptr, nullptr, long(offset)));
    class_addattr(c, attr_offset_new("multiselect", gensym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_ownerhead, multiselect))));
    for (const auto &[fn, message] : messages)
        class_addmethod(c, fn, message, A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Sets the two view symbols to the empty symbol, so an owner that wants a view class must assign
// it after this call.
void categoryowner_head_init(t_ownerhead *x, const char *label, const char *description,
                             const char *omnistring, const char *kind, long rowheight, long detailsheight,
                             char multiselect)
{
    x->rowheight = rowheight;
    x->detailsheight = detailsheight;
    x->label = gensym(label);
    x->description = gensym(description);
    x->omnistring = gensym(omnistring);
    x->prefix = gensym("");
    x->results_classname = gensym("");
    x->kind = gensym(kind);
    x->multiselect = multiselect;
}
