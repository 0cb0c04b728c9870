// The external object hover in the started program: found and loaded by the
// loader from the program's externals folder (a module that links to
// nothing), and reporting through its outlets as the view's mouse events
// enter and leave named and unnamed boxes, at once in mode 0 and by the
// pointer's place in tracking mode.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

using Log = std::vector<std::string>;

// What leaves one of hover's outlets: "<outlet>: <selector>".
struct t_outletlog {
    t_object ob;
    long index;
    Log *log;
};

void outletlog_anything(t_outletlog *x, t_symbol *s, long, t_atom *)
{
    x->log->push_back(std::to_string(x->index) + ": " + s->name);
}

t_outletlog *new_outletlog(long index, Log *log)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("hover_outletlog", nullptr, nullptr, long(sizeof(t_outletlog)), nullptr, 0);
        class_addmethod(k, as_method(outletlog_anything), "anything", A_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_outletlog *>(object_alloc(c));
    x->index = index;
    x->log = log;
    return x;
}

std::string box_json(const char *id, const char *kivclass, const char *text, const char *varname, double x,
                     double y, double w, double h, const std::string &extra = "")
{
    char rect[128];
    std::snprintf(rect, sizeof rect, "[ %g, %g, %g, %g ]", x, y, w, h);
    std::string b = std::string("{ \"box\" : { \"id\" : \"") + id + "\", \"kivclass\" : \"" + kivclass +
                    "\", \"text\" : \"" + text + "\", \"patching_rect\" : " + rect;
    if (varname)
        b += std::string(", \"varname\" : \"") + varname + "\"";
    return b + extra + " } }";
}

class Hover : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        for (t_outletlog *l : logs)
            object_free(&l->ob);
        kivtest::pump(50);
    }

    // A patcher with the hover box (its arguments given) and the boxes, in
    // a window on screen; hover's outlets write into `log`.
    void open(const std::string &hoverargs, const std::vector<std::string> &boxes, bool presentation = false)
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 420, 320 ], "
            "\"boxes\" : [ " +
            box_json("obj-1", "newobj", ("hover" + hoverargs).c_str(), "hoverbox", 300, 260, 60, 22);
        for (const std::string &b : boxes)
            text += ", " + b;
        text += " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("hover.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        if (presentation)
            object_attr_setlong(view, sym("presentation"), 1);
        canvas = patcherview_get_canvas(view);
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(kivtest::pump_until([&] { return canvas->isShowing(); }));
        // The pointer is moved for real, since tracking reads where it is;
        // the events it makes stay out, so that only the suite's own reach
        // the boxes.
        canvas->getTopLevelComponent()->setInterceptsMouseClicks(false, false);
        kivtest::pump(200);
        hover = jbox_get_object(named("hoverbox"));
        ASSERT_TRUE(hover);
        ASSERT_EQ(object_classname(hover), sym("hover")) << "the loader made no hover object";
        for (long i = 0; i < 4; i++) {
            logs.push_back(new_outletlog(i, &log));
            outlet_add(outlet_nth(hover, i), &logs.back()->ob);
        }
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    // The box without a scripting name, by its place.
    t_object *unnamed_at(double y)
    {
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            t_rect r{};
            jbox_get_patching_rect(b, &r);
            if (r.y == y)
                return b;
        }
        return nullptr;
    }

    // The pointer to a point of the canvas, then the event of that point to
    // the box's component.
    enum class Kind { enter, move, exit };
    void event(t_object *box, Kind kind, double cx, double cy)
    {
        typedef void (*fn_t)(t_object *, double, double, long *, long *);
        long sx = 0, sy = 0;
        if (method m = zgetfn(view, sym("canvastoscreen")))
            reinterpret_cast<fn_t>(reinterpret_cast<void (*)()>(m))(view, cx, cy, &sx, &sy);
        juce::Desktop::setMousePosition({int(sx), int(sy)});
        kivtest::pump_until(
            [&] { return juce::Desktop::getMousePosition() == juce::Point<int>(int(sx), int(sy)); }, 1000);
        BoxComponent *b = canvas->boxComponentFromBox(box);
        ASSERT_TRUE(b);
        t_rect r{};
        jbox_get_rect_for_view(box, view, &r);
        const float m = float(b->getMarginForScreen());
        const juce::Point<float> at(m + float(cx - r.x), m + float(cy - r.y));
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, b, b, now, at, now, 0,
                                 false);
        if (kind == Kind::enter)
            b->mouseEnter(e);
        else if (kind == Kind::move)
            b->mouseMove(e);
        else
            b->mouseExit(e);
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    t_object *hover = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<t_outletlog *> logs;
    Log log;
};

} // namespace

TEST_F(Hover, IsAModuleThatLinksToNothingAndDescribesItsOutlets)
{
    open("", {});
    char path[MAX_PATH_CHARS] = "";
    // The loader found it beside the program's resources.
    const std::string module = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                   .getSiblingFile("resources/externals/hover.kvo")
                                   .getFullPathName()
                                   .toStdString();
    ASSERT_TRUE(juce::File(module).existsAsFile()) << module;
    FILE *p = popen(("readelf -d '" + module + "'").c_str(), "r");
    ASSERT_TRUE(p);
    std::string dynamic;
    while (fgets(path, sizeof path, p))
        dynamic += path;
    pclose(p);
    EXPECT_EQ(dynamic.find("NEEDED"), std::string::npos) << dynamic;

    const struct {
        long kind, index;
        const char *text;
    } assist[] = {{1, 0, "Set Attributes"},
                  {2, 0, "Scripting Name of Object Under Mouse"},
                  {2, 1, "none if Object Under Mouse Has No Scripting Name"},
                  {2, 2, "Scripting Name of Object Mouse Has Just Left"},
                  {2, 3, "none if Object Mouse Has Just Left Has No Scripting Name"},
                  {2, 4, "untouched"},
                  {1, 1, "untouched"}};
    for (const auto &a : assist) {
        char text[512] = "untouched";
        object_method(hover, sym("assist"), nullptr, reinterpret_cast<void *>(a.kind),
                      reinterpret_cast<void *>(a.index), text);
        EXPECT_STREQ(text, a.text) << a.kind << " " << a.index;
    }
    EXPECT_EQ(object_attr_getlong(hover, sym("mode")), 0);
}

TEST_F(Hover, InModeZeroReportsEachEnterAndLeaveAtOnce)
{
    open("", {box_json("obj-2", "newobj", "t b", "alpha", 40, 40, 60, 22),
              box_json("obj-3", "newobj", "t i", nullptr, 40, 120, 60, 22)});
    t_object *alpha = named("alpha");
    t_object *plain = unnamed_at(120);
    ASSERT_TRUE(plain);
    event(alpha, Kind::enter, 50, 50);
    event(alpha, Kind::move, 52, 51); // moves report nothing in mode 0
    event(alpha, Kind::exit, 30, 30);
    event(plain, Kind::enter, 50, 130);
    event(plain, Kind::exit, 30, 160);
    EXPECT_EQ(log, (Log{"0: alpha", "2: alpha", "1: none", "3: none"}));
    kivtest::save_screen();
}

TEST_F(Hover, InTrackingModeReportsALeaveOnlyWhenThePointerIsOutside)
{
    // A small box lying on a large panel.
    open(" @mode 1", {box_json("obj-2", "clickscreen", "", "panel", 20, 20, 200, 150),
                      box_json("obj-3", "newobj", "t l", "small", 60, 60, 50, 22)});
    ASSERT_EQ(object_attr_getlong(hover, sym("mode")), 1) << "the attribute argument sets the mode";
    t_object *panel = named("panel"), *small = named("small");
    event(panel, Kind::enter, 30, 30);
    event(small, Kind::enter, 70, 70);
    event(small, Kind::enter, 71, 70); // entered twice: tracked once
    EXPECT_EQ(log, (Log{"0: panel", "0: small", "0: small"}));
    log.clear();
    // Out of the small box, still on the panel: only the small box is left.
    event(small, Kind::exit, 80, 100);
    EXPECT_EQ(log, (Log{"2: small"}));
    log.clear();
    // The panel's left edge is inside, its right edge outside.
    event(panel, Kind::move, 20, 100);
    EXPECT_TRUE(log.empty());
    event(panel, Kind::move, 220, 100);
    EXPECT_EQ(log, (Log{"2: panel"}));
    log.clear();
    event(panel, Kind::move, 300, 300);
    EXPECT_TRUE(log.empty()) << "a box is reported as left once";
}

TEST_F(Hover, InTrackingModeDropsAFreedBoxWithoutAReport)
{
    open(" @mode 1", {box_json("obj-2", "newobj", "t b", "alpha", 40, 40, 60, 22),
                      box_json("obj-3", "newobj", "t i", nullptr, 40, 120, 60, 22)});
    t_object *alpha = named("alpha");
    t_object *plain = unnamed_at(120);
    ASSERT_TRUE(plain);
    event(plain, Kind::enter, 50, 130);
    event(alpha, Kind::enter, 50, 50);
    object_free(alpha);
    kivtest::pump(50);
    event(plain, Kind::exit, 300, 300);
    EXPECT_EQ(log, (Log{"1: none", "0: alpha", "3: none"}));
}

TEST_F(Hover, InTrackingModeTestsThePresentationRectanglesOfAPresentationView)
{
    const std::string presented = ", \"presentation\" : 1, \"presentation_rect\" : [ 200, 40, 60, 22 ]";
    open(" @mode 1", {box_json("obj-2", "newobj", "t b", "alpha", 40, 40, 60, 22, presented)}, true);
    t_object *alpha = named("alpha");
    event(alpha, Kind::enter, 210, 50);
    // Inside its patching rectangle only: outside in this view.
    event(alpha, Kind::move, 50, 50);
    EXPECT_EQ(log, (Log{"0: alpha", "2: alpha"}));
}
