// The canvas's selection operations: what its callers read and set, the
// rubber band, box groups, and deleting the selection, which may take a box
// out of a chain of cords while keeping the chain connected.
#include "patcher/view/PatcherComponent.h"

#include "model/undo/attr_edits.h"
#include "model/editing/boxgroups.h"
#include "model/cords/jpatcher_connect.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv_jpatcher_api.h"
#include "kiv_style.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The controller runs undoable edits on the patcher. The result may be null, and both callers
// return early when it is.
t_jpatchercontroller *controller_of(t_object *patcher)
{
    return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
}

// The objects the atoms name, for the hidden setters.
std::unordered_set<t_object *> objects_of(long count, const t_atom *atoms)
{
    std::unordered_set<t_object *> out;
    // A null array yields an empty set whatever the count says, and atoms that don't hold an
    // object are passed over.
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ)
            out.insert(static_cast<t_object *>(atom_getobj(atoms + i)));
    return out;
}

// Shared body of the two hidden getters: the predicate picks the components, and their objects go
// out as an atom array the caller owns and frees with sysmem_freeptr. Both out pointers must be
// valid, since they are written unconditionally. It returns 0 only when something was found; an
// empty result or a failed allocation returns -1 with count 0 and a null array.
template <class C> long hidden_atoms(const std::vector<C *> &components, bool (*hidden)(C *), long *count, t_atom **atoms)
{
    std::vector<t_object *> found;
    for (C *c : components)
        if (hidden(c))
            found.push_back(c->getObject());
    *count = 0;
    *atoms = nullptr;
    if (found.empty())
        return -1;
    *atoms = static_cast<t_atom *>(sysmem_newptr(long(found.size() * sizeof(t_atom))));
    if (!*atoms)
        return -1;
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(*atoms + i, found[i]);
    *count = long(found.size());
    return 0;
}

// Owns the atom array a cord query hands back and frees it on leaving scope, so the early returns
// in canBoxBeExtracted need no cleanup. Pass it by reference: a copy would free the same array
// twice.
struct CordList {
    long count = 0;
    t_atom *atoms = nullptr;
    ~CordList()
    {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    // No range check: i must lie below count.
    t_object *at(long i) const { return static_cast<t_object *>(atom_getobj(atoms + i)); }
};

// Fills out with the cords entering the box, or with those leaving it when entering is false.
// After a failed query the list is empty with a null array, so loops over it do nothing and its
// destructor has nothing to free.
void cords_of(t_object *patcher, t_object *box, bool entering, CordList &out)
{
    t_atom a;
    atom_setobj(&a, box);
    if ((entering ? jpatcher_getinletlines : jpatcher_getoutletlines)(patcher, 1, &a, &out.count, &out.atoms) != 0) {
        out.count = 0;
        if (out.atoms)
            sysmem_freeptr(out.atoms);
        out.atoms = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- reading and setting

long PatcherComponent::getSelectedBoxes(long *count, t_atom **atoms, long before, long after)
{
    // While mapping is enabled on the view, the selection is reported as empty and the call
    // returns -1. The selection itself is not changed, so it reads normally again once mapping is
    // off. Either out pointer may be null on this path.
    if (view && object_attr_getlong(view, sym("ismappingenabled"))) {
        if (count)
            *count = 0;
        if (atoms)
            *atoms = nullptr;
        return -1;
    }
    return selectedBoxes.getSelectedObjects(count, atoms, before, after);
}

long PatcherComponent::getSelectedLines(long *count, t_atom **atoms)
{
    if (view && object_attr_getlong(view, sym("ismappingenabled"))) {
        if (count)
            *count = 0;
        if (atoms)
            *atoms = nullptr;
        return -1;
    }
    return selectedLines.getSelectedObjects(count, atoms, 0, 0);
}

// Replaces the selection rather than adding to it: a null array or a count of zero clears it.
// Atoms that resolve to no box, or to a box with no component here, are dropped without an error.
void PatcherComponent::setSelectedBoxes(long count, const t_atom *atoms)
{
    std::vector<SelectableComponent *> list;
    const bool presentation = getPresentation();
    for (long i = 0; atoms && i < count; i++) {
        t_object *box = jpatcher_boxfromatom(patcher, atoms + i);
        BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
        // In presentation, boxes that are not part of the presentation can't be selected, even
        // when named outright.
        if (c && (!presentation || jbox_get_presentation(box)))
            list.push_back(c);
    }
    selectedBoxes.setSelectedComponents(list);
}

void PatcherComponent::setSelectedLines(long count, const t_atom *atoms)
{
    // In presentation the call leaves the cord selection as it was; it does not clear it.
    if (getPresentation())
        return;
    std::vector<SelectableComponent *> list;
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ)
            if (PatchlineComponent *c = lineComponentFromLine(static_cast<t_object *>(atom_getobj(atoms + i))))
                list.push_back(c);
    selectedLines.setSelectedComponents(list);
}

long PatcherComponent::getHiddenBoxes(long *count, t_atom **atoms)
{
    return hidden_atoms<BoxComponent>(
        getBoxComponents(), [](BoxComponent *c) { return jbox_get_hidden(c->box) != 0; }, count, atoms);
}

long PatcherComponent::getHiddenLines(long *count, t_atom **atoms)
{
    return hidden_atoms<PatchlineComponent>(
        getLineComponents(), [](PatchlineComponent *c) { return jpatchline_get_hidden(c->line) != 0; }, count,
        atoms);
}

// The list is the whole hidden state, not a change to it: named boxes become hidden and every
// other box is shown. With boxes A, B and C and only B named, A and C are unhidden. An empty list
// shows them all.
long PatcherComponent::setHiddenBoxes(long count, const t_atom *atoms)
{
    const auto named = objects_of(count, atoms);
    for (BoxComponent *c : getBoxComponents())
        jbox_set_hidden(c->box, char(named.count(c->box) != 0));
    return 0;
}

// Works as setHiddenBoxes does: a cord left out of the list is shown.
long PatcherComponent::setHiddenLines(long count, const t_atom *atoms)
{
    const auto named = objects_of(count, atoms);
    for (PatchlineComponent *c : getLineComponents())
        jpatchline_set_hidden(c->line, char(named.count(c->line) != 0));
    return 0;
}

// 1 clears the boxes and 2 the cords; other values do nothing. Clearing the boxes also forgets the
// member picked inside a group, so the next handleBoxGroup call on that group takes it whole
// again.
void PatcherComponent::deselectAll(long which)
{
    if (which == 1) {
        selectedBoxes.deselectAll();
        groupIndividualSelection = nullptr;
    } else if (which == 2) {
        selectedLines.deselectAll();
    }
}

void PatcherComponent::updateSelectedBoxesForView()
{
    selectedBoxes.updateSelectionForView();
}

void PatcherComponent::bringLineToFront(PatchlineComponent *component)
{
    // A cord already leaving its layer stays out of it.
    if (patchCordStack && patchCordStack->contains(component))
        patchCordStack->toFront(component);
}

// ---------------------------------------------------------------- groups and the rubber band

bool PatcherComponent::handleBoxGroup(BoxComponent *component, std::vector<SelectableComponent *> *list)
{
    // Returns false, with nothing selected, when the box belongs to no group; the caller must then
    // deal with the box itself. With a list, the choice is appended to it; with a null list, it
    // becomes the selection at once. The member array is freed on both ways out.
    long count = 0;
    t_atom *members = nullptr;
    if (!component || jboxgroup_boxes_forbox(component->box, &count, &members) != 0 || count <= 0 || !members) {
        if (members)
            sysmem_freeptr(members);
        return false;
    }
    // A group is in individual mode while groupIndividualSelection is one of its members. Take a
    // group of A, B and C: if B was picked individually, passing C selects C alone and makes it
    // the new individual pick. If the pick is null or lies in another group, passing C selects all
    // three and clears the pick.
    bool individual = false;
    if (groupIndividualSelection)
        for (long i = 0; i < count && !individual; i++)
            individual = atom_getobj(members + i) == groupIndividualSelection->box;
    if (individual) {
        groupIndividualSelection = component;
        if (list) {
            list->push_back(component);
        } else {
            t_atom one;
            atom_setobj(&one, component->box);
            setSelectedBoxes(1, &one);
        }
    } else {
        groupIndividualSelection = nullptr;
        if (list) {
            for (long i = 0; i < count; i++)
                if (BoxComponent *c = boxComponentFromBox(static_cast<t_object *>(atom_getobj(members + i))))
                    list->push_back(c);
        } else {
            setSelectedBoxes(count, members);
        }
    }
    sysmem_freeptr(members);
    return true;
}

// Collects the components of one layer that a band could affect: those the rect touches and, when
// toggling, those selected when the drag began, which may lie outside the rect but still need a
// decision. The result is sorted by the order stored in the table and holds each component once.
template <class C, class Table>
std::vector<C *> PatcherComponent::bandCandidates(StackedLayer &stack, const Table &table,
                                                  const juce::Rectangle<int> &rect, bool toggle)
{
    std::vector<juce::Component *> touched;
    stack.touching(rect, touched);
    std::vector<std::pair<uint64_t, C *>> found;
    std::unordered_set<C *> seen;
    auto take = [&](C *c) {
        if (!c || !seen.insert(c).second)
            return;
        // Only a component the table still lists for its object counts; the stack may hold others.
        auto it = table.find(c->getObject());
        if (it != table.end() && it->second.component == c)
            found.emplace_back(it->second.order, c);
    };
    for (juce::Component *t : touched)
        take(dynamic_cast<C *>(t));
    // markedAtDragStart mixes boxes and cords. The lookup sorts them out, because a cord's object
    // is not found in the box table, nor a box's in the cord table.
    if (toggle)
        for (t_object *o : markedAtDragStart) {
            auto it = table.find(o);
            if (it != table.end())
                take(it->second.component);
        }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<C *> out;
    out.reserve(found.size());
    for (auto &f : found)
        out.push_back(f.second);
    return out;
}

// Records the selection a toggling band works against, so it must run before selectWithin is
// called with toggle. The record is kept twice: the property on each component decides whether it
// is flipped, and the object list lets bandCandidates find it without visiting every component.
void PatcherComponent::markSelectedAtDragStart()
{
    markedAtDragStart.clear();
    // Marks from an earlier drag are removed first; one left behind would make a toggling band
    // flip a component that was not selected when this drag began.
    for (BoxComponent *c : getBoxComponents())
        c->getProperties().remove("selected_at_drag_start");
    for (PatchlineComponent *c : getLineComponents())
        c->getProperties().remove("selected_at_drag_start");
    for (SelectableComponent *s : selectedBoxes.getItemArray()) {
        s->getProperties().set("selected_at_drag_start", true);
        markedAtDragStart.push_back(s->getObject());
    }
    for (SelectableComponent *s : selectedLines.getItemArray()) {
        s->getProperties().set("selected_at_drag_start", true);
        markedAtDragStart.push_back(s->getObject());
    }
}

// Selects what the rect touches, or everything eligible when rect is null. The rect is in
// worldComponent's coordinates. Each call builds the selection afresh from the band and the marks,
// never from the previous call's result, so a band that grows and shrinks again ends where it
// would have started.
void PatcherComponent::selectWithin(bool boxes, bool lines, const juce::Rectangle<int> *rect, bool toggle)
{
    // In a locked patcher the existing selection stays as it is.
    if (getLocked())
        return;
    const bool presentation = getPresentation();
    // With toggle, a touched component is selected unless it was selected at the start, and an
    // untouched one keeps its starting state. So hit and marked gives off, hit and unmarked gives
    // on, missed and marked gives on, missed and unmarked gives off. Without toggle only the hit
    // counts.
    auto chosen = [&](SelectableComponent *c, bool hit) {
        const bool flipped = toggle && bool(c->getProperties().getWithDefault("selected_at_drag_start", false));
        return hit != flipped;
    };
    if (boxes) {
        std::vector<SelectableComponent *> list;
        const bool bglocked = jpatcher_get_bglocked(patcher) != 0;
        // The margin is scaled by the zoom and rounded to whole pixels: a margin of 5 at zoom 1.5
        // is 7.5 and becomes 8.
        const int margin = int(std::lround(BoxComponent::getMargin() * getZoomFactor()));
        // With a band only what it touches, and what it may flip, can be
        // chosen; the layers' runs find those without visiting the rest.
        std::vector<BoxComponent *> candidates;
        if (rect) {
            auto inBackground = bandCandidates<BoxComponent>(*backgroundBoxStack, boxComponentTable, *rect, toggle);
            candidates = bandCandidates<BoxComponent>(*boxStack, boxComponentTable, *rect, toggle);
            if (!inBackground.empty()) {
                candidates.insert(candidates.end(), inBackground.begin(), inBackground.end());
                // Each list is sorted by itself, but the two joined are not. Every candidate came
                // through a table lookup, so at() finds it here.
                std::sort(candidates.begin(), candidates.end(), [this](BoxComponent *a, BoxComponent *b) {
                    return boxComponentTable.at(a->box).order < boxComponentTable.at(b->box).order;
                });
                // When toggling, both calls add the marked boxes, because the table covers both
                // layers; a marked box can therefore turn up twice. Sorting has put the copies
                // side by side, which is what unique needs.
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            }
        } else {
            candidates = getBoxComponents();
        }
        for (BoxComponent *c : candidates) {
            const bool background = jbox_get_background(c->box) != 0;
            // A background box needs an unlocked background and a visible background layer; any
            // other box needs only a visible box layer. Ineligible boxes drop out of the
            // selection, even if they were marked at the start of the drag.
            const bool eligible = background ? !bglocked && backgroundBoxLayer->isVisible() : boxLayer->isVisible();
            if (!eligible || (presentation && !jbox_get_presentation(c->box)))
                continue;
            // The box's bounds are shrunk by the margin on each side before the test, so a band
            // that reaches only the margin doesn't hit the box.
            const bool hit =
                !rect || worldComponent->getLocalArea(c, c->getLocalBounds()).reduced(margin).intersects(*rect);
            if (!chosen(c, hit))
                continue;
            // A box in a group may bring its whole group along: a band touching one member of
            // three adds all three.
            if (!handleBoxGroup(c, &list))
                list.push_back(c);
        }
        selectedBoxes.setSelectedComponents(list);
    }
    // In presentation the cord selection is not touched. Outside it, a hidden cord layer gives an
    // empty list, which clears the selection.
    if (lines && !presentation) {
        std::vector<SelectableComponent *> list;
        if (patchCordLayer->isVisible())
            for (PatchlineComponent *c :
                 rect ? bandCandidates<PatchlineComponent>(*patchCordStack, lineComponentTable, *rect, toggle)
                      : getLineComponents()) {
                // The band is converted to the coordinates of the cord's parent before the cord is
                // tested against it.
                const bool hit =
                    !rect || c->intersects(c->getParentComponent()->getLocalArea(worldComponent.get(), *rect));
                if (chosen(c, hit))
                    list.push_back(c);
            }
        selectedLines.setSelectedComponents(list);
    }
}

void PatcherComponent::scrollSelectedObjectsIntoView(bool animate)
{
    if (selectedBoxes.getNumSelected() == 0)
        return;
    std::vector<t_object *> objects;
    for (SelectableComponent *s : selectedBoxes.getItemArray())
        objects.push_back(s->getObject());
    // The span covers all the selected boxes, then grows by 20 on each side: x 100 with width 50
    // becomes x 80 with width 90. If no span can be had, the view doesn't scroll.
    t_rect span{0, 0, 0, 0};
    if (jpatcher_boxspan(patcher, view, long(objects.size()), objects.data(), &span) != 0)
        return;
    span.x -= 20;
    span.y -= 20;
    span.width += 40;
    span.height += 40;
    scrollViewportToShow(span, animate);
}

// ---------------------------------------------------------------- deleting

void PatcherComponent::deleteSelection(bool extract)
{
    t_jpatchercontroller *controller = controller_of(patcher);
    if (!controller)
        return;
    // With both kinds selected, two removals follow, and the transaction joins them into one undo
    // step. With only one kind there is a single removal and no transaction is opened here.
    const bool both = selectedBoxes.getNumSelected() > 0 && selectedLines.getNumSelected() > 0;
    bool opened = false;
    if (both) {
        jpatchercontroller_begintransaction_localized(controller, sym("delete"));
        opened = true;
    }
    // The cords are read before the boxes go: removing a box takes its
    // cords with it, and those must not be named again.
    std::vector<t_atom> lineAtoms;
    for (SelectableComponent *s : selectedLines.getItemArray()) {
        t_atom a;
        atom_setobj(&a, s->getObject());
        lineAtoms.push_back(a);
    }
    if (selectedBoxes.getNumSelected() > 0) {
        std::vector<t_atom> boxAtoms;
        for (SelectableComponent *s : selectedBoxes.getItemArray()) {
            t_atom a;
            atom_setobj(&a, s->getObject());
            boxAtoms.push_back(a);
        }
        // Extraction applies only to a single box with no cords selected, since a mixed selection
        // has already set opened. The transaction then covers the new cords, the removal of the
        // old ones and the removal of the box, so one undo restores the chain.
        if (boxAtoms.size() == 1 && !opened && extract) {
            t_object *box = static_cast<t_object *>(atom_getobj(boxAtoms.data()));
            if (canBoxBeExtracted(patcher, box)) {
                jpatchercontroller_begintransaction_localized(controller, sym("extract"));
                opened = true;
                extractBox(patcher, box);
            }
        }
        // This runs after an extraction too: extractBox rewires the cords but leaves the box for
        // this call to remove.
        jpatchercontroller_removeobjects(controller, long(boxAtoms.size()), boxAtoms.data());
    }
    if (!lineAtoms.empty()) {
        // The saved atoms may now name cords that went with their box. Their addresses are only
        // compared with those of the cords still in the patcher, never followed, and only the
        // matches are removed.
        std::unordered_set<t_object *> present;
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            present.insert(l);
        std::vector<t_atom> still;
        for (const t_atom &a : lineAtoms)
            if (present.count(static_cast<t_object *>(atom_getobj(&a))))
                still.push_back(a);
        if (!still.empty())
            jpatchercontroller_removelines(controller, long(still.size()), still.data());
    }
    if (opened)
        jpatchercontroller_endtransaction(controller);
}

// True when the box can leave and each of its sources can be joined to each of its destinations.
// It needs at least one cord in and one out, all entering at the first inlet and leaving from the
// first outlet; a cord on any other inlet or outlet refuses the extraction.
bool PatcherComponent::canBoxBeExtracted(t_object *patcher, t_object *box)
{
    if (!patcher || !box || jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1)
        return false;
    CordList in, out;
    cords_of(patcher, box, true, in);
    cords_of(patcher, box, false, out);
    if (in.count < 1 || out.count < 1)
        return false;
    for (long i = 0; i < in.count; i++)
        if (jpatchline_get_inletnum(in.at(i)) != 0)
            return false;
    for (long j = 0; j < out.count; j++)
        if (jpatchline_get_outletnum(out.at(j)) != 0)
            return false;
    // Every pair must be allowed, because extractBox connects every pair: two cords in and three
    // out means six checks, and one refusal is enough to say no.
    for (long i = 0; i < in.count; i++)
        for (long j = 0; j < out.count; j++)
            if (!jbox_outletcanconnecttoinlet(jpatchline_get_box2(out.at(j)), jpatchline_get_box1(in.at(i)),
                                              jpatchline_get_outletnum(in.at(i)),
                                              jpatchline_get_inletnum(out.at(j))))
                return false;
    return true;
}

// Joins each source directly to each destination, then removes the box's own cords. It checks
// nothing about the box itself, so canBoxBeExtracted must have said yes first, and it opens no
// transaction; deleteSelection does both.
void PatcherComponent::extractBox(t_object *patcher, t_object *box)
{
    t_jpatchercontroller *controller = controller_of(patcher);
    if (!controller)
        return;
    CordList in, out;
    cords_of(patcher, box, true, in);
    cords_of(patcher, box, false, out);
    for (long i = 0; i < in.count; i++) {
        t_object *entering = in.at(i);
        t_object *source = jpatchline_get_box1(entering);
        const long outlet = jpatchline_get_outletnum(entering);
        // The new cord takes its colour from the entering cord, along with whether that colour was
        // inherited. Opaque black stands in if the attribute can't be read.
        t_jrgba colour{0, 0, 0, 1};
        object_attr_getjrgba(entering, sym("patchlinecolor"), &colour);
        const long inherited = object_attr_getinherited(entering, sym("patchlinecolor"));
        const std::vector<t_atom> enteringPoints = patchline_midpoint_atoms(entering);
        for (long j = 0; j < out.count; j++) {
            t_object *leaving = out.at(j);
            const std::vector<t_atom> leavingPoints = patchline_midpoint_atoms(leaving);
            t_object *destination = jpatchline_get_box2(leaving);
            const long inlet = jpatchline_get_inletnum(leaving);
            jpatchercontroller_connectobjects(controller, source, outlet, destination, inlet, nullptr);
            // The new cord is looked up by its two ends. If none is found, the pair is skipped
            // without styling and the remaining pairs go on.
            t_object *made = jpatcher_getpatchline(patcher, source, outlet, destination, inlet);
            if (!made)
                continue;
            t_atom target;
            atom_setobj(&target, made);
            jpatchercontroller_setcolorattr(controller, 1, &target, sym("patchlinecolor"), inherited, &colour);
            if (!leavingPoints.empty()) {
                // The new cord follows the old route: the entering cord's midpoints come first,
                // then the leaving cord's, in the direction from source to destination. Two points
                // of two values each, followed by one more, give six atoms.
                std::vector<t_atom> joined = enteringPoints;
                joined.insert(joined.end(), leavingPoints.begin(), leavingPoints.end());
                jpatchercontroller_setattr(controller, 1, &target, sym("midpoints"), 0, long(joined.size()),
                                           joined.data());
            } else if (!enteringPoints.empty()) {
                std::vector<t_atom> points = enteringPoints;
                jpatchercontroller_setattr(controller, 1, &target, sym("midpoints"), inherited, long(points.size()),
                                           points.data());
            }
        }
    }
    // The old cords go last, because the loops above read their ends, colour and midpoints for
    // every pair.
    if (in.count > 0)
        jpatchercontroller_removelines(controller, in.count, in.atoms);
    if (out.count > 0)
        jpatchercontroller_removelines(controller, out.count, out.atoms);
}

// ---------------------------------------------------------------- sizing handles

BoxSizingComponent *PatcherComponent::createBoxSizingComponent(BoxComponent *component, int actionMode,
                                                               int positionMode,
                                                               const BoxSizingComponent::Frame *frame)
{
    // sizingComponents owns the handle. The returned pointer is valid until
    // freeBoxSizingComponentsForBoxComponent is called for the same box component, which destroys
    // all of its handles together.
    auto &handles = sizingComponents[component];
    handles.push_back(std::make_unique<BoxSizingComponent>(component, actionMode, positionMode, frame));
    return handles.back().get();
}

void PatcherComponent::freeBoxSizingComponentsForBoxComponent(BoxComponent *component)
{
    auto it = sizingComponents.find(component);
    if (it == sizingComponents.end())
        return;
    // The handles are moved out and the entry erased before any of them is destroyed, so a lookup
    // made meanwhile finds no handles for this box rather than a half-emptied list.
    auto handles = std::move(it->second);
    sizingComponents.erase(it);
    // The handles of every selected box share one layer, and a component
    // going looks for itself among its siblings from the first: the boxes
    // of a large selection, removed newest first, each passed all the
    // others. Sought from both ends, a handle is found near where the
    // removals run.
    while (!handles.empty()) {
        if (juce::Component *layer = handles.back()->getParentComponent()) {
            const int n = layer->getNumChildComponents();
            // The two indexes close in from the ends and meet in the middle, so every child is
            // tried. With 8 children and the handle at 6, the first pass tries 7 and 0, and the
            // second finds it at 6.
            for (int lo = 0, hi = n - 1; lo <= hi; lo++, hi--) {
                const int at = layer->getChildComponent(hi) == handles.back().get()   ? hi
                               : layer->getChildComponent(lo) == handles.back().get() ? lo
                                                                                      : -1;
                if (at >= 0) {
                    layer->removeChildComponent(at);
                    break;
                }
            }
        }
        // The handle is destroyed here, after it has been detached, so its destructor has no
        // siblings left to search.
        handles.pop_back();
    }
}

std::vector<std::pair<int, int>> PatcherComponent::getBoxSizingHandles(BoxComponent *component) const
{
    // Each pair is position mode first, then action mode, the reverse of the argument order in
    // createBoxSizingComponent. A box without handles gives an empty list.
    std::vector<std::pair<int, int>> out;
    auto it = sizingComponents.find(component);
    if (it != sizingComponents.end())
        for (const auto &h : it->second)
            out.emplace_back(h->positionMode, h->actionMode);
    return out;
}

// Copies the cord's midpoints into a vector and frees the array the attribute call allocated, so
// callers own nothing to release. A cord without midpoints, or a failed read, gives an empty
// vector.
std::vector<t_atom> patchline_midpoint_atoms(t_object *line)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (object_attr_getvalueof(line, gensym("midpoints"), &ac, &av) == 0 && av) {
        out.assign(av, av + ac);
        sysmem_freeptr(av);
    }
    return out;
}
