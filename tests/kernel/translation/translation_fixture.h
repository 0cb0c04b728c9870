// A scratch account for the translation suites: HOME and the settings
// folder inside a fresh folder, a "translations" folder the layer is
// pointed at, and helpers to make folders and files there.
#pragma once

#include "kernel/translation/translation.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace trfix
{
namespace fs = std::filesystem;

inline std::string fresh_folder(const char *tag)
{
    std::string t = (fs::temp_directory_path() / (std::string("kiv-") + tag + "-XXXXXX")).string();
    return mkdtemp(t.data()) ? t : std::string();
}

inline void write_file(const std::string &file, const std::string &text)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline int16_t folder_id(const std::string &dir)
{
    fs::create_directories(dir);
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname((dir + "/").c_str(), &id, name);
    return id;
}

inline int16_t prefs_folder()
{
    int16_t path = 0;
    preferences_path("", 1, &path);
    return path;
}

inline void write_choice(const char *file, const char *name)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("current_translation"), gensym(name));
    dictionary_write(d, file, prefs_folder());
    object_free(d);
}

inline void remove_choices()
{
    char abs[MAX_PATH_CHARS];
    for (const char *f : {"translation2.kivpref", "translation.kivpref"})
        if (path_toabsolutesystempath(prefs_folder(), f, abs) == 0)
            fs::remove(abs);
}

struct Account : ::testing::Test {
    std::string home = fresh_folder("translation");
    std::string translations = home + "/translations";

    void SetUp() override
    {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        fs::create_directories(translations);
    }
    void TearDown() override
    {
        translation::reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // A fresh start over the translations folder as it is now.
    void start()
    {
        translation::reset(folder_id(translations));
        translation_init();
    }
};

} // namespace trfix
