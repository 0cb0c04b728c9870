/*
 * Turns the canvas's enter and exit calls into marks on the box near the pointer, remembering the
 * marked box so that leaving clears that same one.
 */
#include "patcher/view/BoxIOComponentListener.h"

#include "patcher/view/BoxComponent.h"

void BoxIOComponentListener::hilite(PatcherComponent *canvas, bool isOutlet, bool on)
{
    auto *box = dynamic_cast<BoxComponent *>(canvas->nearComponent);
    // Command blocks only switching on; a highlight can still be cleared while it is held.
    if (!box || (on && juce::ModifierKeys::currentModifiers.isCommandDown()))
        return;
    box->setHilitedInletOutlet(on ? int(canvas->nearIndex) : -1, isOutlet);
}

void BoxIOComponentListener::mouseEnterBox(PatcherComponent *canvas)
{
    auto *box = dynamic_cast<BoxComponent *>(canvas->nearComponent);
    if (!box || juce::ModifierKeys::currentModifiers.isCommandDown())
        return;
    box->showIO = true;
    box->repaint();
    markedBox = box;
}

void BoxIOComponentListener::mouseExitBox(PatcherComponent *)
{
    if (BoxComponent *box = markedBox.getComponent()) {
        box->showIO = false;
        box->repaint();
    }
    markedBox = nullptr;
}
