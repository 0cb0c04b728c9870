// The callers of four messages use the kinds the messages are registered
// with: a box's "understands" is asked as a message with a result, the class
// factory's "anything" is sent as a plain typed message, a patcher's "path"
// is passed on by thispatcher without arguments and answers through its
// right outlet. (The shared file watchers' internal "filechanged" call is
// the file-watch suite's.)
#include "tests/model/model_test_support.h"
#include "model/patcher/jpatcher_script.h"

#include <fstream>
#include <unistd.h>

namespace
{

using namespace modeltest;

std::string one_box(const std::string &text)
{
    return R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 200 ], "boxes" : [ { "box" : {
        "kivclass" : "newobj", "text" : ")" +
           text + R"(", "id" : "obj-1", "patching_rect" : [ 10.0, 10.0, 60.0, 22.0 ] } } ] } })";
}

bool any_row_has(const std::vector<ConsoleRow> &rows, const std::string &part)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const ConsoleRow &r) { return row_text(r).find(part) != std::string::npos; });
}

class MessageCallers : public DocumentsTest
{
  protected:
    static void SetUpTestSuite()
    {
        DocumentsTest::SetUpTestSuite();
        jpatcher_files_init();
    }
};

TEST_F(MessageCallers, AnObjectBoxKnowsTheMessagesOfTheObjectItHolds)
{
    t_object *p = open_text(one_box("+ 5"));
    ASSERT_NE(p, nullptr);
    t_object *box = jpatcher_get_firstobject(p);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(newex_knows(box, gensym("int")), -1);
    EXPECT_EQ(newex_knows(box, gensym("float")), -1);
    EXPECT_EQ(newex_knows(box, gensym("nosuchmessage")), 0);
}

// A creation function that makes an int object and remembers what it was
// asked for.
std::string g_asked;
t_object *make_for_test(t_symbol *ns, t_symbol *classname, long argc, t_atom *argv)
{
    g_asked = std::string(ns->name) + " " + classname->name + " " + std::to_string(argc);
    t_atom a;
    atom_setlong(&a, argc > 0 ? atom_getlong(argv) : 0);
    return static_cast<t_object *>(object_new_typed(gensym("box"), gensym("int"), 1, &a));
}

TEST_F(MessageCallers, AClassFactoryMakesWhatATypedMessageNames)
{
    t_object *factory = jpatcher_classfactory_new(gensym("kvtest.ns"), make_for_test);
    ASSERT_NE(factory, nullptr);
    t_atom a;
    atom_setlong(&a, 7);
    auto *made = static_cast<t_object *>(typedmess(factory, gensym("somename"), 1, &a));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_asked, "kvtest.ns somename 1");
    EXPECT_EQ(object_classname(made), gensym("int"));
    EXPECT_EQ(g_kiv_newest, made);
    EXPECT_FALSE(any_row_has(console_rows(), "bad arguments"));
    object_free(made);
    object_free(factory);
}

TEST_F(MessageCallers, ThispatcherPassesPathOnAndTheFolderComesOutOfItsRightOutlet)
{
    char tmpl[] = "/tmp/kiv-path-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path folder = tmpl;
    const fs::path file = folder / "withpath.kivpat";
    {
        std::ofstream out(file);
        out << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 200 ], "boxes" : [
            { "box" : { "kivclass" : "newobj", "text" : "thispatcher", "id" : "obj-1", "numoutlets" : 2,
                "patching_rect" : [ 10.0, 10.0, 70.0, 22.0 ] } },
            { "box" : { "kivclass" : "newobj", "text" : "print where", "id" : "obj-2", "numinlets" : 1,
                "patching_rect" : [ 10.0, 60.0, 70.0, 22.0 ] } } ],
            "lines" : [ { "patchline" : { "source" : [ "obj-1", 1 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    }
    t_object *p = open_path(file);
    ASSERT_NE(p, nullptr);
    t_object *tp = jbox_get_object(jpatcher_getboxfromid(p, gensym("obj-1")));
    ASSERT_NE(tp, nullptr);
    ASSERT_EQ(object_classname(tp), gensym("thispatcher"));
    console_rows();
    typedmess(tp, gensym("path"), 0, nullptr);
    const std::vector<ConsoleRow> rows = console_rows();
    EXPECT_FALSE(any_row_has(rows, "missing arguments"));
    // The folder's path name, with its final separator.
    EXPECT_TRUE(any_row_has(rows, "where: ")) << rows.size();
    EXPECT_TRUE(any_row_has(rows, folder.string() + "/")) << (rows.empty() ? "" : row_text(rows.front()));
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
