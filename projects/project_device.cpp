// Device projects: the project a device patcher carries in its document.
// The host application of device files is absent here: device files load as
// patchers and their device objects stay dormant, but the project travels
// with the patcher as it would inside the host.

#include "projects/project.h"
#include "projects/project_internal.h"

#include "kiv.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

t_symbol *S(const char *s)
{
    return gensym(s);
}

t_symbol *devicename(t_object *patcher)
{
    t_object *name = nullptr;
    if (patcher && object_obex_lookup(patcher, S("##devicename##"), &name) == 0 && name)
        return reinterpret_cast<t_symbol *>(name);
    return nullptr;
}

t_project *make_device(t_symbol *name, t_object *patcher)
{
    t_project *x = project_new(name, PROJECT_NOFOLDER, PROJECT_FLAG_DONTOPEN);
    if (!x)
        return nullptr;
    x->devicepatcher = patcher;
    t_object *vol = nullptr;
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
    x->folder = PROJECT_NOFOLDER;
    int16_t user = path_userkivfolder();
    std::string base = project_folderpath(user);
    if (base.empty())
        return;
    std::string n = x->name->name;
    if (auto pos = n.find(".okvd"); pos != std::string::npos)
        n.resize(pos);
    fs::path p = fs::path(base) / "Kiv for Tarn Devices" / (n + " Project");
    if (int16_t id = project_folderid(p.string()))
        x->folder = id;
}

} // namespace

extern "C" {

long project_is_device(t_project *x)
{
    if (!x || !x->devicepatcher)
        return 0;
    t_object *v = nullptr;
    if (object_obex_lookup(x->devicepatcher, S("##okvd##"), &v) == 0)
        return 1;
    t_object *owner = nullptr;
    return object_obex_lookup(x->devicepatcher, S("##plugdevice##"), &owner) == 0 && owner &&
                   object_classname(owner) == S("tarnowner")
               ? 1
               : 0;
}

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

void project_set_devpathtype(t_project *x, long type)
{
    if (type < 0 || type >= 3 || !project_is_device(x))
        type = 0;
    const long was = x->devpathtype;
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
    project_organize_setup(x, 0);
}

void project_set_devpath(t_project *x, t_symbol *path, long rebuild)
{
    const char *text = path && path->name[0] ? path->name : ".";
    if (!project_is_device(x))
        text = ".";
    std::string out = text;
    char buf[MAX_PATH_CHARS];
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
    x->devfolder = 0;
    recompute_folder(x);
    if (rebuild) {
        project_searchpath_addself(x);
        project_pathcache_rebuild(x);
    }
}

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
