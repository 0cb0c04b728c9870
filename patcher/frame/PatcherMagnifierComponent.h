// The magnifier: a round floating window holding a second, working view of
// the patcher under the mouse at twice its size. Being a real view, its
// selection, lock and presentation state follow the patcher window's view
// (the `magnifier` object copies them both ways), and edits made through it
// reach the patcher.
#pragma once

#include "kiv.h"

#include "ui/dataview/ClippedToPathComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SettingsButtonComponentListener
{
  public:
    virtual ~SettingsButtonComponentListener() = default;
    virtual void settingsButtonClicked() = 0;
};

// The small triangle that opens the magnifier's mode menu.
class SettingsButtonComponent : public juce::Component
{
  public:
    explicit SettingsButtonComponent(SettingsButtonComponentListener &l) : listener(l) {}
    void mouseDown(const juce::MouseEvent &) override { listener.settingsButtonClicked(); }
    void paint(juce::Graphics &g) override;

  private:
    SettingsButtonComponentListener &listener;
};

class PatcherMagnifierComponent : public juce::Component,
                                  public SettingsButtonComponentListener,
                                  private juce::FocusChangeListener
{
  public:
    enum Mode { underCursor = 1, underCursorWithOption = 2, underMagnifier = 3 };

    explicit PatcherMagnifierComponent(t_object *owner);
    ~PatcherMagnifierComponent() override;

    void toggle();
    bool isShown() const { return isOnDesktop(); }
    Mode getMode() const { return mode; }
    void setMode(Mode m);

    // Picks what to magnify from the spot under that screen point.
    void updateWithScreenPosition(juce::Point<int> screen);
    void centerMagnifierOnPosition(juce::Point<int> screen);
    // Drops the own view and the target (the lens goes dim).
    void forgetTarget();

    t_object *getTargetView() const { return targetView; }
    t_object *getOwnView() const { return ownView; }
    ClippedToPathComponent &getHolder() { return clipped; }

    void settingsButtonClicked() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    bool hitTest(int, int) override { return true; }
    void paint(juce::Graphics &g) override;
    void resized() override;
    void shapeWindow();

    // The names of the view attributes kept equal in both views.
    static const char *const k_syncedAttributes[4];

  private:
    class DesktopListener;
    // The lens never keeps the keys: they stay with the window that had
    // them, so a box selected through the lens is edited there.
    void globalFocusChanged(juce::Component *focused) override;
    juce::Component::SafePointer<juce::Component> focusedOutside;
    void show();
    void hide();
    void createPatcherview(t_object *target);
    juce::Point<int> windowCentre() const;
    bool optionHeld(const juce::MouseEvent &e) const;

    t_object *owner;
    Mode mode = underCursor;
    SettingsButtonComponent settingsButton{*this};
    ClippedToPathComponent clipped;
    static constexpr float k_outline = 5.0f;
    juce::Path lens, corner;
    juce::Point<int> dragStartTopLeft;
    juce::Component *magnifiedCanvas = nullptr;
    t_object *targetView = nullptr;
    t_object *ownView = nullptr;
    bool menuOpen = false, dragDoesNotMove = false;
    std::unique_ptr<DesktopListener> desktopListener;
};

// Makes the single magnifier when missing and shows or hides it.
void magnifier_toggle();
// The single magnifier's component, or null before the first toggle.
PatcherMagnifierComponent *magnifier_component();
