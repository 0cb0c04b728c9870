// Snapshot dictionaries and ".kivsnap" files. A snapshot file holds the JSON
// text of one snapshot dictionary and never its own file reference; the
// reference (with the file id that recognises the same file again) is added
// only to dictionaries kept in memory or in a document.

#include "params/snapshot.h"

#include "kiv_db.h"
#include "kiv_digest.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_json.h"
#include "kiv_locate.h"
#include "kiv_path.h"
#include "kiv_sysfile.h"
#include "projects/project.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

// The file database lives in the browser library, which the program links
// whole; a suite of this library alone runs without it.
#pragma weak kivdb_removefile

struct _snapshotwriter {
    t_object ob;
    t_symbol *name, *origin, *type, *subtype;
    // Scratch result that createdict clears and refills on each build; callers receive a clone or
    // JSON text made from it, not this dictionary.
    t_dictionary *out;
    // Owned by the writer and null when the snapshot has no such part; createdict puts clones of
    // them into out, so clearing out leaves these as they are.
    t_dictionary *payload, *list;
    // Never null but possibly the empty symbol. An empty filename means no reference is written
    // and writefilesnapshot picks a name; an empty folder means the default snapshot folder.
    t_symbol *filename, *folder;
    t_atom_long pos;
    char embed, zipped;
};

// Holds one parsed snapshot dictionary. The fields below source are a view of it filled in by
// parse, so parse has to run again whenever source is changed.
struct _snapshotreader {
    t_object ob;
    // Owned, and freed with the reader; payload and list point into it and must not outlive it or
    // be freed on their own.
    t_dictionary *source;
    t_dictionary *payload, *list; // borrowed from source
    t_symbol *filetype, *type, *subtype;
    t_atom_long version, minorversion;
    t_symbol *name, *origin;
    t_symbol *filename, *filepath;
    // -1 when the reference carries no position.
    t_atom_long filepos;
    t_atom_long zipped;
};

namespace
{

t_kivclass *s_writer = nullptr;
t_kivclass *s_reader = nullptr;
// Date text used in free file names; while it is empty, today() asks the clock.
std::string s_today;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_symbol *empty()
{
    return gensym("");
}

const t_fourcc k_type = KIV_FOURCC('k', 'v', '@', 's');

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void free_dict(t_dictionary *&d)
{
    if (d)
        object_free(d);
    d = nullptr;
}

// Runs when the writer is freed with object_free, including from the failure path of
// snapshotwriter_new, so each dictionary may still be null here.
void writer_free(t_snapshotwriter *x)
{
    free_dict(x->out);
    free_dict(x->payload);
    free_dict(x->list);
}

// Frees source alone, because payload and list are borrowed from it and would otherwise be freed
// twice.
void reader_free(t_snapshotreader *x)
{
    free_dict(x->source);
}

// Goes through void (*)() because compilers warn about a direct cast between unlike function
// types. The class must still call the function with its real signature.
template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Registers both classes on first use. Both constructors call this before object_alloc, so no
// separate start-up call is needed.
void classes_up()
{
    if (!s_writer) {
        s_writer =
            class_new("snapshotwriter", nullptr, fn(writer_free), long(sizeof(t_snapshotwriter)), nullptr, 0);
        class_register(sym("nobox"), s_writer);
    }
    if (!s_reader) {
        s_reader =
            class_new("snapshotreader", nullptr, fn(reader_free), long(sizeof(t_snapshotreader)), nullptr, 0);
        class_register(sym("nobox"), s_reader);
    }
}

// Never returns null: a null dictionary, a missing key or a null symbol gives the fallback or the
// empty symbol. Callers rely on this when they read ->name from the result without a test.
t_symbol *getsym(t_dictionary *d, const char *key, t_symbol *fallback = nullptr)
{
    t_symbol *s = nullptr;
    if (d && dictionary_getsym(d, sym(key), &s) == 0 && s)
        return s;
    return fallback ? fallback : empty();
}

// Returns a pointer borrowed from d, or null. Null input is accepted, so lookups can be chained,
// as in getsym(getdict(d, "fileref"), "filename").
t_dictionary *getdict(t_dictionary *d, const char *key)
{
    t_object *o = nullptr;
    if (d && dictionary_getdictionary(d, sym(key), &o) == 0 && o)
        return reinterpret_cast<t_dictionary *>(o);
    return nullptr;
}

// Stricter than getsym: the entry must exist and be a symbol, which lets parse tell a missing key
// from an empty one. The output is written only on success.
bool has_symbol(t_dictionary *d, const char *key, t_symbol **out)
{
    t_atom a;
    if (!d || dictionary_getatom(d, sym(key), &a) || atom_gettype(&a) != A_SYM)
        return false;
    *out = atom_getsym(&a);
    return true;
}

// Leaves the output alone on failure, so a caller can store a default first; parse does this with
// 0 for minorversion and -1 for filepos.
bool has_long(t_dictionary *d, const char *key, t_atom_long *out)
{
    t_atom a;
    if (!d || dictionary_getatom(d, sym(key), &a) || atom_gettype(&a) != A_LONG)
        return false;
    *out = atom_getlong(&a);
    return true;
}

t_dictionary *clone(t_dictionary *d)
{
    return d ? dictionary_clone(d) : nullptr;
}

// A plain file name: no folder separator and not "." or "..", so that a
// reference cannot lead out of the folder it names.
bool plain_name(const char *n)
{
    return n && n[0] && !std::strchr(n, '/') && !std::strchr(n, '\\') && std::strcmp(n, ".") != 0 &&
           std::strcmp(n, "..") != 0;
}

// Parsing shared by every reader.
bool parse(t_snapshotreader *x)
{
    t_dictionary *d = x->source;
    if (!has_symbol(d, "filetype", &x->filetype) || !has_symbol(d, "type", &x->type) ||
        !has_long(d, "version", &x->version))
        return false;
    x->minorversion = 0;
    has_long(d, "minorversion", &x->minorversion);
    if (x->version > 2 || !has_symbol(d, "name", &x->name))
        return false;
    x->origin = getsym(d, "origin");
    x->subtype = getsym(d, "subtype");
    x->zipped = 0;
    has_long(d, "snapshot_is_zipped", &x->zipped);
    x->payload = getdict(d, "snapshot");
    x->list = getdict(d, "snapshotlist");
    // Reset before the reference is looked up, so a dictionary without one ends with empty names
    // and position -1.
    x->filename = x->filepath = empty();
    x->filepos = -1;
    if (t_dictionary *ref = getdict(d, "fileref")) {
        x->filename = getsym(ref, "filename");
        x->filepath = getsym(ref, "filepath");
        has_long(ref, "filepos", &x->filepos);
    }
    return true;
}

// Takes ownership of d on every path, so callers must not free it afterwards, even when the result
// is null.
t_snapshotreader *reader_taking(t_dictionary *d)
{
    t_snapshotreader *x = snapshotreader_new();
    if (!x) {
        free_dict(d);
        return nullptr;
    }
    // Stored before parsing so that object_free below also releases d through reader_free when the
    // snapshot is refused.
    x->source = d;
    if (!d || !parse(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

std::string today()
{
    if (!s_today.empty())
        return s_today;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    // Month and day are padded to two digits, so the 7th of March ends in 0307, and names that
    // differ only by date sort by day. tm_year counts from 1900 and tm_mon from 0, hence the
    // additions.
    std::snprintf(b, sizeof b, "%d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return b;
}

// Forms the path without asking whether the file exists, which the last argument 0 selects; the
// result is empty when no path can be formed.
std::string full_path(short path, const char *name)
{
    char buf[4096] = "";
    if (path_topotentialname(path, name, buf, 0))
        return {};
    return buf;
}

// The same call as in full_path with the check turned on; only its result code matters here, not
// the text in buf.
bool exists_in(short path, const std::string &name)
{
    char buf[4096] = "";
    return path_topotentialname(path, name.c_str(), buf, 1) == 0;
}

} // namespace

// Null or an empty text goes back to the real date.
void snapshot_set_today_for_names(const char *yyyymmdd)
{
    s_today = yyyymmdd ? yyyymmdd : "";
}

// ---------------------------------------------------------------- writer

t_snapshotwriter *snapshotwriter_new(t_symbol *name, t_symbol *origin, const char *type, const char *subtype,
                                     long embed)
{
    if (!type || !subtype)
        return nullptr;
    classes_up();
    // payload, list and zipped are not set in this function, so they depend on object_alloc
    // handing back zeroed memory.
    auto *x = static_cast<t_snapshotwriter *>(object_alloc(s_writer));
    if (!x)
        return nullptr;
    x->name = name ? name : empty();
    x->origin = origin ? origin : empty();
    x->type = sym(type);
    x->subtype = sym(subtype);
    x->out = dictionary_new();
    x->filename = x->folder = empty();
    x->pos = -1;
    // Compared before the cast, because a plain cast to char would turn a flag such as 256 into 0.
    x->embed = char(embed != 0);
    if (!x->out) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Builds a writer that can write d again. Missing keys become empty symbols, so type and subtype
// are never null here. Payload and list are copied only if d passes the reader's checks; the name,
// origin and reference are taken even if it does not.
t_snapshotwriter *snapshotwriter_fromsnapshot(t_dictionary *d)
{
    if (!d)
        return nullptr;
    t_atom_long embed = 0;
    dictionary_getlong(d, sym("embed"), &embed);
    t_snapshotwriter *x = snapshotwriter_new(getsym(d, "name"), getsym(d, "origin"), getsym(d, "type")->name,
                                             getsym(d, "subtype")->name, embed);
    if (!x)
        return nullptr;
    snapshotwriter_copyfileref(x, d);
    snapshotwriter_copypayload(x, d);
    snapshotwriter_copylist(x, d);
    return x;
}

// Takes the stored names as they are, without adding a suffix as addfileref does. Without a
// reference in d the writer keeps the one it has.
void snapshotwriter_copyfileref(t_snapshotwriter *x, t_dictionary *d)
{
    t_dictionary *ref = x ? getdict(d, "fileref") : nullptr;
    if (!ref)
        return;
    x->filename = getsym(ref, "filename");
    x->folder = getsym(ref, "filepath");
    x->pos = -1;
    dictionary_getlong(ref, sym("filepos"), &x->pos);
}

// Goes through a reader rather than reading the key directly, so a snapshot that carries only a
// file reference gets its payload from that file. If none is found, the present payload stays.
void snapshotwriter_copypayload(t_snapshotwriter *x, t_dictionary *d)
{
    t_snapshotreader *r = x ? snapshotreader_from_dictionary(d) : nullptr;
    if (!r)
        return;
    t_dictionary *p = nullptr;
    // p is a clone that now belongs to the writer, so freeing the reader below does not touch it.
    if (snapshotreader_getpayload(r, &p) == 0 && p) {
        free_dict(x->payload);
        x->payload = p;
    }
    object_free(r);
}

// Works like copypayload, with the same fallback to the referenced file and the same keeping of
// the old list when none is found.
void snapshotwriter_copylist(t_snapshotwriter *x, t_dictionary *d)
{
    t_snapshotreader *r = x ? snapshotreader_from_dictionary(d) : nullptr;
    if (!r)
        return;
    t_dictionary *l = nullptr;
    if (snapshotreader_getlist(r, &l) == 0 && l) {
        free_dict(x->list);
        x->list = l;
    }
    object_free(r);
}

// Unlike copypayload this always replaces: a null d removes the payload.
void snapshotwriter_addpayload(t_snapshotwriter *x, t_dictionary *d)
{
    if (!x)
        return;
    free_dict(x->payload);
    x->payload = clone(d);
}

void snapshotwriter_addlist(t_snapshotwriter *x, t_dictionary *d)
{
    if (!x)
        return;
    free_dict(x->list);
    x->list = clone(d);
}

// The suffix is added at once, so getfilename already reports the name that will be written.
void snapshotwriter_addfileref(t_snapshotwriter *x, t_symbol *filename, t_symbol *folder, t_atom_long pos)
{
    if (!x)
        return;
    x->filename = filename ? filename : empty();
    x->folder = folder ? folder : empty();
    x->pos = pos;
    snapshotwriter_ensure_suffix(x);
}

// Any dot counts as a suffix: "Pad" becomes "Pad.kivsnap", while "Pad.2" stays as it is. An empty
// name also stays empty, which keeps its meaning of no file chosen.
void snapshotwriter_ensure_suffix(t_snapshotwriter *x)
{
    if (!x || !x->filename->name[0] || std::strchr(x->filename->name, '.'))
        return;
    std::string n = x->filename->name;
    // 503 characters plus the 8 of ".kivsnap" give 511, the length to which
    // snapshotreader_from_userpath cuts the names it looks up.
    if (n.size() > 503)
        n.resize(503);
    x->filename = sym((n + ".kivsnap").c_str());
}

void snapshotwriter_setembed(t_snapshotwriter *x, long embed)
{
    if (x)
        x->embed = char(embed != 0);
}

void snapshotwriter_setorigin(t_snapshotwriter *x, t_symbol *origin)
{
    if (x)
        x->origin = origin ? origin : empty();
}

// Makes the next writefilesnapshot choose a free name instead of replacing the earlier file; the
// folder is kept.
void snapshotwriter_resetfilename(t_snapshotwriter *x)
{
    if (x)
        x->filename = empty();
}

t_symbol *snapshotwriter_getfilename(t_snapshotwriter *x)
{
    return x ? x->filename : empty();
}

t_symbol *snapshotwriter_getfolder(t_snapshotwriter *x)
{
    return x ? x->folder : empty();
}

// Rebuilds out from the writer's fields, so it can be called again after any setter. With withref
// 0 the reference is left out, as file text requires; with withref set it is still left out while
// no filename is known.
void snapshotwriter_createdict(t_snapshotwriter *x, long withref)
{
    if (!x)
        return;
    t_dictionary *d = x->out;
    dictionary_clear(d);
    dictionary_appendsym(d, sym("filetype"), sym("VLUSnapshot"));
    dictionary_appendlong(d, sym("version"), 2);
    dictionary_appendlong(d, sym("minorversion"), 0);
    dictionary_appendsym(d, sym("name"), x->name);
    dictionary_appendsym(d, sym("origin"), x->origin);
    dictionary_appendsym(d, sym("type"), x->type);
    dictionary_appendsym(d, sym("subtype"), x->subtype);
    dictionary_appendlong(d, sym("embed"), x->embed);
    if (x->zipped)
        dictionary_appendlong(d, sym("snapshot_is_zipped"), 1);
    if (x->payload)
        dictionary_appenddictionary(d, sym("snapshot"), reinterpret_cast<t_object *>(clone(x->payload)));
    if (x->list)
        dictionary_appenddictionary(d, sym("snapshotlist"), reinterpret_cast<t_object *>(clone(x->list)));
    if (withref && x->filename->name[0]) {
        short path = 0;
        char fname[4096] = "";
        if (x->folder->name[0])
            path_frompathname(x->folder->name, &path, fname);
        snapshot_append_fileref(d, x->name, x->filename, x->folder, x->origin, x->pos);
    }
}

t_kiv_err snapshotwriter_buildtodictionary(t_snapshotwriter *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    snapshotwriter_createdict(x, 1);
    *out = dictionary_clone(x->out);
    return *out ? 0 : -4;
}

// Hands out the text even when writing it returned an error, so the caller must free a non-null
// handle in both cases, as saveto does.
t_kiv_err snapshotwriter_buildtohandle(t_snapshotwriter *x, char ***out)
{
    if (!x || !out)
        return -1;
    snapshotwriter_createdict(x, 0);
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return -4;
    t_kiv_err r = jsonwriter_writedictionary(w, x->out);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // Must come before the writer is freed, so that the handle survives it and passes to the
    // caller.
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    *out = reinterpret_cast<char **>(h);
    return r;
}

t_kiv_err snapshotwriter_saveto(t_snapshotwriter *x, const char *filename, short path)
{
    if (!x || !plain_name(filename))
        return -1;
    char **text = nullptr;
    t_kiv_err r = snapshotwriter_buildtohandle(x, &text);
    if (r || !text) {
        if (text)
            sysmem_freehandle(reinterpret_cast<t_handle>(text));
        return r ? r : -1;
    }
    // For the target Pad.kivsnap and process 1234 this is ".Pad.kivsnap.writing-1234". It lies in
    // the target's folder, so the rename stays within one file system, and the process id keeps
    // two running programs apart.
    const std::string temp = std::string(".") + filename + ".writing-" + std::to_string(getpid());
    t_filehandle fh = nullptr;
    short err = path_createsysfile(temp.c_str(), path, k_type, &fh);
    if (!err) {
        err = short(sysfile_writetextfile(fh, text, 0));
        // A failing close counts as a failed write, since the system may report a late write error
        // only there; an earlier error code is kept.
        if (sysfile_close(fh))
            err = err ? err : -1;
    }
    sysmem_freehandle(reinterpret_cast<t_handle>(text));
    char sysfrom[4096] = "", systo[4096] = "";
    if (!err && (path_toabsolutesystempath(path, temp.c_str(), sysfrom) ||
                 path_toabsolutesystempath(path, filename, systo)))
        err = -1;
    // On POSIX systems rename replaces an existing target in one step, so a reader sees either the
    // old file or the complete new one.
    if (!err && std::rename(sysfrom, systo) != 0)
        err = -1;
    // Removes the temporary file after a failure at any step, so no partial text is left beside
    // the target.
    if (err)
        path_deletefile(temp.c_str(), path);
    return err;
}

// Finds a file name not yet in use in the writer's folder, or in the default folder when none is
// set. With D for today's date, a snapshot called Pad tries Pad.kivsnap, Pad_D.kivsnap,
// Pad_D_1.kivsnap, Pad_D_2.kivsnap and so on. Returns the empty symbol when no path can be formed
// or the limits below are passed. The name is not reserved; a file appears only when one is
// written.
t_symbol *snapshot_newname(t_snapshotwriter *x)
{
    if (!x)
        return empty();
    t_symbol *folder = x->folder->name[0] ? x->folder : snapshot_snapshotfolder();
    std::string cand = std::string(x->name->name) + ".kivsnap";
    short path = 0;
    char fname[4096] = "";
    if (path_frompotentialpathname((std::string(folder->name) + "/" + cand).c_str(), &path, fname))
        return empty();
    cand = fname;
    for (int pass = 1; exists_in(path, cand); ++pass) {
        // Drops the suffix so that the date or number goes before it.
        cand = cand.substr(0, cand.rfind('.'));
        if (pass == 1) {
            cand += "_" + today();
        } else {
            // Only the second pass adds the underscore that separates the number. Without it the
            // cut below would remove the date instead of an old number.
            if (pass == 2)
                cand += "_";
            // Keeps everything up to the last underscore, so the previous number is replaced: in
            // the third pass Pad_D_1 is cut to Pad_D_ and becomes Pad_D_2.
            cand = cand.substr(0, cand.rfind('_') + 1);
            cand += std::to_string(pass - 1);
        }
        cand += ".kivsnap";
        // Bounds both the length of the name and the number of tries, so the loop ends even in a
        // folder where every candidate is taken.
        if (cand.size() > 2047 || pass > 100000)
            return empty();
    }
    return sym(cand.c_str());
}

// Stores the chosen name and folder in the writer, so a later build carries them in its reference
// and a later write goes to the same file.
t_kiv_err snapshotwriter_writefilesnapshot(t_snapshotwriter *x)
{
    if (!x)
        return -1;
    if (!x->filename->name[0]) {
        // Runs before the folder default below; newname falls back to the same default folder, so
        // the name is checked where the file will go. If it finds none, the empty name is refused
        // by plain_name.
        x->filename = snapshot_newname(x);
        x->pos = -1;
    }
    if (!x->folder->name[0])
        x->folder = snapshot_snapshotfolder();
    snapshotwriter_ensure_suffix(x);
    if (!plain_name(x->filename->name))
        return -1;
    short path = 0;
    char fname[4096] = "";
    const std::string joined = std::string(x->folder->name) + "/" + x->filename->name;
    if (path_frompotentialpathname(joined.c_str(), &path, fname))
        return -1;
    snapshotwriter_saveto(x, fname, path);
    return 0;
}

// ---------------------------------------------------------------- reader

t_snapshotreader *snapshotreader_new()
{
    classes_up();
    auto *x = static_cast<t_snapshotreader *>(object_alloc(s_reader));
    if (!x)
        return nullptr;
    x->filetype = x->type = x->subtype = x->name = x->origin = x->filename = x->filepath = empty();
    x->filepos = -1;
    return x;
}

// Works on a clone, so the caller keeps d and may change or free it while the reader lives.
t_snapshotreader *snapshotreader_from_dictionary(t_dictionary *d)
{
    return d ? reader_taking(dictionary_clone(d)) : nullptr;
}

t_snapshotreader *snapshotreader_from_filename(const char *filename, short path)
{
    t_filehandle fh = nullptr;
    if (!filename || path_opensysfile(filename, path, &fh, PATH_READ_PERM))
        return nullptr;
    char **text = reinterpret_cast<char **>(sysmem_newhandle(0));
    // TEXTFILE_TERMINATE ends the text with a zero byte, which dictionary_fromjson needs because
    // it receives only a pointer and no length.
    const t_kiv_err r = text ? sysfile_readtextfile(fh, text, 0, TEXTFILE_TERMINATE) : -1;
    sysfile_close(fh);
    t_dictionary *d = nullptr;
    if (!r && text && *text)
        d = dictionary_fromjson(*text);
    if (text)
        sysmem_freehandle(reinterpret_cast<t_handle>(text));
    return d ? reader_taking(d) : nullptr;
}

// Opens the file only in the folder the reference stores, without the search path that
// snapshot_getfilenameandvol tries first. A reference without a folder gives null.
t_snapshotreader *snapshotreader_from_fileref(t_snapshotreader *x)
{
    if (!x || !x->filepath->name[0] || !plain_name(x->filename->name))
        return nullptr;
    short path = 0;
    char fname[4096] = "";
    if (path_frompathname(x->filepath->name, &path, fname))
        return nullptr;
    return snapshotreader_from_filename(x->filename->name, path);
}

namespace
{
// On success name becomes the name that was found, which may differ from the one asked for. On
// failure it is unchanged, so callers can go on to a second attempt with it.
bool locate_snapshot(std::string &name, short *path)
{
    t_fourcc types[16] = {};
    short count = 0;
    typelist_make(types, 0x10, &count);
    char buf[4096];
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    t_fourcc type = 0;
    if (locatefile_extended(buf, path, &type, types, count))
        return false;
    name = buf;
    return true;
}
} // namespace

t_snapshotreader *snapshotreader_from_userpath(t_symbol *filename, long)
{
    if (!filename || !filename->name[0])
        return nullptr;
    std::string name = filename->name;
    if (name.size() > 511)
        name.resize(511);
    short path = 0;
    if (!locate_snapshot(name, &path)) {
        // Only a name without a dot gets a second try: "Pad" is looked up again as "Pad.kivsnap",
        // while "Pad.2" fails at once.
        if (name.find('.') != std::string::npos)
            return nullptr;
        name += ".kivsnap";
        if (!locate_snapshot(name, &path))
            return nullptr;
    }
    t_snapshotreader *x = snapshotreader_from_filename(name.c_str(), path);
    if (!x)
        return nullptr;
    char folder[4096] = "";
    // The empty file name asks for the folder itself. If it cannot be expressed, the reader is
    // still returned, only without a new reference.
    if (path_topotentialname(path, "", folder, 0))
        return x;
    // Any reference in the file text is replaced by one naming the place where the file was just
    // found.
    dictionary_deleteentry(x->source, sym("fileref"));
    snapshot_append_fileref(x->source, x->name, sym(name.c_str()), sym(folder), x->origin, -1);
    // Brings filename, filepath and filepos in line with the new reference; without it they would
    // still hold the values from the first parse.
    parse(x);
    return x;
}

// Returns 1 when the snapshot's type is among the given ones. With listflag set, a snapshot of
// type "list" is judged by its entries instead, and one entry of another type is enough for 0.
// With listflag 0, "list" has to be among the given types itself.
long snapshotreader_fitstype(t_snapshotreader *x, long count, t_symbol **types, long listflag)
{
    if (!x)
        return 0;
    auto accepted = [&](t_symbol *t) {
        for (long i = 0; i < count; ++i)
            if (types && types[i] == t)
                return true;
        return false;
    };
    if (listflag && x->type == sym("list")) {
        t_object *entries = nullptr;
        // A list without entries contains nothing unsuitable, so it fits.
        if (!x->list || dictionary_getatomarray(x->list, sym("entries"), &entries) || !entries)
            return 1;
        long n = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(entries), &n, &av);
        for (long i = 0; i < n; ++i) {
            auto *o = static_cast<t_object *>(atom_getobj(av + i));
            // Elements that are not dictionaries, and below those that are not valid snapshots,
            // are skipped and do not count against the list.
            if (atom_gettype(av + i) != A_OBJ || !o || object_classname(o) != sym("dictionary"))
                continue;
            t_snapshotreader *e = snapshotreader_from_dictionary(reinterpret_cast<t_dictionary *>(o));
            if (!e)
                continue;
            const bool ok = accepted(e->type);
            object_free(e);
            if (!ok)
                return 0;
        }
        return 1;
    }
    return accepted(x->type) ? 1 : 0;
}

namespace
{
// The same answer from the file the reader's reference names.
template <typename Get> t_kiv_err from_file(t_snapshotreader *x, t_dictionary **out, Get get)
{
    *out = nullptr;
    // Without a file name there is no file to ask, so the output stays null and the call fails.
    if (!x->filename->name[0])
        return -1;
    t_snapshotreader *f = snapshotreader_from_fileref(x);
    if (!f)
        return -1;
    t_kiv_err r = get(f, out);
    // The result is a clone, so it stays valid after the file's reader is freed.
    object_free(f);
    return r;
}
} // namespace

t_kiv_err snapshotreader_getsnapshot(t_snapshotreader *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    if (x->source) {
        *out = dictionary_clone(x->source);
        return *out ? 0 : -4;
    }
    return from_file(x, out, snapshotreader_getsnapshot);
}

// The caller owns the clone it receives. When the dictionary has no payload of its own, the
// referenced file is read on each call, since nothing is kept in x.
t_kiv_err snapshotreader_getpayload(t_snapshotreader *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    if (x->source && x->payload) {
        *out = dictionary_clone(x->payload);
        return *out ? 0 : -4;
    }
    return from_file(x, out, snapshotreader_getpayload);
}

t_kiv_err snapshotreader_getlist(t_snapshotreader *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    if (x->source && x->list) {
        *out = dictionary_clone(x->list);
        return *out ? 0 : -4;
    }
    return from_file(x, out, snapshotreader_getlist);
}

t_symbol *snapshotreader_getname(t_snapshotreader *x)
{
    return x ? x->name : empty();
}

t_symbol *snapshotreader_getorigin(t_snapshotreader *x)
{
    return x ? x->origin : empty();
}

t_symbol *snapshotreader_gettype(t_snapshotreader *x)
{
    return x ? x->type : empty();
}

// Looks only at the dictionary in memory, so it can be 0 although getpayload would succeed by
// reading the referenced file.
long snapshotreader_haspayload(t_snapshotreader *x)
{
    return x && x->source && x->payload ? 1 : 0;
}

long snapshotreader_haslist(t_snapshotreader *x)
{
    return x && x->source && x->list ? 1 : 0;
}

t_symbol *snapshotreader_getfileid(t_snapshotreader *x)
{
    return x ? snapshot_getfileid(x->source) : empty();
}

// ---------------------------------------------------------------- single keys

t_symbol *snapshot_getname(t_dictionary *d)
{
    return getsym(d, "name");
}

t_symbol *snapshot_getorigin(t_dictionary *d)
{
    return getsym(d, "origin");
}

t_symbol *snapshot_gettype(t_dictionary *d)
{
    return getsym(d, "type");
}

t_symbol *snapshot_getsubtype(t_dictionary *d)
{
    return getsym(d, "subtype");
}

void snapshot_setname(t_dictionary *d, t_symbol *name)
{
    if (!d || !name)
        return;
    // Removes the old entry first, so the dictionary holds a single name.
    dictionary_deleteentry(d, sym("name"));
    dictionary_appendsym(d, sym("name"), name);
}

char snapshot_getembed(t_dictionary *d)
{
    t_atom_long v = 0;
    if (d)
        dictionary_getlong(d, sym("embed"), &v);
    return char(v != 0);
}

void snapshot_setembed(t_dictionary *, long)
{
    // A stored snapshot's embed flag is never rewritten.
}

// Empty when d is null, has no reference, or the reference has no id.
t_symbol *snapshot_getfileid(t_dictionary *d)
{
    return getsym(getdict(d, "fileref"), "snapshotfileid");
}

void snapshot_getfilepathandname(t_dictionary *d, t_symbol **folder, t_symbol **filename)
{
    t_dictionary *ref = getdict(d, "fileref");
    if (folder)
        *folder = getsym(ref, "filepath");
    if (filename)
        *filename = getsym(ref, "filename");
}

// Both outputs may be null. On failure filename is set to the empty symbol and path is not
// written, so callers must test the result before using path.
t_kiv_err snapshot_getfilenameandvol(t_dictionary *d, t_symbol **filename, short *path)
{
    t_dictionary *ref = getdict(d, "fileref");
    t_symbol *name = getsym(ref, "filename"), *folder = getsym(ref, "filepath");
    if (filename)
        *filename = empty();
    if (!name->name[0] || !plain_name(name->name))
        return -1;
    std::string n = name->name;
    short p = 0;
    if (!locate_snapshot(n, &p)) {
        char fname[4096] = "";
        const std::string joined = std::string(folder->name) + "/" + name->name;
        // The stored folder is used only after the search path has found nothing, so a file of the
        // same name on the search path wins.
        if (!folder->name[0] || path_frompathname(joined.c_str(), &p, fname))
            return -1;
        n = fname;
    }
    // A name found by the folder's cache or by its form may no longer be on
    // disk.
    if (!exists_in(p, n))
        return -1;
    if (filename)
        *filename = sym(n.c_str());
    if (path)
        *path = p;
    return 0;
}

long snapshot_fileexists(t_dictionary *d)
{
    return snapshot_getfilenameandvol(d, nullptr, nullptr) == 0 ? 1 : 0;
}

void snapshot_deletefile(t_dictionary *d)
{
    t_symbol *name = nullptr;
    short path = 0;
    if (snapshot_getfilenameandvol(d, &name, &path))
        return;
    // Formed before the deletion, so the database can still be told which file has gone.
    const std::string full = full_path(path, name->name);
    // kivdb_removefile is a weak symbol and is null when the browser library is not linked, so its
    // address has to be tested before the call.
    if (path_deletefile(name->name, path) == 0 && !full.empty() && kivdb_removefile)
        kivdb_removefile(full.c_str());
}

// Replaces any reference in target. The stored folder is in the database's path form, while the
// file id is computed from the folder as it was given; with no folder, the id is computed with
// path 0.
void snapshot_append_fileref(t_dictionary *target, t_symbol *name, t_symbol *filename, t_symbol *folder,
                             t_symbol *origin, t_atom_long pos)
{
    if (!target)
        return;
    t_dictionary *ref = dictionary_new();
    if (!ref)
        return;
    char conformed[4096] = "";
    short path = 0;
    if (folder && folder->name[0]) {
        // A folder the database form cannot express is kept as it was given.
        if (path_nameconform(folder->name, conformed, PATH_STYLE_DEFAULT, PATH_TYPE_FILEDB) || !conformed[0])
            std::snprintf(conformed, sizeof conformed, "%s", folder->name);
        char fname[4096] = "";
        path_frompathname(folder->name, &path, fname);
    }
    dictionary_appendsym(ref, sym("name"), name ? name : empty());
    dictionary_appendsym(ref, sym("filename"), filename ? filename : empty());
    dictionary_appendsym(ref, sym("filepath"), sym(conformed));
    dictionary_appendlong(ref, sym("filepos"), pos);
    dictionary_appendsym(ref, sym("snapshotfileid"),
                         snapshot_createfileid(filename ? filename->name : "", path, origin, pos));
    dictionary_deleteentry(target, sym("fileref"));
    // The new dictionary is handed over to target and is not freed here.
    dictionary_appenddictionary(target, sym("fileref"), reinterpret_cast<t_object *>(ref));
}

// Hashes the full path, the origin and the position joined without separators: path
// "/a/Pad.kivsnap", origin "synth" and position -1 give the text "/a/Pad.kivsnapsynth-1". Moving
// or renaming the file therefore changes its id, while editing its contents does not.
t_symbol *snapshot_createfileid(const char *filename, short path, t_symbol *origin, t_atom_long pos)
{
    char posbuf[16];
    std::snprintf(posbuf, sizeof posbuf, "%d", int32_t(pos));
    const std::string text =
        full_path(path, filename ? filename : "") + (origin ? origin->name : "") + posbuf;
    char *digest = nullptr;
    if (md5_hash(text.data(), long(text.size()), &digest) || !digest)
        return empty();
    t_symbol *id = sym(digest);
    sysmem_freeptr(digest);
    return id;
}

t_symbol *snapshot_snapshotfolder()
{
    // A project that names a folder for snapshots is asked first.
    if (t_object *project = event_getproject(nullptr)) {
        // Asked first whether the project has such a method, so projects without one fall through
        // to the user's folder; so does an answer of 0.
        if (zgetfn(project, sym("getpathforfilekind"))) {
            short p = short(reinterpret_cast<intptr_t>(
                object_method(project, sym("getpathforfilekind"), sym("kivsnapshot"))));
            char buf[4096] = "";
            if (p && path_topathname(p, "", buf) == 0)
                return sym(buf);
        }
    }
    const short user = path_userkivfolder();
    short folder = 0;
    char buf[4096] = "";
    if (user && path_getpath(user, "Snapshots", &folder) == 0 && folder &&
        path_topathname(folder, "", buf) == 0)
        return sym(buf);
    // Reached when the folder was not found or its path could not be formed. Creation is tried
    // next, then the desktop; if that fails too, the result is the empty symbol, so callers must
    // expect an empty folder name.
    folder = 0;
    const short err = user ? path_createfolder(user, "Snapshots", &folder) : -1;
    if (err)
        error("could not create '%s' folder in the Kiv folder (%i)", "Snapshots", int(err));
    if (!folder)
        folder = path_desktopfolder();
    if (folder && path_topathname(folder, "", buf) == 0)
        return sym(buf);
    return empty();
}
