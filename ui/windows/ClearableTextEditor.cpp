/*
 * Lays out, paints and wires a text field around an embedded editor, and looks up one interface
 * colour by name for other windows. Editor events and clear button clicks end in tell, which
 * passes them to the registered listeners; a text change refreshes the button's visibility first.
 * Setters that change the layout call resized themselves, since the component's own size stays the
 * same.
 */
#include "ui/windows/ClearableTextEditor.h"

#include "ui/windows/jcolor_juce.h"

#include "graphics/jgraphics_juce.h"

#include <algorithm>

namespace
{
const int k_glass = 18;
const int k_clear = 18;
} // namespace

// Leaves the colour untouched when either pointer is null, so a caller can preset a default.
void jcolor_getjucecolor(t_symbol *name, juce::Colour *colour)
{
    if (name && colour)
        jcolor_getjucecolors(name, colour, nullptr);
}

void ClearableTextEditor::ClearButton::paintButton(juce::Graphics &g, bool over, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const float d = juce::jmin(r.getWidth(), r.getHeight());
    const auto circle = juce::Rectangle<float>(d, d).withCentre(r.getCentre());
    g.setColour(colour.withAlpha(down ? 1.0f : over ? 0.85f : 0.6f));
    g.fillEllipse(circle);
    g.setColour(juce::Colours::white);
    const auto cross = circle.reduced(d * 0.3f);
    g.drawLine({cross.getTopLeft(), cross.getBottomRight()}, 1.5f);
    g.drawLine({cross.getTopRight(), cross.getBottomLeft()}, 1.5f);
}

ClearableTextEditor::ClearableTextEditor(bool hasClearButton) : hasClear_(hasClearButton)
{
    editor_.addListener(this);
    editor_.setMultiLine(false);
    editor_.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor_.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor_.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // Dark text on the field's own (light) background until told otherwise.
    setTextColour(juce::Colours::black);
    addAndMakeVisible(editor_);
    addChildComponent(clear_);
    clear_.setWantsKeyboardFocus(false);
    // One click reaches listeners twice: textChanged from clear(), then clearButtonClicked, both
    // with the text already empty.
    clear_.onClick = [this] {
        clear();
        tell([this](ClearableTextEditorListener &l) { l.clearButtonClicked(*this); });
    };
}

ClearableTextEditor::~ClearableTextEditor()
{
    editor_.removeListener(this);
}

// Null and already registered listeners are ignored, so one removal is enough. The pointers are
// not owned: a listener must remove itself before it dies.
void ClearableTextEditor::addClearableTextEditorListener(ClearableTextEditorListener *l)
{
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

void ClearableTextEditor::removeClearableTextEditorListener(ClearableTextEditorListener *l)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// Walks a copy so that callbacks may add or remove listeners. One removed by an earlier callback
// is skipped, and one added meanwhile waits for the next event.
template <class F> void ClearableTextEditor::tell(F f)
{
    const std::vector<ClearableTextEditorListener *> now = listeners_;
    for (ClearableTextEditorListener *l : now)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            f(*l);
}

void ClearableTextEditor::setMargins(int left, int top)
{
    marginLeft_ = left;
    marginTop_ = top;
    resized();
}

// The hint takes the text colour of this moment at half opacity. Call setTextColour before this
// and setEmptyTextColour after it, as this replaces the hint's colour.
void ClearableTextEditor::setEmptyText(const juce::String &text)
{
    editor_.setTextToShowWhenEmpty(text, editor_.findColour(juce::TextEditor::textColourId).withAlpha(0.5f));
}

void ClearableTextEditor::setTextColour(juce::Colour c)
{
    editor_.setColour(juce::TextEditor::textColourId, c);
    // Setting the colour id affects only text inserted later; this recolours what is already
    // there.
    editor_.applyColourToAllText(c);
}

void ClearableTextEditor::setEmptyTextColour(juce::Colour c)
{
    editor_.setTextToShowWhenEmpty(editor_.getTextToShowWhenEmpty(), c);
}

void ClearableTextEditor::setHighlightBackgroundColour(juce::Colour c)
{
    editor_.setColour(juce::TextEditor::highlightColourId, c);
}

void ClearableTextEditor::setBackgroundColour(juce::Colour c)
{
    background_ = c;
    repaint();
}

void ClearableTextEditor::setMagnifyingGlassColour(juce::Colour c)
{
    glassColour_ = c;
    clear_.colour = c;
    repaint();
}

void ClearableTextEditor::setHasClearButton(bool on)
{
    hasClear_ = on;
    updateClearButton();
    resized();
}

void ClearableTextEditor::setHasMagnifyingGlass(bool on)
{
    hasGlass_ = on;
    resized();
    repaint();
}

// The editor's own clear() sends no change message, so the button and the listeners are updated
// here.
void ClearableTextEditor::clear()
{
    editor_.clear();
    updateClearButton();
    tell([this](ClearableTextEditorListener &l) { l.textChanged(*this); });
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    g.fillAll(background_);
    if (!hasGlass_)
        return;
    // A lens and its handle.
    const float h = static_cast<float>(getHeight());
    // At height 20, d is 10 and y is 4; the handle ends 13 right of the margin, inside the 18 that
    // resized keeps free.
    const float d = juce::jmin(10.0f, h - 6.0f);
    const float x = static_cast<float>(marginLeft_) + 3.0f, y = (h - d) / 2.0f - 1.0f;
    g.setColour(glassColour_);
    g.drawEllipse(x, y, d * 0.8f, d * 0.8f, 1.5f);
    g.drawLine(x + d * 0.7f, y + d * 0.7f, x + d, y + d, 1.8f);
}

// Cuts strips off in order and gives the editor the rest: width 200 with left margin 4, glass and
// button leaves 200 - 4 - 18 - 18 = 160. The button's strip depends on hasClear_, not on its
// visibility, so the text area keeps its width as the button comes and goes.
void ClearableTextEditor::resized()
{
    auto r = getLocalBounds();
    r.removeFromLeft(marginLeft_);
    r.removeFromTop(marginTop_);
    if (hasGlass_)
        r.removeFromLeft(k_glass);
    if (hasClear_)
        clear_.setBounds(r.removeFromRight(k_clear).reduced(1));
    editor_.setBounds(r);
}

void ClearableTextEditor::updateClearButton()
{
    clear_.setVisible(hasClear_ && editor_.getTotalNumChars() > 0);
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    updateClearButton();
    tell([this](ClearableTextEditorListener &l) { l.textChanged(*this); });
}

void ClearableTextEditor::textEditorReturnKeyPressed(juce::TextEditor &)
{
    tell([this](ClearableTextEditorListener &l) { l.returnKeyPressed(*this); });
}

void ClearableTextEditor::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    tell([this](ClearableTextEditorListener &l) { l.escapeKeyPressed(*this); });
}

void ClearableTextEditor::textEditorFocusLost(juce::TextEditor &)
{
    tell([this](ClearableTextEditorListener &l) { l.focusLost(*this); });
}
