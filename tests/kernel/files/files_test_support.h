// A scratch home for the file-layer suites: a fresh folder under $TMPDIR (or
// /tmp) with HOME and the XDG folders pointed into it, made before the
// kernel starts and removed at exit, so that no suite touches the real home
// folder.
#pragma once

#include "kiv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kivtest
{

class ScratchHome
{
  public:
    ScratchHome()
    {
        const char *tmp = getenv("TMPDIR");
        std::string base = (tmp && *tmp) ? tmp : "/tmp";
        std::string pattern = base + "/kivfiles-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data()))
            abort();
        root_ = std::filesystem::canonical(buf.data()).string();
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (root_ + "/Desktop").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root_ + "/Documents").c_str(), 1);
        std::filesystem::create_directories(root_ + "/Desktop");
        std::filesystem::create_directories(root_ + "/Documents");
    }
    ~ScratchHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string &root() const { return root_; }

  private:
    std::string root_;
};

// One per test program, made during static initialisation (before main
// starts the kernel).
inline ScratchHome &scratch()
{
    static ScratchHome s_home;
    return s_home;
}

// A fresh folder inside the scratch home.
inline std::string fresh_folder(const std::string &name)
{
    static int s_count = 0;
    std::string p = scratch().root() + "/work-" + std::to_string(++s_count) + "-" + name;
    std::filesystem::create_directories(p);
    return p;
}

inline void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path id of an existing folder given by its operating-system path.
inline int16_t folder_id(const std::string &syspath)
{
    t_pathobject po;
    if (pathobject_fromstring(&po, syspath.c_str()) != 0)
        return 0;
    return pathobject_genpath(&po);
}

// "Root:" followed by an operating-system path: the absolute name.
inline std::string absname(const std::string &syspath)
{
    return std::string("Root:") + syspath;
}

} // namespace kivtest

// Forces the scratch home into being before the kernel starts.
static const bool s_kivtest_scratch_made = (kivtest::scratch(), true);
