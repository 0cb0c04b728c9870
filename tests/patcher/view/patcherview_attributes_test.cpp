// The view's delegate attributes and small messages without a display: what
// a font change or an edit reads (editbox, fonttarget), a key delegate or
// caption owner that goes before the view is forgotten, temporary windows
// shown and hidden with "processactive", the mixer's patcher owner.
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jpatcher_api.h"

#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Takes function pointers, not closures, hence the unary + before the lambdas passed to it: it
// turns a captureless lambda into a plain function pointer.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A window-like object that counts "vis" and "invis".
struct Temp {
    t_object ob;
    // How often each message arrived, so that a window shown twice can be told from one shown
    // once.
    long vis, invis;
};

t_kivclass *temp_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("viewtesttemp", nullptr, nullptr, sizeof(Temp), nullptr, 0, 0);
        class_addmethod(k, as_method(+[](Temp *x, t_object *) { x->vis++; }), "vis", A_CANT, 0);
        class_addmethod(k, as_method(+[](Temp *x, t_object *) { x->invis++; }), "invis", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// The class has no constructor, so the counters are zeroed here. The caller owns the object and
// frees it.
Temp *new_temp()
{
    auto *t = static_cast<Temp *>(object_alloc(temp_class()));
    t->vis = t->invis = 0;
    return t;
}

// A box that keeps the numbers it is sent.
struct Recorder {
    t_object ob;
    std::vector<long> *got;
};
// One log for all recorders. The patcher makes the box from its text, so the test has no pointer
// to it and reads the numbers here.
std::vector<long> g_recorded;

// Must run before a document with an "activerec" box is loaded. The class goes into the "box" name
// space, where the constructor looks for it, and the static makes the registration happen once.
void recorder_classes()
{
    static bool done = [] {
        t_kivclass *k = class_new("activerec", as_method(+[](t_symbol *, long, t_atom *) -> void * {
                                      // Looked up when the first box is made, by which time the
                                      // class is registered, and kept for later boxes.
                                      static t_kivclass *self =
                                          class_findbyname(gensym("box"), gensym("activerec"));
                                      return object_alloc(self);
                                  }),
                                  nullptr, sizeof(Recorder), nullptr, A_GIMME, 0);
        class_addmethod(k, as_method(+[](Recorder *, t_atom_long n) { g_recorded.push_back(long(n)); }),
                        "int", A_LONG, 0);
        class_register(gensym("box"), k);
        return true;
    }();
    (void)done;
}

class ViewAttributes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string text =
            R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 400, 300 ], "boxes" : [
            { "box" : { "kivclass" : "newobj", "text" : "t b", "id" : "obj-1", "patching_rect" : [ 20, 20, 40, 22 ],
              "numinlets" : 1, "numoutlets" : 1 } } ], "lines" : [ ] } })";
        patcher = jpatcher_load_frombuffer("attrs.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        // Nothing here frees the view separately: it goes when TearDown frees the patcher.
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        // Selecting and editing boxes needs an unlocked view.
        object_attr_setlong(view, sym("locked"), 0);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }
    // Reads an attribute of the view as a list of objects; an attribute without a value gives an
    // empty list. The pointers are borrowed and stay valid just as long as the objects do.
    std::vector<t_object *> objects(const char *attr)
    {
        long n = 0;
        // Starting from null makes the attribute call allocate the atoms, so this function has to
        // release them after copying the pointers out.
        t_atom *av = nullptr;
        std::vector<t_object *> out;
        object_attr_getvalueof(view, sym(attr), &n, &av);
        for (long i = 0; i < n; i++)
            out.push_back(static_cast<t_object *>(atom_getobj(av + i)));
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    t_object *patcher = nullptr, *view = nullptr;
};

TEST_F(ViewAttributes, TheEditedBoxAndTheFontTarget)
{
    t_object *box = jpatcher_getboxfromid(patcher, sym("obj-1"));
    using Objects = std::vector<t_object *>;
    EXPECT_EQ(objects("editbox"), Objects{});
    EXPECT_EQ(objects("fonttarget"), Objects{patcher}) << "nothing selected: the patcher";
    t_atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, sym("selectedboxes"), 1, &a);
    EXPECT_EQ(objects("fonttarget"), Objects{box});
    // The selection is cleared first, so that the box being the font target afterwards is due to
    // the edit and not to the selection.
    object_attr_setvalueof(view, sym("selectedboxes"), 0, nullptr);
    patcherview_get_canvas(view)->beginEditBox(box, nullptr);
    EXPECT_EQ(objects("editbox"), Objects{box});
    EXPECT_EQ(objects("fonttarget"), Objects{box});
    patcherview_get_canvas(view)->endEditBox();
    // A refused set returns an error code other than 0.
    EXPECT_NE(object_attr_setobj(view, sym("editbox"), box), 0) << "read-only";
}

TEST_F(ViewAttributes, ADelegateThatGoesFirstIsForgotten)
{
    for (const char *attr : {"keydelegate", "captionowner"}) {
        SCOPED_TRACE(attr);
        Temp *t = new_temp();
        object_attr_setobj(view, sym(attr), &t->ob);
        EXPECT_EQ(object_attr_getobj(view, sym(attr)), &t->ob);
        // Freed while the view still refers to it. The attribute has to read null afterwards,
        // since the old pointer would lead to freed memory.
        object_free(t);
        EXPECT_EQ(object_attr_getobj(view, sym(attr)), nullptr);
    }
    object_attr_setlong(view, sym("drawer_cantresize"), 1);
    EXPECT_EQ(object_attr_getlong(view, sym("drawer_cantresize")), 1);
}

TEST_F(ViewAttributes, TemporaryWindowsFollowTheViewsActivation)
{
    // object_method returns a pointer-sized value, so the number in it is taken out by way of
    // intptr_t.
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(view, sym("processactive"), 1L))), 0)
        << "none to show";
    Temp *a = new_temp(), *b = new_temp();
    object_method(view, sym("addtempwindow"), &a->ob);
    object_method(view, sym("addtempwindow"), &b->ob);
    // The second entry for the first window must not count. Activation then shows both windows
    // once; with the other one removed, deactivation hides the first alone, so the counts end at 1
    // and 1 against 1 and 0.
    object_method(view, sym("addtempwindow"), &a->ob);
    object_method(view, sym("processactive"), 1L);
    object_method(view, sym("removetempwindow"), &b->ob);
    object_method(view, sym("processactive"), 0L);
    EXPECT_EQ(a->vis, 1) << "added twice, shown once";
    EXPECT_EQ(a->invis, 1);
    EXPECT_EQ(b->vis, 1);
    EXPECT_EQ(b->invis, 0) << "removed before";
    object_free(a);
    object_free(b);
}

// "setactivetab" of thispatcher ends in the view's "showtab": a view on no
// tab of its window says so.
TEST_F(ViewAttributes, AViewOnNoTabCannotBeShownAsOne)
{
    // Confirms that the view's class answers "showtab" as a message, apart from the direct
    // function calls below. A null view gets the same -1 as a view on no tab.
    ASSERT_TRUE(zgetfn(view, sym("showtab")));
    EXPECT_EQ(patcherview_showtab(view), -1);
    EXPECT_EQ(patcherview_showtab(nullptr), -1);
}

TEST_F(ViewAttributes, TheMixersPatcherOwnerIsTheTopPatchers)
{
    // Null as long as the patcher stores no owner.
    EXPECT_EQ(patcherview_getmixerpatcherowner(view), nullptr);
    Temp *owner = new_temp();
    // The owner is kept with the patcher under this symbol, and the view finds it there. The
    // message hands it back through a pointer.
    object_obex_store(patcher, sym("##mixerpatcherowner##"), &owner->ob);
    t_object *answer = nullptr;
    object_method(view, sym("getmixerpatcherowner"), &answer);
    EXPECT_EQ(answer, &owner->ob);
    // The entry is cleared before the owner is freed, because the patcher lives on until TearDown
    // and would otherwise hold a pointer to a freed object.
    object_obex_store(patcher, sym("##mixerpatcherowner##"), nullptr);
    object_free(owner);
}

// The patcher's "active" boxes hear the window come forward and go back.
TEST(ViewActivation, ThePatchersActiveBoxesHearTheWindowsState)
{
    // Before loading, or the text "activerec" would name no class.
    recorder_classes();
    g_recorded.clear();
    // The cord runs from the outlet of "active" to the recorder, so what "active" puts out ends up
    // in g_recorded.
    const std::string text =
        R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 400, 300 ], "boxes" : [
        { "box" : { "kivclass" : "newobj", "text" : "active", "id" : "obj-1", "patching_rect" : [ 20, 20, 40, 22 ],
          "numinlets" : 1, "numoutlets" : 1 } },
        { "box" : { "kivclass" : "newobj", "text" : "activerec", "id" : "obj-2", "patching_rect" : [ 20, 80, 40, 22 ],
          "numinlets" : 1, "numoutlets" : 0 } } ],
        "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    t_object *patcher =
        jpatcher_load_frombuffer("active.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    // Cleared again because making the view may itself have activated it; from here on the log
    // holds just the three messages below.
    g_recorded.clear();
    object_method(view, sym("activate"), 1L);
    // A repeat of the state the view is already in, which must add nothing: 1, 1, 0 is recorded as
    // 1, 0.
    object_method(view, sym("activate"), 1L);
    object_method(view, sym("activate"), 0L);
    EXPECT_EQ(g_recorded, (std::vector<long>{1, 0})) << "each change once";
    object_free(patcher);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
