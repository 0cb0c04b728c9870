// Autoconnection of a new box to the selected box or cord, and collision
// avoidance, each inside the creation's one undo step.
#include "../edits_fixture.h"
#include "model/editing/autoconnect.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"

namespace
{
using namespace editstest;

class Autoconnect : public EditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        EditsFixture::SetUpTestSuite();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }
    void SetUp() override
    {
        EditsFixture::SetUp();
        if (!m_patcher->controller) {
            m_patcher->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(p()));
            m_own = true;
        }
        c = reinterpret_cast<t_jpatchercontroller *>(m_patcher->controller);
        jpatchercontroller_setclock([] {
            static double t = 0;
            return t += 1000;
        });
    }
    void TearDown() override
    {
        c->savedboxcount = c->savedlinecount = 0;
        c->savedboxes = c->savedlines = nullptr;
        jpatchercontroller_setclock(nullptr);
        if (m_own) {
            object_free(m_patcher->controller);
            m_patcher->controller = nullptr;
        }
        EditsFixture::TearDown();
    }
    t_object *make(const char *id, int x, int y)
    {
        t_atom e;
        atom_setobj(&e, dictionary_fromjson(boxjson(id, x, y).c_str()));
        jpatchercontroller_newobjects(c, JPC_NEW_AUTOCONNECT | JPC_NEW_AVOIDCOLLISIONS, 1, &e);
        object_free(atom_getobj(&e));
        return box(id);
    }
    t_rect rect(const char *id)
    {
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(box(id), &r);
        return r;
    }
    t_jpatchercontroller *c = nullptr;
    bool m_own = false;
    t_atom sel;
};

TEST_F(Autoconnect, ANewBoxConnectsToTheSelectedBoxUpperToLower)
{
    paste(patcherjson({boxjson("S", 100, 100)}, {}));
    atom_setobj(&sel, box("S"));
    c->savedboxcount = 1;
    c->savedboxes = &sel;
    // newobjects saves the view's selection itself; headless the saved
    // selection is what the test put there, kept by having no view.
    t_atom e;
    atom_setobj(&e, dictionary_fromjson(boxjson("N", 100, 200).c_str()));
    jpatchercontroller_begintransaction(c, "make");
    jpatcher_beginlognewobjects(p());
    modeltest::paste_json(p(), patcherjson({boxjson("N", 100, 200)}, {}));
    t_atom n;
    atom_setobj(&n, box("N"));
    jpatchercontroller_autoconnectnewobjects(c, 1, &n);
    jpatcher_endlognewobjects(p());
    jpatchercontroller_endtransaction(c);
    object_free(atom_getobj(&e));
    EXPECT_EQ(cords(), (std::vector<std::string>{"S:0>N:0"}));
    // A selection of two boxes connects nothing.
    c->savedboxcount = 2;
    jpatchercontroller_autoconnectnewobjects(c, 1, &n);
    EXPECT_EQ(cords().size(), 1u);
}

TEST_F(Autoconnect, ANewBoxIsSplicedIntoTheSelectedCord)
{
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 0, 200)}, {linejson("A", 1, "B", 1)}));
    // The selection the view had when the box was made.
    c->savedlines = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    atom_setobj(c->savedlines, jpatcher_get_firstline(p()));
    c->savedlinecount = 1;
    jpatchercontroller_begintransaction(c, "splice");
    jpatcher_beginlognewobjects(p());
    paste(patcherjson({boxjson("N", 300, 400)}, {}));
    jpatchercontroller_processnewobjects(c, nullptr, JPC_NEW_AUTOCONNECT);
    jpatcher_endlognewobjects(p());
    jpatchercontroller_endtransaction(c);
    jpatchercontroller_freesavedselections(c);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:1>N:0", "N:0>B:1"}));
    // Spaced evenly between the two: tops 0 and 200, heights 20.
    EXPECT_DOUBLE_EQ(rect("N").y, 100);
    // One undo: the box and its cords go, the old cord comes back.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box("N"), nullptr);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:1>B:1"}));
}

TEST_F(Autoconnect, NewBoxesSlideRightPastARowOrStay)
{
    // A row of touching boxes from x 100 to 260.
    paste(patcherjson({boxjson("R1", 100, 100), boxjson("R2", 140, 100), boxjson("R3", 180, 100),
                       boxjson("R4", 220, 100), boxjson("N", 110, 105)},
                      {}));
    t_atom n;
    atom_setobj(&n, box("N"));
    EXPECT_EQ(jpatchercontroller_movetoavoidcollision(c, 1, &n, nullptr), 0);
    // Clear of the row by the 3 units of margin.
    EXPECT_DOUBLE_EQ(rect("N").x, 110 + (260 - 107));

    // A row wider than 500: the box stays.
    std::vector<std::string> wide;
    for (int i = 0; i < 15; i++)
        wide.push_back(boxjson(("W" + std::to_string(i)).c_str(), 1000 + 40 * i, 500));
    wide.push_back(boxjson("M", 1005, 505));
    paste(patcherjson(wide, {}));
    atom_setobj(&n, box("M"));
    jpatchercontroller_movetoavoidcollision(c, 1, &n, nullptr);
    EXPECT_DOUBLE_EQ(rect("M").x, 1005);
}

} // namespace
