/*
 * Builds the shared catalogue of sections and entries when the first query list is created, then
 * serves it to a section list component through the QueryList model. Filter messages fill a box's
 * own index lists in `shown`, and the model turns a visible row into a catalogue entry through
 * those indices. Section addresses act as the handles passed between model and component, so the
 * section vector must keep its size once built. A component may outlive its box: both the box's
 * free and its view's teardown call forget(), after which the model reports no sections.
 */
#include "patcher/frame/querylist.h"

#include "model/document/jpatcher_paste.h"

#include "kiv.h"
#include "kiv_jdrag.h"
#include "kiv_objdata.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace
{

// The cast drops f's signature, so the argument types given to class_addmethod or class_new must
// agree with the function passed in.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Stays null until querylist_initclass has run; querylist_new refuses to make a box before that.
t_kivclass *s_class = nullptr;

// A category's section, shared by every query list of the run.
struct Section {
    // Compared by address with other symbols, as in querylist_scrolltocategory; this works because
    // gensym gives one symbol per spelling.
    t_symbol *name = nullptr;
    std::vector<t_object *> entries;
    // Belongs to the shared section, not to a box: opening a section in one query list changes
    // what the others read the next time they ask.
    char open = 0;
    char showsall = 0;
};

// Filled by build() alone. Growing it later would move the sections and break the handles that
// components hold, as well as the match with each box's `shown`, which has one index list per
// section.
std::vector<Section> &sections()
{
    static std::vector<Section> all;
    return all;
}

bool s_built = false;

// The object catalogue's classes, each once, by name: the entries of
// "objects". The other categories have no supplier in this program yet
// and stay empty (their headers do not show).
void fillObjects(Section &s)
{
    t_hashtab *found = objdata_performfilter(nullptr, nullptr, 0, 0, nullptr);
    if (!found)
        return;
    // A class may be listed under several categories. The first entry met with a name wins, and
    // its digest is the one kept.
    std::set<std::string> seen;
    std::vector<std::pair<std::string, t_symbol *>> rows;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(found, &n, &keys);
    for (t_atom_long i = 0; i < n; i++) {
        t_object *o = nullptr;
        if (hashtab_lookup(found, keys[i], &o) != 0 || !o)
            continue;
        auto *c = reinterpret_cast<t_objdata_category *>(o);
        for (long k = 0; k < objdata_category_count(c); k++) {
            t_dictionary *d = objdata_category_entry(c, k);
            t_symbol *name = nullptr, *digest = nullptr;
            // The order of the tests matters: insert() runs last, so only an entry with a usable
            // name marks that name as seen.
            if (!d || dictionary_getsym(d, sym("name"), &name) != 0 || !name ||
                !seen.insert(name->name).second)
                continue;
            // The result is not checked because a digest is optional: it stays null when the entry
            // has none, and getSectionItem then leaves the detail text alone.
            dictionary_getsym(d, sym("digest"), &digest);
            rows.emplace_back(name->name, digest);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    // The rows can outlive the table, since the names were copied into strings and the digests are
    // symbols.
    object_free(found);
    // Compares bytes, so capitals sort ahead of small letters: "Zed" comes before "abs". The order
    // set here is the row order in the list, as filters keep it.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[name, digest] : rows)
        if (t_object *e = obc_objectinfo_new(sym(name.c_str()), digest, sym("object")))
            s.entries.push_back(e);
}

// Runs its work once per run. It must come before a box sizes `shown`, which takes its length from
// the sections.
void build()
{
    if (s_built)
        return;
    s_built = true;
    for (t_symbol *name : querylist_categories()) {
        Section s;
        s.name = name;
        if (name == sym("objects"))
            fillObjects(s);
        sections().push_back(std::move(s));
    }
}

Section *section(void *p)
{
    return static_cast<Section *>(p);
}

// Pointer subtraction gives the category's position, so p must be an address handed out by
// getSectionAtIndex. The same position selects the index list in a box's `shown`.
long sectionIndex(void *p)
{
    return long(section(p) - sections().data());
}

// The last filter applied decides what the box shows.
template <class Test> void applyFilter(t_querylist *x, Test passes)
{
    if (!s_built)
        return;
    // Drops the result of the previous filter: the "contains" and "starts with" texts are never
    // combined.
    x->shown->assign(sections().size(), {});
    for (size_t i = 0; i < sections().size(); i++) {
        const std::vector<t_object *> &entries = sections()[i].entries;
        // Indices are pushed in ascending order, so the visible rows stay sorted by name.
        for (size_t k = 0; k < entries.size(); k++)
            if (passes(std::string(reinterpret_cast<t_obc_objectinfo *>(entries[k])->name->name)))
                (*x->shown)[i].push_back(int(k));
    }
    // Without a view only the indices change. With one, the list has to count its rows again
    // before it is repainted.
    if (x->component) {
        x->component->getList().updateContent();
        x->component->repaint();
    }
}

std::string cut(t_symbol *s)
{
    std::string t = s ? s->name : "";
    return t.size() > 63 ? t.substr(0, 63) : t;
}

// Case matters, and an empty text passes every entry because find() then returns 0. The text "met"
// keeps both "metro" and "tempmet".
void querylist_filter_contains(t_querylist *x, t_symbol *text)
{
    *x->contains = cut(text);
    const std::string t = *x->contains;
    applyFilter(x, [&](const std::string &name) { return name.find(t) != std::string::npos; });
}

// compare() clamps to the name's length, so a name shorter than the text simply fails. The text
// "met" keeps "metro" but not "tempmet", and an empty text keeps everything.
void querylist_filter_startswith(t_querylist *x, t_symbol *text)
{
    *x->startswith = cut(text);
    const std::string t = *x->startswith;
    applyFilter(x, [&](const std::string &name) { return name.compare(0, t.size(), t) == 0; });
}

void *querylist_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_querylist *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Comes before `shown` is allocated below, which needs the final number of sections.
    build();
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->selectedname = sym("");
    x->scrollpos = 0;
    x->component = nullptr;
    x->contains = new std::string();
    x->startswith = new std::string();
    // Nothing shows until a view applies the first filter.
    x->shown = new std::vector<std::vector<int>>(sections().size());
    // Applies the saved attributes after the defaults above, so a stored "selectedname" or
    // "scrollpos" is not overwritten by them.
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void querylist_free(t_querylist *x)
{
    // The component reads `shown` through the model, so the link is cut before the vectors are
    // deleted.
    if (x->component)
        x->component->getModel().forget();
    x->component = nullptr;
    delete x->contains;
    delete x->startswith;
    delete x->shown;
    jbox_free(&x->b);
}

void querylist_paint(t_querylist *, t_object *) {}

// The component is stored only once the view has accepted it. The empty "starts with" filter then
// makes every entry visible, so a new view begins unfiltered whatever was applied before.
void querylist_newpatcherview(t_querylist *x, t_object *view)
{
    auto *c = new QueryListComponent("querylist", x);
    c->setVisible(true);
    if (!obc_handover(view, &x->b.ob, c))
        return;
    x->component = c;
    querylist_filter_startswith(x, sym(""));
}

// The view deletes the list after this: the box must not keep it.
void querylist_freepatcherview(t_querylist *x, t_object *view)
{
    // Another view's teardown must leave the current component connected, hence the test that this
    // view holds it.
    if (obc_viewholds(view, &x->b.ob, x->component)) {
        x->component->getModel().forget();
        x->component = nullptr;
    }
}

void querylist_nothing(t_querylist *, t_object *) {}

// Answers with an empty list until the first query list has been created, even though the names
// themselves are fixed.
void querylist_getcategories(t_querylist *, long *count, t_symbol ***names)
{
    obc_namesarray(s_built ? querylist_categories() : std::vector<t_symbol *>(), count, names);
}

// An unknown name matches no section and leaves the list where it is.
void querylist_scrolltocategory(t_querylist *x, t_symbol *name)
{
    if (!x->component)
        return;
    for (Section &s : sections())
        if (s.name == name)
            x->component->getList().scrollToSectionHeader(&s);
}

t_kiv_err querylist_notify(t_querylist *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

} // namespace

const std::vector<t_symbol *> &querylist_categories(void)
{
    static const std::vector<t_symbol *> names = [] {
        std::vector<t_symbol *> v;
        for (const char *n : {"objects", "abstractions", "dsp code generator", "glimra code generator",
                              "glimra abstractions", "ulq abstractions", "poly abstractions",
                              "pfft abstractions", "clippings", "patchers", "tarn", "midi", "audio"})
            v.push_back(sym(n));
        return v;
    }();
    return names;
}

// ---------------------------------------------------------------- the model

t_object *QueryList::entry(void *p, int index) const
{
    if (!ql || !p)
        return nullptr;
    const std::vector<int> &shown = (*ql->shown)[size_t(sectionIndex(p))];
    if (index < 0 || size_t(index) >= shown.size())
        return nullptr;
    return section(p)->entries[size_t(shown[size_t(index)])];
}

int QueryList::getNumSections()
{
    return ql && s_built ? int(sections().size()) : 0;
}

void *QueryList::getSectionAtIndex(int index)
{
    if (index < 0 || size_t(index) >= sections().size())
        return nullptr;
    return &sections()[size_t(index)];
}

bool QueryList::isSectionOpen(void *p)
{
    return section(p)->open != 0;
}

void QueryList::sectionSetOpen(void *p, bool open)
{
    section(p)->open = open ? 1 : 0;
}

bool QueryList::sectionShowsAll(void *p)
{
    return section(p)->showsall != 0;
}

void QueryList::sectionSetShowsAll(void *p, bool all)
{
    section(p)->showsall = all ? 1 : 0;
}

// A category with no passing entry loses its header too, so a filter hides whole sections.
bool QueryList::isSectionHeaderVisible(void *p)
{
    return getNumRowsForSection(p) > 0;
}

int QueryList::getNumRowsForSection(void *p)
{
    return ql ? int((*ql->shown)[size_t(sectionIndex(p))].size()) : 0;
}

juce::String QueryList::getSectionHeaderName(void *p)
{
    return juce::String::fromUTF8(section(p)->name->name);
}

void QueryList::getSectionItem(void *p, int index, juce::Image &, juce::Image *, juce::String &text,
                               juce::String &detail)
{
    auto *e = reinterpret_cast<t_obc_objectinfo *>(entry(p, index));
    if (!e)
        return;
    text = juce::String::fromUTF8(e->name->name);
    if (e->digest)
        detail = juce::String::fromUTF8(e->digest->name);
}

// A click is handled as a selection, so clicking a row that is already selected sets
// "selectedname" again.
void QueryList::sectionItemClicked(void *p, int index, const juce::MouseEvent &)
{
    selectedRowsChangedInSection(p, index);
}

void QueryList::sectionItemDoubleClicked(void *p, int index, const juce::MouseEvent &)
{
    t_object *e = entry(p, index);
    if (!e)
        return;
    // A non-null entry proves that ql is set, so it can be used below. The source is added before
    // the notification so that clients receive a filled drag.
    t_jdrag *d = jdrag_new();
    jdrag_addsource(d, e, 0);
    object_notify(&ql->b.ob, sym("fakedrag"), d);
}

// Goes through the attribute instead of writing the field. A row without an entry leaves the last
// selection in place.
void QueryList::selectedRowsChangedInSection(void *p, int index)
{
    if (auto *e = reinterpret_cast<t_obc_objectinfo *>(entry(p, index)))
        object_attr_setsym(&ql->b.ob, sym("selectedname"), e->name);
}

// Describes the first selected row only, even when several are selected.
juce::String QueryList::getSectionDragSourceDescription(void *p, const juce::SparseSet<int> &rows)
{
    return rows.isEmpty() ? juce::String() : obc_objectinfo_dragtext(entry(p, rows[0]));
}

// May be called repeatedly. A "querylist" class already registered in the box namespace is adopted
// instead of being defined again.
void querylist_initclass(void)
{
    if (s_class)
        return;
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("querylist"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("querylist", fm(querylist_new), fm(querylist_free), sizeof(t_querylist),
                              nullptr, A_GIMME, 0);
    // Makes creation arguments arrive as a dictionary, which querylist_new requires: it returns
    // null without one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(querylist_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(querylist_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(querylist_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(querylist_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(querylist_nothing), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(querylist_filter_contains), "perform_filter_contains", A_SYM, 0);
    class_addmethod(c, fm(querylist_filter_startswith), "perform_filter_startswith", A_SYM, 0);
    class_addmethod(c, fm(querylist_getcategories), "getcategories", A_CANT, 0);
    class_addmethod(c, fm(querylist_scrolltocategory), "scrolltocategory", A_SYM, 0);
    class_addmethod(c, fm(querylist_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("selectedname", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_querylist, selectedname))));
    // A document keeps the entry its list last chose.
    class_attr_addattr_parse(c, "selectedname", "save", sym("long"), 0, "1");
    class_addattr(c, attr_offset_new("scrollpos", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_querylist, scrollpos))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    s_class = c;
}
