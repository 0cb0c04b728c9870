// Installing and removing packages at start-up. A package whose external
// objects are loaded cannot be replaced while the program runs, so such work
// is written into "packages_install.json" in the preferences folder's
// "packages_install" and done here, before packages are used. Archives go
// through the zip class; one is unpacked beside the install root's packages
// first and only moved into place when it unpacked whole, so that a failed
// install leaves the old package where it was.

#include "projects/kivzlib.h"
#include "projects/packages.h"
#include "projects/projects_internal.h"

#include "kiv.h"
#include "kernel/platform/user_folders.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr long k_domain_install = 4;
// A file written within this many seconds of the install is part of it.
constexpr uint64_t k_install_slack = 5;

t_symbol *S(const char *s)
{
    return gensym(s);
}

std::string native(int16_t path, const char *name)
{
    char buf[MAX_PATH_CHARS];
    if (!path || path_toabsolutesystempath(path, name ? name : "", buf) != 0)
        return {};
    return buf;
}

// A folder's name without a trailing separator, so that names compare.
fs::path clean(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return fs::path(p).lexically_normal();
}

uint64_t now_1904()
{
    return uint64_t(std::time(nullptr)) + uint64_t(SYSTIME_EPOCH_OFFSET);
}

t_atom_long getlong(t_dictionary *d, const char *key, t_atom_long dflt)
{
    t_atom_long v = dflt;
    if (d)
        dictionary_getlong(d, S(key), &v);
    return v;
}

// The texts of an array entry (one text alone reads as a one-text array).
std::vector<std::string> texts_of(t_dictionary *d, const char *key)
{
    std::vector<std::string> out;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != 0)
        return out;
    auto take = [&](t_atom *a) {
        if (atom_gettype(a) == A_SYM)
            out.emplace_back(atom_getsym(a)->name);
    };
    for (long i = 0; i < ac; i++) {
        t_atom *a = av + i;
        if (atom_gettype(a) == A_OBJ && atom_getobj(a) &&
            object_classname(static_cast<t_object *>(atom_getobj(a))) == S("atomarray")) {
            long n = 0;
            t_atom *items = nullptr;
            atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(a)), &n, &items);
            for (long k = 0; k < n; k++)
                take(items + k);
        } else {
            take(a);
        }
    }
    return out;
}

// A package name becomes a folder of the install root: it must be one plain
// name, never a way up or across.
bool folder_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/:\\") == std::string::npos;
}

bool ends_as_folder(const std::string &name)
{
    return !name.empty() && (name.back() == '/' || name.back() == ':' || name.back() == '\\');
}

// Modification date in seconds since 1904, of the item itself (a link is not
// followed).
bool moddate(const fs::path &p, uint64_t &date)
{
    struct stat sb{};
    if (::lstat(p.c_str(), &sb) != 0)
        return false;
    date = uint64_t(sb.st_mtime) + uint64_t(SYSTIME_EPOCH_OFFSET);
    return true;
}

bool newer_inside(const fs::path &folder, uint64_t after, uint64_t install)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        const bool dir = it->is_directory(ec) && !it->is_symlink(ec);
        if (dir && newer_inside(p, after, install))
            return true;
        uint64_t date = 0;
        if (moddate(p, date) && date > after) {
            cpost(dir ? "Modified folder %s found (mod: %llu, install: %llu\n"
                      : "Modified file %s found (mod: %llu, install: %llu\n",
                  p.filename().c_str(), static_cast<unsigned long long>(date),
                  static_cast<unsigned long long>(install));
            return true;
        }
    }
    return false;
}

// A code point that is a space or a punctuation mark: besides ASCII, the
// Latin-1 marks and spaces, the general punctuation block (the spaces the
// date formatter puts before "AM" and "PM" among them), the ideographic
// space and marks, and the full-width marks.
bool space_or_punct(uint32_t c)
{
    if (c < 0x80)
        return std::isspace(int(c)) || std::ispunct(int(c));
    return (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) ||
           (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
           (c >= 0xFF5B && c <= 0xFF65);
}

// "name_date", the local date and time as the date formatter writes it.
std::string backup_name(const std::string &name)
{
    t_datetime now{};
    systime_datetime(&now);
    char date[256] = "";
    sysdateformat_formatdatetime(&now, 0, nullptr, date, sizeof date);
    return packages_backupname(name, date);
}

// Moves the package folder out of the way: into a zip in "Packages
// (removed)" beside the install root, else onto the Desktop. True when the
// folder is gone.
bool back_up(const fs::path &folder, const std::string &name)
{
    std::error_code ec;
    fs::path backups = folder.parent_path().parent_path() / "Packages (removed)";
    fs::create_directories(backups, ec);
    if (!fs::is_directory(backups, ec))
        backups = native(path_desktopfolder(), "");
    if (!backups.empty()) {
        if (t_object *z = static_cast<t_object *>(object_new(S("nobox"), S("kivzlib")))) {
            const std::string dest = (backups / backup_name(name)).string();
            const auto r = t_atom_long(object_method(z, S("zipext"), (void *)folder.c_str(), (void *)dest.c_str(),
                                                     (void *)".kivpack"));
            object_free(z);
            if (r == 0) {
                fs::remove_all(folder, ec);
                return !fs::exists(fs::symlink_status(folder, ec));
            }
        }
    }
    const std::string desktop = native(path_desktopfolder(), "");
    if (desktop.empty())
        return false;
    fs::rename(folder, fs::path(desktop) / folder.filename(), ec);
    return !ec;
}

// The entries that tell what an archive holds: the top folder (the first
// component of the first folder entry) and the "package-info.json" entry.
struct t_layout {
    std::string top, info;
};

t_layout layout_of(t_atomarray *names)
{
    t_layout l;
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(names, &n, &av);
    for (long i = 0; i < n; i++) {
        if (atom_gettype(av + i) != A_SYM)
            continue;
        const std::string name = atom_getsym(av + i)->name;
        if (l.top.empty() && ends_as_folder(name))
            l.top = name.substr(0, name.find_first_of("/:\\"));
        if (l.info.empty() && name.find("package-info.json") != std::string::npos)
            l.info = name;
    }
    // An archive without folder entries still has its files under one
    // folder: the one its information file lies in.
    if (l.top.empty() && !l.info.empty() && l.info != "package-info.json")
        l.top = l.info.substr(0, l.info.find_first_of("/:\\"));
    return l;
}

// The archive's "package-info.json" parsed; null when it cannot be read or
// is not a dictionary.
t_dictionary *read_info(t_object *z, const std::string &archive, const std::string &entry)
{
    char *data = nullptr;
    long size = 0;
    if (t_atom_long(object_method(z, S("getfiledata"), (void *)archive.c_str(), (void *)entry.c_str(), &data,
                                  &size)) != 0 ||
        !data)
        return nullptr;
    t_dictionary *info = nullptr;
    if (t_jsonreader *reader = jsonreader_new()) {
        t_atom result{};
        if (jsonreader_parse_len(reader, data, size, &result) == 0 && atom_gettype(&result) == A_OBJ) {
            auto *o = static_cast<t_object *>(atom_getobj(&result));
            if (o && object_classname(o) == S("dictionary"))
                info = reinterpret_cast<t_dictionary *>(o);
            else if (o)
                object_free(o);
        }
        object_free(reader);
    }
    sysmem_freeptr(data);
    return info;
}

void mark_installed(const std::string &name)
{
    int16_t id = 0;
    if (path_getpath(packages_installroot(), name.c_str(), &id) != 0)
        return;
    t_dictionary *info = nullptr;
    if (dictionary_read("package-info.json", id, &info) != 0 || !info)
        return;
    dictionary_deleteentry(info, S("vluinstall"));
    dictionary_appendlong(info, S("vluinstall"), 1);
    dictionary_deleteentry(info, S("installdate"));
    dictionary_appendlong(info, S("installdate"), t_atom_long(now_1904()));
    dictionary_write(info, "package-info.json", id);
    object_free(info);
}

// Everything after the archive was read: clear the way, unpack, move into
// place. The watchers are stopped around it by the caller.
long install(t_object *z, const std::string &archive, const t_layout &layout, const std::string &name,
             bool existed)
{
    std::error_code ec;
    const fs::path root = native(packages_installroot(), "");
    if (root.empty()) {
        error("package installer: there is no folder to install %s into: the user's documents folder (%s) is "
              "missing. Nothing was installed.",
              name.c_str(), userfolders_documents().c_str());
        return -1;
    }
    const fs::path staging = root / (".kivinstall-" + name);
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec))
        return -1;
    // At the top level the information file means the archive is the
    // package's contents; otherwise it brings its own folder.
    const bool toplevel = layout.info == "package-info.json";
    const fs::path unpacked = toplevel ? staging : staging / layout.top;
    const auto r = t_atom_long(object_method(z, S("unzip"), (void *)archive.c_str(), (void *)staging.c_str()));
    if (r != 0 || !fs::is_directory(fs::symlink_status(unpacked, ec))) {
        fs::remove_all(staging, ec);
        return -1;
    }
    const fs::path target = root / name;
    const fs::file_status there = fs::symlink_status(target, ec);
    // Any archive can name an installed package in its information file:
    // the folder it replaces is kept as a backup, even one that came with
    // the program unchanged.
    if (existed && fs::exists(there)) {
        if (fs::is_directory(there)) {
            if (!back_up(target, name)) {
                fs::remove_all(staging, ec);
                return -1;
            }
        } else {
            fs::remove_all(target, ec);
        }
    }
    fs::rename(unpacked, target, ec);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return ec ? -1 : 0;
}

} // namespace

std::string packages_backupname(const std::string &name, const std::string &date)
{
    std::string out = name + "_";
    for (size_t i = 0; i < date.size();) {
        const auto b = static_cast<unsigned char>(date[i]);
        const size_t n = b < 0x80             ? 1
                         : (b & 0xE0) == 0xC0 ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 1;
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        bool whole = (b < 0x80 || n > 1) && i + n <= date.size();
        for (size_t k = 1; whole && k < n; k++) {
            const auto next = static_cast<unsigned char>(date[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!whole) {
            out += '_'; // not text: never part of a file name
            i++;
            continue;
        }
        if (space_or_punct(c))
            out += '_';
        else
            out.append(date, i, n);
        i += n;
    }
    return out;
}

extern "C" {

long packages_ismodified(const char *name)
{
    t_dictionary *info = packages_registryinfo(name);
    if (!info || !dictionary_hasentry(info, S("installdate")))
        return 0;
    const auto install = uint64_t(getlong(info, "installdate", 0));
    const std::string folder = native(int16_t(getlong(info, "vol", 0)), "");
    if (folder.empty())
        return 0;
    return newer_inside(folder, install + k_install_slack, install) ? 1 : 0;
}

long packages_removepackage(const char *name)
{
    t_dictionary *info = packages_registryinfo(name);
    if (!info || !getlong(info, "removable", 0))
        return -1;
    const std::string folder = native(int16_t(getlong(info, "vol", 0)), "");
    // Only a folder of the install root itself is deleted: never what a
    // link there leads to.
    const std::string root = native(packages_installroot(), "");
    if (folder.empty() || root.empty() || clean(folder).parent_path() != clean(root))
        return -1;
    const std::string keep = name; // the registry's record goes below
    std::error_code ec;
    packages_pausewatchers(true);
    fs::remove_all(folder, ec);
    packages_pausewatchers(false);
    const bool gone = !fs::exists(fs::symlink_status(folder, ec));
    packages_forget(keep.c_str());
    return gone ? 0 : -1;
}

long packages_unpack(const char *filename, int16_t folder, long startup, long mark)
{
    kivzlib_initclass();
    const std::string archive = filename ? native(folder, filename) : std::string();
    if (archive.empty())
        return -1;
    auto *z = static_cast<t_object *>(object_new(S("nobox"), S("kivzlib")));
    if (!z)
        return -1;
    auto *names = static_cast<t_atomarray *>(object_method(z, S("getfilelist"), (void *)archive.c_str()));
    if (!names) {
        error("package installer: can't read %s, or it holds entries that leave its folder. Can't extract.",
              filename);
        object_free(z);
        return -1;
    }
    const t_layout layout = layout_of(names);
    object_free(names);
    t_dictionary *info = layout.info.empty() ? nullptr : read_info(z, archive, layout.info);
    t_symbol *pname = nullptr;
    if (info)
        dictionary_getsym(info, S("name"), &pname);
    long result = -1;
    if (!info) {
        error("package installer: %s has no readable package-info.json. Can't extract.", filename);
    } else if (!pname) {
        cpost("package installer: package-info.json is missing package name. Can't extract.\n");
    } else if (!folder_name(pname->name)) {
        error("package installer: package name \"%s\" can't be a folder name. Can't extract.", pname->name);
    } else {
        const std::string name = pname->name;
        t_dictionary *old = packages_registryinfo(name.c_str());
        const bool existed = old != nullptr;
        const bool hasfolder = old && getlong(old, "vol", 0) != 0;
        const bool wasenabled = old && getlong(old, "enable", 1) != 0;
        if (existed)
            packages_enablepackage_internal(name.c_str(), 0, 0);
        if (!startup && hasfolder) {
            result = -1;
        } else {
            packages_pausewatchers(true);
            result = install(z, archive, layout, name, existed);
            if (result == 0) {
                if (mark)
                    mark_installed(name);
                packages_unforget(name.c_str());
                packages_setactivedomain(name.c_str(), k_domain_install);
                packages_notifymanager();
            } else if (existed && wasenabled) {
                // The old copy is still in place: it comes back as it was.
                packages_enablepackage_internal(name.c_str(), 1, 0);
            }
            packages_pausewatchers(false);
        }
    }
    if (info)
        object_free(info);
    object_free(z);
    return result;
}

void packages_startup(void)
{
    if (packages_insafemode() || packages_startupsuspended())
        return;
    packages_beginstartupwork();
    int16_t prefs = 0, schedule = 0;
    if (preferences_path("", 1, &prefs) == 0 && path_getpath(prefs, "packages_install", &schedule) == 0) {
        const std::string folder = native(schedule, "");
        t_dictionary *d = nullptr;
        if (dictionary_read("packages_install.json", schedule, &d) == 0 && d) {
            for (const std::string &name : texts_of(d, "remove"))
                packages_removepackage(name.c_str());
            std::error_code ec;
            for (const std::string &file : texts_of(d, "install"))
                if (folder_name(file) && fs::is_regular_file(fs::path(folder) / file, ec))
                    packages_unpack(file.c_str(), schedule, 1, 1);
            object_free(d);
            path_deletefile("packages_install.json", schedule);
        }
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    packages_endstartupwork();
}

} // extern "C"
