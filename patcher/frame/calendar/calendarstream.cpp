// The stream view of the calendar pop-up: the recent events of the event
// calendar as a tree, one header per date category ("today", "yesterday",
// ... "last30days") with its events below; a double-click opens an event's
// file again. The box keeps a data model that collects the events per
// category and follows the calendar's saves.
#include "patcher/frame/calendar/calendarwindow.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/seams/app_services.h"
#include "kiv_calendar.h"
#include "kiv_fileformat.h"
#include "kiv_jbox.h"
#include "kiv_translation.h"
#include "model/boxes/jbox_followview.h"
#include "model/document/jpatcher_paste.h"
#include "patcher/frame/frame_seams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

// The cast drops the function's signature, so the compiler no longer checks calls made by name.
// Every object_method call has to pass exactly the arguments, in number and type, that the
// registered function declares.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One value for all stream boxes: stream_size sets it through any of them, and CalendarItem reads
// it whenever a tree asks for a row's height.
double s_rowheight = 24.0;
constexpr int k_headerheight = 24;

// Holds one list per entry of categories(), in the same order, so a category's index is also the
// index of its list. The events belong to the calendar, which is why the lists are rebuilt when it
// reports "modified" and emptied when it reports "free". The box is told to refresh after a
// rebuild and may be null.
struct t_calendarstream_datamodel {
    t_object ob;
    t_object *calendar;
    t_object *box;
    std::vector<std::vector<t_datedevent *>> *lists; // one per category, not owning
};

class CalendarStreamComponent;

// The component slot is a heap-allocated SafePointer because object_alloc hands out raw memory and
// runs no C++ constructors. The SafePointer turns null by itself when the component is deleted
// elsewhere, so the box can test it before use.
struct t_calendarstream {
    t_jbox b;
    t_calendarstream_datamodel *model;
    t_symbol *name;
    t_symbol *dragrole;
    t_object *calendar;
    t_object *view;
    juce::Component::SafePointer<juce::Component> *component;
};

// Both stay null until calendarstream_initclass has run, and stream_new refuses to make a box
// before that.
t_kivclass *s_class = nullptr, *s_modelclass = nullptr;

// The calendar is handed over through a symbol's thing pointer, so whoever creates a stream box
// must set it first. A null result means that no calendar is published.
t_object *published_calendar()
{
    return sym("##calhack##")->thing;
}

// Symbols are unique per name, so comparing pointers is enough. "last2weeks" gives 8, for example;
// a null or unknown category gives 0 and is therefore treated as "today".
long category_index(t_symbol *category)
{
    const auto &cats = calendarstream::categories();
    auto it = std::find(cats.begin(), cats.end(), category);
    return it == cats.end() ? 0 : long(it - cats.begin());
}

// Needs no bounds check: category_index stays below the number of categories, and model_update
// sizes the lists to that number even when there is no calendar.
const std::vector<t_datedevent *> &list_of(t_calendarstream_datamodel *x, t_symbol *category)
{
    return (*x->lists)[size_t(category_index(category))];
}

// Returns null for an index outside the list. A row whose list has shrunk since the tree was built
// then draws without text and opens nothing, instead of reading past the end.
t_datedevent *event_of(t_calendarstream_datamodel *x, t_symbol *category, long index)
{
    const std::vector<t_datedevent *> &l = list_of(x, category);
    return index >= 0 && size_t(index) < l.size() ? l[size_t(index)] : nullptr;
}

// Each event once: the first category whose days cover it keeps it, and
// events recorded in the same second show once.
void model_update(t_calendarstream_datamodel *x)
{
    // Shared by all categories, not reset per category. If an event from this morning is reported
    // for both "today" and "last2weeks", the first insert of its time succeeds under "today" and
    // the second fails, so the wider range skips it.
    std::set<int64_t> seen;
    const auto &cats = calendarstream::categories();
    // The lists are emptied and resized before the calendar is tested, so that without a calendar
    // every category still has a valid, empty list.
    x->lists->assign(cats.size(), {});
    if (!x->calendar)
        return;
    for (size_t c = 0; c < cats.size(); c++) {
        const long n =
            long(reinterpret_cast<t_atom_long>(object_method(x->calendar, sym("numitemsinrange"), cats[c])));
        for (long i = 0; i < n; i++) {
            // Reset on each pass, so an index for which the calendar supplies nothing is skipped
            // rather than repeating the previous event.
            t_datedevent *e = nullptr;
            object_method(x->calendar, sym("getnthiteminrange"), cats[c], reinterpret_cast<void *>(i), &e);
            if (e && seen.insert(e->time).second)
                (*x->lists)[c].push_back(e);
        }
    }
}

long model_getnumcategories(t_calendarstream_datamodel *)
{
    return long(calendarstream::categories().size());
}

// An index out of range gives the first category, never null, so the result can be passed straight
// to the other model methods.
t_symbol *model_getcategoryreference(t_calendarstream_datamodel *, long index)
{
    const auto &cats = calendarstream::categories();
    return index >= 0 && size_t(index) < cats.size() ? cats[size_t(index)] : cats[0];
}

long model_getnumitemsforcategory(t_calendarstream_datamodel *x, t_symbol *category)
{
    return long(list_of(x, category).size());
}

// Either output may be null if the caller does not want it. A missing event gives an empty text
// and the kind "file", and so does an event without a name or with an empty file kind for the
// respective part, so a requested kind is never null.
void model_getitemincategory(t_calendarstream_datamodel *x, t_symbol *category, long index,
                             juce::String *text, t_symbol **kind)
{
    t_datedevent *e = event_of(x, category, index);
    if (text)
        *text = e && e->name ? juce::String::fromUTF8(string_getptr(e->name)) : juce::String();
    if (kind)
        *kind = e && e->filekind && *e->filekind->name ? e->filekind : sym("file");
}

// Looks the category up in the "datenames" translations. Without a translation the raw symbol name
// is shown, so "yesterday" would read "yesterday"; a null category gives an empty title.
void model_getcategoryheadername(t_calendarstream_datamodel *, t_symbol *category, juce::String *text)
{
    const char *found = nullptr;
    localize_lookupstring(sym("datenames"), category, &found);
    if (text)
        *text = juce::String::fromUTF8(found ? found : (category ? category->name : ""));
}

void model_getcategoryheadericon(t_calendarstream_datamodel *, juce::String *text)
{
    if (text)
        *text = juce::String();
}

void model_categoryitemclicked(t_calendarstream_datamodel *, t_symbol *, long) {}

// The event's file, opened again through the recent items.
void open_event(t_datedevent *e)
{
    if (!e || !e->pathname)
        return;
    t_fourcc type = 0;
    // The type starts at 0, and that value is passed on if the lookup leaves it untouched.
    fileformat_symtofiletype(e->type, &type);
    int16_t folder = 0;
    char file[MAX_PATH_CHARS];
    // A non-zero result means the path could not be resolved; folder and file are then not usable,
    // so nothing is opened.
    if (path_frompathname(string_getptr(e->pathname), &folder, file) != 0)
        return;
    app_recent_openfile(file, folder, type);
}

void model_categoryitemdoubleclicked(t_calendarstream_datamodel *x, t_symbol *category, long index)
{
    open_event(event_of(x, category, index));
}

long model_getdragdescription(t_calendarstream_datamodel *, t_symbol *, long, void *, void *)
{
    return 0;
}

// Keeps the lists in step with the calendar, which the model attached itself to in model_new.
// Messages from other senders are ignored.
t_kiv_err model_notify(t_calendarstream_datamodel *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (sender == x->calendar && msg == sym("free")) {
        // The pointer is cleared before the update, so model_update only empties the lists and
        // does not call the dying calendar. It also keeps model_free from detaching from it later.
        x->calendar = nullptr;
        model_update(x);
    } else if (sender == x->calendar && msg == sym("modified")) {
        // The lists are rebuilt before the box is told, because its refresh reads the new counts
        // back from this model.
        model_update(x);
        if (x->box)
            object_method(x->box, sym("refresh"));
    }
    return 0;
}

// Expects the owning box as its first argument; with any other argument the model works but has
// nobody to refresh. The calendar is looked up once, here, so one published later is not picked
// up.
void *model_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_calendarstream_datamodel *>(object_alloc(s_modelclass));
    if (!x)
        return nullptr;
    x->box = argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    // Must exist before model_update, which assigns into it; model_free deletes it.
    x->lists = new std::vector<std::vector<t_datedevent *>>;
    x->calendar = published_calendar();
    // Attaching is what makes the calendar's "modified" and "free" messages arrive in
    // model_notify.
    if (x->calendar)
        object_attach_byptr(&x->ob, x->calendar);
    model_update(x);
    return x;
}

// Detaches first, so that the calendar keeps no link to a model that is gone. The events in the
// lists are left alone, as they belong to the calendar.
void model_free(t_calendarstream_datamodel *x)
{
    if (x->calendar)
        object_detach_byptr(&x->ob, x->calendar);
    delete x->lists;
}

juce::Colour theme(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

juce::Font bold_font(float size)
{
    return kivframe::systemFont(size).boldened();
}

// ---------------------------------------------------------------- the tree

class CalendarStreamComponent;

// One event row. It stores the category and position instead of the event pointer and asks the
// model afresh on each paint or double-click, so it never holds on to an event that the calendar
// may have replaced.
class CalendarItem : public juce::TreeViewItem
{
  public:
    CalendarItem(CalendarStreamComponent &o, t_calendarstream_datamodel *m, t_symbol *c, long i)
        : owner(o), model(m), category(c), index(i)
    {
    }
    bool mightContainSubItems() override { return false; }
    // Rounds to whole pixels and never goes below 1: a size of 24.6 gives 25, and 0 or a negative
    // size gives 1.
    int getItemHeight() const override { return std::max(1, int(std::lround(s_rowheight))); }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        juce::String text;
        t_symbol *kind = nullptr;
        // The index travels as a pointer-sized value, matching the long that the model method
        // takes. The model fills both outputs, so kind is set when the icon is looked up below.
        object_method(model, sym("getitemincategory"), category, reinterpret_cast<void *>(index), &text,
                      &kind);
        // Long names are cut to what a row ever shows.
        if (text.getNumBytesAsUTF8() > 2048)
            text = juce::String::fromUTF8(text.toRawUTF8(), 2048);
        // Selection wins over the stripes. The stripes count within the parent header, so each
        // category starts again with the plain background: row 0 plain, row 1 striped.
        const juce::Colour bg = isSelected() ? theme("inspector_selectedrow", juce::Colours::steelblue)
                                : (getIndexInParent() % 2)
                                    ? theme("refbar_stripe2", juce::Colour(0xfff0f0f0))
                                    : theme("inspector_background", juce::Colours::white);
        g.fillAll(bg);
        const juce::Image icon = jgraphics_filekind_image(kind);
        // A kind without an image leaves the space empty; the text still starts at 32, so names
        // stay aligned. In a row of 24 the 16 pixel icon has 4 pixels above and below.
        if (!icon.isNull())
            g.drawImage(icon, juce::Rectangle<float>(12, 4, 16, 16));
        g.setColour(theme("kivwindow_posttext", juce::Colours::black));
        g.setFont(kivframe::systemFont(13));
        g.drawText(text, 32, 0, width - 32, height, juce::Justification::centredLeft, true);
    }
    void itemDoubleClicked(const juce::MouseEvent &) override;
    juce::String getTooltip() override { return {}; }

  private:
    CalendarStreamComponent &owner;
    t_calendarstream_datamodel *model;
    t_symbol *category;
    long index;
};

// A category header, also used with a null category as the invisible root of the tree. Only a
// header with a category says that it can hold rows.
class CalendarStreamHeaderItem : public juce::TreeViewItem
{
  public:
    CalendarStreamHeaderItem(t_calendarstream_datamodel *m, t_symbol *c) : model(m), category(c) {}
    bool mightContainSubItems() override { return category != nullptr; }
    int getItemHeight() const override { return k_headerheight; }
    bool canBeSelected() const override { return false; }
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override
    {
        // The arrow is drawn around the vertical middle. With a height of 24 the middle is 12:
        // open gives a triangle from y 8 down to a point at 16, closed gives one pointing right
        // with its tip at x 17.
        const float c = area.getHeight() / 2;
        juce::Path p;
        if (isOpen())
            p.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
        else
            p.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
        g.setColour(theme("toolbar_enabled_off", juce::Colours::grey));
        g.fillPath(p);
    }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        g.fillAll(theme("inspector_header_background", juce::Colour(0xffe0e0e0)));
        g.setColour(theme("inspector_headerline", juce::Colours::grey));
        g.fillRect(0, 0, width, 1);
        juce::String title;
        object_method(model, sym("getcategoryheadername"), category, &title);
        g.setColour(theme("kivwindow_posttext", juce::Colours::black));
        g.setFont(bold_font(15));
        g.drawText(title, 29, 0, width - 29, height, juce::Justification::centredLeft, true);
    }
    void itemClicked(const juce::MouseEvent &e) override
    {
        // Only the strip left of the title toggles the category. The arrow spans x 9 to 18, so the
        // limit of 24 leaves some room around it.
        if (e.x < 24)
            setOpen(!isOpen());
    }

  private:
    t_calendarstream_datamodel *model;
    t_symbol *category;
};

// The component that a patcher view shows for the box. It keeps a plain pointer to the box's model
// and reads it only through named messages; the tree is a snapshot that has to be regenerated
// after the model changes.
class CalendarStreamComponent : public juce::Component
{
  public:
    CalendarStreamComponent(t_object *b, t_object *v, t_calendarstream_datamodel *m)
        : box(b), view(v), model(m), root(m, nullptr)
    {
        // No indent, because headers and rows place their arrow, icon and text at fixed x
        // positions of their own.
        tree.setIndentSize(0);
        tree.setDefaultOpenness(true);
        tree.setRootItemVisible(false);
        tree.setMultiSelectEnabled(false);
        tree.setColour(juce::TreeView::selectedItemBackgroundColourId, juce::Colours::steelblue);
        tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
        // The tree view does not take ownership of its root, which is a member here. The
        // destructor takes it out again before the members are destroyed.
        tree.setRootItem(&root);
        root.setOpen(true);
        addAndMakeVisible(tree);
        regenerateTree();
    }
    ~CalendarStreamComponent() override { tree.setRootItem(nullptr); }
    void resized() override { tree.setBounds(getLocalBounds()); }
    void regenerateTree()
    {
        // Deletes all headers with their rows, so pointers to old items are invalid from here on,
        // and the user's closed categories and selection are lost.
        root.clearSubItems();
        const long n = long(reinterpret_cast<t_atom_long>(object_method(model, sym("getnumcategories"))));
        for (long i = 0; i < n; i++) {
            auto *category = static_cast<t_symbol *>(
                object_method(model, sym("getcategoryreference"), reinterpret_cast<void *>(i)));
            const long count = long(
                reinterpret_cast<t_atom_long>(object_method(model, sym("getnumitemsforcategory"), category)));
            // Empty categories get no header, so a calendar without events leaves the tree blank.
            if (count <= 0)
                continue;
            auto *header = new CalendarStreamHeaderItem(model, category);
            root.addSubItem(header);
            // The header owns its rows and the root owns the header, so none of these items is
            // deleted by hand.
            for (long k = 0; k < count; k++)
                header->addSubItem(new CalendarItem(*this, model, category, k));
            header->setOpen(true);
        }
        repaint();
    }
    juce::TreeView &getTree() { return tree; }

  private:
    t_object *box, *view;
    t_calendarstream_datamodel *model;
    CalendarStreamHeaderItem root;
    juce::TreeView tree;
};

// Defined here because it passes through the model's message, which looks the event up again by
// category and index before opening its file.
void CalendarItem::itemDoubleClicked(const juce::MouseEvent &)
{
    (void)owner;
    object_method(model, sym("categoryitemdoubleclicked"), category, reinterpret_cast<void *>(index));
}

// ---------------------------------------------------------------- the box

CalendarStreamComponent *component_of(t_calendarstream *x)
{
    // Gives null before a view has been made and again after its component was deleted. Callers
    // must test for that.
    return x->component ? dynamic_cast<CalendarStreamComponent *>(x->component->getComponent()) : nullptr;
}

// Called for a new patcher view of the box. Views that do not know "setcontainedcomponent" are
// skipped before anything is allocated. The box remembers one component, so with several views the
// latest one is the one that later refreshes reach.
void stream_newpatcherview(t_calendarstream *x, t_object *view)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new CalendarStreamComponent(&x->b.ob, view, x->model);
    c->setVisible(true);
    *x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
}

void stream_freepatcherview(t_calendarstream *, t_object *) {}

void stream_vis(t_calendarstream *x, t_object *view)
{
    jbox_followview(&x->b.ob, &x->view, view);
}

void stream_invis(t_calendarstream *x, t_object *view)
{
    jbox_unfollowview(&x->b.ob, &x->view, view);
}

// Sent by the model after a calendar change. Without a live component just the redraw happens, as
// the next component builds its tree from the model anyway.
void stream_refresh(t_calendarstream *x)
{
    if (CalendarStreamComponent *c = component_of(x))
        c->regenerateTree();
    jbox_redraw(&x->b.ob);
}

// Rebuilds this box's tree so that the new row height is read. Other stream boxes share the value
// but are not told about it here.
void stream_size(t_calendarstream *x, double size)
{
    s_rowheight = size;
    if (CalendarStreamComponent *c = component_of(x))
        c->regenerateTree();
    jbox_redraw(&x->b.ob);
}

t_symbol *stream_getname(t_calendarstream *x)
{
    return x->name;
}

void stream_setname(t_calendarstream *x, t_symbol *name)
{
    x->name = name ? name : sym("");
}

// The followed view's "free" is dealt with first, so that x->view does not keep pointing to it;
// everything else goes to the standard box handling.
t_kiv_err stream_notify(t_calendarstream *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    if (jbox_followedviewfreed(&x->b.ob, &x->view, msg, sender))
        return 0;
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

// Builds the box from its dictionary and gives up without one, before the class is registered, or
// when no calendar is published. Callers must be ready for null.
void *stream_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class || !published_calendar())
        return nullptr;
    auto *x = static_cast<t_calendarstream *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->calendar = nullptr;
    x->view = nullptr;
    // Created empty before the box is made ready, since stream_newpatcherview stores the component
    // through this pointer.
    x->component = new juce::Component::SafePointer<juce::Component>();
    attr_dictionary_process(&x->b.ob, d);
    x->name = sym("");
    x->dragrole = sym("");
    t_atom a;
    // The box passes itself to the model, which needs it as the target for "refresh".
    atom_setobj(&a, &x->b.ob);
    x->model = static_cast<t_calendarstream_datamodel *>(
        object_new_typed(sym("nobox"), sym("calendarstream_datamodel"), 1, &a));
    jbox_ready(&x->b);
    return x;
}

// Stops following the view while the box is still intact, then frees the box part and after it the
// model.
void stream_free(t_calendarstream *x)
{
    if (x->view)
        object_detach_byptr(&x->b.ob, x->view);
    jbox_free(&x->b);
    if (x->model)
        object_free(x->model);
    // Deletes the SafePointer, not the component it refers to.
    delete x->component;
}

} // namespace

namespace calendarstream
{

// The order matters twice: the headers appear in it, and an event covered by several categories
// stays with the earliest. New entries therefore have to go from narrow and recent to wide and
// old.
const std::vector<t_symbol *> &categories()
{
    // Filled on the first call instead of at program start, when the symbol table may not be
    // ready, and kept unchanged afterwards.
    static const std::vector<t_symbol *> k_categories = [] {
        std::vector<t_symbol *> v;
        for (const char *s : {"today", "yesterday", "2daysago", "3daysago", "4daysago", "5daysago",
                              "6daysago", "7daysago", "last2weeks", "last30days", "morethan30days"})
            v.push_back(gensym(s));
        return v;
    }();
    return k_categories;
}

double rowHeight()
{
    return s_rowheight;
}

} // namespace calendarstream

// May be called repeatedly; each class is registered once. The model class comes first because
// stream_new creates a model by name.
void calendarstream_initclass(void)
{
    if (!s_modelclass) {
        t_kivclass *m = class_new("calendarstream_datamodel", fm(model_new), fm(model_free),
                                  long(sizeof(t_calendarstream_datamodel)), nullptr, A_GIMME, 0);
        class_addmethod(m, fm(model_getnumcategories), "getnumcategories", A_CANT, 0);
        class_addmethod(m, fm(model_getcategoryreference), "getcategoryreference", A_CANT, 0);
        class_addmethod(m, fm(model_getnumitemsforcategory), "getnumitemsforcategory", A_CANT, 0);
        class_addmethod(m, fm(model_getitemincategory), "getitemincategory", A_CANT, 0);
        class_addmethod(m, fm(model_getcategoryheadername), "getcategoryheadername", A_CANT, 0);
        class_addmethod(m, fm(model_getcategoryheadericon), "getcategoryheadericon", A_CANT, 0);
        class_addmethod(m, fm(model_categoryitemclicked), "categoryitemclicked", A_CANT, 0);
        class_addmethod(m, fm(model_categoryitemdoubleclicked), "categoryitemdoubleclicked", A_CANT, 0);
        class_addmethod(m, fm(model_getdragdescription), "getdragdescription", A_CANT, 0);
        class_addmethod(m, fm(model_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), m);
        s_modelclass = m;
    }
    if (s_class)
        return;
    // A class already registered under this name is adopted instead of being registered twice.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("calendarstream"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("calendarstream", fm(stream_new), fm(stream_free),
                              long(sizeof(t_calendarstream)), nullptr, A_GIMME, 0);
    // Makes the box receive its creation arguments as a dictionary, which stream_new insists on.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(stream_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(stream_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(stream_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(stream_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(stream_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(stream_size), "size", A_FLOAT, 0);
    class_addmethod(c, fm(stream_refresh), "refresh", 0);
    class_addmethod(c, fm(stream_getname), "getname", A_CANT, 0);
    class_addmethod(c, fm(stream_setname), "setname", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    // Both attributes are bound by offset, so setting them writes straight into the struct fields
    // without a setter.
    class_addattr(c, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_calendarstream, dragrole))));
    class_addattr(c, attr_offset_new("calendar", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_calendarstream, calendar))));
    class_register(sym("box"), c);
    s_class = c;
}
