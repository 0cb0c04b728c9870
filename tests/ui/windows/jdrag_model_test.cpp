// The patcher model's drop-to-create over the windows layer's drag
// description: the rows a real drag is offered, and the boxes its drop
// makes 25 pixels apart, through the start-up's adapter between the two.
#define OBJBOX_HAVE_EDITING
#include "support/drag_source.h"
#include "tests/model/objbox_fixture.h"

#include "kiv_jdrag.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/jpatcher_drop.h"
#include "ui/windows/helpers_startup.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A dragged file: its path and its drag role.
using Source = kivtest::t_drag_source;
constexpr auto new_source = &kivtest::new_drag_source;

// The text is rebuilt from the box's atoms. atom_gettext starts from size 0 and a null pointer and
// hands back a string of its own, which is copied and then freed. A box without atoms gives an
// empty string.
std::string text_of(t_object *box)
{
    t_atombuf *b = reinterpret_cast<t_jbox *>(box)->boxtext;
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (b && b->count && atom_gettext(static_cast<long>(b->count), b->atoms, &size, &text, 0) == 0 && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

class DragOverPatcher : public objbox::PatcherFixture
{
  protected:
    // The class must exist before SetUp calls jdrag_new. The adapter is installed for the whole
    // suite and removed at its end, so it does not reach later suites.
    static void SetUpTestSuite()
    {
        jdrag_initclass();
        jdrag_services_set(kiv::patcherDragServices());
    }
    static void TearDownTestSuite() { jdrag_services_set(nullptr); }

    void SetUp() override
    {
        PatcherFixture::SetUp();
        jpatcher_set_locked(patcher_, 0);
        // jdrag_new hands out the one shared description, emptied, so each test starts without
        // items or actions.
        drag = jdrag_new();
    }
    void TearDown() override
    {
        for (Source *s : sources)
            object_free(s);
        PatcherFixture::TearDown();
    }

    void add(const char *name, const char *role)
    {
        // The drag is given the address of the object inside the Source, so the fixture keeps the
        // Source until TearDown.
        sources.push_back(new_source(name, role));
        jdrag_addsource(drag, &sources.back()->ob, 0);
    }
    t_object *d() { return reinterpret_cast<t_object *>(drag); }

    std::vector<t_object *> boxes()
    {
        std::vector<t_object *> out;
        for (t_object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b))
            out.push_back(b);
        // Each dropped box lies further right than the one before, so sorting by left edge gives
        // the drop order, whatever order the patcher lists its boxes in.
        std::sort(out.begin(), out.end(), [](t_object *a, t_object *b) {
            t_rect ra, rb;
            jbox_get_patching_rect(a, &ra);
            jbox_get_patching_rect(b, &rb);
            return ra.x < rb.x;
        });
        return out;
    }

    t_jdrag *drag = nullptr;
    std::vector<Source *> sources;
};

TEST_F(DragOverPatcher, TwoTextFilesAreOfferedTheirRowsAndDropAsTwoBoxes)
{
    add("/tmp/notes.txt", "textfile");
    add("/tmp/more notes.txt", "textfile");
    // This call fills the action list, so it has to come before the counts, the labels and the
    // drop. Both labels name only the first file, though two are dragged.
    ASSERT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    ASSERT_EQ(jdrag_actioncount(drag), 2);
    EXPECT_STREQ(jdrag_getactionlabel(drag, 0), "Create a text object that loads /tmp/notes.txt");
    EXPECT_STREQ(jdrag_getactionlabel(drag, 1), "Create a message box with 'read /tmp/notes.txt'");

    // The drop runs the first row for both files: the boxes land at (100, 50) and (125, 75).
    t_pt where = {100, 50};
    jpatcher_dragdrop(patcher_, d(), nullptr, &where);
    const std::vector<t_object *> made = boxes();
    ASSERT_EQ(made.size(), 2u);
    for (size_t i = 0; i < made.size(); i++) {
        t_rect r;
        ASSERT_EQ(jbox_get_patching_rect(made[i], &r), 0);
        EXPECT_DOUBLE_EQ(r.x, 100 + 25.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(r.y, 50 + 25.0 * static_cast<double>(i));
    }
    EXPECT_EQ(text_of(made[0]), "text /tmp/notes.txt");
    // The path with a space is quoted, which keeps it a single argument.
    EXPECT_EQ(text_of(made[1]), "text \"/tmp/more notes.txt\"");
}

TEST_F(DragOverPatcher, AMixedDragOrALockedPatcherIsOfferedNothing)
{
    add("/tmp/notes.txt", "textfile");
    add("/tmp/loop.wav", "audiofile");
    // Every item must have the role the table is chosen by.
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    EXPECT_EQ(jdrag_actioncount(drag), 0);

    // Starting again drops the text file from the items; otherwise the mixed roles would still
    // refuse the drag and hide the effect of the lock.
    drag = jdrag_new();
    add("/tmp/loop.wav", "audiofile");
    jpatcher_set_locked(patcher_, 1);
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    EXPECT_EQ(jdrag_actioncount(drag), 0);
    // The same drag is accepted once the patcher is unlocked, so the refusal above came from the
    // lock alone.
    jpatcher_set_locked(patcher_, 0);
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    EXPECT_EQ(jdrag_actioncount(drag), 4);
}

} // namespace
