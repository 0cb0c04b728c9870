/*
 * Shows the text of a patcher box and runs its editing in place. With no edit open, the text is
 * painted through the jgraphics layer; beginEdit lays a live toolkit editor over the same
 * rectangle, and endEdit destroys it and then commits the text through the patcher controller or
 * the box's "enter" method. Every new text returns at once through a juce value source, so the box
 * already has it when the commit comes. Keys go to the completion list first, then to the box's
 * filter, then to the rules that end an edit, and last to the toolkit. The flag initialising
 * silences changes the code makes itself, and textChanged tells endEdit whether anything is to be
 * committed. Many calls here can end the edit or delete the component, which is why weak pointers
 * are tested after them.
 */
#include "patcher/view/TextfieldComponent.h"

#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/textentry.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jcolor_juce.h"
#include "ui/windows/mouse_cursors.h"

#include "kiv_eventcontext.h"
#include "kiv_jcolor.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Gives null for a null object, so a caller can look up an optional method and test it in one
// condition.
method box_method(t_object *o, t_symbol *s)
{
    return o ? zgetfn(o, s) : nullptr;
}

// Nothing checks the type asked for: Fn must match the method's real signature exactly. The step
// through a plain void function marks the change of function type as intended, and a null method
// stays null.
template <class Fn> Fn as(method m)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

// The message goes out only when the view has a method of that name, so a view without it is left
// alone.
void view_message(t_object *view, const char *message)
{
    if (view && zgetfn(view, sym(message)))
        object_method(view, sym(message));
}

void view_notify(t_object *view, const char *message, t_object *box)
{
    if (view)
        object_notify(view, sym(message), box);
}

// Colour components as the toolkit's 8-bit colour, truncated.
juce::Colour eight_bit(const t_jrgba &c)
{
    // The clamp comes before the conversion because a double outside the range of uint8 has no
    // defined result there. 0.5 gives 127.5 and so 127; 1.7 is first cut to 1.0 and gives 255.
    auto b = [](double v) { return juce::uint8(std::clamp(v, 0.0, 1.0) * 255); };
    return juce::Colour(b(c.red), b(c.green), b(c.blue), b(c.alpha));
}

bool is_class(t_object *box, const char *name)
{
    // A symbol exists once for each string, so comparing pointers compares the names.
    return box && object_classname(box) == sym(name);
}

// The most a box takes typed or pasted: the toolkit's editor lays its whole
// text out on every change, and breaks a long word into lines in time that
// grows with the square of its length, so megabytes would hold the program
// for minutes. A longer text read from a document is kept as it is.
constexpr int k_mosttyped = 32768;
// Above this many characters the text is laid out unwrapped.
constexpr int k_mostwrapped = 4096;

} // namespace

// The editor's text value: the editor stores every new text in it at once,
// which is when the box must hear of it.
struct TextfieldComponent::TextSource : juce::Value::ValueSource {
    explicit TextSource(TextfieldComponent &owner) : owner(owner) {}
    juce::var getValue() const override { return value; }
    void setValue(const juce::var &newValue) override
    {
        // No change message is sent to the value's listeners. The editor is one of them, and would
        // be called back with the text it has just supplied.
        value = newValue;
        owner.textEditorTextChangedSync();
    }
    TextfieldComponent &owner;
    juce::var value;
};

// ---------------------------------------------------------------- the editor

TextfieldTextEditor::TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field)
    : juce::TextEditor(juce::String(), 0), boxComponent(box), textfieldComponent(field)
{
}

// Returns true when the key is used up. The completion list must come first, or the arrows and Tab
// would move the caret or end the edit while a list is open.
bool TextfieldTextEditor::keyPressed(const juce::KeyPress &pressed)
{
    // Any step may end the edit, and with it this editor, or replace the box.
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    TextfieldComponent &field = textfieldComponent;
    const int code = pressed.getKeyCode();
    // Both the key and its character must be a space, so a space key pressed with a modifier that
    // yields another character goes on to the steps below.
    if (code == juce::KeyPress::spaceKey && pressed.getTextCharacter() == ' ' && field.handleSpaceBar())
        return true;
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) &&
        field.handleUpOrDownArrowKey(pressed))
        return true;
    if (code == juce::KeyPress::tabKey && field.handleTabKey(pressed))
        return true;
    juce::KeyPress filtered = pressed;
    // The filter works on a copy. When it answers false the key stops here and counts as handled,
    // so it does not travel on to the parent components.
    if (!boxComponent.keyPressedFilter(filtered))
        return true;
    if (!self)
        return true;

    t_object *tf = field.getTextfield();
    t_object *box = boxComponent.box;
    bool wantsreturn = tf && textfield_get_wantsreturn(tf);
    const bool wantstab = tf && textfield_get_wantstab(tf);
    const bool isReturn = code == juce::KeyPress::returnKey;
    const bool isTab = code == juce::KeyPress::tabKey;
    const bool shift = pressed.getModifiers().isShiftDown();
    // Shift turns the meaning of Return round: where Return ends the edit, Shift+Return breaks the
    // line, and the reverse. An object box is left out, so Shift+Return there keeps the meaning of
    // Return and can go on to the step for a further box below.
    if (isReturn && shift && !is_class(box, "newobj"))
        wantsreturn = !wantsreturn;

    if ((isReturn && !wantsreturn) || (isTab && !wantstab)) {
        PatcherComponent &canvas = boxComponent.canvas;
        const bool patching =
            (is_class(box, "newobj") || is_class(box, "message") || is_class(box, "comment")) &&
            !canvas.getLocked();
        // In a locked patcher, or in a box of another class, the edit simply ends: nothing is
        // selected and the focus is not moved from here.
        if (!patching) {
            boxComponent.endEdit();
            return true;
        }
        juce::Component::SafePointer<PatcherComponent> safeCanvas(&canvas);
        t_object *patcher = canvas.patcher;
        const bool objectBox = is_class(box, "newobj");
        // Taken before the edit ends, because the commit may replace the box with a new object and
        // leave the old pointer stale. The moniker leads to whatever object stands in its place
        // afterwards. It is owned here and freed below, also when the canvas has gone.
        t_dictionary *moniker = jpatcher_monikerforobject(patcher, box);
        boxComponent.endEdit();
        bool handled = false;
        // Only Return selects the box that was edited; Tab just ends the edit.
        if (isReturn && moniker && safeCanvas) {
            if (t_object *now = jpatcher_objectformoniker(patcher, reinterpret_cast<t_object *>(moniker))) {
                // A box made anew has its component once the model's
                // notifications of the edit have reached the view.
                if (!safeCanvas->boxComponentFromBox(now))
                    jpatcher_flushnotifications(patcher);
                if (BoxComponent *c = safeCanvas ? safeCanvas->boxComponentFromBox(now) : nullptr)
                    safeCanvas->selectedBoxes.setSelectedComponents({c});
            }
            if (preferences_getlong("patchingmechanics") && objectBox && !safeCanvas->getPresentation() &&
                shift) {
                // Acts as if Shift+N had been typed on the canvas. Marking the key as handled then
                // leaves the focus wherever that command put it.
                safeCanvas->keyPressedFromContentComponent(
                    juce::KeyPress('N', juce::ModifierKeys::shiftModifier, juce::juce_wchar('N')));
                handled = true;
            }
        }
        if (moniker)
            object_free(moniker);
        // The focus is taken only from a child of the canvas: the first test is for the canvas
        // itself, the second includes its children. A focus that has already moved elsewhere is
        // not pulled back.
        if (!handled && safeCanvas && !safeCanvas->hasKeyboardFocus(false) &&
            safeCanvas->hasKeyboardFocus(true) && safeCanvas->isShowing())
            safeCanvas->grabKeyboardFocus();
        return true;
    }

    // Shift+Return is Return; the toolkit knows only the plain key.
    const juce::KeyPress typed = isReturn ? juce::KeyPress(juce::KeyPress::returnKey) : pressed;
    // The toolkit types a character by calling insertTextAtCaret. With the depth raised, that call
    // inserts the text; at depth 0 it could turn the character into a key press again and come
    // back here without end.
    ++insertDepth;
    const bool result = juce::TextEditor::keyPressed(typed);
    // With the editor deleted, its members are gone too, so the counter must not be touched.
    if (!self)
        return result;
    --insertDepth;
    // The completion hears of the key after the editor has taken it, and so sees the new text.
    if (!isTab)
        field.editorKeyPressed(pressed);
    return result;
}

void TextfieldTextEditor::insertTextAtCaret(const juce::String &text)
{
    // Text that arrives during a keyboard event but not from keyPressed is replayed one character
    // at a time, so that completion, the box's filter and the end-of-edit rules apply to it as to
    // single keys. Other text, such as a paste made outside a keyboard event, goes in as one
    // piece.
    const t_eventcontext *context = eventcontext_get();
    // Only bits 8 to 11 of the variant are compared, so variants that differ in other bits count
    // alike.
    const bool keyboard = context && context->kind == EVENTCONTEXT_CLASS_UI &&
                          (context->variant & 0xF00) == EVENTCONTEXT_VARIANT_KEYBOARD;
    if (keyboard && insertDepth == 0 && text.isNotEmpty()) {
        juce::Component::SafePointer<TextfieldTextEditor> self(this);
        for (juce::juce_wchar c : text) {
            // The key code is the upper-case form and the character stays as typed: 'a' becomes
            // code 'A' with character 'a'. Return and Tab carry no character, as keyPressed knows
            // them by their code.
            juce::KeyPress key;
            if (c == '\r' || c == '\n')
                key = juce::KeyPress(juce::KeyPress::returnKey);
            else if (c == '\t')
                key = juce::KeyPress(juce::KeyPress::tabKey);
            else if (c == ' ')
                key = juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys(), ' ');
            else
                key = juce::KeyPress(int(juce::CharacterFunctions::toUpperCase(c)), juce::ModifierKeys(), c);
            // One of the characters may end the edit, a line break for example; the rest of the
            // text is then dropped with the editor.
            keyPressed(key);
            if (!self)
                return;
        }
        return;
    }
    ++insertDepth;
    // A long text is laid out unwrapped before it arrives, not after.
    textfieldComponent.updateWordWrap(text.length());
    juce::TextEditor::insertTextAtCaret(text);
    --insertDepth;
}

void TextfieldTextEditor::mouseEnter(const juce::MouseEvent &event)
{
    juce::TextEditor::mouseEnter(event);
    boxComponent.canvas.freeInspectorButtonIfSafe();
}

void TextfieldTextEditor::mouseDown(const juce::MouseEvent &event)
{
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    // The toolkit places the caret first, since the character reported to the box is read from the
    // caret's position.
    juce::TextEditor::mouseDown(event);
    if (!self)
        return;
    const juce::String text = getText();
    // An empty text has no character to report, and its clamp below would have an upper bound of
    // -1, under the lower one.
    if (text.isEmpty())
        return;
    // The caret can stand behind the last character: in "ab" a caret at 2 is reported as index 1,
    // 'b'.
    const int index = std::clamp(getCaretPosition(), 0, text.length() - 1);
    boxComponent.textfieldComponentMouseDownOnCharacter(index, text[index], getWordAtIndex(index));
}

// Runs right from the index to the end of the word, then left from there to its start. In "foo
// bar" index 5 gives "bar"; index 3, the space, stops at once and then runs left, giving "foo".
// Between two characters that are neither letter nor digit the result is empty.
juce::String TextfieldTextEditor::getWordAtIndex(int index) const
{
    const juce::String text = getText();
    const int n = text.length();
    // The range test lets both loops run up to the ends of the text without reading past them.
    auto word = [&](int i) { return i >= 0 && i < n && juce::CharacterFunctions::isLetterOrDigit(text[i]); };
    int end = std::clamp(index, 0, n);
    while (word(end))
        ++end;
    int start = end;
    while (word(start - 1))
        --start;
    return text.substring(start, end);
}

// ---------------------------------------------------------------- the component

TextfieldComponent::TextfieldComponent(BoxComponent &box)
    : ZoomableComponent(box.canvas.getZoomController()), boxComponent(box),
      textfield(jbox_get_textfield(box.box))
{
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    // The keyboard focus belongs to the editor held inside, not to this component.
    setWantsKeyboardFocus(false);
    updateMouseInterception();
}

TextfieldComponent::~TextfieldComponent()
{
    // The value source keeps a reference to this component, so the editor is detached from it
    // before the members go. Nothing is committed here; that is the work of endEdit.
    destroyTextEditor();
}

// Gives the text's rectangle in canvas coordinates: the box's bounds less the box margin on both
// sides and the text margins. With a box margin of 2 and text margins of 3 left and 5 right, a box
// 100 wide leaves 100 - 4 - 3 - 2 = 91, starting 5 from its left edge.
void TextfieldComponent::textRectOf(BoxComponent &box, double &x, double &y, double &width, double &height)
{
    x = y = width = height = 0;
    // A box outside any parent has no place on a canvas and gets an empty rectangle, for which
    // paintText draws nothing.
    if (!box.getParentComponent())
        return;
    box.getBoundsCanvasRelative(x, y, width, height);
    const double m = BoxComponent::getMargin();
    double l = 0, t = 0, r = 0, b = 0;
    if (t_object *textfield = jbox_get_textfield(box.box))
        textfield_get_textmargins(textfield, &l, &t, &r, &b);
    // A right margin of 3 or more gives 3 back to the text, and a smaller one is kept: 5 becomes
    // 2, 3 becomes 0, 2 stays 2.
    if (r >= 3)
        r -= 3;
    x += m + l;
    y += m + t;
    // Margins wider than the box give a size of 0 rather than a negative one.
    width = std::max(0.0, width - 2 * m - l - r);
    height = std::max(0.0, height - 2 * m - t - b);
}

void TextfieldComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    textRectOf(boxComponent, x, y, width, height);
}

// One colour whether the text is drawn or edited: the box's own answer,
// else the box's text colour, which follows its style, else what was set
// on the text field.
t_jrgba TextfieldComponent::textColourOf(BoxComponent &boxComponent, t_object *textfield)
{
    t_object *box = boxComponent.box;
    // Opaque black is what remains when none of the sources below supplies a colour.
    t_jrgba text{0, 0, 0, 1};
    static t_symbol *const s_display = gensym("gettextdisplaycolor"), *const s_textcolor =
                                                                          gensym("textcolor");
    // The method reports success with 0; with another answer the search goes on to the next
    // source.
    if (method m = box_method(box, s_display); m && as<long (*)(t_object *, t_jrgba *)>(m)(box, &text) == 0)
        return text;
    if (object_attr_get(box, s_textcolor) && object_attr_getjrgba(box, s_textcolor, &text) == 0)
        return text;
    if (textfield)
        textfield_get_textcolor(textfield, &text);
    return text;
}

// Works from its arguments alone, so a box can have its text drawn as part of its own painting.
// The clip and the origin are set here to match what a component of the same bounds would have,
// and the saved state puts both back at the end.
void TextfieldComponent::paintInBox(BoxComponent &box, juce::Graphics &g,
                                    const juce::AffineTransform &transform)
{
    t_object *textfield = jbox_get_textfield(box.box);
    if (!textfield)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    textRectOf(box, x, y, w, h);
    const juce::Rectangle<int> bounds = componentBoundsIn(box.canvas.getZoomController(), &box, x, y, w, h);
    juce::Graphics::ScopedSaveState state(g);
    // False means that no part of the text lies in the area being painted.
    if (!g.reduceClipRegion(bounds))
        return;
    g.setOrigin(bounds.getPosition());
    paintText(box, textfield, g, transform, w, h);
}

void TextfieldComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // An open editor draws the text itself; painting here too would show it twice.
    if (editor || !textfield)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    textRectOf(boxComponent, x, y, w, h);
    paintText(boxComponent, textfield, g, transform, w, h);
}

void TextfieldComponent::paintText(BoxComponent &boxComponent, t_object *textfield, juce::Graphics &g,
                                   const juce::AffineTransform &transform, double w, double h)
{
    // A text field without this attribute counts as visible.
    if (object_attr_get(textfield, sym("visible")) && !object_attr_getlong(textfield, sym("visible")))
        return;
    t_object *box = boxComponent.box;
    t_object *view = boxComponent.canvas.view;
    // Written as a negated comparison so that a size that is not a number is turned away as well.
    if (!(w > 0) || !(h > 0))
        return;
    t_jgraphics *jg = jgraphics_create_internal(g, transform, w, h);
    if (!jg)
        return;
    t_jgraphics *lent = patcherview_get_jgraphics(view);
    // The text field's paint method is given only the view and finds its drawing context there.
    // The former context must go back before jg is destroyed, or the view would keep a dead one;
    // for that reason no return may be added in between.
    patcherview_set_jgraphics(view, jg);
    if (method m = box_method(textfield, sym("paint"))) {
        as<void (*)(t_object *, t_object *)>(m)(textfield, view);
    } else {
        // The text field draws nothing itself: its text in the box's font.
        char *text = nullptr;
        long size = 0;
        object_method(textfield, sym("gettextptr"), &text, &size);
        if (text && *text && size > 0) {
            const t_jrgba colour = textColourOf(boxComponent, textfield);
            t_jfont *font = jbox_createfont(box);
            if (t_jtextlayout *layout = font ? jtextlayout_create() : nullptr) {
                static const long k_justification[] = {JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                                                       JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED,
                                                       JGRAPHICS_TEXT_JUSTIFICATION_RIGHT};
                // The clamp keeps an odd value from the box inside the table of three: 0 is left,
                // 1 centred, 2 right.
                const int j = std::clamp<int>(reinterpret_cast<t_jbox *>(box)->textjustification, 0, 2);
                // A box one line high shows its line cut at its edge rather
                // than broken onto a line it has no room for; one that
                // holds two lines (a comment sized to its text) breaks them.
                t_jgraphics_font_extents extents{};
                jfont_extents(font, &extents);
                const double line = extents.ascent + extents.descent;
                const bool wraps = object_attr_getlong(textfield, sym("wordwrap")) &&
                                   h >= std::min(2.4 * jfont_get_font_size(font), 1.9 * line);
                // Boxes are sized to the measured text, which rounds: a
                // pixel more keeps a line that fits from wrapping. A
                // left-aligned line that does not wrap runs on under the clip.
                const double lw = (!wraps && j == 0) ? w + 1 + 4096 : w + 1;
                jtextlayout_set(layout, text, font, 0, 0, lw, h,
                                k_justification[j] | JGRAPHICS_TEXT_JUSTIFICATION_TOP,
                                wraps ? 0 : JGRAPHICS_TEXTLAYOUT_NOWRAP);
                jtextlayout_settextcolor(layout, &colour);
                jtextlayout_draw(layout, jg);
                jtextlayout_destroy(layout);
            }
            if (font)
                jfont_destroy(font);
        }
    }
    patcherview_set_jgraphics(view, lent);
    jgraphics_destroy(jg);
}

void TextfieldComponent::resized()
{
    if (!editor)
        return;
    editor->setBounds(getLocalBounds());
    // The editor's font size follows the zoom, so it is worked out again with each new size; the
    // text is laid out anew only if the font or colour differs.
    initTextEditorFont();
}

void TextfieldComponent::updateMouseInterception()
{
    // Clicks pass through to what lies beneath unless an edit is open, or the field edits on a
    // click and the patcher is locked. The answer depends on the editor and on the lock, so it
    // must be worked out again when either changes.
    const bool takes =
        editor || (textfield && textfield_get_editonclick(textfield) && boxComponent.canvas.getLocked());
    setInterceptsMouseClicks(takes, takes);
}

bool TextfieldComponent::canCutOrCopy() const
{
    return editor && !editor->getHighlightedRegion().isEmpty();
}

// ---------------------------------------------------------------- editing

void TextfieldComponent::beginEdit(const juce::KeyPress *key)
{
    // A running edit keeps its text and its caret. Only the focus is brought back, and the key
    // given is not typed.
    if (editor) {
        if (editor->isShowing())
            editor->grabKeyboardFocus();
        return;
    }
    juce::Component::SafePointer<TextfieldComponent> self(this);
    createTextEditor();
    // Comes before the key below is typed, so that the first character replaces the whole text.
    if (textfield && textfield_get_selectallonedit(textfield))
        editor->selectAll();
    updateMouseInterception();
    if (editor->isShowing())
        editor->grabKeyboardFocus();
    // Cleared after the editor is filled and before the key is typed, so that the key counts as
    // the first change.
    textChanged = false;
    // A Return that opens the edit is not typed into it, where it would end the edit again or add
    // a line.
    if (key && !key->isKeyCode(juce::KeyPress::returnKey)) {
        editor->keyPressed(*key);
        if (!self || !editor)
            return;
    }
    // Tells the text field which view is editing it; endEdit sends null to take this back.
    if (textfield)
        object_method(textfield, sym("seteditview"), boxComponent.canvas.view);
    PatcherComponent &canvas = boxComponent.canvas;
    // The other box's edit must end before this one is recorded, because ending an edit clears the
    // canvas's current edit box and would wipe out the new entry.
    if (canvas.editBox && canvas.editBox != &boxComponent)
        canvas.editBox->endEdit();
    if (self)
        canvas.setCurrentEditBox(&boxComponent);
}

void TextfieldComponent::createTextEditor()
{
    textChanged = false;
    editor = std::make_unique<TextfieldTextEditor>(boxComponent, *this);
    // Makes the first font setup run in full, even if the new editor happens to have the same font
    // and colour already.
    fontApplied = false;
    editor->setIndents(0, 0);
    editor->setBorder(juce::BorderSize<int>(0));
    addAndMakeVisible(*editor);
    editor->addListener(this);
    // The member holds a second reference to the source. The toolkit writes a new text into its
    // value at once only while the source is shared, so without the member changes would not be
    // reported at each keystroke.
    textValue = juce::Value(new TextSource(*this));
    editor->getTextValue().referTo(textValue);
    initTextEditor();
}

void TextfieldComponent::initTextEditor()
{
    // Loading the text also writes to the value source; the flag keeps that from being taken for
    // typing. The text comes last, to be laid out in the size and font already set.
    initialising = true;
    initTextEditorParams();
    editor->setBounds(getLocalBounds());
    initTextEditorFont();
    updateTextEditorText(true);
    initialising = false;
}

void TextfieldComponent::updateWordWrap(int coming)
{
    if (!editor || !textfield)
        return;
    // The coming characters count in advance, but no further than the editor would accept. With
    // 4000 characters in place, a paste of 100 makes 4100, above 4096, and wrapping goes off
    // before the text arrives. It comes back when the text grows shorter.
    const bool wrap = textfield_get_wordwrap(textfield) != 0 &&
                      editor->getTotalNumChars() + std::min(coming, k_mosttyped) <= k_mostwrapped;
    if (wrap != editorWraps)
        editor->setMultiLine(true, wrap);
    editorWraps = wrap;
}

void TextfieldComponent::initTextEditorParams()
{
    if (!editor || !textfield)
        return;
    editor->setPopupMenuEnabled(false);
    editor->setReadOnly(textfield_get_readonly(textfield) != 0);
    editorWraps = textfield_get_wordwrap(textfield) != 0;
    editor->setMultiLine(true, editorWraps);
    // The limit applies to what is typed or pasted; setText does not pass through it, which is how
    // a longer text from a document stays whole.
    editor->setInputRestrictions(k_mosttyped);
    // Return and Tab may be plain characters here, since keyPressed has already taken out the ones
    // that end the edit.
    editor->setReturnKeyStartsNewLine(true);
    editor->setTabKeyUsedAsCharacter(true);
    editor->setScrollbarsShown(false);
    editor->setScrollToShowCursor(textfield_get_autoscroll(textfield) != 0);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    // Right wins over centred and bottom over vertically centred when both bits are set. For
    // example 36, which is 4 + 32, centres both ways, and 0 gives top left.
    const int bits = textfield_get_justification(textfield);
    const int horizontal = (bits & 2)   ? juce::Justification::right
                           : (bits & 4) ? juce::Justification::horizontallyCentred
                                        : juce::Justification::left;
    const int vertical = (bits & 16)   ? juce::Justification::bottom
                         : (bits & 32) ? juce::Justification::verticallyCentred
                                       : juce::Justification::top;
    editor->setJustification(juce::Justification(horizontal | vertical));
}

void TextfieldComponent::initTextEditorFont()
{
    if (!editor)
        return;
    // Remembered because a new layout can move them. The caret is put back before the selection,
    // since placing the caret clears a selection.
    const int caret = editor->getCaretPosition();
    const juce::Range<int> selection = editor->getHighlightedRegion();
    t_object *box = boxComponent.box;
    t_symbol *name = jbox_get_fontname(box);
    // 1 is bold, 2 italic and 3 both; another value gives plain text.
    const long face = object_attr_getlong(box, sym("fontface"));
    int style = juce::Font::plain;
    if (face == 1 || face == 3)
        style |= juce::Font::bold;
    if (face == 2 || face == 3)
        style |= juce::Font::italic;
    // A size of 0 or less falls back to 12. At a zoom of 1.5 that makes 18, and below the result
    // is kept from going under 1.
    const double size = jbox_get_fontsize(box) > 0 ? jbox_get_fontsize(box) : 12.0;
    const double points = boxComponent.canvas.getZoomFactor() * size;
    // Made as the drawing layer makes the fonts the text is drawn in, so
    // that the text keeps its size and family when editing begins.
    const juce::Font font = jfont_makefont(
        name && name->name && *name->name ? juce::String::fromUTF8(name->name) : juce::String("Courier"),
        (style & juce::Font::italic) != 0, (style & juce::Font::bold) != 0, std::max(points, 1.0));
    // Font and colour are both noted before the next calls overwrite them in the editor.
    const bool sameFont = font == editor->getFont();
    const juce::Colour colourBefore = editor->findColour(juce::TextEditor::textColourId);
    editor->setFont(font);
    initTextEditorColors();
    // Laying the whole text out again is what a keystroke in a long text
    // would cost: only when the font or the colour changed.
    if (sameFont && colourBefore == editor->findColour(juce::TextEditor::textColourId) && fontApplied)
        return;
    fontApplied = true;
    // This also gives the existing text the editor's current text colour, so the colours have to
    // be set before it.
    editor->applyFontToAllText(font, true);
    editor->setCaretPosition(caret);
    if (!selection.isEmpty())
        editor->setHighlightedRegion(selection);
    view_message(boxComponent.canvas.view, "commandupdate");
}

void TextfieldComponent::initTextEditorColors()
{
    if (!editor)
        return;
    t_object *box = boxComponent.box;
    const t_jrgba text = textColourOf(boxComponent, textfield);
    const juce::Colour textColour = eight_bit(text);
    juce::Colour caretColour = textColour;
    t_jrgba caret{};
    // The box may name its own caret colour, with 0 for success; otherwise the caret takes the
    // colour of the text.
    if (method c = box_method(box, sym("getcaretcolor"));
        c && as<long (*)(t_object *, t_jrgba *)>(c)(box, &caret) == 0)
        caretColour = eight_bit(caret);
    // The selection colour follows the brightness of the text: white text, at 1.0, takes the first
    // name and black text the second.
    t_symbol *selectionName =
        sym(textColour.getBrightness() > 0.6f ? "patcher_box_selection" : "text_editingcolor");
    juce::Colour selection = juce::Colour(0xff5c8cde);
    jcolor_getjucecolor(selectionName, &selection);
    editor->setColour(juce::TextEditor::textColourId, textColour);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    editor->setColour(juce::TextEditor::highlightColourId, selection);
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    // Selected text keeps its colour; only the background behind it changes.
    editor->setColour(juce::TextEditor::highlightedTextColourId, textColour);
    editor->setColour(juce::CaretComponent::caretColourId, caretColour);
}

void TextfieldComponent::updateTextEditorText(bool forView)
{
    if (!editor || !textfield)
        return;
    auto get = as<const char *(*)(t_object *, t_object *)>(box_method(textfield, sym("getptr_forview")));
    const char *text = get ? get(textfield, forView ? boxComponent.canvas.view : nullptr) : nullptr;
    if (!text)
        return;
    // A text read from a document may hold invalid bytes: the editor gets
    // it as valid text, and so does the box when it is typed into.
    const juce::String now = juce::String::fromUTF8(patcherview_validutf8(text).c_str());
    // Setting an equal text again would disturb the caret and the selection for nothing.
    if (now == editor->getText())
        return;
    // The former value is put back rather than false, because initTextEditor calls this with the
    // flag already raised.
    const bool was = initialising;
    initialising = true;
    // False holds back the message to the listeners, but the value source is still written to,
    // which is why the flag is raised around it.
    editor->setText(now, false);
    updateWordWrap();
    initialising = was;
}

void TextfieldComponent::destroyTextEditor()
{
    // Goes before the editor, because it was made with a reference to it.
    completion.reset();
    if (!editor)
        return;
    // From here on, the loss of focus that comes with deleting the editor cannot call endEdit a
    // second time.
    editor->removeListener(this);
    // Letting go of the value brings it up to date: that is no typing.
    const bool was = initialising;
    initialising = true;
    editor->getTextValue().referTo(juce::Value());
    initialising = was;
    editor.reset();
    textValue = juce::Value();
}

void TextfieldComponent::textEditorTextChangedSync()
{
    if (initialising || !editor)
        return;
    MouseHider::getInstance().hideUntilMouseMoves();
    updateWordWrap();
    // Only the first change of an edit announces to the controller that text is being entered;
    // endEdit completes the step with jpatchercontroller_entertext.
    if (!textChanged) {
        textChanged = true;
        if (throughController && boxComponent.canvas.controller) {
            t_atom a;
            atom_setobj(&a, boxComponent.box);
            jpatchercontroller_beginentertext(
                reinterpret_cast<t_jpatchercontroller *>(boxComponent.canvas.controller), &a);
        }
    }
    boxComponent.textfieldComponentNotifyTextChanged(editor->getText().toStdString());
    // The box may have ended the edit on hearing of the text, so the editor is tested again.
    if (completion && editor)
        completion->notifyTextChanged();
}

void TextfieldComponent::endEdit()
{
    // A second call finds no editor and does nothing, so several events may each ask for the end
    // of the same edit.
    if (!editor)
        return;
    juce::Component::SafePointer<TextfieldComponent> self(this);
    BoxComponent &box = boxComponent;
    PatcherComponent &canvas = box.canvas;
    // The editor can go before the commit, as the box received its text with each change. It has
    // to go first, because the commit may replace the box and this component with it.
    destroyTextEditor();
    canvas.setCurrentEditBox(nullptr);
    if (textfield)
        object_method(textfield, sym("seteditview"), nullptr);
    updateMouseInterception();
    t_object *b = box.box;
    t_object *view = canvas.view;
    if (canvas.controller && object_classname(b) == sym("newobj")) {
        // An object box left with no text (a new one left before anything
        // was typed) holds nothing to keep: it goes, as a step the undo
        // takes back.
        const char *text = textfield && zgetfn(textfield, sym("getptr"))
                               ? static_cast<const char *>(object_method(textfield, sym("getptr")))
                               : nullptr;
        // The box's own text as well: a box may show its text without its
        // text field holding it.
        const t_atombuf *boxtext = reinterpret_cast<t_jbox *>(b)->boxtext;
        // Both must be empty. Text in either one keeps the box.
        if ((!text || !*text) && (!boxtext || boxtext->count == 0)) {
            t_atom a;
            atom_setobj(&a, b);
            // Cleared before the call, since removing the box can delete this component. For the
            // same reason the return follows at once.
            textChanged = false;
            jpatchercontroller_removeobjects(reinterpret_cast<t_jpatchercontroller *>(canvas.controller), 1,
                                             &a);
            return;
        }
    }
    // With nothing typed the controller is left out, and only the box is told, if it has the
    // method.
    if (!textChanged) {
        if (method m = box_method(b, sym("entertext")))
            as<void (*)(t_object *)>(m)(b);
        return;
    }
    textChanged = false;
    bool fixwidth = false;
    // The preference and the text field must both agree, and Alt turns the result round: with both
    // on the width is kept, and holding Alt releases it. In a locked patcher it stays off whatever
    // Alt does.
    if (!canvas.getLocked() && preferences_getlong("autofixwidth"))
        fixwidth = textfield && textfield_get_autofixwidth(textfield);
    if (!canvas.getLocked() && juce::ModifierKeys::currentModifiers.isAltDown())
        fixwidth = !fixwidth;
    juce::Component::SafePointer<PatcherComponent> safeCanvas(&canvas);
    if (throughController && canvas.controller) {
        auto *controller = reinterpret_cast<t_jpatchercontroller *>(canvas.controller);
        // The controller knows the view only for the length of this call and is given null
        // afterwards.
        jpatchercontroller_setpatcherview(controller, view);
        t_atom a;
        atom_setobj(&a, b);
        jpatchercontroller_entertext(controller, &a, fixwidth ? 1 : 0, nullptr);
        jpatchercontroller_setpatcherview(controller, nullptr);
    } else if (method m = box_method(b, sym("enter"))) {
        view_notify(view, "keymessage_begin", b);
        as<void (*)(t_object *)>(m)(b);
        view_notify(view, "keymessage_end", b);
    }
    // The commit may have closed the canvas; the view is used further only if the canvas is still
    // there.
    if (safeCanvas)
        view_message(view, "updatefind");
    (void)self;
}

// Brings an open edit into line with a changed box or text field. The text is asked for without a
// view here, and replaced only if it differs.
void TextfieldComponent::somethingChanged()
{
    if (!editor)
        return;
    initTextEditorParams();
    editor->setBounds(getLocalBounds());
    initTextEditorFont();
    updateTextEditorText(false);
}

void TextfieldComponent::editorKeyPressed(const juce::KeyPress &key)
{
    if (!editor)
        return;
    const TextfieldCompletionMaker maker = textfieldcompletion_getmaker();
    // The completion is made at the first key that reaches the toolkit, so opening an edit alone
    // brings up no list. Nothing is made without a maker, or for a box that offers no completion
    // object.
    if (!completion && maker) {
        t_object *with = jbox_get_autocompletion(boxComponent.box);
        if (!with)
            return;
        double margins[4] = {};
        if (textfield)
            textfield_get_textmargins(textfield, margins, margins + 1, margins + 2, margins + 3);
        // The margins were read as left, top, right and bottom, so index 3 is the bottom one, cut
        // to a whole number.
        completion = maker(boxComponent.box, *editor, with, int(margins[3]));
    }
    if (completion)
        completion->notifyKeyPressed(key);
}

void TextfieldComponent::editorMouseDown()
{
    if (completion)
        completion->tryToComplete(false);
}

void TextfieldComponent::showAutocompletion()
{
    if (completion)
        completion->tryToComplete(false);
}

bool TextfieldComponent::handleSpaceBar()
{
    // The space is used up only if a completion on the screen says it took it; otherwise it is
    // typed.
    return completion && completion->isOnScreen() && completion->handleSpaceBar();
}

bool TextfieldComponent::handleUpOrDownArrowKey(const juce::KeyPress &key)
{
    // With no list showing, the arrow goes on to move the caret.
    if (!completion || !completion->listBoxVisible())
        return false;
    completion->notifyKeyPressed(key);
    return true;
}

bool TextfieldComponent::handleTabKey(const juce::KeyPress &key)
{
    // With no list showing, Tab goes back to keyPressed, which ends the edit or types it.
    if (!completion || !completion->listBoxVisible())
        return false;
    completion->notifyKeyPressed(key);
    return true;
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    boxComponent.endEdit();
}

void TextfieldComponent::textEditorFocusLost(juce::TextEditor &)
{
    if (completion && completion->containsScreenPoint(juce::Desktop::getMousePosition())) {
        // The click chooses a proposal; the keys come back to the editor.
        juce::Component::SafePointer<TextfieldTextEditor> safe(editor.get());
        // Put off until the present change of focus is over. The edit may have ended by then, so
        // the editor is held by a weak pointer.
        juce::MessageManager::callAsync([safe] {
            if (safe && safe->isShowing())
                safe->grabKeyboardFocus();
        });
        return;
    }
    boxComponent.endEdit();
}

void TextfieldComponent::textEditorSelectionChanged(juce::TextEditor &)
{
    view_message(boxComponent.canvas.view, "commandupdate");
}

// ---------------------------------------------------------------- mouse

void TextfieldComponent::mouseDown(const juce::MouseEvent &event)
{
    juce::Component::SafePointer<TextfieldComponent> self(this);
    // The click that opens an edit is also passed on below, so that it places the caret in the new
    // editor.
    if (!editor && textfield && textfield_get_editonclick(textfield)) {
        boxComponent.beginEdit(nullptr);
        if (!self)
            return;
        clickStartedEdit = true;
    }
    if (editor) {
        // Passed on by hand: the press began on this component, and the toolkit sends the drag and
        // the release that follow to the same place.
        editor->mouseDown(event.getEventRelativeTo(editor.get()));
        if (self)
            editorMouseDown();
    }
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent &event)
{
    if (editor)
        editor->mouseDrag(event.getEventRelativeTo(editor.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent &event)
{
    if (editor) {
        editor->mouseUp(event.getEventRelativeTo(editor.get()));
        // The press cleared the selection that beginEdit had made, so a plain click selects
        // everything again. After a drag the range the user drew is kept.
        if (textfield && textfield_get_selectallonedit(textfield) && clickStartedEdit &&
            !event.mouseWasDraggedSinceMouseDown()) {
            editor->moveCaretToEnd();
            editor->selectAll();
        }
    }
    // Cleared even with no editor left, so that a later click in an open edit does not select the
    // whole text.
    clickStartedEdit = false;
}
