// The font panel: a client window class's font attributes, the panel shown
// for its targets, and the favourite fonts kept across a shutdown.
#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"

namespace
{

// The object header must stay first, since the code casts between this struct and t_object. The
// three font fields are reached by their byte offsets, so their types must fit what the font
// attributes store.
struct Client {
    t_object ob;
    t_symbol *fontname;
    double fontsize;
    t_atom_long fontface;
};

t_kivclass *client_class()
{
    // The static initialiser runs once, so both tests share one registered class however often
    // this is called.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvfontpaneltestclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        fontpanel_clientwindow_initclass(k, offsetof(Client, fontname), offsetof(Client, fontsize),
                                         offsetof(Client, fontface));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(FontPanel, ClientWindowsCarryTheirFont)
{
    auto *x = static_cast<Client *>(object_alloc(client_class()));
    fontpanel_clientwindow_setfontinfo(&x->ob, gensym("DejaVu Sans"), 1, 14.5);
    t_symbol *name = nullptr;
    double size = 0;
    long face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    // Symbols are interned, so comparing pointers compares names.
    EXPECT_EQ(name, gensym("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(size, 14.5);
    EXPECT_EQ(face, 1);
    object_free(x);
}

TEST(FontPanel, ShowsForItsTargetsAndKeepsFavourites)
{
    auto *x = static_cast<Client *>(object_alloc(client_class()));
    fontpanel_clientwindow_setfontinfo(&x->ob, gensym("DejaVu Sans"), 0, 12);
    t_object *panel = fontpanel_getinstance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(fontpanel_getinstance(), panel);
    t_atom target;
    atom_setobj(&target, x);
    // The message takes a count and an array of atoms. The count of 1 is cast to a pointer so that
    // it travels at pointer width like the other arguments.
    object_method(panel, gensym("set"), reinterpret_cast<void *>(1), &target, nullptr);
    // The message loop must run before the window is searched for and captured.
    kivtest::pump(300);
    juce::TopLevelWindow *shown = nullptr;
    // The panel object gives no window here, so the window is found by its title among all the
    // top-level windows JUCE knows.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); i++)
        if (juce::TopLevelWindow::getTopLevelWindow(i)->getName() == "Fonts")
            shown = juce::TopLevelWindow::getTopLevelWindow(i);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    kivtest::save_screenshot(*shown);
    EXPECT_TRUE(kivtest::save_screen());

    fontpanel_addfavorite(gensym("DejaVu Sans Mono"));
    fontpanel_addfavorite(gensym("DejaVu Sans Mono")); // once only
    fontpanel_addfavorite(gensym(""));
    t_symbol **names = nullptr;
    const long before = fontpanel_getfavorites(&names);
    // At least one is asked for, not an exact number, so favourites already stored do not make the
    // test fail.
    ASSERT_GE(before, 1);
    // After the shutdown the count has to come from what was stored, so equal counts show that the
    // favourites were written out.
    fontpanel_shutdown();
    // Read back from the preferences folder by the next panel.
    EXPECT_EQ(fontpanel_getfavorites(&names), before);
    object_free(x);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The kernel starts before any test makes symbols or classes. The display environment is only
    // registered below; GoogleTest sets it up inside RUN_ALL_TESTS, then owns and deletes it.
    kernel_startup();
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}
