/*
 * Shows a find bar and turns what the user does in it into messages to a master object, which does
 * the searching; without a master the bar sends nothing. Typing, Return, Escape and the buttons go
 * through send() as messages without arguments, while a click on a result label also carries a
 * screen position. The other way round, the setters put the search text, the result texts and the
 * enabled state into the bar. Widths depend on the texts, so resized() measures the links before
 * it shares out the rest, and runs again whenever a result text changes.
 */
#include "patcher/frame/FindComponent.h"

#include "kiv_dispatch.h"
#include "patcher/frame/frame_seams.h"
#include "ui/windows/KivLookAndFeel.h"

// ---------------------------------------------------------------- labels

FindComponentLabel::FindComponentLabel(FindComponent &owner, const juce::String &name)
    : juce::Label(name), owner_(owner)
{
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &)
{
    owner_.labelClicked(*this);
}

// The margin grows with the height, so the height has to be set first: a text 60 wide in a label
// 20 high gives 60 + 20 + 6 = 86.
void FindComponentLabel::changeWidthToFitText()
{
    setSize(getFont().getStringWidth(getText()) + getHeight() + 6, getHeight());
}

// ---------------------------------------------------------------- the bar

namespace
{
juce::Colour searchColour(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}
} // namespace

FindComponent::FindComponent(bool selectAllVisible)
    : field_(true), selectAll_(kivframe::tr("Select All"), juce::URL()),
      prev_(kivframe::tr("Prev"), juce::URL()), next_(kivframe::tr("Next"), juce::URL()),
      done_(kivframe::tr("Done")), result1_(*this, kivframe::tr("TopResults")),
      result2_(*this, kivframe::tr("SubpatcherResults")), selectAllVisible_(selectAllVisible)
{
    const juce::Colour back = searchColour("toolbar_searchbar_background", juce::Colours::white);
    const juce::Colour text = searchColour("toolbar_searchbar_text", juce::Colours::black);
    field_.setBackgroundColour(back);
    field_.setTextColour(text);
    field_.setHighlightBackgroundColour(searchColour("toolbar_searchbar_hilite", juce::Colours::lightblue));
    field_.setEmptyTextColour(searchColour("toolbar_searchbar_emptytext", juce::Colours::grey));
    field_.setMagnifyingGlassColour(text);
    field_.setHasClearButton(true);
    field_.setHasMagnifyingGlass(false);
    field_.setMargins(5, 1);
    field_.addClearableTextEditorListener(this);
    addAndMakeVisible(field_);

    // These links carry an empty URL, so a click opens no page and only reaches buttonClicked.
    for (juce::HyperlinkButton *b : {&selectAll_, &prev_, &next_}) {
        b->setColour(juce::HyperlinkButton::textColourId, text);
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    // Has to follow addAndMakeVisible, which would show the link again.
    selectAll_.setVisible(selectAllVisible);
    done_.addListener(this);
    addAndMakeVisible(done_);

    const juce::Colour post = kivframe::interfaceColour("kivwindow_posttext", juce::Colours::black);
    juce::Font plain = kivframe::systemFont(14.0f);
    result1_.setFont(plain);
    juce::Font underlined = plain;
    underlined.setUnderline(true);
    result2_.setFont(underlined);
    for (FindComponentLabel *l : {&result1_, &result2_}) {
        l->setColour(juce::Label::textColourId, post);
        addAndMakeVisible(*l);
    }
    // The result labels reach to the bar's right end, over the close
    // button: the button lies above them so that a click on it closes the
    // bar rather than opening the results.
    done_.toFront(false);
    // Comes last because the change of height from 0 to 26 calls resized(), which lays out the
    // children prepared above. The width stays 0 until the bar's user sets it.
    setBounds(0, 0, 0, 26);
}

FindComponent::~FindComponent()
{
    field_.removeClearableTextEditorListener(this);
}

// No new layout is needed: resized() counts this link's width whether it is visible or not, so the
// other links keep their places.
void FindComponent::setSelectAllVisible(bool visible)
{
    selectAllVisible_ = visible;
    selectAll_.setVisible(visible);
}

// Selects the old text so that the next key typed replaces it. Passing false does nothing.
void FindComponent::activateFind(bool activate)
{
    if (!activate)
        return;
    field_.getEditor().selectAll();
    field_.getEditor().grabKeyboardFocus();
}

juce::String FindComponent::getFindText() const
{
    // getEditor() isn't a const method, hence the cast; the text is only read.
    return const_cast<ClearableTextEditor &>(field_).getEditor().getText();
}

// The false suppresses the change notification, so a text set by the program doesn't send
// "findtextchanged" as typing does.
void FindComponent::setFindText(const juce::String &text)
{
    field_.getEditor().setText(text, false);
}

void FindComponent::setFindResult1Text(const juce::String &text)
{
    result1_.setText(text, juce::dontSendNotification);
    // The label's new width also moves its neighbour, since the first result ends where the second
    // begins.
    resized();
}

void FindComponent::setFindResult2Text(const juce::String &text)
{
    result2_.setText(text, juce::dontSendNotification);
    resized();
}

// The text field and the Done button stay usable, so the user can still change the search or close
// the bar.
void FindComponent::setFindEnablement(bool enabled)
{
    for (juce::HyperlinkButton *b : {&selectAll_, &next_, &prev_})
        b->setEnabled(enabled);
}

void FindComponent::send(const char *message)
{
    // Typed, so that a master whose method takes its arguments as atoms
    // hears the message as well as one that takes none.
    if (master_)
        object_method_typed(master_, gensym(message), 0, nullptr, nullptr);
}

void FindComponent::labelClicked(FindComponentLabel &label)
{
    if (!master_)
        return;
    t_symbol *name = gensym(&label == &result1_ ? "findresults1clicked" : "findresults2clicked");
    // The master takes the two numbers as they are, not as atoms.
    using results_method = void (*)(t_object *, double, double);
    // A master without this method is passed over. The cast must match the method's real
    // signature: the integer coordinates become doubles only because results_method says so.
    if (method m = zgetfn(master_, name)) {
        // Gives the label's lower left corner on the screen: a label at (300, 100) and 20 high
        // sends 300 and 120.
        const juce::Rectangle<int> r = label.getScreenBounds();
        reinterpret_cast<results_method>(reinterpret_cast<void (*)(void)>(m))(master_, r.getX(),
                                                                              r.getBottom());
    }
}

void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    send("finddoneclicked");
}

void FindComponent::textEditorFocusLost(juce::TextEditor &) {}

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    send("findreturnkeypressed");
}

void FindComponent::textEditorTextChanged(juce::TextEditor &)
{
    send("findtextchanged");
}

void FindComponent::buttonClicked(juce::Button *b)
{
    if (b == &done_)
        send("finddoneclicked");
    else if (b == &selectAll_)
        send("findselectallclicked");
    else if (b == &next_)
        send("findnextclicked");
    else if (b == &prev_)
        send("findprevclicked");
}

// The field reports through its own listener interface; this and the next three methods hand its
// events to the plain text editor callbacks, so each message is sent from one place.
void FindComponent::textChanged(ClearableTextEditor &e)
{
    textEditorTextChanged(e.getEditor());
}

void FindComponent::returnKeyPressed(ClearableTextEditor &e)
{
    textEditorReturnKeyPressed(e.getEditor());
}

void FindComponent::escapeKeyPressed(ClearableTextEditor &e)
{
    textEditorEscapeKeyPressed(e.getEditor());
}

void FindComponent::focusLost(ClearableTextEditor &e)
{
    textEditorFocusLost(e.getEditor());
}

// The limits meet without a jump, as 300 / 3 is 100 and 752 / 3 is 250 in whole numbers. A narrow
// bar can make the free space negative, and the field is then still 100 wide.
int FindComponent::searchFieldWidth(int freeSpace)
{
    if (freeSpace > 752)
        return 250;
    if (freeSpace >= 300)
        return freeSpace / 3;
    return 100;
}

void FindComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const juce::Font bold = kivframe::systemFont(14.0f).boldened();
    // The font is set before the width is fitted, as the width is measured from it; the false
    // keeps the font at its own size instead of scaling it to the button's height.
    for (juce::HyperlinkButton *b : {&selectAll_, &prev_, &next_}) {
        b->setFont(bold, false, juce::Justification::centredLeft);
        b->setSize(b->getWidth(), h - 6);
        b->changeWidthToFitText();
    }
    done_.setSize(13, 13);
    // For a bar 800 wide with links of 70, 40 and 40, this is 800 - 150 - 13 - 40 = 597, so the
    // field gets 199. The links then start at 209, 284 and 329, each 5 pixels after the one
    // before.
    const int freeSpace =
        w - selectAll_.getWidth() - next_.getWidth() - prev_.getWidth() - done_.getWidth() - 40;
    const int fieldW = searchFieldWidth(freeSpace);
    for (FindComponentLabel *l : {&result1_, &result2_}) {
        l->setSize(l->getWidth(), h - 6);
        l->changeWidthToFitText();
    }
    done_.setTopLeftPosition(w - 5 - done_.getWidth(), (h - done_.getHeight()) / 2);
    field_.setBounds(5, 3, fieldW, h - 6);
    selectAll_.setTopLeftPosition(fieldW + 10, 3);
    prev_.setTopLeftPosition(fieldW + selectAll_.getWidth() + 15, 3);
    next_.setTopLeftPosition(fieldW + selectAll_.getWidth() + prev_.getWidth() + 20, 3);
    // The results are placed from the right end, the second first, because the first is put
    // directly to its left.
    result2_.setTopLeftPosition(w - 5 - result2_.getWidth(), 2);
    result1_.setTopLeftPosition(result2_.getX() - result1_.getWidth(), 2);
}

// Under any other look and feel the bar paints no background of its own. Outside a top-level
// window it is drawn as inactive.
void FindComponent::paint(juce::Graphics &g)
{
    if (!dynamic_cast<KivLookAndFeel *>(&getLookAndFeel()))
        return;
    g.reduceClipRegion(getLocalBounds());
    auto *top = findParentComponentOfClass<juce::TopLevelWindow>();
    KivLookAndFeel::paintBarBackground(g, getWidth(), getHeight(), top && top->isActiveWindow());
}
