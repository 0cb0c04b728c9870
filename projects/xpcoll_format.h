// The byte layout of a collective file: a header chunk with the directory's
// offset, the entries' bytes one after another, then the directory ("dlst")
// with one "dire" chunk per entry. Every number is big-endian.
#pragma once

#include "kiv_path.h"
#include "kiv_sysfile.h"

#include <cstdint>
#include <string>
#include <vector>

// Item flags of an entry.
enum {
    XPCOLL_FLAG_LOADATOPEN = 1,
    XPCOLL_FLAG_HIDDEN = 2,
    XPCOLL_FLAG_FROMRESOURCES = 4,
    XPCOLL_FLAG_EXTRACT = 8,
    XPCOLL_FLAG_MAINPATCHER = 16,
    XPCOLL_FLAG_LOWPRIORITY = 32
};

// Longest name, resource name or author text, in bytes.
constexpr size_t XPCOLL_MAXSTRING = 511;
// The header chunk: type, size and the 64-bit directory offset.
constexpr uint32_t XPCOLL_HEADERSIZE = 16;

// One entry as the directory stores it.
struct t_xpcoll_record {
    std::string name; // as given; empty when the entry has no "fnam"
    bool hasname = false;
    t_fourcc type = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    int32_t version = 0;
    t_fourcc rsrctype = 0;
    int32_t rsrcid = 0;
    std::string rsrcname;
    std::string author;
    t_fourcc creator = 0;
    int32_t creatorvers = 0;
    uint32_t comp = 0;
    uint32_t flags = 0;
    uint32_t moddate = 0; // seconds since 1904, local time
    int32_t checksum = 0;
};

// What a directory line of the debug listing names: the collective's
// identity and name.
struct t_xpcoll_debugid {
    const void *identity = nullptr;
    const char *name = "";
};

// Reads the directory of the collective open on `fh` into `out` (directory
// order). 0, the file layer's code of a failed read or seek, or -1 for a
// file that is not a valid collective; `why` then says what is wrong. Nothing
// outside the file is read, and an entry whose bytes lie outside the entry
// data, overlap another's, or whose name could leave a folder ("/" at its
// start, an empty, "." or ".." part) is refused. With `debug`, each step is
// written to the system log.
long xpcoll_format_readdirectory(t_filehandle fh, std::vector<t_xpcoll_record> &out, std::string &why,
                                 const t_xpcoll_debugid *debug);

// True when `name` can name a file inside a folder without leaving it: not
// empty, no leading "/", and no empty, "." or ".." part between slashes.
bool xpcoll_format_safename(const std::string &name);

// Writing: truncates the file and writes the header with directory offset 0.
t_kiv_err xpcoll_format_begin(t_filehandle fh);
// Writes the directory of `entries` at the end of the entry data and
// back-patches the header with its offset.
t_kiv_err xpcoll_format_end(t_filehandle fh, const std::vector<const t_xpcoll_record *> &entries);
// The "dire" chunk of one entry, appended to `out`, sub-chunks in the
// writer's order.
void xpcoll_format_appendentry(std::string &out, const t_xpcoll_record &r);
