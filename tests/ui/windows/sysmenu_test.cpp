// The exported entry points of the menus, the desktop surfaces and the old
// systems' calls, without a display: a native menu's items found by id and
// by index, inserted, renamed, checked, copied and deleted; a desktop
// surface keeping its rectangle; the host-device idle serving the queue; the
// calls no longer supported saying so.
#include "kernel/console/postqueue.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The buffer starts as "?", so a call that reports success without writing any text shows up as
// "?", apart from the "(none)" of a failed lookup.
std::string text_of(t_sysmenu *m, long id)
{
    char text[64] = "?";
    return sysmenu_gettext(m, id, text, sizeof text) == 0 ? text : "(none)";
}

// Ids in index order, so one comparison checks the order and the count together.
std::vector<long> ids(t_sysmenu *m)
{
    std::vector<long> out;
    for (long i = 0; i < sysmenu_itemcount(m); ++i)
        out.push_back(sysmenu_getid(m, i));
    return out;
}

TEST(SysMenu, ItemsAreFoundByIdAndByIndex)
{
    t_sysmenu *m = sysmenu_new();
    sysmenu_appenditem(m, 1, "One", 1);
    sysmenu_appendrawitem(m, 2, "Two (-", 1);
    sysmenu_insert(m, 0, 3, "Three", 0);
    // Index 0 has just put 3 in front of 1 and 2; 99 is far past those three items, so 4 lands
    // last.
    sysmenu_insert(m, 99, 4, "Four", 1);
    EXPECT_EQ(ids(m), (std::vector<long>{3, 1, 2, 4})) << "an index past the end appends";
    EXPECT_EQ(text_of(m, 2), "Two (-") << "a raw item's text as it stands";
    EXPECT_EQ(text_of(m, 9), "(none)");
    sysmenu_settext(m, 1, "Uno");
    sysmenu_setitem(m, 4, "Quattro", 0);
    EXPECT_EQ(text_of(m, 1), "Uno");
    EXPECT_EQ(text_of(m, 4), "Quattro");
    sysmenu_checkitem(m, 3, 1);
    EXPECT_EQ(sysmenu_getcheck(m, 3), 1);
    EXPECT_EQ(sysmenu_getcheck(m, 1), 0);
    // Takes an index where the calls above take an id: the item at index 0 had id 3 and answers to
    // 30 from here on.
    sysmenu_cmdid_set(m, 0, 30);
    EXPECT_EQ(sysmenu_getid(m, 0), 30);
    // Filled beforehand, so the empty string expected below must have been written by the call.
    char help[8] = "x";
    EXPECT_EQ(sysmenu_gethelp(m, 30, help, sizeof help), 0);
    EXPECT_STREQ(help, "");

    t_sysmenu *sub = sysmenu_new();
    sysmenu_appenditem(sub, 7, "Seven", 1);
    // Goes in at index 1 under id 5, which makes the order 30, 5, 1, 2, 4.
    sysmenu_insertsubmenu(m, 1, 5, "More", sub);
    char title[16] = "";
    EXPECT_EQ(sysmenu_gettitle(m, 5, title, sizeof title), 0);
    EXPECT_STREQ(title, "More");
    t_sysmenu *copy = sysmenu_new();
    sysmenu_copyitems(m, copy);
    EXPECT_EQ(ids(copy), ids(m));
    // The 2 is an id, not an index: index 2 holds id 1, which stays.
    sysmenu_deleteitem(m, 2);
    EXPECT_EQ(ids(m), (std::vector<long>{30, 5, 1, 4}));
    sysmenu_deleteallitems(m);
    EXPECT_EQ(sysmenu_itemcount(m), 0);
    EXPECT_EQ(sysmenu_itemcount(copy), 5) << "the copy keeps its items";
    int reference = 0;
    sysmenu_setreference(copy, &reference);
    EXPECT_EQ(sysmenu_getreference(copy, 0), &reference);
    // Each menu is disposed of separately, the submenu last, after the menu it was inserted into.
    sysmenu_dispose(copy);
    sysmenu_dispose(m);
    sysmenu_dispose(sub);
}

TEST(DesktopUi, ASurfaceWithoutADisplayKeepsItsRectangle)
{
    t_object owner{};
    t_rect r{10, 20, 100, 50};
    // Without a rectangle no surface is made.
    EXPECT_EQ(jdesktopui_new(&owner, 0, nullptr), nullptr);
    t_jdesktopui *x = jdesktopui_new(&owner, 0, &r);
    ASSERT_NE(x, nullptr);
    t_pt at{300, 400};
    // Only the origin moves, from (10, 20) to (300, 400); the width of 100 has to survive.
    jdesktopui_setposition(x, &at);
    jdesktopui_setfadetimes(x, 100, 100);
    jdesktopui_setvisible(x, 1);
    jdesktopui_redraw(x);
    t_rect got{};
    jdesktopui_getrect(x, &got);
    EXPECT_EQ(got.x, 300);
    EXPECT_EQ(got.y, 400);
    EXPECT_EQ(got.width, 100);
    EXPECT_EQ(jdesktopui_get_jgraphics(x), nullptr) << "no paint in progress";
    jdesktopui_destroy(x);
}

int s_served = 0;
void serve(t_object *, t_symbol *, short, t_atom *)
{
    ++s_served;
}

TEST(OldEntries, TheIdleServesTheQueueAndTheRemovedCallsSaySo)
{
    t_object *o = static_cast<t_object *>(object_new(gensym("nobox"), gensym("dictionary")));
    ASSERT_NE(o, nullptr);
    // The cast goes through a plain function pointer type because the handler's signature differs
    // from that of method; serve takes the object, symbol, count and atoms of a deferred call.
    defer_low(o, reinterpret_cast<method>(reinterpret_cast<void (*)()>(serve)), nullptr, 0, nullptr);
    kft_init();
    // Allows up to four idle passes for the deferred call to be reached and stops at the first
    // that serves it.
    for (int i = 0; i < 4 && !s_served; ++i)
        kft_idle();
    EXPECT_EQ(s_served, 1);
    object_free(o);

    // Empties the console queue of earlier rows, so that the exact comparison below sees just the
    // four notices. Drained rows belong to the caller, who frees them.
    for (Postrow *r : postqueue_console().drain())
        postrow_free(r);
    plug_setloopfun(nullptr);
    CopyFromGWorld();
    EXPECT_EQ(GWorldFromPict(), nullptr);
    drawstr("x");
    std::vector<std::string> texts;
    for (Postrow *r : postqueue_console().drain()) {
        // The text is copied into a string before its row is freed.
        texts.push_back(r->text);
        postrow_free(r);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"plug_setloopfun: no longer supported in kiv 5.",
                                               "CopyFromGWorld: no longer supported",
                                               "GWorldFromPict: no longer supported",
                                               "drawstr: no longer supported"}));
}

} // namespace
