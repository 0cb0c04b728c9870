// The canvas of one patcher view: a scrolling viewport over a content
// component that paints the background, and the fixed world component in
// which everything on the canvas lives, its middle at canvas point (0, 0).
// It keeps one component per box and per cord of the patcher and follows
// the model's notifications about them, which the view hands it.
#pragma once

#include "patcher/view/AlignmentGuideComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/PaletteTargetComponent.h"
#include "patcher/view/PatcherContentComponent.h"
#include "patcher/view/PatcherDisableScreen.h"
#include "patcher/view/PatcherLayerComponent.h"
#include "patcher/view/PatcherViewport.h"
#include "patcher/view/PointerTable.h"
#include "patcher/view/SelectedComponentSet.h"
#include "patcher/view/TingeComponent.h"
#include "patcher/view/ZoomController.h"

#include "ui/windows/DragRecipient.h"

#include "kiv.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A cord's corner points as its "midpoints" attribute gives them.
std::vector<t_atom> patchline_midpoint_atoms(t_object *line);

class PatcherComponent;
class BoxComponent;
class ParameterMappingOverlay;
class PatchlineComponent;
class PatchlineDeleterComponent;
class SelectableComponent;
class BoxScalingComponent;

// What the canvas reports to the hints, guides and probes around it. Every
// operation does nothing unless a listener overrides it; the canvas calls
// its listeners from the last to the first.
class PatcherComponentListener
{
  public:
    virtual void mouseEnterOutletArea(PatcherComponent *) {}
    virtual void mouseExitOutletArea(PatcherComponent *) {}
    virtual void mouseEnterInletArea(PatcherComponent *) {}
    virtual void mouseExitInletArea(PatcherComponent *) {}
    virtual void mouseConnectBegin(PatcherComponent *) {}
    virtual void mouseConnectEnd(PatcherComponent *) {}
    virtual void mouseEnterBox(PatcherComponent *) {}
    virtual void mouseExitBox(PatcherComponent *) {}
    virtual void mouseMoveOverBox(PatcherComponent *) {}
    virtual void mouseDownOverBox(PatcherComponent *) {}
    virtual void mouseDragOnBox(PatcherComponent *) {}
    virtual void mouseUpOverBox(PatcherComponent *) {}
    virtual void mouseEnterLine(PatcherComponent *) {}
    virtual void mouseMoveOverLine(PatcherComponent *) {}
    virtual void mouseDownOverLine(PatcherComponent *) {}
    virtual void mouseUpOverLine(PatcherComponent *) {}
    virtual void mouseExitLine(PatcherComponent *) {}
    virtual void mouseEnterLineLocked(PatcherComponent *) {}
    virtual void mouseExitLineLocked(PatcherComponent *) {}
    virtual void moveBoxBegin(PatcherComponent *, bool) {}
    // Before a step of a move is applied, by (dx, dy) from where the boxes
    // began: what to add to the offset of the rectangle being shown, where
    // the boxes snap.
    virtual void snapMoveStep(PatcherComponent *, double, double, double &, double &) {}
    virtual void movedBox(PatcherComponent *) {}
    virtual void moveBoxEnd(PatcherComponent *) {}
    virtual void sizeBoxBegin(PatcherComponent *, bool) {}
    virtual void sizedBox(PatcherComponent *) {}
    virtual void sizeBoxEnd(PatcherComponent *) {}
    virtual void freeingLine(PatcherComponent *, juce::Component *) {}
    virtual void sizeOpenRectBegin(PatcherComponent *) {}
    virtual void sizedOpenRect(PatcherComponent *) {}
    virtual void sizeOpenRectEnd(PatcherComponent *) {}
    virtual void lineWatchpointGotMessage(PatcherComponent *, juce::Component *) {}
    virtual ~PatcherComponentListener() = default;
};

// The components of one layer in stacking order, held in runs of a few
// dozen by plain components the size of the layer (so a run's positions are
// the layer's). The toolkit, for every child it paints, walks the siblings
// in front of it; in runs that walk is short, and painting a layer costs
// what is visible rather than what the layer holds.
class StackedLayer
{
  public:
    static constexpr int k_run = 64;

    explicit StackedLayer(juce::Component &layer) : layer(layer) {}
    ~StackedLayer();

    // To the front of the layer, added when it is not in it.
    void toFront(juce::Component *c);
    // Just behind other, which must be in the layer.
    void toBehind(juce::Component *c, juce::Component *other);
    void remove(juce::Component *c);
    bool contains(const juce::Component *c) const;
    // The component just behind c in the layer, or null.
    juce::Component *behind(const juce::Component *c) const;
    // The components back to front.
    std::vector<juce::Component *> order() const;
    // The components whose bounds touch the rectangle (the layer's
    // coordinates), passing over the runs outside it.
    void touching(const juce::Rectangle<int> &rect, std::vector<juce::Component *> &out) const;
    // While held, the runs do not follow their components' bounds; let go,
    // each fits them once.
    void holdFitting(bool hold);

  private:
    juce::Component *runOf(const juce::Component *c) const;
    juce::Component *newRun(int index);
    void adopt(juce::Component *run, juce::Component *c, int index);
    void split(juce::Component *run);

    juce::Component &layer;
    std::vector<std::unique_ptr<juce::Component>> runs;
    bool held = false;
};

class PatcherComponent : public juce::Component,
                         public juce::DragAndDropTarget,
                         public juce::FileDragAndDropTarget,
                         public kiv::ShowsKernelObject
{
  public:
    static constexpr double k_minzoom = 0.25;
    static constexpr double k_maxzoom = 4.0;
    // Milliseconds a box or cord takes to fade in or out; 0 while a
    // snapshot is rendered without fades.
    static int s_boxfadetime;
    // Milliseconds a scroll asked to glide takes.
    static constexpr int k_scrollanimationtime = 200;

    PatcherComponent(t_object *patcher, t_object *view);
    ~PatcherComponent() override;

    PatcherViewport *getViewport() { return viewport.get(); }
    // Events inside the canvas concern its view.
    t_object *shownKernelObject() const override { return view; }
    ZoomController *getZoomController() { return zoomController.get(); }
    juce::Component *getContentComponent();
    juce::Component *getWorldComponent() { return worldComponent.get(); }
    // The pointer's place on the canvas (snapped to the grid where the view
    // snaps), when it is over the part of the canvas that shows.
    bool mousePositionOnCanvas(double &x, double &y);
    PatcherLayerComponent *getBoxLayer() { return boxLayer.get(); }
    PatcherLayerComponent *getBackgroundBoxLayer() { return backgroundBoxLayer.get(); }
    PatcherLayerComponent *getPatchCordLayer() { return patchCordLayer.get(); }
    PatcherLayerComponent *getHideWhenDraggingLayer() { return hideWhenDraggingLayer.get(); }
    PatcherLayerComponent *getToolsLayer() { return toolsLayer.get(); }
    PatcherLayerComponent *getPatchingToolsLayer() { return patchingToolsLayer.get(); }
    PatcherComponentDisableScreen *getDisabledOverlay() { return &disabledOverlay; }
    PatcherComponentDisableScreen *getFrozenOverlay() { return &frozenOverlay; }
    // A box or cord layer's components, back to front.
    std::vector<juce::Component *> getStackingOrder(juce::Component *layer) const;
    // The parameter-mapping overlay over the visible canvas.
    juce::Component *getMappingOverlayComponent();
    double getZoomFactor() const { return zoomController->zoom; }
    bool getLocked() const;
    bool getPresentation() const;

    // Brings the zoom into range, snaps it to 1.0 near 1.0, and does
    // nothing for a change under 0.001; true when it changed.
    bool ZoomTo(double zoom, bool aroundPoint = false, juce::Point<double> point = {});
    // The canvas point that a zoom without a point keeps in the middle of
    // the visible area (at, width, height: that area in content positions).
    juce::Point<double> zoomAnchor(juce::Point<int> at, int width, int height);

    // The scrollable extent follows the boxes; through the queue element
    // many requests in one pass cost one recomputation.
    void doUpdateBounds();
    void setBoundsUpdate();
    static void updateBoundsForPatcherComponent(PatcherComponent *canvas);
    bool boundsUpdateSuspended = false;
    // Extent recomputations so far.
    long boundsUpdateCount() const { return m_boundsupdates; }
    // Box repaints asked by the model's redraw notifications so far.
    long redrawCount() const { return m_redraws; }

    void initBoundsAndVisibility();
    // The view's first components: one for every box, back to front, then
    // for every cord, and the extent and visibility once they are all made.
    void makeFirstComponents(const std::vector<t_object *> &boxes, const std::vector<t_object *> &lines);
    // From now until the first components are made, the extent is read
    // once and serves every recomputation, unless something asks for one:
    // making components changes nothing the extent is made of.
    void keepSpanUntilMade() { spanKeptUntilMade = true; }
    void updateVisibilityOfContent(bool animate);
    void patcherviewnotify_viewspan() { doUpdateBounds(); }
    // The view's scroll-bar flags, applied to the viewport.
    void setScrollBarsEnabled(bool horizontal, bool vertical);
    void repaintContent();

    // The canvas point at the content position, and back.
    void contentToCanvas(juce::Point<int> p, double &x, double &y) const;
    juce::Point<int> canvasToContent(double x, double y) const;
    void scrollViewportTo(const juce::Point<double> *point, bool animate);
    void scrollViewportToShow(const t_rect &rect, bool animate);

    // The colour the background shows: the locked colour while the view is
    // locked, the editing colour otherwise.
    juce::Colour backgroundColour() const;
    juce::Colour getCurrentBackgroundColour() const { return backgroundColour(); }

    // Paints so far (for the first painted frame).
    int paintCount() const { return m_paints; }
    void notePaint() { ++m_paints; }

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override { visibilityChanged(); }
    void lookAndFeelChanged() override;
    void focusGained(FocusChangeType) override;
    bool keyPressed(const juce::KeyPress &) override { return false; }
    bool keyStateChanged(bool) override { return false; }

    // The content component paints the drop target's frame while set.
    void setDragAndDropActive(bool active);
    // The colour the rubber band fills with: the interface colour
    // "box_selection_background", read when the first canvas is made.
    static juce::Colour activeBoxSelectionColour();

    // ---- the model's notifications

    void patchernotify_rect() {}
    void patchernotify_bgcolor() { repaintContent(); }
    void patchernotify_free() {}
    void patchernotify_bglocked();
    // Around a flush that tells of many boxes or cords at once (a large
    // paste, its undo): the canvas's world is kept off screen meanwhile and
    // shown again at the end, in one layout and repaint pass.
    void patchernotify_batchbegin();
    void patchernotify_batchend();

    void patcherviewnotify_presentation() { updateVisibilityOfContent(true); }
    void patcherviewnotify_locked() { updateVisibilityOfContent(false); }
    void patcherviewnotify_mappingenabled(bool enabled, long kind, juce::Colour colour);
    void patcherviewnotify_activate(bool active);

    void boxnotify_newobject(t_object *box);
    void boxnotify_free(t_object *box);
    void boxnotify_rect(t_object *box);
    void boxnotify_presentation_rect(t_object *box);
    void boxnotify_hidden(t_object *box);
    void boxnotify_presentation(t_object *box);
    void boxnotify_zorder(t_object *box);
    void boxnotify_background(t_object *box);
    void boxnotify_canhilite(t_object *box);
    void boxnotify_ignoreclick(t_object *box);
    void boxnotify_redraw(t_object *box) { boxnotify_redrawcontents(box); }
    void boxnotify_redrawcontents(t_object *box);
    void boxnotify_color(t_object *box);
    void boxnotify_outline(t_object *box);
    void boxnotify_inletoutlet(t_object *box);
    void boxnotify_annotation(t_object *box);
    void boxnotify_grabfocus(t_object *box);
    // A held view made for a box whose component lacks its canvas: the
    // canvas goes into the component.
    void attachContainedView(t_object *box);
    void boxnotify_opaque(t_object *box);
    void boxnotify_useimagebuffer(t_object *box);
    void boxnotify_textchanged(t_object *box);
    void boxnotify_textcolor(t_object *box);
    void boxnotify_readonly(t_object *box);
    void boxnotify_wordwrap(t_object *box);
    void boxnotify_useellipsis(t_object *box);
    void boxnotify_autoscroll(t_object *box);
    void boxnotify_wantsreturn(t_object *box);
    void boxnotify_wantstab(t_object *box);
    void boxnotify_textmargins(t_object *box);
    void boxnotify_editonclick(t_object *box);
    void boxnotify_showcaption(t_object *) {}
    void boxnotify_hidecaption(t_object *) {}

    void linenotify_newobject(t_object *line);
    void linenotify_hidden(t_object *line);
    void linenotify_free(t_object *line);
    void linenotify_linechanged(t_object *line);
    void linenotify_color(t_object *line);
    void linenotify_addwiretap(t_object *line);
    void linenotify_removewiretap(t_object *line);
    void linenotify_pulsate(t_object *line);
    void linenotify_watchpoint_gotmessage(t_object *line);

    // The components tell the canvas they go, so its tables never hold them.
    void notifyBoxComponentIsAboutToDie(BoxComponent *component, t_object *box);
    void notifyPatchlineComponentIsAboutToDie(PatchlineComponent *component, t_object *line);

    // ---- lookups and small services

    BoxComponent *boxComponentFromBox(t_object *box) const;
    PatchlineComponent *lineComponentFromLine(t_object *line) const;
    // The components in creation order.
    std::vector<BoxComponent *> getBoxComponents() const;
    // The component of a box in this canvas, or null.
    BoxComponent *getBoxComponent(t_object *box) const;
    std::vector<PatchlineComponent *> getLineComponents() const;
    size_t numBoxComponents() const { return boxComponents.size(); }
    size_t numLineComponents() const { return lineComponents.size(); }

    void notifySelectionChanged(t_symbol *kind);
    // Forgets or sets what the mouse is near.
    void updateMouseNearParameters(long kind, juce::Component *component, long index);
    // Seam: the parameter layer. No box is mapped until it exists.
    bool isBoxMapped(BoxComponent *component, long kind) const;
    void freeCachedImages();
    t_object *getDragReceiver() const { return patcher; }
    t_object *getDragReference() const { return view; }
    void addListener(std::unique_ptr<PatcherComponentListener> listener);
    bool removeListener(PatcherComponentListener *listener);

    // ---- selection (PatcherComponent_selection.cpp)

    // The selected boxes as object atoms (see SelectedComponentSet); while
    // parameter mapping is on nothing counts as selected: count 0, null, -1.
    long getSelectedBoxes(long *count, t_atom **atoms, long before = 0, long after = 0);
    long getSelectedLines(long *count, t_atom **atoms);
    // The boxes (cords) the atoms name become the selection; atoms naming
    // nothing shown here are skipped. In presentation only boxes in
    // presentation and no cords.
    void setSelectedBoxes(long count, const t_atom *atoms);
    void setSelectedLines(long count, const t_atom *atoms);
    // New arrays of the hidden boxes (cords), in component order: 0; none:
    // count 0, null, -1.
    long getHiddenBoxes(long *count, t_atom **atoms);
    long getHiddenLines(long *count, t_atom **atoms);
    // Every box (cord) is hidden exactly when the atoms name it: 0.
    long setHiddenBoxes(long count, const t_atom *atoms);
    long setHiddenLines(long count, const t_atom *atoms);
    // 1: the boxes (and the individual selection in a group); 2: the cords.
    void deselectAll(long which);
    void updateSelectedBoxesForView();
    BoxComponent *getGroupIndividualSelection() const { return groupIndividualSelection; }
    // A box about to be selected by a click or a band, in a group: the
    // whole group, or the box alone once a member is the individual
    // selection. Appended to `list` when given, else made the selection.
    // False when the box is in no group.
    bool handleBoxGroup(BoxComponent *component, std::vector<SelectableComponent *> *list);
    // The rubber band (world positions; null for everything): without
    // toggle the selection becomes what the band touches, with it what it
    // touches flips from the band's start. Nothing while locked.
    void selectWithin(bool boxes, bool lines, const juce::Rectangle<int> *rect, bool toggle);
    // A band begins: only what is selected now is "selected_at_drag_start".
    void markSelectedAtDragStart();
    void scrollSelectedObjectsIntoView(bool animate);
    // Removes the selection through the controller; with one box and
    // `extract`, the box is first taken out of its chain of cords.
    void deleteSelection(bool extract);
    void deleteSelection() { deleteSelection(juce::ModifierKeys::currentModifiers.isShiftDown()); }
    static bool canBoxBeExtracted(t_object *patcher, t_object *box);
    static void extractBox(t_object *patcher, t_object *box);
    // A selected cord comes to the front of its layer.
    void bringLineToFront(PatchlineComponent *component);

    // The sizing handles of a selected box, in the hide-when-dragging layer.
    // frame: the box's frame when the caller has read it for all its handles.
    BoxSizingComponent *createBoxSizingComponent(BoxComponent *component, int actionMode, int positionMode,
                                                 const BoxSizingComponent::Frame *frame = nullptr);
    void freeBoxSizingComponentsForBoxComponent(BoxComponent *component);
    // The box's handles as (position, action) sizing modes, in creation order.
    std::vector<std::pair<int, int>> getBoxSizingHandles(BoxComponent *component) const;
    // The scaling tool hides the sizing handles while it frames the boxes.
    bool isScalingToolActive() const;

    t_object *patcher;
    t_object *view;

    SelectedComponentSet selectedBoxes{this}, selectedLines{this};
    std::vector<BoxComponent *> currentBoxes;
    // Changes whenever a box comes, goes, is restacked or changes its
    // rectangle other than by the gesture under way: what a gesture found
    // about the other boxes holds while it stays the same.
    uint64_t otherBoxesSerial = 0;
    // Cords being made.
    std::vector<t_object *> pendingLines;
    juce::Component *nearComponent = nullptr;
    long nearKind = 0, nearIndex = 0;
    // The press in progress: the component it began on, its input source,
    // world position and modifiers.
    juce::Component::SafePointer<juce::Component> pressedComponent;
    bool pressInProgress = false;
    int pressSourceType = 0, pressSourceIndex = -1;
    juce::Point<int> pressPosition;
    juce::ModifierKeys pressModifiers;
    bool pressHadEffect = false, dragInProgress = false;
    t_rect duplicateSpan{0, 0, 0, 0};
    juce::Component::SafePointer<BoxComponent> learningFocusBox;
    std::unique_ptr<ParameterMappingOverlay> mappingOverlay;
    BoxComponent *groupIndividualSelection = nullptr;
    // The rubber band, in world positions, while it is drawn.
    bool rubberBandActive = false;
    juce::Rectangle<int> rubberBand;
    bool dropActive = false;

    // The covers shown while the view's interface is disabled and while its
    // device is frozen.
    PatcherComponentDisableScreen disabledOverlay{*this, PatcherComponentDisableScreen::disabledColour()};
    PatcherComponentDisableScreen frozenOverlay{
        *this, PatcherComponentDisableScreen::frozenColour(frozenSourceColour())};
    // The colour the frozen cover takes: the parameter layer's default
    // colour 42 (the current one when the host handed its colours over); a
    // neutral grey in a program without that layer.
    static juce::Colour frozenSourceColour();
    // The sizing mode of a box resize; 9 when none.
    int sizingMode = 9;

    // ---- the canvas's editing state, shared by its gestures
    t_object *controller = nullptr;
    bool segmentedConnection = false, connectionContinues = false;
    PatchlineComponent *segmentDragLine = nullptr;
    int segmentDragIndex = -1;
    bool connectOnRelease = false;
    bool reconnecting = false, replaceOriginals = false;
    bool connectingFromOutlet = false;
    t_object *reconnectBox = nullptr;
    int reconnectIndex = -1;
    double portSpacing = 0.0;
    long pressKind = 0, previousPressKind = 0, pressIndex = 0;
    bool addedByShiftPress = false;
    PatchlineComponent *dragOverLine = nullptr;
    long dragOverLineIndex = -1;
    juce::Component::SafePointer<PatcherComponent> editCanvas;
    BoxComponent *editBox = nullptr;
    juce::Point<int> lastDragPosition;
    // Canvas units, newest first, at most 10.
    std::vector<juce::Point<float>> mouseHistory;
    bool editOnRelease = false, pressedWhileLocked = false, movingBoxes = false, firstMoveStep = false,
         firstSegmentStep = false, sizingBoxes = false, transactionOpen = false, moveBothRects = false,
         optionConsumed = false, openRectWidthDrag = false, openRectHeightDrag = false,
         openRectIsDevice = false;
    t_rect openRectAtPress{0, 0, 0, 0};
    bool contextClickLatch = false, lineClickSelected = false;
    juce::Component::SafePointer<BoxComponent> currentUseBox;
    bool dragScrolling = false;
    juce::Point<int> dragScrollOffset;
    double magnifyZoom = 1.0, magnifyTime = 0.0;

    // ---- cord making (PatcherComponent_cords.cpp)
    t_object *startConnecting(BoxComponent *box, long index, bool fromOutlet);
    void insertPendingLineEndpoint(t_object *line, juce::Point<int> world);
    void updatePendingLinesEndpoint(juce::Point<int> world);
    void updateHighlightedInletOrOutlet(double x, double y);
    bool getMouseDragLine(juce::Line<float> &line);
    void finishPendingLine(const juce::MouseEvent &event);
    // Throws away the cords being made.
    void abandonPendingLine(bool immediate);
    void handleDragConnection(const juce::MouseEvent &event);
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &event, int &segment);
    void handleClickOnPatchline(const juce::MouseEvent &event, PatchlineComponent *line, int segment);
    void handleDragPatchline(const juce::MouseEvent &event);
    void lockedLineEditMouseMove(const juce::MouseEvent &event);
    void lineContextualMenu(const juce::MouseEvent &event);
    void addMousePositionToHistory(const juce::MouseEvent &event);
    // The cord deleter of a locked view, while one shows.
    juce::Component::SafePointer<juce::Component> lineDeleter;
    // The handle under the mouse; each handle sets itself on entering and
    // clears itself on leaving.
    class PatchlineHandleComponent *getActivePatchlineHandleComponent() const;
    void setActivePatchlineHandleComponent(PatchlineHandleComponent *handle);
    // The near component when it is a cord, else null.
    PatchlineComponent *getMouseNearLine() const;
    // While a cord is being made or a cord end dragged: new handles stay
    // hidden, the cord being drawn shows instead.
    bool isDraggingConnection() const { return reconnecting || !pendingLines.empty(); }
    // Tells every listener, from the last made to the first.
    void notifyListeners(void (PatcherComponentListener::*operation)(PatcherComponent *));
    // The world position and canvas units of an event.
    juce::Point<int> eventToWorld(const juce::MouseEvent &event) const;
    juce::Point<double> worldToCanvas(juce::Point<int> world) const;

    juce::Component::SafePointer<PatchlineHandleComponent> activeHandle;
    // For a cord that replaces or duplicates another while an end is
    // dragged: the port that end was attached to, so that several cords
    // dragged together keep their spacing.
    std::unordered_map<t_object *, long> formerPortIndex;
    // -- end of cord making

    // ---- moving and sizing boxes (PatcherComponent_moving.cpp)
    void beginMoveSelectedBoxes(bool mouseDriven);
    void beginMoveBoxes(long count, t_atom *atoms, t_symbol *verb, bool mouseDriven);
    // The total displacement since the move began, canvas units.
    void moveBoxes(double dx, double dy);
    void endMoveBoxes();
    void beginSizeSelectedBoxes(bool mouseDriven, int mode);
    void beginSizeBoxes(long count, t_atom *atoms, bool mouseDriven, int mode);
    void sizeBoxes(double dx, double dy);
    static void constrainAspectRatio(int mode, double &left, double &top, double &right, double &bottom,
                                     const t_rect &start);
    void endSizeBoxes();
    void finishMoveOrSizeObjects();
    long getCurrentBoxes(long *count, t_atom **atoms);
    void getEffectiveSnapSettings(bool &grid, bool &objects);
    void updateDragoverFeedback(bool final);
    void addDragoverFeedbackBadge(BoxComponent *component, t_object *target);
    void deleteAllDragoverFeedbackBadges();
    bool canSizeOpenRect(const juce::MouseEvent &event, bool &width, bool &height, bool &device);
    // The open rectangle dragged by its edge (the canvas's mouse drives
    // it): a press that canSizeOpenRect caught begins with its three
    // answers; each step takes the canvas distance since the press; the
    // release ends the transaction.
    void beginSizeOpenRect(bool width, bool height, bool device);
    void sizeOpenRect(double dx, double dy);
    void endSizeOpenRect();
    // The scale menu: mode 0 scales the boxes, 1 their spacing, 2 opens
    // space; choosing the active mode again switches the tool off.
    void handle_scale_menu(int mode);
    bool isScaleActive() const;
    bool isScaleSpaceActive() const;
    BoxScalingComponent *getScalingComponent() const { return scalingComponent.get(); }
    void freeScalingComponent();
    // A box goes: it leaves the dragover lists and loses its badge.
    void forgetDragoverBox(t_object *box);
    // The margin boxes snap to beside their neighbours (preference
    // "patcher_boxsnapmargin", defined with the first canvas).
    static double boxSnapMargin();
    static void defineBoxSnapMarginPreference();

    // Owned sizing handles, by box component; the scaling frame or null.
    std::unordered_map<BoxComponent *, std::vector<std::unique_ptr<BoxSizingComponent>>> sizingComponents;
    std::unique_ptr<BoxScalingComponent> scalingComponent;

  private:
    void collectCurrentBoxes(long count, t_atom *atoms);
    void setHideWhenDraggingShown(bool shown);
    void openGestureTransaction(const char *name);
    void moveLinesBetweenCurrentBoxes(t_object *first, const t_rect &firstBefore);
    void findDragoverCandidates();
    // The cords between the moved boxes and the boxes that may take a
    // dragged box, found when the gesture begins.
    std::vector<t_object *> movedLines, dragoverCandidates;
    // The start rectangles of the moved boxes, and the boxes they were read for.
    std::vector<t_rect> stepStarts;
    std::vector<BoxComponent *> stepStartBoxes;

  public:
    // -- end of moving and sizing

    // ---- events over boxes and the canvas's keys (PatcherComponent_boxevents.cpp)
    // Each answers true when the event is the box's to operate, false when
    // the canvas took it for editing.
    bool mouseDown(const juce::MouseEvent &event, BoxComponent *component, long kind, long index,
                   bool mayEdit, bool interaction);
    bool mouseDrag(const juce::MouseEvent &event, BoxComponent *component);
    bool mouseUp(const juce::MouseEvent &event, BoxComponent *component);
    // The patcher's box listeners hear the mouse over the box, whatever the
    // canvas then does with the event.
    void tellBoxListeners(t_symbol *msg, BoxComponent *component, const juce::MouseEvent &event);
    // A canvas held in a box reports the pointer over it as over that box.
    void tellHoldingBox(const juce::MouseEvent &event, bool enter);
    bool pointerInHolder = false;
    void showBoxClue(BoxComponent *component);
    t_object *clueBox = nullptr; // the box whose clue was written last, never read through
    bool mouseMove(const juce::MouseEvent &event, BoxComponent *component);
    bool mouseEnter(const juce::MouseEvent &event, BoxComponent *component);
    bool mouseExit(const juce::MouseEvent &event, BoxComponent *component);
    bool mouseDoubleClick(const juce::MouseEvent &event, BoxComponent *component);
    bool mouseWheelMoveOverBox(const juce::MouseEvent &event, const juce::MouseWheelDetails &wheel,
                               BoxComponent *component);
    bool keyPressed(const juce::KeyPress &key, BoxComponent *component);
    bool focusGained(FocusChangeType type, BoxComponent *component);
    BoxComponent *getFocusedChildBoxComponent();
    PatcherComponent *getTopLevelPatcherComponent();
    void showCircleMenuFor(BoxComponent *component);
    // A release where the press began, for a press whose box goes.
    void endPressOn(BoxComponent *component);
    // What every release ends: the press, moving and sizing.
    void endPress(BoxComponent *component);
    // Whether the view hands this box the events it gets now: locked, or
    // auto-locking an unselected box.
    bool boxOperated(BoxComponent *component) const;
    // The keys of the canvas (every key the content component gets):
    // whether the key was handled. The key release answers false.
    bool keyPressedFromContentComponent(const juce::KeyPress &key);
    bool keyStateChangedFromContentComponent(bool down);
    // Sends a box's key message ("key", "keyup") to an object that has it,
    // between the view's "keymessage_begin" and "keymessage_end"; whether it
    // answered nonzero.
    bool sendKeyMessageToObject(t_object *object, const juce::KeyPress &key, t_symbol *message);
    // A single box dragged with Shift over a cord it could sit in.
    void handleDragBoxOverLineHitTest();
    void clearDragBoxOverLineState();
    void handleDragBoxOverLineMouseUp();
    // The key presses reported as down and not yet as up, by every canvas.
    static std::vector<juce::KeyPress> s_current_keys_down;
    // The round button at the box under the pointer (at most one).
    std::unique_ptr<juce::Component> inspectorButton;

    // What decides whether a press on a box operates it (true) or edits.
    struct PressFacts {
        bool locked = false, cordUnderMouse = false, cordsPending = false, ignoresClicks = false,
             command = false, interaction = false, currentUseBox = false, autolock = false,
             operateSelected = false, selected = false, shift = false, option = false;
        long kind = 0;
    };
    static bool boxTakesPress(const PressFacts &facts);
    // What decides whether a click on a box starts editing its text at
    // the release.
    struct EditFacts {
        bool wasSelected = false, selectTextOnClick = false, canEdit = false, mayEdit = false,
             anyModifier = false, grouped = false, individualSelection = false, autolock = false,
             wantsDoubleClick = false;
        int clicks = 1;
    };
    static bool editsOnRelease(const EditFacts &facts);

  private:
    void selectOnPress(const juce::MouseEvent &event, BoxComponent *component, bool mayEdit);
    bool endOfPress();
    void endGesture(bool hadPending);
    void releasePress();
    bool isPressSource(const juce::MouseEvent &event) const;
    juce::Point<int> worldPosition(const juce::MouseEvent &event) const;
    bool isAutoRepeat(const juce::KeyPress &key) const;
    bool mappingKey(const juce::KeyPress &key);
    bool navigationKey(const juce::KeyPress &key);
    bool cordNavigationKey(const juce::KeyPress &key);
    bool editingKey(const juce::KeyPress &key);
    bool keyCommand(const juce::KeyPress &key);

  public:
    // -- end of events over boxes

    // ---- the canvas's own mouse, drag and drop (PatcherComponent_mouse.cpp)
    void beginMouseDown(const juce::MouseEvent &event, juce::Component *component);
    bool insideMouseDownForEvent(const juce::MouseEvent &event) const;
    void grabCanvasKeyboardFocus();
    void setCurrentUseBox(BoxComponent *component);
    void setLearningFocusBox(BoxComponent *component, bool reveal);
    void freeInspectorButtonIfSafe();

    // The toolkit's events on empty canvas, handed on by the content
    // component (any component's coordinates). A double click is
    // recognised on release, so mouseDoubleClick does nothing.
    void mouseEnter(const juce::MouseEvent &event) override;
    void mouseExit(const juce::MouseEvent &event) override;
    void mouseMove(const juce::MouseEvent &event) override;
    void mouseDown(const juce::MouseEvent &event) override;
    void mouseDrag(const juce::MouseEvent &event) override;
    void mouseUp(const juce::MouseEvent &event) override;
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    // The pinch: zooms around the event's point, never below 100%;
    // pinches within 1.5 s of each other compound. Nothing while locked.
    void mouseMagnify(const juce::MouseEvent &event, float scale) override;
    // Hand scrolling: the content follows the pointer.
    void handleDragScroll(const juce::MouseEvent &event);
    // Scrolls while a drag is outside the visible area, faster the further
    // out, and asks for repeated drags so that it goes on while the pointer
    // rests.
    void handleDragAutoScroll(const juce::MouseEvent &event);
    // The view position step of an overshoot past an edge (pixels).
    static int autoScrollStep(int overshoot);
    void repaintDragRect();
    // A new object box at the event's point (snapped to the grid when the
    // view snaps), its text being edited.
    void showObjectPalette(const juce::MouseEvent &event);
    // The release of the press in progress, whatever it was.
    void endCanvasPress();

    // Drags of drag descriptions and files from other programs. The
    // receiver is the box under the pointer when it takes the drag, else
    // the patcher, in this view.
    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;
    // Snaps a drag position (this component's coordinates) to the grid or
    // to the edges of nearby boxes, showing guides where it meets a box.
    virtual void itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &position);
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    void deleteAlignmentGuides();
    // Made when first asked for.
    DragRecipient *getDragRecipient();
    // The box under the point (this component's coordinates) becomes the
    // drag's target when it takes the drag (its drop actions replace the
    // patcher's); off every such box the patcher's offer comes back.
    void followDropBox(t_jdrag *drag, juce::Point<int> point);
    // The target box is left: it hears "dragexit" when it is still here.
    void leaveDropBox(t_jdrag *drag);

    // Hints of a locked view: the frontmost box under the pointer with a
    // hint, in the boxes, then in the background boxes; null when
    // unlocked.
    juce::TooltipClient *getTooltipClientForHintObjectUnderMouse();
    juce::String getTooltip();
    void updateTooltipBounds(const juce::String &text, juce::Point<int> point, juce::Rectangle<int> area,
                             juce::Rectangle<int> &bounds);
    int getDelayBeforeTipAppears();

    // The red button over a cord went: it is deleted and, when given, the
    // cord's object is freed (the cord leaves the patcher).
    void makeDeleterDisappear(PatchlineDeleterComponent *deleter, PatchlineComponent *line);

    std::unique_ptr<AlignmentGuideComponent> horizontalGuide, verticalGuide;
    // Hands drags to the patcher with this view as their reference.
    std::unique_ptr<DragRecipient> dragRecipient;
    // The box that took the drag under the pointer, or null.
    t_object *dropBox = nullptr;
    // The zoom the last pinch asked for (after the 100% floor).
    double magnifyRequestedZoom = 1.0;
    // -- end of the canvas's own mouse

    // ---- in-box text editing (PatcherComponent_textedit.cpp)
    void setCurrentEditBox(BoxComponent *component);
    BoxComponent *getCurrentEditBox() const { return editBox; }
    // Starts editing the box's text, inserting `text` when given.
    void beginEditBox(t_object *box, const char *text);
    void setEditBoxHighlightedRegion(long start, long end);
    void setEditBoxCaretPosition(long position);
    // Ends the edit of `which` (the edited box when null): the component of
    // the box that stands where the edited one stood (ending an edit may
    // replace the box), or null.
    BoxComponent *endEditBox(BoxComponent *which = nullptr);
    // The edited box made wide enough for its editor's widest line, so that
    // all of it shows as it is typed.
    void fitEditBoxToText(BoxComponent &box);
    // -- end of in-box text editing

    // ---- edit commands (PatcherComponent_edit.cpp)
    // Each goes to the box being edited, else to a focused box that is
    // operated, else to the selection through the editing controller.
    // Nothing while parameter mapping is on.
    void menu_cut();
    void menu_copy(bool compressed);
    // At the last press (a contextual paste) or by the controller's offset.
    // Clipboard text that is not patcher content pastes nothing and says so.
    void menu_paste(bool atPress);
    void menu_clear();
    // A copy of the selection; a further duplicate repeats how far the user
    // moved the last copies. Nothing in a locked view.
    void menu_dup();
    // The colour of the first selected cord, else of the first selected box;
    // false when nothing is selected.
    bool getColorOfSelection(t_jrgba *colour);
    void menu_reference();
    long boxselectcount() const { return selectedBoxes.getNumSelected(); }
    long lineselectcount() const { return selectedLines.getNumSelected(); }
    // The selection summary that enables menu items.
    struct _pvselinfo {
        long boxes, lines, hiddenboxes, hiddenlines, clickableboxes, unclickableboxes, backgroundboxes,
            colouredboxes, infoboxes, fixwidthboxes, subpatcherboxes, presentationboxes, probedlines,
            probesflag0, probesflag1, probesanyflag, sameclass, editing, midpointlines, disabledlines,
            signallines, dblclickboxes;
    };
    void menu_selectioninfo(_pvselinfo *info);
    void addBoxesToSelection(long count, const t_atom *atoms);
    void addLinesToSelection(long count, const t_atom *atoms);
    bool isBoxSelected(t_object *box) const;
    // Scrolls the canvas rectangle into view when doIt and both scroll bars
    // show. 0.
    long reveal(const t_rect &rect, bool doIt, bool animate);
    // Marks the rectangle for a moment; a persistent mark stays (and is
    // returned) until fadeTingeAndDelete.
    TingeComponent *tinge(const t_rect &rect, bool hilite, bool reveal, bool animate, bool persistent);
    // Only for a persistent mark: fades it (time 0 or more) or removes it
    // at once (negative time).
    void fadeTingeAndDelete(TingeComponent *tinge, long time);
    void showTarget(int x, int y);
    void hideTarget();
    // The canvas point (-x, -y) at the viewport's top-left corner.
    void updateOffset(double x, double y);

    std::vector<std::unique_ptr<TingeComponent>> tinges;
    std::unique_ptr<PaletteTargetComponent> paletteTarget;
    // The marks fading on their own: gone with the canvas at the latest.
    struct PassingTinges {
        std::vector<juce::Component::SafePointer<TingeComponent>> list;
        ~PassingTinges();
    } passingTinges;
    // -- end of edit commands

    using juce::Component::focusGained;
    using juce::Component::keyPressed;
    using juce::Component::mouseDoubleClick;
    using juce::Component::mouseDown;
    using juce::Component::mouseDrag;
    using juce::Component::mouseEnter;
    using juce::Component::mouseExit;
    using juce::Component::mouseMove;
    using juce::Component::mouseUp;

  private:
    // `first`: made by the view's first making, which places, shows and
    // locks every component at its end, in one pass.
    void addBoxComponent(t_object *box, bool first);
    void addLineComponent(t_object *line, bool first);
    // Where a box component goes in its layer's stacking.
    void restack(t_object *box, BoxComponent *component);
    // Fades a component out, or hides it when it was never painted or fades
    // are off; the component may go at once afterwards.
    void fadeOutOrHide(juce::Component *component, int fadetime);
    void fadeIn(juce::Component *component, int fadetime);

    std::unique_ptr<PatcherViewport> viewport;
    std::unique_ptr<PatcherContentComponent> contentComponent;
    std::unique_ptr<juce::Component> worldComponent;
    bool worldHeldForBatch = false;
    // Boxes made or restacked during a batch, stacked at its end in one walk
    // of the model. Batches may nest: a removal of many boxes brackets what
    // it frees, and a pass of notifications may run inside it.
    bool inBatch = false;
    int batchDepth = 0;
    std::vector<t_object *> batchMade, batchRestacked;
    // The extent of the boxes and cords while it is kept for the making;
    // any request for a recomputation drops it.
    std::optional<t_rect> heldSpan;
    bool spanKeptUntilMade = false;
    bool makingFirst = false;
    void stackBatchMade();
    // The layers of the world, back to front as added: boxes in the
    // background, boxes, cords, tools, what hides while dragging, patching
    // aids.
    std::unique_ptr<PatcherLayerComponent> backgroundBoxLayer, boxLayer, patchCordLayer,
        hideWhenDraggingLayer, toolsLayer, patchingToolsLayer;
    std::unique_ptr<StackedLayer> backgroundBoxStack, boxStack, patchCordStack;
    std::unique_ptr<ZoomController> zoomController;
    // The components by object, and owned in creation order (keyed by a
    // running number so that one goes without moving the others).
    struct BoxEntry {
        BoxComponent *component;
        uint64_t order;
    };
    struct LineEntry {
        PatchlineComponent *component;
        uint64_t order;
    };
    PointerTable<t_object, BoxEntry> boxComponentTable;
    PointerTable<t_object, LineEntry> lineComponentTable;
    std::map<uint64_t, std::unique_ptr<BoxComponent>> boxComponents;
    std::map<uint64_t, std::unique_ptr<PatchlineComponent>> lineComponents;
    uint64_t m_nextorder = 0;
    std::vector<std::unique_ptr<PatcherComponentListener>> listeners;
    t_qelem *boundsQelem = nullptr;
    int m_paints = 0;
    long m_boundsupdates = 0;
    long m_redraws = 0;
    // The boxes and cords marked when the rubber band began.
    std::vector<t_object *> markedAtDragStart;
    // The components a band may choose, in component order: what it
    // touches, and with toggle what was selected when it began.
    template <class C, class Table>
    std::vector<C *> bandCandidates(StackedLayer &stack, const Table &table, const juce::Rectangle<int> &rect,
                                    bool toggle);
};
