// The on-screen part of one box in one patcher view. It keeps no geometry
// of its own: it places itself from the box's rectangle under the view's
// zoom, lends a drawing context to the box's own painting, draws the frame,
// inlets and outlets around it, and turns toolkit events into the box's
// mouse and key messages.
#pragma once

#include "patcher/view/SelectableComponent.h"
#include "patcher/view/TextfieldComponent.h"

#include "kiv_jbox.h"

#include <memory>
#include <string>
#include <vector>

class PatcherComponent;

// What multitouch boxes receive with their mouse messages.
struct t_kiv_multitouch {
    int type; // 1 mouse, 2 touch, 3 other input
    long index;
    double x, y; // from the box's top-left corner, canvas units
    int modifiers;
    double pressure, orientation, rotation, tiltx, tilty;
};

class BoxComponent : public SelectableComponent, public juce::TooltipClient
{
  public:
    BoxComponent(PatcherComponent &canvas, t_object *box);
    ~BoxComponent() override;

    // ---- selectable
    using ZoomableComponent::paint;
    using ZoomableComponent::paintOverChildren;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    t_object *getObject() override { return box; }
    t_symbol *getType() override;
    bool canSelect() override { return !isEditing(); }
    void selectionStatusChanged(bool selected) override;

    // ---- new in the box component
    virtual void paintFrame(t_jgraphics *g, t_jboxdrawparams *params);
    virtual void notify_locked(bool locked);
    juce::String getTooltip() override;
    virtual int getDelayBeforeTipAppears();
    virtual bool doesDisplayPatcherView() { return false; }
    // The component stays in the box's area but is no longer the box's to
    // place or delete (its maker has let it go).
    virtual void forgetContainedComponent();

    // A component of the box's own (a list, a native view, a held canvas)
    // shown over the box's area. `transformed`: placed in canvas units
    // under the view's zoom, and deleted with this component (the view owns
    // it from here on); otherwise placed in pixels inside the margin and
    // left to its maker, which must free it.
    void setContainedComponent(juce::Component *c, bool transformed);
    juce::Component *getContainedComponent() const { return contained.getComponent(); }
    t_object *getDragReceiver() { return box; }
    t_object *getDragReference();

    // Its box is being freed: an edit still open goes with it.
    void markBoxGoing() { boxGoing = true; }
    // Canvas units the component reaches beyond the box on every side.
    static constexpr double getMargin() { return 7.0; }
    // The margin in component pixels at the view's zoom.
    int getMarginForScreen() const;
    // The box's rectangle, in canvas units, that the component is placed by.
    t_rect getBoxRect() const;

    // Reactions to the model's box notifications.
    void notify_rect();
    void notify_presentation_rect();
    void notify_presentation();
    void notify_canhilite(bool locked);
    // The text field re-reads the box's text settings.
    void notify_textchanged();
    void notify_textcolor() { notify_textchanged(); }
    void notify_readonly() { notify_textchanged(); }
    void notify_wordwrap() { notify_textchanged(); }
    void notify_useellipsis() { notify_textchanged(); }
    void notify_autoscroll() { notify_textchanged(); }
    void notify_wantsreturn() { notify_textchanged(); }
    void notify_wantstab() { notify_textchanged(); }
    void notify_textmargins();
    void notify_editonclick();
    // Repaints the inside of the box, less `inset` canvas units of border.
    void repaintCanvasInset(double inset);
    // The inlets, outlets and frame change.
    void invalidateFrame();

    // Switches the box's image on or off as its "useimagebuffer" setting, the
    // zoom and its size allow; `refresh` drops the image it holds first.
    void updateImageBuffer(bool refresh = false);
    // Whether the box paints through its image.
    bool isBufferedToBoxImage() const;

    // Cached layers of the box by name (made on first use when asked).
    t_object *getLayer(t_symbol *name, bool create);
    t_kiv_err removeLayer(t_symbol *name);
    t_kiv_err invalidateLayer(t_symbol *name);
    void invalidateAllLayers();

    // -1 clears.
    void setHilitedInletOutlet(int index, bool isOutlet);
    int getHilitedInletOutlet(bool isOutlet) const { return isOutlet ? hilitedOutlet : hilitedInlet; }
    void startProgress(double *value);
    void stopProgress();
    bool boxWantsDoubleClick();
    long help(bool) { return 0; }

    // ---- the box's text
    bool isEditing() const;
    // Whether the text may be edited now: it is edited through the editing
    // controller, or the view is locked, or the box is unselected in a view
    // that auto-locks unselected boxes.
    bool canEdit() const;
    // Starts editing the text (with the key that began it); whether it began.
    bool beginEdit(const juce::KeyPress *key);
    // Ends the edit and enters the text; the model may replace the box, and
    // this component may be gone afterwards.
    void endEdit();
    // From start over length characters (negative: to the end).
    void setTextHighlightedRegion(long start, long length);
    void setTextCaretPosition(long position);
    // The editor's text becomes the text, the caret at its end.
    void insertText(const char *text);
    void showAutocompletion();
    bool canCutOrCopyTextEditing() const;
    void menu_cut();
    void menu_copy();
    void menu_paste();
    void menu_clear();
    // From the text field component: the box hears the new text and is
    // resized by it; a press on a character.
    void textfieldComponentNotifyTextChanged(const std::string &text);
    void textfieldComponentMouseDownOnCharacter(int index, juce::juce_wchar character,
                                                const juce::String &word);
    void editorKeyPressed(const juce::KeyPress &key);
    // The component of the box's text: made when the text is first edited or
    // takes clicks (null before, and for a box without text).
    TextfieldComponent *getTextfieldComponent() const { return textfield.get(); }
    TextfieldComponent *ensureTextfield();

    // ---- toolkit
    bool hitTest(int x, int y) override;
    // The model's hit kind (JBOX_HIT_*) at a point of the component, and the
    // inlet or outlet index with it.
    long hitTestKind(int x, int y, long *index);
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    void resized() override;
    void moved() override;

    // Whether a key passes the box's "keyfilter" (which may rewrite it).
    bool keyPressedFilter(juce::KeyPress &key);

    // Whether the view hands keys and focus to the box.
    bool acceptsKeysAndFocus() const;

    // The event's position in canvas units.
    juce::Point<double> eventToCanvas(const juce::MouseEvent &e) const;
    // The kernel's message for a mouse event: 0 when the box has no method,
    // when the event's source did not take part in the press, else the
    // method's answer.
    long sendMouseMessage(const juce::MouseEvent &e, t_symbol *message);

    // The keys boxes received that have not been released, shared by all.
    static std::vector<juce::KeyPress> s_current_box_keys_down;

    PatcherComponent &canvas;
    t_object *box;

    static inline const juce::Identifier PROP_BOXCOMPONENT{"BoxComponent"};

  private:
    struct MovementWatcher;
    class BoxImage;
    // A context over the graphics in box-relative canvas units, lent to the
    // view for `fn`.
    template <class Fn> void withContext(juce::Graphics &g, const juce::AffineTransform &transform, Fn &&fn);
    void paintBackground(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h);
    void paintBorder(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h);
    struct PortColours;
    void paintPorts(t_jgraphics *jg, const PortColours &colours, const char *connected, long count,
                    bool drawIO, bool showAll, bool outlets);
    void paintPresentationFrame(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h);
    void callPaintMethod(juce::Graphics &g, t_jgraphics *jg, t_symbol *message);
    void placeContained();
    // Locked views hand clicks to the contained component as it took them
    // when it came; unlocked ones leave them to the box, which is edited.
    void updateContainedClicks(bool locked);
    bool autoLocks() const;
    // The text takes clicks in a locked view: its component must exist.
    bool textTakesClicks() const;
    void handleFocusGained();
    void handleFocusLost();
    void beginMouseDown(const juce::MouseEvent &e);
    void endMouseDown(const juce::MouseEvent &e);
    bool sourceIsDown(const juce::MouseEvent &e) const;
    void sendKeyUp(const juce::KeyPress &key);

    // The box's text, when it has a text field.
    std::unique_ptr<TextfieldComponent> textfield;
    std::unique_ptr<MovementWatcher> movementWatcher;
    std::unique_ptr<juce::ProgressBar> progressBar;
    juce::Component::SafePointer<juce::Component> contained;
    bool containedTransformed = true;
    bool containedClicksSelf = true, containedClicksChildren = true;
    t_hashtab *layers = nullptr;
    std::vector<std::pair<int, int>> mouseDownSources;
    juce::MouseCursor savedCursor;
    juce::Point<int> dragDeltaPosition;
    juce::Point<float> mouseDownScreenPosition;
    t_jrgba bgColour{}, frameColour{};
    float bgCorner = -1, frameCorner = -1, frameBorder = -1;
    int hilitedInlet = -1, hilitedOutlet = -1;
    // Set while the component is destroyed: an edit ended then may free the
    // box (a retyped box is replaced), and nothing may read it afterwards.
    bool destroying = false;
    // Set when its box is being freed: an edit still open is dropped, since
    // ending it would retype (replace and free) the box that is going.
    bool boxGoing = false;
    bool focusGainedSent = false;
    bool gestureOpen = false;
    bool dragDeltaActive = false;

  public:
    // Set by the canvas's box-IO listener and inspector button.
    bool showIO = false;
    bool mouseOver = false;
    bool inspectorButtonShown = false;
    // Set while the box's start rectangle is among its properties (a move
    // or a resize under way): a step asks it of every box it moves.
    bool carriesStart = false;

  private:
    // The selection outline, rebuilt when its line width, the box's size or
    // the corner changes.
    t_jpath *selectionPath = nullptr;
    float selectionLineWidth = 0, selectionWidth = -1, selectionHeight = -1, selectionCorner = -1;
};

// Whether the box is selected in the view's canvas (false while locked).
bool jbox_is_selected_in_view(t_object *box, t_object *view);

// Fills the patcher model's painting seam and the drawing layer's view seam
// with the views' drawing contexts and the drawing layer's functions. Once;
// later calls do nothing.
void boxcomponent_install_paint_services();
