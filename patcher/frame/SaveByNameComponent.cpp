#include "patcher/frame/SaveByNameComponent.h"

#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/frame_seams.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool owner_understands(t_object *owner, const char *message)
{
    return owner && kivframe::understands(owner, sym(message));
}

t_symbol *owner_symbol(t_object *owner, const char *message)
{
    if (!owner_understands(owner, message))
        return nullptr;
    return static_cast<t_symbol *>(object_method(owner, sym(message)));
}

} // namespace

SaveByNameComponent::SaveByNameComponent(PatcherFrameComponent &f)
    : frame(f), editor(true), link(kivframe::tr("View in Browser"))
{
    setInterceptsMouseClicks(true, true);
    editor.setHasMagnifyingGlass(false);
    editor.setHasClearButton(true);
    editor.addClearableTextEditorListener(this);
    addChildComponent(editor);
    link.setFont(kivframe::systemFont(14).boldened(), false, juce::Justification::centredLeft);
    link.setColour(juce::HyperlinkButton::textColourId,
                   kivframe::interfaceColour("favicolor", juce::Colour(0xff3378d9)));
    link.addListener(this);
    addChildComponent(link);
    // The pointer over a child is over the overlay.
    editor.addMouseListener(this, true);
    link.addMouseListener(this, false);
}

SaveByNameComponent::~SaveByNameComponent()
{
    stopTimer();
    if (listening)
        frame.removeComponentListener(this);
    editor.removeClearableTextEditorListener(this);
    link.removeListener(this);
    if (t_object *o = owner) {
        owner = nullptr;
        if (owner_understands(o, "cleanup"))
            object_method(o, sym("cleanup"));
    }
}

void SaveByNameComponent::activate(t_object *o)
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    if (owner && owner != o && owner_understands(owner, "cleanup")) {
        // A previous owner still waiting for its fade is done with.
        t_object *previous = owner;
        owner = nullptr;
        object_method(previous, sym("cleanup"));
    }
    owner = o;
    count = 1;
    if (owner_understands(owner, "getcount"))
        object_method(owner, sym("getcount"), &count);
    setAlpha(1.0f);
    if (getParentComponent() != &frame)
        frame.addChildComponent(this);
    setVisible(true);
    toFront(false);
    editor.setBackgroundColour(
        kivframe::interfaceColour("toolbar_searchbar_background", juce::Colours::white));
    editor.setTextColour(kivframe::interfaceColour("toolbar_searchbar_text", juce::Colours::black));
    editor.setHighlightBackgroundColour(
        kivframe::interfaceColour("toolbar_searchbar_hilite", juce::Colours::lightblue));
    t_symbol *text = nullptr;
    if (owner_understands(owner, "gettext"))
        object_method(owner, sym("gettext"), &text);
    editor.getEditor().setText(juce::String::fromUTF8(text ? text->name : ""), false);
    editor.setVisible(true);
    link.setVisible(false);
    done = returned = cancelled = expired = failed = false;
    layout();
    editor.getEditor().selectAll();
    claimFocus(40);
    if (!listening) {
        frame.addComponentListener(this);
        listening = true;
    }
    repaint();
}

// Chosen from a menu, the window has the keys back only once the menu has
// gone, and then gives them to what held them before without telling the
// editor that it lost them: for a while the editor asks for them again
// whenever it finds them elsewhere. A click elsewhere cancels the overlay
// (the editor hears of that loss), which ends the asking.
void SaveByNameComponent::claimFocus(int tries)
{
    juce::TextEditor &text = editor.getEditor();
    if (done || !editor.isVisible())
        return;
    if (isShowing() && !text.hasKeyboardFocus(true))
        text.grabKeyboardFocus();
    if (tries <= 0)
        return;
    juce::Component::SafePointer<SaveByNameComponent> self(this);
    juce::Timer::callAfterDelay(50, [self, tries] {
        if (self)
            self->claimFocus(tries - 1);
    });
}

t_symbol *SaveByNameComponent::typedName()
{
    return sym(editor.getEditor().getText().toRawUTF8());
}

void SaveByNameComponent::returnPressed()
{
    if (done)
        return;
    if (owner_understands(owner, "savebynamereturnkey"))
        object_method(owner, sym("savebynamereturnkey"), typedName());
    returned = true;
    dismiss();
}

void SaveByNameComponent::editorFocusLost()
{
    if (owner_understands(owner, "savebynamefocuslost"))
        object_method(owner, sym("savebynamefocuslost"), typedName());
    if (returned || cancelled || done)
        return;
    cancelled = true;
    dismiss();
}

void SaveByNameComponent::dismiss()
{
    if (listening) {
        frame.removeComponentListener(this);
        listening = false;
    }
    editor.setVisible(false);
    startTimer(getDisplayMilliseconds());
    done = true;
    // An owner that can tell says whether the save took place; only a saved
    // snippet has a page in the browser.
    failed = returned && owner_understands(owner, "savebynamesaved") &&
             object_method(owner, sym("savebynamesaved")) == nullptr;
    if (count >= 2 && !cancelled && !failed) {
        link.setVisible(true);
        resized();
    }
    repaint();
    if (owner_understands(owner, "disappeartime"))
        object_method(owner, sym("disappeartime"), reinterpret_cast<void *>(juce::Time::currentTimeMillis()));
}

void SaveByNameComponent::timerCallback()
{
    displayTimeOver();
}

void SaveByNameComponent::displayTimeOver()
{
    stopTimer();
    if (!hovered)
        fade();
    else
        expired = true;
}

void SaveByNameComponent::setHovered(bool on)
{
    hovered = on;
    if (!on && expired && done) {
        expired = false;
        fade();
    }
}

void SaveByNameComponent::mouseExit(const juce::MouseEvent &e)
{
    // Leaving a child for the overlay itself is no leaving.
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    if (!getLocalBounds().contains(p))
        setHovered(false);
}

void SaveByNameComponent::fade()
{
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, 400);
    else
        setVisible(false);
    if (t_object *o = owner) {
        owner = nullptr;
        if (owner_understands(o, "cleanup"))
            object_method(o, sym("cleanup"));
    }
}

void SaveByNameComponent::buttonClicked(juce::Button *)
{
    if (owner_understands(owner, "editclicked"))
        object_method(owner, sym("editclicked"));
    fade();
}

juce::String SaveByNameComponent::getPhaseText() const
{
    if (!done) {
        t_symbol *s = owner_symbol(owner, "savebynamedescriptionstring");
        return juce::String::fromUTF8(s ? s->name : "");
    }
    if (cancelled)
        return kivframe::tr("Save cancelled");
    t_symbol *s = owner_symbol(owner, "savebynamesuccessstring");
    return juce::String::fromUTF8(s ? s->name : "");
}

void SaveByNameComponent::layout()
{
    t_symbol *cmd = nullptr;
    if (owner_understands(owner, "getcmd"))
        object_method(owner, sym("getcmd"), &cmd);
    // A command without a button of its own (the menu's line) shows the
    // overlay beside the toolbar's button that saves the same way, else at
    // the bottom toolbar's left end.
    PatcherToolbarItemComponent *item = frame.getToolbarItemForCommand(cmd);
    if (!item || !item->isShowing())
        item = frame.getToolbarItemForCommand(sym("savesnippet"));
    if (!item || !item->isShowing()) {
        const int height = 28;
        setBounds(0, frame.getHeight() - height, std::min(k_width, frame.getWidth()), height);
        resized();
        return;
    }
    const juce::Rectangle<int> r = frame.getLocalArea(item, item->getLocalBounds());
    int x = r.getRight();
    if (x + k_width > frame.getWidth())
        x = frame.getWidth() - k_width;
    setBounds(x, frame.getHeight() - r.getHeight(), k_width, r.getHeight());
    resized();
}

void SaveByNameComponent::resized()
{
    const int left = getWidth() / 3;
    const int width = getWidth() - left - 18, height = getHeight() - 12;
    if (editor.isVisible())
        editor.setBounds(left, 6, width, height);
    if (link.isVisible())
        link.setBounds(left + 50, 6, width - 50, height);
}

void SaveByNameComponent::paint(juce::Graphics &g)
{
    g.fillAll(kivframe::interfaceColour("toolbar_overlay_background", juce::Colour(0xffe0e2e5)));
    g.setColour(kivframe::interfaceColour("kivwindow_posttext", juce::Colours::black));
    g.setFont(kivframe::systemFont(14));
    // A failure's words take the room the link would have had.
    const int width = failed ? getWidth() - k_textMargin * 2 : 100;
    g.drawText(getPhaseText(), k_textMargin, 0, width, getHeight(), juce::Justification::centredLeft, true);
}
