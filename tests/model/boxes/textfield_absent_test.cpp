// Before the text-editing layer registers the text field class, boxes have
// no text field, and opening a document does not send the loader looking
// for that class once per box.
#include "kernel/object/seams.h"
#include "kiv_jbox.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/patcher_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Opens a small patcher file while no text field class is registered, with a loader that records
// each name it is asked for and loads nothing. The boxes must still get their objects, have a null
// textfield, and leave "textfield" out of the recorded names.
std::vector<std::string> &asked()
{
    static std::vector<std::string> names;
    return names;
}

// Answers -1 for each request, so no class is supplied from outside. A null name is recorded as an
// empty string.
long counting_load(t_symbol *name)
{
    asked().push_back(name ? name->name : "");
    return -1;
}

TEST(TextFieldAbsent, BoxesOpenWithoutTextFieldsAndTheLoaderIsNotAskedForOne)
{
    jpatcher_api_init();
    internals_initclass();
    patcher_load_init();
    // Precondition of the whole test, checked before the recording loader is installed.
    ASSERT_EQ(class_getifloaded(gensym("nobox"), gensym("textfield")), nullptr);
    static const t_objseam_loader loader = {counting_load, nullptr};
    objseam_set_loader(&loader);

    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kiv_textfield_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string boxes;
    for (int i = 1; i <= 3; i++)
        boxes += std::string(i > 1 ? ", " : "") + "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ " +
                 std::to_string(i) + "\", \"patching_rect\" : [ 10.0, " + std::to_string(30 * i) +
                 ".0, 40.0, 22.0 ], \"id\" : \"obj-" + std::to_string(i) + "\" } }";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // it is looked up and loaded.
    std::ofstream(dir / "plain.kivpat")
        << "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " << boxes << " ], \"lines\" : [ ] } }\n";
    char name[MAX_FILENAME_CHARS];
    int16_t id = 0;
    ASSERT_EQ(path_frompathname((dir / "plain.kivpat").c_str(), &id, name), 0);
    t_object *x = jpatcher_load(name, id, 0, nullptr);
    ASSERT_NE(x, nullptr);

    long count = 0;
    for (t_object *box = jpatcher_get_firstobject(x); box; box = jbox_get_nextobject(box)) {
        count++;
        EXPECT_NE(jbox_get_object(box), nullptr);
        EXPECT_EQ(reinterpret_cast<t_jbox *>(box)->textfield, nullptr);
    }
    EXPECT_EQ(count, 3);
    for (const std::string &n : asked())
        EXPECT_NE(n, "textfield");

    object_free(x);
    // Removes the recording loader so that later tests do not go through it.
    objseam_set_loader(nullptr);
    fs::remove_all(dir);
}

} // namespace
