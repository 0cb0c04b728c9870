// The holder of an outside renderer's view, as a box that draws through one
// uses it: the box makes its holder, announces each view that shows it,
// places and shows the holder, and hears the canvas move; a click
// on the holder reaches the box; the document holding such a box is written
// back as it was read.
#include "support/kernel_fixtures.h"
#include "support/view_fixtures.h"

#include "graphics/jglbox.h"
#include "kiv_jbox.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <string>
#include <vector>

namespace
{

// A small box class is registered once for the process; each instance owns one holder, forwards
// the view messages to it and writes what it hears into a shared list. The tests load a document
// with open(), which finds the box and its holder, then call show(), which needs that patcher, to
// get a view and its canvas. From there they send messages straight to the holder and check its
// component, the list or the saved text.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A box of an outside renderer: it holds a "jglbox" and writes down what
// its holder tells it.
struct RendererBox {
    // Has to stay the first member: the same address is used as the kernel's object, as the t_jbox
    // and, after the cast in open(), as a RendererBox.
    t_jbox b;
    // Owned by the box: made in renderer_new, freed in renderer_free, and tested for null before
    // each use in the handlers.
    t_object *holder;
};

// Shared by the whole process, so SetUp empties it, and tests empty it again just before the step
// whose messages they look for.
std::vector<std::string> g_heard;
t_kivclass *s_renderer = nullptr;

void *renderer_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<RendererBox *>(object_alloc(s_renderer));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    // The box is its own held object, so jbox_get_object() leads back to this struct and open()
    // can read the holder from it.
    x->b.heldobject = &x->b.ob;
    jbox_ready(&x->b);
    x->holder = static_cast<t_object *>(object_new(sym("nobox"), sym("jglbox"), x));
    return x;
}

void renderer_free(RendererBox *x)
{
    // The holder was given a pointer to this box, so it goes while the box is still whole.
    if (x->holder)
        object_free(x->holder);
    jbox_free(&x->b);
}

void renderer_newpatcherview(RendererBox *x, t_object *view)
{
    if (x->holder)
        object_method(x->holder, sym("newpatcherview"), view);
}

void renderer_freepatcherview(RendererBox *x, t_object *view)
{
    if (x->holder)
        object_method(x->holder, sym("freepatcherview"), view);
}

void renderer_screenrect(RendererBox *, t_object *)
{
    g_heard.push_back("boxscreenrectchanged");
}

void renderer_vis(RendererBox *, t_object *)
{
    g_heard.push_back("patcherview_vis");
}

void renderer_invis(RendererBox *, t_object *)
{
    g_heard.push_back("patcherview_invis");
}

long renderer_mousedown(RendererBox *, t_object *, t_pt, long)
{
    g_heard.push_back("mousedown");
    return 1;
}

void make_renderer_class()
{
    // SetUp comes here before each test, but the class outlives them all; a class already made is
    // kept.
    if (s_renderer)
        return;
    // The size has to be that of the whole struct, since a bare t_jbox would leave no room for the
    // holder. A_GIMME matches the argc and argv that renderer_new takes.
    t_kivclass *c = class_new("glrenderer", as_method(renderer_new), as_method(renderer_free),
                              sizeof(RendererBox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    // A_CANT methods get raw C arguments with no check of their types, so each handler's signature
    // has to agree with what the sender passes.
    class_addmethod(c, as_method(renderer_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, as_method(renderer_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, as_method(renderer_screenrect), "boxscreenrectchanged", A_CANT, 0);
    class_addmethod(c, as_method(renderer_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, as_method(renderer_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, as_method(renderer_mousedown), "mousedown", A_CANT, 0);
    class_register(sym("box"), c);
    s_renderer = c;
}

const char *k_document =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"glrenderer\", \"id\" : \"obj-1\", \"varname\" : \"scene\", "
    "\"patching_rect\" : [ 40, 30, 160, 120 ], \"numinlets\" : 0, \"numoutlets\" : 0 } } ], "
    "\"lines\" : [ ] } }";

std::string saved(t_object *patcher)
{
    char **h = nullptr;
    EXPECT_EQ(jpatcher_savetohandle(patcher, &h), 0);
    if (!h)
        return {};
    // The text is copied by the handle's size, which may take in closing zero bytes; they are cut
    // off below so that two saves compare by their text alone.
    std::string text(*h, size_t(sysmem_handlesize(h)));
    sysmem_freehandle(h);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

class GLBox : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_renderer_class();
        g_heard.clear();
        console_rows();
    }

    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
    }

    void open(const std::string &text)
    {
        patcher = jpatcher_load_frombuffer("scene.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        box = jpatcher_getnamedbox_ex(patcher, sym("scene"), nullptr);
        ASSERT_TRUE(box);
        // Checked before the cast below, which is valid for this class alone; on another object it
        // would read a holder that isn't there.
        ASSERT_EQ(object_classname(jbox_get_object(box)), sym("glrenderer"))
            << "the box was made, not kept aside";
        holder = reinterpret_cast<RendererBox *>(jbox_get_object(box))->holder;
        ASSERT_TRUE(holder) << "the box made its holder";
    }

    void show()
    {
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 1);
        canvas = patcherview_get_canvas(view);
        // The size of the document's rect, so the box, reaching from (40, 30) to (200, 150), lies
        // wholly inside the canvas.
        canvas->setSize(400, 300);
        canvas->setVisible(true);
        jpatcher_flushnotifications(patcher);
    }

    // Needs show() first, for the canvas. Null means that the box has no component in this view or
    // that its component contains none.
    juce::Component *held() const
    {
        BoxComponent *b = canvas->boxComponentFromBox(box);
        return b ? b->getContainedComponent() : nullptr;
    }

    t_object *patcher = nullptr, *box = nullptr, *holder = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(GLBox, ADocumentHoldingARendererBoxIsWrittenBackAsItWasRead)
{
    open(k_document);
    // The first save is the yardstick, not k_document, whose spacing and set of keys the writer
    // need not keep.
    const std::string first = saved(patcher);
    ASSERT_NE(first.find("\"glrenderer\""), std::string::npos) << first;
    object_free(patcher);
    patcher = nullptr;

    open(first);
    show();
    ASSERT_TRUE(held()) << "the view shows the holder in the box";
    // Differs from the box's own 160 by 120 on purpose: a rect that leaked into the box would show
    // in the saved text.
    t_rect r{5, 5, 150, 110};
    object_method(holder, sym("setrect"), &r);
    object_method(holder, sym("setvisible"), reinterpret_cast<void *>(1));
    EXPECT_EQ(saved(patcher), first) << "showing and placing the holder changes nothing in the document";
}

TEST_F(GLBox, WithoutAViewTheHolderChangesNothing)
{
    open(k_document);
    // A made-up address that is compared but never followed; it tells an untouched pointer from
    // one set to null, which is the answer once a component exists.
    void *native = reinterpret_cast<void *>(0x1234);
    object_method(holder, sym("nativewindow"), &native);
    EXPECT_EQ(native, reinterpret_cast<void *>(0x1234)) << "no component: the pointer stays as it was";
    t_rect r{1, 2, 3, 4};
    object_method(holder, sym("setrect"), &r);
    object_method(holder, sym("setvisible"), reinterpret_cast<void *>(1));
    for (const char *msg : {"notify", "patcherview_notify_locked"})
        EXPECT_TRUE(zgetfn(holder, sym(msg))) << msg;
}

TEST_F(GLBox, TheHolderIsPlacedShownAndPassesClicksToTheBox)
{
    open(k_document);
    show();
    juce::Component *c = held();
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isVisible()) << "hidden until the owner shows it";
    void *native = reinterpret_cast<void *>(0x1234);
    object_method(holder, sym("nativewindow"), &native);
    EXPECT_EQ(native, nullptr) << "this system has no native view to hand over";

    // Fractions are dropped, not rounded: 10.7 becomes 10 and 100.9 becomes 100, where rounding
    // would give 11 and 101.
    t_rect r{10.7, 20.2, 100.9, 50.5};
    object_method(holder, sym("setrect"), &r);
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(10, 20, 100, 50));
    object_method(holder, sym("setvisible"), reinterpret_cast<void *>(1));
    EXPECT_TRUE(c->isVisible());
    // The flag travels in the pointer argument itself: null hides, 1 shows.
    object_method(holder, sym("setvisible"), nullptr);
    EXPECT_FALSE(c->isVisible());

    g_heard.clear();
    const juce::Point<float> at(20, 20);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, c, c, now, at, now, 1,
                             false);
    // The handlers are called directly, so it doesn't matter that the component was hidden again
    // just above.
    c->mouseDown(e);
    c->mouseUp(e);
    EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "mousedown"), 1)
        << "a click on the holder is the box's";
}

TEST_F(GLBox, TheOwnerHearsTheCanvasMoveAndASecondViewIsAnError)
{
    open(k_document);
    show();
    ASSERT_TRUE(held());
    g_heard.clear();
    // Moves and shrinks the canvas while the box's patching_rect stays the same, so it is the
    // box's place on the screen that changes. One message is enough; more would pass too.
    canvas->setBounds(10, 10, 380, 280);
    EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), "boxscreenrectchanged"), g_heard.end());

    // Rows posted so far are read and dropped, so that the one error expected below comes from the
    // second announcement; show() already led to the first.
    console_rows();
    object_method(holder, sym("newpatcherview"), view);
    EXPECT_TRUE(posted(console_rows(), "ERROR GLBoxComponent should be NULL", 1));
    EXPECT_TRUE(held()) << "the new component replaces the old one in the box";
}

} // namespace

int main(int argc, char **argv)
{
    // As the drawing layer's step of the model's start-up registers it.
    return kivtest::view_headless_main(argc, argv, jglbox_initclass);
}
