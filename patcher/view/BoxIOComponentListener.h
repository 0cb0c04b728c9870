// Marks what the pointer is over on the boxes: the inlet or outlet under it
// is highlighted, and the box under it shows all its inlets and outlets.
// Nothing while Command is held.
#pragma once

#include "patcher/view/PatcherComponent.h"

class BoxIOComponentListener : public PatcherComponentListener
{
  public:
    void mouseEnterOutletArea(PatcherComponent *canvas) override { hilite(canvas, true, true); }
    void mouseExitOutletArea(PatcherComponent *canvas) override { hilite(canvas, true, false); }
    void mouseEnterInletArea(PatcherComponent *canvas) override { hilite(canvas, false, true); }
    void mouseExitInletArea(PatcherComponent *canvas) override { hilite(canvas, false, false); }
    void mouseEnterBox(PatcherComponent *canvas) override;
    void mouseExitBox(PatcherComponent *canvas) override;

    BoxComponent *getMarkedBox() const { return markedBox.getComponent(); }

  private:
    void hilite(PatcherComponent *canvas, bool isOutlet, bool on);

    juce::Component::SafePointer<BoxComponent> markedBox;
};
