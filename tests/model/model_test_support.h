// What the model's suites share: the model's start-up with the built-in
// objects and the file loader, opening a file as the drop loader does, the
// example documents' folder, the console rows read back as text, and a
// patcher made in memory: pasting JSON into it, reading its boxes and cords
// back as text, and freeing it with what it holds.
#pragma once

#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_json.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_write.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The document writer, when it is linked.
extern "C" void jpatcher_write_init(void) __attribute__((weak));

namespace modeltest
{

namespace fs = std::filesystem;

// The patcher model, the built-in objects and the file loader.
inline void start_model()
{
    jpatcher_api_init();
    internals_initclass();
    patcher_load_init();
}

// The walks the objects ask the model for (loadbang reaching subpatchers
// before their patcher).
inline void install_walks()
{
    static const t_objects_patcher_services walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter,
                                                     nullptr};
    objects_patcher_services_set(&walks);
}

// The editing hooks, the document writer where it is linked and the file
// messages, for the suites that save.
inline void start_saving()
{
    jpatcher_editing_init();
    if (jpatcher_write_init)
        jpatcher_write_init();
    jpatcher_files_init();
}

// The example documents of the source tree: beside the test data, or in the
// working folder when the data folder is not given.
inline fs::path examples()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return data ? fs::path(data).parent_path().parent_path() / "examples" : fs::path("examples");
}

// Opens the file as the drop loader does, through the kernel's loader.
inline t_object *open_file(const fs::path &file)
{
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &id, name) != 0)
        return nullptr;
    return static_cast<t_object *>(fileload(name, id));
}

// A console row as the console shows it: "poster: text".
inline std::string row_text(const ConsoleRow &r)
{
    return (r.poster.empty() ? "" : r.poster + ": ") + r.text;
}

// What print boxes (and other posters) wrote since the rows were last read.
inline std::vector<std::string> printed()
{
    std::vector<std::string> out;
    for (const ConsoleRow &r : console_rows())
        if (r.kind == POST_LEVEL_POST)
            out.push_back(row_text(r));
    return out;
}

// A suite of documents opened with the built-in objects and the walks:
// each test starts with the console read and frees what it opened, the
// last opened first (a later document may lean on an earlier one).
class DocumentsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        start_model();
        install_walks();
    }
    void SetUp() override { console_rows(); }
    void TearDown() override
    {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            object_free(*it);
        opened.clear();
    }

    // The patcher, kept to be freed after the test; null stays null.
    t_object *keep(t_object *x)
    {
        if (x)
            opened.push_back(x);
        return x;
    }

    // Opens the file as the drop loader does.
    t_object *open_path(const fs::path &file) { return keep(open_file(file)); }

    // Loads document text as a top-level patcher, its loadbang run.
    t_object *open_text(const std::string &text)
    {
        return keep(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
    }

    std::vector<t_object *> opened;
};

// The members of a list, copied, so the list may change while they are
// visited.
inline std::vector<t_object *> members(t_linklist *l)
{
    std::vector<t_object *> out;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    for (t_atom_long i = 0; i < n; i++)
        out.push_back(static_cast<t_object *>(linklist_getindex(l, i)));
    return out;
}

// An empty patcher of the model, not opened from a file.
inline t_jpatcher *new_patcher()
{
    auto *x = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
    jpatcher_initfields(x, nullptr);
    return x;
}

// Pastes JSON text into the patcher; the dictionary is freed afterwards.
inline void paste_json(t_object *patcher, const std::string &json)
{
    t_dictionary *d = dictionary_fromjson(json.c_str());
    ASSERT_NE(d, nullptr) << json;
    jpatcher_pastefromdictionary(patcher, d);
    object_free(d);
}

// Box ids in stacking order, back-most first.
inline std::vector<std::string> box_ids(const t_jpatcher *x)
{
    std::vector<std::string> out;
    for (t_object *b : members(x->boxes))
        out.push_back(reinterpret_cast<t_jbox *>(b)->id->name);
    return out;
}

// A cord as "src:outlet>dst:inlet".
inline std::string cord_text(t_object *c)
{
    auto *l = reinterpret_cast<t_jpatchline *>(c);
    return std::string(reinterpret_cast<t_jbox *>(l->box1)->id->name) + ":" + std::to_string(l->outletnum) +
           ">" + reinterpret_cast<t_jbox *>(l->box2)->id->name + ":" + std::to_string(l->inletnum);
}

// Each cord of the patcher as text, sorted.
inline std::vector<std::string> cord_texts(const t_jpatcher *x)
{
    std::vector<std::string> out;
    for (t_object *c : members(x->lines))
        out.push_back(cord_text(c));
    std::sort(out.begin(), out.end());
    return out;
}

// Cords, then boxes back to front, as removing them would; then the patcher
// and the deferred work their freeing queued.
inline void free_patcher(t_jpatcher *x)
{
    for (t_object *c : members(x->lines))
        object_free(c);
    for (t_object *b : members(x->boxes))
        jpatcher_deleteobj(&x->ob, b);
    object_free(x);
    sched_dequeue();
}

// The document text of a patcher, as the file writer makes it.
inline std::string document_text(t_object *patcher)
{
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(jpatcher_appendtodictionary(patcher, d), 0);
    t_jsonwriter *w = jsonwriter_new();
    std::string out;
    t_handle h = nullptr;
    if (jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &h) == 0 && h && *h)
        out = *h;
    object_free(w);
    object_free(d);
    return out;
}

} // namespace modeltest
