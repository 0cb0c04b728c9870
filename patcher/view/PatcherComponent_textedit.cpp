// Which box of a window's canvases has its text edited: only one at a time.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/TextfieldComponent.h"

#include "kernel/object/sched_seams.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"

#include <algorithm>
#include <cmath>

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
    if (safe)
        fitEditBoxToText(*safe);
}

void PatcherComponent::fitEditBoxToText(BoxComponent &component)
{
    TextfieldComponent *field = component.getTextfieldComponent();
    TextfieldTextEditor *editor = field ? field->getEditor() : nullptr;
    t_object *box = component.getObject();
    if (!editor || !box || !view)
        return;
    // The widest line, and at least a letter. The height follows the lines
    // through the box's own layout (the editor keeps one line's height in a
    // taller box, so it cannot tell what the box lacks).
    const juce::Font font = editor->getFont();
    float widest = font.getStringWidthFloat("M");
    juce::StringArray lines;
    lines.addLines(editor->getText());
    for (const juce::String &line : lines)
        widest = std::max(widest, font.getStringWidthFloat(line));
    // The editor's indents and border on both sides, and a pixel more so that
    // a line that fits does not wrap.
    const float needWidth = std::ceil(widest) + 2.0f * float(editor->getLeftIndent()) +
                            float(editor->getBorder().getLeftAndRight()) + 2.0f;
    const float grow = needWidth - float(editor->getWidth());
    if (grow <= 0.5f)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(box, view, &r) != 0)
        return;
    const double zoom = getZoomFactor() > 0 ? getZoomFactor() : 1.0;
    r.width += std::ceil(double(grow) / zoom);
    jbox_set_rect_for_view(box, view, &r);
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
