/*
 * Shows documentation entries as collapsible sections in a box, built from a class's reference
 * page or from a dictionary sent to the box. Items are made hidden; a filter sets their visible
 * flags and each category's count, and the list model maps a row number to the nth visible item.
 * The box's vector owns the categories, while the hash table and the list's section handles are
 * plain pointers to them. Selecting a row writes the box's attributes, a double click opens help
 * or a document, and a drag carries the item's info object.
 */
#include "docs/reference/refbar.h"

#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"
#include "ui/windows/KivLookAndFeel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

namespace
{

// Handlers differ in signature while the class calls take the single type method. The cast hides
// any mismatch from the compiler, so the argument types given at registration have to agree with
// the handler's parameters.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Set by refbar_initclass; while it is null, refbar_new makes no box.
t_kivclass *s_class = nullptr;

juce::Colour colour(const char *name)
{
    // Opaque black is what remains if the lookup writes nothing.
    t_jrgba c{0, 0, 0, 1};
    jcolor_getcolor(sym(name), &c, nullptr);
    return juce_color_from_jrgba(&c);
}

juce::String text_of(t_symbol *s)
{
    return juce::String::fromUTF8(s ? s->name : "");
}

// Null and the empty symbol count alike as no text.
bool empty(t_symbol *s)
{
    return !s || !*s->name;
}

// The list passes sections around as void pointers; each must be one that getSectionAtIndex gave
// out, as nothing checks the type here.
t_refbar_category *cat(void *section)
{
    return static_cast<t_refbar_category *>(section);
}

// ---------------------------------------------------------------- categories

void free_categories(t_refbar *x)
{
    // Frees the info objects with their categories but keeps the vector itself, so that it can be
    // filled again. Section and item pointers taken earlier are invalid afterwards.
    if (x->categories) {
        for (t_refbar_category *c : *x->categories) {
            for (t_refbar_item &i : c->items)
                if (i.info)
                    object_free(i.info);
            delete c;
        }
        x->categories->clear();
    }
    // The table holds pointers to the categories just deleted, so it has to be emptied along with
    // the vector.
    if (x->categorytable)
        hashtab_clear(x->categorytable);
}

t_refbar_category *add_category(t_refbar *x, t_symbol *key, t_symbol *label)
{
    auto *c = new t_refbar_category{key, label, 0, {}, 1, 0};
    x->categories->push_back(c);
    // The category is a plain struct and not an object; the cast only lets the table hold its
    // address for lookup by key. Deleting it is left to free_categories, through the vector.
    hashtab_storeflags(x->categorytable, key, reinterpret_cast<t_object *>(c), 0x2);
    return c;
}

// Reads a symbol or a string alike and interns the string, so that callers can compare the result
// by pointer. Null when the entry is missing or of another type.
t_symbol *entry_sym(t_dictionary *entry, const char *key)
{
    t_symbol *s = nullptr;
    if (!entry || !dictionary_hasentry(entry, sym(key)))
        return nullptr;
    if (dictionary_getsym(entry, sym(key), &s) == 0 && s)
        return s;
    const char *str = nullptr;
    if (dictionary_getstring(entry, sym(key), &str) == 0 && str)
        return sym(str);
    return nullptr;
}

// A placeholder digest of the reference files stands for none.
t_symbol *digest_of(t_dictionary *entry)
{
    t_symbol *d = entry_sym(entry, "digest");
    if (empty(d) || d == sym("TEXT HERE") || d == sym("TEXT_HERE"))
        return nullptr;
    return d;
}

// Appends the entries of a dictionary to a category, in their order, so it can be called several
// times for one category. The role is stored with each item and later decides its icon and what a
// double click does; it may be null.
void add_items(t_refbar *x, t_refbar_category *c, t_dictionary *from, t_symbol *role)
{
    long count = 0;
    t_symbol **keys = nullptr;
    if (!from || dictionary_getkeys_ordered(from, &count, &keys) != 0)
        return;
    for (long k = 0; k < count; k++) {
        if (keys[k] == sym("OBJARG_NAME"))
            continue;
        t_refbar_item item{};
        item.name = keys[k];
        item.classnamespace = x->classnamespace;
        item.dragrole = role;
        // A filter has to run before the item shows: visibleItem passes over it until then.
        item.visible = 0;
        t_object *sub = nullptr;
        if (dictionary_getdictionary(from, keys[k], &sub) == 0 && sub) {
            auto *entry = reinterpret_cast<t_dictionary *>(sub);
            if (t_symbol *dn = entry_sym(entry, "displayname"); !empty(dn))
                item.displayname = dn;
            item.digest = digest_of(entry);
        }
        // Without this class loaded the item has no info object; it is still listed, but dragging
        // it yields an empty description.
        if (class_getifloaded(sym("nobox"), sym("obc_objectinfo"))) {
            item.info = static_cast<t_object *>(
                object_new(sym("nobox"), sym("obc_objectinfo"), item.name, item.digest));
            if (item.info)
                object_attr_setsym(item.info, sym("dragrole"), role);
        }
        // The copy in the vector now owns info. Growing the vector can move its items, so pointers
        // from visibleItem don't survive an append.
        c->items.push_back(item);
    }
    if (keys)
        sysmem_freeptr(keys);
}

// The dictionary stored under the key, or null when it is missing, is something else, or d itself
// is null.
t_dictionary *subdictionary(t_dictionary *d, t_symbol *key)
{
    t_object *sub = nullptr;
    return d && dictionary_getdictionary(d, key, &sub) == 0 ? reinterpret_cast<t_dictionary *>(sub) : nullptr;
}

void build_from_documentation(t_refbar *x, t_dictionary *d)
{
    struct K {
        const char *key, *label, *role;
    };
    const K kinds[] = {{"inlets", "Inlets", nullptr},
                       {"outlets", "Outlets", nullptr},
                       {"objargs", "Arguments", "argument"},
                       {"methods", "Messages", "message"},
                       {"attributes", "Attributes", "attribute"},
                       {"examples", "Examples", nullptr},
                       {"seealsos", "See Also", nullptr},
                       {"tags", "Tags", nullptr},
                       {"constructors", "Constructors", nullptr}};
    for (const K &k : kinds) {
        // The category is added even when the page has nothing for it; with no visible items its
        // header stays hidden. The key is kept untranslated beside the label, so lookup by key
        // works in any language.
        t_refbar_category *c = add_category(x, sym(k.key), gensym_tr(k.label));
        t_dictionary *from = subdictionary(d, sym(k.key));
        if (!from)
            continue;
        // "seealsos" is one level deeper than the rest: its keys are kinds, each holding its own
        // entries. All go into the one category, with the kind as the role of its items.
        if (std::strcmp(k.key, "seealsos") != 0) {
            add_items(x, c, from, k.role ? sym(k.role) : nullptr);
            continue;
        }
        long count = 0;
        t_symbol **kindsOf = nullptr;
        if (dictionary_getkeys_ordered(from, &count, &kindsOf) == 0) {
            for (long i = 0; i < count; i++)
                if (t_dictionary *s = subdictionary(from, kindsOf[i]))
                    add_items(x, c, s, kindsOf[i]);
            if (kindsOf)
                sysmem_freeptr(kindsOf);
        }
    }
}

void refresh(t_refbar *x)
{
    // A box may have no view yet; the flags and counts are set all the same and are read when a
    // list is made.
    if (x->component && x->component->getList()) {
        x->component->getList()->updateContent();
        x->component->repaint();
    }
}

// Tests every item afresh, so a new filter replaces the one before and doesn't narrow it. The
// count must match the flags, because the list takes its number of rows from it: of three items
// two pass, the count is 2 and the rows are 0 and 1.
template <class Test> void filter(t_refbar *x, Test passes)
{
    for (t_refbar_category *c : *x->categories) {
        long n = 0;
        for (t_refbar_item &i : c->items)
            n += (i.visible = passes(i) ? 1 : 0);
        c->visiblecount = n;
    }
    refresh(x);
}

// Cuts the text to 63 bytes and the closing zero. The filters read it back from the field, so they
// match on the cut text too.
void copy_text(char (&to)[64], t_symbol *s)
{
    snprintf(to, sizeof to, "%s", s ? s->name : "");
}

// ---------------------------------------------------------------- messages

void refbar_filter_contains(t_refbar *x, t_symbol *s)
{
    copy_text(x->contains, s);
    const std::string t = x->contains;
    // Matches the text anywhere in the name or the digest, with case counting; an item without a
    // digest is judged by its name. An empty text lets everything pass.
    filter(x, [&](const t_refbar_item &i) {
        return t.empty() || std::strstr(i.name->name, t.c_str()) ||
               (i.digest && std::strstr(i.digest->name, t.c_str()));
    });
}

void refbar_filter_startswith(t_refbar *x, t_symbol *s)
{
    copy_text(x->prefix, s);
    const std::string t = x->prefix;
    // An empty prefix compares zero characters, which is equal for each item, so it shows the
    // whole list.
    filter(x, [&](const t_refbar_item &i) { return std::strncmp(i.name->name, t.c_str(), t.size()) == 0; });
}

// Replaces the whole contents with one category per key of the dictionary, its entries being taken
// as objects. The new items are hidden, so a filter message has to follow for rows to appear.
void refbar_dictionary_categories(t_refbar *x, t_dictionary *d)
{
    free_categories(x);
    long count = 0;
    t_symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    for (long k = 0; k < count; k++) {
        t_refbar_category *c = add_category(x, keys[k], gensym_tr(keys[k]->name));
        add_items(x, c, subdictionary(d, keys[k]), sym("object"));
    }
    if (keys)
        sysmem_freeptr(keys);
    refresh(x);
}

// Gives the keys in the order of the sections, in a new sysmem block that passes to the caller;
// with no categories the count is 0 and the pointer null. The symbols are not copies to be freed.
void refbar_getcategories(t_refbar *x, long *count, t_symbol ***keys)
{
    if (!count || !keys)
        return;
    *count = long(x->categories->size());
    *keys = *count ? static_cast<t_symbol **>(sysmem_newptr(*count * long(sizeof(t_symbol *)))) : nullptr;
    for (long i = 0; *keys && i < *count; i++)
        (*keys)[i] = (*x->categories)[size_t(i)]->key;
}

void refbar_scrolltocategory(t_refbar *x, t_symbol *key)
{
    t_object *found = nullptr;
    // The table's value is the same pointer that getSectionAtIndex gives the list, so it serves
    // directly as the section to scroll to.
    if (hashtab_lookup(x->categorytable, key, &found) == 0 && found && x->component &&
        x->component->getList())
        x->component->getList()->scrollToSectionHeader(found);
}

void refbar_newpatcherview(t_refbar *x, t_object *view)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new refbarComponent(x);
    c->setVisible(true);
    // Only the component of the view made last is remembered; refreshing and scrolling act on that
    // one.
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
    // The items were built hidden. The empty prefix makes them all visible, sets the counts and
    // refreshes the list, which is why the component must be in place first.
    refbar_filter_startswith(x, sym(""));
}

void refbar_nothing(t_refbar *, t_object *) {}

t_kiv_err refbar_notify(t_refbar *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

void *refbar_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_refbar *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Both containers have to exist before the documentation is read, as add_category writes to
    // them unchecked.
    x->categories = new std::vector<t_refbar_category *>;
    x->categorytable = hashtab_new(0);
    // Defaults go in ahead of the attributes, so that values from the dictionary can replace them.
    x->selectedname = sym("");
    atom_setsym(x->selecteditem, sym(""));
    atom_setsym(x->selecteditem + 1, sym(""));
    // The object name and namespace that choose the page below arrive here as attributes, so this
    // comes before the lookup. A box given no namespace falls back to "box".
    attr_dictionary_process(&x->b.ob, d);
    if (empty(x->classnamespace))
        x->classnamespace = sym("box");
    if (t_dictionary *doc = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname))
        build_from_documentation(x, doc);
    jbox_ready(&x->b);
    return x;
}

void refbar_free(t_refbar *x)
{
    jbox_free(&x->b);
    // Needs the vector to reach the categories, so it runs before the vector and the table are
    // released.
    free_categories(x);
    delete x->categories;
    x->categories = nullptr;
    if (x->categorytable)
        hashtab_chuck(x->categorytable);
    x->categorytable = nullptr;
}

// Answers with two atoms: the category's key, then the item's name.
t_kiv_err selecteditem_get(t_refbar *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    (*argv)[0] = x->selecteditem[0];
    (*argv)[1] = x->selecteditem[1];
    *argc = 2;
    return 0;
}

t_kiv_err selecteditem_set(t_refbar *x, void *, long argc, t_atom *argv)
{
    // Both atoms end up as symbols whatever comes in: a single value leaves the second as the
    // empty symbol, and values after the second are ignored.
    for (long i = 0; i < 2; i++)
        atom_setsym(x->selecteditem + i, i < argc && argv ? atom_getsym(argv + i) : sym(""));
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the model

t_refbar_item *refbar::visibleItem(void *section, int r)
{
    if (!section || r < 0)
        return nullptr;
    // A hidden item fails the first test and leaves r alone, so r counts down over visible ones
    // only. With flags 0, 1, 1 and r = 1, the second item brings r to 0 and the third is returned.
    for (t_refbar_item &i : cat(section)->items)
        if (i.visible && r-- == 0)
            return &i;
    return nullptr;
}

int refbar::getNumSections()
{
    return int(box->categories->size());
}
void *refbar::getSectionAtIndex(int i)
{
    // An index out of range gives null, which the methods that read a section's state answer with
    // false, zero or an empty name.
    return i >= 0 && i < getNumSections() ? (*box->categories)[size_t(i)] : nullptr;
}
bool refbar::isSectionOpen(void *s)
{
    return s && cat(s)->open;
}
void refbar::sectionSetOpen(void *s, bool open)
{
    if (s)
        cat(s)->open = open ? 1 : 0;
}
bool refbar::sectionShowsAll(void *s)
{
    return s && cat(s)->showsall;
}
void refbar::sectionSetShowsAll(void *s, bool all)
{
    if (s)
        cat(s)->showsall = all ? 1 : 0;
}
bool refbar::isSectionHeaderVisible(void *s)
{
    // A section whose items are all filtered out loses its header too, open or not.
    return s && cat(s)->visiblecount != 0;
}
int refbar::getNumRowsForSection(void *s)
{
    return s ? int(cat(s)->visiblecount) : 0;
}
juce::String refbar::getSectionHeaderName(void *s)
{
    return s ? text_of(cat(s)->label) : juce::String();
}
juce::Font refbar::getSectionHeaderFont(void *)
{
    return juce::Font(text_of(systemfontsym()), 14.0f, juce::Font::bold);
}

void refbar::getSectionItem(void *s, int index, juce::Image &icon, juce::Image *, juce::String &text,
                            juce::String &detail)
{
    text = {};
    detail = {};
    t_refbar_item *i = visibleItem(s, index);
    if (!i)
        return;
    // For these roles the digest serves as the title, with the display name and then the name to
    // fall back on, and no detail is given.
    if (i->dragrole == sym("tutorial") || i->dragrole == sym("vignette") || i->dragrole == sym("topic")) {
        text = text_of(i->digest ? i->digest : i->displayname ? i->displayname : i->name);
    } else {
        // An item that came without a digest has its page looked up when its row is first asked
        // for, and the answer is kept in the item. If the page has none either, the lookup is
        // repeated next time.
        if (!i->digest) {
            t_symbol *ns = empty(i->classnamespace) ? sym("box") : i->classnamespace;
            if (t_dictionary *d = object_refpage_get_class_info_fromclassname_ex(ns, i->name)) {
                i->digest = digest_of(d);
                i->classinfo = d;
            }
        }
        text = text_of(i->displayname ? i->displayname : i->name);
        if (i->digest)
            detail = text_of(i->digest);
    }
    t_symbol *kind = i->dragrole;
    // Both kinds of patcher share the icon of a plain one.
    if (kind == sym("pfft_patcher") || kind == sym("poly_patcher"))
        kind = sym("patcher");
    if (auto *surface = static_cast<t_jsurface *>(filekind_nametoicon(kind))) {
        icon = jgraphics_image_from_surface(surface);
        // The surface is needed only until the image has been made from it.
        jgraphics_surface_destroy(surface);
    }
}

void refbar::sectionItemDoubleClicked(void *s, int index, const juce::MouseEvent &)
{
    t_refbar_item *i = visibleItem(s, index);
    // Help and documents are opened for the "box" namespace only, which an unset one counts as.
    if (!i || (!empty(i->classnamespace) && i->classnamespace != sym("box")))
        return;
    char file[600];
    if (i->dragrole == sym("object")) {
        // The begin and end calls bracket the opening of the help and have to stay paired.
        eventcontext_begin(12, 0, nullptr, i->info);
        classname_openhelp((i->displayname ? i->displayname : i->name)->name);
        eventcontext_end();
        return;
    }
    if (i->dragrole == sym("tutorial"))
        snprintf(file, sizeof file, "%.511s.kivtut.xml", i->name->name);
    else if (i->dragrole == sym("vignette") || i->dragrole == sym("topic"))
        snprintf(file, sizeof file, "%.511s.kivvig.xml", i->name->name);
    else
        return;
    // The receiver is whatever object is bound to the symbol "kiv"; with none bound the click does
    // nothing.
    if (t_object *kiv = sym("kiv")->thing) {
        t_atom a;
        atom_setsym(&a, sym(file));
        object_method_typed(kiv, sym("showdoc"), 1, &a, nullptr);
    }
}

void refbar::selectedRowsChangedInSection(void *s, int index)
{
    t_refbar_item *i = visibleItem(s, index);
    if (!i)
        return;
    // Two attributes describe the selection: the name alone, and the pair that also tells the
    // section, such as "methods" and "bang". The pair uses the key and not the label, so it is the
    // same in every language.
    object_attr_setsym(&box->b.ob, sym("selectedname"), i->name);
    t_atom item[2];
    atom_setsym(item, cat(s)->key);
    atom_setsym(item + 1, i->name);
    object_attr_setvalueof(&box->b.ob, sym("selecteditem"), 2, item);
}

bool refbar::paintSectionRowItem(void *s, int index, juce::Graphics &g, int w, int h, bool selected)
{
    juce::Image icon;
    juce::String text, detail;
    getSectionItem(s, index, icon, nullptr, text, detail);
    const bool odd = index % 2 != 0;
    // Selection wins over the stripes; otherwise rows 0, 2, 4 take the stripe colour and odd rows
    // the background.
    g.setColour(selected ? colour("inspector_selectedrow")
                : odd    ? colour("inspector_background")
                         : colour("refbar_stripe2"));
    const juce::Font font(text_of(systemfontsym()), 13.0f, juce::Font::plain);
    KivLookAndFeel::paintRowItem(g, w, h, selected, odd, font, icon, nullptr, text, detail, true);
    return true;
}

bool refbar::paintSectionHeader(void *s, juce::Graphics &g, int w, int h, bool selected)
{
    g.fillAll(colour("inspector_header_background"));
    g.setColour(colour("inspector_headerline"));
    g.fillRect(0, 0, w, 1);
    drawDisclosureTriangle(s, g, w, h, isSectionOpen(s), selected, false);
    g.setFont(getSectionHeaderFont(s));
    g.setColour(colour("kivwindow_posttext"));
    // The name starts at 26, clear of the triangle. A width of 27 leaves it one pixel; anything
    // less would make the text area empty or negative.
    if (w >= 27)
        g.drawText(getSectionHeaderName(s), 26, 0, w - 26, h - 1, juce::Justification::centredLeft, true);
    return true;
}

juce::Colour refbar::getSectionHeaderBackgroundColour(void *, bool)
{
    return colour("refbar_headerline");
}
juce::Colour refbar::getSectionHeaderTextColour(void *, bool)
{
    return colour("kivwindow_posttext");
}
juce::Colour refbar::getSectionItemTextColour(void *, int, bool)
{
    return colour("kivwindow_posttext");
}

juce::String refbar::getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows)
{
    // Only the first of the selected rows is dragged; with none selected, the section's first
    // visible row is taken.
    t_refbar_item *i = visibleItem(s, rows.isEmpty() ? 0 : rows[0]);
    if (!i || !i->info)
        return {};
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, i->info, 0);
    // The description is the drag layer's one shared description: it must
    // outlive this call for the drop to find it by its text.
    const char *t = jdrag_tostring(drag);
    return juce::String::fromUTF8(t ? t : "");
}

// ---------------------------------------------------------------- the component

refbarComponent::refbarComponent(t_refbar *x) : model(std::make_unique<refbar>(x))
{
    // The list keeps a bare pointer to the model, so the model is made first and has to outlive
    // it.
    list = std::make_unique<HierarchicalListBox>(juce::String(), model.get());
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*list);
}

refbarComponent::~refbarComponent()
{
    // Destroys the list while the model still exists, whatever the order of the members.
    list.reset();
}

void refbarComponent::resized()
{
    list->setBounds(getLocalBounds());
}

void refbar_initclass(void)
{
    if (s_class)
        return;
    // A class already registered under this name is adopted and not registered twice; later calls
    // return at the check above.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("refbar"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c =
        class_new("refbar", fm(refbar_new), fm(refbar_free), long(sizeof(t_refbar)), nullptr, A_GIMME, 0);
    // refbar_new makes nothing without a dictionary among its arguments, so the class is flagged
    // for creation from one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(refbar_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(refbar_dictionary_categories), "dictionary_categories", A_CANT, 0);
    class_addmethod(c, fm(refbar_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(refbar_nothing), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(refbar_nothing), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(refbar_newpatcherview), "newpatcherview", A_CANT, 0);
    // The filter text may be left out: the handler then gets an empty text, and the whole list
    // shows.
    class_addmethod(c, fm(refbar_filter_contains), "perform_filter_contains", A_DEFSYM, 0);
    class_addmethod(c, fm(refbar_filter_startswith), "perform_filter_startswith", A_DEFSYM, 0);
    class_addmethod(c, fm(refbar_getcategories), "getcategories", A_CANT, 0);
    class_addmethod(c, fm(refbar_scrolltocategory), "scrolltocategory", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0 0 100 100");
    // These attributes are read and written directly at their offset in t_refbar, so the type
    // named here must fit the field.
    for (auto [name, type, off] :
         {std::tuple{"fontname", "symbol", offsetof(t_refbar, fontname)},
          std::tuple{"selectedname", "symbol", offsetof(t_refbar, selectedname)},
          std::tuple{"scrollpos", "float64", offsetof(t_refbar, scrollpos)},
          std::tuple{"objectname", "symbol", offsetof(t_refbar, objectname)},
          std::tuple{"classnamespace", "symbol", offsetof(t_refbar, classnamespace)}})
        class_addattr(c, attr_offset_new(name, sym(type), 0, nullptr, nullptr, long(off)));
    // Has its own getter and setter for its two atoms, so the offset is not used and stays 0.
    class_addattr(
        c, attr_offset_new("selecteditem", sym("atom"), 0, fm(selecteditem_get), fm(selecteditem_set), 0));
    class_register(sym("box"), c);
    s_class = c;
}
