// The frame around a patcher view's canvas: it fills the content area of a
// patcher window and lays out, around the canvas (or the tabs that replace
// it), the four toolbars and the stack of bars that hang under the top
// toolbar: an empty palette slot, the find bar and the message bar with the
// patcher's obtrusive errors. It converts between the canvas's bounds and
// the whole frame's.
#pragma once

#include "kiv.h"
#include "patcher/frame/FindComponent.h"
#include "patcher/frame/MessageBarComponent.h"
#include "patcher/frame/PatcherTabbedComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PatcherFrameComponent;
class SaveByNameComponent;

enum PatcherToolbarMode { hidden = 0, normal = 1, editor = 2 };

// Keeps one edge of a target on an edge of an anchor, whenever the anchor
// moves or is resized. Rules: 0 right edge to the anchor's left edge, 1 left
// edge to its right edge, 2 bottom edge to its top edge, 3 top edge to its
// bottom edge.
class ComponentPositioner : public juce::ComponentListener
{
  public:
    ComponentPositioner(juce::Component *anchor, juce::Component *target, int edgeRule, bool keepSize,
                        int offset = 0);
    ~ComponentPositioner() override;
    void apply();
    void setOffset(int o) { offset = o; }
    int getOffset() const { return offset; }
    void componentMovedOrResized(juce::Component &, bool, bool) override { apply(); }

  private:
    juce::Component::SafePointer<juce::Component> anchor;
    juce::Component::SafePointer<juce::Component> target;
    int edgeRule;
    bool keepSize;
    int offset;
};

// One slot of the bar stack: hidden, it sits exactly behind the component
// above it; shown, it hangs below it.
class PatcherFrameBarContainerComponent : public juce::Component
{
  public:
    PatcherFrameBarContainerComponent(PatcherFrameComponent &frame, juce::Component *leftAnchor,
                                      juce::Component *above, juce::Component *rightAnchor);
    ~PatcherFrameBarContainerComponent() override;
    void setBarComponent(juce::Component *bar);
    juce::Component *getBarComponent() const { return barComponent; }
    // Shows or hides the bar, sliding over that time (none below 1).
    void animateBar(bool show, int milliseconds);
    bool isBarShown() const { return barShown; }
    // Holds a bar and hangs below the component above it.
    bool countsAsShown() const { return barComponent && topEdge->getOffset() == 0; }
    void reposition();
    void paint(juce::Graphics &g) override;
    void resized() override;

  private:
    PatcherFrameComponent &frame;
    bool barShown = false;
    juce::Component *barComponent = nullptr;
    std::unique_ptr<ComponentPositioner> leftEdge, topEdge, rightEdge;
    juce::Image snapshot;
};

class PatcherFrameComponent : public juce::Component,
                              public juce::ComponentListener,
                              public MessageBarComponentListener,
                              public juce::ChangeListener
{
  public:
    // The canvas is the view's answer to "patchercomponent" unless given.
    explicit PatcherFrameComponent(t_object *patcherView, juce::Component *canvas = nullptr);
    ~PatcherFrameComponent() override;

    // Puts a canvas in the frame in place of the one it holds.
    void setCanvas(juce::Component *canvas);
    juce::Component *getPatcherComponent() const { return patcherComponent.getComponent(); }
    t_object *getPatcherView() const { return patcherView; }
    t_object *getPatcher() const;

    void setToolbarMode(PatcherToolbarMode mode, bool animate);
    PatcherToolbarMode getToolbarMode() const { return toolbarMode; }
    void toolbarChanged();
    // Every toolbar refreshes its items' enabled and check states.
    void invalidateToolbar();
    // A toolbar pinned or unpinned: the window grows or shrinks around the
    // canvas, which stays where it is on the screen.
    void notifyToolbarPinChanged(PatcherToolbarComponent *toolbar);
    // Ends a running window animation at once, at its final bounds.
    void cancelCurrentWindowAnimation();
    // Animates the window to hold the canvas where it is on the screen with
    // the toolbars and bars as they now count, kept on its display; a
    // frame outside a window (or one full screen) is only laid out again.
    void updateWindowBounds();
    bool isAnimatingWindow() const { return animatingWindow; }
    // The frame lies inside the desktop's kiosk-mode component: the canvas
    // takes the whole frame below the shown bars.
    bool isInKioskMode() const;
    void updateToolbarTimers();
    PatcherToolbarComponent *getPatcherToolbarComponent(int position) const;

    void setFindVisible(bool visible, bool selectAllVisible);
    bool isFindVisible() const;
    bool isFormatPaletteVisible() const;
    FindComponent *getFindComponent() const { return findComponent.get(); }
    MessageBarComponent *getMessageBar() const { return messageBar.get(); }
    PatcherFrameBarContainerComponent &getFindBar() const { return *findBar; }
    PatcherFrameBarContainerComponent &getMessageBarHolder() const { return *messageBarHolder; }

    t_object *getActivePatcherview() const;
    juce::Component *getActivePatcherComponent() const;
    void updateTabs();
    PatcherTabbedComponent *getTabs() const { return tabs.get(); }

    // The side drawer right of the canvas shows one sidebar view's
    // component (not owned, taken out when the drawer closes) at the width
    // asked, clamped so that the canvas keeps some room.
    // Its tab bar lists the titles given; choosing one sends the view
    // "drawertab" with the title.
    void openDrawer(juce::Component *view, int width, const juce::StringArray &tabs = {},
                    const juce::String &current = {});
    void closeDrawer();
    bool isDrawerOpen() const;
    juce::Component *getDrawerComponent() const;
    // The width the open drawer takes, 0 when it is closed.
    int getDrawerWidth() const;
    // The width a drag of the drawer's divider asks for, clamped; with done
    // (the release) the view hears it ("drawerwidthchanged").
    void setDrawerWidthByHand(int wanted, bool done);
    // The strip on the drawer's left edge that resizes it, or null.
    juce::Component *getDrawerDivider() const;
    // The drawer width that fits beside a canvas area of that width.
    static int clampDrawerWidth(int wanted, int available);
    static constexpr int k_minDrawerWidth = 160, k_minCanvasWidth = 120;
    // The room right of the window (less a margin of k_drawerMargin) that
    // an opening drawer needs for the window to grow; with less the canvas
    // gives the drawer its room inside the window.
    static constexpr int k_minRoomForDrawer = 280, k_drawerMargin = 10;
    // The drawer took its room from the canvas, not from a wider window.
    bool isDrawerContentOnly() const { return resizeContentOnly; }

    // The save-by-name overlay at the bottom of the frame, for that owner
    // (see SaveByNameComponent.h for what it asks of it).
    void showSaveByName(t_object *owner);
    SaveByNameComponent *getSaveByName() const { return saveByName.get(); }

    // The item bound to the command in any of the four toolbars, the top one
    // asked first, then the left, the right and the bottom; with bar, that
    // toolbar's position (0 bottom, 1 top, 2 left, 3 right).
    PatcherToolbarItemComponent *getToolbarItemForCommand(t_symbol *command, int *bar = nullptr) const;

    // A screen over the frame, inset by the borders' sides that are not
    // zero (by the toolbar of that side), that sends the owner
    // "clickinscreen" on a press.
    void addClickScreen(t_object *owner, juce::BorderSize<int> borders);
    void removeClickScreen();
    juce::Component *getClickScreen() const;

    void updateObtrusiveErrors();

    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> r) const;
    juce::Rectangle<int>
    getPatcherComponentBoundsForPatcherFrameComponentBounds(juce::Rectangle<int> r) const;
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() const;
    void adjustPatcherRectForSave(t_rect *r) const;

    int getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const;
    int getHeightOfAllTopBars() const;
    int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const;
    bool anyTopBarsHaveFocus() const;

    void layout(int drawerWidth);
    void setCloseOnDestroy(t_object *x) { closeOnDestroy = x; }
    juce::Component &getFocusContainer() const;

    // The frames of a patcher's views, for the patcher's notifications.
    static void forEachFrameOf(t_object *patcher, const std::function<void(PatcherFrameComponent &)> &f);

    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void messageBarClicked(MessageBarComponent *) override;
    void messageBarClearButtonClicked(MessageBarComponent *) override;
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) override;
    void paint(juce::Graphics &) override {}
    void resized() override;
    // The end of an animation of the desktop's animator.
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

  private:
    void fitMessageBar();
    class FocusContainer;
    class ClickScreen;
    class DrawerComponent;

    int toolbarExtent(int position) const;
    // The window grows by an opening drawer's width (or shrinks by a
    // closing one's), the canvas keeping its size and its place, unless it
    // cannot: then the canvas gives the room (content only), the selection
    // scrolled into view and scrolled back when the drawer closes.
    void resizeWindowForDrawer(bool opening, int width);
    juce::Viewport *canvasViewport() const;
    // The tab component when there is one, else the canvas.
    juce::Component *canvasOrTabs() const;
    void sizeClickScreen();

    t_object *patcherView;
    std::unique_ptr<PatcherTabbedComponent> tabs;
    juce::Component::SafePointer<juce::Component> patcherComponent;
    std::unique_ptr<MessageBarComponent> messageBar;
    std::unique_ptr<FindComponent> findComponent;
    t_object *closeOnDestroy = nullptr;
    std::unique_ptr<FocusContainer> focusContainer;
    std::array<std::unique_ptr<PatcherToolbarComponent>, 4> toolbars;
    PatcherToolbarMode toolbarMode = hidden;
    std::unique_ptr<ClickScreen> clickScreen;
    t_object *clickScreenOwner = nullptr;
    juce::BorderSize<int> clickScreenBorders;
    std::unique_ptr<PatcherFrameBarContainerComponent> paletteBar, findBar, messageBarHolder;
    std::unique_ptr<DrawerComponent> drawer;
    int drawerWanted = 0;
    int drawerByHand = 0; // the last width a drag of the divider left
    std::unique_ptr<SaveByNameComponent> saveByName;
    // The window animation: the toolbar whose pin changed (or every
    // toolbar, with animateAllToolbars) counts as shown while it runs, the
    // canvas keeping its size and its place on the screen.
    bool animatingWindow = false;
    bool animateAllToolbars = false;
    juce::Component *changedComponent = nullptr;
    juce::Rectangle<int> targetPatcherScreenBounds;
    bool resizeContentOnly = false;
    juce::Point<int> savedViewPosition, scrolledViewPosition;
    // The width of the last layout, so that a resize by the user is told
    // from the frame's own.
    int laidOutWidth = -1;
    bool inKioskMode = false;
    // The drawer was open when kiosk mode hid it.
    bool drawerHiddenByKiosk = false;
};

// The entry point of a patcher view made for a window: a frame around the
// view's canvas, set as the window's content (the window keeps the canvas
// in it until then). Null without a window component.
PatcherFrameComponent *patcherframe_attach(t_object *patcherView, juce::Component *canvas,
                                           juce::ResizableWindow *window);
// The frame of a view that a side drawer shows (a view without a window of
// its own): it holds the view's canvas and the toolbars of the view's
// toolbar id, and the view knows it as its frame. The caller owns it and
// lets it go (patcherframe_release) before the view goes.
PatcherFrameComponent *patcherframe_fordrawer(t_object *patcherView);
void patcherframe_release(PatcherFrameComponent *frame);
// A patcher notification of the view that owns the frame: "obtrusiveerror"
// shows the patcher's first error in the message bar, "tabschanged"
// rebuilds the tabs; others are not the frame's.
void patcherframe_patchernotify(PatcherFrameComponent *frame, t_symbol *message);
// Fills the patcher model's frame services: its error and tab
// notifications reach the frames of the patcher's views.
void patcherframe_fill_seams();
