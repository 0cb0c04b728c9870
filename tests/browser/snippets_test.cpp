// Snippets: the info built from a selection of boxes, the drop rules by
// snippet type and class namespace (and the drop test's cache), a dropped
// snippet's place, and the lookups that find nothing without a file index.
#include "browser/search/search_internal.h"
#include "model/objbox_fixture.h"
#include "model/periphery/jdrag_seams.h"

#include "kernel/files/files_test_support.h"
#include "kiv_browsersearch.h"
#include "kiv_folder.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The file type that snippet_file writes into the file information of what it creates.
constexpr t_fourcc k_kSnp = KIV_FOURCC('k', 'S', 'n', 'p');

struct t_stand {
    t_object ob;
};

// Box classes named as the marks need them; their behaviour does not matter.
void stand_in(const char *name)
{
    // A class already registered under this name is kept, so the call can be repeated and does not
    // replace an existing box class.
    if (class_findbyname(gensym("box"), gensym(name)))
        return;
    t_kivclass *c = class_new(
        name,
        reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[](t_symbol *s, long, t_atom *) -> void * {
            // One constructor serves all the names. The lambda can capture nothing, as it becomes
            // a plain function pointer, so it finds its class through the symbol it is called
            // with: "cycle~ 440" arrives with s as cycle~.
            t_kivclass *k = class_findbyname(gensym("box"), s);
            return k ? object_alloc(k) : nullptr;
        })),
        nullptr, sizeof(t_stand), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
}

// The drag object the tests pass around. The header comes first, so the services can cast its
// address back to Drag. It is shared by the whole suite, and values stay from one test to the
// next, so a test sets item before each use.
struct Drag {
    t_object ob;
    std::string item;
    double x = 0, y = 0;
} g_drag;

// Only the item count, the item's text and the location are supplied; a test that needs another
// service has to fill it in here. The index arguments are ignored, since there is one item.
const t_jdrag_services k_drag = {
    .matchdragrole = nullptr,
    .itemcount = [](t_object *) -> long { return 1; },
    .getitemstring = [](t_object *d, long, long) -> t_symbol * {
        // Read afresh on each call, so assigning g_drag.item is enough to change what is dragged.
        return gensym(reinterpret_cast<Drag *>(d)->item.c_str());
    },
    .getobject = nullptr,
    .getlocation =
        [](t_object *d, long, double *x, double *y) {
            *x = reinterpret_cast<Drag *>(d)->x;
            *y = reinterpret_cast<Drag *>(d)->y;
        },
    .gettargetbox = nullptr,
    .actioncount = nullptr,
    .add_iterated = nullptr,
    .process_drop = nullptr,
    .optionkeydown = nullptr,
    .snippet_droppable = nullptr,
    .snippet_drop = nullptr,
    .url_droppable = nullptr,
    .url_drop = nullptr,
};

class Snippets : public objbox::PatcherFixture
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        // The classes must exist before a test makes boxes from them. The names are chosen for the
        // tags: metro with cycle~ gives audio, the two vzt names give video and opengl.
        for (const char *n : {"metro", "cycle~", "vzt.gl.render", "vzt.matrix"})
            stand_in(n);
        unibrowser_search_initclass();
        jdrag_services_set(&k_drag);
    }
    // The service table belongs to the process, so it is taken down again before other suites run.
    static void TearDownTestSuite() { jdrag_services_set(nullptr); }

    std::string info_of(t_dictionary *d, const char *key)
    {
        const char *s = nullptr;
        return dictionary_getstring(d, gensym(key), &s) == 0 && s ? s : "<none>";
    }
    // A snippet file of the given type (none: no "type") with one box at
    // (100, 100), typed as a snippet.
    std::string snippet_file(const std::string &name, const char *type)
    {
        // DropRulesByTypeAndNamespace makes two files before it uses either, so the second call
        // has to leave the first file in place.
        const std::string dir = kivtest::fresh_folder("snippets");
        const std::string path = dir + "/" + name;
        std::string info = "\"name\" : \"s\"";
        // Without a type the key is left out altogether, not written empty; that is what makes a
        // snippet belong to the box namespace.
        if (type)
            info += std::string(", \"type\" : \"") + type + "\"";
        kivtest::write_file(path,
                            "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ { \"box\" : { \"kivclass\" "
                            ": \"newobj\", \"text\" : \"metro 10\", \"patching_rect\" : [ 100.0, 100.0, "
                            "60.0, 22.0 ], \"id\" : \"obj-1\" } } ], \"lines\" : [ ], \"snippetinfo\" : { " +
                                info + " } } }\n");
        int16_t id = 0;
        char leaf[MAX_PATH_CHARS];
        path_frompathname(path.c_str(), &id, leaf);
        t_fileinformation fi;
        // The present information is read first, so that only the type changes when it is written
        // back.
        if (path_fileinfo(leaf, id, &fi) == 0) {
            fi.type = k_kSnp;
            path_setfileinfo(leaf, id, &fi);
        }
        return path;
    }
};

TEST_F(Snippets, InfoFromASelection)
{
    t_object *boxes[] = {newobj("metro 100"), newobj("cycle~ 440"), newobj("metro 5")};
    for (t_object *b : boxes)
        ASSERT_TRUE(b);
    t_dictionary *info = dictionary_new();
    ASSERT_EQ(jpatcher_getsnippetinfo(patcher_, nullptr, info, 3, boxes), 0);
    // Each class is listed once, in order of first appearance, while the description counts boxes:
    // metro, cycle~, metro gives two names but 3 objects.
    EXPECT_EQ(info_of(info, "objects"), "metro, cycle~");
    EXPECT_EQ(info_of(info, "tags"), "audio");
    EXPECT_NE(info_of(info, "description").find("containing 3 objects"), std::string::npos);
    EXPECT_EQ(info_of(info, "name"), "Untitled Snippet (from untitled patcher)");
    EXPECT_EQ(info_of(info, "image"), snippet_defaultimage());
    EXPECT_EQ(info_of(info, "type"), "<none>");

    // Tags and description stay; objects are written again.
    t_dictionary *kept = dictionary_new();
    dictionary_appendstring(kept, gensym("tags"), "mine");
    dictionary_appendstring(kept, gensym("description"), "as I said");
    dictionary_appendstring(kept, gensym("objects"), "old");
    // With a count of 1 only the first box, "metro 100", is used from the same array.
    jpatcher_getsnippetinfo(patcher_, nullptr, kept, 1, boxes);
    EXPECT_EQ(info_of(kept, "tags"), "mine");
    EXPECT_EQ(info_of(kept, "description"), "as I said");
    EXPECT_EQ(info_of(kept, "objects"), "metro");
    object_free(kept);

    t_dictionary *one = dictionary_new();
    jpatcher_getsnippetinfo(patcher_, nullptr, one, 1, boxes);
    const std::string d = info_of(one, "description");
    // The end of the text is compared because a search would also accept "containing 1 objects".
    EXPECT_EQ(d.substr(d.size() - std::string("containing 1 object").size()), "containing 1 object");
    object_free(one);
    object_free(info);
}

TEST_F(Snippets, VideoBeforeOpenGl)
{
    // The OpenGL box comes first in the selection, yet video comes first in the tags: their order
    // is fixed and does not follow the boxes.
    t_object *boxes[] = {newobj("vzt.gl.render ctx"), newobj("vzt.matrix 4 char 320 240")};
    t_dictionary *info = dictionary_new();
    jpatcher_getsnippetinfo(patcher_, nullptr, info, 2, boxes);
    EXPECT_EQ(info_of(info, "tags"), "video, opengl");
    object_free(info);

    // The code-generation namespaces name the snippet's type and tag.
    object_attr_setsym(patcher_, gensym("classnamespace"), gensym("dsp.vek"));
    // A new dictionary is needed here, since tags already present would be kept and vekaudio would
    // not be added.
    info = dictionary_new();
    jpatcher_getsnippetinfo(patcher_, nullptr, info, 2, boxes);
    EXPECT_EQ(info_of(info, "type"), "vekaudio");
    EXPECT_EQ(info_of(info, "tags"), "video, opengl, vekaudio");
    object_free(info);
}

TEST_F(Snippets, DropRulesByTypeAndNamespace)
{
    const std::string audio = snippet_file("audio.kivsnip", "vekaudio");
    const std::string plain = snippet_file("plain.kivsnip", nullptr);
    // The file members are references, so audio and plain must outlive the table. The type has to
    // match the namespace exactly: vekaudio is accepted on dsp.vek alone, no type on box alone.
    const struct {
        const std::string &file;
        const char *ns;
        long want;
    } k_cases[] = {
        {audio, "dsp.vek", 1}, {audio, "vzt.vek", 0}, {audio, "box", 0},
        {plain, "box", 1},     {plain, "dsp.vek", 0}, {plain, "vzt.vek", 0},
    };
    for (const auto &c : k_cases) {
        t_object *p =
            static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        object_attr_setsym(p, gensym("classnamespace"), gensym(c.ns));
        g_drag.item = c.file;
        EXPECT_EQ(jpatcher_wantsdrag_snippet(p, &g_drag.ob), c.want) << c.file << " on " << c.ns;
        object_free(p);
    }
    // A file that cannot be found is refused like one of the wrong type, with 0.
    g_drag.item = "/nowhere/missing.kivsnip";
    EXPECT_EQ(jpatcher_wantsdrag_snippet(patcher_, &g_drag.ob), 0);
}

TEST_F(Snippets, SecondDropTestReadsNothing)
{
    // The tests use different file names, so an answer remembered for one file is not met again in
    // another test.
    const std::string file = snippet_file("cached.kivsnip", nullptr);
    g_drag.item = file;
    EXPECT_EQ(jpatcher_wantsdrag_snippet(patcher_, &g_drag.ob), 1);
    kivtest::write_file(file, "not a snippet"); // a fresh read would refuse it
    EXPECT_EQ(jpatcher_wantsdrag_snippet(patcher_, &g_drag.ob), 1);
}

TEST_F(Snippets, DroppedSnippetLandsUpAndLeftOfThePoint)
{
    const std::string file = snippet_file("dropped.kivsnip", nullptr);
    g_drag.item = file;
    g_drag.x = 60;
    g_drag.y = 50;
    jpatcher_snippet_drop(patcher_, &g_drag.ob, 0, nullptr, file.c_str());
    t_object *box = jpatcher_get_firstobject(patcher_);
    ASSERT_TRUE(box);
    // The paste moves the file's boxes by the point it is given.
    t_rect r;
    jbox_get_patching_rect(box, &r);
    // The point (60, 50) becomes (50, 40) after the shift of 10, and it is added to the box's own
    // position in the file: (100, 100) lands at (150, 140).
    EXPECT_DOUBLE_EQ(r.x, 100 + 60 - 10);
    EXPECT_DOUBLE_EQ(r.y, 100 + 50 - 10);
    // A name without a folder is not pasted.
    jpatcher_snippet_drop(patcher_, &g_drag.ob, 0, nullptr, "dropped.kivsnip");
    // The one box is from the first drop; pasting the bare name would have made it two.
    EXPECT_EQ(jpatcher_get_count(patcher_), 1);
}

TEST_F(Snippets, LookupsFindNothingWithoutAnIndex)
{
    t_dictionary *d = dictionary_new();
    char file[512];
    int16_t path = 0;
    EXPECT_EQ(snippet_locate(d, file, &path), -1); // neither id nor name
    // Quotes and a semicolon are part of the name to look for, and the answer is the same -1 as
    // for any name not found.
    dictionary_appendsym(d, gensym("name"), gensym("it's \"odd\"; DROP TABLE _things"));
    EXPECT_EQ(snippet_locate(d, file, &path), -1);
    object_free(d);
    // The values for "nothing" differ by function: 0 from the existence, id and URL calls, -1 from
    // locating and saving.
    EXPECT_EQ(snippet_exists_forobjectname("metro"), 0);
    EXPECT_EQ(snippet_file_to_dbid("a.kivsnip", 0), 0);
    EXPECT_EQ(jpatcher_wantsdrag_url(patcher_, nullptr, 0, nullptr), 0);
    EXPECT_EQ(patcherview_savesnippetwithname(nullptr, gensym("x"), 0, nullptr), -1);
    // Here 1 is a real answer: the temporary folder counts as read-only.
    EXPECT_EQ(snippet_pathisreadonly(path_tempfolder()), 1);
    // Passes by returning, as there is no result to check.
    snippet_showbrowserforid(3); // nothing to open
}

} // namespace
