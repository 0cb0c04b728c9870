// A stand-in for the desktop's opener while it lives: an "xdg-open" first
// on PATH that writes its argument count and arguments, one a line, into a
// log, and no session bus (so that nothing reaches a real file manager).
// PATH and the bus come back when it goes.
#pragma once

#include "kiv.h"
#include "kiv_prefs.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kivtest
{

// The preferences folder as the opener is handed it: absolute, without a
// trailing slash; empty when there is none.
inline std::string preferences_folder()
{
    int16_t prefs = 0;
    char where[MAX_PATH_CHARS] = "";
    if (preferences_path(nullptr, 0, &prefs) != 0)
        return {};
    path_toabsolutesystempath(prefs, "", where);
    std::string folder = where;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

class StandInOpener
{
  public:
    explicit StandInOpener(const std::filesystem::path &folder) : log(folder / "opened.log")
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder / "bin");
        std::ofstream(folder / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << log.string() << "'\n";
        fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
        const char *path = std::getenv("PATH");
        oldPath = path ? path : "";
        const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        hadBus = bus != nullptr;
        oldBus = bus ? bus : "";
        setenv("PATH", ((folder / "bin").string() + (oldPath.empty() ? "" : ":" + oldPath)).c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~StandInOpener()
    {
        setenv("PATH", oldPath.c_str(), 1);
        if (hadBus)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
    }
    // The log's lines once `runs` openers have written theirs (two lines
    // each), or what is there after five seconds; `wait` runs between looks
    // (the caller's event loop, where the opener is started from there).
    template <class Wait> std::vector<std::string> lines(size_t runs, Wait &&wait) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < 500 && out.size() < 2 * runs; i++) {
            wait();
            std::ifstream in(log);
            out.clear();
            for (std::string l; std::getline(in, l);)
                out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> lines(size_t runs) const
    {
        return lines(runs, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    }

  private:
    std::filesystem::path log;
    std::string oldPath, oldBus;
    bool hadBus = false;
};

} // namespace kivtest
