// The folder catalog and the file manager's folder operations on Linux.
// The catalog iterator hands out a folder's entries in batches with what is
// known of each (folder or not, link or not), read with readdir and lstat.
// Folder copies and deletions, which the system file manager did, are done
// here with the file system's own calls, never following a link out of the
// folder asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct catalog_entry {
    std::string name;    // bytes as the file system holds them
    bool folder = false; // after following a link
    bool link = false;
    bool valid_utf8 = true;
    // Of the entry itself (a link's own), as lstat gave them.
    int64_t mtime = 0; // seconds since 1970
    uint64_t size = 0;
};

struct catalog_iterator;

// Opens the folder for iteration; null (errno set) when it cannot be read.
catalog_iterator *catalog_open(const char *syspath);
// Up to `max` further entries ("." and ".." never); false when none is left.
// An entry that vanished between readdir and lstat is left out.
bool catalog_next(catalog_iterator *it, std::vector<catalog_entry> &batch, size_t max);
void catalog_close(catalog_iterator *it);

bool catalog_valid_utf8(const std::string &s);

// Copies the folder `from` to `to` (which must not exist yet), skipping every
// item whose destination path contains one of `excluded` as a substring.
// Links are copied as links. 0, or the file layer's error code; on failure
// the partial copy is removed.
int catalog_copyfolder(const std::string &from, const std::string &to,
                       const std::vector<std::string> &excluded);
// Removes the folder and everything in it; links inside are removed, not
// followed. 0 or the file layer's error code.
int catalog_deletefolder(const std::string &path);
// True when `inner` is `outer` or lies inside it (both canonical).
bool catalog_inside(const std::string &inner, const std::string &outer);
