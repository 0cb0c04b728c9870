// A patcher view in its holder window under the display: a borderless,
// rounded, always-on-top window in the patcher's background with the click
// screen over the canvas and the highlight around a hovered box; a click
// outside the modal window closes it and tells the owner.
#include "support/frame_fixtures.h"
#include "support/gui_fixtures.h"

#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/JPatcherHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast goes by way of a plain void (*)() because the handlers differ in their signatures. The
// parameter types are lost here, so a handler must itself match the argument types given to
// class_addmethod.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

struct t_owner {
    t_object ob;
};
// Counts across the whole process and is not set back to 0. The exact count of 1 expected below
// holds for one closed window; a further test that closes one would have to reset it.
int g_showtargets = 0;
void owner_showtarget(t_owner *)
{
    g_showtargets++;
}
// The caption travels through rv, while the returned 0 is the error code. The symbol set here is
// what the click screen reports once a box is hovered.
t_kiv_err owner_track(t_owner *, t_symbol *, long, t_atom *, t_atom *rv)
{
    atom_setsym(rv, sym("Pick me"));
    return 0;
}

t_kivclass *owner_class()
{
    // The static initialiser registers the class on the first call, and later calls return the
    // same pointer.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("holder_gui_owner", nullptr, nullptr, long(sizeof(t_owner)), nullptr, 0);
        class_addmethod(k, meth(owner_showtarget), "showtarget", 0);
        class_addmethod(k, meth(owner_track), "trackaction", A_GIMMEBACK, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(PatcherHolderWindow, ARoundedModalWindowWithItsClickScreenThatAClickOutsideCloses)
{
    // Both background colours are the same, so the expected colour does not depend on the lock.
    // The box covers x 60 to 100 and y 50 to 72 of a 260 by 160 patcher.
    const std::string doc =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 200, 150, 260, 160 ], "
        "\"bgcolor\" : [ 0.3, 0.5, 0.8, 1 ], \"locked_bgcolor\" : [ 0.3, 0.5, 0.8, 1 ], "
        "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", "
        "\"varname\" : \"a\", \"id\" : \"obj-1\", \"patching_rect\" : [ 60, 50, 40, 22 ] } } ], "
        "\"lines\" : [ ] } }";
    t_object *patcher =
        jpatcher_load_frombuffer("holder.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
    ASSERT_TRUE(patcher);
    object_attr_setlong(patcher, sym("locked"), 1);
    jpatcher_flushnotifications(patcher);
    auto *owner = static_cast<t_object *>(object_alloc(owner_class()));
    t_atom a[4];
    // Patcher, kind of window, owner, handler. One object fills the last two places, so it hears
    // "showtarget" as well as "trackaction".
    atom_setobj(a, patcher);
    atom_setsym(a + 1, sym("jpatcherholder"));
    atom_setobj(a + 2, owner);
    atom_setobj(a + 3, owner);
    auto *view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 4, a));
    ASSERT_TRUE(view);
    t_object *holder = nullptr;
    object_method(view, sym("getholder"), &holder);
    ASSERT_TRUE(holder);
    auto *w = static_cast<JPatcherHolderComponent *>(object_method(holder, sym("getcomponent")));
    ASSERT_TRUE(w);
    t_rect r{200, 150, 260, 160};
    object_method(holder, sym("setrect"), &r);
    object_method(view, sym("vis"));
    // A real window comes up through the message loop, so the test pumps until it shows and has a
    // peer, which the style check below dereferences.
    ASSERT_TRUE(kivtest::pump_until([&] { return w->isShowing() && w->getPeer(); }));
    EXPECT_TRUE(w->isAlwaysOnTop());
    EXPECT_TRUE(w->isCurrentlyModal());
    EXPECT_FALSE(w->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) << "borderless";

    PatcherComponent *canvas = patcherview_get_canvas(view);
    PatcherClickScreen *screen = w->getClickScreen();
    ASSERT_TRUE(canvas && screen);
    BoxComponent *box = canvas->getBoxComponent(jpatcher_getnamedbox_ex(patcher, sym("a"), nullptr));
    ASSERT_TRUE(box);
    // The event goes to the screen and not to the box, so the box's centre is first converted into
    // the screen's coordinates.
    screen->mouseMove(kivtest::mouse_at(
        *screen, screen->getLocalPoint(box, box->getLocalBounds().getCentre()).toFloat(), {}));
    EXPECT_EQ(screen->getCaption(), sym("Pick me"));
    kivtest::pump(300);

    const juce::Image img = kivtest::save_screenshot(*w);
    // Ten pixels above the bottom edge, in the middle: well below the box. Comparing blue with
    // red, 0.8 against 0.3, allows for a display that shifts colours a little.
    const juce::Colour inside = img.getPixelAt(img.getWidth() / 2, img.getHeight() - 10);
    EXPECT_GT(inside.getBlue(), inside.getRed()) << "the patcher's background: " << inside.toString();
    // The window's own panel: rounded, in the patcher's background.
    juce::Image panel(juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    {
        // The inner block destroys the Graphics before the pixels are read. Calling paint directly
        // draws the window's own panel without its children, and the image starts transparent, so
        // an alpha of 0 means the corner was left unpainted.
        juce::Graphics g(panel);
        w->paint(g);
    }
    EXPECT_EQ(panel.getPixelAt(1, 1).getAlpha(), 0) << "a rounded corner";
    EXPECT_EQ(panel.getPixelAt(w->getWidth() / 2, w->getHeight() / 2),
              juce::Colour::fromFloatRGBA(0.3f, 0.5f, 0.8f, 1.0f));
    kivtest::save_screen();

    // A click elsewhere on the screen while the window is modal.
    w->inputAttemptWhenModal();
    kivtest::pump(100);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isCurrentlyModal());
    EXPECT_EQ(g_showtargets, 1) << "the owner shows its target";
    EXPECT_FALSE(object_attr_getlong(view, sym("visible")));

    // The view goes before the patcher and the owner it was made with.
    object_free(view);
    object_free(patcher);
    object_free(owner);
    kivtest::pump(50);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
