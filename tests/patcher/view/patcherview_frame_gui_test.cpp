// The view in its window's frame, under the display: another patcher's view
// shown in the drawer gets a frame of its own there and the window, and
// steps back when the drawer closes, with the view's clients told that the
// drawer opened and closed and the shown view's that it is in a drawer; the
// canvas the frame shows as active paints its background opaque; the
// package manager's and the file browser's toolbar icons carry the badge
// of package updates and the bar of the file database's indexing.
#include "support/view_fixtures.h"

#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/drawercontroller.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jpatcher_api.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The package list and the file database this suite links in place of the
// program's: their answers are the suite's to set.
namespace
{
long s_hasupdates = 0, s_indexing = -1;
}
extern "C" long packages_hasupdates(void)
{
    return s_hasupdates;
}
extern "C" long kivdb_getprogress(void)
{
    return s_indexing;
}

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A client that keeps what it hears: "attr_modified" with the attribute's
// name, else the message with what came with it.
struct Listener {
    t_object ob;
    std::vector<std::string> *heard;
    void *data;
};

void listener_notify(Listener *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    if (msg == sym("attr_modified") && data)
        line += std::string(" ") + static_cast<t_symbol *>(object_method(data, sym("getname")))->name;
    x->heard->push_back(line);
    x->data = data;
}

Listener *listen_to(t_object *server, std::vector<std::string> *heard)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("framelistenertest", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *l = static_cast<Listener *>(object_alloc(c));
    l->heard = heard;
    object_attach_byptr_register(&l->ob, server, sym("nobox"));
    return l;
}

PatcherFrameComponent *frame_of(t_object *view)
{
    return reinterpret_cast<PatcherFrameComponent *>(object_attr_getobj(view, sym("patcherframe")));
}

bool heard(const std::vector<std::string> &log, const std::string &what)
{
    return std::find(log.begin(), log.end(), what) != log.end();
}

class ViewInFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        drawercontroller_initclass();
        patcher = kivtest::load_document("host.kivpat", 40, 40, 600, 400);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        frame = frame_of(view);
        ASSERT_TRUE(frame) << "a window view has its frame";
    }
    void TearDown() override
    {
        for (t_object *l : listeners)
            object_free(l);
        if (other)
            object_free(other);
        object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    // A view of another patcher without a window of its own, as a holder
    // or a drawer's maker makes one.
    t_object *otherView()
    {
        other = kivtest::load_document("shown.kivpat", 0, 0, 300, 200);
        t_atom a[2];
        atom_setobj(a, other);
        atom_setsym(a + 1, sym(""));
        return static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, a));
    }
    std::vector<std::string> *log(t_object *server)
    {
        logs.emplace_back(std::make_unique<std::vector<std::string>>());
        listeners.push_back(&listen_to(server, logs.back().get())->ob);
        return logs.back().get();
    }
    t_object *patcher = nullptr, *view = nullptr, *other = nullptr;
    PatcherFrameComponent *frame = nullptr;
    std::vector<std::unique_ptr<std::vector<std::string>>> logs;
    std::vector<t_object *> listeners;
};

TEST_F(ViewInFrame, APatcherViewShownInTheDrawerHasAFrameThereAndStepsBackWhenItCloses)
{
    t_object *shown = otherView();
    ASSERT_TRUE(shown);
    std::vector<std::string> *hostHeard = log(view), *shownHeard = log(shown);
    EXPECT_EQ(object_attr_getlong(view, sym("patcherdraweropen")), 0);

    EXPECT_EQ(object_method(view, sym("opendrawerwithpatcherview"), shown), nullptr);
    ASSERT_TRUE(frame->isDrawerOpen());
    auto *own = frame_of(shown);
    ASSERT_TRUE(own) << "the shown view has a frame of its own";
    EXPECT_EQ(frame->getDrawerComponent(), own);
    EXPECT_TRUE(own->isParentOf(patcherview_get_canvas(shown)));
    EXPECT_EQ(patcherview_get_window(shown), patcherview_get_window(view)) << "it is in the view's window";
    EXPECT_TRUE(patcherview_get_visible(shown));
    EXPECT_EQ(object_attr_getobj(object_attr_getobj(view, sym("drawercontroller")), sym("activeview")),
              shown);
    EXPECT_EQ(object_attr_getlong(view, sym("patcherdraweropen")), 1);
    EXPECT_TRUE(heard(*hostHeard, "attr_modified patcherdraweropen"));
    EXPECT_TRUE(heard(*shownHeard, "indrawer"));
    EXPECT_EQ(reinterpret_cast<Listener *>(listeners[1])->data, patcher)
        << "with the patcher whose drawer it is";

    // The user works in the drawer's view; closing gives the window's view
    // back the activation.
    auto activate = [](t_object *v, long on) {
        t_atom a;
        atom_setlong(&a, on);
        object_method_typed(v, sym("activate"), 1, &a, nullptr);
    };
    activate(view, 0);
    activate(shown, 1);
    hostHeard->clear();
    patcherview_closepatcherdrawer(view);
    EXPECT_EQ(object_attr_getlong(view, sym("active")), 1);
    EXPECT_EQ(object_attr_getlong(shown, sym("active")), 0);
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_FALSE(patcherview_get_visible(shown)) << "the shown view steps back";
    EXPECT_EQ(patcherview_get_window(shown), nullptr) << "and leaves the window";
    EXPECT_EQ(object_attr_getlong(view, sym("patcherdraweropen")), 0);
    EXPECT_TRUE(heard(*hostHeard, "attr_modified patcherdraweropen"));

    // Shown again, then freed while it shows: the drawer is left empty.
    EXPECT_EQ(object_method(view, sym("opendrawerwithpatcherview"), shown), nullptr);
    EXPECT_TRUE(frame->isDrawerOpen());
    object_free(shown);
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_EQ(object_attr_getobj(object_attr_getobj(view, sym("drawercontroller")), sym("activeview")),
              nullptr);
}

TEST_F(ViewInFrame, AViewWithAWindowOfItsOwnIsNotTakenIntoAnothersDrawer)
{
    t_object *second = kivtest::load_document("second.kivpat", 80, 80, 300, 200);
    t_object *windowView = jpatcher_vis_imp(second, 1);
    ASSERT_TRUE(windowView);
    auto *own = frame_of(windowView);
    ASSERT_TRUE(own);
    juce::Component *parent = own->getParentComponent();
    EXPECT_NE(object_method(view, sym("opendrawerwithpatcherview"), windowView), nullptr);
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_EQ(own->getParentComponent(), parent) << "it stays in its own window";
    // A view is no drawer of itself either.
    EXPECT_NE(object_method(view, sym("opendrawerwithpatcherview"), view), nullptr);
    object_free(second);
}

// The locked background of a half-transparent patcher, painted by its
// content component as the window shows it.
juce::Colour background(PatcherComponent *canvas)
{
    juce::Component *content = canvas->getContentComponent();
    juce::Image img(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(img);
    content->paint(g);
    return img.getPixelAt(10, 10);
}

TEST_F(ViewInFrame, TheCanvasTheFrameShowsAsActivePaintsItsBackgroundOpaque)
{
    const double half[4] = {1.0, 0.0, 0.0, 0.5};
    auto halfRed = [&half](t_object *p) {
        for (const char *a : {"bgcolor", "locked_bgcolor", "editing_bgcolor"})
            object_attr_setdouble_array(p, sym(a), 4, half);
    };
    halfRed(patcher);
    object_attr_setlong(view, sym("locked"), 1);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_EQ(frame->getActivePatcherComponent(), canvas);
    juce::Component *top = canvas->getTopLevelComponent();
    ASSERT_NE(top, canvas);
    ASSERT_TRUE(top->isOpaque()) << "the window is opaque";
    EXPECT_EQ(background(canvas).getAlpha(), 255);

    // Out of the frame, the background keeps its own alpha.
    t_object *shown = otherView();
    halfRed(other);
    object_attr_setlong(shown, sym("locked"), 1);
    juce::Component opaque;
    opaque.setOpaque(true);
    opaque.addAndMakeVisible(patcherview_get_canvas(shown));
    EXPECT_LT(background(patcherview_get_canvas(shown)).getAlpha(), 200);
    opaque.removeChildComponent(patcherview_get_canvas(shown));
    object_free(shown);
}

TEST_F(ViewInFrame, ThePackageAndBrowserIconsShowUpdatesAndIndexing)
{
    // The pixels the overlay draws over a blank icon of 40 x 40.
    auto overlay = [this](const char *command, long draw) {
        juce::Image img(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(img);
        object_method(view, sym("paintovericon"), sym(command), reinterpret_cast<void *>(draw), nullptr, &g,
                      reinterpret_cast<void *>(40L), reinterpret_cast<void *>(40L));
        int drawn = 0, badge = 0, bar = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                if (img.getPixelAt(x, y).getAlpha() > 0) {
                    drawn++;
                    badge += x >= 22 && y < 20;
                    bar += y >= 28 && y <= 34;
                }
        return std::tuple{drawn, badge, bar};
    };
    struct Case {
        const char *command;
        long updates, indexing, draw;
        bool badge, bar;
    } cases[] = {
        {"packagemanager", 0, -1, 1, false, false}, {"packagemanager", 1, -1, 1, true, false},
        {"packagemanager", 1, -1, 0, false, false}, {"omnibrowser", 0, -1, 1, false, false},
        {"omnibrowser", 0, 0, 1, false, true},      {"omnibrowser", 1, 40, 1, false, true},
        {"omnibrowser", 0, 40, 0, false, false},    {"someothercommand", 1, 40, 1, false, false},
    };
    for (const Case &k : cases) {
        s_hasupdates = k.updates;
        s_indexing = k.indexing;
        const auto [drawn, badge, bar] = overlay(k.command, k.draw);
        const std::string label = std::string(k.command) + " updates " + std::to_string(k.updates) +
                                  " indexing " + std::to_string(k.indexing) + " draw " +
                                  std::to_string(k.draw);
        EXPECT_EQ(badge > 20, k.badge) << label;
        EXPECT_EQ(bar > 20, k.bar) << label;
        if (!k.badge && !k.bar)
            EXPECT_EQ(drawn, 0) << label;
        else
            EXPECT_EQ(drawn, k.badge ? badge : bar) << label << ": nothing else is drawn";
    }
    s_hasupdates = 0;
    s_indexing = -1;
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
