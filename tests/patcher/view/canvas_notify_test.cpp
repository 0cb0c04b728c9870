// The canvas follows the model without a display: boxes and cords get
// components when the view is made and when scripts make them, and lose
// them when they go; the stacking of the layers; the view's sorting of the
// model's notifications, in view-list order; redraws and extent updates
// coalesced to one per pass; the viewport's scroll range, clamping and
// glide; the view's client notifications and mouse listeners.
#include "support/view_fixtures.h"

#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "objects/objects.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatcherViewport.h"
#include "patcher/view/PatchlineComponent.h"

#include <cstdlib>
#include <map>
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

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Stands in the patcher's view list, or listens to a view as its client, and
// writes down what it hears.
struct t_recorder {
    t_object ob;
    std::vector<std::string> *heard;
};

void recorder_hear(t_recorder *x, const std::string &what)
{
    if (x->heard)
        x->heard->push_back(what);
}

// Boxes by their scripting names, remembered for when a box going has lost
// its name already.
std::map<t_object *, std::string> s_names;

std::string name_of(t_object *o)
{
    t_symbol *n = o ? jbox_get_varname(o) : nullptr;
    if (n && *n->name)
        return s_names[o] = n->name;
    auto it = s_names.find(o);
    return it == s_names.end() ? "?" : it->second;
}

// A layer's box components by name, back to front.
std::string stacking(PatcherComponent *c, juce::Component *layer)
{
    std::string s;
    for (juce::Component *b : c->getStackingOrder(layer))
        s += name_of(static_cast<BoxComponent *>(b)->box) + " ";
    return s;
}

// The patcher's boxes of one layer, back to front.
std::string layer_of(t_object *patcher, char background)
{
    std::string s;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_background(b) == background)
            s += name_of(b) + " ";
    return s;
}

// Of the boxes' notifications, what concerns their components' lives and
// their redraws.
void recorder_boxnotify(t_recorder *x, t_symbol *, long argc, t_atom *argv)
{
    static const std::set<std::string> k_kept = {"newobject", "free", "redraw", "redrawcontents"};
    if (argc >= 2 && k_kept.count(atom_getsym(argv)->name))
        recorder_hear(x, std::string(atom_getsym(argv)->name) + " " +
                             name_of(static_cast<t_object *>(atom_getobj(argv + 1))));
}

void recorder_ignore(t_recorder *, t_symbol *, long, t_atom *) {}

t_kiv_err recorder_notify(t_recorder *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == sym("boxnotify_newobject") || msg == sym("boxnotify_freeobject"))
        recorder_hear(x, std::string(msg->name) + " " + name_of(static_cast<t_object *>(data)));
    else if (msg == sym("lineconnected") || msg == sym("linedisconnected"))
        recorder_hear(x, std::string(msg->name) + (data ? " cord" : " none"));
    return 0;
}

t_kivclass *recorder_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("canvastest_recorder", nullptr, nullptr, long(sizeof(t_recorder)), nullptr, 0);
        class_addmethod(k, meth(recorder_boxnotify), "boxnotify", A_GIMME, 0);
        class_addmethod(k, meth(recorder_ignore), "linenotify", A_GIMME, 0);
        class_addmethod(k, meth(recorder_ignore), "patchernotify", A_GIMME, 0);
        class_addmethod(k, meth(recorder_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

t_recorder *new_recorder(std::vector<std::string> *heard)
{
    auto *r = static_cast<t_recorder *>(object_alloc(recorder_class()));
    r->heard = heard;
    return r;
}

std::vector<t_atom> atoms(const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<t_atom> out(av, av + ac);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// A box entry of a document: a named "t b" object box at the rectangle.
std::string box(const char *name, double x, double y, const std::string &extra = "")
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 40, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1" << extra << " } }";
    return s.str();
}

std::string cord(const char *from, const char *to)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"obj-") + from +
           "\", 0 ], \"destination\" : [ \"obj-" + to + "\", 0 ] } }";
}

class Canvas : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    // A document of those boxes and cords, with a view of 300 x 200.
    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 300, 200 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        patcher = jpatcher_load_frombuffer("canvas.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        // Showing sizes the boxes to their texts; the views hear of it.
        jpatcher_flushnotifications(patcher);
        PatcherComponent *c = patcherview_get_canvas(view);
        c->setSize(300, 200);
        return c;
    }

    void script(const char *text)
    {
        std::vector<t_atom> av = atoms(text);
        object_method_typed(patcher, sym("script"), long(av.size()), av.data(), nullptr);
        jpatcher_flushnotifications(patcher);
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }

    long cords() const { return long(linklist_getsize(reinterpret_cast<t_jpatcher *>(patcher)->lines)); }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
};

TEST_F(Canvas, BoxesAndCordsGetComponentsAndLoseThemWhenTheyGo)
{
    PatcherComponent *c =
        open({box("a", 10, 10), box("b", 10, 60), box("c", 10, 110)}, {cord("a", "b"), cord("b", "c")});
    ASSERT_EQ(c->numBoxComponents(), 3u);
    ASSERT_EQ(c->numLineComponents(), 2u);
    for (const char *n : {"a", "b", "c"}) {
        BoxComponent *bc = c->boxComponentFromBox(named(n));
        ASSERT_TRUE(bc) << n;
        EXPECT_EQ(bc->getParentComponent()->getParentComponent(), c->getBoxLayer());
        EXPECT_TRUE(bc->isVisible());
    }
    for (PatchlineComponent *l : c->getLineComponents())
        EXPECT_EQ(l->getParentComponent()->getParentComponent(), c->getPatchCordLayer());

    // A box made by a script gets a component once the notifications are
    // handed out; connected, its cord gets one too.
    script("newdefault d 100 10 t b");
    ASSERT_TRUE(named("d"));
    EXPECT_EQ(c->numBoxComponents(), 4u);
    EXPECT_EQ(c->getStackingOrder(c->getBoxLayer()).size(), 4u);
    script("connect c 0 d 0");
    EXPECT_EQ(c->numLineComponents(), 3u);

    // Deleting a box takes its component and the components of its cords.
    script("delete b");
    EXPECT_EQ(named("b"), nullptr);
    EXPECT_EQ(c->numBoxComponents(), 3u);
    EXPECT_EQ(c->getStackingOrder(c->getBoxLayer()).size(), 3u);
    EXPECT_EQ(cords(), 1);
    EXPECT_EQ(c->numLineComponents(), 1u);
    EXPECT_EQ(c->getStackingOrder(c->getPatchCordLayer()).size(), 1u);

    // A second view has components of its own.
    t_object *second = jpatcher_window_makeview(patcher, nullptr, 0);
    PatcherComponent *c2 = patcherview_get_canvas(second);
    EXPECT_EQ(c2->numBoxComponents(), 3u);
    EXPECT_EQ(c2->numLineComponents(), 1u);
    EXPECT_NE(c2->boxComponentFromBox(named("a")), c->boxComponentFromBox(named("a")));
    object_free(second);
}

TEST_F(Canvas, StackingFollowsThePatcherWithinEachLayer)
{
    // A document lists its boxes front first.
    PatcherComponent *c =
        open({box("f3", 100, 50), box("f2", 50, 50), box("f1", 0, 50),
              box("bg2", 50, 0, ", \"background\" : 1"), box("bg1", 0, 0, ", \"background\" : 1")});
    auto order = [&](juce::Component *layer) { return stacking(c, layer); };
    auto model = [&](char background) { return layer_of(patcher, background); };
    auto same = [&](const char *when) {
        EXPECT_EQ(order(c->getBackgroundBoxLayer()), model(1)) << when;
        EXPECT_EQ(order(c->getBoxLayer()), model(0)) << when;
    };
    same("opened");
    // The model's own reordering, told as "zorder" and "background".
    jbox_sendtoback(named("f3"));
    jbox_bringtofront(named("bg1"));
    jpatcher_flushnotifications(patcher);
    same("reordered");
    jbox_setbackground(named("f1"), 1);
    jpatcher_flushnotifications(patcher);
    same("into the background");
    EXPECT_EQ(order(c->getBackgroundBoxLayer()).substr(0, 3), "f1 ");

    // Orders the model never keeps, met while flags change on their way:
    // a background box followed by a foreground box goes to the front of
    // the background layer; a foreground box followed by background boxes
    // goes behind the next foreground box further on, or to the front of
    // the foreground layer.
    jbox_setbackground(named("f1"), 0);
    jbox_bringtofront(named("f1"));
    jpatcher_flushnotifications(patcher);
    const std::string list = model(1) + model(0);
    ASSERT_EQ(list, "bg2 bg1 f3 f2 f1 ");
    struct Case {
        const char *box;
        char background;
        const char *bglayer, *fglayer;
    } cases[] = {
        {"f3", 1, "bg2 bg1 f3 ", "f2 f1 "},  // next is foreground: front of the background layer
        {"bg1", 0, "bg2 f3 ", "bg1 f2 f1 "}, // next f3 is background now: behind f2
        {"f2", 1, "bg2 f3 f2 ", "bg1 f1 "},  // next f1 is foreground: front of the background layer
        {"bg2", 0, "f3 f2 ", "bg2 bg1 f1 "}, // next bg1 is foreground: behind it
        {"f1", 1, "f3 f2 f1 ", "bg2 bg1 "},  // the last box: front of its layer
    };
    for (const Case &k : cases) {
        reinterpret_cast<t_jbox *>(named(k.box))->background = k.background;
        c->boxnotify_zorder(named(k.box));
        EXPECT_EQ(order(c->getBackgroundBoxLayer()), k.bglayer) << k.box;
        EXPECT_EQ(order(c->getBoxLayer()), k.fglayer) << k.box;
    }
    // Moved between layers and runs, every component stayed at its box.
    for (BoxComponent *b : c->getBoxComponents())
        EXPECT_EQ(b->getBounds(), b->getComponentBounds()) << name_of(b->box);
}

TEST_F(Canvas, ManyBoxesKeepTheirPlacesAndOrderInTheirLayer)
{
    // More boxes than one run holds, restacked across runs.
    std::vector<std::string> boxes;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++)
        names.push_back("n" + std::to_string(i));
    for (int i = 299; i >= 0; i--)
        boxes.push_back(box(names[size_t(i)].c_str(), (i % 20) * 50, (i / 20) * 30));
    PatcherComponent *c = open(boxes);
    auto check = [&](const char *when) {
        EXPECT_EQ(stacking(c, c->getBoxLayer()), layer_of(patcher, 0)) << when;
        for (BoxComponent *b : c->getBoxComponents())
            EXPECT_EQ(b->getBounds(), b->getComponentBounds()) << when << " " << name_of(b->box);
    };
    check("opened");
    for (int i = 0; i < 300; i += 7)
        jbox_sendtoback(named(names[size_t(i)].c_str()));
    for (int i = 3; i < 300; i += 11)
        jbox_bringtofront(named(names[size_t(i)].c_str()));
    jpatcher_flushnotifications(patcher);
    check("restacked");
    // A box moved far away keeps the others where they are.
    t_rect r{-500, -400, 40, 22};
    jbox_set_patching_rect(named("n150"), &r);
    jpatcher_flushnotifications(patcher);
    check("moved");

    // Boxes made in one flush (a paste) are stacked together at its end:
    // the same order, every component at its box, background ones apart.
    for (int i = 0; i < 100; i++) {
        const std::string name = "p" + std::to_string(i);
        std::vector<t_atom> av = atoms(("newdefault " + name + " " + std::to_string(30 * (i % 10)) + " " +
                                        std::to_string(600 + 25 * (i / 10)) + " t b")
                                           .c_str());
        object_method_typed(patcher, sym("script"), long(av.size()), av.data(), nullptr);
        if (i % 9 == 0)
            jbox_setbackground(named(name.c_str()), 1);
    }
    jpatcher_flushnotifications(patcher);
    EXPECT_EQ(c->numBoxComponents(), 400u);
    check("pasted");
    std::string background, inlayer;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_background(b))
            background += name_of(b) + " ";
    for (juce::Component *b : c->getStackingOrder(c->getBackgroundBoxLayer()))
        inlayer += name_of(static_cast<BoxComponent *>(b)->box) + " ";
    EXPECT_EQ(inlayer, background);
}

// A view made of a document and a view that heard its boxes and cords
// arrive one by one end up alike: the patcher's stacking in each layer,
// every component in the same place, as visible, taking clicks and the keyboard
// alike, and the same scrollable extent.
TEST_F(Canvas, AViewMadeOfADocumentMatchesOneThatSawItsBoxesArrive)
{
    PatcherComponent *heard = open({});
    for (const char *state : {"unlocked", "locked", "presentation"}) {
        SCOPED_TRACE(state);
        if (!jpatcher_get_firstobject(patcher)) {
            // Background and foreground boxes interleaved, more than a run
            // holds, some far outside the visible area; some hidden, some
            // in the presentation, some ignoring clicks, some unable to
            // hilite, and cords between them, one hidden.
            for (int i = 0; i < 150; i++) {
                const std::string name = "m" + std::to_string(i);
                // Each box is heard of once it has all its settings.
                std::vector<t_atom> av =
                    atoms(("newdefault " + name + " " + std::to_string((i % 15) * 60 - (i == 7 ? 900 : 0)) +
                           " " + std::to_string((i / 15) * 40 + (i == 9 ? 3000 : 0)) + " t b")
                              .c_str());
                object_method_typed(patcher, sym("script"), long(av.size()), av.data(), nullptr);
                t_object *b = named(name.c_str());
                if (i % 4 == 1)
                    jbox_setbackground(b, 1);
                if (i % 5 == 2)
                    jbox_set_hidden(b, 1);
                if (i % 3 == 0)
                    object_attr_setlong(b, sym("presentation"), 1);
                if (i % 7 == 3)
                    jbox_set_ignoreclick(b, 1);
                if (i % 6 == 4)
                    object_attr_setlong(b, sym("canhilite"), 0);
                jpatcher_flushnotifications(patcher);
                if (i > 0)
                    script(("connect m" + std::to_string(i - 1) + " 0 " + name + " 0").c_str());
            }
            for (PatchlineComponent *l : heard->getLineComponents())
                if (jbox_get_varname(jpatchline_get_box1(l->line)) == sym("m20"))
                    jpatchline_set_hidden(l->line, 1);
            jpatcher_flushnotifications(patcher);
        }
        patcherview_set_locked(view, std::string(state) != "unlocked");
        patcherview_set_presentation(view, std::string(state) == "presentation");
        jpatcher_set_locked(patcher, std::string(state) != "unlocked");
        object_attr_setlong(patcher, sym("presentation"), std::string(state) == "presentation");
        jpatcher_flushnotifications(patcher);
        sched_dequeue();

        t_object *second = jpatcher_window_makeview(patcher, nullptr, 0);
        ASSERT_TRUE(second);
        ASSERT_EQ(patcherview_get_locked(second), patcherview_get_locked(view));
        ASSERT_EQ(patcherview_get_presentation(second), patcherview_get_presentation(view));
        PatcherComponent *made = patcherview_get_canvas(second);
        made->setSize(300, 200);
        heard->doUpdateBounds();
        made->doUpdateBounds();
        auto names = stacking;
        auto model = [&](char background) { return layer_of(patcher, background); };
        EXPECT_EQ(names(made, made->getBoxLayer()), model(0));
        EXPECT_EQ(names(made, made->getBackgroundBoxLayer()), model(1));
        EXPECT_EQ(names(heard, heard->getBoxLayer()), model(0));
        EXPECT_EQ(names(heard, heard->getBackgroundBoxLayer()), model(1));
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            BoxComponent *m = made->boxComponentFromBox(b), *h = heard->boxComponentFromBox(b);
            ASSERT_TRUE(m && h) << name_of(b);
            EXPECT_EQ(m->getScreenBounds(), h->getScreenBounds()) << name_of(b);
            EXPECT_EQ(m->getBounds(), m->getComponentBounds()) << name_of(b);
            EXPECT_EQ(m->isVisible(), h->isVisible()) << name_of(b);
            EXPECT_EQ(m->getAlpha(), h->getAlpha()) << name_of(b);
            bool ms = false, mc = false, hs = false, hc = false;
            m->getInterceptsMouseClicks(ms, mc);
            h->getInterceptsMouseClicks(hs, hc);
            EXPECT_EQ(ms, hs) << name_of(b);
            EXPECT_EQ(mc, hc) << name_of(b);
            EXPECT_EQ(m->getWantsKeyboardFocus(), h->getWantsKeyboardFocus()) << name_of(b);
        }
        const auto mlines = made->getLineComponents();
        ASSERT_EQ(mlines.size(), heard->getLineComponents().size());
        for (PatchlineComponent *m : mlines) {
            PatchlineComponent *h = heard->lineComponentFromLine(m->line);
            ASSERT_TRUE(h);
            EXPECT_EQ(m->isVisible(), h->isVisible());
            if (h->isVisible())
                EXPECT_EQ(m->getScreenBounds(), h->getScreenBounds());
        }
        EXPECT_EQ(made->getContentComponent()->getBounds(), heard->getContentComponent()->getBounds());
        object_free(second);
    }
}

TEST_F(Canvas, PresentationLockAndHiddenDecideWhatIsVisible)
{
    PatcherComponent *c = open({box("shown", 10, 10, ", \"presentation\" : 1"), box("plain", 60, 10),
                                box("hidden", 110, 10, ", \"hidden\" : 1")},
                               {cord("shown", "plain")});
    auto visible = [&](const char *n) { return c->boxComponentFromBox(named(n))->isVisible(); };
    patcherview_set_locked(view, 0);
    EXPECT_TRUE(visible("hidden"));
    patcherview_set_locked(view, 1);
    EXPECT_FALSE(visible("hidden"));
    EXPECT_TRUE(visible("plain"));
    EXPECT_TRUE(c->getLineComponents()[0]->isVisible());
    patcherview_set_presentation(view, 1);
    EXPECT_TRUE(visible("shown"));
    EXPECT_FALSE(visible("plain"));
    EXPECT_FALSE(c->getLineComponents()[0]->isVisible());
    EXPECT_FALSE(c->getPatchingToolsLayer()->isVisible());
    // A box made in a presentation view outside the presentation has an
    // invisible component, which leaves the selection.
    script("newdefault late 10 100 t b");
    BoxComponent *late = c->boxComponentFromBox(named("late"));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->isVisible());
    c->selectedBoxes.addToSelection(late);
    c->boxnotify_presentation(named("late"));
    EXPECT_FALSE(c->selectedBoxes.isSelected(late));
    // "hidden" puts the component right at once.
    patcherview_set_presentation(view, 0);
    jbox_set_hidden(named("plain"), 1);
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(visible("plain"));
    EXPECT_EQ(c->boxComponentFromBox(named("plain"))->getAlpha(), 1.0f);
}

TEST_F(Canvas, ViewsHearTheModelInListOrderAndMalformedNotificationsChangeNothing)
{
    PatcherComponent *c = open({box("a", 10, 10)});
    std::vector<std::string> heard;
    // A second member of the view list after the view, and a client of
    // the view.
    t_recorder *listed = new_recorder(&heard);
    t_recorder *client = new_recorder(&heard);
    jpatcher_linkview(patcher, &listed->ob);
    object_attach_byptr(&client->ob, view);
    sysqelem_dequeue();
    jpatcher_flushnotifications(patcher);
    heard.clear();
    script("newdefault b 10 50 t b");
    script("newdefault e 10 90 t b");
    script("delete b");
    const std::vector<std::string> expected = {"boxnotify_newobject b",  "newobject b",
                                               "boxnotify_newobject e",  "newobject e",
                                               "boxnotify_freeobject b", "free b"};
    EXPECT_EQ(heard, expected);
    heard.clear();

    // Malformed notifications and ones the view leaves alone.
    const size_t boxes = c->numBoxComponents();
    t_atom one[2];
    atom_setsym(one, sym("free"));
    atom_setobj(one + 1, nullptr);
    object_method_typed(view, sym("boxnotify"), 1, one, nullptr);
    object_method_typed(view, sym("boxnotify"), 2, one, nullptr);
    atom_setlong(one, 3);
    object_method_typed(view, sym("patchernotify"), 1, one, nullptr);
    atom_setsym(one, sym("filepath"));
    atom_setobj(one + 1, patcher);
    object_method_typed(view, sym("patchernotify"), 2, one, nullptr);
    EXPECT_EQ(c->numBoxComponents(), boxes);
    EXPECT_TRUE(heard.empty());

    // Of cords, the clients hear connections; "color" is the canvas's alone.
    script("connect a 0 e 0");
    EXPECT_EQ(heard, (std::vector<std::string>{"lineconnected cord"}));
    heard.clear();
    t_object *line = jpatcher_get_firstline(patcher);
    ASSERT_TRUE(line);
    for (const char *m : {"lineconnected", "color", "linedisconnected"}) {
        t_atom av[2];
        atom_setsym(av, sym(m));
        atom_setobj(av + 1, line);
        object_method_typed(view, sym("linenotify"), 2, av, nullptr);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"lineconnected cord", "linedisconnected cord"}));

    object_detach_byptr(&client->ob, view);
    jpatcher_unlinkview(patcher, &listed->ob);
    object_free(&listed->ob);
    object_free(&client->ob);
}

TEST_F(Canvas, RedrawsAndExtentUpdatesCoalesceToOnePerPass)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 60, 10), box("c", 110, 10)});
    std::vector<std::string> heard;
    t_recorder *listed = new_recorder(&heard);
    jpatcher_linkview(patcher, &listed->ob);
    sched_dequeue();
    sysqelem_dequeue();
    heard.clear();
    const long redraws = c->redrawCount();
    for (int i = 0; i < 5000; i++)
        jbox_redraw(named("a"));
    jbox_redrawcontents(named("b"));
    jbox_redraw(named("c"));
    jbox_redrawcontents(named("c"));
    sysqelem_dequeue();
    jpatcher_flushnotifications(patcher);
    // One each, in the patcher's order; both kinds asked: the contents.
    std::vector<std::string> expected;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        expected.push_back((name_of(b) == "a" ? "redraw " : "redrawcontents ") + name_of(b));
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(c->redrawCount() - redraws, 3);
    // Nothing is left for the next pass.
    heard.clear();
    sysqelem_dequeue();
    jpatcher_flushnotifications(patcher);
    EXPECT_TRUE(heard.empty());

    // Thousands of moves in one pass: one extent recomputation.
    sched_dequeue();
    const long updates = c->boundsUpdateCount();
    for (int i = 0; i < 3000; i++) {
        t_rect r{double(i % 300), 10, 40, 22};
        jbox_set_patching_rect(named(i % 2 ? "a" : "b"), &r);
    }
    jpatcher_flushnotifications(patcher);
    EXPECT_EQ(c->boundsUpdateCount(), updates);
    sched_dequeue();
    EXPECT_EQ(c->boundsUpdateCount(), updates + 1);
    jpatcher_unlinkview(patcher, &listed->ob);
    object_free(&listed->ob);
}

TEST_F(Canvas, TheScrollRangeCoversTheBoxesAndTheViewportClamps)
{
    PatcherComponent *c = open({box("left", -100, -50), box("far", 2000, 1500)});
    PatcherViewport *v = c->getViewport();
    c->doUpdateBounds();
    const juce::Component *content = c->getContentComponent();
    // From the box at the left to the right of the far box.
    EXPECT_GE(content->getWidth(), 2140);
    EXPECT_LE(content->getWidth(), 2140 + v->getScrollBarThickness());
    EXPECT_GE(content->getHeight(), 1572);
    v->setViewPosition(0, 0, 0);
    double x = 0, y = 0;
    c->contentToCanvas(v->juce::Viewport::getViewPosition(), x, y);
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, -50);
    // Scrolling past the end stops at the end.
    v->setViewPosition(100000, 100000, 0);
    v->constrainVisibleArea();
    EXPECT_EQ(v->getViewPositionX(), content->getWidth() - v->getMaximumVisibleWidth());
    EXPECT_EQ(v->getViewPositionY(), content->getHeight() - v->getMaximumVisibleHeight());
    // Without the far box the range shrinks to what is visible now and the
    // boxes.
    v->setViewPosition(0, 0, 0);
    script("delete far");
    sched_dequeue();
    EXPECT_LE(content->getWidth(), 300 + 100 + v->getScrollBarThickness());
    // A minimum view span is always reachable.
    object_attr_setvalueof(view, sym("minimumviewspan"), 4, atoms("0 0 5000 400").data());
    EXPECT_GE(content->getWidth(), 5100);
    // Content narrower than the visible area keeps x at 0.
    object_attr_setvalueof(view, sym("minimumviewspan"), 4, atoms("0 0 0 0").data());
    script("delete left");
    sched_dequeue();
    v->setViewPosition(50, 0, 0);
    v->constrainVisibleArea();
    EXPECT_EQ(v->getViewPositionX(), 0);
}

TEST_F(Canvas, AGlideCoversWhatIsLeftFrameByFrameAndLandsOnItsTarget)
{
    PatcherComponent *c = open({box("far", 3000, 3000)});
    PatcherViewport *v = c->getViewport();
    v->setViewPosition(0, 0, 0);
    v->setViewPosition(1000, 500, 330);
    ASSERT_TRUE(v->isGliding());
    EXPECT_EQ(v->getViewPositionX(), 1000);
    EXPECT_EQ(v->juce::Viewport::getViewPositionX(), 0);
    const uint32_t start = juce::Time::getMillisecondCounter();
    int frames = 0;
    int lastx = 0;
    for (uint32_t t = start + 33; v->isGliding() && frames < 50; t += 33, frames++) {
        if (frames == 3)
            v->setViewPosition(1200, 600); // the target moves, the glide goes on
        v->glideStep(t);
        const int x = v->juce::Viewport::getViewPositionX();
        EXPECT_GE(x, lastx);
        lastx = x;
    }
    EXPECT_FALSE(v->isGliding());
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(v->juce::Viewport::getViewPosition(), juce::Point<int>(1200, 600));
    // A new glide of 0 ms jumps.
    v->setViewPosition(10, 20, 0);
    EXPECT_FALSE(v->isGliding());
    EXPECT_EQ(v->juce::Viewport::getViewPosition(), juce::Point<int>(10, 20));
}

TEST_F(Canvas, ArrowKeysScrollOnlyWhenThePreferenceSaysSo)
{
    PatcherComponent *c = open({box("far", 3000, 3000)});
    PatcherViewport *v = c->getViewport();
    object_attr_setlong(view, sym("enablevscroll"), 1);
    c->doUpdateBounds();
    const t_atom_long was = preferences_getlong("arrowkeysscrollpatcher");
    preferences_setlong("arrowkeysscrollpatcher", 0);
    EXPECT_FALSE(v->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    preferences_setlong("arrowkeysscrollpatcher", 1);
    EXPECT_TRUE(v->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    preferences_setlong("arrowkeysscrollpatcher", was);
}

TEST_F(Canvas, FreeingACordBeingMadeForgetsItAndListenersHearOfIt)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 10, 60)}, {cord("a", "b")});
    struct Listener : PatcherComponentListener {
        int *freed;
        explicit Listener(int *f) : freed(f) {}
        void freeingLine(PatcherComponent *, juce::Component *component) override
        {
            if (component)
                ++*freed;
        }
    };
    int freed = 0;
    c->addListener(std::make_unique<Listener>(&freed));
    t_object *line = jpatcher_get_firstline(patcher);
    ASSERT_TRUE(line);
    c->pendingLines = {line, line};
    c->selectedLines.addToSelection(c->lineComponentFromLine(line));
    script("disconnect a 0 b 0");
    EXPECT_TRUE(c->pendingLines.empty());
    EXPECT_EQ(c->numLineComponents(), 0u);
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(c->lineComponentFromLine(line), nullptr);
}

TEST_F(Canvas, FreeingAPressedBoxEndsThePress)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 60, 10)});
    BoxComponent *a = c->boxComponentFromBox(named("a"));
    c->pressedComponent = a;
    c->pressInProgress = true;
    c->currentBoxes = {a, c->boxComponentFromBox(named("b"))};
    c->boundsUpdateSuspended = true;
    c->selectedBoxes.addToSelection(a);
    c->nearComponent = a;
    script("delete a");
    EXPECT_EQ(c->pressedComponent.getComponent(), nullptr);
    EXPECT_FALSE(c->pressInProgress);
    EXPECT_FALSE(c->boundsUpdateSuspended);
    EXPECT_TRUE(c->currentBoxes.empty());
    EXPECT_EQ(c->nearComponent, nullptr);
    EXPECT_EQ(c->selectedBoxes.getNumSelected(), 0);
}

TEST_F(Canvas, ConsoleBadgeStateAndCommandUpdates)
{
    open({});
    auto tell = [&](long d) {
        object_method(view, sym("notify"), sym("kivwindow"), sym("kivwindow_updated"), nullptr,
                      reinterpret_cast<void *>(intptr_t(d)));
    };
    struct Step {
        long data;
        char state;   // bit 0 new, bit 1 error
        long updates; // commandupdater sets this step
    } steps[] = {{1, 1, 1}, {1, 1, 0}, {-1, 3, 1}, {1, 3, 0}, {0, 0, 1}, {0, 0, 0}, {-1, 3, 1}};
    for (const Step &s : steps) {
        const long before = patcherview_commandupdates(view);
        tell(s.data);
        EXPECT_EQ(patcherview_consolestate(view), s.state) << s.data;
        EXPECT_EQ(patcherview_commandupdates(view) - before, s.updates) << s.data;
    }
    // The end of a transaction refreshes the commands too.
    const long before = patcherview_commandupdates(view);
    object_method(view, sym("notify"), sym("x"), sym("endtransaction"), patcher, nullptr);
    EXPECT_EQ(patcherview_commandupdates(view) - before, 1);
}

TEST_F(Canvas, MouseListenersComeAndGoByTheirObject)
{
    PatcherComponent *c = open({});
    t_recorder *one = new_recorder(nullptr);
    t_recorder *other = new_recorder(nullptr);
    auto add = [&](t_recorder *r) {
        return long(reinterpret_cast<intptr_t>(object_method(view, sym("addmouselistener"), &r->ob)));
    };
    auto remove = [&](t_recorder *r) {
        return long(reinterpret_cast<intptr_t>(object_method(view, sym("removemouselistener"), &r->ob)));
    };
    EXPECT_EQ(remove(one), -1); // no list yet
    EXPECT_EQ(add(one), 0);
    EXPECT_EQ(add(one), 0);
    EXPECT_EQ(add(other), 0);
    EXPECT_EQ(remove(one), 0); // both of its listeners
    EXPECT_EQ(remove(one), -1);
    EXPECT_EQ(remove(other), 0);
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(view, sym("addmouselistener"), nullptr))), -1);
    (void)c;
    EXPECT_EQ(add(other), 0); // released with the view
    object_free(&one->ob);
    object_free(patcher);
    patcher = nullptr;
    object_free(&other->ob);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
