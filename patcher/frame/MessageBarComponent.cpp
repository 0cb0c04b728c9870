/*
 * Draws a message strip and turns mouse and button events into calls on its listeners.
 * setMessage() decides from the message and the stored preference whether there is anything to
 * show, builds or drops the link and the check box, and returns the answer to its caller, which
 * does the showing and hiding. The width is set from outside; heightFor() tells which height the
 * text needs at that width, and paint() wraps the text by the same measure, messageLines().
 * pressed_ and over_ carry the clear button from press to release. The check box writes the
 * preference that a later setMessage() with the same key reads.
 */
#include "patcher/frame/MessageBarComponent.h"

#include "kiv_dictionary.h"
#include "kiv_post.h"
#include "kiv_smallstores.h"
#include "patcher/frame/frame_seams.h"
#include "kernel/platform/opener.h"
#include "ui/dataview/CheckBoxToggleButton.h"

#include <algorithm>
#include <string>

// ---------------------------------------------------------------- link button

KivHyperlinkButton::KivHyperlinkButton(const juce::String &text, const juce::URL &url)
    : juce::HyperlinkButton(text, url.toString(false).isEmpty() ? juce::URL(text) : url)
{
}

bool KivHyperlinkButton::mayOpen(const juce::URL &url)
{
    // A document's message chooses the link: only web pages open, never a
    // file or a program's own scheme.
    return url.getScheme().startsWithIgnoreCase("http");
}

void KivHyperlinkButton::clicked()
{
    // The toolkit's own click would hand the address to a shell: the
    // platform's opener takes it as one argument, if it is well formed.
    if (!mayOpen(getURL()))
        return;
    std::string why;
    if (opener_open(getURL().toString(true).toRawUTF8(), &why) != 0)
        error("the link could not be opened: %s", why.c_str());
}

// ---------------------------------------------------------------- the bar

namespace
{
constexpr int k_clearSide = 12;
} // namespace

MessageBarComponent::MessageBarComponent() : font_(kivframe::systemFont(14.0f))
{
    setBounds(0, 0, 0, 0);
    setSize(0, 26);
}

MessageBarComponent::~MessageBarComponent()
{
    removeHyperLink();
}

void MessageBarComponent::addListener(MessageBarComponentListener *l)
{
    listeners_.push_back(l);
}

void MessageBarComponent::removeListener(MessageBarComponentListener *l)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it != listeners_.end())
        listeners_.erase(it);
}

template <class F> void MessageBarComponent::tell(F f)
{
    // The calls go over a copy, because a callback may add or remove listeners and that would
    // upset iterators into listeners_ itself. One added during the round is first called in the
    // next.
    const std::vector<MessageBarComponentListener *> now = listeners_;
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (std::find(listeners_.begin(), listeners_.end(), *it) != listeners_.end())
            f(*it);
}

bool MessageBarComponent::setMessage(const juce::String &prefix, const juce::String &message,
                                     const juce::String &linkText, const juce::String &linkURL,
                                     t_symbol *preferenceKey, juce::String &checkBoxText)
{
    prefix_ = prefix;
    message_ = message;
    // Suppressed only if the lookup succeeds (returns 0) and the stored number is not 0: with no
    // key, no dictionary or no entry the message is shown.
    t_atom_long stored = 0;
    const bool suppressed = preferenceKey && simpleprefs_dictionary() &&
                            dictionary_getlong(simpleprefs_dictionary(), preferenceKey, &stored) == 0 &&
                            stored != 0;
    if (message.isNotEmpty() && !suppressed) {
        setDontShowAgain(preferenceKey, checkBoxText);
        if (linkText.isNotEmpty() || linkURL.isNotEmpty())
            addHyperLink(linkText, linkURL);
        repaint();
        return false;
    }
    removeHyperLink();
    key_ = nullptr;
    checkBox_.reset();
    repaint();
    return true;
}

void MessageBarComponent::setDontShowAgain(t_symbol *key, juce::String &label)
{
    // The key changes even when the box exists already, so buttonClicked() writes under the key of
    // the message now shown. A null key removes the box.
    key_ = key;
    if (!key) {
        checkBox_.reset();
        return;
    }
    if (checkBox_)
        return;
    checkBox_ =
        std::make_unique<CheckBoxToggleButton>(label.isNotEmpty() ? label : kivframe::tr("Don't show again"));
    addAndMakeVisible(*checkBox_);
    checkBox_->font = font_;
    checkBox_->textColourName = "inspector_disabled_text";
    checkBox_->addListener(this);
    resized();
}

void MessageBarComponent::addHyperLink(const juce::String &text, const juce::String &url)
{
    removeHyperLink();
    url_ = std::make_unique<juce::URL>(url);
    link_ = std::make_unique<KivHyperlinkButton>(text, *url_);
    addAndMakeVisible(*link_);
    link_->addListener(this);
    resized();
}

void MessageBarComponent::removeHyperLink()
{
    link_.reset();
    url_.reset();
}

int MessageBarComponent::prefixWidth() const
{
    return font_.getStringWidth(prefix_) + font_.getStringWidth(":");
}

namespace
{
constexpr int k_barHeight = 26;
constexpr int k_maxLines = 3;
} // namespace

// Wraps the message into the room between the text's start and the clear button, with the same two
// distances paint() uses, and divides the height of the result by the height of a line. With a
// width of 400 and a prefixWidth() of 60 the room is 400 - 76 - 22 = 302; a text block 42 high in
// a font 14 high gives 3 lines. No room or no message counts as one line, so heightFor() never
// falls under k_barHeight.
int MessageBarComponent::messageLines(int width) const
{
    const int room = width - (prefixWidth() + 16) - 22;
    if (room <= 0 || message_.isEmpty())
        return 1;
    juce::GlyphArrangement words;
    words.addJustifiedText(font_, message_, 0.0f, 0.0f, float(room), juce::Justification::left);
    const juce::Rectangle<float> all = words.getBoundingBox(0, -1, true);
    const int lines = juce::roundToInt(all.getHeight() / font_.getHeight());
    return juce::jlimit(1, k_maxLines, lines);
}

int MessageBarComponent::heightFor(int width) const
{
    return k_barHeight + (messageLines(width) - 1) * juce::roundToInt(font_.getHeight());
}

// The width of prefix, colon and message, at most the bar's width less 36; resized() places the
// link 30 pixels after it.
int MessageBarComponent::hyperLinkWidth() const
{
    int w = font_.getStringWidth(message_);
    if (prefix_.isNotEmpty())
        w += font_.getStringWidth(prefix_) + font_.getStringWidth(":");
    return std::min(getWidth() - 36, w);
}

void MessageBarComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(255, 242, 182), 0.0f, 0.0f,
                                           juce::Colour(250, 231, 147), 0.0f, static_cast<float>(h), false));
    g.fillAll();
    g.setColour(juce::Colours::black);
    if (prefix_.isNotEmpty()) {
        juce::Font underlined = font_;
        underlined.setUnderline(true);
        g.setFont(underlined);
        g.drawText(prefix_, 10, 0, w - h, h, juce::Justification::centredLeft, true);
        g.setFont(font_);
        g.drawText(":", 10 + underlined.getStringWidth(prefix_), 0, 100, h, juce::Justification::centredLeft,
                   true);
    }
    g.setFont(font_);
    const int x = prefixWidth() + 16;
    // A message longer than the bar is wide wraps onto the lines the frame
    // gave the bar room for, rather than ending in an ellipsis.
    if (w - x - 22 > 0)
        g.drawFittedText(message_, x, 0, w - x - 22, h, juce::Justification::centredLeft, messageLines(w), 1.0f);

    // Centres the 12 pixel button vertically and leaves the same gap at its right. In a bar 26
    // high y0 is 13 - 6 = 7 and x0 is w - (7 + 12) = w - 19. While held down with the pointer over
    // it, the button is drawn one pixel lower and further right.
    const float shift = (pressed_ && over_) ? 1.0f : 0.0f;
    const float y0 = static_cast<float>(h) * 0.5f - 6.0f + shift;
    const float x0 = static_cast<float>(w) - (static_cast<float>(h) * 0.5f - 6.0f + k_clearSide) + shift;
    g.setColour(juce::Colours::grey);
    g.fillEllipse(x0, y0, k_clearSide, k_clearSide);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine(x0 + 3, y0 + 3, x0 + 9, y0 + 9, 1.5f);
    g.drawLine(x0 + 3, y0 + 9, x0 + 9, y0 + 3, 1.5f);

    g.setColour(juce::Colour(182, 186, 192));
    g.fillRect(0, h - 1, w, 1);
}

void MessageBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (link_) {
        juce::Font f = font_;
        f.setUnderline(true);
        link_->setFont(f, false, juce::Justification::centred);
        link_->setBounds(hyperLinkWidth() + 30, 0, f.getStringWidth(link_->getButtonText()) + 3, h);
    }
    if (checkBox_) {
        const int bw = font_.getStringWidth(checkBox_->getButtonText()) +
                       static_cast<int>(checkBox_->font.getHeight() - 1.0f + 8.0f);
        double cx = w - (h * 0.5 - 6 + k_clearSide);
        if (pressed_ && over_)
            cx += 1;
        checkBox_->setBounds(static_cast<int>(cx - bw - 12), 0, bw, h);
        // At a width too small for the text and the box side by side, the box is hidden rather
        // than drawn over the text.
        checkBox_->setVisible(w > prefixWidth() + font_.getStringWidth(message_) + 12 + bw + 36);
    }
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e)
{
    // The clear button answers in a square as wide as the bar is high, so in more than the circle
    // drawn; mouseDrag() tests the same region. A press here waits for mouseUp(), one elsewhere is
    // reported at once.
    if (e.x >= getWidth() - getHeight()) {
        pressed_ = over_ = true;
        repaint();
        return;
    }
    tell([this](MessageBarComponentListener *l) { l->messageBarClicked(this); });
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!pressed_)
        return;
    const bool now = e.y >= 0 && e.y < getHeight() && e.x >= getWidth() - getHeight() && e.x < getWidth();
    if (now != over_) {
        over_ = now;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &)
{
    if (!pressed_)
        return;
    // Released outside the square, the press has no effect. The flags are reset after the
    // listeners were called, so a listener must not delete the bar from this callback.
    if (over_)
        tell([this](MessageBarComponentListener *l) { l->messageBarClearButtonClicked(this); });
    over_ = pressed_ = false;
    repaint();
}

void MessageBarComponent::buttonClicked(juce::Button *b)
{
    if (checkBox_ && b == checkBox_.get()) {
        if (key_ && simpleprefs_dictionary())
            dictionary_appendlong(simpleprefs_dictionary(), key_, checkBox_->getToggleState() ? 1 : 0);
        return;
    }
    if (link_ && b == link_.get())
        tell([this, b](MessageBarComponentListener *l) { l->messageBarLinkButtonClicked(this, b); });
}
