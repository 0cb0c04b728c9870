#include "ui/dataview/InspectorWindow.h"

#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_registry.h"
#include "kiv_preferences.h"
#include "kiv_sched.h"
#include "ui/dataview/attreditor_drag.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/has_display.h"

#include <memory>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::String utf8(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

juce::String value_text(t_attreditor *row)
{
    long size = 0;
    char *text = nullptr;
    object_attr_gettext(objectlist_getfirst(row->list), row->name, &size, &text);
    return utf8(text);
}

// A value cell: shows the first object's value as text and edits it on a
// double click; what the attribute's type refuses leaves the old value.
class ValueLabel : public juce::Label
{
  public:
    ValueLabel() : juce::Label("value")
    {
        setEditable(false, true, false);
        setColour(juce::Label::textColourId, juce::Colours::black);
        setColour(juce::Label::textWhenEditingColourId, juce::Colours::black);
        setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
        onTextChange = [this] {
            if (row)
                jinspector_value_settext(row->inspector, row, getText().toRawUTF8());
            // The cell shows what the object holds now, taken or not.
            if (row)
                setText(value_text(row), juce::dontSendNotification);
        };
    }
    t_attreditor *row = nullptr;
};

} // namespace

InspectorComponent::InspectorComponent(t_jinspector *x) : inspector(x)
{
    for (long i = 0; i < 4; i++)
        tabs.addTab(utf8(jinspector_viewname(inspector, i)->name), juce::Colour(0xffe4e4e6), int(i));
    tabs.setCurrentTabIndex(int(inspector->viewindex < 4 ? inspector->viewindex : 3), false);
    tabs.addChangeListener(this);
    // A click on the all-attributes tab while it is current opens its menu.
    tabs.addMouseListener(this, true);
    addAndMakeVisible(tabs);
    search.setTextToShowWhenEmpty(utf8(str_tr("Search")), juce::Colours::grey);
    search.setText(utf8(inspector->searchtext->name), juce::dontSendNotification);
    search.onTextChange = [this] { jinspector_setsearchtext(inspector, sym(search.getText().toRawUTF8())); };
    addAndMakeVisible(search);
    auto &header = table.getHeader();
    // The raw names, shown when the inspector's "attrvisible" is on.
    header.addColumn(utf8(str_tr("Attribute")), k_attrname, int(inspector->attrname_width),
                     int(inspector->attrname_minwidth), int(inspector->attrname_maxwidth),
                     juce::TableHeaderComponent::notSortable);
    header.setColumnVisible(k_attrname, inspector->attrvisible != 0);
    header.addColumn(utf8(str_tr("Setting")), k_name, int(inspector->name_width), int(inspector->name_minwidth),
                     int(inspector->name_maxwidth), juce::TableHeaderComponent::notSortable);
    header.addColumn(utf8(str_tr("Value")), k_value, int(inspector->value_width), int(inspector->value_minwidth),
                     int(inspector->value_maxwidth), juce::TableHeaderComponent::notSortable);
    header.setStretchToFitActive(true);
    table.setHeaderHeight(0);
    addAndMakeVisible(table);
    jinspector_setlistener(inspector, &InspectorComponent::heard, this);
    setSize(300, 400);
    table.updateContent();
}

InspectorComponent::~InspectorComponent()
{
    cancelPendingUpdate();
    if (inspector)
        jinspector_setlistener(inspector, nullptr, nullptr);
    attreditor_dragitem_free(dragItem);
}

juce::String InspectorComponent::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows)
{
    if (rows.isEmpty() || emptied)
        return {};
    t_attreditor *row = jinspector_section_row(section, rows[0]);
    if (!row)
        return {};
    if (!dragItem)
        dragItem = attreditor_dragitem_new(inspector);
    return attreditor_dragtext(dragItem, row);
}

void InspectorComponent::heard(void *ctx, t_symbol *what, t_attreditor *)
{
    auto *self = static_cast<InspectorComponent *>(ctx);
    if (what == sym("free"))
        self->emptied = true;
    // The change may come from inside a cell's own edit: the table is
    // brought up to date after it.
    self->triggerAsyncUpdate();
}

void InspectorComponent::handleAsyncUpdate()
{
    table.updateContent();
    for (int r = 0, n = table.getNumRows(); r < n; r++) {
        void *section = nullptr;
        int index = 0;
        bool header = false;
        table.rowToSectionAndRow(r, &section, index, header);
        if (auto *l = dynamic_cast<ValueLabel *>(table.getCellComponent(k_value, r));
            l && !header && !l->isBeingEdited())
            l->setText(value_text(jinspector_section_row(section, index)), juce::dontSendNotification);
    }
    if (void *section = inspector->scrollto) {
        inspector->scrollto = nullptr;
        table.scrollToSectionHeader(section);
    }
    if (emptied)
        if (auto *w = findParentComponentOfClass<juce::DocumentWindow>())
            w->setName(utf8(str_tr("inspector")));
    repaint();
}

void InspectorComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    jinspector_selectview(inspector, tabs.getCurrentTabIndex());
}

void InspectorComponent::mouseDown(const juce::MouseEvent &e)
{
    allTabWasCurrent = e.eventComponent == tabs.getTabButton(3) && tabs.getCurrentTabIndex() == 3;
}

void InspectorComponent::mouseUp(const juce::MouseEvent &e)
{
    auto *all = tabs.getTabButton(3);
    if (!allTabWasCurrent || e.eventComponent != all || !all->getLocalBounds().contains(e.getPosition()))
        return;
    allTabWasCurrent = false;
    const juce::Rectangle<int> r = all->getScreenBounds();
    inspector->tabrect = t_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    jinspector_tabdrag(inspector, nullptr, jinspector_allname(), 0);
}

void InspectorComponent::resized()
{
    auto r = getLocalBounds();
    tabs.setBounds(r.removeFromTop(30));
    search.setBounds(r.removeFromTop(26).reduced(4, 2));
    table.setBounds(r);
    table.getHeader().resizeAllColumnsToFit(table.getVisibleContentWidth());
}

void InspectorComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(0xffe4e4e6));
}

juce::Label *InspectorComponent::valueEditor(t_symbol *name)
{
    for (int r = 0, n = table.getNumRows(); r < n; r++)
        if (auto *l = dynamic_cast<ValueLabel *>(table.getCellComponent(k_value, r)); l && l->row && l->row->name == name)
            return l;
    return nullptr;
}

int InspectorComponent::getNumSections()
{
    return int(jinspector_sectioncount(inspector));
}

void *InspectorComponent::getSectionAtIndex(int i)
{
    return jinspector_sectionatindex(inspector, i);
}

bool InspectorComponent::isSectionOpen(void *s)
{
    return jinspector_section_isopen(s);
}

void InspectorComponent::sectionSetOpen(void *s, bool open)
{
    jinspector_section_setopen(s, open);
}

int InspectorComponent::getNumRowsForSection(void *s)
{
    return int(jinspector_section_rowcount(s));
}

juce::String InspectorComponent::getSectionHeaderName(void *s)
{
    return utf8(jinspector_section_title(s)->name);
}

juce::Font InspectorComponent::getSectionHeaderFont(void *)
{
    return juce::Font(15.0f, juce::Font::bold);
}

void InspectorComponent::paintSectionCell(juce::Graphics &g, void *s, int index, int columnId, int width, int height,
                                          bool)
{
    t_attreditor *row = jinspector_section_row(s, index);
    if (!row || (columnId != k_name && columnId != k_attrname))
        return;
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(13.0f));
    t_symbol *text = columnId == k_attrname ? row->name : object_attr_getlabel(objectlist_getfirst(row->list), row->name);
    g.drawText(utf8(text->name), 20, 0, width - 22, height, juce::Justification::centredLeft, true);
}

void InspectorComponent::paintSectionRowBackground(juce::Graphics &g, void *s, int index, int, int, bool selected)
{
    g.fillAll(getSectionItemBackgroundColour(s, index, selected));
}

juce::Component *InspectorComponent::refreshComponentForSectionCell(void *s, int index, int columnId, bool,
                                                                    juce::Component *existing)
{
    if (columnId != k_value) {
        delete existing;
        return nullptr;
    }
    auto *l = dynamic_cast<ValueLabel *>(existing);
    if (!l) {
        delete existing;
        l = new ValueLabel;
    }
    l->row = jinspector_section_row(s, index);
    if (l->row && !l->isBeingEdited())
        l->setText(value_text(l->row), juce::dontSendNotification);
    return l;
}

void InspectorComponent::sectionCellClicked(void *s, int index, int, const juce::MouseEvent &)
{
    inspector->selected = jinspector_section_row(s, index);
}

juce::String InspectorComponent::getSectionCellTooltip(void *s, int index, int)
{
    t_attreditor *row = jinspector_section_row(s, index);
    if (!row)
        return {};
    char *name = nullptr, *description = nullptr, *digest = nullptr;
    attreditor_cluefromobjref(row, &name, &description, &digest);
    return utf8(name) + " (" + utf8(row->name->name) + "): " + utf8(digest ? digest : description);
}

void InspectorComponent::paintBackground(juce::Graphics &g, int, int, int, int)
{
    g.fillAll(juce::Colours::white);
}

void InspectorComponent::returnKeyPressedInSection(void *s, int index)
{
    if (t_attreditor *row = jinspector_section_row(s, index))
        if (juce::Label *l = valueEditor(row->name))
            l->showEditor();
}

juce::Colour InspectorComponent::getSectionHeaderBackgroundColour(void *, bool)
{
    return juce::Colour(0xffd9d9db);
}

juce::Colour InspectorComponent::getSectionHeaderTextColour(void *, bool)
{
    return juce::Colour(0xff303030);
}

juce::Colour InspectorComponent::getSectionItemBackgroundColour(void *, int index, bool selected)
{
    if (selected)
        return juce::Colour(0xffb8cff2);
    return index % 2 ? juce::Colour(0xfff2f2f4) : juce::Colours::white;
}

void InspectorComponent::getSectionHeaderOutline(bool &top, bool &bottom)
{
    top = true;
    bottom = false;
}

juce::Colour InspectorComponent::getSectionHeaderOutlineColour(void *, bool)
{
    return juce::Colour(0xffbfbfc2);
}

void InspectorComponent::selectedRowsChangedInSection(void *s, int index)
{
    inspector->selected = jinspector_section_row(s, index);
}

void InspectorComponent::allRowsUnselected()
{
    inspector->selected = nullptr;
}

// ---------------------------------------------------------------- the controller

namespace
{

struct InspectorWindow;

typedef struct _inspectorcontroller {
    t_object ob;
    t_jinspector *inspector;
    InspectorWindow *window;
    t_object *view; // followed: its selection is what is inspected
} t_inspectorcontroller;

t_kivclass *s_controller = nullptr;
t_inspectorcontroller *s_current = nullptr;

void controller_checkselection(t_inspectorcontroller *x);

struct InspectorWindow : kiv::KivTopLevelWindow, juce::AsyncUpdater {
    InspectorWindow(const juce::String &title, t_inspectorcontroller *owner)
        : kiv::KivTopLevelWindow(title), controller(owner)
    {
        setContentOwned(new InspectorComponent(owner->inspector), false);
        setResizable(true, false);
    }
    ~InspectorWindow() override { cancelPendingUpdate(); }
    // A selection changes inside the canvas's own event: the inspector
    // follows it afterwards.
    void handleAsyncUpdate() override { controller_checkselection(controller); }
    t_inspectorcontroller *controller;
};

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void controller_free(t_inspectorcontroller *x)
{
    if (s_current == x)
        s_current = nullptr;
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
    delete x->window;
    x->window = nullptr;
    if (x->inspector)
        object_free(x->inspector);
    x->inspector = nullptr;
}

// Deferred from the window's close button; a controller replaced or closed
// meanwhile is not the current one and is gone already.
void controller_close(t_inspectorcontroller *x)
{
    if (x == s_current)
        object_free(x);
}

// The window's title: what one object inspected alone names it by its
// "inspector_title" (the colour editor's "Interface Colors"), else the
// objects' name.
t_symbol *window_title(t_objectlist *list, bool boxes)
{
    if (list && list->count == 1 && zgetfn(static_cast<t_object *>(list->objects[0]), sym("inspector_title"))) {
        t_symbol *title = nullptr;
        object_method(static_cast<t_object *>(list->objects[0]), sym("inspector_title"), &title);
        if (title && *title->name)
            return title;
    }
    return jinspector_title(list, boxes);
}

// The inspector of these objects in place of the one shown.
void controller_inspect(t_inspectorcontroller *x, long n, t_object **objects)
{
    t_objectlist *list = objectlist_new(n, objects);
    t_jinspector *old = x->inspector;
    x->inspector = jinspector_new(list, nullptr);
    if (old) {
        // The user's tab and search stay while the selection changes.
        x->inspector->searchtext = old->searchtext;
        x->inspector->viewname = old->viewname;
        jinspector_selectview(x->inspector, old->viewindex);
    }
    const bool boxes = class_is_box(object_class(objects[0])) != 0;
    t_symbol *title = window_title(list, boxes);
    objectlist_free(list);
    if (x->window) {
        // The old component listens to the old inspector: it goes first.
        x->window->setContentOwned(new InspectorComponent(x->inspector), false);
        x->window->setName(utf8(title->name));
    }
    if (old)
        object_free(old);
}

std::vector<t_object *> selection_of(t_object *view)
{
    return inspectorcontroller_selection(view);
}

void controller_checkselection(t_inspectorcontroller *x)
{
    if (!x || !x->view || !inspectorcontroller_isuserpatcherview(&x->ob, x->view))
        return;
    std::vector<t_object *> objects = selection_of(x->view);
    if (objects.empty())
        return;
    t_objectlist *now = x->inspector ? x->inspector->list : nullptr;
    std::vector<void *> values(objects.begin(), objects.end());
    if (now && objectlist_matchlist(now, long(values.size()), values.data()))
        return;
    controller_inspect(x, long(objects.size()), objects.data());
}

void controller_notify(t_inspectorcontroller *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (sender != x->view)
        return;
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, x->view);
        x->view = nullptr;
    } else if (msg == sym("attr_modified") && data && x->window) {
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name == sym("selectedboxes"))
            x->window->triggerAsyncUpdate();
    }
}

// Made with a patcher view, whose selection (or patcher) it inspects and
// follows; the controller open before it closes, so that one inspector
// window follows the latest ask.
void *controller_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *first = argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!first)
        return nullptr;
    // A view's selection, followed; or one object of its own (the colour
    // editor as the "Interface Colors" window), with no view to follow.
    t_object *view = object_attr_get(first, sym("selectedboxes")) ? first : nullptr;
    std::vector<t_object *> objects = view ? selection_of(view) : std::vector<t_object *>{first};
    if (objects.empty())
        return nullptr;
    if (s_current)
        object_free(s_current);
    auto *x = static_cast<t_inspectorcontroller *>(object_alloc(s_controller));
    if (!x)
        return nullptr;
    s_current = x;
    x->view = view;
    if (view)
        object_attach_byptr(&x->ob, view);
    controller_inspect(x, long(objects.size()), objects.data());
    if (!kiv::canShowWindows())
        return x;
    t_rect r{};
    singleinspector_getclientrect(objects[0], &r);
    // Beside the window it was asked from, so that it does not cover the
    // boxes a user goes on selecting there.
    if (auto *from = juce::TopLevelWindow::getActiveTopLevelWindow()) {
        const juce::Rectangle<int> b = from->getScreenBounds();
        const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        if (b.getRight() + 8 + r.width <= area.getRight())
            r.x = b.getRight() + 8, r.y = b.getY();
        else if (b.getX() - 8 - r.width >= area.getX())
            r.x = b.getX() - 8 - r.width, r.y = b.getY();
    }
    const bool boxes = class_is_box(object_class(objects[0])) != 0;
    x->window = new InspectorWindow(utf8(window_title(x->inspector->list, boxes)->name), x);
    x->window->setContentScreenBounds({int(r.x), int(r.y), int(r.width), int(r.height)});
    x->window->onCloseRequest = [x] { defer_low(x, meth(controller_close), nullptr, 0, nullptr); };
    x->window->setVisible(true);
    x->window->toFront(true);
    return x;
}

} // namespace

void inspectorcontroller_initclass(void)
{
    if (s_controller)
        return;
    jinspector_initclass();
    s_controller = class_new("inspectorcontroller", meth(controller_new), meth(controller_free),
                             sizeof(t_inspectorcontroller), nullptr, A_GIMME, 0);
    class_addmethod(s_controller, meth(controller_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), s_controller);
}

void inspectorcontroller_closeall(void)
{
    if (s_current)
        object_free(s_current);
}

juce::Component *inspectorcontroller_current(void)
{
    return s_current ? s_current->window : nullptr;
}

std::vector<t_object *> inspectorcontroller_selection(t_object *view)
{
    std::vector<t_object *> objects;
    if (!view)
        return objects;
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &av);
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i))
            objects.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    sysmem_freeptr(av);
    if (objects.empty())
        if (t_object *patcher = patcherview_get_patcher(view))
            objects.push_back(patcher);
    return objects;
}
