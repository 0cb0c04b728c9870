// The assistance of inlets and outlets: a short while after the pointer
// comes over one, a bubble describes it; the clue window says what a press
// or a release there would connect.
#pragma once

#include "patcher/view/PatcherComponent.h"

#include <cstdint>
#include <memory>

class AssistanceComponent;

class AssistancePatcherComponentListener : public PatcherComponentListener, public juce::Timer
{
  public:
    // Milliseconds before the bubble shows: the first port of a box, and
    // the next one along the same box soon after (outlets within
    // k_outletrepeatms, inlets within k_inletrepeatms).
    static constexpr int k_delayms = 750;
    static constexpr int k_quickdelayms = 200;
    static constexpr uint32_t k_outletrepeatms = 1000;
    static constexpr uint32_t k_inletrepeatms = 2000;

    AssistancePatcherComponentListener();
    ~AssistancePatcherComponentListener() override;

    void mouseEnterOutletArea(PatcherComponent *canvas) override { enterPort(canvas, true); }
    void mouseEnterInletArea(PatcherComponent *canvas) override { enterPort(canvas, false); }
    void mouseExitOutletArea(PatcherComponent *canvas) override;
    void mouseExitInletArea(PatcherComponent *canvas) override;
    void mouseConnectBegin(PatcherComponent *canvas) override;
    void mouseConnectEnd(PatcherComponent *canvas) override;
    void timerCallback() override;

    // A new bubble for the canvas's hovered port, or none in presentation.
    void makeAssistanceComponent(PatcherComponent *canvas);
    AssistanceComponent *getAssistance() const { return assistance.get(); }
    bool isConnecting() const { return connecting; }

  private:
    void enterPort(PatcherComponent *canvas, bool isOutlet);

    std::unique_ptr<AssistanceComponent> assistance;
    bool connecting = false;
    PatcherComponent *pendingCanvas = nullptr;
    // Only compared, never followed.
    const void *lastBox = nullptr;
    uint32_t lastTime = 0;
};
