// Typing into boxes and the canvas's edit commands without a display: an
// object box retyped by Return as one undo step and selected afterwards,
// Shift+Return in a comment and in an object box, a class that does not
// exist, texts that are huge or not valid UTF-8, pasting clipboard text that
// is not patcher content, duplicates, the clipboard's text and the
// canvas's passing marks.
#include "support/kernel_fixtures.h"
#include "support/view_fixtures.h"

#include "objects/objects.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"
#include "patcher/view/systemclip.h"

#include "kiv_eventcontext.h"
#include "kiv_jbox.h"

#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include <set>

#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A comment: a box with a text field whose Return ends the edit.
struct CommentBox {
    t_jbox b;
};
t_kivclass *s_comment = nullptr;

void *comment_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<CommentBox *>(object_alloc(s_comment));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_TEXTFIELD, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Edited in an unlocked patcher, as an object box is.
    if (x->b.textfield)
        object_attr_setchar(x->b.textfield, sym("editwhenunlocked"), 1);
    jbox_ready(&x->b);
    return x;
}

void comment_free(CommentBox *x)
{
    jbox_free(&x->b);
}

// The controller selects what it makes through the view's "deselectall"
// and "selectbox"; a view without them gets these, which select on the
// canvas as those messages do.
void view_deselectall(t_object *view)
{
    if (PatcherComponent *c = patcherview_get_canvas(view)) {
        c->deselectAll(1);
        c->deselectAll(2);
    }
}
void view_selectbox(t_object *view, t_object *box)
{
    PatcherComponent *c = patcherview_get_canvas(view);
    if (c && !c->boxComponentFromBox(box))
        jpatcher_flushnotifications(c->patcher);
    if (BoxComponent *b = c ? c->boxComponentFromBox(box) : nullptr)
        c->selectedBoxes.addToSelection(b);
}
void give_view_selection_messages()
{
    t_kivclass *c = class_findbyname(sym("nobox"), sym("patcherview"));
    if (!c)
        return;
    if (!class_mess(c, sym("deselectall")))
        class_addmethod(c, as_method(view_deselectall), "deselectall", A_CANT, 0);
    if (!class_mess(c, sym("selectbox")))
        class_addmethod(c, as_method(view_selectbox), "selectbox", A_CANT, 0);
}

void make_comment_class()
{
    if (s_comment)
        return;
    t_kivclass *c = class_new("comment", as_method(comment_new), as_method(comment_free), sizeof(CommentBox),
                              nullptr, A_GIMME, 0);
    jbox_initclass(c, JBOX_FEATURE_TEXT);
    class_register(sym("box"), c);
    s_comment = c;
}

std::string object_box(const char *name, const char *text, double x = 40, double y = 40)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" << text << "\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 60, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

std::string comment_box(const char *name)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"comment\", \"text\" : \"note\", \"varname\" : \"") +
           name + "\", \"id\" : \"obj-" + name + "\", \"patching_rect\" : [ 40, 120, 120, 40 ] } }";
}

bool valid_utf8(const std::string &s)
{
    return juce::CharPointer_UTF8::isValidString(s.c_str(), int(s.size()));
}

class TextEdit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_comment_class();
        give_view_selection_messages();
        console_rows();
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    PatcherComponent *open(const std::vector<std::string> &boxes)
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 500, 400 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("textedit.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        canvas = patcherview_get_canvas(view);
        canvas->setSize(500, 400);
        object_attr_setlong(view, sym("locked"), 0);
        return canvas;
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    BoxComponent *comp(const char *name) { return canvas->boxComponentFromBox(named(name)); }
    t_undomanager *undo()
    {
        return jpatchercontroller_getundomanager(
            reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)));
    }
    void flush() { jpatcher_flushnotifications(patcher); }

    static std::string text_of(t_object *box)
    {
        t_object *tf = box ? jbox_get_textfield(box) : nullptr;
        const char *t = tf ? static_cast<const char *>(object_method(tf, sym("getptr"))) : nullptr;
        return t ? t : "";
    }

    // Starts editing the box and selects its whole text.
    TextfieldTextEditor *edit(const char *name)
    {
        canvas->beginEditBox(named(name), nullptr);
        BoxComponent *c = comp(name);
        TextfieldTextEditor *e =
            c && c->getTextfieldComponent() ? c->getTextfieldComponent()->getEditor() : nullptr;
        if (e)
            e->selectAll();
        return e;
    }

    static void type(TextfieldTextEditor *e, const std::string &text)
    {
        for (char ch : text)
            e->keyPressed(
                juce::KeyPress(ch == ' ' ? juce::KeyPress::spaceKey
                                         : int(juce::CharacterFunctions::toUpperCase(juce::juce_wchar(ch))),
                               juce::ModifierKeys(), juce::juce_wchar(ch)));
    }

    static bool press(TextfieldTextEditor *e, bool shift)
    {
        return e->keyPressed(
            juce::KeyPress(juce::KeyPress::returnKey, shift ? juce::ModifierKeys::shiftModifier : 0, 0));
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(TextEdit, ReturnRetypesTheObjectBoxAsOneUndoStepAndSelectsIt)
{
    open({object_box("a", "t b")});
    TextfieldTextEditor *e = edit("a");
    ASSERT_TRUE(e);
    EXPECT_EQ(canvas->getCurrentEditBox(), comp("a"));
    EXPECT_EQ(canvas->boxselectcount(), 0) << "an edit starts with nothing selected";
    type(e, "+ 1");
    EXPECT_EQ(text_of(named("a")), "+ 1") << "the box hears every keystroke";
    EXPECT_TRUE(press(e, false));
    flush();

    t_object *box = named("a");
    ASSERT_TRUE(box);
    EXPECT_EQ(canvas->getCurrentEditBox(), nullptr);
    EXPECT_EQ(text_of(box), "+ 1");
    EXPECT_EQ(jbox_numinlets(box), 2);
    EXPECT_EQ(canvas->boxselectcount(), 1);
    EXPECT_TRUE(canvas->isBoxSelected(box));

    // One step takes the whole edit back, and there is no other.
    ASSERT_EQ(undomanager_undo(undo()), 0);
    flush();
    EXPECT_EQ(text_of(named("a")), "t b");
    EXPECT_EQ(jbox_numinlets(named("a")), 1);
    EXPECT_EQ(undomanager_canundo(undo()), 0);
}

// A box removed while its text is being edited goes with the edit: ending
// the edit would retype (replace and free) the very box being freed.
TEST_F(TextEdit, ABoxRemovedWhileEditedGoesWithoutRetypingIt)
{
    open({object_box("a", "t b"), object_box("b", "t i")});
    TextfieldTextEditor *e = edit("a");
    ASSERT_TRUE(e);
    type(e, "+ 1");
    t_atom a;
    atom_setobj(&a, named("a"));
    object_method_typed(patcher, sym("remove"), 1, &a, nullptr);
    flush();
    EXPECT_EQ(named("a"), nullptr);
    EXPECT_EQ(canvas->getCurrentEditBox(), nullptr);
    ASSERT_TRUE(named("b"));
    EXPECT_EQ(text_of(named("b")), "t i");
}

TEST_F(TextEdit, ReturnWithoutTypingMakesNoUndoStep)
{
    open({object_box("a", "t b")});
    ASSERT_TRUE(edit("a"));
    EXPECT_TRUE(press(comp("a")->getTextfieldComponent()->getEditor(), false));
    flush();
    EXPECT_EQ(text_of(named("a")), "t b");
    EXPECT_EQ(undomanager_canundo(undo()), 0);
}

TEST_F(TextEdit, ShiftReturnTypesALineBreakInACommentAndEndsAnObjectBoxEdit)
{
    open({object_box("a", "t b"), comment_box("c")});

    TextfieldTextEditor *e = edit("c");
    ASSERT_TRUE(e);
    type(e, "one");
    press(e, true);
    type(e, "two");
    EXPECT_EQ(canvas->getCurrentEditBox(), comp("c")) << "Shift+Return keeps the comment edited";
    EXPECT_EQ(text_of(named("c")), "one\ntwo");
    press(e, false);
    flush();
    EXPECT_EQ(canvas->getCurrentEditBox(), nullptr) << "Return ends it";
    EXPECT_EQ(text_of(named("c")), "one\ntwo");

    e = edit("a");
    ASSERT_TRUE(e);
    type(e, "t b b");
    press(e, true);
    flush();
    EXPECT_EQ(canvas->getCurrentEditBox(), nullptr);
    EXPECT_EQ(text_of(named("a")), "t b b") << "no line break in an object box";
    EXPECT_EQ(jbox_numoutlets(named("a")), 2);
}

TEST_F(TextEdit, AClassThatDoesNotExistLeavesAPlaceholderThatKeepsTheText)
{
    open({object_box("a", "t b")});
    TextfieldTextEditor *e = edit("a");
    ASSERT_TRUE(e);
    console_rows();
    type(e, "nosuchclass 3");
    press(e, false);
    flush();
    t_object *box = named("a");
    ASSERT_TRUE(box);
    EXPECT_EQ(text_of(box), "nosuchclass 3");
    t_object *held = jbox_get_object(box);
    EXPECT_TRUE(!held || held == box || object_classname(held) == sym("jbogus"));
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || (r.kind == 1 && r.text.find("nosuchclass") != std::string::npos);
    EXPECT_TRUE(said) << "the console names the class it could not find";
}

TEST_F(TextEdit, HugeOrInvalidTextStaysValid)
{
    open({comment_box("c")});
    // Bytes that are no UTF-8, as a document may bring them.
    jbox_settext(named("c"), "ab\xff\xfe cd \xc3");
    TextfieldTextEditor *e = edit("c");
    ASSERT_TRUE(e);
    e->moveCaretToEnd();
    type(e, "x");
    press(e, false);
    flush();
    std::string text = text_of(named("c"));
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_NE(text.find("ab"), std::string::npos);
    EXPECT_EQ(text.back(), 'x');

    // Two megabytes at once, with text that is not valid UTF-8 among them:
    // the box takes what it can lay out in time.
    std::string huge(2 << 20, 'w');
    for (size_t i = 0; i < huge.size(); i += 4096)
        huge[i] = ' ';
    huge[1000] = '\xff';
    canvas->beginEditBox(named("c"), huge.c_str());
    ASSERT_TRUE(comp("c")->isEditing());
    e = comp("c")->getTextfieldComponent()->getEditor();
    type(e, "!");
    press(e, false);
    flush();
    text = text_of(named("c"));
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_GT(text.size(), 10000u);
    EXPECT_LT(text.size(), huge.size());
    EXPECT_EQ(text.compare(0, 1000, huge, 0, 1000), 0);
}

TEST_F(TextEdit, PastingTextThatIsNoPatcherPastesNothingAndSaysWhy)
{
    open({object_box("a", "t b")});
    const long before = jpatcher_get_count(patcher);
    const char *words = "just some words";
    systemclip_puttext(words, long(std::strlen(words)));
    console_rows();
    canvas->menu_paste(false);
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), before);
    EXPECT_TRUE(posted(console_rows(), "paste: the clipboard's text is not patcher content", 1));

    // Copied boxes paste, one step right and down of the originals.
    canvas->addBoxesToSelection(1, [&] {
        static t_atom a;
        atom_setobj(&a, named("a"));
        return &a;
    }());
    canvas->menu_copy(false);
    canvas->menu_paste(false);
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1);
    EXPECT_TRUE(console_rows().empty());
    // The copy has an id of its own: the clipboard and the cords name
    // boxes by id, and a shared one loses boxes at the next copy.
    std::set<t_symbol *> ids;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        ids.insert(jbox_get_id(b));
    EXPECT_EQ(long(ids.size()), jpatcher_get_count(patcher));
}

TEST_F(TextEdit, ADuplicateLandsRightAndBelowAndNotInALockedView)
{
    open({object_box("a", "t b", 40, 40)});
    t_atom a;
    atom_setobj(&a, named("a"));
    canvas->addBoxesToSelection(1, &a);
    canvas->menu_dup();
    flush();
    ASSERT_EQ(jpatcher_get_count(patcher), 2);
    ASSERT_EQ(canvas->boxselectcount(), 1) << "the copy is the selection";
    t_object *copy = canvas->selectedBoxes.getSelectedItem(0)->getObject();
    EXPECT_NE(copy, named("a"));
    t_rect r{};
    jbox_get_patching_rect(copy, &r);
    EXPECT_DOUBLE_EQ(r.x, 55);
    EXPECT_DOUBLE_EQ(r.y, 55);
    EXPECT_DOUBLE_EQ(canvas->duplicateSpan.x, 40) << "what the next duplicate measures the user's move from";

    object_attr_setlong(view, sym("locked"), 1);
    canvas->menu_dup();
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), 2) << "nothing in a locked view";
}

TEST(SystemClipboard, TextLengthsAndTheChangeNumber)
{
    const t_atom_long before = systemclip_changenumber();
    ASSERT_EQ(systemclip_puttext("h\xc3\xa9llo", 6), 0);
    EXPECT_NE(systemclip_changenumber(), before);
    long length = -1;
    EXPECT_EQ(systemclip_gettext(&length, nullptr), 0) << "the length alone, for the caller to allocate";
    EXPECT_EQ(length, 6);
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(systemclip_gettext(nullptr, h), 0);
    EXPECT_STREQ(*h, "h\xc3\xa9llo");
    EXPECT_EQ(systemclip_puttext(nullptr, 4), 0);
    EXPECT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_EQ(length, 0) << "a null text puts an empty text";
    EXPECT_STREQ(*h, "");
    sysmem_freehandle(h);
    EXPECT_EQ(systemclip_getimage(nullptr), -1) << "no image is read here";
    EXPECT_EQ(systemclip_clear(), -1);
    EXPECT_EQ(systemclip_privatechangenumber(), 0);
}

TEST_F(TextEdit, PassingMarksAreNotKeptAndOnlyKeptMarksAreLetGo)
{
    open({});
    const t_rect r{10, 10, 30, 20};
    EXPECT_EQ(canvas->tinge(r, false, false, false, false), nullptr);
    TingeComponent *kept = canvas->tinge(r, true, false, false, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->area.x, 6);
    EXPECT_EQ(kept->area.width, 38);
    TingeComponent stranger(r, *canvas);
    canvas->fadeTingeAndDelete(&stranger, -1);
    EXPECT_EQ(canvas->tinges.size(), 1u) << "a mark the canvas does not keep is not its to let go";
    canvas->fadeTingeAndDelete(kept, -1);
    EXPECT_TRUE(canvas->tinges.empty());
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

namespace
{
juce::Image paint_box(BoxComponent *c)
{
    juce::Image img(juce::Image::ARGB, c->getWidth(), c->getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    c->paintEntireComponent(g, false);
    return img;
}
} // namespace

// A box that is not edited has no component for its text and draws the text
// itself, pixel for pixel where and as the component would; an edit makes
// the component, a comment's too, and a locked view where the text takes
// clicks makes it at once.
TEST_F(TextEdit, ATextIsDrawnByItsBoxUntilItIsEditedAndLooksTheSameEitherWay)
{
    open({object_box("a", "print hello"), comment_box("c")});
    for (const char *name : {"a", "c"}) {
        BoxComponent *c = comp(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->getTextfieldComponent(), nullptr) << name;
        const juce::Image drawn = paint_box(c);
        // The text shows: some pixel in the text's area is the text colour's.
        int inked = 0;
        const juce::Colour body = drawn.getPixelAt(c->getWidth() - 10, c->getHeight() / 2);
        for (int x = 9; x < c->getWidth() / 2; x++)
            inked += drawn.getPixelAt(x, c->getHeight() / 2) != body;
        EXPECT_GT(inked, 0) << name;
        ASSERT_TRUE(c->ensureTextfield()) << name;
        EXPECT_EQ(kivtest::differing_pixels(drawn, paint_box(c)), 0) << name;
    }
    BoxComponent *a = comp("a");
    EXPECT_TRUE(edit("a"));
    EXPECT_TRUE(a->isEditing());

    // In a locked view a text that is edited on a click needs its component
    // from the start, to take the click.
    canvas->endEditBox();
    flush();
    object_free(patcher);
    patcher = nullptr;
    open({comment_box("d")});
    object_attr_setchar(jbox_get_textfield(named("d")), sym("editonclick"), 1);
    comp("d")->notify_editonclick();
    EXPECT_EQ(comp("d")->getTextfieldComponent(), nullptr) << "unlocked: the canvas takes the click";
    object_attr_setlong(view, sym("locked"), 1);
    flush();
    ASSERT_TRUE(comp("d")->getTextfieldComponent());
    bool self = false, children = false;
    comp("d")->getTextfieldComponent()->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
}
