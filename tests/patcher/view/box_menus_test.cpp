// The action menu and the inlet menu of a box, built without showing them:
// the lines of the interface definition, the entries the view enumerates
// (nested submenus, disabled and checked entries), the four atoms a choice
// sends and to whom, and where the round button's spot lies on a box.
#include "support/object_boxes.h"
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PostCircularMenu.h"
#include "patcher/view/PostCircularMenuBuilder.h"
#include "patcher/view/box_contextmenu.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jpopupmenu.h"

#include "kiv_atomarray.h"
#include "kiv_jmenu.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_obex.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

// What the enumerating test command answers, and what choices reached.
std::vector<std::string> g_entries;
struct Choice {
    t_symbol *message = nullptr;
    long argc = 0;
    long index = -1;
    std::string text;
    t_object *box = nullptr;
    std::vector<std::string> data;
};
std::vector<Choice> g_choices;

void record_choice(t_symbol *s, long argc, t_atom *argv)
{
    Choice c;
    c.message = s;
    c.argc = argc;
    if (argc > 0)
        c.index = long(atom_getlong(argv));
    if (argc > 1)
        c.text = atom_getsym(argv + 1)->name;
    if (argc > 2)
        c.box = static_cast<t_object *>(atom_getobj(argv + 2));
    if (argc > 3) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(argv + 3)), &ac, &av);
        for (long i = 0; i < ac; i++)
            c.data.push_back(atom_getsym(av + i)->name);
    }
    g_choices.push_back(c);
}

void m_testlist(t_object *, t_symbol *, t_object *, long *count, char ***texts, t_jsurface ***images,
                char ***shortcuts, t_atomarray **data, long *keep)
{
    *count = long(g_entries.size());
    *texts = static_cast<char **>(sysmem_newptrclear(long(sizeof(char *) * (g_entries.size() + 1))));
    std::vector<t_atom> atoms(g_entries.size());
    for (size_t i = 0; i < g_entries.size(); i++) {
        (*texts)[i] = static_cast<char *>(sysmem_newptr(long(g_entries[i].size() + 1)));
        std::strcpy((*texts)[i], g_entries[i].c_str());
        atom_setsym(&atoms[i], sym(("data-" + std::to_string(i)).c_str()));
    }
    *images = nullptr;
    *shortcuts = nullptr;
    *keep = 0;
    *data = atomarray_new(long(atoms.size()), atoms.data());
}

void m_testchoice(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    record_choice(s, argc, argv);
}

// The global receiver of the suite, for commands whose target is "kiv".
struct t_receiver {
    t_object ob;
};

void receiver_anything(t_receiver *, t_symbol *s, long argc, t_atom *argv)
{
    record_choice(s, argc, argv);
}

const char *k_definition = R"({ "interface": {
  "commands": [
    { "name": "menutest_plain", "label": "Plain" },
    { "name": "menutest_header", "label": "A Header", "flags": 2 },
    { "name": "menutest_list", "label": "Entries", "enummsg": "menutest_enum" },
    { "name": "menutest_nested", "label": "Nested", "enummsg": "menutest_enum", "flags": 8 },
    { "name": "menutest_global", "label": "Global", "target": "kiv", "message": "menutest_globalmsg" },
    { "name": "menutest_inlet", "label": "Inlet Entries", "enummsg": "menutest_enum" }
  ],
  "menus": [
    { "name": "modifymenu", "label": "Box", "items": [ "menutest_header", "menutest_plain", "-",
      "menutest_global", "menutest_list", "menutest_nested" ] },
    { "name": "boxinletmenu", "label": "Inlet", "items": [ "menutest_inlet" ] }
  ]
} })";

// The texts, disabled and checked states of a toolkit menu, submenus as
// "name>" followed by their lines and "<".
std::vector<std::string> lines_of(const juce::PopupMenu &menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto &item = it.getItem();
        if (item.isSeparator) {
            out.push_back("-");
        } else if (item.subMenu) {
            out.push_back(item.text.toStdString() + ">");
            for (const std::string &s : lines_of(*item.subMenu))
                out.push_back("  " + s);
            out.push_back("<");
        } else {
            std::string s = item.isSectionHeader ? "#" : "";
            s += item.text.toStdString();
            if (!item.isEnabled)
                s += " (off)";
            if (item.isTicked)
                s += " (ticked)";
            out.push_back(s);
        }
    }
    return out;
}

// The id of the item with that text, searched in submenus as well.
int id_of(const juce::PopupMenu &menu, const std::string &text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text && !it.getItem().isSectionHeader)
            return it.getItem().itemID;
    return 0;
}

class BoxMenus : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(jmenu_interface_fromtext(k_definition, "menutest.json"), 0);
        t_kivclass *viewclass = class_findbyname(sym("nobox"), sym("patcherview"));
        ASSERT_TRUE(viewclass);
        class_addmethod(viewclass, as_method(m_testlist), "menutest_enum", A_CANT, 0);
        for (const char *m : {"menutest_plain", "menutest_list", "menutest_nested", "menutest_inlet"})
            class_addmethod(viewclass, as_method(m_testchoice), m, A_GIMME, 0);
        static t_kivclass *rc = [] {
            t_kivclass *k = class_new("menutest_receiver", nullptr, nullptr, long(sizeof(t_receiver)), nullptr, 0);
            class_addmethod(k, as_method(receiver_anything), "anything", A_GIMME, 0);
            class_register(sym("nobox"), k);
            return k;
        }();
        s_kiv = sym("kiv")->thing;
        sym("kiv")->thing = static_cast<t_object *>(object_alloc(rc));
    }

    static void TearDownTestSuite()
    {
        object_free(sym("kiv")->thing);
        sym("kiv")->thing = s_kiv;
    }

    void SetUp() override
    {
        g_entries.clear();
        g_choices.clear();
        const char *text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
            "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"id\" : \"obj-1\", "
            "\"patching_rect\" : [ 40, 40, 40, 20 ], \"numinlets\" : 1, \"numoutlets\" : 1 } } ], "
            "\"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("boxmenus.kivpat", 0, text, long(std::strlen(text)), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        box = jpatcher_get_firstobject(patcher);
    }

    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }

    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    static t_object *s_kiv;
};

t_object *BoxMenus::s_kiv = nullptr;

} // namespace

TEST_F(BoxMenus, TheActionMenuHoldsTheDefinitionsLinesAndTheEntriesTheViewEnumerates)
{
    g_entries = {"first", "(off one", "!ticked one", "-", "##pushsubmenu##", "inner", "##popsubmenu##",
                 "##pushsubmenu##", "##popsubmenu##"};
    PostCircularMenu::Builder menu(box, view);
    ASSERT_GT(menu.buildaction(), 0);
    const juce::PopupMenu shown = jpopupmenu_getjucemenu(menu.popup);
    // The header names the box's class; an enumeration's "(" and "!" mark
    // entries off and ticked without showing; a pushed submenu titled by the
    // data array holds its entries, and one with nothing in it is left out.
    const std::vector<std::string> entries = {"first", "off one (off)", "ticked one (ticked)", "-",
                                              "data-4>", "  #data-4", "  inner", "<"};
    std::vector<std::string> expected = {"#trigger", "#A Header", "Plain", "-", "Global"};
    expected.insert(expected.end(), entries.begin(), entries.end());
    // The flag-8 command puts its entries in a submenu under its label.
    expected.push_back("Nested>");
    for (const std::string &e : entries)
        expected.push_back("  " + e);
    expected.push_back("<");
    EXPECT_EQ(lines_of(shown), expected);
}

TEST_F(BoxMenus, AChoiceSendsItsFourAtomsToTheViewOrTheGlobalReceiver)
{
    g_entries = {"alpha", "beta"};
    PostCircularMenu::Builder menu(box, view);
    ASSERT_GT(menu.buildaction(), 0);
    const juce::PopupMenu shown = jpopupmenu_getjucemenu(menu.popup);

    const int beta = id_of(shown, "beta");
    ASSERT_NE(beta, 0);
    EXPECT_TRUE(beta & PostCircularMenu::k_enumbit);
    EXPECT_TRUE(menu.act(beta));
    ASSERT_EQ(g_choices.size(), 1u);
    EXPECT_EQ(g_choices[0].message, sym("menutest_list"));
    EXPECT_EQ(g_choices[0].argc, 4);
    EXPECT_EQ(g_choices[0].index, 1);
    EXPECT_EQ(g_choices[0].text, "beta");
    EXPECT_EQ(g_choices[0].box, box);
    EXPECT_EQ(g_choices[0].data, (std::vector<std::string>{"data-0", "data-1"}));

    // A command whose target is "kiv" reaches the global receiver, with the
    // item index 0, no text and no data for a plain line.
    EXPECT_TRUE(menu.act(id_of(shown, "Global")));
    ASSERT_EQ(g_choices.size(), 2u);
    EXPECT_EQ(g_choices[1].message, sym("menutest_globalmsg"));
    EXPECT_EQ(g_choices[1].argc, 3);
    EXPECT_EQ(g_choices[1].index, 0);
    EXPECT_EQ(g_choices[1].text, "");
    EXPECT_EQ(g_choices[1].box, box);

    // An id that names no line does nothing.
    EXPECT_FALSE(menu.act(0x7fff << 16));
    EXPECT_EQ(g_choices.size(), 2u);
}

TEST_F(BoxMenus, TheInletMenuHeadsEachLineAndNumbersItFrom500)
{
    g_entries = {"bang", "set"};
    PostCircularMenu::Builder menu(box, view);
    ASSERT_GT(menu.buildinlet(), 0);
    const juce::PopupMenu shown = jpopupmenu_getjucemenu(menu.popup);
    EXPECT_EQ(lines_of(shown), (std::vector<std::string>{"#Inlet Entries", "bang", "set"}));
    const int set = id_of(shown, "set");
    EXPECT_EQ((set >> 16) & ~0x4000, PostCircularMenu::k_inletfirstline);
    EXPECT_TRUE(menu.act(set));
    ASSERT_EQ(g_choices.size(), 1u);
    EXPECT_EQ(g_choices[0].message, sym("menutest_inlet"));
    EXPECT_EQ(g_choices[0].text, "set");

    // Nothing to choose: the menu is not shown.
    g_entries.clear();
    PostCircularMenu::Builder empty(box, view);
    EXPECT_EQ(empty.buildinlet(), 0);
}

TEST_F(BoxMenus, TheViewListsABoxsMessagesAndAChosenOneReachesTheObject)
{
    long count = 0, keep = 1;
    char **texts = nullptr, **shortcuts = nullptr;
    t_jsurface **images = nullptr;
    t_atomarray *data = nullptr;
    object_method(view, sym("listboxmessages"), sym("boxmessages"), box, &count, &texts, &images, &shortcuts, &data,
                  &keep);
    std::vector<std::string> names;
    for (long i = 0; i < count; i++) {
        names.emplace_back(texts[i]);
        sysmem_freeptr(texts[i]);
    }
    if (texts)
        sysmem_freeptr(texts);
    EXPECT_EQ(keep, 0);
    ASSERT_TRUE(data);
    EXPECT_EQ(atomarray_getsize(data), count);
    // A trigger answers "bang"; nothing only code may call is offered.
    EXPECT_NE(std::find(names.begin(), names.end(), "bang"), names.end());
    for (const std::string &n : names) {
        EXPECT_NE(n, "anything");
        EXPECT_NE(n[0], '_');
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    object_free(data);
}

TEST_F(BoxMenus, TheButtonsSpotIsTheBoxsLeftEdgeAwayFromItsEnds)
{
    PatcherComponent *canvas = patcherview_get_canvas(view);
    canvas->setSize(400, 300);
    BoxComponent *b = canvas->boxComponentFromBox(box);
    ASSERT_TRUE(b);
    // In the component's pixels (the view at 100%, the box 20 high): the box
    // starts a margin in.
    const float m = float(b->getMarginForScreen());
    auto over = [&](float u, float v) {
        const juce::Point<float> at(m + u, m + v);
        const auto now = juce::Time::getCurrentTime();
        juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                           juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, b, b, now, at, now, 1, false);
        return PostCircularMenu::isPointOverButton(b, e);
    };
    struct Case {
        float u, v;
        bool over;
    } cases[] = {{3, 10, true}, {0, 10, true}, {6, 10, true}, {7, 10, false}, {-1, 10, false},
                 {3, 0, false}, {3, 19.5f, false}};
    for (const Case &c : cases)
        EXPECT_EQ(over(c.u, c.v), c.over) << c.u << ", " << c.v;

    // A box lower than 8 has no spot at all.
    t_rect r{40, 40, 40, 7};
    jbox_set_patching_rect(box, &r);
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(over(3, 3));
}

// ---------------------------------------------------------------- the context menu

namespace
{

// What the trigger class offers in the suite: object-specific items and
// locked items, and what the choices reached.
std::vector<long> g_chosen;
std::vector<std::string> g_ownpart;

void m_enumerate(t_object *, long *count, t_symbol ***items)
{
    static const char *const texts[] = {"Make a Thing", "-", "!Ticked Thing", "(Off Thing"};
    *count = 4;
    *items = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * 4)));
    for (long i = 0; i < 4; i++)
        (*items)[i] = sym(texts[i]);
}

void m_itemchosen(t_object *, long item)
{
    g_chosen.push_back(item);
}

void m_locked(t_object *, t_object *, long chosen, t_jbox_contextitems *items)
{
    if (chosen == 0) {
        jbox_contextitems_add(items, "Alpha", nullptr, 0);
        jbox_contextitems_add(items, "---", nullptr, 0);
        jbox_contextitems_add(items, "Beta", "B", 1);
        return;
    }
    g_chosen.push_back(chosen);
    g_ownpart.clear();
    for (long i = 0; i < items->count; i++)
        g_ownpart.emplace_back(items->text[i]->name);
}

// The view's entries for a command's enumeration, as texts, and the names
// its data array holds.
std::pair<std::vector<std::string>, std::vector<std::string>> listed(t_object *view, const char *enummsg,
                                                                     t_object *box)
{
    long count = 0, keep = 0;
    char **texts = nullptr, **shortcuts = nullptr;
    t_jsurface **images = nullptr;
    t_atomarray *data = nullptr;
    object_method(view, sym(enummsg), sym("transform_object"), box, &count, &texts, &images, &shortcuts, &data,
                  &keep);
    std::vector<std::string> shown, names;
    for (long i = 0; i < count; i++) {
        shown.emplace_back(texts[i]);
        sysmem_freeptr(texts[i]);
    }
    if (texts)
        sysmem_freeptr(texts);
    long ac = 0;
    t_atom *av = nullptr;
    if (data) {
        atomarray_getatoms(data, &ac, &av);
        for (long i = 0; i < ac; i++)
            names.emplace_back(atom_getsym(av + i)->name);
        object_free(data);
    }
    return {shown, names};
}

class BoxContextMenu : public BoxMenus
{
  protected:
    static void SetUpTestSuite()
    {
        BoxMenus::SetUpTestSuite();
        t_kivclass *trigger = class_findbyname(sym("box"), sym("trigger"));
        ASSERT_TRUE(trigger);
        class_addmethod(trigger, as_method(m_enumerate), "objectspecific_enumerate", A_CANT, 0);
        class_addmethod(trigger, as_method(m_itemchosen), "objectspecific_itemchosen", A_CANT, 0);
        class_addmethod(trigger, as_method(m_locked), "locked_contextmenu", A_CANT, 0);
    }
    void SetUp() override
    {
        BoxMenus::SetUp();
        g_chosen.clear();
        g_ownpart.clear();
    }
};

} // namespace

TEST_F(BoxContextMenu, TheClassItemsComeFirstThenTheActionMenuAndAChoiceReachesTheClass)
{
    PostCircularMenu::Builder menu(box, view);
    ASSERT_GT(menu.buildcontext(), 0);
    const juce::PopupMenu shown = jpopupmenu_getjucemenu(menu.popup);
    const std::vector<std::string> lines = lines_of(shown);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"#trigger", "Make a Thing", "-", "Ticked Thing (ticked)",
                                              "Off Thing (off)", "-"}));
    // The action menu's lines follow.
    EXPECT_EQ(lines[6], "#A Header");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Plain"), lines.end());

    // An item is chosen by its number in the class's list, counted from 1
    // with the separators.
    const int ticked = id_of(shown, "Ticked Thing");
    EXPECT_TRUE(ticked & PostCircularMenu::k_classbit);
    EXPECT_TRUE(menu.act(ticked));
    EXPECT_TRUE(menu.act(id_of(shown, "Make a Thing")));
    EXPECT_EQ(g_chosen, (std::vector<long>{3, 1}));
    EXPECT_TRUE(g_choices.empty()) << "no command of the view was sent";
}

// The patcher a bpatcher shows adds its two items; the box's class has none.
TEST_F(BoxContextMenu, ABoxHoldingAPatcherOffersThePatchersItems)
{
    const char *text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"bpatcher\", \"embed\" : 1, \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 40, 30, 160, 100 ], \"patcher\" : { \"fileversion\" : 1, "
        "\"rect\" : [ 0, 0, 160, 100 ], \"boxes\" : [ ], \"lines\" : [ ] } } } ], \"lines\" : [ ] } }";
    t_object *outer = jpatcher_load_frombuffer("holder.kivpat", 0, text, long(std::strlen(text)), 0, nullptr);
    ASSERT_TRUE(outer);
    jpatcher_flushnotifications(outer);
    t_object *outerview = jpatcher_vis_imp(outer, 1);
    ASSERT_TRUE(outerview);
    t_object *holder = jpatcher_get_firstobject(outer);
    {
        PostCircularMenu::Builder menu(holder, outerview);
        ASSERT_GT(menu.buildcontext(), 0);
        const std::vector<std::string> lines = lines_of(jpopupmenu_getjucemenu(menu.popup));
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1].rfind("New Patcher With Contents of", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("New View of", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "-");
        EXPECT_TRUE(id_of(jpopupmenu_getjucemenu(menu.popup), lines[2]) & PostCircularMenu::k_holderbit);
    }
    object_free(outer);
}

// In a locked view the class adds its items after the parameter's (none
// here) and hears a choice with its number among its own items.
TEST_F(BoxContextMenu, TheLockedMenuListsTheClassItemsAndGivesTheClassItsOwnPart)
{
    t_jbox_contextitems items{};
    long paramcount = -1;
    ASSERT_EQ(box_contextmenu_items(box, view, &items, &paramcount), 3);
    EXPECT_EQ(paramcount, 0);
    EXPECT_STREQ(items.text[2]->name, "Beta");
    EXPECT_STREQ(items.shortcut[2]->name, "B");
    EXPECT_EQ(items.checked[2], 1);
    EXPECT_EQ(items.shortcut[0], nullptr);
    box_contextmenu_choose(box, view, &items, paramcount, 3);
    EXPECT_EQ(g_chosen, (std::vector<long>{3}));
    EXPECT_EQ(g_ownpart, (std::vector<std::string>{"Alpha", "---", "Beta"}));
    // Ids outside the list reach nobody.
    for (long id : {0L, 4L, -1L})
        box_contextmenu_choose(box, view, &items, paramcount, id);
    EXPECT_EQ(g_chosen.size(), 1u);

    // A class without items: the box offers none and shows no menu.
    t_object *plus = kivtest::make_object_box(patcher, "+ 1", 40, 100);
    ASSERT_TRUE(plus);
    EXPECT_EQ(box_contextmenu_items(plus, view, &items, &paramcount), 0);
    EXPECT_EQ(jbox_boxcontextmenu(plus, view), 0);

    // The list holds at most 256 items.
    t_jbox_contextitems full{};
    for (int i = 0; i < JBOX_CONTEXTITEMS_MAX; i++)
        ASSERT_EQ(jbox_contextitems_add(&full, "x", nullptr, 0), 0);
    EXPECT_EQ(jbox_contextitems_add(&full, "one too many", nullptr, 0), -1);
    EXPECT_EQ(full.count, JBOX_CONTEXTITEMS_MAX);
}

// A subpatcher's object box offers its own class's transform and those of
// the patcher it holds; the one that needs an abstraction is off. Choosing
// one replaces the box in one undoable step.
TEST_F(BoxContextMenu, ATransformChosenReplacesTheBoxAndOneUndoBringsItBack)
{
    t_object *sub = kivtest::make_object_box(patcher, "p inner", 40, 100);
    ASSERT_TRUE(sub);
    const auto [shown, names] = listed(view, "listboxtransform", sub);
    EXPECT_EQ(shown, (std::vector<std::string>{"Changed Attributes to Arguments", "Patcher to Bpatcher",
                                               "(Abstraction to Embedded Subpatcher"}));
    EXPECT_EQ(names, (std::vector<std::string>{"transform_changedattrs", "transform_tobpatcher",
                                               "transform_tosubpatcher"}));
    // A trigger has only the object box's, off while none of its
    // attributes was changed.
    EXPECT_EQ(listed(view, "listboxtransform", box).first,
              (std::vector<std::string>{"(Changed Attributes to Arguments"}));

    auto choose = [&](t_object *b, long index) {
        t_atom av[4];
        t_atom names_atoms[3];
        for (int i = 0; i < 3; i++)
            atom_setsym(names_atoms + i, sym(names[size_t(i)].c_str()));
        t_atomarray *data = atomarray_new(3, names_atoms);
        PostCircularMenu::choiceatoms(index, sym(shown[size_t(index)].c_str()), b, reinterpret_cast<t_object *>(data),
                                      av);
        t_atom rv;
        object_method_typed(view, sym("transform_object"), 4, av, &rv);
        object_free(data);
    };
    // The box of the patcher that is not the trigger.
    auto other = [&] {
        t_object *found = nullptr;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (b != box)
                found = b;
        return found;
    };
    // The disabled one changes nothing.
    choose(sub, 2);
    EXPECT_EQ(other(), sub);

    choose(sub, 1);
    t_object *made = other();
    ASSERT_TRUE(made);
    EXPECT_EQ(object_classname(made), sym("bpatcher"));
    EXPECT_EQ(object_attr_getlong(made, sym("embed")), 1);
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 100);

    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_TRUE(c);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Patcher to Bpatcher");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    t_object *back = other();
    ASSERT_TRUE(back);
    EXPECT_EQ(object_classname(back), sym("newobj"));
    EXPECT_EQ(object_classname(jbox_get_object(back)), sym("jpatcher"));
}

// "insertobj": the class, then @-attributes, at the point; one undo takes
// the box away. Atoms that name no class make nothing.
TEST_F(BoxMenus, InsertobjMakesTheDescribedBoxAsOneUndoableStep)
{
    auto count = [&] {
        long n = 0;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    };
    t_atom av[4];
    atom_setlong(av, 5);
    EXPECT_EQ(patcherview_insertobj(view, 1, av, 10, 10), -1);
    EXPECT_EQ(patcherview_insertobj(view, 0, nullptr, 10, 10), -1);
    EXPECT_EQ(count(), 1);

    atom_setsym(av, sym("newobj"));
    atom_setsym(av + 1, sym("@text"));
    atom_setsym(av + 2, sym("receive"));
    atom_setsym(av + 3, sym("foo"));
    ASSERT_EQ(patcherview_insertobj(view, 4, av, 65, 85), 0);
    jpatcher_flushnotifications(patcher);
    ASSERT_EQ(count(), 2);
    t_object *made = nullptr;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (b != box)
            made = b;
    ASSERT_TRUE(made);
    EXPECT_EQ(object_classname(jbox_get_object(made)), sym("receive"));
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    EXPECT_EQ(r.x, 65);
    EXPECT_EQ(r.y, 85);
    EXPECT_GT(r.width, 40) << "as wide as its text";
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(count(), 1);
}

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

// The view names the box its menu is for as a reference: the next box's
// menu leaves the first box alive, and a box's free takes the name back, so
// that no later menu reaches the freed box.
TEST_F(BoxMenus, TheViewsMenuTargetNeitherFreesNorOutlivesItsBox)
{
    t_object *second =
        newobject_sprintf(patcher, "@kivclass newobj @text \"t b\" @patching_rect 40 120 40 20");
    jpatcher_flushnotifications(patcher);
    ASSERT_TRUE(second);
    auto target = [&] {
        t_object *named = nullptr;
        object_obex_lookup(view, sym("menu"), &named);
        return named;
    };
    for (t_object *b : {box, second, box, second}) {
        PostCircularMenu::Builder menu(b, view);
        ASSERT_GT(menu.buildcontext(), 0);
        EXPECT_EQ(target(), b);
    }
    long count = 0;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        count++;
    EXPECT_EQ(count, 2) << "both boxes stay";
    EXPECT_FALSE(object_isnogood(box));
    jpatcher_deleteobj(patcher, second);
    jpatcher_flushnotifications(patcher);
    EXPECT_EQ(target(), nullptr) << "the freed box is named no more";
}
