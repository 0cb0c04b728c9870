#include "patcher/view/ViewHolderBoxComponent.h"

#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/canvas_clue.h"
#include "ui/windows/mouse_cursors.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/boxes/jboxview.h"
#include "model/patcher/jpatcher_traverse.h"

namespace
{
t_symbol *sym(const char *s)
{
    return gensym(s);
}
} // namespace

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent &c, t_object *b) : BoxComponent(c, b)
{
    reinterpret_cast<t_jbox *>(box)->growboth = 1;
    // The box itself takes clicks so that an unlocked view can select and
    // move it; the held canvas takes them while the view is locked.
    setInterceptsMouseClicks(true, true);
    if (TextfieldComponent *tf = getTextfieldComponent())
        tf->setVisible(false);
}

ViewHolderBoxComponent::~ViewHolderBoxComponent() = default;

bool ViewHolderBoxComponent::lockedDragScroll() const
{
    return jboxview_get_lockeddragscroll(box) != 0;
}

void ViewHolderBoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    if (getContainedComponent())
        return;
    // Without a patcher to show (its file is missing or not a patcher) the
    // box shows where it is and what it names.
    const int m = getMarginForScreen();
    const juce::Rectangle<int> area(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
    if (area.isEmpty())
        return;
    g.setColour(juce::Colour::fromFloatRGBA(0.85f, 0.85f, 0.85f, 1.0f));
    g.fillRect(area);
    g.setColour(juce::Colour::fromFloatRGBA(0.4f, 0.4f, 0.4f, 1.0f));
    g.drawRect(area, 1);
    t_symbol *name = object_attr_get(box, sym("name")) ? object_attr_getsym(box, sym("name")) : nullptr;
    if (name && name != sym("<none>") && *name->name) {
        g.setFont(juce::Font(12.0f * float(canvas.getZoomFactor())));
        g.drawFittedText(juce::String::fromUTF8(name->name), area.reduced(4), juce::Justification::centred,
                         3);
    }
}

void ViewHolderBoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (canvas.view && box) {
        const int m = getMarginForScreen();
        const juce::Rectangle<int> frame(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
        if (jboxview_get_viewvisibility(box) && jboxview_get_border(box)) {
            g.setColour(juce::Colours::black);
            g.drawRect(frame, 1);
        } else if (!canvas.getLocked()) {
            g.setColour(juce::Colours::lightblue);
            g.drawRect(frame, 1);
        }
    }
    BoxComponent::paintOverChildren(g, transform);
}

bool ViewHolderBoxComponent::hitTest(int x, int y)
{
    juce::Component *child = getContainedComponent();
    // Which of the two takes the press is decided here, before the toolkit
    // looks at the children: the held canvas only in a locked view, and
    // not while Command-Shift asks the box to drag the content.
    auto childTakes = [child](bool on) {
        if (child)
            child->setInterceptsMouseClicks(on, on);
    };
    if (!canvas.getLocked()) {
        childTakes(false);
        return BoxComponent::hitTest(x, y);
    }
    const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiers();
    if (mods.isShiftDown() && mods.isCommandDown() && lockedDragScroll()) {
        childTakes(false);
        return juce::Component::hitTest(x, y);
    }
    childTakes(true);
    if (jboxview_get_clickthrough(box) && child) {
        t_object *held = jboxview_find_containedview(box, canvas.view);
        PatcherComponent *inner = nullptr;
        if (held)
            object_method(held, sym("patchercomponent"), &inner);
        if (inner) {
            const juce::Point<int> at = inner->getLocalPoint(this, juce::Point<int>(x, y));
            double cx = 0, cy = 0;
            inner->contentToCanvas(inner->getViewport()->juce::Viewport::getViewPosition() + at, cx, cy);
            long kind = 0, index = 0;
            t_object *hit = nullptr;
            if (jpatcher_hittest(inner->patcher, held, &kind, &hit, &index, cx, cy) == 0 && kind == 0)
                return false;
        }
    }
    return BoxComponent::hitTest(x, y);
}

namespace
{

void holder_setcursor(t_object *view, t_object *box, long type)
{
    PatcherComponent *canvas = view ? patcherview_get_canvas(view) : nullptr;
    if (BoxComponent *c = canvas ? canvas->getBoxComponent(box) : nullptr)
        c->setMouseCursor(juce::MouseCursor(kiv::standardCursorForType(type)));
}

void holder_clue(const char *title, const char *text)
{
    canvasclue_write(juce::String::fromUTF8(title), juce::String::fromUTF8(text));
}

} // namespace

void viewholder_fill_seams()
{
    static const t_jboxview_feedback k_feedback = {holder_setcursor, holder_clue};
    jboxview_feedback_set(&k_feedback);
}
