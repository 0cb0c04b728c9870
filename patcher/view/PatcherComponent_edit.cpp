// The edit menu's commands on the canvas: cut, copy, paste, clear and
// duplicate, for the box being edited or the selection; the selection's
// summary, colour and reference page; marks and targets on the canvas.
#include "patcher/view/PatcherComponent.h"

#include "model/editing/clipboard.h"
#include "model/editing/clipboard_edits.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/systemclip.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_style.h"
#include "kiv_undo.h"

#include <algorithm>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Only the pointer's type changes here and nothing checks it, so the caller must hold a real
// controller and make its own test for null.
t_jpatchercontroller *controller_of(t_object *c)
{
    return reinterpret_cast<t_jpatchercontroller *>(c);
}

// The selected boxes as object atoms, in selection order.
std::vector<t_atom> box_atoms(const SelectedComponentSet &set)
{
    std::vector<t_atom> out;
    for (SelectableComponent *c : set.getItemArray()) {
        t_atom a;
        atom_setobj(&a, c->getObject());
        out.push_back(a);
    }
    return out;
}

// The controller bound to the view around one operation.
template <class Fn> void with_view(t_object *controller, t_object *view, Fn &&fn)
{
    // The view is unbound afterwards by passing null, not by putting back what was bound before.
    // Nesting one use inside another would therefore leave the rest of the outer operation without
    // its view.
    jpatchercontroller_setpatcherview(controller_of(controller), view);
    fn();
    jpatchercontroller_setpatcherview(controller_of(controller), nullptr);
}

} // namespace

// ---------------------------------------------------------------- cut, copy, paste, clear

namespace
{
// The order matters: each value is also the index of its message in k_messages below, so a new
// command needs its entry at the same place there.
enum class Command { cut, copy, paste, clear };
}

// Where a command goes before the selection: the text being edited, or a
// focused box that is operated. True when it went there.
static bool to_text_or_focused_box(PatcherComponent &canvas, Command command)
{
    // Text being edited comes before everything else. The result is true whatever the editor does
    // with the command, so the selected boxes stay untouched during an edit.
    if (BoxComponent *edited = canvas.editBox) {
        switch (command) {
        case Command::cut:
            edited->menu_cut();
            break;
        case Command::copy:
            edited->menu_copy();
            break;
        case Command::paste:
            edited->menu_paste();
            break;
        case Command::clear:
            edited->menu_clear();
            break;
        }
        return true;
    }
    BoxComponent *focused = canvas.getFocusedChildBoxComponent();
    if (!focused)
        return false;
    t_object *box = focused->box;
    // The lookup comes first, so a box without this method is not called and simply counts as
    // having no continuous focus.
    const bool continuous = zgetfn(box, sym("unlockedinteraction_continuousfocus")) &&
                            object_method(box, sym("unlockedinteraction_continuousfocus"));
    // In a locked canvas any focused box takes the command. In an unlocked one it must ask for
    // continuous focus, otherwise the command goes on to the selection.
    if (!canvas.getLocked() && !continuous)
        return false;
    static const char *const k_messages[] = {"bcut", "bcopy", "bpaste", "bclear"};
    // For example, Command::paste has the value 2 and so picks "bpaste".
    t_symbol *message = sym(k_messages[int(command)]);
    // A box that lacks the message still uses up the command. Falling through instead would make
    // the command act on the selection while the user is operating this box.
    if (zgetfn(box, message))
        object_method(box, message, canvas.view);
    return true;
}

// A null view counts as not mapping, so the commands go on to their other tests.
static bool mapping(t_object *view)
{
    return view && object_attr_getlong(view, sym("ismappingenabled"));
}

void PatcherComponent::menu_cut()
{
    // The second call carries out the command itself when it returns true. Mapping is tested first
    // so that, while it is on, not even the edited text receives a cut.
    if (mapping(view) || to_text_or_focused_box(*this, Command::cut))
        return;
    // The atoms are a copy of the selection, so the array handed to the controller stays whole
    // even if the selection changes as boxes are cut.
    std::vector<t_atom> boxes = box_atoms(selectedBoxes);
    if (!boxes.empty() && controller)
        jpatchercontroller_cutboxes(controller_of(controller), long(boxes.size()), boxes.data());
}

// The compressed form concerns copied boxes alone; when the edited text or a focused box takes the
// command, the argument has no effect.
void PatcherComponent::menu_copy(bool compressed)
{
    if (mapping(view) || to_text_or_focused_box(*this, Command::copy))
        return;
    std::vector<t_atom> boxes = box_atoms(selectedBoxes);
    if (!boxes.empty() && controller)
        jpatchercontroller_copyboxes(controller_of(controller), long(boxes.size()), boxes.data(),
                                     compressed ? 1 : 0);
}

void PatcherComponent::menu_paste(bool atPress)
{
    // The controller is tested last, since pasting into edited text or a focused box does not need
    // one.
    if (mapping(view) || to_text_or_focused_box(*this, Command::paste) || !controller)
        return;
    // The clipboard's types are read inside a patcher context, which is closed again before the
    // early return below. Each begin needs its end on every path.
    systemclip_beginpatchercontext();
    const long types = jclipboard_datatypes();
    systemclip_endpatchercontext();
    // Either of the two patcher formats is enough. This test stands before the deselection, so a
    // paste that is refused leaves the selected lines as they were.
    if (!(types & (CLIPBOARD_OLDPATCHER | CLIPBOARD_JSONBOXES))) {
        object_error(patcher, (types & CLIPBOARD_TEXT) ? "paste: the clipboard's text is not patcher content"
                                                       : "paste: the clipboard holds nothing to paste");
        return;
    }
    selectedLines.deselectAll();
    with_view(controller, view, [&] {
        systemclip_beginpatchercontext();
        if (atPress) {
            // The press position is kept in the world component's coordinates, so it has to be
            // converted to canvas coordinates before the controller can use it.
            double x = 0, y = 0;
            getZoomController()->componentPositionToCanvas(getWorldComponent(), pressPosition.x,
                                                           pressPosition.y, x, y);
            jpatchercontroller_pasteat(controller_of(controller), x, y);
        } else {
            jpatchercontroller_paste(controller_of(controller));
        }
        systemclip_endpatchercontext();
    });
}

void PatcherComponent::menu_clear()
{
    if (mapping(view) || to_text_or_focused_box(*this, Command::clear))
        return;
    deleteSelection();
}

// ---------------------------------------------------------------- duplicate

void PatcherComponent::menu_dup()
{
    // Duplicating is not offered to edited text or to a focused box. It works on the selection,
    // and not at all in a locked canvas.
    if (mapping(view) || getLocked() || !controller)
        return;
    // The edit is ended first so that the box holds its finished text. endEditBox hands back the
    // component to select, which may be null; selecting it makes the edited box part of what is
    // duplicated.
    if (editBox) {
        if (BoxComponent *now = endEditBox())
            selectedBoxes.addToSelection(now);
    }
    std::vector<t_atom> boxes = box_atoms(selectedBoxes);
    if (boxes.empty())
        return;
    // The span query wants plain object pointers while the duplication wants atoms, so the same
    // boxes are held in both forms.
    std::vector<t_object *> objects;
    for (const t_atom &a : boxes)
        objects.push_back(static_cast<t_object *>(atom_getobj(&a)));
    t_rect span{0, 0, 0, 0};
    // This is measured before duplicating, while the selection is still the originals.
    jpatcher_boxspan(patcher, view, long(objects.size()), objects.data(), &span);
    t_jpatchercontroller *c = controller_of(controller);
    jpatchercontroller_setpatcherview(c, view);
    // A span without size means there is no earlier duplicate to follow, and the controller's
    // usual offset applies. Otherwise the distance moved since the last duplicate is repeated: if
    // that one was made from boxes at x 100 and its copies now stand at 160, dx is 60 and the next
    // copies go to 220.
    if (duplicateSpan.width != 0 || duplicateSpan.height != 0) {
        const double dx = span.x - duplicateSpan.x, dy = span.y - duplicateSpan.y;
        // If the view cannot report its visible part, the rectangle keeps zero size and no point
        // counts as inside it.
        t_rect visible{0, 0, 0, 0};
        if (zgetfn(view, sym("getvisiblecanvasrect")))
            object_method(view, sym("getvisiblecanvasrect"), &visible);
        const double px = span.x + dx, py = span.y + dy;
        const bool inside = px >= visible.x && px < visible.x + visible.width && py >= visible.y &&
                            py < visible.y + visible.height;
        // The new copies' top left corner is what must be visible, and it matters only when the
        // preference constrains duplicates. Failing that, the usual offset is used.
        if (!preferences_getlong("constrainduplicates") || inside) {
            jpatcher_setoffset(patcher, dx, dy);
            jpatchercontroller_disableoffset(c, 1);
        }
    }
    // Cords leave the selection before the copies are made, so they do not stay selected beside
    // them.
    selectedLines.deselectAll();
    // The copies become the selection, which forgets the last span.
    jpatchercontroller_duplicateboxes(c, long(boxes.size()), boxes.data());
    jpatchercontroller_setpatcherview(c, nullptr);
    jpatchercontroller_disableoffset(c, 0);
    // The span is stored last because the change of selection above would have wiped an earlier
    // value. The next duplicate measures its distance from it.
    duplicateSpan = span;
}

// ---------------------------------------------------------------- the selection

bool PatcherComponent::getColorOfSelection(t_jrgba *colour)
{
    // A selected cord is preferred to a selected box, and within each set the item at index 0
    // decides.
    SelectableComponent *first = selectedLines.getNumSelected() > 0   ? selectedLines.getSelectedItem(0)
                                 : selectedBoxes.getNumSelected() > 0 ? selectedBoxes.getSelectedItem(0)
                                                                      : nullptr;
    if (!first || !colour)
        return false;
    t_object *o = first->getObject();
    // An object may name the attribute that holds its colour; without such a name, or with an
    // empty one, "color" is read.
    t_symbol *name = object_attr_getsym(o, sym("colorattrname"));
    if (!name || !*name->name)
        name = sym("color");
    // A non-zero result means the attribute could not be read, and the colour is then sought
    // through the style attribute mapped to "color". True is returned once something is selected,
    // whichever read supplied the colour.
    if (object_attr_getjrgba(o, name, colour) != 0)
        if (t_symbol *style = object_attr_stylemapname(o, sym("color")))
            object_attr_getjrgba(o, style, colour);
    return true;
}

void PatcherComponent::menu_reference()
{
    if (selectedBoxes.getNumSelected() > 0) {
        // The loop runs over a copy of the array, so a selection changed by opening a page cannot
        // disturb the iteration.
        for (SelectableComponent *c : std::vector<SelectableComponent *>(selectedBoxes.getItemArray()))
            if (zgetfn(c->getObject(), sym("reference")))
                object_method(c->getObject(), sym("reference"));
        return;
    }
    if (editBox) {
        t_object *tf = jbox_get_textfield(editBox->box);
        const char *text = tf ? static_cast<const char *>(object_method(tf, sym("getptr"))) : nullptr;
        if (text && *text) {
            std::string name(text);
            // The class name is the text up to the first white space: "metro 500" gives "metro".
            // With no white space find_first_of returns npos and the whole text is kept.
            name = name.substr(0, name.find_first_of(" \t\r\n"));
            classname_openrefpage(name.c_str());
        }
        return;
    }
    // With nothing selected or edited, the request goes to the object bound to the symbol,
    // provided there is one and it knows the message.
    if (t_object *kiv = sym("kiv")->thing; kiv && zgetfn(kiv, sym("showunibrowser")))
        object_method(kiv, sym("showunibrowser"));
}

void PatcherComponent::menu_selectioninfo(_pvselinfo *info)
{
    if (!info)
        return;
    *info = {};
    t_symbol *firstClass = nullptr;
    bool same = true;
    for (SelectableComponent *c : selectedBoxes.getItemArray()) {
        t_object *box = c->getObject();
        info->boxes++;
        info->hiddenboxes += jbox_get_hidden(box) ? 1 : 0;
        // A box that ignores clicks is counted as unclickable only if the user may set that
        // attribute, so the two counts need not add up to the number of boxes.
        if (!jbox_get_ignoreclick(box))
            info->clickableboxes++;
        else if (t_object *attr = static_cast<t_object *>(object_attr_get(box, sym("ignoreclick"))))
            info->unclickableboxes += object_attr_getlong(attr, sym("usercanset")) ? 1 : 0;
        info->backgroundboxes += jbox_get_background(box) ? 1 : 0;
        t_jrgba colour;
        if (jbox_get_color(box, &colour) == 0 || object_attr_stylemapname(box, sym("color")))
            info->colouredboxes++;
        info->infoboxes += jbox_get_understanding(box, sym("info")) ? 1 : 0;
        info->fixwidthboxes += zgetfn(box, sym("bfixwidth")) ? 1 : 0;
        if (t_object *inner = jbox_get_object(box)) {
            // The class name that marks a subpatcher depends on this patcher's namespace:
            // "jpatcher" when it is "box", empty or missing, "vek" otherwise.
            t_symbol *ns = object_attr_getsym(patcher, sym("classnamespace"));
            const bool boxspace = !ns || ns == sym("box") || !*ns->name;
            if (object_classname(inner) == sym(boxspace ? "jpatcher" : "vek"))
                info->subpatcherboxes++;
        }
        info->presentationboxes += jbox_get_presentation(box) ? 1 : 0;
        info->dblclickboxes += jbox_get_understanding(box, sym("dblclick")) ? 1 : 0;
        t_symbol *cls = jbox_get_kivclass(box);
        // firstClass is replaced on every round, so each box is compared with the one before it.
        // One difference settles the matter, and with no box or a single one the answer stays
        // true.
        if (firstClass && cls != firstClass)
            same = false;
        firstClass = cls;
    }
    for (SelectableComponent *c : selectedLines.getItemArray()) {
        t_object *line = c->getObject();
        info->lines++;
        info->hiddenlines += jpatchline_get_hidden(line) ? 1 : 0;
        if (t_object *tap = jpatchline_get_wiretap(line)) {
            info->probedlines++;
            // One probe can raise several counts: flags of 3 raise flag0, flag1 and the any count,
            // while flags of 4 raise the any count alone.
            const long flags = wiretap_get_flags(tap);
            info->probesflag0 += (flags & 1) ? 1 : 0;
            info->probesflag1 += (flags & 2) ? 1 : 0;
            info->probesanyflag += flags ? 1 : 0;
        }
        info->midpointlines += jpatchline_get_nummidpoints(line) > 0 ? 1 : 0;
        info->disabledlines += object_attr_getlong(line, sym("disabled")) ? 1 : 0;
        info->signallines += jpatchline_issignaltype(reinterpret_cast<t_jpatchline *>(line)) ? 1 : 0;
    }
    info->sameclass = same ? 1 : 0;
    info->editing = editBox ? 1 : 0;
}

void PatcherComponent::addBoxesToSelection(long count, const t_atom *atoms)
{
    for (long i = 0; atoms && i < count; i++) {
        t_object *box = jpatcher_boxfromatom(patcher, atoms + i);
        BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
        // In presentation a box that is not part of it is skipped, as is a box with no component
        // on this canvas.
        if (c && (!getPresentation() || jbox_get_presentation(box)))
            selectedBoxes.addToSelection(c);
    }
}

void PatcherComponent::addLinesToSelection(long count, const t_atom *atoms)
{
    for (long i = 0; atoms && i < count; i++) {
        // Cords are accepted as object atoms alone; an atom of another type is passed over and the
        // rest are still handled.
        t_object *line =
            atom_gettype(atoms + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(atoms + i)) : nullptr;
        if (PatchlineComponent *c = line ? lineComponentFromLine(line) : nullptr)
            selectedLines.addToSelection(c);
    }
}

bool PatcherComponent::isBoxSelected(t_object *box) const
{
    BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
    return c && selectedBoxes.isSelected(c);
}

// ---------------------------------------------------------------- marks and targets

long PatcherComponent::reveal(const t_rect &rect, bool doIt, bool animate)
{
    // Nothing scrolls unless both scroll bars are shown. The result is 0 either way, so it does
    // not tell whether the view moved.
    if (doIt && viewport && viewport->isHorizontalScrollBarShown() && viewport->isVerticalScrollBarShown())
        scrollViewportToShow(rect, animate);
    return 0;
}

TingeComponent *PatcherComponent::tinge(const t_rect &rect, bool hilite, bool doReveal, bool animate,
                                        bool persistent)
{
    if (doReveal)
        reveal(rect, true, animate);
    auto t = std::make_unique<TingeComponent>(rect, *this);
    t->show(hilite, persistent);
    // A persistent tinge is owned by tinges, and the pointer returned is what fadeTingeAndDelete
    // later takes. A passing one returns null, so the caller has nothing to keep.
    if (persistent) {
        tinges.push_back(std::move(t));
        return tinges.back().get();
    }
    auto &list = passingTinges.list;
    // Entries whose component has already gone read as null and are dropped here, which keeps the
    // list from growing with each passing tinge.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &p) { return p == nullptr; }),
               list.end());
    list.emplace_back(t.release());
    return nullptr;
}

void PatcherComponent::fadeTingeAndDelete(TingeComponent *t, long time)
{
    // A pointer that is null or not held in tinges is ignored, so a second call for the same tinge
    // does not delete it again.
    auto it = std::find_if(tinges.begin(), tinges.end(), [&](const auto &p) { return p.get() == t; });
    if (!t || it == tinges.end())
        return;
    // Ownership is taken out before the erase, which would otherwise destroy the tinge before it
    // could fade.
    TingeComponent *held = it->release();
    tinges.erase(it);
    // Only the sign of time counts: zero or more starts a fade, a negative value deletes at once.
    if (time >= 0) {
        held->startFading();
        passingTinges.list.emplace_back(held);
        return;
    }
    held->opacity = 0;
    held->repaint();
    delete held;
}

// Tinges still fading when the canvas goes are deleted here. Those already gone read as null, and
// deleting null does nothing.
PatcherComponent::PassingTinges::~PassingTinges()
{
    for (auto &t : list)
        delete t.getComponent();
}

void PatcherComponent::showTarget(int x, int y)
{
    // Assigning destroys any target shown before, so there is at most one.
    paletteTarget = std::make_unique<PaletteTargetComponent>(*this, x, y);
    getToolsLayer()->addAndMakeVisible(*paletteTarget);
    paletteTarget->updateComponentBounds();
}

void PatcherComponent::hideTarget()
{
    paletteTarget.reset();
}

void PatcherComponent::updateOffset(double x, double y)
{
    if (!viewport)
        return;
    // The constraint is lifted before the position is set, so that the view may go where the
    // offset asks.
    viewport->setConstrainViewPosition(false);
    const double zoom = getZoomFactor();
    t_atom span[4];
    // The span is in canvas units with the offset negated: an offset of 30 starts it at -30, and a
    // canvas 800 wide at zoom 2 spans 400.
    atom_setfloat(span, -x);
    atom_setfloat(span + 1, -y);
    atom_setfloat(span + 2, getWidth() / zoom);
    atom_setfloat(span + 3, getHeight() / zoom);
    object_attr_setvalueof(view, sym("minimumviewspan"), 4, span);
    // The bounds are brought up to date with the new span first; the view position is converted
    // and set afterwards.
    doUpdateBounds();
    const juce::Point<int> p = canvasToContent(-x, -y);
    viewport->setViewPosition(p.x, p.y);
}
