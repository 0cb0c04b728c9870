// Object prototypes and patcher templates found in package folders (the
// first package wins), read, and applied to a new patcher.
#include "kernel/files/files_test_support.h"
#include "tests/model/objbox_fixture.h"

#include "kernel/files/files_seams.h"
#include "kiv_dictfiles.h"
#include "model/editing/textentry.h"
#include "model/patcher/jpatcher.h"
#include "kiv_undo.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/prototypes_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kivtest::fresh_folder;
using kivtest::write_file;

// Writes two package folders and a template folder to disk, points the search at them, and checks
// how prototypes and templates are found by name, read as dictionaries and applied to boxes and
// patchers. The suite setup creates the files, fills the two folder lists and then resets the
// prototypes; lookups reach the lists through the subpaths callback. The files are shared by the
// whole suite, so a new one can change the counts that tests expect. The initialiser here calls
// scratch() for its effect, before main runs, and the comma operator leaves 0 as the value.
const int s_home = (kivtest::scratch(), 0);

// The order of the entries is the order of the search, so an earlier folder hides a file of the
// same name in a later one.
std::vector<std::string> s_protofolders, s_templatefolders;

int16_t id_of(const std::string &dir)
{
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    // The added slash makes the whole string a folder path, so that its last part is not taken for
    // a file name.
    path_frompathname((dir + "/").c_str(), &id, name);
    return id;
}

// Stands in for the package search: the name "object-prototypes" gets the prototype folders and
// any other name the template folders.
long subpaths(const char *name, long, int16_t *ids, long max)
{
    const std::vector<std::string> &dirs =
        std::string(name) == "object-prototypes" ? s_protofolders : s_templatefolders;
    // Folders beyond max are dropped and the return value is the number written: two folders with
    // a max of 1 store the first and return 1.
    long n = 0;
    for (const std::string &d : dirs)
        if (n < max)
            ids[n++] = id_of(d);
    return n;
}

// Has static storage, so the address given to the seam stays valid for the whole suite.
const t_filesseam_packages k_packages = {.getsearchpaths = nullptr,
                                         .path_build = nullptr,
                                         .suspend_startup = nullptr,
                                         .resume_startup = nullptr,
                                         .createsubpathlist = subpaths};

// The extra text is pasted in right after the rectangle, so it must be empty or begin with a
// comma: ,"size":1 gives a box with a size of 1.
std::string proto(const char *kivclass, const char *extra)
{
    return std::string(R"({"boxes":[{"box":{"kivclass":")") + kivclass + R"(","patching_rect":[0,0,20,20])" + extra +
           "}}]}";
}

class PrototypesTemplates : public objbox::PatcherFixture
{
  protected:
    static void SetUpTestSuite()
    {
        filesseam_set_packages(&k_packages);
        namespace fs = std::filesystem;
        // Two packages; both have a "big" slider prototype, and the first wins.
        const std::string a = fresh_folder("pkgA-object-prototypes"), b = fresh_folder("pkgB-object-prototypes");
        fs::create_directories(a + "/slider");
        // The file goes three folders below the class folder, which is itself inside another
        // folder, to test the search by depth.
        fs::create_directories(a + "/kiv/toggle/one/two/three");
        fs::create_directories(b + "/slider");
        // The size value serves as a label: 1, 2 and 3 tell which of the three files a lookup has
        // read.
        write_file(a + "/slider/big.kivproto", proto("slider", R"(,"size":1)"));
        write_file(b + "/slider/big.kivproto", proto("slider", R"(,"size":2)"));
        write_file(b + "/slider/small.kivproto", proto("slider", R"(,"size":3)"));
        write_file(a + "/kiv/toggle/one/two/three/deep.kivproto", proto("toggle", ""));
        // An object box's prototypes are those of the class it holds.
        fs::create_directories(a + "/+");
        write_file(a + "/+/five.kivproto", proto("newobj", R"(,"text":"+ 5")"));
        // Named like a prototype but not a patcher document.
        write_file(a + "/slider/broken.kivproto", "this is not json");
        s_protofolders = {a, b};
        const std::string t = fresh_folder("pkg-templates");
        write_file(t + "/Dark.kivpat",
                   R"({"patcher":{"bgcolor":[0.1,0.2,0.3,1.0],"default_fontsize":18.0,"gridonopen":1,)"
                   R"("gridsnaponopen":2,"boxes":[],"lines":[]}})");
        write_file(t + "/Alpha.kivpat", R"({"patcher":{"boxes":[]}})");
        write_file(t + "/Empty.kivpat", R"({"nopatcher":{}})");
        s_templatefolders = {t};
        // Comes after the files and folder lists are in place, so that a search made from here on
        // sees them.
        prototype_reset();
    }

    static void TearDownTestSuite()
    {
        // The package services are put back before the reset, so that later suites do not find
        // prototypes from these folders.
        filesseam_set_packages(nullptr);
        prototype_reset();
    }

    // Reads the size of the first box in a prototype. The result is -1 when the lookup fails and
    // also when the box has no size.
    static t_atom_long proto_size(t_symbol *cls, const char *name)
    {
        t_dictionary *d = nullptr;
        if (prototype_getdictionary(cls, gensym(name), &d) != 0 || !d)
            return -1;
        t_dictionary *box = nullptr;
        long n = 0;
        t_atom *boxes = nullptr;
        t_atom_long size = -1;
        if (dictionary_getatoms(d, gensym("boxes"), &n, &boxes) == 0 && n > 0) {
            t_object *inner = nullptr;
            // The out parameter is a t_object pointer, hence the temporary and the cast after it.
            dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(boxes)), gensym("box"), &inner);
            box = reinterpret_cast<t_dictionary *>(inner);
            if (box)
                dictionary_getlong(box, gensym("size"), &size);
        }
        // The caller owns the dictionary. The box and the atoms belong to it, so the size is
        // copied out before it is freed.
        object_free(d);
        return size;
    }
};

TEST_F(PrototypesTemplates, PrototypesAreFoundInPackageOrderAndAtAnyDepth)
{
    t_symbol *slider = gensym("slider");
    EXPECT_EQ(proto_size(slider, "big"), 1);
    EXPECT_EQ(proto_size(slider, "small"), 3);
    // A null class searches every class.
    EXPECT_EQ(proto_size(nullptr, "small"), 3);
    t_prototype *deep = prototype_getnamed(gensym("toggle"), gensym("deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->filename->name, "deep.kivproto");
    // The name exists, but only for the toggle class, so asking with slider finds nothing.
    EXPECT_EQ(prototype_getnamed(slider, gensym("deep")), nullptr);
    long n = 0;
    t_symbol **names = nullptr;
    prototype_getnames(slider, &n, &names);
    // Four slider files give three names: "big" is in both packages and counts once, and "broken"
    // is listed although its contents cannot be read.
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(names[0]->name, "big");
    // Only the array is the caller's to free; the names in it are symbols.
    sysmem_freeptr(names);
    // Old prototype text addressed to the sink is absorbed.
    EXPECT_NE(gensym("#XXX")->thing, nullptr);
}

TEST_F(PrototypesTemplates, ABoxTakesAPrototypeOfItsClassAsOneUndoableStep)
{
    t_object *box = newobj("+ 1");
    ASSERT_NE(box, nullptr);
    forget(box); // replaced, and freed with the patcher from here on
    auto *c = reinterpret_cast<t_jpatchercontroller *>(reinterpret_cast<t_jpatcher *>(patcher_)->controller);
    ASSERT_NE(c, nullptr);
    // The box holds a "+" object, so "five" is looked up among the prototypes of "+" and not of
    // newobj.
    jpatchercontroller_applyboxprototype(c, box, gensym("five"), 0);
    // Applying replaces the box, so the old pointer is no longer used and the new box is fetched
    // from the patcher. Its text "+ 5" is two atoms, the second being 5.
    t_object *now = jpatcher_get_firstobject(patcher_);
    ASSERT_NE(now, nullptr);
    t_atombuf *text = reinterpret_cast<t_jbox *>(now)->boxtext;
    ASSERT_TRUE(text && text->count == 2);
    EXPECT_EQ(atom_getlong(text->atoms + 1), 5);
    EXPECT_EQ(jpatchercontroller_canundo(c), 1);
    // A name the class has no prototype of changes nothing.
    jpatchercontroller_applyboxprototype(c, now, gensym("nosuch"), 0);
    EXPECT_EQ(jpatcher_get_firstobject(patcher_), now);
}

// A prototype file dragged onto a box: its name, without folder and
// suffix, is applied to the box.
TEST_F(PrototypesTemplates, APrototypeFileDroppedOnABoxIsApplied)
{
    // Static because the lambda below has no captures and can only reach variables with static
    // storage.
    static std::string s_item;
    static const t_jdrag_services k_drag = [] {
        t_jdrag_services d{};
        d.itemcount = [](t_object *) -> long { return 1; };
        d.getitemstring = [](t_object *, long index, long) -> t_symbol * {
            return index == 0 ? gensym(s_item.c_str()) : nullptr;
        };
        return d;
    }();
    jdrag_services_set(&k_drag);
    t_object *box = newobj("+ 1");
    ASSERT_NE(box, nullptr);
    forget(box);
    // The test never creates this folder; only "five" is taken from the path, and the prototype
    // comes from the package folders.
    s_item = "/somewhere/object-prototypes/+/five.kivproto";
    // An empty object is enough for the drag, since the two services above ignore that argument.
    t_object anydrag{};
    object_method(box, gensym("drag_applyprototype"), &anydrag, nullptr, nullptr);
    t_object *now = jpatcher_get_firstobject(patcher_);
    ASSERT_NE(now, nullptr);
    t_atombuf *text = reinterpret_cast<t_jbox *>(now)->boxtext;
    ASSERT_TRUE(text && text->count == 2);
    EXPECT_EQ(atom_getlong(text->atoms + 1), 5);
    jdrag_services_set(nullptr);
}

TEST_F(PrototypesTemplates, AFileThatIsNotAPatcherIsReportedAndSkipped)
{
    // A junk pointer that must not be freed; it shows that a failed read sets the result to null.
    t_dictionary *d = reinterpret_cast<t_dictionary *>(1);
    EXPECT_EQ(prototype_getdictionary(gensym("slider"), gensym("broken"), &d), -1);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(prototype_getdictionary(gensym("slider"), gensym("nosuch"), &d), -1);
    // A template without a "patcher" dictionary leaves the patcher as it was.
    const char saved = reinterpret_cast<t_jpatcher *>(patcher_)->gridonopen;
    templates_applyattributes(patcher_, gensym("Empty"));
    templates_applyattributes(patcher_, gensym("Missing"));
    EXPECT_EQ(reinterpret_cast<t_jpatcher *>(patcher_)->gridonopen, saved);
}

TEST_F(PrototypesTemplates, ATemplatePassesItsAttributesOnUnderTheirPatcherNames)
{
    templates_applyattributes(patcher_, gensym("Dark"));
    t_jpatcher *x = reinterpret_cast<t_jpatcher *>(patcher_);
    // The template's "bgcolor" arrives as the locked background colour, and "default_fontsize" as
    // the font size.
    EXPECT_NEAR(x->locked_bgcolor.red, 0.1, 1e-9);
    EXPECT_NEAR(x->locked_bgcolor.blue, 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(x->fontsize, 18.0);
    // Grid flags: 1 leaves the flag off, 2 turns it on.
    EXPECT_EQ(x->gridonopen, 0);
    EXPECT_EQ(x->gridsnaponopen, 1);

    char file[MAX_FILENAME_CHARS];
    int16_t path = 0;
    EXPECT_EQ(templates_find(gensym("Dark"), file, &path), 0);
    EXPECT_STREQ(file, "Dark.kivpat");
    EXPECT_EQ(templates_find(gensym("Nope"), file, &path), -1);
    long n = 0;
    t_symbol **names = nullptr;
    templates_getfilenames(&n, &names);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(names[0]->name, "<none>");
    EXPECT_STREQ(names[1]->name, "Alpha");
    EXPECT_STREQ(names[2]->name, "Dark");
    sysmem_freeptr(names);
}

TEST_F(PrototypesTemplates, DefaultTemplateNamesPerNamespace)
{
    t_symbol *box = gensym("box");
    EXPECT_EQ(templates_getdefaultname(gensym("dsp.vek")), gensym(""));
    templates_setdefaultname(gensym("Dark"), box);
    EXPECT_EQ(templates_getdefaultname(box), gensym("Dark"));
    templates_setdefaultname(gensym("<none>"), box);
    EXPECT_EQ(templates_getdefaultname(box), gensym(""));
    EXPECT_EQ(templates_loaddefault(box), nullptr);
    // A blank name writes nothing.
    templates_savepatcher(patcher_, gensym(""), 1);
    EXPECT_EQ(templates_getdefaultname(box), gensym(""));
}

} // namespace
