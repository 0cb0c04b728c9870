// What the path-cache, search-path and locate suites share: empty lists and
// no cache at the start of each test, a scratch tree, and a default path put
// back afterwards.
#pragma once

#include "files_test_support.h"
#include "kernel/files/path_internal.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kivtest
{

class SearchTree : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        path_freecache();
        path_searchpaths_reset();
        path_setcompletesearch(0);
        saved_default = path_getdefault();
        saved_flags = g_kiv_target_flags;
        root = fresh_folder("tree");
        console_rows();
    }
    void TearDown() override
    {
        path_freecache();
        path_searchpaths_reset();
        path_setcompletesearch(0);
        path_restoredefault(saved_default);
        g_kiv_target_flags = saved_flags;
    }
    // Makes the folder (and the file, when given) below the tree.
    int16_t folder(const std::string &rel)
    {
        std::filesystem::create_directories(root + "/" + rel);
        return folder_id(root + "/" + rel);
    }
    void file(const std::string &rel, const std::string &text = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
        write_file(root + "/" + rel, text);
    }
    std::string root;
    int16_t saved_default = 0;
    int32_t saved_flags = 0;
};

inline const t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
inline const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

} // namespace kivtest
