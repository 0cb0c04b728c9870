/*
 * Keeps a box's catalogue entries grouped by category and feeds them to a sectioned list on
 * screen. refill turns a filter's result into categories of row objects, and the model answers the
 * list from that same vector, with the addresses of its elements serving as section handles. The
 * box can live without a view: its component arrives with newpatcherview and is let go in
 * freepatcherview or when the box is freed. Which sections are open is remembered by name in one
 * table that the boxes share. Selections and clicks leave as an attribute change or a notification
 * from the box.
 */
#include "patcher/frame/obc.h"

#include "model/document/jpatcher_paste.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jdrag.h"
#include "kiv_objdata.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace
{

// Brings functions of differing signatures to the one type that class_addmethod takes. Nothing
// checks the arguments after this, so a message must be sent with exactly the parameters its
// function declares.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_class = nullptr;
t_kivclass *s_infoclass = nullptr;

// Which sections were open, by header name, for the whole run and every box.
std::map<t_symbol *, bool> &openStates()
{
    static std::map<t_symbol *, bool> table;
    return table;
}

// ---------------------------------------------------------------- row objects

t_symbol *objectinfo_getname(t_obc_objectinfo *x)
{
    return x->name;
}

// A name too long for the buffer is cut, and the result is still terminated. The name can be read
// unchecked because obc_objectinfo_new puts an empty symbol in place of a null one.
void objectinfo_refpagename(t_obc_objectinfo *x, char *out, long size)
{
    if (out && size > 0)
        snprintf(out, size_t(size), "%s", x->name->name);
}

void objectinfo_initclass()
{
    if (s_infoclass)
        return;
    // The class gets no constructor and no free function: rows are made by obc_objectinfo_new, and
    // they hold only symbols, which need no release.
    t_kivclass *c =
        class_new("obc_objectinfo", nullptr, nullptr, sizeof(t_obc_objectinfo), nullptr, A_CANT, 0);
    class_addmethod(c, fm(objectinfo_getname), "getname", A_CANT, 0);
    class_addmethod(c, fm(objectinfo_getname), "getmsgname", A_CANT, 0);
    class_addmethod(c, fm(objectinfo_refpagename), "refpagename", A_CANT, 0);
    class_addattr(c, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_obc_objectinfo, dragrole))));
    class_register(sym("nobox"), c);
    s_infoclass = c;
}

t_obc_objectinfo *info(t_object *o)
{
    return reinterpret_cast<t_obc_objectinfo *>(o);
}

// ---------------------------------------------------------------- the list

t_obc_category *category(void *section)
{
    return static_cast<t_obc_category *>(section);
}

// The categories hold plain pointers to their rows, so clearing or replacing the vector without
// this would leak each row.
void freeItems(std::vector<t_obc_category> &cats)
{
    for (t_obc_category &c : cats)
        for (t_object *o : c.items)
            object_free(o);
    cats.clear();
}

void saveOpenStates(t_obc *x)
{
    // A box being freed has let its sections go before its views hear of it.
    if (!x->categories)
        return;
    // Entries for categories that are not in the present list stay in the table, so a section that
    // a filter removed can get its state back when it returns.
    for (const t_obc_category &c : *x->categories)
        openStates()[c.name] = c.open != 0;
}

// A category the table has no entry for keeps the state it already has.
void restoreOpenStates(t_obc *x)
{
    for (t_obc_category &c : *x->categories)
        if (auto it = openStates().find(c.name); it != openStates().end())
            c.open = it->second ? 1 : 0;
}

void refreshList(t_obc *x)
{
    if (x->component) {
        x->component->getList().updateContent();
        x->component->repaint();
    }
}

// The categories of the accepted classes, in the browser's order, each
// keeping the open and shows-all states of the section of the same name.
void refill(t_obc *x, t_objdata_filter filter, void *data, long flags, long querycount, t_object **queries)
{
    if (x->component && !x->component->fresh)
        saveOpenStates(x);
    // The new list is built aside, because the old one is still read for its states and still
    // backs the section handles of the list on screen.
    std::vector<t_obc_category> next;
    if (t_hashtab *found = objdata_performfilter(filter, data, flags, querycount, queries)) {
        t_atom_long n = 0;
        std::vector<t_objdata_category *> order;
        t_symbol **keys = nullptr;
        hashtab_getkeys(found, &n, &keys);
        for (t_atom_long i = 0; i < n; i++) {
            t_object *o = nullptr;
            if (hashtab_lookup(found, keys[i], &o) == 0 && o)
                order.push_back(reinterpret_cast<t_objdata_category *>(o));
        }
        if (keys)
            sysmem_freeptr(keys);
        // Any nonzero answer means that a goes before b. std::sort needs a strict order, so the
        // comparison must give zero for two equal names.
        std::sort(order.begin(), order.end(), [](t_objdata_category *a, t_objdata_category *b) {
            return objdata_categoryname_sort(a, b) != 0;
        });
        for (t_objdata_category *rec : order) {
            t_obc_category c;
            c.name = objdata_category_name(rec);
            for (const t_obc_category &old : *x->categories)
                if (old.name == c.name) {
                    // These carry over by name from this box's previous list. The open state may
                    // still be overruled by the shared table below; the shows-all state is not in
                    // that table, so this copy is all that keeps it.
                    c.open = old.open;
                    c.showsall = old.showsall;
                }
            const long count = objdata_category_count(rec);
            for (long k = 0; k < count; k++) {
                t_dictionary *entry = objdata_category_entry(rec, k);
                t_symbol *name = nullptr, *digest = nullptr;
                // An entry without a name gives no row. One without a digest does, with the digest
                // left null.
                if (!entry || dictionary_getsym(entry, sym("name"), &name) != 0 || !name)
                    continue;
                dictionary_getsym(entry, sym("digest"), &digest);
                if (t_object *row = obc_objectinfo_new(name, digest, nullptr))
                    c.items.push_back(row);
            }
            // Counts the rows actually made, not the entries in the record: five entries of which
            // one has no name give 4. A category left with no rows is still added, and
            // isSectionHeaderVisible then hides its header.
            c.count = c.filled = long(c.items.size());
            next.push_back(std::move(c));
        }
        // The categories built above hold symbols and row objects of their own, not the records or
        // entries, so the result can go now.
        object_free(found);
    }
    // From here the old section handles and rows are dead, so the component must be brought up to
    // date before it asks about any of them again.
    freeItems(*x->categories);
    *x->categories = std::move(next);
    refreshList(x);
    if (x->component)
        x->component->fresh = false;
    restoreOpenStates(x);
    // Restoring may have opened or closed sections, which changes the rows the list has to show,
    // so it is updated a second time.
    refreshList(x);
}

// The pointer leads into the vector and is good only until the next refill; it must not be stored.
t_obc_category *findCategory(t_obc *x, t_symbol *name)
{
    for (t_obc_category &c : *x->categories)
        if (c.name == name)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------- messages

void *obc_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_obc *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The list must exist before refill, which walks the old categories even on the first call.
    // The defaults below come before attr_dictionary_process, so that values in the dictionary can
    // replace them.
    x->categories = new std::vector<t_obc_category>();
    x->selectedname = sym("");
    x->dragrole = sym("object");
    x->scrollpos = 0;
    x->component = nullptr;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    // A box a user makes lists the whole catalogue until a filter narrows it.
    refill(x, nullptr, nullptr, 0, 0, nullptr);
    return x;
}

void obc_free(t_obc *x)
{
    // The component belongs to the view and may outlast the box, so its model has to drop its
    // pointer before the categories are freed.
    if (x->component)
        x->component->getModel().forget();
    x->component = nullptr;
    freeItems(*x->categories);
    delete x->categories;
    // Nulled before jbox_free, because saveOpenStates takes a null list as the sign of a box being
    // freed and leaves it alone.
    x->categories = nullptr;
    jbox_free(&x->b);
}

// The box draws nothing itself; its content is the component given to the view.
void obc_paint(t_obc *, t_object *) {}

void obc_performfilter(t_obc *x, t_objdata_filter filter, void *data, long flags, long querycount,
                       t_object **queries)
{
    refill(x, filter, data, flags, querycount, queries);
}

// Names come in display order and include categories without rows. The array is allocated by
// obc_namesarray and is the caller's to free.
void obc_getcategories(t_obc *x, long *count, t_symbol ***names)
{
    std::vector<t_symbol *> all;
    for (const t_obc_category &c : *x->categories)
        all.push_back(c.name);
    obc_namesarray(all, count, names);
}

void obc_scrolltocategory(t_obc *x, t_symbol *name)
{
    // The category's address is the same handle that getSectionAtIndex gives out, which lets the
    // list recognise the section. Without a view the call does nothing.
    if (t_obc_category *c = findCategory(x, name); c && x->component)
        x->component->getList().scrollToSectionHeader(c);
}

// With a null or empty name it opens all sections. With a known name it opens that one, closes the
// others and scrolls to it; an unknown name changes nothing.
void obc_disclosecategory(t_obc *x, t_symbol *name)
{
    if (!name || name == sym("")) {
        for (t_obc_category &c : *x->categories)
            c.open = 1;
        refreshList(x);
        return;
    }
    t_obc_category *which = findCategory(x, name);
    if (!which)
        return;
    for (t_obc_category &c : *x->categories)
        c.open = (&c == which) ? 1 : 0;
    // The list has to take in the new open states before it scrolls, since they decide where the
    // header lies.
    refreshList(x);
    obc_scrolltocategory(x, name);
}

void obc_getname(t_obc *x, t_symbol **out)
{
    if (out)
        *out = x->selectedname;
}

// Takes one row per category off the list's total: 12 rows over 3 categories give 9. The total
// comes from the component, so a box without a view answers 0.
long obc_count(t_obc *x)
{
    if (!x->component)
        return 0;
    return long(x->component->getList().getNumRows()) - long(x->categories->size());
}

void obc_newpatcherview(t_obc *x, t_object *view)
{
    auto *c = new ObjectsByCategoryComponent(x);
    // A box already filled shows the sections as the run last left them;
    // from here on its own changes count.
    restoreOpenStates(x);
    c->fresh = x->categories->empty();
    c->setVisible(true);
    // obc_handover deletes the component when the view cannot take it, so the pointer is kept only
    // on success. With a second view, the newer component replaces the earlier one here.
    if (obc_handover(view, &x->b.ob, c))
        x->component = c;
}

// The open states are saved while the categories still hold them. The component is not deleted
// here, as it was handed to the view.
void obc_freepatcherview(t_obc *x, t_object *)
{
    saveOpenStates(x);
    if (x->component)
        x->component->getModel().forget();
    x->component = nullptr;
}

void obc_nothing(t_obc *, t_object *) {}

t_kiv_err obc_notify(t_obc *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

} // namespace

// ---------------------------------------------------------------- the model

t_object *ObjectsByCategory::item(void *section, int index) const
{
    // Null stands for a forgotten box, a null section or an index out of range, such as -1 for no
    // row. Callers rely on that one test, and a row returned also proves that obc is set.
    t_obc_category *c = category(section);
    if (!obc || !c || index < 0 || size_t(index) >= c->items.size())
        return nullptr;
    return c->items[size_t(index)];
}

int ObjectsByCategory::getNumSections()
{
    return obc ? int(obc->categories->size()) : 0;
}

void *ObjectsByCategory::getSectionAtIndex(int index)
{
    if (!obc || index < 0 || size_t(index) >= obc->categories->size())
        return nullptr;
    // The address serves as the section's handle until refill replaces the vector. The section
    // methods below cast it back without a null check.
    return &(*obc->categories)[size_t(index)];
}

bool ObjectsByCategory::isSectionOpen(void *section)
{
    return category(section)->open != 0;
}

void ObjectsByCategory::sectionSetOpen(void *section, bool open)
{
    category(section)->open = open ? 1 : 0;
    // Opening or closing a section changes what obc_count returns, so the box's clients are told.
    if (obc)
        object_notify(&obc->b.ob, sym("countchanged"), nullptr);
}

bool ObjectsByCategory::sectionShowsAll(void *section)
{
    return category(section)->showsall != 0;
}

void ObjectsByCategory::sectionSetShowsAll(void *section, bool all)
{
    category(section)->showsall = all ? 1 : 0;
    if (obc)
        object_notify(&obc->b.ob, sym("countchanged"), nullptr);
}

bool ObjectsByCategory::isSectionHeaderVisible(void *section)
{
    return !category(section)->items.empty();
}

// Gives all rows of the category, whether it is open or shortened; how many are shown is settled
// elsewhere.
int ObjectsByCategory::getNumRowsForSection(void *section)
{
    return int(category(section)->items.size());
}

juce::String ObjectsByCategory::getSectionHeaderName(void *section)
{
    return juce::String::fromUTF8(category(section)->name->name);
}

juce::String ObjectsByCategory::getSectionHeaderCountText(void *section)
{
    const int n = getNumRowsForSection(section);
    // A section shown in full, or too short to be shortened, gives just its total. Otherwise, with
    // 40 rows of which 10 show by default, the text is "10 of 40".
    if (sectionShowsAll(section) || !sectionShowsMoreOrLess(section))
        return juce::String(n);
    return juce::String(getSectionDefaultShowingItemCount(section)) + juce::translate(" of ") +
           juce::String(n);
}

// The images are left untouched, and detail keeps what the caller put there when the row has no
// digest.
void ObjectsByCategory::getSectionItem(void *section, int index, juce::Image &, juce::Image *,
                                       juce::String &text, juce::String &detail)
{
    t_object *o = item(section, index);
    if (!o)
        return;
    text = juce::String::fromUTF8(info(o)->name->name);
    if (info(o)->digest)
        detail = juce::String::fromUTF8(info(o)->digest->name);
}

void ObjectsByCategory::sectionItemClicked(void *section, int index, const juce::MouseEvent &e)
{
    t_object *o = item(section, index);
    if (o && e.mods.isAltDown())
        object_notify(&obc->b.ob, sym("iconaltclicked"), info(o)->name);
}

void ObjectsByCategory::sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &)
{
    // The notice does not say which row was meant; a client can read that from selectedname, which
    // selectedRowsChangedInSection sets.
    if (item(section, index))
        object_notify(&obc->b.ob, sym("action"), sym("makeone"));
}

// Sets the attribute by name instead of writing the field. When no valid row is selected nothing
// is set, so the last chosen name stays.
void ObjectsByCategory::selectedRowsChangedInSection(void *section, int index)
{
    if (t_object *o = item(section, index))
        object_attr_setsym(&obc->b.ob, sym("selectedname"), info(o)->name);
}

juce::String ObjectsByCategory::getSectionDragSourceDescription(void *section,
                                                                const juce::SparseSet<int> &rows)
{
    if (rows.isEmpty())
        return {};
    // Only the first selected row is described: with rows 3 and 5 selected, the drag carries row
    // 3.
    return obc_objectinfo_dragtext(item(section, rows[0]));
}

// Registers the row class on first need, so rows can be made before obc_initclass has run. A null
// digest is kept as null, while a null name or kind gets a default. The caller owns the row and
// releases it with object_free.
t_object *obc_objectinfo_new(t_symbol *name, t_symbol *digest, t_symbol *kind)
{
    objectinfo_initclass();
    auto *x = static_cast<t_obc_objectinfo *>(object_alloc(s_infoclass));
    if (!x)
        return nullptr;
    x->name = name ? name : sym("");
    x->digest = digest;
    x->kind = kind ? kind : sym("object");
    x->dragrole = sym("object");
    return &x->ob;
}

juce::String obc_objectinfo_dragtext(t_object *o)
{
    if (!o)
        return {};
    t_jdrag *d = jdrag_new();
    if (!d)
        return {};
    jdrag_addsource(d, o, 0);
    const char *text = jdrag_tostring(d);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

// Takes over the component whatever the outcome: it goes to the view, or is deleted when the view
// is null or has no such method. After false the caller must not touch the pointer again.
bool obc_handover(t_object *view, t_object *box, juce::Component *list)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent"))) {
        delete list;
        return false;
    }
    object_method(view, sym("setcontainedcomponent"), box, list);
    return true;
}

bool obc_viewholds(t_object *view, t_object *box, juce::Component *component)
{
    juce::Component *held = nullptr;
    if (view && zgetfn(view, sym("getcontainedcomponent")))
        object_method(view, sym("getcontainedcomponent"), box, &held);
    // A view that holds nothing gives false even when the component asked about is null too.
    return held && held == component;
}

void obc_namesarray(const std::vector<t_symbol *> &names, long *count, t_symbol ***out)
{
    if (!count || !out)
        return;
    *count = 0;
    *out = nullptr;
    if (names.empty())
        return;
    *out = static_cast<t_symbol **>(sysmem_newptr(long(names.size() * sizeof(t_symbol *))));
    if (!*out)
        return;
    // The count rises as the entries are written, so it stays 0, with a null array, when there are
    // no names or the allocation fails.
    for (t_symbol *s : names)
        (*out)[(*count)++] = s;
}

void obc_initclass(void)
{
    if (s_class)
        return;
    objectinfo_initclass();
    // If a class of that name is already registered it is adopted as it stands, and none of the
    // methods or attributes below are added to it.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("obc"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("obc", fm(obc_new), fm(obc_free), sizeof(t_obc), nullptr, A_GIMME, 0);
    // obc_new returns null without a dictionary among its arguments, so the class is flagged to be
    // created from one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(obc_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(obc_performfilter), "performfilter", A_CANT, 0);
    class_addmethod(c, fm(obc_getcategories), "getcategories", A_CANT, 0);
    class_addmethod(c, fm(obc_scrolltocategory), "scrolltocategory", A_CANT, 0);
    class_addmethod(c, fm(obc_disclosecategory), "disclosecategory", A_CANT, 0);
    class_addmethod(c, fm(obc_getname), "getname", A_CANT, 0);
    class_addmethod(c, fm(obc_count), "count", A_CANT, 0);
    class_addmethod(c, fm(obc_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(obc_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(obc_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(obc_nothing), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(obc_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("selectedname", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_obc, selectedname))));
    // A document keeps the class its browser box last chose.
    class_attr_addattr_parse(c, "selectedname", "save", sym("long"), 0, "1");
    class_addattr(
        c, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_obc, dragrole))));
    class_addattr(c, attr_offset_new("scrollpos", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_obc, scrollpos))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    // Set only after registration; until then obc_new refuses to make a box.
    s_class = c;
}
