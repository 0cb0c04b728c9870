/*
 * Shows search results as a JUCE list inside a patcher box and asks a controller object for
 * everything the list shows or does. A model turns short names such as "count" into prefixed
 * selectors and calls the controller when it has such a method, so a controller may implement part
 * of the protocol. Paint, clicks, hovers, drags and menus go from the row components through that
 * model to the controller. The box outlives or precedes its list: a patcher view owns the
 * component, the box keeps a weak pointer to it, and a stored vector of rows stands in when there
 * is none. Selection changes made by the code itself run under a suppress flag, so that the
 * controller isn't told of them as if they were clicks.
 */
#include "patcher/frame/filebrowser/results.h"

#include "model/document/jpatcher_paste.h"

#include "kiv_jdrag.h"
#include "kiv_jgraphics.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

template <class F> method fm(F f)
{
    // The detour through void (*)() keeps compilers quiet about casting between unrelated function
    // types; the class system calls the function later with its real arguments.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

void *arg(long v)
{
    // object_method's arguments travel as pointer-sized values, so a row number is widened first:
    // row 3 goes as the pointer value 3.
    return reinterpret_cast<void *>(intptr_t(v));
}

juce::Colour colour(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Null until results_initclass has run; results_new refuses to create a box before that.
t_kivclass *s_class = nullptr;

} // namespace

// ---------------------------------------------------------------- the model

Results::Results(t_object *c, t_results *b, ResultsComponent &o) : controller(c), box(b), owner(o) {}

// Builds the symbol from the box's prefix and caches it: prefix "files" and name "count" give
// files_count. Without a box or prefix the word "results" is used. A name's symbol stays as first
// built, so a prefix changed afterwards doesn't reach names already asked for.
t_symbol *Results::selector(const char *name)
{
    auto it = selectors.find(name);
    if (it != selectors.end())
        return it->second;
    const char *prefix = box && box->prefix ? box->prefix->name : "results";
    t_symbol *s = sym((std::string(prefix) + "_" + name).c_str());
    selectors.emplace(name, s);
    return s;
}

// The guard before the calls to the controller. It is false for a null controller too, which is
// why a list without one comes out empty instead of failing.
bool Results::answers(const char *name)
{
    return controller && zgetfn(controller, selector(name));
}

long Results::count()
{
    long n = 0;
    if (answers("count"))
        object_method(controller, selector("count"), &n);
    // A negative count from the controller becomes 0, so callers can use the result as an upper
    // bound.
    return n > 0 ? n : 0;
}

long Results::submenuCount(int row)
{
    long n = 0;
    if (answers("itemsubmenucount"))
        object_method(controller, selector("itemsubmenucount"), arg(row), &n);
    return n;
}

int Results::getNumRows()
{
    return int(count());
}

void Results::paintRow(int row, juce::Graphics &g, int width, int height, bool selected, int previewWidth)
{
    lastPaintedWidth = width;
    // The colours start zeroed, hence fully transparent. A controller that doesn't answer
    // itemcolors gets no background, no frame and no visible text.
    t_jrgba background{}, selection{}, text{};
    if (answers("itemcolors"))
        object_method(controller, selector("itemcolors"), arg(row), arg(selected ? 1 : 0), &background,
                      &selection, &text);
    // The controller hands back the label and says through mustfree whether it was allocated for
    // this call. If so it is released at the end, after the text has been drawn from it.
    char *label = nullptr;
    long mustfree = 0;
    if (answers("getitem"))
        object_method(controller, selector("getitem"), arg(row), arg(selected ? 1 : 0), &label, nullptr,
                      nullptr, &mustfree);
    g.fillAll(colour(background));
    // A colour that cannot be seen draws no frame at all.
    if (selection.alpha != 0)
        g.setColour(colour(selection)), g.drawRect(0, 0, width, height, 2);
    int start = 5;
    if (submenuCount(row)) {
        // Two small triangles about the row's middle mark a submenu. In a row 20 high, c is 10:
        // the upper one runs from y 4 to 8, the lower from 12 to 16, both between x 7 and 13. The
        // hit test in mouseDown takes x up to 14, so moving the arrows means changing it as well.
        const float c = height / 2.0f;
        juce::Path up, down;
        up.addTriangle(10, c - 6, 7, c - 2, 13, c - 2);
        down.addTriangle(10, c + 6, 7, c + 2, 13, c + 2);
        g.setColour(colour(text));
        g.fillPath(up);
        g.fillPath(down);
        start = 20;
    }
    t_object *b = box ? &box->b.ob : nullptr;
    t_symbol *fontname = b ? jbox_get_fontname(b) : nullptr;
    const double fontsize = b ? jbox_get_fontsize(b) : 0;
    juce::Font font(fontname && *fontname->name ? juce::String::fromUTF8(fontname->name) : juce::String(),
                    14.0f, juce::Font::plain);
    // The 14 above is a pixel height used as a fallback; the box's font size, when set, is in
    // points and replaces it.
    if (fontsize > 0)
        font = font.withPointHeight(float(fontsize));
    g.setFont(font);
    g.setColour(colour(text));
    // The text clears both the arrows and the preview. With a submenu and a preview 38 wide it
    // starts at 20 + 38 = 58; with neither, at 5.
    const int x = start + previewWidth;
    g.drawText(juce::String::fromUTF8(label ? label : ""), x, 0, std::max(0, width - x), height,
               juce::Justification::centredLeft, true);
    if (label && mustfree)
        sysmem_freeptr(label);
}

void Results::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    paintRow(row, g, width, height, selected, 0);
}

// JUCE passes over ownership of the existing component, so it must be either returned or deleted.
// A row component is reused for other rows as the list scrolls; the controller is asked for a
// preview just when a new one is made, and setRow then points that preview at the current row.
juce::Component *Results::refreshComponentForRow(int row, bool selected, juce::Component *existing)
{
    if (auto *r = dynamic_cast<ResultsRowComponent *>(existing)) {
        r->setRow(row, selected);
        return r;
    }
    delete existing;
    juce::Component *preview = nullptr;
    if (answers("previewcomponent"))
        object_method(controller, selector("previewcomponent"), arg(row), &preview);
    auto *r = new ResultsRowComponent(*this, owner, preview);
    r->setRow(row, selected);
    return r;
}

void Results::selectedRowsChanged(int last)
{
    // JUCE reports -1 when nothing is selected any more, and that isn't passed on. The flag is
    // raised around selections that the code makes itself.
    if (last != -1 && !suppressSelection && answers("itemselected"))
        object_method(controller, selector("itemselected"), arg(last));
}

void Results::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    if (answers("itemdblclick"))
        object_method(controller, selector("itemdblclick"), arg(row));
}

// Gathers the draggable rows into one drag, made when the first source turns up. If rows 2, 5 and
// 7 are selected and row 5 alone yields a source, the drag holds one source; if none does, the
// string is empty and mouseDrag starts nothing.
juce::String Results::dragDescriptionOf(const juce::SparseSet<int> &rows)
{
    t_jdrag *drag = nullptr;
    if (answers("getdrag"))
        for (int i = 0; i < rows.size(); i++) {
            t_object *source = nullptr;
            object_method(controller, selector("getdrag"), arg(rows[i]), &source);
            if (!source)
                continue;
            if (!drag)
                drag = jdrag_new();
            if (drag)
                jdrag_addsource(drag, source, 0);
        }
    const char *text = drag ? jdrag_tostring(drag) : nullptr;
    return text ? juce::String::fromUTF8(text) : juce::String();
}

juce::var Results::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    return dragDescriptionOf(rows);
}

// ---------------------------------------------------------------- a row

ResultsRowComponent::ResultsRowComponent(Results &m, ResultsComponent &o, juce::Component *p)
    : model(m), owner(o), preview(p)
{
    if (preview)
        addAndMakeVisible(*preview);
}

void ResultsRowComponent::setRow(int r, bool sel)
{
    row = r;
    selected = sel;
    if (preview) {
        const char *name = nullptr;
        if (model.answers("rowfilename"))
            object_method(model.getController(), model.selector("rowfilename"), arg(r), &name);
        // The component ID carries the file name to the preview, so it has to be set before
        // initializePreview runs.
        preview->setComponentID(juce::String::fromUTF8(name ? name : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview.get()))
            p->initializePreview();
    }
    repaint();
}

void ResultsRowComponent::paint(juce::Graphics &g)
{
    model.paintRow(row, g, getWidth(), getHeight(), selected, preview ? preview->getWidth() : 0);
}

void ResultsRowComponent::resized()
{
    if (preview) {
        // The preview is a square with one pixel of margin above and below: a row height of 40
        // gives a side of 38. Its width feeds back into where paintRow puts the text.
        const int side = std::max(0, owner.getList().getRowHeight() - 2);
        preview->setBounds(1, 1, side, side);
    }
}

void ResultsRowComponent::mouseEnter(const juce::MouseEvent &)
{
    if (model.answers("displayinfo"))
        object_method(model.getController(), model.selector("displayinfo"), arg(row));
}

// The row component covers the list's row and receives its mouse events, so selection, double
// click and menu are handled here. The order matters: a second click and a menu click return
// before the selection is touched.
void ResultsRowComponent::mouseDown(const juce::MouseEvent &e)
{
    dragTried = false;
    if (e.getNumberOfClicks() > 1) {
        model.listBoxItemDoubleClicked(row, e);
        return;
    }
    if (e.mods.isPopupMenu()) {
        contextMenu();
        return;
    }
    juce::ListBox &list = owner.getList();
    if (e.x <= 14 && model.submenuCount(row)) {
        if (t_results *b = model.getBox())
            object_method(&b->b.ob, sym("popup"), model.selector("itemsubmenupopup"), arg(row));
        // Opening the submenu highlights the row without counting as choosing it. selectRow calls
        // selectedRowsChanged at once, so the flag need be up just for that call.
        model.suppressSelection = true;
        list.selectRow(row);
        model.suppressSelection = false;
        return;
    }
    list.selectRowsBasedOnModifierKeys(row, e.mods, false);
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e)
{
    juce::ListBox &list = owner.getList();
    if (dragTried || !e.mouseWasDraggedSinceMouseDown() || list.getNumSelectedRows() == 0)
        return;
    // Set before the sources are gathered, so that a press whose rows yield nothing to drag
    // doesn't ask the controller again at each mouse move. mouseDown clears it.
    dragTried = true;
    const juce::String description = model.dragDescriptionOf(list.getSelectedRows());
    if (description.isEmpty())
        return;
    dragging = true;
    if (auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        container->startDragging(description, this, juce::ScaledImage(), true);
}

void ResultsRowComponent::mouseUp(const juce::MouseEvent &)
{
    dragging = false;
}

void ResultsRowComponent::contextMenu()
{
    long n = 0;
    t_symbol **names = nullptr;
    if (model.answers("getcontextmenu"))
        object_method(model.getController(), model.selector("getcontextmenu"), arg(row), &n, &names);
    if (n <= 0 || !names)
        return;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Item IDs start at 1 because JUCE reports 0 for a dismissed menu. The controller therefore
    // receives 1 for the first entry.
    for (long i = 0; i < n; i++)
        menu.addItem(int(i + 1), juce::String::fromUTF8(names[i] ? names[i]->name : ""));
    // The menu answers later, when this row component may show another row or be gone. The
    // callback keeps the row number by value and a weak pointer to the list, and doesn't touch
    // this.
    const int r = row;
    juce::Component::SafePointer<ResultsComponent> list(&owner);
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    menu.showMenuAsync(
        juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}), [list, r](int chosen) {
            if (!list || !chosen)
                return;
            Results &m = list->getModel();
            if (m.answers("contextmenu"))
                object_method(m.getController(), m.selector("contextmenu"), arg(r), arg(chosen));
        });
}

// ---------------------------------------------------------------- the component

ResultsComponent::ResultsComponent(t_object *controller, t_results *box)
    : model(controller, box, *this), list("results", &model)
{
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // Read once here; a multiselect attribute changed later doesn't alter an existing list.
    list.setMultipleSelectionEnabled(box && box->multiselect);
    // The controllers say how high their rows are.
    long height = 0;
    if (model.answers("getrowheight"))
        object_method(controller, model.selector("getrowheight"), &height);
    if (height > 0)
        list.setRowHeight(int(height));
    addAndMakeVisible(list);
}

ResultsComponent::~ResultsComponent()
{
    // Detaches the model while all members are still alive, so the list can't call into it during
    // destruction.
    list.setModel(nullptr);
}

void ResultsComponent::resized()
{
    list.setBounds(getLocalBounds());
}

void ResultsComponent::refresh()
{
    // Row numbers belong to the old results, so the selection goes before the new count is read.
    // The resulting -1 is not passed to the controller.
    list.deselectAllRows();
    list.updateContent();
    list.getVerticalScrollBar().setCurrentRangeStart(0);
    list.scrollToEnsureRowIsOnscreen(0);
    list.repaint();
    // Sent last, so that whoever listens finds the list already updated.
    if (t_results *b = model.getBox())
        object_notify(&b->b.ob, sym("results_refreshed"), nullptr);
}

// ---------------------------------------------------------------- the box

ResultsComponent *results_component(t_object *box)
{
    // The weak pointer turns null when the view deletes its component, so callers must be ready
    // for null at any time.
    auto *x = reinterpret_cast<t_results *>(box);
    return x && x->component ? x->component->getComponent() : nullptr;
}

namespace
{

void *results_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_results *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The fields get their defaults before the dictionary is read, since that overwrites them. The
    // selection vector and the weak pointer must exist by then as well, because the selected
    // attribute's setter uses both.
    x->prefix = sym("results");
    x->kind = nullptr;
    x->controllername = nullptr;
    x->multiselect = 0;
    x->controller = nullptr;
    x->component = new juce::Component::SafePointer<ResultsComponent>();
    x->selection = new std::vector<int>();
    attr_dictionary_process(&x->b.ob, d);
    // The controller is the one named at creation, once.
    if (x->controllername)
        x->controller = static_cast<t_object *>(x->controllername->thing);
    jbox_ready(&x->b);
    return x;
}

void results_free(t_results *x)
{
    // The view owns the component, which may outlive the box. Its model has to let go while the
    // box's memory and the weak pointer are still valid.
    if (ResultsComponent *c = results_component(&x->b.ob))
        c->getModel().forget();
    delete x->component;
    x->component = nullptr;
    delete x->selection;
    jbox_free(&x->b);
}

// Empty because the contained component draws the rows.
void results_paint(t_results *, t_object *) {}

void results_view(t_results *, t_object *) {}

void results_newpatcherview(t_results *x, t_object *view)
{
    auto *c = new ResultsComponent(x->controller, x);
    c->setVisible(true);
    // The view holds the list from here on.
    if (!view || !zgetfn(view, sym("setcontainedcomponent"))) {
        delete c;
        return;
    }
    // From this call on the view owns the component; on the branch above nobody took it, so it is
    // deleted there.
    object_method(view, sym("setcontainedcomponent"), &x->b.ob, c);
    *x->component = c;
    juce::SparseSet<int> rows;
    for (int r : *x->selection)
        rows.addRange(juce::Range<int>(r, r + 1));
    // JUCE drops selected rows beyond the count it last read, so the count is refreshed before the
    // stored selection is put back.
    c->getList().updateContent();
    c->getModel().suppressSelection = true;
    c->getList().setSelectedRows(rows, juce::dontSendNotification);
    c->getModel().suppressSelection = false;
}

void results_refresh(t_results *x)
{
    x->selection->clear();
    // Either branch sends results_refreshed once: the component's refresh does it itself, and
    // without a component the box does.
    if (ResultsComponent *c = results_component(&x->b.ob))
        c->refresh();
    else
        object_notify(&x->b.ob, sym("results_refreshed"), nullptr);
}

void results_repaintrow(t_results *x, long row)
{
    if (ResultsComponent *c = results_component(&x->b.ob))
        c->getList().repaintRow(int(row));
}

// The controller hears the selector with the row and the row's place on
// the screen.
void results_popup(t_results *x, t_symbol *selector, long row)
{
    if (!x->controller || !selector || !zgetfn(x->controller, selector))
        return;
    // Stays all zeros when no view shows the list; the controller is still called.
    double rect[4] = {0, 0, 0, 0};
    if (ResultsComponent *c = results_component(&x->b.ob)) {
        juce::ListBox &list = c->getList();
        const juce::Rectangle<int> r = list.getRowPosition(int(row), false);
        const juce::Point<int> origin = list.localPointToGlobal(r.getPosition());
        rect[0] = origin.x, rect[1] = origin.y, rect[2] = r.getWidth(), rect[3] = r.getHeight();
    }
    // A local, valid just for the duration of the call, so a controller that needs the rectangle
    // later must copy it.
    t_rect screen{rect[0], rect[1], rect[2], rect[3]};
    object_method(x->controller, selector, arg(row), &screen);
}

t_kiv_err results_notify(t_results *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

long selected_get(t_results *x, void *, long *argc, t_atom **argv)
{
    std::vector<int> rows;
    // Clicks change the list's own selection and not the stored vector, so a live list is asked
    // first. The vector holds what was last set through the attribute.
    if (ResultsComponent *c = results_component(&x->b.ob)) {
        const juce::SparseSet<int> set = c->getList().getSelectedRows();
        for (int i = 0; i < set.size(); i++)
            rows.push_back(set[i]);
    } else {
        rows = *x->selection;
    }
    if (rows.empty()) {
        *argc = 0;
        return 0;
    }
    char alloc = 0;
    if (atom_alloc_array(long(rows.size()), argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (size_t i = 0; i < rows.size(); i++)
        atom_setlong(*argv + i, rows[i]);
    *argc = long(rows.size());
    return 0;
}

// Selects exactly the rows given and tells the controller as a click would,
// whether or not a view shows the list yet.
long selected_set(t_results *x, void *, long argc, t_atom *argv)
{
    ResultsComponent *c = results_component(&x->b.ob);
    ResultsComponent *asker = c;
    std::unique_ptr<ResultsComponent> offscreen;
    if (!asker) {
        // Never shown and gone on return; it lends its model, so that counting and reporting work
        // as they do with a visible list.
        offscreen = std::make_unique<ResultsComponent>(x->controller, x);
        asker = offscreen.get();
    }
    Results &model = asker->getModel();
    const long n = model.count();
    // Taken before the selection is replaced. The -1 can't match a chosen row, since those are 0
    // or more.
    int previous = -1;
    if (c)
        previous = c->getList().getLastRowSelected();
    else if (!x->selection->empty())
        previous = x->selection->back();
    std::vector<int> chosen;
    // Out-of-range rows are dropped here, duplicates after the sort. With 5 rows, the input 7, 3,
    // 1, 3, -1 leaves 1 and 3.
    for (long i = 0; i < argc; i++) {
        const t_atom_long v = atom_getlong(argv + i);
        if (v >= 0 && v < n)
            chosen.push_back(int(v));
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    *x->selection = chosen;
    if (c) {
        juce::SparseSet<int> rows;
        for (int r : chosen)
            rows.addRange(juce::Range<int>(r, r + 1));
        // Kept silent so that the controller hears of the change once, at the end of this method.
        model.suppressSelection = true;
        c->getList().setSelectedRows(rows, juce::dontSendNotification);
        model.suppressSelection = false;
    }
    if (chosen.empty())
        return 0;
    // One row is reported even if several are chosen. If row 4 was selected last, choosing 2 and 4
    // reports 4, while choosing 1 and 2 reports 1, the lowest. An empty choice reports nothing.
    const bool kept = std::find(chosen.begin(), chosen.end(), previous) != chosen.end();
    model.selectedRowsChanged(kept ? previous : chosen.front());
    return 0;
}

} // namespace

void results_initclass(void)
{
    // May be called repeatedly: a class already held or already registered under this name is
    // reused.
    if (s_class)
        return;
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("results"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c =
        class_new("results", fm(results_new), fm(results_free), sizeof(t_results), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(results_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(results_newpatcherview), "newpatcherview", A_CANT, 0);
    // These view events need no work: the weak pointer notices by itself when the component goes.
    class_addmethod(c, fm(results_view), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(results_view), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(results_view), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(results_refresh), "refresh", 0);
    class_addmethod(c, fm(results_repaintrow), "repaintrow", A_LONG, 0);
    class_addmethod(c, fm(results_popup), "popup", A_CANT, 0);
    class_addmethod(c, fm(results_notify), "notify", A_CANT, 0);
    // This and the next three attributes write straight into the struct at the given offset,
    // without a setter. Setting controllername later thus changes the name but not the controller
    // found at creation.
    class_addattr(
        c, attr_offset_new("prefix", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_results, prefix))));
    class_addattr(
        c, attr_offset_new("kind", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_results, kind))));
    class_addattr(c, attr_offset_new("controllername", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_results, controllername))));
    class_addattr(c, attr_offset_new("multiselect", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_results, multiselect))));
    class_addattr(c, attribute_new("selected", sym("long"), 0, fm(selected_get), fm(selected_set)));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    s_class = c;
}
