// Wrapped, styled text in which some runs are links: the display of help
// texts, reference details and object descriptions.
#ifndef KIV_DOCS_HYPERTEXTCOMPONENT_H
#define KIV_DOCS_HYPERTEXTCOMPONENT_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient
{
  public:
    struct Link {
        juce::String text, url, title;
        int start = 0, end = 0; // character indexes into the text, end exclusive
        virtual ~Link() = default;
    };

    class Listener
    {
      public:
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *, juce::String &url) = 0;
        // Part of the interface for those who want hover feedback; this
        // component does not send it.
        virtual void mouseOverLink(HypertextComponent *, juce::String &) {}
    };

    // The viewport that shows this component, or null; not owned.
    explicit HypertextComponent(juce::Viewport *viewport = nullptr);

    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    // Null is ignored; a listener is held at most once.
    void addLinkListener(Listener *l);
    void removeLinkListener(Listener *l);
    void setJustification(juce::Justification j);
    void setBorder(int horizontal, int vertical);
    // Lays the text out to the available width; with a viewport the
    // component takes the text's height (and leaves room for the scroll bar
    // when the text is taller than the viewport).
    void relayout();

    // Appending does not lay out: call relayout (or resize) when done.
    juce::String appendText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    // The joining rule: one space between words, none before punctuation
    // that belongs to the previous word. May append that space itself.
    juce::String verifyText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    void appendLink(const juce::String &text, const juce::String &url, const juce::String &title,
                    const juce::Font &font, juce::Colour colour);
    void clear();
    // True, with the link filled in, when the pointer is on a glyph of a link.
    bool isMouseOverLink(const juce::MouseEvent &e, Link &link);

    // The character index of each glyph of a laid-out run: the layout
    // leaves out the glyphs of white space between words.
    static juce::Array<int> glyphCharacters(const juce::TextLayout::Run &run, const juce::String &text);

    const juce::AttributedString &getText() const
    {
        flush();
        return text;
    }
    const juce::TextLayout &getTextLayout() const { return layout; }
    int getNumLinks() const { return links.size(); }
    const Link &getLink(int i) const { return *links[i]; }

  private:
    const Link *linkAt(juce::Point<int> p) const;
    // Appends a piece. The toolkit's text merges its ranges over the whole
    // text at every append, so pieces are first gathered in runs of doubling
    // size (each merged as it grows) and joined to the text when it is read.
    void appendPiece(const juce::String &piece, const juce::Font &font, juce::Colour colour);
    void flush() const;

    juce::OwnedArray<Link> links;
    mutable juce::AttributedString text;
    mutable std::vector<juce::AttributedString> pending;
    // Characters in the text and the pending runs.
    int length = 0;
    juce::TextLayout layout;
    juce::Array<Listener *> listeners;
    juce::Justification justification{juce::Justification::centredLeft};
    const Link *pressed = nullptr;
    juce::Viewport *viewport = nullptr;
    int hborder = 0, vborder = 0;
    juce::juce_wchar lastchar = 0;
};

#endif
