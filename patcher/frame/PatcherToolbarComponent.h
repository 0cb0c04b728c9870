// A toolbar on one side of a patcher window frame, built from the interface
// definition: the active view's `toolbarid` names a toolbar group (one
// toolbar per side) or directly the bottom toolbar. A toolbar is pinned
// (taking its place beside the canvas) or unpinned (sliding in over the
// canvas while the mouse is near its edge); the pin state is kept in the
// patcher's attributes so that the document saves it. A small pin handle
// toggles it, and a context click offers to add or remove items.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

#include "patcher/frame/PatcherToolbarItemComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherFrameComponent;
class PatcherToolbarComponent;

class PatcherToolbarItemFactory : public juce::ToolbarItemFactory
{
  public:
    PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, t_symbol *toolbarId, int position);
    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;
    void updateToolbar();
    const std::vector<t_jtoolbaritem *> &getItems() const { return items; }
    t_symbol *getToolbarName() const { return toolbarName; }

    // The item ids of the special names, and of the margin that vertical
    // toolbars begin and end with.
    enum { separatorId = -1, fixedSpacerId = -2, flexibleSpacerId = -3, spacerId = -100, marginId = -101 };
    static int specialIdFor(t_symbol *name);

    class Spacer;
    class MarginComponent;

  private:
    PatcherToolbarComponent *toolbar;
    t_symbol *toolbarName = nullptr;
    int position;
    std::vector<t_jtoolbaritem *> items;
};

class PatcherToolbarPinComponent : public juce::Component, public ToolbarCaptionContainer
{
  public:
    explicit PatcherToolbarPinComponent(PatcherToolbarComponent &toolbar);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

  private:
    PatcherToolbarComponent &toolbar;
};

class PatcherToolbarComponent : public juce::Toolbar
{
  public:
    enum Position { bottom = 0, top = 1, left = 2, right = 3 };

    PatcherToolbarComponent(PatcherFrameComponent *frame, Position position);
    ~PatcherToolbarComponent() override;

    Position getPosition() const { return position; }
    bool isVertical() const { return position == left || position == right; }
    PatcherFrameComponent *getFrame() const { return frame; }
    t_object *getActivePatcherview() const;

    void toolbarChanged();
    void updateToolbar();
    void updateTimer();
    void setToolbarPinned(bool pinned, bool notify);
    void setAllToolbarsPinned(bool pinned);
    bool isPinned() const { return pinned; }
    // Takes its place beside the canvas (pinned, or unpinned and slid in).
    bool isCurrentlyShown() const { return shownInLayout; }
    void showDynamicToolbar(bool animate);
    void hideDynamicToolbar(bool animate);
    void lockDynamicToolbar(bool lock);
    bool shouldToolbarBeShowing() const;
    juce::Rectangle<int> getBoundsForDynamicLayout() const;
    bool isScreenPositionInActivationArea(juce::Point<int> screen) const;
    PatcherToolbarItemComponent *getToolbarItemComponent(t_symbol *name) const;
    PatcherToolbarItemComponent *getToolbarItemForCommand(t_symbol *command) const
    {
        return getToolbarItemComponent(command);
    }
    bool isWindowActive() const;
    bool captionWouldBeOverTabs() const;
    t_symbol *getPinnedPatcherAttributeName() const;
    bool getPatcherToolbarPinnedAttribute() const;
    bool getPatcherToolbarPinnedLastSave(t_object *patcher) const;
    void showEditMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item);
    // The view whose patcher keeps this toolbar's removed and added items
    // when the user may edit them (a view without owner, or a host-device
    // owner's), else null.
    t_object *getEditableView() const;
    // The item may be taken off the toolbar: it is not a permanent one.
    static bool isRemovable(const PatcherToolbarItemComponent *item);
    // Takes the item of that name off the toolbar by the user's hand (a
    // drag out), where the toolbar may be edited.
    void removeItemByHand(t_symbol *name);
    // The items of the definition this toolbar was built from.
    int getNumDefinitionItems() const { return itemFactory ? int(itemFactory->getItems().size()) : 0; }
    PatcherToolbarPinComponent *getPin() const { return pin.get(); }
    bool isAnimating() const;

    int64_t lastCaptionHideTime = 0;
    bool mouseInside = false;

    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;
    // The drag of an item out of the toolbar took the keyboard focus with
    // its image's own window: the frame's window has it back.
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails &) override;

    static constexpr int thickness = 34;

  private:
    class PatcherMouseListener;
    class EditorMouseListener;
    friend class PatcherMouseListener;

    void init();
    void placePin();
    int findMidpointSpaceBetweenIcons() const;

    PatcherFrameComponent *frame;
    t_symbol *toolbarId = nullptr;
    Position position;
    std::unique_ptr<PatcherToolbarItemFactory> itemFactory;
    int activationMargin = 4;
    bool pinned = true;
    bool shownInLayout = true;
    int lockCount = 0;
    std::unique_ptr<PatcherMouseListener> patcherMouseListener;
    bool lastWindowActive = false;
    std::unique_ptr<PatcherToolbarPinComponent> pin;
    std::unique_ptr<EditorMouseListener> editorMouseListener;
};

// Lets an unpinned toolbar of the view (index as for the view's toolbar
// bits) slide out again once what held it in is gone. Unpinned toolbars
// here never lock, so there is nothing to release.
void patcherview_unlockunpinnedtoolbar(t_object *view, long index);
