/*
 * Gathers styled pieces of text, lays them out as wrapped lines and turns mouse positions back
 * into the links under them. Appended text waits in `pending` until `relayout` or `getText`
 * flushes it into `text`; painting and hit testing use the `layout` made by the last `relayout`.
 * Links are character ranges counted in `length`, so hit testing goes from point to line, to
 * glyph, to character index, to link. A click is a press and a release on the same link,
 * remembered in `pressed` between the two events.
 */
#include "docs/view/HypertextComponent.h"

namespace
{

bool is_joining_punctuation(juce::juce_wchar c)
{
    // Indexing an empty string gives 0, which must not count as punctuation.
    return c != 0 && juce::String(":;\"'.,)!?/><&=").containsChar(c);
}

} // namespace

HypertextComponent::HypertextComponent(juce::Viewport *v) : juce::Component("hypertext"), viewport(v)
{
    text.setLineSpacing(0.0f);
    text.setWordWrap(juce::AttributedString::byWord);
    text.setReadingDirection(juce::AttributedString::natural);
    // Set directly, since `setJustification` returns early when handed the value the member
    // already holds.
    text.setJustification(justification);
}

void HypertextComponent::addLinkListener(Listener *l)
{
    if (l)
        listeners.addIfNotAlreadyThere(l);
}

void HypertextComponent::removeLinkListener(Listener *l)
{
    listeners.removeFirstMatchingValue(l);
}

void HypertextComponent::setJustification(juce::Justification j)
{
    if (j == justification)
        return;
    justification = j;
    text.setJustification(j);
    relayout();
}

void HypertextComponent::setBorder(int horizontal, int vertical)
{
    hborder = horizontal;
    vborder = vertical;
    relayout();
}

void HypertextComponent::appendPiece(const juce::String &piece, const juce::Font &font, juce::Colour colour)
{
    juce::AttributedString run;
    run.append(piece, font, colour);
    // Counts pending text as well, so link positions are right before any flush.
    length += piece.length();
    // A binary counter of runs: equal-sized neighbours merge, so each piece
    // takes part in a logarithmic number of merges.
    while (!pending.empty() && pending.back().getNumAttributes() <= run.getNumAttributes()) {
        juce::AttributedString merged = std::move(pending.back());
        pending.pop_back();
        merged.append(run);
        run = std::move(merged);
    }
    pending.push_back(std::move(run));
}

// Joins the runs oldest first, which keeps the text order. They are appended to `text` rather than
// replacing it, because `text` carries the wrap, spacing and justification settings.
void HypertextComponent::flush() const
{
    if (pending.empty())
        return;
    juce::AttributedString all = std::move(pending.front());
    for (size_t i = 1; i < pending.size(); ++i)
        all.append(pending[i]);
    pending.clear();
    text.append(all);
}

void HypertextComponent::relayout()
{
    flush();
    // With a viewport the width comes from it and not from this component. `setSize` below can
    // re-enter through `resized`, and that nested pass computes the same size, so it ends there.
    const int available = viewport ? viewport->getWidth() : getWidth();
    layout.createLayout(text, float(available - 2 * hborder));
    if (viewport) {
        const float needed = float(2 * vborder) + layout.getHeight();
        if (needed > float(viewport->getHeight())) {
            const int bar = viewport->getScrollBarThickness();
            // The scroll bar takes width, so the text wraps again and its height is measured anew.
            // With a viewport 200 wide, a border of 5 and a bar of 12, the first layout gets 190,
            // the second 178, and the component becomes 188 wide.
            layout.createLayout(text, float(available - 2 * hborder - bar));
            setSize(viewport->getWidth() - bar, int(float(2 * vborder) + layout.getHeight()));
        } else {
            setSize(viewport->getWidth(), int(needed));
        }
    }
    repaint();
}

juce::String HypertextComponent::verifyText(const juce::String &t, const juce::Font &font,
                                            juce::Colour colour)
{
    juce::String result;
    const juce::String trimmed = t.trimCharactersAtStart(" ");
    // At the start of the text, or after white space, leading spaces would only double the gap.
    if (lastchar == 0 || juce::CharacterFunctions::isWhitespace(lastchar)) {
        result = trimmed;
    } else if (trimmed.isNotEmpty() && is_joining_punctuation(trimmed[0])) {
        result = trimmed;
    } else {
        result = t;
        const juce::juce_wchar first = t[0];
        // The separating space goes straight into the text and is not part of the returned string.
        if (!(first != 0 && juce::CharacterFunctions::isWhitespace(first)) && !is_joining_punctuation(first))
            appendPiece(" ", font, colour);
    }
    if (result.isNotEmpty())
        lastchar = result.getLastCharacter();
    return result;
}

juce::String HypertextComponent::appendText(const juce::String &t, const juce::Font &font,
                                            juce::Colour colour)
{
    juce::String result = verifyText(t, font, colour);
    if (result.isNotEmpty())
        appendPiece(result, font, colour);
    return result;
}

void HypertextComponent::appendLink(const juce::String &t, const juce::String &url, const juce::String &title,
                                    const juce::Font &font, juce::Colour colour)
{
    // Must run before `start` is taken, as it may append a space that should stay outside the
    // link. After "see", a link "here" starts at 4 and ends at 8.
    juce::String result = verifyText(t, font, colour);
    auto *link = new Link();
    link->text = t;
    link->url = url;
    link->title = title;
    link->start = length;
    if (result.isNotEmpty())
        appendPiece(result, font, colour);
    link->end = length;
    links.add(link);
}

void HypertextComponent::clear()
{
    text.clear();
    pending.clear();
    length = 0;
    links.clear();
    // Points into `links`, whose entries have just been deleted.
    pressed = nullptr;
    lastchar = 0;
}

// With as many glyphs as characters the mapping is one to one; otherwise white space is skipped.
// For "a b" at 0 to 3 with two glyphs the result is 0 and 2.
juce::Array<int> HypertextComponent::glyphCharacters(const juce::TextLayout::Run &run, const juce::String &t)
{
    juce::Array<int> out;
    const juce::Range<int> r = run.stringRange;
    const bool onePerCharacter = run.glyphs.size() == r.getLength();
    for (int i = r.getStart(); i < r.getEnd() && out.size() < run.glyphs.size(); ++i)
        if (onePerCharacter || !juce::CharacterFunctions::isWhitespace(t[i]))
            out.add(i);
    // Surplus glyphs get the run's end, an index outside the run, so callers can still index the
    // result by glyph.
    while (out.size() < run.glyphs.size())
        out.add(r.getEnd());
    return out;
}

const HypertextComponent::Link *HypertextComponent::linkAt(juce::Point<int> p) const
{
    const float x = float(p.x), y = float(p.y);
    for (int i = 0; i < layout.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        const juce::Range<float> lx = line.getLineBoundsX(), ly = line.getLineBoundsY();
        const float left = float(hborder) + lx.getStart(), top = float(vborder) + ly.getStart();
        if (!(x >= left && x < left + lx.getLength() && y >= top && y < top + ly.getLength()))
            continue;
        // Only the first line hit is examined. A glyph decides only for the
        // link whose characters it shows: a run may hold neighbouring text in
        // the same font and colour, another link's among it.
        for (const Link *link : links)
            for (const juce::TextLayout::Run *run : line.runs) {
                const juce::Range<int> r = run->stringRange;
                if (r.getStart() > link->start || r.getEnd() < juce::jmax(link->start, link->end))
                    continue;
                const juce::Array<int> chars = glyphCharacters(*run, text.getText());
                for (int g = 0; g < run->glyphs.size(); ++g) {
                    const int index = chars[g];
                    if (index < link->start || index >= link->end)
                        continue;
                    const juce::TextLayout::Glyph &glyph = run->glyphs.getReference(g);
                    // Glyph anchors are relative to their line, so the line's start and the border
                    // are added to reach component coordinates.
                    const float gl = glyph.anchor.x + lx.getStart() + float(hborder);
                    if (x >= gl && x < gl + glyph.width)
                        return link;
                }
            }
        return nullptr;
    }
    return nullptr;
}

// Leaves `link` untouched when it returns false.
bool HypertextComponent::isMouseOverLink(const juce::MouseEvent &e, Link &link)
{
    const Link *found = linkAt(e.getPosition());
    if (!found)
        return false;
    link.text = found->text;
    link.url = found->url;
    link.title = found->title;
    link.start = found->start;
    link.end = found->end;
    return true;
}

void HypertextComponent::mouseDown(const juce::MouseEvent &e)
{
    if (const Link *l = linkAt(e.getPosition())) {
        pressed = l;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseUp(const juce::MouseEvent &e)
{
    const Link *l = linkAt(e.getPosition());
    // `pressed` is only compared here, so dragging off a link before releasing cancels the click.
    if (l && l == pressed) {
        juce::String url = l->url; // the listeners may clear this component
        juce::Component::BailOutChecker checker(this);
        for (int i = listeners.size(); --i >= 0;) {
            // A callback may remove listeners, so the index is pulled back into the shrunken
            // array. If the last of three removes them all, `i` goes from 1 to -1 and the loop
            // stops.
            if (i >= listeners.size())
                i = listeners.size() - 1;
            if (i < 0)
                break;
            listeners.getUnchecked(i)->linkClicked(this, url);
            // A listener may delete this component; after that no member may be touched, not even
            // `pressed`.
            if (checker.shouldBailOut())
                return;
        }
    }
    pressed = nullptr;
}

void HypertextComponent::mouseMove(const juce::MouseEvent &e)
{
    if (const Link *l = linkAt(e.getPosition())) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTooltip(l->title);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::paint(juce::Graphics &g)
{
    layout.draw(
        g, juce::Rectangle<float>(float(hborder), float(vborder), layout.getWidth(), layout.getHeight()));
}

void HypertextComponent::resized()
{
    relayout();
}
