// Snapping and alignment guides while boxes are moved or resized: the
// boxes snap to the edges and centres of other boxes, to neighbours at the
// snap margin, to straight cords and to the grid; guides show where a snap
// holds, and the values being changed go to a layout bubble or the clue
// window. Only pointer-driven changes are snapped; keyboard moves only show
// the guides of exact alignments.
#pragma once

#include "patcher/view/PatcherComponent.h"

#include "model/editing/snapindex.h"
#include "ui/windows/MyBubbleComponent.h"

#include <memory>
#include <vector>

class AlignmentGuideComponent;

class SizingPatcherComponentListener : public PatcherComponentListener, public juce::Timer
{
  public:
    // Snap flags: which edges may snap, and whether the boxes move whole.
    enum { snapLeft = 1, snapTop = 2, snapRight = 4, snapBottom = 8, snapMove = 16 };
    static constexpr int k_guideholdms = 950;

    explicit SizingPatcherComponentListener(PatcherComponent *canvas);
    ~SizingPatcherComponentListener() override;

    void moveBoxBegin(PatcherComponent *canvas, bool mouseDriven) override;
    void snapMoveStep(PatcherComponent *canvas, double dx, double dy, double &snapx, double &snapy) override;
    void movedBox(PatcherComponent *canvas) override;
    void moveBoxEnd(PatcherComponent *canvas) override;
    void sizeBoxBegin(PatcherComponent *canvas, bool mouseDriven) override;
    void sizedBox(PatcherComponent *canvas) override;
    void sizeBoxEnd(PatcherComponent *canvas) override;
    void sizeOpenRectBegin(PatcherComponent *canvas) override;
    void sizedOpenRect(PatcherComponent *canvas) override;
    void sizeOpenRectEnd(PatcherComponent *canvas) override;
    void timerCallback() override { freeAlignmentGuides(true); }

    void freeAlignmentGuides(bool fade);
    void makeAssistanceComponent();
    void freeAssistanceComponent();
    void showAt(PatcherComponent *canvas, const t_rect &rect, const juce::String &text);
    // A layout bubble that fades in and out at once and takes no clicks or
    // keys; shown pointing at a canvas rectangle grown by 10 pixels.
    static MyBubbleMessageComponent *newLayoutBubble();
    static void showLayoutBubbleAt(MyBubbleMessageComponent *bubble, PatcherComponent *canvas,
                                   const t_rect &rect, const juce::String &text);
    // The boxes whose rectangle for the mode touches the box's grown by 10;
    // the box itself stays in. A new array, or null.
    static void getNearBoxes(t_object *patcher, bool presentation, t_object *box, long *count,
                             t_atom **boxes);
    void snapBoxes(PatcherComponent *canvas, long count, t_atom *boxes, t_object *reference, long flags);
    // The flags a resize from that sizing mode snaps with.
    static long flagsForSizingMode(int mode);

    AlignmentGuideComponent *getVerticalGuide() const { return verticalGuide.get(); }
    AlignmentGuideComponent *getHorizontalGuide() const { return horizontalGuide.get(); }
    MyBubbleMessageComponent *getLayoutBubble() const;
    // Seam: the clue window. Until it exists its title and text are kept
    // here.
    const juce::String &getClueTitle() const { return clueTitle; }
    const juce::String &getClueText() const { return clueText; }
    bool isMouseDriven() const { return mouseDriven; }

  private:
    // What a snap changes: the offsets of the edges (a move changes no
    // size) and whether they are enough to apply.
    struct Snap {
        double dx = 0, dy = 0, dw = 0, dh = 0;
        bool noticeable = false;
    };
    // The snap of the reference box at rect start (the other changed boxes
    // following it), with its cords' ends offset by (offx, offy) from where
    // they are; shows the guides.
    Snap findSnap(PatcherComponent *canvas, long count, t_atom *boxes, t_object *reference, long flags,
                  const t_rect &start, double offx, double offy);
    // The box the moved boxes snap by: the one under the pointer, else the
    // nearest to their span (the first one for a move by the keyboard).
    t_object *moveReference(PatcherComponent *canvas, const std::vector<t_atom> &boxes);
    void begin(bool mouseDriven);
    void end();
    void report(PatcherComponent *canvas, const t_rect &span, const char *title, const juce::String &text);
    void clueWrite(const char *title, const juce::String &text);
    void clueClear();
    // The boxes not being changed, found again only when one of them or the
    // changed ones are not what they were.
    const t_snapindex &otherBoxes(PatcherComponent *canvas, long count, const t_atom *boxes);
    // The span of the moved boxes: found on the first step, then carried
    // along with the first box, as they all move by one offset.
    t_rect movedSpan(PatcherComponent *canvas, const std::vector<t_atom> &boxes);

    juce::Component::SafePointer<juce::Component> layoutBubble;
    PatcherComponent *canvas;
    bool mouseDriven = false;
    std::unique_ptr<AlignmentGuideComponent> verticalGuide, horizontalGuide;
    int guideHoldTime = k_guideholdms;
    juce::String clueTitle, clueText;
    t_snapindex others;
    std::vector<t_object *> othersLeftOut;
    uint64_t othersSerial = 0;
    bool othersPresentation = false;
    bool stepSnapped = false;
    // What the step's snap found: the moved boxes and the box they snap by.
    std::vector<t_atom> stepBoxes;
    t_object *stepReference = nullptr;
    bool spanKnown = false;
    size_t spanCount = 0;
    t_object *spanFirst = nullptr;
    t_rect span{0, 0, 0, 0}, spanFirstRect{0, 0, 0, 0};
};
