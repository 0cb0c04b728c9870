// Device projects: the project a device patcher carries in its document.
// The host application of device files is absent here: device files load as
// patchers and their device objects stay dormant, but the project travels
// with the patcher as it would inside the host.

#include "projects/project.h"
#include "projects/project_internal.h"

#include "kernel/files/path_services.h"
#include "kiv.h"
#include "kiv_dialog.h"
#include "kiv_jpatcher_api.h"

#include "projects/kivzlib.h"
#include "projects/xpcoll_format.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Connects a project with the device patcher that carries it, and writes or packs device files.
// Both creation paths go through make_device and project_embed_in_existing_patcher, which set
// devicepatcher. project_is_device depends on that pointer and in turn gates the development path
// functions. The path's text, its type and the device's own folder decide which folder the project
// uses, with the resolved id cached in devfolder. Export loads the single top-level patcher, gives
// it a device project and writes both as tagged blocks, and freezing checks such a file before
// zipping a copy.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// The slot holds a symbol stored as an object pointer, so it is cast back and must not be used as
// an object. Null means no patcher or no name.
t_symbol *devicename(t_object *patcher)
{
    t_object *name = nullptr;
    if (patcher && object_obex_lookup(patcher, S("##devicename##"), &name) == 0 && name)
        return reinterpret_cast<t_symbol *>(name);
    return nullptr;
}

t_project *make_device(t_symbol *name, t_object *patcher)
{
    // Starts without a folder and unopened, as the folder follows from the development path later.
    t_project *x = project_new(name, PROJECT_NOFOLDER, PROJECT_FLAG_DONTOPEN);
    if (!x)
        return nullptr;
    x->devicepatcher = patcher;
    t_object *vol = nullptr;
    // The slot carries a folder id packed into the pointer value. It is a number, so it must never
    // be dereferenced or freed.
    if (object_obex_lookup(patcher, S("vol"), &vol) == 0)
        x->pluginvol = int16_t(reinterpret_cast<intptr_t>(vol));
    return x;
}

// The folder a device project keeps its files in: the development folder,
// else "<device> Project" in the default device folder when it exists.
void recompute_folder(t_project *x)
{
    int16_t dev = project_get_devpath(x);
    if (dev) {
        x->folder = dev;
        return;
    }
    // Set before the fallback is tried, so each way out below leaves a defined value.
    x->folder = PROJECT_NOFOLDER;
    int16_t user = path_userkivfolder();
    std::string base = project_folderpath(user);
    if (base.empty())
        return;
    std::string n = x->name->name;
    if (auto pos = n.find(".okvd"); pos != std::string::npos)
        n.resize(pos);
    // A device called Echo.okvd looks for a folder named "Echo Project".
    fs::path p = fs::path(base) / "Kiv for Tarn Devices" / (n + " Project");
    if (int16_t id = project_folderid(p.string()))
        x->folder = id;
}

constexpr t_fourcc k_okvd = KIV_FOURCC('o', 'k', 'v', 'd');
constexpr t_fourcc k_audioeffect = KIV_FOURCC('a', 'a', 'a', 'a');

std::vector<t_dataspec *> toplevel_items(t_project *x)
{
    std::vector<t_dataspec *> out;
    for (const auto &cat : x->items)
        for (t_dataspec *i : cat)
            if (i->toplevel)
                out.push_back(i);
    return out;
}

// The patcher file of an item: locatable, not an embedded patcher and of a
// patcher file type; its name, folder and type.
bool item_patcherfile(t_project *x, t_dataspec *item, char *name, int16_t *folder, t_fourcc *type)
{
    if (!item || item->embedded || item->folder == PROJECT_NOFOLDER)
        return false;
    std::snprintf(name, MAX_PATH_CHARS, "%s", item->name->name);
    // The lookup gets a copy, so asking about an item doesn't alter it.
    long local = item->local;
    if (project_locatefile_flags(x, name, folder, type, nullptr, 0, &local, 0) != 0)
        return false;
    t_fourcc patchers[TYPELIST_MAX];
    short n = 0;
    typelist_make(patchers, 0x1, &n);
    return *type && typelist_included(*type, patchers, n);
}

// The item's patcher loaded from its file, not shown; null when it has none.
t_object *item_loadpatcher(t_project *x, t_dataspec *item)
{
    char name[MAX_PATH_CHARS];
    int16_t folder = 0;
    t_fourcc type = 0;
    if (!item_patcherfile(x, item, name, &folder, &type))
        return nullptr;
    t_object *p = static_cast<t_object *>(fileload_type(name, folder, type));
    // A file may load as some other kind of object, which is freed here. A patcher that is
    // returned belongs to the caller, who must free it.
    return p && object_classname(p) == S("jpatcher") ? p : (p ? (object_free(p), nullptr) : nullptr);
}

// Writes a four-character tag, a 32-bit length with the low byte first, then the data. A length of
// 300 is stored as 2c 01 00 00. The tag must have at least four characters.
void append_block(std::string &out, const char *tag, const char *data, size_t size)
{
    out.append(tag, 4);
    const auto n = uint32_t(size);
    for (int i = 0; i < 4; i++)
        out.push_back(char((n >> (8 * i)) & 0xff));
    out.append(data, size);
}

// A device file: the kind block with the device type, then the patcher's
// document (which holds its device project).
t_kiv_err write_devicefile(t_object *patcher, t_fourcc type, const char *name, int16_t folder)
{
    char **text = nullptr;
    if (object_method(patcher, S("savetohandle"), &text) || !text)
        return -1;
    // The type goes out high byte first, so its characters appear in reading order, unlike the
    // block lengths.
    const char kind[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    std::string bytes;
    append_block(bytes, "okpf", kind, 4);
    size_t length = size_t(sysmem_handlesize(text));
    while (length && !(*text)[length - 1])
        length--; // the document's closing zero is not part of it
    append_block(bytes, "ptch", *text, length);
    // The text has been copied into bytes, so the handle is released before the file calls and
    // their error returns can't leak it.
    sysmem_freehandle(text);
    t_filehandle fh = nullptr;
    t_kiv_err err = path_createsysfile(name, folder, k_okvd, &fh);
    if (err || !fh)
        return err ? err : -1;
    t_atom_long count = t_atom_long(bytes.size());
    err = sysfile_write(fh, &count, bytes.data());
    if (err)
        fh->writefailed = 1; // nothing half-written is left behind
    // The file is closed even after a failed write, and the write error then takes precedence over
    // the close result.
    const t_kiv_err closed = sysfile_close(fh);
    return err ? err : closed;
}

} // namespace

extern "C" {

// Makes the same tests as the export without loading the patcher, so an export can still fail when
// this answers 1.
long project_exportokvd_enabled(t_project *x)
{
    const std::vector<t_dataspec *> top = toplevel_items(x);
    char name[MAX_PATH_CHARS];
    int16_t folder = 0;
    t_fourcc type = 0;
    return top.size() == 1 && item_patcherfile(x, top[0], name, &folder, &type) ? 1 : 0;
}

// Builds the device around a patcher freshly loaded from its file, and frees that patcher at the
// end. The project x is only read. Leaving the dialog without a choice returns 0, as result starts
// there.
long project_do_exportokvd(t_project *x)
{
    const std::vector<t_dataspec *> top = toplevel_items(x);
    if (top.size() != 1) {
        object_error(&x->ob, "Project needs to have exactly one top-level patcher.");
        return -1;
    }
    t_fourcc devicetype = t_fourcc(x->okvdtype);
    if (!devicetype) {
        object_warn(&x->ob, "No Kiv for Tarn device type specified in the Project Inspector, exporting as Audio "
                            "Effect");
        // Only the local value falls back, so the project's own setting stays empty.
        devicetype = k_audioeffect;
    }
    // Loading comes before the dialog, so a patcher that can't be used fails before the user is
    // asked for a name.
    t_object *patcher = item_loadpatcher(x, top[0]);
    if (!patcher)
        return -1;
    char file[MAX_FILENAME_CHARS];
    std::snprintf(file, sizeof file, "%s.okvd", x->name->name);
    short folder = 0;
    t_fourcc chosen = k_okvd;
    t_fourcc types[1] = {k_okvd};
    saveas_promptset("Export as Kiv for Tarn Device...");
    saveas_autoextension(1);
    saveas_setselectedtype(k_okvd);
    dialog_setkey(k_okvd);
    long result = 0;
    if (saveasdialog_extended(file, &folder, &chosen, types, 1) == 0) {
        // The contents travel as dictionaries, so the device project builds its own items instead
        // of sharing those of x. Both are freed below whether or not the device was made.
        t_dictionary *contents = project_serialize_contents(x, 1);
        t_dictionary *searchpath = project_serialize_searchpath(x);
        t_project *device = project_newfromdevicepatcher(S(file), patcher);
        if (device) {
            // Folder and path settings are copied before the search path and cache are built, and
            // the contents come last because locating files relies on both.
            device->folder = x->folder;
            device->okvdtype = long(devicetype);
            device->browsertext = x->browsertext;
            device->readonly = x->readonly;
            device->devpathtype = x->devpathtype;
            device->devpath = x->devpath;
            object_obex_store(patcher, S("##okvd##"), nullptr);
            project_deserialize_searchpath(device, searchpath);
            project_searchpath_addself(device);
            project_pathcache_rebuild(device);
            project_deserialize_contents(device, contents);
        }
        object_free(contents);
        object_free(searchpath);
        // The value 1 is packed into the pointer as a flag and is no object.
        object_obex_store(patcher, S("frozen"), reinterpret_cast<t_object *>(intptr_t(1)));
        result = device ? write_devicefile(patcher, devicetype, file, folder) : -1;
        if (result)
            object_error(&x->ob, "could not write device file %s", file);
    }
    object_free(patcher);
    return result;
}

// Works on the device file in the folder of the patcher's "vol" slot, which has to exist already.
// Returns 0 once the archive is written and -1 for every failure.
long project_freezedevice_and_ziptofile(t_project *x, const char *devicefile, int16_t folder, const char *zipfile)
{
    (void)folder;
    t_object *vol = nullptr;
    if (!project_is_device(x) || !devicefile || !zipfile ||
        object_obex_lookup(x->devicepatcher, S("vol"), &vol) != 0)
        return -1;
    const std::string from = project_folderpath(int16_t(reinterpret_cast<intptr_t>(vol)));
    // The name is appended to two folders below, so it must be a plain file name without a slash.
    if (from.empty() || !xpcoll_format_safename(devicefile) || std::strchr(devicefile, '/'))
        return -1;
    std::ifstream in(fs::path(from) / devicefile, std::ios::binary);
    if (!in)
        return -1;
    // The leading blocks, each a tag and a length, up to the patcher block.
    bool found = false;
    std::streamoff read = 0;
    // A block head must lie within the first 128 bytes. For a file written by write_devicefile the
    // first head takes 8 bytes and its data 4, so the second starts at 12 and matches.
    while (!found && read + 8 <= 128) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char *>(head), 8))
            return -1;
        read += 8;
        // Low byte first, the order append_block writes.
        const uint32_t n = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) |
                           (uint32_t(head[7]) << 24);
        found = std::memcmp(head, "ptch", 4) == 0;
        if (!found && !in.seekg(std::streamoff(n), std::ios::cur))
            return -1;
        // Skipped data counts toward the limit too, so a large first block ends the search.
        read += found ? 0 : std::streamoff(n);
    }
    if (!found)
        return -1;
    // The frozen copy: the device file in a folder of its own in the
    // temporary folder, zipped into the archive.
    const std::string temp = project_folderpath(path_tempfolder());
    if (temp.empty())
        return -1;
    std::string stem = devicefile;
    if (auto pos = stem.find(".okvd"); pos != std::string::npos)
        stem.resize(pos);
    const fs::path holder = fs::path(temp) / (stem + " snapshot");
    std::error_code ec;
    // Leftovers of an earlier run would otherwise be zipped along.
    fs::remove_all(holder, ec);
    fs::create_directories(holder, ec);
    // The scan moved the read position, and the copy needs the whole file from its first byte.
    in.seekg(0);
    {
        // The inner scope closes the stream before zipping. Otherwise bytes still in its buffer
        // could be absent from the archive.
        std::ofstream out(holder / devicefile, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!out) {
            fs::remove_all(holder, ec);
            return -1;
        }
    }
    const long r = kivzlib_zip(holder.c_str(), zipfile);
    // The holder folder goes away whether or not zipping worked.
    fs::remove_all(holder, ec);
    return r == 0 ? 0 : -1;
}

// A patcher counts as a device in two ways: it has the "##okvd##" slot, or its "##plugdevice##"
// slot names an owner of class tarnowner. A null project or one without a patcher is none.
long project_is_device(t_project *x)
{
    if (!x || !x->devicepatcher)
        return 0;
    t_object *v = nullptr;
    // Only the success of the lookup counts, and the value in the slot is ignored.
    if (object_obex_lookup(x->devicepatcher, S("##okvd##"), &v) == 0)
        return 1;
    t_object *owner = nullptr;
    return object_obex_lookup(x->devicepatcher, S("##plugdevice##"), &owner) == 0 && owner &&
                   object_classname(owner) == S("tarnowner")
               ? 1
               : 0;
}

// A non-null collective is written in every case, with null when the project is not frozen.
long project_is_frozendevice(t_project *x, t_object **collective)
{
    t_object *coll = project_is_device(x) ? jpatcher_get_collective(x->devicepatcher) : nullptr;
    if (collective)
        *collective = coll;
    return coll ? 1 : 0;
}

// Can be called again for the same pair: the patcher is not told twice, and no second item is
// added once one bears the project's name.
void project_embed_in_existing_patcher(t_project *x, t_object *patcher)
{
    if (object_attr_getobj(patcher, S("project")) != &x->ob)
        object_method(patcher, S("embedproject"), x);
    x->devicepatcher = patcher;
    if (project_finditem(x, x->name->name))
        return;
    auto *item = new t_dataspec;
    item->name = x->name;
    item->kind = "patcher";
    item->explicit_ = item->local = item->toplevel = 1;
    // The patcher lives in the document and has no file of its own. This value makes consolidation
    // and item_patcherfile pass the item over.
    item->folder = PROJECT_NOFOLDER;
    item->embedded = patcher;
    project_add_dataspec(x, item, nullptr);
}

t_project *project_newfromdevicepatcher(t_symbol *name, t_object *patcher)
{
    if (!patcher)
        return nullptr;
    t_project *x = make_device(name, patcher);
    if (!x)
        return nullptr;
    x->hideprojectwindow = 1;
    project_embed_in_existing_patcher(x, patcher);
    return x;
}

// Restores the project stored in a device patcher. The patcher needs a name, because the project
// takes it over. A null dictionary gives a project holding just the patcher.
t_object *project_newfrompatcherdictionary(t_object *patcher, t_dictionary *d)
{
    t_symbol *name = devicename(patcher);
    if (!name || !name->name[0]) {
        object_warn(nullptr, "device project: device patcher has no name!");
        return nullptr;
    }
    t_project *x = make_device(name, patcher);
    if (!x)
        return nullptr;
    project_embed_in_existing_patcher(x, patcher);
    if (d)
        project_deserialize(x, d);
    project_openactions_schedule(x);
    return &x->ob;
}

// An out-of-range type, or any type on a project that is no device, becomes 0.
void project_set_devpathtype(t_project *x, long type)
{
    if (type < 0 || type >= 3 || !project_is_device(x))
        type = 0;
    const long was = x->devpathtype;
    // autoorganize is saved only on leaving type 0 and restored on returning to it. Saving again
    // on a change from 1 to 2 would overwrite the remembered value with the 0 set here.
    if (type && !was) {
        x->rememberedautoorganize = x->autoorganize;
        x->autoorganize = 0;
    } else if (!type && was) {
        x->autoorganize = x->rememberedautoorganize;
    }
    x->devpathtype = type;
    // The same text in the form of the new type.
    if (type && was != type)
        project_set_devpath(x, x->devpath, 0);
    // Called last, as autoorganize may have changed above.
    project_organize_setup(x, 0);
}

// Stores the path in the form its type asks for and finds the project folder anew. An empty or
// null path becomes ".". If a conversion fails, or the device folder is unknown, the text is kept
// as given.
void project_set_devpath(t_project *x, t_symbol *path, long rebuild)
{
    const char *text = path && path->name[0] ? path->name : ".";
    if (!project_is_device(x))
        text = ".";
    std::string out = text;
    char buf[MAX_PATH_CHARS];
    // For type 2, "../lib" with a device folder of /a/dev becomes /a/lib. The branch for type 1
    // goes the other way.
    if (x->devpathtype == 2 && path_isrelativepath(text) && x->pluginvol) {
        int16_t id = 0;
        if (path_fromrelativepath(x->pluginvol, text, buf, &id, 0) == 0) {
            std::string p = project_folderpath(id);
            if (!p.empty())
                out = buf[0] ? p + "/" + buf : p;
        }
    } else if (x->devpathtype == 1 && !path_isrelativepath(text) && x->pluginvol) {
        if (path_torelativepath(x->pluginvol, text, buf) == 0)
            out = buf;
    }
    x->devpath = S(out.c_str());
    // The cached id belongs to the old path. It must be cleared before recompute_folder, which
    // asks project_get_devpath and would get the old folder back.
    x->devfolder = 0;
    recompute_folder(x);
    // project_set_devpathtype passes 0 and leaves this costlier step to its caller.
    if (rebuild) {
        project_searchpath_addself(x);
        project_pathcache_rebuild(x);
    }
}

// Gives the id of the development folder, or 0 when the project is no device, the type is 0, or
// the path is empty or doesn't lead to a folder. As 0 also marks an empty cache, a folder that was
// not found is looked up again on the next call.
int16_t project_get_devpath(t_project *x)
{
    if (!project_is_device(x) || !x->devpathtype || !x->devpath || !x->devpath->name[0])
        return 0;
    if (x->devfolder)
        return x->devfolder;
    const char *text = x->devpath->name;
    int16_t id = 0;
    if (path_isrelativepath(text)) {
        char name[MAX_PATH_CHARS];
        // A name left over after resolving means the path did not end at a folder, so it is not
        // accepted.
        if (x->pluginvol && path_fromrelativepath(x->pluginvol, text, name, &id, 1) == 0 && !name[0])
            x->devfolder = id;
    } else {
        x->devfolder = project_folderid(text);
    }
    return x->devfolder;
}

t_symbol *project_getdevpathtext(t_project *x)
{
    return x->devpath;
}

} // extern "C"
