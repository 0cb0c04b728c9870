/*
 * Checks how a file's name, type and folder lead to its kind, and how kinds are listed, given
 * icons and dumped. The suite's setup fills one table of suffix and type pairs that the tests
 * share, and its order counts, since the first kind to claim a pair keeps it. The folder test adds
 * a child kind through a message and then asks about real files on disk. The last test leaves the
 * table alone and works on a single filekind object.
 */
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{

const t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

// Builds the atoms of a message from plain words: a word that starts with a digit becomes a
// number, any other a symbol. So "1" arrives as the number 1 and "@parent" as a symbol, but "-1"
// would be a symbol too.
void define(std::initializer_list<const char *> words)
{
    std::vector<t_atom> av;
    for (const char *w : words) {
        t_atom a;
        if (w[0] >= '0' && w[0] <= '9')
            atom_setlong(&a, std::atol(w));
        else
            atom_setsym(&a, gensym(w));
        av.push_back(a);
    }
    filekind_define(nullptr, gensym("definekind"), (long)av.size(), av.data());
}

class FileKinds : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Added before helpfile on purpose of the lookup by type: both kinds hold JSON, and a bare
        // name of type JSON must give patcher, the first.
        filekind_add(gensym("patcher"), gensym(".kivpat"), k_json, gensym("patcher file"));
        filekind_add(gensym("helpfile"), gensym(".kivhelp"), k_json, nullptr);
        filekind_add(gensym("textfile"), gensym(".txt"), k_text, nullptr);
        filekind_add(gensym("fk_probe"), gensym(".fkprobe"), k_text, nullptr);
        filekind_add(gensym("fk_probe"), gensym(".fkprobe"), k_text, nullptr); // pairs keep duplicates
        filekind_add(gensym("fk_other"), gensym(".fkprobe"), k_text,
                     nullptr); // the first kind keeps the pair
    }
};

struct ByName {
    const char *name;
    t_fourcc type;
    // 0 when a kind was found, -1 when not; even then the kind is set, to the fallback "file".
    long result;
    const char *kind;
};

TEST_F(FileKinds, KindByNameAndType)
{
    // The suffix wins over the type: a.txt given as JSON is still a textfile. The type decides
    // only where the suffix is absent or unknown, as for a.unknownsuffix with TEXT.
    const ByName cases[] = {
        {"a.kivpat", 0, 0, "patcher"},
        {"a.KIVHELP", 0, 0, "helpfile"},
        {"a", k_json, 0, "patcher"},
        {"a.txt", k_json, 0, "textfile"},
        {"a", 0, -1, "file"},
        {"a", KIV_FOURCC('z', 'z', 'z', 'z'), -1, "file"},
        {"a.unknownsuffix", k_text, 0, "textfile"},
    };
    for (const ByName &c : cases) {
        t_symbol *kind = nullptr;
        EXPECT_EQ(filekind_getname_fromfilename(c.name, c.type, &kind), c.result) << c.name;
        // Compares pointers, which works because gensym gives the same symbol for the same text.
        EXPECT_EQ(kind, gensym(c.kind)) << c.name;
    }
}

TEST_F(FileKinds, ChildKindChosenByFolderUpToFourLevels)
{
    // A patcher file becomes an examplepatcher when a folder named examples lies near enough above
    // it.
    define({"examplepatcher", "@parent", "patcher", "@folder", "examples", "@showextension", "1"});
    const std::string base = kivtest::fresh_folder("kinds");
    // The examples folder counts as the first level, so three is the fourth and still matches;
    // four is the fifth and falls back to the parent kind.
    const std::string deep = base + "/examples/one/two/three";
    const std::string too_deep = base + "/examples/one/two/three/four";
    for (const std::string &d : {base, deep, too_deep})
        std::filesystem::create_directories(d);
    struct Case {
        std::string folder;
        const char *kind;
    };
    const Case cases[] = {{base + "/examples", "examplepatcher"},
                          {deep, "examplepatcher"},
                          {too_deep, "patcher"},
                          {base, "patcher"}};
    for (const Case &c : cases) {
        kivtest::write_file(c.folder + "/p.kivpat", "{}");
        t_symbol *kind = nullptr;
        EXPECT_EQ(filekind_getname("p.kivpat", kivtest::folder_id(c.folder), &kind), 0) << c.folder;
        EXPECT_EQ(kind, gensym(c.kind)) << c.folder;
    }
    t_symbol *kind = nullptr;
    // A folder and a file of unknown suffix both return -1, yet the kind is filled in and tells
    // them apart.
    EXPECT_EQ(filekind_getname("examples", kivtest::folder_id(base), &kind), -1);
    EXPECT_EQ(kind, gensym("folder"));
    kivtest::write_file(base + "/plain.xyz", "x");
    EXPECT_EQ(filekind_getname("plain.xyz", kivtest::folder_id(base), &kind), -1);
    EXPECT_EQ(kind, gensym("file"));
}

TEST_F(FileKinds, TypesNamesIconsAndDump)
{
    long count = 0, found = 0;
    t_fourcc *types = nullptr;
    // The pair added twice gives two entries, both TEXT. The array passes to the caller, who frees
    // it with sysmem_freeptr.
    EXPECT_EQ(filekind_getfiletypes(gensym("fk_probe"), &count, &types, &found), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(types[1], k_text);
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getfiletypes(gensym("no_such_kind"), &count, &types, &found), -1);

    // Until one is set, the icon file is named after the kind: patcher gives patcher_icon.png. An
    // unknown kind gives null.
    EXPECT_EQ(filekind_geticonfileforname(gensym("patcher")), gensym("patcher_icon.png"));
    filekind_seticonfileforname(gensym("patcher"), gensym("p.png"));
    EXPECT_EQ(filekind_geticonfileforname(gensym("patcher")), gensym("p.png"));
    EXPECT_EQ(filekind_geticonfileforname(gensym("no_such_kind")), nullptr);
    // No graphics layer: no icon can be drawn.
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr);

    t_symbol **names = nullptr;
    filekind_getnames(&count, &names);
    ASSERT_GE(count, 3);
    // Strictly less, so the names must be sorted and no name may come twice.
    for (long i = 1; i < count; i++)
        EXPECT_LT(strcmp(names[i - 1]->name, names[i]->name), 0);
    sysmem_freeptr(names);

    // The result is dropped: the call clears earlier messages out of the way, so that lines[0] is
    // the dump's own heading.
    console_rows();
    filekind_dump();
    std::vector<std::string> lines = console_texts(POST_LEVEL_POST);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "current kind mappings:");
    // The pair shows fk_probe although fk_other asked for it later.
    EXPECT_NE(std::find(lines.begin(), lines.end(), " suff_.fkprobe/type_TEXT -> fk_probe"), lines.end());
}

// "parent" and "definedpath" are read-only: setting them from code is
// refused and leaves the kind whole and readable.
TEST_F(FileKinds, ReadOnlyAttributesRefuseCode)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("filekind"));
    ASSERT_NE(c, nullptr);
    // Made straight from the class with nothing set, so parent is empty and definedpath 0; the
    // refused calls must leave just these values.
    t_object *k = static_cast<t_object *>(object_alloc(c));
    ASSERT_NE(k, nullptr);
    EXPECT_NE(object_attr_setsym(k, gensym("parent"), gensym("patcher")), 0);
    EXPECT_NE(object_attr_setlong(k, gensym("definedpath"), 12345), 0);
    EXPECT_EQ(object_classname(k), gensym("filekind"));
    EXPECT_EQ(object_attr_getsym(k, gensym("parent")), gensym(""));
    EXPECT_EQ(object_attr_getlong(k, gensym("definedpath")), 0);
    object_free(k);
}

} // namespace
