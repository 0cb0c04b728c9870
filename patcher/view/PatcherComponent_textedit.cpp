// Which box of a window's canvases has its text edited: only one at a time.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kernel/object/sched_seams.h"

#include "kiv_jnewobj.h"

#include <algorithm>

void PatcherComponent::setCurrentEditBox(BoxComponent *component)
{
    PatcherComponent *top = getTopLevelPatcherComponent();
    if (top && top->editCanvas && top->editCanvas.getComponent() != this)
        top->editCanvas->setCurrentEditBox(nullptr);
    if (editBox && editBox != component) {
        editBox->invalidateFrame();
        editBox->repaint();
    }
    editBox = component;
    if (top)
        top->editCanvas = component ? this : nullptr;
    if (view)
        if (t_object *attr = static_cast<t_object *>(object_attr_get(view, gensym("editbox"))))
            object_notify(view, gensym("attr_modified"), attr);
}

void PatcherComponent::beginEditBox(t_object *box, const char *text)
{
    // The message debugger's nested loop holds the program: no edit starts.
    if (schedseam_intraceloop())
        return;
    BoxComponent *component = boxComponentFromBox(box);
    if (!component)
        return;
    groupIndividualSelection = nullptr;
    selectedBoxes.deselectAll();
    selectedLines.deselectAll();
    juce::Component::SafePointer<BoxComponent> safe(component);
    if (!component->beginEdit(nullptr) || !safe)
        return;
    if (text)
        safe->insertText(text);
}

void PatcherComponent::setEditBoxHighlightedRegion(long start, long end)
{
    if (editBox)
        editBox->setTextHighlightedRegion(start, end < 0 ? -1 : std::max(0L, end - start));
}

void PatcherComponent::setEditBoxCaretPosition(long position)
{
    if (editBox)
        editBox->setTextCaretPosition(position);
}

BoxComponent *PatcherComponent::endEditBox(BoxComponent *which)
{
    BoxComponent *ending = which ? which : editBox;
    if (!ending)
        return nullptr;
    juce::Component::SafePointer<PatcherComponent> self(this);
    t_dictionary *moniker = jpatcher_monikerforobject(patcher, ending->box);
    ending->endEdit();
    BoxComponent *now = nullptr;
    if (moniker) {
        if (self)
            if (t_object *box = jpatcher_objectformoniker(patcher, reinterpret_cast<t_object *>(moniker)))
                now = boxComponentFromBox(box);
        object_free(moniker);
    }
    return now;
}
