// File-system references on Linux. A reference is the canonical path of an
// item (symbolic links resolved when asked: a link is this platform's alias)
// together with the device and inode it named when made, which is how two
// spellings of one folder are recognised as the same item.
#pragma once

#include "kiv_path.h"

#include <cstdint>
#include <ctime>
#include <string>

// Error codes of the file layer, in the numbering the rest of the system
// expects from file services.
enum {
    FSREF_ERR_DISKFULL = -34,
    FSREF_ERR_IO = -36,
    FSREF_ERR_BADNAME = -37,
    FSREF_ERR_EOF = -39,
    FSREF_ERR_NOTFOUND = -43,
    FSREF_ERR_WRITEPROTECT = -44,
    FSREF_ERR_BUSY = -47,
    FSREF_ERR_DUPLICATE = -48,
    FSREF_ERR_DIRNOTFOUND = -120,
    FSREF_ERR_ACCESS = -5000
};

// Flags of fsref_make and fsref_child.
enum { FSREF_RESOLVE = 1 };

struct fsref_info {
    bool folder = false;
    bool link = false; // the item itself is a symbolic link (an alias)
    uint64_t size = 0;
    uint64_t created = 0; // seconds since 1904-01-01 UTC
    uint64_t modified = 0;
    uint64_t accessed = 0;
    uint32_t mode = 0;
};

// The error code for an errno value.
int fsref_oserror(int err);

uint64_t fsref_to1904(int64_t unixseconds);
int64_t fsref_from1904(uint64_t seconds1904);

// A reference to the existing item at an absolute operating-system path.
// With FSREF_RESOLVE every link on the way is followed; without, the last
// component is kept as it is (a link then names the link itself).
// 0, FSREF_ERR_NOTFOUND, or FSREF_ERR_BADNAME for a path that is not
// absolute or too long.
int fsref_make(const char *syspath, t_fsref *ref, int flags);

// Reads the item's information again (lstat of the reference's path).
int fsref_getinfo(const t_fsref *ref, fsref_info *info);
bool fsref_isfolder(const t_fsref *ref);
bool fsref_exists(const t_fsref *ref);

// True when both name the same item on disk now.
bool fsref_same(const t_fsref *a, const t_fsref *b);

// The containing folder; FSREF_ERR_NOTFOUND at the root.
int fsref_parent(const t_fsref *ref, t_fsref *parent);
bool fsref_isroot(const t_fsref *ref);

// The item's own name (the last component; "/" for the root).
const char *fsref_name(const t_fsref *ref);

// The operating-system path of `name` inside the folder. The name may hold
// '/' separators, but no component may climb out of the folder and it may
// not be absolute: FSREF_ERR_BADNAME. An empty name gives the folder itself.
int fsref_childpath(const t_fsref *folder, const char *name, std::string &out);
// The reference of the existing item `name` inside the folder.
int fsref_child(const t_fsref *folder, const char *name, t_fsref *out, int flags);

// Sets the modification and access dates (1904 seconds; null leaves one).
int fsref_setdates(const t_fsref *ref, const uint64_t *modified, const uint64_t *accessed);
