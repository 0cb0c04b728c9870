// A box that shows a patcher inside itself, without a display: the box's
// component holds the held view's canvas, which paints the held patcher in
// the box's area; the frame follows the lock, border and view settings; a
// locked view hands presses on the held boxes to the held canvas, lets a
// click on an empty part through with click-through, and leaves a
// Command-Shift press to the box when drag-scrolling is on. Hiding the view
// swaps the box to its hidden size and back; the view attributes are
// disabled while hidden and come back from a saved document.
#include "support/view_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/boxes/jboxview.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/browserviews/DoubleHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/ViewHolderBoxComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/canvas_clue.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// An outer document with one embedded bpatcher at (40, 30), 160 x 100,
// whose patcher has a green background and one box at (20, 20).
std::string document(const std::string &extra = "")
{
    // `extra` is spliced into the bpatcher's own entries right after its patching_rect, so it must
    // be empty or begin with a comma, as in `, "border" : 1`.
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 320, 220 ], "
           "\"bgcolor\" : [ 1, 1, 1, 1 ], \"locked_bgcolor\" : [ 1, 1, 1, 1 ], \"editing_bgcolor\" : [ 1, 1, "
           "1, 1 ], "
           "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"bpatcher\", \"embed\" : 1, \"id\" : \"obj-1\", "
           "\"varname\" : \"holder\", \"patching_rect\" : [ 40, 30, 160, 100 ]" +
           extra +
           ", \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 160, 100 ], "
           "\"bgcolor\" : [ 0.2, 0.8, 0.2, 1 ], \"locked_bgcolor\" : [ 0.2, 0.8, 0.2, 1 ], "
           "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"id\" : \"obj-2\", "
           "\"varname\" : \"inner\", \"patching_rect\" : [ 20, 20, 40, 22 ], \"numinlets\" : 1, "
           "\"numoutlets\" : 1 } } ], \"lines\" : [ ] } } } ], \"lines\" : [ ] } }";
}

// Each test calls open() first, which fills the four pointers and leaves the outer view locked.
// The component for the box is looked up through holder() on each use or after each change of lock
// or visibility, because a flush of the patcher's notifications can put another component in its
// place.
class HolderBox : public ::testing::Test
{
  protected:
    // The view count is read last, after the patcher is freed and sched_dequeue() has run, so a
    // view that outlives its patcher, the held one included, fails the test that left it.
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    void open(const std::string &extra = "")
    {
        const std::string text = document(extra);
        patcher = jpatcher_load_frombuffer("holder.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        canvas = patcherview_get_canvas(view);
        // No window sizes or shows the canvas here. It takes the size of the document's rect, and
        // it must be visible because getComponentAt() finds nothing in a hidden component.
        canvas->setSize(320, 220);
        canvas->setVisible(true);
        box = jpatcher_getnamedbox_ex(patcher, sym("holder"), nullptr);
        ASSERT_TRUE(box);
        lock(true);
    }

    // The attribute alone is not enough for the tests: the flush delivers the change to the view,
    // and the bounds are brought up to date before anything is painted or hit-tested.
    void lock(bool on)
    {
        object_attr_setlong(view, sym("locked"), on);
        jpatcher_flushnotifications(patcher);
        canvas->doUpdateBounds();
    }

    // Null when the box has no component or one of another class, which is how the hiding test
    // recognises a plain box.
    ViewHolderBoxComponent *holder() const
    {
        return dynamic_cast<ViewHolderBoxComponent *>(canvas->getBoxComponent(box));
    }

    juce::Image paint()
    {
        juce::Image img(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(img);
        canvas->paintEntireComponent(g, false);
        return img;
    }

    // A point of the box's rectangle (canvas units, from its top left) in
    // the outer canvas's own coordinates.
    juce::Point<int> at(double x, double y) const
    {
        // 40 and 30 are the top left of the patching_rect in document() and must change with it.
        // at(120, 80) is canvas point (160, 110), inside the box's 40 to 200 by 30 to 130; at(-20,
        // -20) is (20, 10), outside it.
        const juce::Point<int> content = canvas->canvasToContent(40 + x, 30 + y);
        return canvas->getLocalPoint(canvas->getContentComponent(), content);
    }

    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    PatcherComponent *canvas = nullptr;
};

// The held background of 0.2, 0.8, 0.2 comes to about 51, 204, 51 and passes; the outer white
// fails on red and blue, and an unpainted clear pixel fails on green.
bool greenish(juce::Colour c)
{
    return c.getGreen() > 150 && c.getRed() < 100 && c.getBlue() < 100;
}

TEST_F(HolderBox, TheBoxHoldsTheHeldCanvasWhichPaintsTheHeldPatcherInTheBoxsArea)
{
    open();
    ViewHolderBoxComponent *h = holder();
    ASSERT_TRUE(h) << "a bpatcher's component holds a view";
    t_object *held = jboxview_find_containedview(box, view);
    ASSERT_TRUE(held);
    EXPECT_EQ(object_attr_getobj(held, sym("patcher")), jbox_get_object(box)) << "the bpatcher's own patcher";
    EXPECT_TRUE(object_attr_getlong(held, sym("locked"))) << "a held view is always locked";
    juce::Component *inner = h->getContainedComponent();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->getParentComponent(), h);
    // The component is larger than the box by this margin on all four sides, so the held canvas is
    // inset by it to cover just the box's area.
    const int m = h->getMarginForScreen();
    EXPECT_EQ(inner->getBounds(), juce::Rectangle<int>(m, m, h->getWidth() - 2 * m, h->getHeight() - 2 * m));
    EXPECT_TRUE(h->doesDisplayPatcherView());
    EXPECT_FALSE(h->beginEdit(nullptr)) << "a holder box never edits text";

    const juce::Image img = paint();
    // Clear of the held box, which covers 20 to 60 by 20 to 42, so the held patcher's background
    // is what shows here.
    const juce::Point<int> inside = at(120, 80);
    const juce::Point<int> outside = at(-20, -20);
    EXPECT_TRUE(greenish(img.getPixelAt(inside.x, inside.y)))
        << img.getPixelAt(inside.x, inside.y).toString();
    EXPECT_FALSE(greenish(img.getPixelAt(outside.x, outside.y)));
}

TEST_F(HolderBox, TheFrameFollowsTheLockAndTheBorder)
{
    open();
    ViewHolderBoxComponent *h = holder();
    ASSERT_TRUE(h);
    const int m = h->getMarginForScreen();
    // Only paintOverChildren() is called, on a clear image, so the pixel holds the frame and
    // nothing of the content: alpha 0 means no frame was drawn. The point is the middle of the
    // box's top edge. `h` is captured by reference, so the lambda follows the reassignment after
    // unlocking.
    auto frame_pixel = [&] {
        juce::Image img(juce::Image::ARGB, h->getWidth(), h->getHeight(), true);
        juce::Graphics g(img);
        h->paintOverChildren(g);
        return img.getPixelAt(m + h->getWidth() / 2 - m, m);
    };
    EXPECT_EQ(frame_pixel().getAlpha(), 0) << "locked, without a border: no frame";
    object_attr_setlong(box, sym("border"), 1);
    EXPECT_EQ(frame_pixel(), juce::Colours::black);
    object_attr_setlong(box, sym("border"), 0);
    lock(false);
    h = holder();
    ASSERT_TRUE(h);
    EXPECT_EQ(frame_pixel(), juce::Colours::lightblue);
}

TEST_F(HolderBox, LockedPressesGoToTheHeldCanvasOrThroughOrToTheBox)
{
    open();
    ViewHolderBoxComponent *h = holder();
    ASSERT_TRUE(h);
    juce::Component *inner = h->getContainedComponent();
    ASSERT_TRUE(inner);
    // On the held box and on an empty part: the held canvas takes it.
    const juce::Point<int> onbox = at(30, 30), empty = at(130, 80);
    // getComponentAt() gives the deepest component at the point, which may be the held canvas or
    // something within it, so both are accepted.
    EXPECT_TRUE(inner->isParentOf(canvas->getComponentAt(onbox)) || canvas->getComponentAt(onbox) == inner);
    EXPECT_TRUE(inner->isParentOf(canvas->getComponentAt(empty)) || canvas->getComponentAt(empty) == inner);
    // With click-through the empty part lets the press through to what lies
    // under the box; the held box still takes it.
    object_attr_setlong(box, sym("clickthrough"), 1);
    juce::Component *under = canvas->getComponentAt(empty);
    // `under` may also be null; isParentOf() is false for null, so that counts as let through.
    EXPECT_FALSE(under == h || h->isParentOf(under));
    under = canvas->getComponentAt(onbox);
    EXPECT_TRUE(inner->isParentOf(under) || under == inner);
    // Unlocked, the box itself takes the press, to be selected and moved.
    lock(false);
    h = holder();
    EXPECT_EQ(canvas->getComponentAt(empty), h);
}

TEST_F(HolderBox, CommandShiftDragScrollsTheContentOnlyWithDragScrolling)
{
    open();
    struct Case {
        // Only the row with the attribute on and both modifier bits set moves the content, by 25 -
        // 10 = 15. Each of the others lacks one condition and must leave the offset at 0.
        long dragscroll, modifiers;
        double dx;
    } const cases[] = {{1, 1 | 2, 15}, {0, 1 | 2, 0}, {1, 0, 0}, {1, 2, 0}};
    for (const Case &c : cases) {
        object_attr_setlong(box, sym("lockeddragscroll"), c.dragscroll);
        // The offset and the clue are reset for each row, or the 15 and the text of the first
        // would carry over into the rows that expect none.
        double o[2] = {0, 0};
        object_attr_setdouble_array(box, sym("offset"), 2, o);
        method down = zgetfn(box, sym("mousedown")), drag = zgetfn(box, sym("mousedrag")),
               up = zgetfn(box, sym("mouseup"));
        ASSERT_TRUE(down && drag && up);
        using Fn = long (*)(t_object *, t_object *, t_pt, long);
        auto call = [](method m) { return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m)); };
        canvasclue_clear();
        call(down)(box, view, t_pt{10, 10}, c.modifiers);
        const bool dragging = c.dx != 0;
        EXPECT_EQ(holder()->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::DraggingHandCursor),
                  dragging)
            << "the dragging hand over the box while its content is dragged";
        // The modifiers are 0 from here on: the press decides whether the content is dragged, and
        // letting go of the keys does not end it.
        call(drag)(box, view, t_pt{25, 10}, 0);
        // The pointer is 17.6 - 10 = 7.6 below the press, and the clue reads 7, so the fraction is
        // cut off and not rounded to 8.
        call(drag)(box, view, t_pt{25, 17.6}, 0);
        EXPECT_EQ(canvasclue_title(), dragging ? "Move bpatcher Contents" : "");
        EXPECT_EQ(canvasclue_text(), dragging ? "X Offset 15, Y Offset 7" : "") << "whole numbers";
        call(up)(box, view, t_pt{25, 10}, 0);
        EXPECT_FALSE(holder()->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
        // Starting from -1 keeps a getter that writes nothing from passing in the rows that expect
        // 0.
        double got[2] = {-1, -1};
        object_attr_getdouble_array(box, sym("offset"), 2, got);
        EXPECT_EQ(got[0], c.dx) << "drag-scroll " << c.dragscroll << " modifiers " << c.modifiers;
    }
}

TEST_F(HolderBox, HidingTheViewSwapsSizesAndDisablesTheViewAttributes)
{
    open();
    t_rect r{};
    object_attr_setlong(box, sym("viewvisibility"), 0);
    // The size and the disabled attributes are checked before the flush, since they change with
    // the attribute itself; the component and the held view are checked after it.
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 160);
    EXPECT_LT(r.height, 100) << "never hidden before: the width stays and the height goes to its least";
    for (const char *name : {"offset", "clickthrough", "border", "bgmode"})
        EXPECT_TRUE(object_attr_getdisabled(box, sym(name))) << name;
    EXPECT_FALSE(object_attr_getdisabled(box, sym("viewvisibility")));
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(holder()) << "a hidden view: a plain box";
    EXPECT_FALSE(jboxview_find_containedview(box, view));

    object_attr_setlong(box, sym("viewvisibility"), 1);
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 160);
    EXPECT_EQ(r.height, 100) << "shown again: the size it had";
    EXPECT_FALSE(object_attr_getdisabled(box, sym("offset")));
    jpatcher_flushnotifications(patcher);
    ASSERT_TRUE(holder());
    EXPECT_TRUE(holder()->getContainedComponent());
}

TEST_F(HolderBox, SavedViewSettingsComeBackAndAreSavedAgain)
{
    open(", \"offset\" : [ -10, -5 ], \"border\" : 1, \"clickthrough\" : 1, \"bgmode\" : 2");
    double o[2] = {0, 0};
    object_attr_getdouble_array(box, sym("offset"), 2, o);
    EXPECT_EQ(o[0], -10);
    EXPECT_EQ(o[1], -5);
    EXPECT_EQ(object_attr_getlong(box, sym("border")), 1);
    EXPECT_EQ(object_attr_getlong(box, sym("clickthrough")), 1);
    EXPECT_EQ(object_attr_getlong(box, sym("bgmode")), 2);
    // "offset" takes exactly two numbers.
    t_atom one;
    // A single number is refused as a whole: the first value stays -10 and does not become 50.
    atom_setfloat(&one, 50);
    object_attr_setvalueof(box, sym("offset"), 1, &one);
    object_attr_getdouble_array(box, sym("offset"), 2, o);
    EXPECT_EQ(o[0], -10);
    t_dictionary *d = dictionary_new();
    object_method(box, sym("appendtodictionary"), d);
    // The box's entries may sit under a "box" key or directly in `d`, and `bd` points at whichever
    // holds them. Only `d` is freed, and only after the atoms have been read.
    t_dictionary *bd = d;
    t_object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("box"), &inner) == 0 && inner)
        bd = reinterpret_cast<t_dictionary *>(inner);
    long argc = 0;
    t_atom *argv = nullptr;
    ASSERT_EQ(dictionary_getatoms(bd, sym("offset"), &argc, &argv), 0);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(atom_getfloat(argv), -10);
    t_atom_long border = 0;
    EXPECT_EQ(dictionary_getlong(bd, sym("border"), &border), 0);
    EXPECT_EQ(border, 1);
    object_free(d);
}

TEST(DoubleHolder, BothChildrenTakeTheWholeAreaAndNeitherShowsByItself)
{
    auto *a = new juce::Component(), *b = new juce::Component();
    DoubleHolderComponent holder(a, b);
    holder.setSize(120, 80);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(0, 0, 120, 80));
    EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(0, 0, 120, 80));
    // A new juce::Component starts hidden, so these hold as long as the holder adds its children
    // without showing them.
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(a->getParentComponent(), &holder);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
