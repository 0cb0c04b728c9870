// Speech-bubble windows floating over everything to explain something:
// assistance texts, probe values, sizing read-outs, watched messages. The
// base shapes and places the bubble; the content bubble fades in, stays,
// fades out and follows or dies with a target; the message bubble shows a
// text with an optional activity dot.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MyBubbleComponent : public juce::Component
{
  public:
    enum CircleConnectionPlace { circleConnectionNone = 0, circleConnectionLeft, circleConnectionRight,
                                 circleConnectionTop, circleConnectionBottom };

    MyBubbleComponent();
    ~MyBubbleComponent() override = default;

    virtual void getContentSize(int &width, int &height) = 0;
    virtual void paintContent(juce::Graphics &g, int width, int height) = 0;
    void paint(juce::Graphics &g) override;
    void visibilityChanged() override;

    void setMargins(int horizontal, int vertical, int extraHeight);
    void setMinimumWidth(int width) { minimumWidth = width; }
    void setRound(double size) { cornerSize = float(size); }
    void setColours(juce::Colour fillTop, juce::Colour fillBottom, juce::Colour outline);
    // The place is kept for the owner; the bubble never reads it.
    void setUseCircle(bool use, double radius, double outerMargin, CircleConnectionPlace place, bool blue);
    void setShowBubble(bool show);
    void setShowArrow(bool show) { showArrow = show; }
    // -1 prefers the left of a point, 1 the right, 0 neither.
    void setBias(int b) { bias = b; }
    void setGap(int g) { gap = g; }

    // Beside a target rectangle in screen coordinates, on the side with the
    // most room; stops using the circle.
    void setPosition(const juce::Rectangle<int> &target);
    // Next to a point near an area, above or below it and left or right of
    // the point.
    void setPosition(int x, int y, const juce::Rectangle<int> &area);
    void setPositionUsingCenterMode(int x, int y, const juce::Rectangle<int> &area, int width, int height);
    // Distances from the target to the edges of the user area of the display
    // holding its centre.
    void getAvailableSpace(int &left, int &right, int &above, int &below, const juce::Rectangle<int> &target);
    void updatePathAndBounds(int tipX, int tipY, const juce::Rectangle<int> &content, int);

    // The part of the display at the point that windows may use (without the
    // system's bars).
    virtual juce::Rectangle<int> getUserAreaAt(juce::Point<int> point) const;

    const juce::Path &getOutline() const { return outline; }
    const juce::Path &getCirclePath() const { return circlePath; }
    juce::Rectangle<int> getContentRectangle() const { return contentRect; }
    CircleConnectionPlace getCircleConnectionPlace() const { return circlePlace; }

    bool centerMode = false;

  private:
    void contentSizeWithMargins(int &w, int &h);
    void shapeWindow();

    juce::Path outline;
    juce::Rectangle<int> contentRect;
    float cornerSize = 3.0f;
    int horizontalMargin = 16, verticalMargin = 16;
    int gap = 10;
    bool useCircle = false;
    float circleRadius = 0;
    float outerMargin = 3.0f;
    CircleConnectionPlace circlePlace = circleConnectionNone;
    int extraContentHeight = 0;
    int minimumWidth = 0;
    juce::Path circlePath;
    juce::Colour circleColour = juce::Colours::red.withAlpha(0.3f);
    bool showBubble = true;
    int bias = 0;
    bool showArrow = false;
    juce::Colour fillTop, fillBottom, outlineColour;
    bool customColours = false;
};

class MyBubbleContentComponent : public MyBubbleComponent, public juce::ComponentListener, public juce::Timer
{
  public:
    MyBubbleContentComponent() = default;
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int fadeInMs, int fadeOutMs);
    // 0: the bubble stays until its owner or target ends it.
    void setDuration(int ms) { duration = ms; }

    void showContentAt(int x, int y, const juce::Rectangle<int> &area);
    // Follows the target; false when it already did, when there is none, or
    // when the bubble stays hidden (the program is in the background, or
    // another window covers the target).
    bool showContentAt(juce::Component *target);
    void fadeIn();
    // Deletes the bubble (after starting its fade-out, when it has one).
    void fadeOutAndDelete();
    void updatePosition();

    juce::Component *getTarget() const { return target; }

    void timerCallback() override { fadeOutAndDelete(); }
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override { updatePosition(); }
    void componentBeingDeleted(juce::Component &) override { targetGone(); }
    void componentVisibilityChanged(juce::Component &c) override;
    void componentParentHierarchyChanged(juce::Component &c) override { componentVisibilityChanged(c); }

  protected:
    // Whether the program is the one in front; only then may a bubble show.
    virtual bool isForeground() const;
    // Whether the target is visible on screen as a whole: its four corners
    // are in its own window. `attached`: the bubble followed something
    // before, and may itself be what lies over a corner.
    virtual bool isTargetUncovered(juce::Component *target, bool attached);

    int fadeInTime = 0, fadeOutTime = 0, duration = 0;
    bool mouseOver = false;

  private:
    void targetGone();

    juce::Component *target = nullptr;
};

// The dot of a message bubble that flashes when a new text comes.
class ActivityIndicator : public juce::Timer
{
  public:
    ActivityIndicator(juce::Component &owner, juce::Colour active, juce::Colour idle, bool ringMode);

    void paint(juce::Graphics &g, int width, int height);
    void flash();
    bool isActive() const { return active; }
    bool isRingMode() const { return ringMode; }
    void timerCallback() override;

    static constexpr int k_flashms = 175;

  private:
    juce::Component &owner;
    juce::Colour activeColour, idleColour;
    bool active = false;
    bool ringMode = false;
};

class MyBubbleMessageComponent : public MyBubbleContentComponent
{
  public:
    // Texts at least this wide are laid out on balanced lines.
    static constexpr int k_maxlinewidth = 250;

    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void setUseActivityIndicator(bool use, juce::Colour active, juce::Colour idle, bool ringMode);
    // Takes effect with the next text shown.
    void setTextColour(juce::Colour colour) { textColour = colour; }
    juce::Colour getTextColour() const { return textColour; }
    void updateTextLayout(const juce::String &text);
    void setText(const juce::String &text);
    void showAt(int x, int y, const juce::Rectangle<int> &area, const juce::String &text);
    void showAt(const juce::Rectangle<int> &target, const juce::String &text);
    void showAt(juce::Component *target, const juce::String &text);

    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    virtual void paintExtraContent(juce::Graphics &) {}

    const juce::String &getText() const { return text; }
    int getTextWidth() const { return textWidth; }
    bool usesTextLayout() const { return textWidth > k_maxlinewidth; }
    const juce::TextLayout &getTextLayout() const { return layout; }
    ActivityIndicator *getActivityIndicator() const { return indicator.get(); }
    const juce::Font &getFont() const { return font; }

  protected:
    void flash();

  private:
    juce::Colour textColour;
    juce::Font font;
    juce::String text;
    int textWidth = 0;
    std::unique_ptr<ActivityIndicator> indicator;
    juce::TextLayout layout;
};
