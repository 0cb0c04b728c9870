/*
 * Writes unsaved documents to time-stamped copies in one folder and later names what lies there.
 * recovery_keepdirty() gathers the documents from the windows, turns each into text and writes it;
 * a failure is reported and the next document still gets its turn. recovery_announce() goes by the
 * suffix alone and deletes nothing, so a copy is named at each call until someone removes it.
 */
#include "app/recovery.h"

#include "app/quittask.h"
#include "kiv.h"
#include "model/document/jpatcher_files.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

struct t_gather {
    std::vector<t_object *> documents;
};

// Windows lead to their top patcher, and each is taken once: a document with two subpatcher
// windows open gives one copy, not three.
long gather_dirty(t_object *window, void *data)
{
    auto *g = static_cast<t_gather *>(data);
    t_object *patcher = wind_patcherof(window);
    t_object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (top && jpatcher_get_dirty(top) &&
        std::find(g->documents.begin(), g->documents.end(), top) == g->documents.end())
        g->documents.push_back(top);
    return 0;
}

// The document's name without its folder or suffix, safe as a file name.
std::string stem_of(t_object *patcher)
{
    t_symbol *name = jpatcher_get_filename(patcher);
    if (!name || !*name->name)
        name = jpatcher_get_title(patcher);
    std::string stem = name && *name->name ? name->name : "Untitled";
    // Only the last suffix goes: "a.b.kivpat" becomes "a.b", and a name whose only dot comes
    // first, as in ".notes", is kept.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
        stem.erase(dot);
    for (char &c : stem)
        if (c == '/' || c == ':' || c == '\\')
            c = '_';
    return stem;
}

// Writes beside the target first, then renames: a copy is whole or absent.
bool write_whole(const fs::path &target, const char *text, size_t size)
{
    // In the target's own folder, since a rename cannot cross file systems. The ".part" suffix
    // keeps a leftover out of recovery_announce().
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text, 1, size, f) == size;
    // Buffered text may reach the disk only here, so a full disk can show up as a failed close
    // after a good write.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed)
        fs::rename(temp, target, ec);
    if (!written || !closed || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

std::string recovery_folder()
{
    return userfolders_cache() + "/Kiv/Recovery";
}

std::vector<std::string> recovery_keepdirty()
{
    std::vector<std::string> kept;
    t_gather g;
    windowlist_traverse(gather_dirty, &g);
    if (g.documents.empty())
        return kept;
    const fs::path folder = recovery_folder();
    std::error_code ec;
    // The error is not checked here; without the folder, write_whole() fails to open its file and
    // reports each document.
    fs::create_directories(folder, ec);
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
    for (t_object *patcher : g.documents) {
        char **text = nullptr;
        if (jpatcher_savetohandle(patcher, &text) != 0 || !text || !*text) {
            error("Kiv: the unsaved edits of %s could not be kept", stem_of(patcher).c_str());
            continue;
        }
        fs::path target;
        // Two untitled documents kept in the same second would share a name; the second gets " 2"
        // after the time.
        for (int n = 1; n < 1000; ++n) {
            target = folder / (stem_of(patcher) + " (unsaved " + when +
                               (n > 1 ? " " + std::to_string(n) : "") + ").kivpat");
            if (!fs::exists(target, ec))
                break;
        }
        if (write_whole(target, *text, std::strlen(*text))) {
            kept.push_back(target.string());
            // Only after the copy is written, so a document that could not be kept remains dirty.
            jpatcher_markclean(patcher);
        } else {
            error("Kiv: the unsaved edits of %s could not be written to %s", stem_of(patcher).c_str(),
                  target.c_str());
        }
        sysmem_freehandle(text);
    }
    return kept;
}

void recovery_announce()
{
    std::error_code ec;
    std::vector<std::string> found;
    // A missing folder sets the error code instead of throwing, and the loop runs zero times.
    for (const auto &e : fs::directory_iterator(recovery_folder(), ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".kivpat")
            found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    for (const std::string &f : found)
        post("Kiv kept unsaved edits when it was ended: %s", f.c_str());
}
