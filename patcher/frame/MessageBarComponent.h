// The yellow strip a patcher window shows above its canvas for an
// obtrusive error of one of its objects: the object's class name
// underlined with a colon, the message, an optional link, an optional
// "Don't show again" check box bound to a simple-preferences key, and a
// round clear button at the right end. Clicks go to its listeners.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class CheckBoxToggleButton;
class MessageBarComponent;

class MessageBarComponentListener
{
  public:
    virtual void messageBarClicked(MessageBarComponent *) = 0;
    virtual void messageBarClearButtonClicked(MessageBarComponent *) = 0;
    virtual void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) = 0;
    virtual ~MessageBarComponentListener() = default;
};

// A hyperlink button that opens only web links (and the operating system's
// settings links); any other kind of link is shown but never opened.
class KivHyperlinkButton : public juce::HyperlinkButton
{
  public:
    KivHyperlinkButton(const juce::String &text, const juce::URL &url);
    // Whether a click would open the link.
    static bool mayOpen(const juce::URL &url);

  protected:
    void clicked() override;
};

class MessageBarComponent : public juce::Component, public juce::Button::Listener, public juce::TooltipClient
{
  public:
    MessageBarComponent();
    ~MessageBarComponent() override;

    void addListener(MessageBarComponentListener *l);
    void removeListener(MessageBarComponentListener *l);

    // True when there is nothing to show (an empty or suppressed message):
    // the frame then hides the bar, else shows it.
    bool setMessage(const juce::String &prefix, const juce::String &message, const juce::String &linkText,
                    const juce::String &linkURL, t_symbol *preferenceKey, juce::String &checkBoxText);
    void setDontShowAgain(t_symbol *key, juce::String &label);
    void addHyperLink(const juce::String &text, const juce::String &url);
    void removeHyperLink();

    juce::String getTooltip() override { return {}; }
    int prefixWidth() const;
    // The bar's height at that width: one line, or as many more (up to
    // three) as the message needs to show whole.
    int heightFor(int width) const;
    int hyperLinkWidth() const;

    const juce::String &getPrefix() const { return prefix_; }
    const juce::String &getMessage() const { return message_; }
    KivHyperlinkButton *getLinkButton() const { return link_.get(); }
    CheckBoxToggleButton *getCheckBox() const { return checkBox_.get(); }
    t_symbol *getPreferenceKey() const { return key_; }
    const juce::Font &getBarFont() const { return font_; }
    bool isClearButtonPressed() const { return pressed_; }
    bool isClearButtonOver() const { return over_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void buttonClicked(juce::Button *b) override;

  private:
    int messageLines(int width) const;
    // Last added first; a listener removed on the way is skipped.
    template <class F> void tell(F f);

    std::vector<MessageBarComponentListener *> listeners_;
    juce::String prefix_, message_;
    juce::Font font_;
    std::unique_ptr<juce::URL> url_;
    std::unique_ptr<KivHyperlinkButton> link_;
    std::unique_ptr<CheckBoxToggleButton> checkBox_;
    t_symbol *key_ = nullptr;
    bool pressed_ = false, over_ = false;
};
