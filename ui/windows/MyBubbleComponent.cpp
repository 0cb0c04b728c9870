/*
 * Works out where a speech bubble goes, builds its outline in screen coordinates, then shifts the
 * outline into the window's own coordinates for painting and window shaping. Positioning asks the
 * subclass for its content size through getContentSize, so text has to be measured before any
 * setPosition call. The content layer adds a timer, fades and a followed target; it deletes itself
 * when the timer fires or the target goes, so it must live on the heap and callers must not hold
 * on to it blindly. The message layer supplies measured text and an optional dot whose timer
 * repaints it.
 */
#include "ui/windows/MyBubbleComponent.h"

#include "graphics/jgraphics_juce.h"
#include "ui/windows/has_display.h"
#include "ui/windows/window_parenting.h"

#include "kiv.h"
#include "kiv_jpatchline.h"

namespace
{

constexpr int k_arrowlength = 6;
constexpr int k_toolbartextcolourid = 0x1001c00;

juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolors(gensym(name), &c, nullptr);
    return c;
}

bool desktop_exists()
{
    return kiv::desktopExists() || kiv::canShowWindows();
}

} // namespace

// ---------------------------------------------------------------- shape and place

MyBubbleComponent::MyBubbleComponent()
{
    outlineColour = getLookAndFeel().findColour(k_toolbartextcolourid).withAlpha(0.4f);
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

void MyBubbleComponent::setMargins(int horizontal, int vertical, int extraHeight)
{
    horizontalMargin = horizontal;
    verticalMargin = vertical;
    extraContentHeight = extraHeight;
}

void MyBubbleComponent::setColours(juce::Colour top, juce::Colour bottom, juce::Colour line)
{
    fillTop = top;
    fillBottom = bottom;
    outlineColour = line;
    // From here on paint uses the gradient and no longer looks up the interface colour.
    customColours = true;
}

void MyBubbleComponent::setUseCircle(bool use, double radius, double margin, CircleConnectionPlace place, bool blue)
{
    // Stored only; the circle enters the path and the window bounds at the next
    // updatePathAndBounds.
    useCircle = use;
    circleRadius = float(radius);
    outerMargin = float(margin);
    circlePlace = place;
    circleColour = (blue ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
}

juce::Rectangle<int> MyBubbleComponent::getUserAreaAt(juce::Point<int> point) const
{
    // The display list is consulted only when there is a desktop. Otherwise the result is an empty
    // rectangle at the origin, and the callers measure against that.
    if (!desktop_exists())
        return {};
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(point))
        return d->userArea;
    return {};
}

void MyBubbleComponent::getAvailableSpace(int &left, int &right, int &above, int &below,
                                          const juce::Rectangle<int> &target)
{
    const auto u = getUserAreaAt(target.getCentre());
    // A distance turns negative when the target reaches past that edge of the user area.
    left = target.getX() - u.getX();
    right = u.getRight() - target.getRight();
    above = target.getY() - u.getY();
    below = u.getBottom() - target.getBottom();
}

void MyBubbleComponent::contentSizeWithMargins(int &w, int &h)
{
    w = 0;
    h = 0;
    getContentSize(w, h);
    w += horizontalMargin;
    h += verticalMargin;
    // The minimum applies to the width with its margin included: content 60 plus margin 16 gives
    // 76, which a minimum of 100 raises to 100.
    if (minimumWidth > 0 && w < minimumWidth)
        w = minimumWidth;
}

void MyBubbleComponent::setPosition(const juce::Rectangle<int> &target)
{
    useCircle = false;
    int w = 0, h = 0;
    contentSizeWithMargins(w, h);
    // The extra height counts for centring and for clearing the target, but the rectangle passed
    // on holds only h, because updatePathAndBounds adds the extra itself.
    const int H = h + extraContentHeight;
    int left = 0, right = 0, above = 0, below = 0;
    getAvailableSpace(left, right, above, below, target);
    int tipX = 0, tipY = 0, x = 0, y = 0;
    // A side wins only with strictly more room, and ties fall through to the later branches. For a
    // target at 100,100 sized 50 by 20 on a 1000 by 800 area, the room is left 100, right 850,
    // above 100, below 680. The right side wins: with a gap of 10 the tip is at 160,110 and the
    // body starts at x 166.
    if (left > right && left > above && left > below) {
        tipX = target.getX() - gap;
        tipY = target.getCentreY();
        x = tipX - w - k_arrowlength;
        y = tipY - H / 2;
    } else if (right > above && right > below) {
        tipX = target.getRight() + gap;
        tipY = target.getCentreY();
        x = tipX + k_arrowlength;
        y = tipY - H / 2;
    } else {
        tipX = target.getCentreX();
        x = tipX - w / 2;
        if (above > below) {
            tipY = target.getY() - gap;
            y = tipY - H - k_arrowlength;
        } else {
            tipY = target.getBottom() + gap;
            y = tipY + k_arrowlength;
        }
    }
    updatePathAndBounds(tipX, tipY, {x, y, w, h}, 0);
}

void MyBubbleComponent::setPosition(int x, int y, const juce::Rectangle<int> &area)
{
    int w = 0, h = 0;
    contentSizeWithMargins(w, h);
    if (centerMode) {
        setPositionUsingCenterMode(x, y, area, w, h);
        return;
    }
    const auto u = getUserAreaAt({x, y});
    int top = 0, tipY = 0;
    const bool pointAbove = area.getY() + area.getHeight() / 2 > y;
    // The bubble goes above when the point is in the area's upper half and there is room, or when
    // it would run off the bottom. With the display starting at 0, an area at y 100 and height 50,
    // a point at y 110 and h 30, the top becomes 62 and the tip 105.
    if ((pointAbove && area.getY() - h - 8 > u.getY()) || y + h + 8 > u.getBottom()) {
        top = area.getY() - h - 8;
        tipY = y - 5;
    } else {
        top = area.getBottom() + 8;
        tipY = y + 5;
    }
    const bool pointLeft = area.getX() + area.getWidth() / 2 > x;
    int leftEdge = 0, tipX = 0;
    // A bias of 1 only blocks the choice made from the point's position; a bubble that would pass
    // the right edge still goes left. A bias of -1 goes left whatever the room.
    if ((pointLeft && u.getX() + w + 15 < x && bias != 1) || x + w + 15 > u.getRight() || bias == -1) {
        leftEdge = x - w - 15;
        tipX = x - 5;
    } else {
        leftEdge = x + 15;
        tipX = x + 5;
    }
    updatePathAndBounds(tipX, tipY, {leftEdge, top, w, h}, 0);
}

// The point is ignored: the bubble is centred on the area and sits 8 pixels below it, or above it
// when it would pass the bottom of the display. An area at x 100, 200 wide, with w 80 gives x 160.
void MyBubbleComponent::setPositionUsingCenterMode(int, int, const juce::Rectangle<int> &area, int w, int h)
{
    const auto u = getUserAreaAt(area.getCentre());
    const int x = area.getX() + area.getWidth() / 2 - w / 2;
    if (area.getBottom() + 8 + h > u.getBottom()) {
        const int y = area.getY() - h - 8;
        updatePathAndBounds(x, area.getY(), {x, y, w, h}, 0);
    } else {
        const int y = area.getBottom() + 8;
        updatePathAndBounds(x, y, {x, y, w, h}, 0);
    }
}

void MyBubbleComponent::updatePathAndBounds(int tipX, int tipY, const juce::Rectangle<int> &content, int)
{
    contentRect = content;
    outline.clear();
    const juce::Rectangle<float> body(float(content.getX()), float(content.getY()), float(content.getWidth()),
                                      float(content.getHeight() + extraContentHeight));
    const juce::Point<float> tip{float(tipX), float(tipY)};
    if (useCircle && circleRadius != 0)
        circlePath.addEllipse(tip.x - circleRadius, tip.y - circleRadius, 2 * circleRadius, 2 * circleRadius);
    // The one-pixel rectangle at the tip widens the permitted area to include it; addBubble leaves
    // out an arrow whose tip lies outside that area.
    if (showArrow)
        outline.addBubble(body, body.getUnion(juce::Rectangle<float>(tip.x, tip.y, 1.0f, 1.0f)), tip, cornerSize, 6.0f);
    else
        outline.addRoundedRectangle(content.toFloat(), cornerSize);
    auto bounds = outline.getBounds().getSmallestIntegerContainer();
    if (useCircle)
        bounds = bounds.getUnion(circlePath.getBounds().getSmallestIntegerContainer());
    const int m = juce::roundToInt(outerMargin);
    // The margin is added on both sides, leaving room for the stroke that straddles the outline.
    // With margin 3, an 80 by 32 outline at 166,94 gives an 86 by 38 window at 163,91. A negative
    // margin cannot push the size below zero.
    bounds = juce::Rectangle<int>(bounds.getX() - m, bounds.getY() - m, std::max(0, bounds.getWidth() + 2 * m),
                                  std::max(0, bounds.getHeight() + 2 * m));
    // Outline, circle and content rectangle must all move by the same offset, or the text would
    // drift from its frame. In the example above the content lands at 3,3.
    const auto shift = juce::AffineTransform::translation(float(-bounds.getX()), float(-bounds.getY()));
    outline.applyTransform(shift);
    circlePath.applyTransform(shift);
    contentRect.translate(-bounds.getX(), -bounds.getY());
    setBounds(bounds);
    shapeWindow();
    repaint();
}

void MyBubbleComponent::setShowBubble(bool show)
{
    showBubble = show;
    shapeWindow();
}

void MyBubbleComponent::visibilityChanged()
{
    // shapeWindow skips a hidden bubble, so an outline computed before showing is applied here.
    shapeWindow();
}

// A bubble's window is larger than what it paints (the margin around the
// port it points at, the corners): without a compositor those pixels show
// black, so the window is cut to the bubble it paints, or to nothing when it
// paints none.
void MyBubbleComponent::shapeWindow()
{
    // The 1.33 matches the stroke width in paint, so the cut keeps the border.
    if (isOnDesktop() && isVisible())
        ShapeWindowWithoutCompositor(this, showBubble ? outline : juce::Path(), showBubble ? 1.33f : 0.0f);
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    if (!showBubble)
        return;
    const auto b = outline.getBounds();
    if (customColours)
        g.setGradientFill(juce::ColourGradient(fillTop, 0, b.getY(), fillBottom, 0, b.getBottom(), false));
    else
        g.setColour(interface_colour("toolbar_background_active", juce::Colours::white));
    g.fillPath(outline);
    g.setColour(outlineColour);
    g.strokePath(outline, juce::PathStrokeType(1.33f));
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(contentRect.getPosition());
    // The clip includes the extra height, though paintContent is told only the plain height; a
    // subclass may draw its extra part below that.
    g.reduceClipRegion(0, 0, contentRect.getWidth(), contentRect.getHeight() + extraContentHeight);
    paintContent(g, contentRect.getWidth(), contentRect.getHeight());
}

// ---------------------------------------------------------------- life

MyBubbleContentComponent::~MyBubbleContentComponent()
{
    // The target keeps a raw pointer to its listener, so leaving without unregistering would let
    // it call a deleted bubble.
    stopTimer();
    if (target)
        target->removeComponentListener(this);
}

void MyBubbleContentComponent::setFadeTimes(int in, int out)
{
    fadeInTime = in;
    fadeOutTime = out;
}

void MyBubbleContentComponent::showContentAt(int x, int y, const juce::Rectangle<int> &area)
{
    setPosition(x, y, area);
    fadeIn();
}

void MyBubbleContentComponent::fadeIn()
{
    if (fadeInTime < 1) {
        setAlpha(1.0f);
        setVisible(true);
    } else {
        // The animator makes the component visible itself.
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeInTime);
    }
}

void MyBubbleContentComponent::fadeOutAndDelete()
{
    stopTimer();
    if (fadeOutTime > 0 && isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOutTime);
    delete this;
}

void MyBubbleContentComponent::updatePosition()
{
    if (target)
        setPosition(target->getScreenBounds());
}

void MyBubbleContentComponent::mouseEnter(const juce::MouseEvent &)
{
    mouseOver = true;
    stopTimer();
}

void MyBubbleContentComponent::mouseExit(const juce::MouseEvent &)
{
    mouseOver = false;
    // The full duration starts again, not what was left: with 2000 ms, a pointer leaving after
    // 1500 ms still gives another 2000. A duration of 0 starts no timer.
    if (duration > 0)
        startTimer(duration);
}

void MyBubbleContentComponent::componentVisibilityChanged(juce::Component &c)
{
    // isShowing is also false when a parent is hidden, so this serves hierarchy changes too. The
    // call may delete the bubble and has to stay last.
    if (&c == target && !c.isShowing())
        targetGone();
}

void MyBubbleContentComponent::targetGone()
{
    if (target)
        target->removeComponentListener(this);
    // Cleared so that the destructor does not unregister a second time.
    target = nullptr;
    delete this;
}

bool MyBubbleContentComponent::isForeground() const
{
    return juce::Process::isForegroundProcess();
}

bool MyBubbleContentComponent::isTargetUncovered(juce::Component *t, bool attached)
{
    const auto r = t->getScreenBounds();
    auto *window = t->getTopLevelComponent();
    bool clicks = false, childClicks = false;
    getInterceptsMouseClicks(clicks, childClicks);
    // The bubble is made transparent to hit tests so the lookup finds what lies beneath it. The
    // loop records its result instead of returning early, so the saved flags are restored on every
    // path.
    setInterceptsMouseClicks(false, false);
    bool uncovered = true;
    for (auto corner : {r.getTopLeft(), juce::Point<int>(r.getRight(), r.getY()),
                        juce::Point<int>(r.getX(), r.getBottom()), r.getBottomRight()}) {
        juce::Component *at = juce::Desktop::getInstance().findComponentAt(corner);
        if (attached && at == this)
            continue;
        if (!at || at->getTopLevelComponent() != window)
            uncovered = false;
    }
    setInterceptsMouseClicks(clicks, childClicks);
    return uncovered;
}

bool MyBubbleContentComponent::showContentAt(juce::Component *t)
{
    if (t && t == target)
        return false;
    // Must be read before the target is cleared below, since isTargetUncovered needs to know
    // whether the bubble was already following something.
    const bool attached = target != nullptr;
    if (target) {
        target->removeComponentListener(this);
        target = nullptr;
    }
    if (!t)
        return false;
    setPosition(t->getScreenBounds());
    target = t;
    target->addComponentListener(this);
    // The target stays registered even when the bubble is not shown, so it still moves with the
    // target and dies with it. A repeat call for the same target returns false at the top.
    if (!isForeground())
        return false;
    if (!isTargetUncovered(t, attached))
        return false;
    fadeIn();
    // With the pointer over the bubble no timer starts here; mouseExit starts it.
    if (duration > 0 && !mouseOver)
        startTimer(duration);
    return true;
}

// ---------------------------------------------------------------- the dot

ActivityIndicator::ActivityIndicator(juce::Component &o, juce::Colour a, juce::Colour i, bool ring)
    : owner(o), activeColour(a), idleColour(i), ringMode(ring)
{
}

void ActivityIndicator::paint(juce::Graphics &g, int, int height)
{
    // For height 16 the dot spans y 4.5 to 13.5 and x 4 to 13, clear of the text that starts at
    // 19.
    const juce::Rectangle<float> dot(4.0f, float(height / 2) - 3.5f, 9.0f, 9.0f);
    if (ringMode) {
        g.setColour(activeColour);
        g.fillEllipse(dot);
        g.setColour(idleColour);
        g.drawEllipse(dot, 2.5f);
    } else {
        g.setColour(active ? activeColour : idleColour);
        g.fillEllipse(dot);
    }
}

void ActivityIndicator::flash()
{
    active = true;
    owner.repaint();
    // Starting a running timer restarts it, so quick successive texts keep the dot lit until 175
    // ms after the last one.
    startTimer(k_flashms);
}

void ActivityIndicator::timerCallback()
{
    // JUCE timers repeat, so stopping makes this a single shot.
    stopTimer();
    active = false;
    owner.repaint();
}

// ---------------------------------------------------------------- the message bubble

MyBubbleMessageComponent::MyBubbleMessageComponent()
    : textColour(interface_colour("kivwindow_posttext", juce::Colours::black)),
      font(juce::String::fromUTF8(systemfontname()), 13.0f, juce::Font::bold)
{
}

MyBubbleMessageComponent::~MyBubbleMessageComponent() = default;

void MyBubbleMessageComponent::setUseActivityIndicator(bool use, juce::Colour active, juce::Colour idle, bool ring)
{
    // An existing indicator keeps its colours and mode; new ones apply only after switching it off
    // and on again.
    if (!use)
        indicator.reset();
    else if (!indicator)
        indicator = std::make_unique<ActivityIndicator>(*this, active, idle, ring);
}

void MyBubbleMessageComponent::updateTextLayout(const juce::String &t)
{
    text = t.replaceCharacter('\n', ' ');
    textWidth = font.getStringWidth(text);
    // A width of 250 stays on one line, 251 is laid out. The layout takes the text with its line
    // breaks and fixes the colour now, while the single line replaces breaks with spaces and reads
    // the colour when painted.
    if (textWidth > k_maxlinewidth) {
        juce::AttributedString s;
        s.setJustification(juce::Justification::centredLeft);
        s.append(t, font, textColour);
        layout.createLayoutWithBalancedLineLengths(s, float(k_maxlinewidth));
    }
}

void MyBubbleMessageComponent::flash()
{
    if (indicator)
        indicator->flash();
}

void MyBubbleMessageComponent::setText(const juce::String &t)
{
    // Neither size nor position is recomputed here, so a longer text keeps the present window
    // until the next setPosition.
    updateTextLayout(t);
    toFront(false);
    repaint();
    flash();
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &area, const juce::String &t)
{
    // Measuring comes first because setPosition sizes the bubble from textWidth or the layout.
    updateTextLayout(t);
    setPosition(x, y, area);
    fadeIn();
    flash();
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &targetRect, const juce::String &t)
{
    updateTextLayout(t);
    setPosition(targetRect);
    fadeIn();
    flash();
}

void MyBubbleMessageComponent::showAt(juce::Component *t, const juce::String &s)
{
    // The text is set first so that showContentAt measures the new one. For a target already
    // followed, that call returns false and the text simply changes in place.
    setText(s);
    if (showContentAt(t))
        flash();
}

void MyBubbleMessageComponent::getContentSize(int &w, int &h)
{
    if (!usesTextLayout()) {
        w = textWidth;
        h = int(std::ceil(font.getHeight()));
    } else {
        w = int(std::ceil(layout.getWidth()));
        h = int(std::ceil(layout.getHeight()));
    }
    // Matches the text start in paintContent. A 100-pixel text with a dot asks for 119, and the
    // default margin of 16 makes 135, leaving 116 from x 19.
    w += indicator ? 19 : 8;
}

void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int w, int h)
{
    int start = 8;
    if (indicator) {
        indicator->paint(g, w, h);
        start = 19;
    }
    if (!usesTextLayout()) {
        g.setFont(font);
        g.setColour(textColour);
        g.drawText(text, start, 0, w - start, h, juce::Justification::centredLeft, true);
    } else {
        layout.draw(g, juce::Rectangle<float>(float(start), 0.0f, float(w - start), float(h)));
    }
    paintExtraContent(g);
}
