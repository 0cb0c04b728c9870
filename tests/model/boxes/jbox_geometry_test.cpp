// The rectangle setter and its size rules, with the notifications the
// patcher hears; presentation on and off; default sizes; and text boxes
// fitting their height, lines and width to their text.
#include "tests/model/jbox_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace jboxtest;

namespace
{

class BoxGeometry : public BoxFixture
{
  protected:
    // Makes a text box at 10 10, one line high: 15 for the line and 8 for the margins are 23. The
    // text stands in quotes so that spaces do not split it, and everything together has to fit in
    // the 512 characters.
    t_object *text_box(t_jpatcher *p, const char *text, double width)
    {
        char attrs[512];
        snprintf(attrs, sizeof attrs, "@patching_rect 10 10 %g 23 @text \"%s\"", width, text);
        return make(p, attrs, text_class());
    }
};

TEST_F(BoxGeometry, SettingARectangleAnnouncesItOnceAndAnUnchangedOneNotAtAll)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 50 50");
    // Making the box may already have announced its rectangle, so counting starts after it.
    heard().clear();
    jbox_setrect(b, sym("patching_rect"), 5, 5, 60, 70);
    EXPECT_TRUE(rect_is(rect(b), 5, 5, 60, 70));
    EXPECT_EQ(count_heard(b, "patching_rect"), 1);
    jbox_setrect(b, sym("patching_rect"), 5, 5, 60, 70);
    EXPECT_EQ(count_heard(b, "patching_rect"), 1);
    // Another name selects nothing.
    jbox_setrect(b, sym("rect"), 1, 1, 1, 1);
    EXPECT_TRUE(rect_is(rect(b), 5, 5, 60, 70));
}

TEST_F(BoxGeometry, TheRectAttributeSetsBothRectanglesThroughTheRules)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 50 50 @presentation 1");
    heard().clear();
    EXPECT_EQ(object_attr_setparse(b, sym("rect"), "1 2 3 300"), 0);
    // The width of 3 is raised to the minimum of 10 in both rectangles, so this attribute goes
    // through the same rules as the named ones.
    EXPECT_TRUE(rect_is(jbox_cast(b)->presentation_rect, 1, 2, 10, 300));
    EXPECT_TRUE(rect_is(jbox_cast(b)->patching_rect, 1, 2, 10, 300));
    EXPECT_EQ(count_heard(b, "presentation_rect"), 1);
    EXPECT_EQ(count_heard(b, "patching_rect"), 1);
}

// The names of the attributes reported as modified, in order. The list lives as long as the
// process, so a test has to clear it before it counts.
std::vector<std::string> &modified()
{
    static std::vector<std::string> m;
    return m;
}
// For attr_modified the data is the attribute object, which is asked for its name. Other messages
// are ignored.
t_kiv_err listener_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == gensym("attr_modified") && data)
        if (auto *name = static_cast<t_symbol *>(object_method(data, gensym("getname"))))
            modified().push_back(name->name);
    return 0;
}

TEST_F(BoxGeometry, TheRectAttributeAnnouncesBothRectanglesAsModified)
{
    static t_kivclass *listener = [] {
        t_kivclass *k = class_new("jboxtest_listener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 50 50");
    auto *client = static_cast<t_object *>(object_alloc(listener));
    // Notifications reach the client only from here on, so this comes before the rectangle is set.
    // At the end it is detached before it is freed, or the box would go on notifying an object
    // that is gone.
    object_attach_byptr_register(client, b, gensym("box"));
    modified().clear();
    EXPECT_EQ(object_attr_setparse(b, sym("rect"), "5 5 60 60"), 0);
    EXPECT_EQ(std::count(modified().begin(), modified().end(), "presentation_rect"), 1);
    EXPECT_EQ(std::count(modified().begin(), modified().end(), "patching_rect"), 1);
    object_detach_byptr(client, b);
    object_free(client);
}

TEST_F(BoxGeometry, PositionAndSizeAttributesKeepTheOtherHalf)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 10 20 50 60");
    // A position takes its first two numbers and ignores the rest, unlike a size, which is refused
    // below unless it has exactly two. The refused sizes leave the rectangle as it was.
    EXPECT_EQ(object_attr_setparse(b, sym("patching_position"), "7 8 900 900"), 0);
    EXPECT_TRUE(rect_is(rect(b), 7, 8, 50, 60));
    EXPECT_EQ(object_attr_setparse(b, sym("patching_size"), "30 40"), 0);
    EXPECT_TRUE(rect_is(rect(b), 7, 8, 30, 40));
    // A size needs exactly two numbers.
    EXPECT_NE(object_attr_setparse(b, sym("patching_size"), "30"), 0);
    EXPECT_NE(object_attr_setparse(b, sym("patching_size"), "30 40 50"), 0);
    EXPECT_TRUE(rect_is(rect(b), 7, 8, 30, 40));
}

TEST_F(BoxGeometry, MinimumAndMaximumSizesOfTheClass)
{
    static t_kivclass *c = [] {
        t_kivclass *k = make_ui_class("jboxtestbounded", 0, false);
        // The limits are attribute attributes of patching_size, each with a width and a height. So
        // 5 5 grows to 20 30 and 500 500 shrinks to 100 200. A class without them still has the
        // minimum of 10 by 10.
        class_attr_addattr_parse(k, "patching_size", "min", gensym("float64"), 0, "20. 30.");
        class_attr_addattr_parse(k, "patching_size", "max", gensym("float64"), 0, "100. 200.");
        return k;
    }();
    t_jpatcher *p = patcher();
    t_object *small = make(p, "@patching_rect 0 0 5 5", c);
    EXPECT_TRUE(rect_is(rect(small), 0, 0, 20, 30));
    t_object *big = make(p, "@patching_rect 0 0 500 500", c);
    EXPECT_TRUE(rect_is(rect(big), 0, 0, 100, 200));
    t_object *plain = make(p, "@patching_rect 0 0 5 5");
    EXPECT_TRUE(rect_is(rect(plain), 0, 0, 10, 10));
}

TEST_F(BoxGeometry, MovingATextBoxKeepsItsSizeAndResizingRefitsIt)
{
    t_jpatcher *p = patcher();
    t_object *b = text_box(p, "abcdefghij", 200); // one line: 15 + 8
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(rect_is(rect(b), 10, 10, 200, 23));
    // A ready box that only moves is not checked, even when its stored size
    // would not pass the rules now.
    jbox_cast(b)->patching_rect.height = 50;
    jbox_setrect(b, sym("patching_rect"), 40, 40, 200, 50);
    EXPECT_TRUE(rect_is(rect(b), 40, 40, 200, 50));
    // Resizing fits the height to the text: 10 characters in 4 per line.
    jbox_setrect(b, sym("patching_rect"), 40, 40, 40, 50);
    // A cell is 7 wide and the margins take 8, so a width of 40 leaves room for (40 - 8) / 7 = 4
    // cells. Ten characters then need 3 lines, 53 high.
    EXPECT_TRUE(rect_is(rect(b), 40, 40, 40, 3 * 15 + 8));
    // Narrower than one character cell: widened to the cell.
    jbox_setrect(b, sym("patching_rect"), 40, 40, 12, 50);
    // One cell of 7 and margins of 8 make 15, the narrowest a text box can be.
    EXPECT_EQ(rect(b).width, 15);
}

TEST_F(BoxGeometry, PresentationOnCopiesThePatchingRectangleAndOffZeroesIt)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 3 4 50 60");
    heard().clear();
    EXPECT_EQ(object_attr_setlong(b, sym("presentation"), 1), 0);
    // The box starts in presentation where it stands in the patcher. After that the two rectangles
    // are independent.
    EXPECT_TRUE(rect_is(jbox_cast(b)->presentation_rect, 3, 4, 50, 60));
    EXPECT_EQ(count_heard(b, "presentation"), 1);
    jbox_setrect(b, sym("presentation_rect"), 100, 100, 80, 80);
    EXPECT_TRUE(rect_is(rect(b, "presentation_rect"), 100, 100, 80, 80));
    EXPECT_EQ(object_attr_setlong(b, sym("presentation"), 0), 0);
    // Taking the box out of presentation clears the rectangle, and the minimum size of 10 does not
    // apply to it.
    EXPECT_TRUE(rect_is(jbox_cast(b)->presentation_rect, 0, 0, 0, 0));
    EXPECT_EQ(count_heard(b, "presentation"), 2);
    // Unchanged: only stored.
    EXPECT_EQ(object_attr_setlong(b, sym("presentation"), 0), 0);
    EXPECT_EQ(count_heard(b, "presentation"), 2);
}

TEST_F(BoxGeometry, DefaultSizeComesFromTheClassPrototype)
{
    static t_kivclass *c = [] {
        t_kivclass *k = make_ui_class("jboxtestdefault", JBOX_FEATURE_FIXWIDTH, false);
        t_dictionary *proto = dictionary_prototypefromclass(k);
        // The prototype dictionary is read-only as delivered, so that is lifted before the
        // rectangle is added.
        dictionary_readonly(proto, 0);
        t_atom r[4];
        atom_setfloat(r, 0);
        atom_setfloat(r + 1, 0);
        atom_setfloat(r + 2, 44);
        atom_setfloat(r + 3, 33);
        dictionary_appendatoms(proto, gensym("rect"), 4, r);
        return k;
    }();
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 5 6 100 100", c);
    t_atom none;
    // This class has no text to fit, so the message gives the box the size from its prototype, 44
    // by 33. The position stays at 5 6, not the 0 0 stored with that size.
    object_method_typed(b, sym("bfixwidth"), 0, &none, nullptr);
    EXPECT_TRUE(rect_is(rect(b), 5, 6, 44, 33));
    // A class without the text messages has no "reline".
    EXPECT_EQ(zgetfn(b, sym("reline")), nullptr);
    EXPECT_NE(zgetfn(make(p, "", text_class()), sym("reline")), nullptr);
}

TEST_F(BoxGeometry, RelineToOneLineWidensOnlyWhenTheLineIsNotTooLong)
{
    t_jpatcher *p = patcher();
    // 20 characters at width 78: 10 per line, two lines. One line needs
    // 148, less than 1.2 * 78 + 100.
    t_object *b = text_box(p, "aaaaaaaaaaaaaaaaaaaa", 78);
    // A count of 0 switches between one line and several. One line needs 20 * 7 + 8 = 148, and the
    // limit is 1.2 * 78 + 100 = 193.6, so the box is widened.
    jbox_reline(b, sym("patching_rect"), 0);
    EXPECT_EQ(rect(b).width, 148);
    // 60 characters at width 78: one line needs 428, too long.
    t_object *c = text_box(p, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 78);
    // 60 * 7 + 8 = 428 is over the same limit of 193.6, so the width stays.
    jbox_reline(c, sym("patching_rect"), 0);
    EXPECT_EQ(rect(c).width, 78);
}

TEST_F(BoxGeometry, RelineToThreeLinesNarrowsByStepsOfTwo)
{
    t_jpatcher *p = patcher();
    // 30 characters on one line at width 300; three lines need at most 14
    // cells per line: (w - 8) / 7 < 15 first at w = 112 stepping down by 2.
    t_object *b = text_box(p, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 300);
    heard().clear();
    jbox_reline(b, sym("patching_rect"), 3);
    // At 114 there is room for 106 / 7 = 15 cells and 30 characters fill two lines. At 112 there
    // is room for 14, which gives lines of 14, 14 and 2.
    EXPECT_TRUE(rect_is(rect(b), 10, 10, 112, 3 * 15 + 8));
    // Many widths are tried on the way down, but the change is announced once, at the end.
    EXPECT_EQ(count_heard(b, "textchanged"), 1);
    // Never below the smallest width: a single character cannot make 3 lines.
    t_object *c = text_box(p, "a", 300);
    jbox_reline(c, sym("patching_rect"), 3);
    EXPECT_EQ(rect(c).width, 300);
}

TEST_F(BoxGeometry, FixWidthFitsTheBoxToItsTextWithinItsInletsAndSixHundred)
{
    t_jpatcher *p = patcher();
    t_object *b = text_box(p, "abc", 300);
    t_atom none;
    object_method_typed(b, sym("bfixwidth"), 0, &none, nullptr);
    // The stand-in sizes to 3 cells + margins, at least the inlets' width
    // (one implicit inlet: 7 + 12).
    EXPECT_EQ(rect(b).width, 29);
    t_object *longer = text_box(p, std::string(200, 'x').c_str(), 300);
    object_method_typed(longer, sym("bfixwidth"), 0, &none, nullptr);
    // 200 characters would need 200 * 7 + 8 = 1408, so the limit of 600 applies.
    EXPECT_EQ(rect(longer).width, 600);
}

TEST_F(BoxGeometry, FontSizeOfAnOlderDocumentIsScaledAndNeverBelowFour)
{
    t_jpatcher *p = patcher();
    t_object *b = text_box(p, "abc", 100);
    object_attr_setlong(&p->ob, sym("fileversion"), 0);
    // The rest of the test makes sense only for a document of version 0. If the patcher did not
    // take that value, it is skipped rather than failed.
    if (object_attr_getlong(&p->ob, sym("fileversion")) != 0)
        GTEST_SKIP() << "the patcher's file version cannot be set to 0 here";
    static t_patcher_box_services services{};
    services.boxnotify = record_boxnotify;
    patcher_box_services_set(&services);
    // Stands in for the font measurement with a fixed 2.0, by which the scaled size is divided.
    static const t_patcher_font_services fonts = {[](t_symbol *, double) { return 2.0; }};
    patcher_font_services_set(&fonts);
    EXPECT_EQ(object_attr_setfloat(b, sym("fontsize"), 12), 0);
    // 12 * 4/3 = 16, divided by 2 gives 8.
    EXPECT_NEAR(jbox_cast(b)->fontsize, 12 * 1.333333333333 / 2, 1e-9);
    EXPECT_EQ(object_attr_setfloat(b, sym("fontsize"), 3), 0);
    // 3 * 4/3 / 2 is 2, which is raised to 4. With file version 1, below, the same 3 is stored as
    // given, since both the scaling and the lower limit belong to older documents.
    EXPECT_EQ(jbox_cast(b)->fontsize, 4);
    object_attr_setlong(&p->ob, sym("fileversion"), 1);
    EXPECT_EQ(object_attr_setfloat(b, sym("fontsize"), 3), 0);
    EXPECT_EQ(jbox_cast(b)->fontsize, 3);
    // Removed again, as the lambda's fixed 2.0 would scale the fonts of later tests too.
    patcher_font_services_set(nullptr);
}

TEST_F(BoxGeometry, FontAttributesAndJustification)
{
    t_jpatcher *p = patcher();
    t_object *b = text_box(p, "abc", 100);
    t_jbox *x = jbox_cast(b);
    EXPECT_EQ(object_attr_setparse(b, sym("fontface"), "bold_italic"), 0);
    // Bold is 1 and italic 2, and together they are 3. An unknown name gives 0, replacing the face
    // that was set, and a number in the text is taken as the value itself.
    EXPECT_EQ(x->fontface, 3);
    EXPECT_EQ(object_attr_setparse(b, sym("fontface"), "heavy"), 0);
    EXPECT_EQ(x->fontface, 0);
    EXPECT_EQ(object_attr_setparse(b, sym("fontface"), "2"), 0);
    EXPECT_EQ(x->fontface, 2);
    EXPECT_EQ(object_attr_setsym(b, sym("fontname"), sym("Courier")), 0);
    EXPECT_EQ(x->fontname, sym("Courier"));
    // Fills the upper bits, which do not belong to the horizontal justification, to show that the
    // setter leaves them alone.
    tf(x->textfield)->justification = 0xF0;
    EXPECT_EQ(object_attr_setlong(b, sym("textjustification"), 1), 0);
    EXPECT_EQ(x->textjustification, 1);
    // The text field uses other numbers than the attribute: 1 becomes 4, while 2 becomes 2. The
    // later check also shows that the 4 is cleared and not merely added to.
    EXPECT_EQ(tf(x->textfield)->justification, 0xF0 | 4);
    EXPECT_EQ(object_attr_setlong(b, sym("textjustification"), 2), 0);
    EXPECT_EQ(tf(x->textfield)->justification, 0xF0 | 2);
    // The text colour lives in the text field.
    EXPECT_EQ(object_attr_setparse(b, sym("textcolor"), "0.5 0.25 0 1"), 0);
    EXPECT_EQ(tf(x->textfield)->color.green, 0.25);
    // A colour of two numbers is refused.
    EXPECT_NE(object_attr_setparse(b, sym("textcolor"), "0.5 0.25"), 0);
}

TEST_F(BoxGeometry, IntersectionsAndWhichRectangleAMessageMeans)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 10 10 20 20");
    // The box covers 10 up to but not including 30. A point with x = 10 lies inside and one with x
    // = 30 outside, so two boxes side by side never both claim a point.
    const t_pt inside = {10, 29.5}, outside = {30, 15};
    EXPECT_EQ(jbox_intersectspt(b, sym("patching_rect"), &inside), 1);
    EXPECT_EQ(jbox_intersectspt(b, sym("patching_rect"), &outside), 0);
    EXPECT_EQ(jbox_intersectspt(b, sym("other"), &inside), 0);
    // The first starts at 30, exactly where the box ends, and shares no area with it. The second
    // covers 29 to 34 and overlaps by one unit each way.
    const t_rect touching = {30, 10, 5, 5}, overlapping = {29, 29, 5, 5};
    EXPECT_EQ(jbox_intersectsrect(b, sym("patching_rect"), &touching), 0);
    EXPECT_EQ(jbox_intersectsrect(b, sym("patching_rect"), &overlapping), 1);

    // Without arguments the patching rectangle is meant. An empty symbol or a number as the first
    // argument, below, falls back to it as well, so the caller gets a usable name in each of these
    // cases.
    EXPECT_EQ(jbox_whichviewrect(nullptr, 0, nullptr, nullptr), sym("patching_rect"));
    t_atom a;
    atom_setsym(&a, sym("presentation_rect"));
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, nullptr), sym("presentation_rect"));
    atom_setsym(&a, sym(""));
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, nullptr), sym("patching_rect"));
    atom_setlong(&a, 3);
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, nullptr), sym("patching_rect"));
}

} // namespace
