// The plug-in wrapper's editor window and editor view under the virtual
// display, over the test VST3 effect (which has no editor of its own, so the
// toolkit's generic editor shows): opened at 100, 100 and only raised by a
// second request, moved by one with a position, closed by the user or by the
// host, and the generic editor view with its scroll bars.
#include "kernel/files/files_test_support.h"
#include "kernel/object/startup.h"
#include "media/audio/audio_test_support.h"
#include "media/audio/jpluginwrapper.h"
#include "media/audio/jpluginwrapper_editor.h"

#include "kiv.h"
#include "kiv_prefs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using kivtest::call;

namespace
{

// The kernel has to run before the class is registered, and JUCE before any window is made.
// Resetting the pointer in TearDown ends JUCE there and not during static destruction.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        kernel_startup();
        m_juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jpluginwrapper_initclass();
    }
    void TearDown() override { m_juce.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_juce;
};
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Runs the message loop for the given time, so that queued window work gets done before a test
// looks at its result.
void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Reads the window rectangle as x, y, width and height. The atoms are allocated by the call and
// freed here; no value gives an empty vector.
std::vector<double> rect(t_object *x)
{
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, gensym("windowrect"), &ac, &av);
    std::vector<double> r;
    for (long i = 0; i < ac; i++)
        r.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return r;
}

// Hears what the wrapper tells its clients.
struct t_listener {
    // Has to stay the first member: the kernel treats a pointer to the listener as a pointer to
    // its object header.
    t_object ob;
    long closings;
};
t_kivclass *s_listenerclass = nullptr;

// Counts only the notice of a closing window; other messages are ignored.
t_kiv_err listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("windowclosing"))
        x->closings++;
    return 0;
}

// Registers the class at the first call and reuses it afterwards. The caller frees the listener.
t_listener *listener_new()
{
    if (!s_listenerclass) {
        s_listenerclass = class_new("editorlistener", nullptr, nullptr, sizeof(t_listener), nullptr, 0, 0);
        class_addmethod(s_listenerclass,
                        reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_notify)), "notify",
                        A_CANT, 0);
        class_register(gensym("nobox"), s_listenerclass);
    }
    auto *x = static_cast<t_listener *>(object_alloc(s_listenerclass));
    x->closings = 0;
    return x;
}

class PluginEditor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A failed assertion here skips the test's body, but TearDown still runs, which is why it
        // checks x for null.
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        dir = kivtest::fresh_folder("editorplugins");
        // Recursive because the plug-in is a folder, not a single file.
        std::filesystem::copy(std::string(KIV_TEST_PLUGIN_DIR) + "/KivTestPlain.vst3",
                              dir + "/KivTestPlain.vst3", std::filesystem::copy_options::recursive);
        const std::string plugin = dir + "/KivTestPlain.vst3";
        // The constructor receives its arguments untyped, so each must be passed in the exact type
        // it expects, hence the casts to long and the 0L.
        x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"),
                                               const_cast<char *>("KivTestPlain.vst3"),
                                               long(kivtest::folder_id(dir)), nullptr,
                                               const_cast<char *>(plugin.c_str()), 0L));
        ASSERT_TRUE(x);
    }
    void TearDown() override
    {
        if (x)
            object_free(x);
        pump(100);
    }
    // Asks afresh at every call and returns null when no editor is open. Tests use this after a
    // close, when an earlier pointer may no longer be valid.
    juce::Component *component()
    {
        juce::Component *c = nullptr;
        call<void>(x, "getcomponent", &c);
        return c;
    }
    // Finds the window from the editor inside it; null also when the editor sits in something
    // other than a document window.
    juce::DocumentWindow *window()
    {
        juce::Component *c = component();
        return c ? dynamic_cast<juce::DocumentWindow *>(c->getTopLevelComponent()) : nullptr;
    }

    std::string dir;
    t_object *x = nullptr;
};

TEST_F(PluginEditor, OpensAtItsPlaceAndASecondRequestOnlyRaisesIt)
{
    // Without a window the attribute gives this fixed rectangle, and it does so again after a
    // close.
    EXPECT_EQ(rect(x), (std::vector<double>{0, 0, 500, 200})) << "no window yet";
    // call() derives the method's type from the arguments as written, so they need the L: a plain
    // 0 would be passed as an int.
    EXPECT_EQ(call<long>(x, "openeditor", 0L, 0L, 0L), 0);
    pump(300);
    juce::DocumentWindow *w = window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->getName(), "KivTestPlain");
    EXPECT_TRUE(dynamic_cast<juce::GenericAudioProcessorEditor *>(component()))
        << "a plug-in without an editor shows the generic one";
    EXPECT_EQ(w->getPosition(), juce::Point<int>(100, 100));
    EXPECT_TRUE(w->getDesktopWindowStyleFlags() & 0x8000) << "the owner wants no layer";
    const std::vector<double> r = rect(x);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], 100);
    EXPECT_EQ(r[1], 100);
    EXPECT_EQ(r[2], w->getWidth());
#ifdef KIV_SCREENSHOT_DIR
    juce::File file(juce::String(KIV_SCREENSHOT_DIR) + "/PluginEditor.generic.png");
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so an earlier picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(w->createComponentSnapshot(w->getLocalBounds()), out);
#endif

    // Both coordinates are 0, which asks for no particular place: a new window opens at 100, 100
    // and an open one stays where it is.
    EXPECT_EQ(call<long>(x, "openeditor", 0L, 0L, 0L), 0);
    EXPECT_EQ(window(), w) << "the same window";
    EXPECT_EQ(w->getPosition(), juce::Point<int>(100, 100)) << "not moved";
    call<long>(x, "openeditor", 0L, 300L, 200L);
    EXPECT_EQ(window(), w);
    EXPECT_EQ(w->getPosition(), juce::Point<int>(300, 200)) << "raised at the place asked for";

    // Four atoms at least for the setter, which changes nothing.
    t_atom three[3];
    for (t_atom &a : three)
        atom_setfloat(&a, 1);
    EXPECT_NE(object_attr_setvalueof(x, gensym("windowrect"), 3, three), 0);
    EXPECT_EQ(call<long>(x, "canclose"), 1);
}

TEST_F(PluginEditor, ClosedByTheUserOrTheHostItLeavesNoEditor)
{
    t_listener *l = listener_new();
    ASSERT_EQ(object_attach_byptr_register(&l->ob, x, gensym("nobox")), 0);
    call<long>(x, "openeditor", 0L, 0L, 0L);
    pump(200);
    juce::DocumentWindow *w = window();
    ASSERT_TRUE(w);
    // Calls what the window's close button would call. The window may be gone afterwards, so the
    // checks below do not touch w.
    w->closeButtonPressed();
    pump(100);
    EXPECT_EQ(l->closings, 1) << "its clients hear it";
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(rect(x), (std::vector<double>{0, 0, 500, 200}));

    // Opened again, then closed by the host's "close".
    call<long>(x, "openeditor", 0L, 0L, 0L);
    pump(200);
    ASSERT_TRUE(window());
    object_method(x, gensym("close"));
    // Checked without running the message loop: the host's close removes the editor before it
    // returns.
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(l->closings, 1) << "the host closing needs no notice";
    // Nothing is open any more, so this tries the method on a wrapper without an editor.
    call<void>(x, "closeeditor");

    // Freed with its window open: the window goes first.
    call<long>(x, "openeditor", 0L, 0L, 0L);
    pump(200);
    object_detach_byptr(&l->ob, x);
    object_free(x);
    // Keeps TearDown from freeing the wrapper a second time.
    x = nullptr;
    pump(100);
    object_free(&l->ob);
}

TEST_F(PluginEditor, AnEditorViewShowsTheGenericEditorInAViewport)
{
    auto *view = static_cast<t_object *>(object_method(x, gensym("geteditor")));
    ASSERT_TRUE(view);
    juce::Component *c = nullptr;
    object_method(view, gensym("patchercomponent"), &c);
    auto *viewport = dynamic_cast<juce::Viewport *>(c);
    ASSERT_TRUE(viewport);
    EXPECT_EQ(viewport, jpluginwrapper_editorview_viewport(view));
    EXPECT_TRUE(dynamic_cast<juce::GenericAudioProcessorEditor *>(viewport->getViewedComponent()));
    EXPECT_TRUE(viewport->isHorizontalScrollBarShown() && viewport->isVerticalScrollBarShown());
    // Gives no place for the result, which the method has to accept.
    object_method(view, gensym("patchercomponent"), nullptr);

    // Until a flag is set both bars show, although both flags are 0. Setting one applies the two
    // together, so the vertical bar disappears here.
    object_attr_setchar(view, gensym("enablehscroll"), 1);
    EXPECT_TRUE(viewport->isHorizontalScrollBarShown());
    EXPECT_FALSE(viewport->isVerticalScrollBarShown()) << "its flag is still 0";
    object_attr_setchar(view, gensym("enablevscroll"), 1);
    EXPECT_TRUE(viewport->isVerticalScrollBarShown());

    // Shown in a component of its own, moved inside, freed out of it.
    juce::Component parent;
    parent.setSize(120, 80);
    // The parent does not take ownership of the viewport, which still belongs to the view.
    parent.addAndMakeVisible(viewport);
    viewport->setBounds(0, 0, 120, 80);
    // Made larger than the 120 by 80 viewport, since content that fits could not be scrolled to
    // 30, 20.
    viewport->getViewedComponent()->setSize(400, 300);
    call<void>(view, "updateoffset", 30.0, 20.0);
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(30, 20));
    // Freeing the view while its viewport is on show must also take it out of the parent, which
    // would otherwise keep a dead child.
    object_free(view);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

} // namespace
