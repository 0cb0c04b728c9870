// Guided tours in the started program: what a tour document gives the guide
// (size, title, locked, stops), the moves between stops and their
// directions, which commands of the tour window a stop leaves enabled, and
// the cover's dimming with its holes.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "docs/tours/TourHolderComponent.h"
#include "docs/tours/tourguide.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A scratch folder of tour documents and stop patchers.
struct Fixtures {
    Fixtures()
    {
        folder = fs::temp_directory_path() / ("kiv_tours_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    ~Fixtures()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string write(const std::string &name, const std::string &text) const
    {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    // A stop patcher with the given boxes (JSON objects of "box").
    std::string stop(const std::string &name, const std::string &boxes = "") const
    {
        return write(name,
                     "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[0.0,0.0,200.0,"
                     "100.0],\"boxes\":[" +
                         boxes + "],\"lines\":[]}}\n");
    }
    fs::path folder;
};

const Fixtures &fixtures()
{
    static Fixtures f;
    return f;
}

t_tourguide *guide_for(const std::string &file)
{
    t_atom a;
    atom_setsym(&a, sym(file.c_str()));
    return reinterpret_cast<t_tourguide *>(object_new_typed(sym("box"), sym("tourguide"), 1, &a));
}

std::string box(const char *cls, const std::string &attrs, int x = 10)
{
    return std::string("{\"box\":{\"kivclass\":\"") + cls + "\",\"id\":\"obj-" + std::to_string(x) + "\"," +
           attrs + "\"patching_rect\":[" + std::to_string(x) + ".0,10.0,40.0,20.0]}}";
}

// Three stops of one patcher each, the second unlocked.
std::string three_stops()
{
    const Fixtures &f = fixtures();
    const std::string a = f.stop("a.kivpat"), b = f.stop("b.kivpat"), c = f.stop("c.kivpat");
    return f.write("three.kivtour", "{\"title\":\"Three\",\"stops\":[{\"id\":\"one\",\"patcher\":\"" + a +
                                        "\"},{\"id\":\"two\",\"patcher\":\"" + b +
                                        "\",\"locked\":0},{\"id\":\"three\",\"patcher\":\"" + c + "\"}]}\n");
}

// The guide decides (1) or leaves the command to the view (0).
long decides(t_tourguide *g, const char *command)
{
    long flag = -1;
    object_method(&g->ob, sym("updatecommand"), sym(command), &flag);
    return flag;
}

// A box that keeps the messages it gets, as text.
std::vector<std::string> s_heard;

struct t_heardprobe {
    t_object ob;
};

void *heardprobe_new(t_symbol *, long, t_atom *)
{
    static t_kivclass *c = nullptr;
    if (!c)
        c = class_findbyname(sym("box"), sym("heardprobe"));
    return object_alloc(c);
}

void heardprobe_anything(t_heardprobe *, t_symbol *s, long argc, t_atom *argv)
{
    std::string text = s->name;
    for (long i = 0; i < argc; i++)
        text += std::string(" ") + (atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i)->name : "?");
    s_heard.push_back(text);
}

void register_probe()
{
    static bool done = [] {
        t_kivclass *c =
            class_new("heardprobe", reinterpret_cast<method>(reinterpret_cast<void (*)()>(heardprobe_new)),
                      nullptr, long(sizeof(t_heardprobe)), nullptr, A_GIMME, 0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(heardprobe_anything)),
                        "anything", A_GIMME, 0);
        class_register(sym("box"), c);
        return true;
    }();
    (void)done;
}

t_object *box_with_id(t_object *patcher, const char *id)
{
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_attr_getsym(b, sym("id")) == sym(id))
            return b;
    return nullptr;
}

juce::Component *cover_of(t_tourguide *g)
{
    return g->holder ? static_cast<juce::Component *>(object_method(g->holder, sym("getcomponent")))
                     : nullptr;
}

} // namespace

TEST(TourDocument, TheDocumentGivesTheSizeTitleLockAndStops)
{
    const Fixtures &f = fixtures();
    const std::string s = f.stop("s.kivpat");
    const std::string stops = "\"stops\":[{\"id\":\"x\",\"patcher\":\"" + s + "\"}]";
    struct Case {
        const char *what;
        std::string body;
        long width, height;
        const char *title;
        long locked, stops;
    } cases[] = {
        {"defaults", "{" + stops + "}", 800, 600, "Welcome", 1, 1},
        {"two numbers", "{\"size\":[640,480]," + stops + "}", 640, 480, "Welcome", 1, 1},
        {"three numbers", "{\"size\":[640,480,3]," + stops + "}", 800, 600, "Welcome", 1, 1},
        {"a title", "{\"title\":\"Tour of Kiv\"," + stops + "}", 800, 600, "Tour of Kiv", 1, 1},
        {"a number as title", "{\"title\":5," + stops + "}", 800, 600, "", 1, 1},
        {"unlocked", "{\"locked\":0," + stops + "}", 800, 600, "Welcome", 0, 1},
        {"no stops", "{\"title\":\"Empty\"}", 800, 600, "Empty", 1, 0},
        {"stops without id or patcher left out",
         "{\"stops\":[{\"patcher\":\"" + s + "\"},{\"id\":\"y\"},5,{\"id\":\"z\",\"patcher\":\"" + s +
             "\"}]}",
         800, 600, "Welcome", 1, 1},
    };
    for (const Case &c : cases) {
        t_tourguide *g = guide_for(f.write("doc.kivtour", c.body));
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->width, c.width) << c.what;
        EXPECT_EQ(g->height, c.height) << c.what;
        EXPECT_STREQ(g->title->name, c.title) << c.what;
        EXPECT_EQ(g->locked, c.locked) << c.what;
        EXPECT_EQ(g->stopcount, c.stops) << c.what;
        object_free(&g->ob);
    }
}

TEST(TourDocument, AMissingDocumentGivesAGuideThatDoesNothing)
{
    t_tourguide *g = guide_for((fixtures().folder / "nowhere.kivtour").string());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->stopcount, 0);
    object_method(&g->ob, sym("bang"));
    EXPECT_EQ(g->tourpatcher, nullptr);
    object_free(&g->ob);
}

TEST(TourMoves, StopsChangeByIdNextAndPrevWithTheirDirections)
{
    preferences_setlong("startuptour", 1);
    t_tourguide *g = guide_for(three_stops());
    ASSERT_EQ(g->stopcount, 3);
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->tourpatcher, nullptr);
    ASSERT_NE(g->stoppatcher, nullptr);
    // Starting a tour turns the start-up tour off.
    EXPECT_EQ(preferences_getlong("startuptour"), 0);
    EXPECT_EQ(g->direction, 0);
    // The first stop lacks "locked": the tour window is locked and not
    // editable.
    EXPECT_EQ(object_attr_getlong(g->tourview, sym("locked")), 1);
    EXPECT_EQ(jpatcher_get_noedit(g->tourpatcher), 1);

    tourguide_doselector(g, sym("three"));
    EXPECT_EQ(g->current, 2);
    EXPECT_EQ(g->direction, -2);
    tourguide_doselector(g, sym("next"));
    EXPECT_EQ(g->current, 2) << "next at the last stop";
    tourguide_doselector(g, sym("prev"));
    EXPECT_EQ(g->current, 1);
    EXPECT_EQ(g->direction, 1);
    // "locked" 0 unlocks the tour window and lets the user edit it.
    EXPECT_EQ(object_attr_getlong(g->tourview, sym("locked")), 0);
    EXPECT_EQ(object_attr_getlong(g->stopview, sym("locked")), 0);
    EXPECT_EQ(jpatcher_get_noedit(g->tourpatcher), 0);
    tourguide_doselector(g, sym("two"));
    EXPECT_EQ(g->direction, 0) << "the same stop again";
    tourguide_doselector(g, sym("nosuchstop"));
    EXPECT_EQ(g->current, 1);
    tourguide_doselector(g, sym("prev"));
    tourguide_doselector(g, sym("prev"));
    EXPECT_EQ(g->current, 0) << "prev at the first stop";
    // Unlocking the tour window carries over to its stop.
    ASSERT_EQ(object_attr_getlong(g->stopview, sym("locked")), 1);
    object_attr_setlong(g->tourview, sym("locked"), 0);
    EXPECT_TRUE(
        kivtest::pump_until([&] { return object_attr_getlong(g->stopview, sym("locked")) == 0; }, 3000));
    tourguide_doselector(g, sym("end"));
}

TEST(TourMoves, AStopPatcherThatIsMissingShowsNothing)
{
    const Fixtures &f = fixtures();
    const std::string a = f.stop("here.kivpat");
    t_tourguide *g = guide_for(f.write("gap.kivtour", "{\"stops\":[{\"id\":\"here\",\"patcher\":\"" + a +
                                                          "\"},{\"id\":\"gone\",\"patcher\":\"" +
                                                          (f.folder / "gone.kivpat").string() + "\"}]}"));
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->stopview, nullptr);
    tourguide_doselector(g, sym("next"));
    EXPECT_EQ(g->current, 1);
    EXPECT_EQ(g->stopview, nullptr);
    EXPECT_EQ(g->stoppatcher, nullptr);
    tourguide_doselector(g, sym("end"));
}

TEST(TourCommands, OnlyTheCommandsOfTheStopsMasksAndViewButtonsStayEnabled)
{
    const Fixtures &f = fixtures();
    // A mask on the lock button, one on the zoom control (whose enabler is
    // "zoomin"), one on a command without a toolbar item, a plain hole, and
    // a button sending "pv_presentation".
    const std::string s =
        f.stop("masks.kivpat", box("tourmask", "\"command\":\"edit\",", 10) + "," +
                                   box("tourmask", "\"command\":\"zoomcontrol\",", 60) + "," +
                                   box("tourmask", "\"command\":\"nosuchcommand\",", 110) + "," +
                                   box("tourmask", "", 160) + "," +
                                   box("tourbutton", "\"identifier\":\"pv_presentation\",", 20));
    t_tourguide *g =
        guide_for(f.write("masks.kivtour", "{\"stops\":[{\"id\":\"m\",\"patcher\":\"" + s + "\"}]}"));
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->maskrects, nullptr);
    // The mask without a toolbar item is left out.
    EXPECT_EQ(linklist_getsize(g->maskrects), 3);
    for (const char *c : {"edit", "zoomcontrol", "zoomin", "presentation"})
        EXPECT_EQ(decides(g, c), 0) << c;
    for (const char *c : {"save", "new", "nosuchcommand", "inspector"})
        EXPECT_EQ(decides(g, c), 1) << c;
    // The plain hole is the box's rectangle moved by the canvas's place.
    const t_rect *hole = nullptr;
    for (t_atom_long i = 0; i < 3; i++)
        if (*object_attr_getsym(static_cast<t_object *>(linklist_getindex(g->maskboxes, i)), sym("command"))
                 ->name == 0)
            hole = static_cast<const t_rect *>(linklist_getindex(g->maskrects, i));
    ASSERT_NE(hole, nullptr);
    EXPECT_DOUBLE_EQ(hole->x, 160 + g->originx);
    EXPECT_DOUBLE_EQ(hole->y, 10 + g->originy);
    EXPECT_DOUBLE_EQ(hole->width, 40);
    tourguide_doselector(g, sym("end"));
}

TEST(TourHolder, TheCoverDimsAllButTheHolesRoundedOutward)
{
    // A guide record of its own: the cover reads only its holes and colour.
    t_tourguide g{};
    g.overlaycolor = {0, 0, 1, 1};
    TourHolderComponent cover(nullptr);
    cover.setGuide(&g);
    cover.setBounds(0, 0, 100, 80);
    const auto dimmed = [&](const juce::Image &im, int x, int y) {
        return im.getPixelAt(x, y).getBlue() > 200;
    };
    // No holes: everything is dimmed.
    juce::Image none = cover.createComponentSnapshot(cover.getLocalBounds(), false);
    EXPECT_TRUE(dimmed(none, 0, 0));
    EXPECT_TRUE(dimmed(none, 99, 79));

    g.maskrects = linklist_new();
    linklist_flags(g.maskrects, CONTAINER_FLAG_MEMORY);
    auto *r = static_cast<t_rect *>(sysmem_newptr(sizeof(t_rect)));
    *r = t_rect{10.5, 20.25, 20.2, 10.5};
    linklist_append(g.maskrects, r);
    juce::Image holed = cover.createComponentSnapshot(cover.getLocalBounds(), false);
    // The hole holds every pixel the rectangle touches (10 to 30, 20 to 30).
    for (const auto &[x, y] : {std::pair{10, 20}, std::pair{30, 30}, std::pair{20, 25}})
        EXPECT_FALSE(dimmed(holed, x, y)) << x << ", " << y;
    for (const auto &[x, y] : {std::pair{9, 20}, std::pair{31, 25}, std::pair{20, 31}, std::pair{50, 50}})
        EXPECT_TRUE(dimmed(holed, x, y)) << x << ", " << y;
    cover.setGuide(nullptr);
    object_free(g.maskrects);
}

TEST(TourBoxes, AListenerReportsACordByScriptingNameOrClassName)
{
    register_probe();
    const Fixtures &f = fixtures();
    const std::string s =
        f.stop("listen.kivpat",
               "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"t b\",\"varname\":\"source\","
               "\"numinlets\":1,\"numoutlets\":1,\"patching_rect\":[10.0,10.0,30.0,20.0]}},"
               "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-2\",\"text\":\"print\",\"numinlets\":1,"
               "\"numoutlets\":0,\"patching_rect\":[10.0,60.0,40.0,20.0]}},"
               "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-3\",\"text\":\"tourlistener\",\"numinlets\":1,"
               "\"numoutlets\":1,\"patching_rect\":[100.0,10.0,80.0,20.0]}},"
               "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-4\",\"text\":\"heardprobe\",\"numinlets\":1,"
               "\"numoutlets\":0,\"patching_rect\":[100.0,60.0,80.0,20.0]}}");
    // The listener's report goes to the probe.
    std::string text;
    {
        std::ifstream in(s);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    text.replace(text.find("\"lines\":[]"), 10,
                 "\"lines\":[{\"patchline\":{\"source\":[\"obj-3\",0],\"destination\":[\"obj-4\",0]}}]");
    f.write("listen.kivpat", text);
    t_tourguide *g =
        guide_for(f.write("listen.kivtour", "{\"stops\":[{\"id\":\"l\",\"patcher\":\"" + s + "\"}]}"));
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->stoppatcher, nullptr);
    ASSERT_EQ(linklist_getsize(g->listeners), 1);
    // The document's own cords reach the view in its first pass.
    kivtest::pump(200);
    s_heard.clear();
    t_atom a[4];
    atom_setobj(a, box_with_id(g->stoppatcher, "obj-1"));
    atom_setlong(a + 1, 0);
    atom_setobj(a + 2, box_with_id(g->stoppatcher, "obj-2"));
    atom_setlong(a + 3, 0);
    ASSERT_NE(atom_getobj(a), nullptr);
    jpatcher_connect(g->stoppatcher, sym("connect"), 4, a);
    EXPECT_TRUE(kivtest::pump_until([] { return !s_heard.empty(); }, 3000));
    EXPECT_EQ(s_heard, std::vector<std::string>{"lineconnected source print"});
    tourguide_doselector(g, sym("end"));
}

TEST(TourBoxes, AButtonWithUnlockedClickMovesOnInAnUnlockedStop)
{
    const Fixtures &f = fixtures();
    const std::string a =
        f.stop("u.kivpat", box("tourbutton", "\"identifier\":\"next\",\"unlockedclick\":1,", 10));
    const std::string b = f.stop("v.kivpat");
    t_tourguide *g = guide_for(
        f.write("unlockedclick.kivtour", "{\"stops\":[{\"id\":\"u\",\"patcher\":\"" + a +
                                             "\",\"locked\":0},{\"id\":\"v\",\"patcher\":\"" + b + "\"}]}"));
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->stoppatcher, nullptr);
    t_object *button = jpatcher_get_firstobject(g->stoppatcher);
    ASSERT_NE(button, nullptr);
    // The press and release a box component reports to its patcher's box
    // listeners, in the unlocked view.
    jpatcher_notifyboxlisteners(g->stoppatcher, sym("boxmousedown"), button, g->stopview, t_pt{15, 15}, 0);
    jpatcher_notifyboxlisteners(g->stoppatcher, sym("boxmouseup"), button, g->stopview, t_pt{15, 15}, 0);
    EXPECT_TRUE(kivtest::pump_until([&] { return g->current == 1; }, 3000));
    tourguide_doselector(g, sym("end"));
}

TEST(TourHolder, TheFirstStopShowsAtOnceAndAMoveSlidesInFromTheRight)
{
    t_tourguide *g = guide_for(three_stops());
    object_method(&g->ob, sym("bang"));
    juce::Component *cover = cover_of(g);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->getParentComponent(), nullptr);
    const juce::Rectangle<int> frame = cover->getParentComponent()->getLocalBounds();
    // Direction 0: the whole frame (no side drawer is open), visible.
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->getBounds(), frame);
    tourguide_doselector(g, sym("next"));
    cover = cover_of(g);
    ASSERT_NE(cover, nullptr);
    // Moving forward starts from a strip at the right edge.
    EXPECT_EQ(cover->getWidth(), 1);
    EXPECT_EQ(cover->getX(), frame.getRight() - 1);
    EXPECT_TRUE(kivtest::pump_until([&] { return cover_of(g) && cover_of(g)->getBounds() == frame; }, 5000));
    tourguide_doselector(g, sym("end"));
}

TEST(TourMoves, OfTwoSubpatchersOfTheSameNameTheLaterBoxIsShown)
{
    const Fixtures &f = fixtures();
    const auto sub = [](int x) {
        return "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-" + std::to_string(x) +
               "\",\"text\":\"p same\",\"numinlets\":0,\"numoutlets\":0,\"patching_rect\":[" +
               std::to_string(x) +
               ".0,10.0,50.0,20.0],\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[0.0,0."
               "0,"
               "200.0,100.0],\"boxes\":[],\"lines\":[]}}}";
    };
    const std::string s = f.stop("subs.kivpat", sub(10) + "," + sub(80));
    struct Case {
        const char *subpatcher;
        int box; // which box's subpatcher is shown; 0 for the top level
    } cases[] = {{"same", 2}, {"other", 0}};
    for (const Case &c : cases) {
        t_tourguide *g =
            guide_for(f.write("subs.kivtour", "{\"stops\":[{\"id\":\"s\",\"patcher\":\"" + s +
                                                  "\",\"subpatcher\":\"" + c.subpatcher + "\"}]}"));
        object_method(&g->ob, sym("bang"));
        ASSERT_NE(g->loadedpatcher, nullptr) << c.subpatcher;
        t_object *want = g->loadedpatcher;
        if (c.box) {
            t_object *b = jpatcher_get_firstobject(g->loadedpatcher);
            for (int i = 1; i < c.box && b; i++)
                b = jbox_get_nextobject(b);
            ASSERT_NE(b, nullptr);
            want = static_cast<t_object *>(
                object_method(jbox_get_object(b), sym("subpatcher"), nullptr, nullptr));
        }
        EXPECT_EQ(g->stoppatcher, want) << c.subpatcher;
        tourguide_doselector(g, sym("end"));
    }
}

TEST(TourBoxes, ATourPatcherPassesMessagesToTheTourWindowsPatcher)
{
    const Fixtures &f = fixtures();
    const std::string s = f.stop("tp.kivpat", "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":"
                                              "\"tourpatcher\",\"numinlets\":1,\"numoutlets\":0,"
                                              "\"patching_rect\":[10.0,10.0,80.0,20.0]}}");
    t_tourguide *g =
        guide_for(f.write("tp.kivtour", "{\"stops\":[{\"id\":\"t\",\"patcher\":\"" + s + "\"}]}"));
    object_method(&g->ob, sym("bang"));
    ASSERT_NE(g->stoppatcher, nullptr);
    t_object *inner = jbox_get_object(jpatcher_get_firstobject(g->stoppatcher));
    ASSERT_NE(inner, nullptr);
    t_atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 0 || i == 3 ? 1.0 : 0.0);
    object_method_typed(inner, sym("bgcolor"), 4, c, nullptr);
    t_jrgba bg{};
    EXPECT_TRUE(kivtest::pump_until(
        [&] {
            object_attr_getjrgba(g->tourpatcher, sym("locked_bgcolor"), &bg);
            return bg.red > 0.99 && bg.green < 0.01;
        },
        3000));
    tourguide_doselector(g, sym("end"));
    // Outside a tour there is no patcher to pass to: messages are dropped.
    auto *lone = static_cast<t_object *>(object_new_typed(sym("box"), sym("tourpatcher"), 0, nullptr));
    ASSERT_NE(lone, nullptr);
    object_method_typed(lone, sym("bgcolor"), 4, c, nullptr);
    object_free(lone);
}
