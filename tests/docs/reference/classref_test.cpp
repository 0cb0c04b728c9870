// The reference made from a class: a box's inlets and outlets with what it
// says of them, the messages the class takes and its attributes; nothing for
// a class that is not registered.
#include "docs/reference/classref.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "support/view_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(ClassReference, ListsTheBoxsPortsTheClasssMessagesAndAttributes)
{
    const char *doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 300, 200 ],
      "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "t b i", "id" : "obj-1",
                              "patching_rect" : [ 10, 10, 40, 22 ] } } ], "lines" : [ ] } })";
    t_object *patcher = jpatcher_load_frombuffer("ref.kivpat", 0, doc, long(std::strlen(doc)), 0, nullptr);
    ASSERT_TRUE(patcher);
    t_object *box = jpatcher_get_firstobject(patcher);
    ASSERT_TRUE(box);
    t_symbol *cls = object_classname(jbox_get_object(box));
    const std::string text = classref_text(cls, box);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.rfind(std::string(cls->name) + " Reference", 0), 0u);
    struct Part {
        const char *heading, *holds;
    } parts[] = {
        {"Inlets", "  1"},
        {"Outlets", "  2"},
        {"Messages", "  bang"},
        {"Messages", "  int"},
    };
    for (const Part &p : parts) {
        const size_t at = text.find(std::string(p.heading) + "\n");
        ASSERT_NE(at, std::string::npos) << p.heading;
        const size_t end = text.find("\n\n", at);
        EXPECT_NE(text.substr(at, end - at).find(p.holds), std::string::npos) << p.heading << ": " << p.holds;
    }
    EXPECT_EQ(text.find("  3"), std::string::npos) << "two outlets, one inlet";
    EXPECT_NE(text.find("Attributes\n"), std::string::npos);
    // A class alone (no box) has no ports to list; one that does not exist
    // has no reference.
    const std::string alone = classref_text(cls, nullptr);
    EXPECT_EQ(alone.find("Inlets"), std::string::npos);
    EXPECT_NE(alone.find("  bang"), std::string::npos);
    EXPECT_TRUE(classref_text(gensym("no.such.class"), nullptr).empty());
    EXPECT_EQ(classref_show(gensym("no.such.class"), nullptr), -1);
    object_free(patcher);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
