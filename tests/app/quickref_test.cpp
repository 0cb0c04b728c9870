// The boxes an inlet menu's choice makes, in the started program: which box
// for which name, where it stands, what it holds, that it is connected to
// the chosen inlet, and that one undo takes it away with its cord.
#include "support/object_boxes.h"
#include "support/started_program.h"

#include "model/boxes/jbox_quickref.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_object *make(t_object *patcher, const char *text, double x, double y)
{
    return kivtest::make_object_box(patcher, text, x, y, 120);
}

long count_boxes(t_object *patcher)
{
    long n = 0;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}

std::string box_text(t_object *box)
{
    t_object *field = jbox_get_textfield(box);
    char *text = nullptr;
    long size = 0;
    if (field)
        object_method(field, gensym("gettextptr"), &text, &size);
    return text ? std::string(text, size_t(size > 0 ? size : 0)).c_str() : "";
}

struct Case {
    const char *target; // the box's text
    long inlet;
    const char *selector;
    const char *kivclass; // of the box made
    const char *text;     // a message box's text
    const char *attr;     // an attribute box's attribute
};

const Case k_cases[] = {
    {"pcontrol", 0, "bang", "button", nullptr, nullptr},
    {"+ 1", 0, "int", "number", nullptr, nullptr},
    {"+ 1", 1, "float", "flonum", nullptr, nullptr},
    // Two declared arguments: two placeholders.
    {"pcontrol", 0, "enable", "message", "enable $1 $2", nullptr},
    // A name the object's table does not hold takes one.
    {"pcontrol", 0, "frobnicate", "message", "frobnicate $1", nullptr},
    // No declared argument: the bare name.
    {"follow", 0, "stop", "message", "stop", nullptr},
    // "anything" leaves the placeholder alone.
    {"pcontrol", 0, "anything", "message", "$1", nullptr},
    {"print", 0, "floatprecision", "attrui", nullptr, "floatprecision"},
};

TEST(QuickReference, EachChoiceMakesItsBoxAboveTheInletConnectedAndUndoneInOneStep)
{
    for (const Case &c : k_cases) {
        SCOPED_TRACE(std::string(c.target) + " / " + c.selector);
        t_object *patcher =
            static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_TRUE(patcher);
        t_object *target = make(patcher, c.target, 100, 200);
        ASSERT_TRUE(target);
        const long before = count_boxes(patcher);

        t_object *made = jbox_quickref_makeobject(target, nullptr, c.inlet, gensym(c.selector));
        ASSERT_TRUE(made);
        EXPECT_EQ(count_boxes(patcher), before + 1);
        EXPECT_EQ(jbox_get_kivclass(made), gensym(c.kivclass));
        t_rect r{};
        jbox_get_patching_rect(made, &r);
        EXPECT_EQ(r.y, 170) << "30 above the box";
        if (c.inlet == 0) {
            EXPECT_EQ(r.x, 100);
        } else {
            EXPECT_GT(r.x, 100) << "over the inlet";
        }
        EXPECT_TRUE(jpatcher_getpatchline(patcher, made, 0, target, c.inlet)) << "connected to the inlet";
        if (c.text) {
            EXPECT_EQ(box_text(made), c.text);
        }
        if (c.attr) {
            EXPECT_EQ(object_attr_getsym(made, gensym("attr")), gensym(c.attr));
        }

        auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
        ASSERT_TRUE(controller);
        jpatchercontroller_undo(controller);
        EXPECT_EQ(count_boxes(patcher), before) << "one undo takes the box and its cord";
        object_free(patcher);
    }
}

} // namespace
