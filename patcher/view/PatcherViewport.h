// The scrolling window onto a canvas. Everything that scrolls the canvas
// goes through it: at once or gliding to a position, kept inside the
// content, by arrow keys (when the preference lets them scroll) and by the
// wheel; and it tells the view when the visible part of the canvas changes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class PatcherComponent;

class PatcherViewport : public juce::Viewport, private juce::Timer
{
  public:
    // Milliseconds between the frames of a glide.
    static constexpr int k_glideperiod = 33;

    explicit PatcherViewport(PatcherComponent &canvas);
    ~PatcherViewport() override;

    // The glide's target while a glide runs, else where the view is.
    int getViewPositionX() const;
    int getViewPositionY() const;
    // The toolkit's own forms stay reachable; these two take over its
    // (x, y) form.
    using juce::Viewport::setViewPosition;
    // While a glide runs only its target moves; otherwise at once.
    void setViewPosition(int x, int y);
    // Stops a running glide; glides over the duration when it is not 0.
    void setViewPosition(int x, int y, int durationMs);
    bool isGliding() const { return glideEnd != 0; }
    // One frame of a glide, as the timer runs it; `now` in milliseconds of
    // the toolkit's counter.
    void glideStep(uint32_t now);

    void setConstrainViewPosition(bool on) { constrainViewPosition = on; }
    void constrainVisibleArea();
    void notifyLocked() { repaint(); }

    // Seam: the parameter-mapping overlay over the visible area. None until
    // the parameter layer exists.
    juce::Component *getMappingOverlay() { return nullptr; }

    bool keyPressed(const juce::KeyPress &key) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void paint(juce::Graphics &g) override;
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;

    PatcherComponent &canvas;

  private:
    void timerCallback() override;

    uint32_t glideEnd = 0;
    int glideTargetX = 0, glideTargetY = 0;
    bool constrainViewPosition = true;
};
