#include "docs/lessons/examples.h"

#include "model/patcher/jpatcher_script.h"
#include "kernel/platform/user_folders.h"

#include <string>

#include <cstring>

namespace
{

constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

int16_t s_examples_path = 0;
bool s_examples_inited = false;
t_jmenu_enumtable *s_examples_hashtab = nullptr;

// The support folder's Examples. Only the authoring edition makes that
// folder; this program reads one that is there all the same, under the
// folder name of its own edition. Without one, the examples that ship with
// the program in its resources ("examples", copied there by the build) are
// the menu, so a new user finds them on a first run.
int16_t find_examples()
{
    if (const int16_t id = path_examplesfolder())
        return id;
    const std::string folder =
        userfolders_appsupport() + "/Verdalune/" + path_userkivfoldername() + "/Examples";
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (path_frompathname(folder.c_str(), &id, name) == 0 && !name[0])
        return id;
    const int16_t support = path_getsupportpath();
    if (support && path_getpath(support, "examples", &id) == 0)
        return id;
    return 0;
}

// The menu layer's filter form: the same answer for files and folders.
long menu_filter(const char *name, short, t_fourcc type, void *)
{
    return examples_filter(type, name);
}

} // namespace

extern "C" {

long examples_filter(t_fourcc type, const char *name)
{
    if (!name)
        return 1;
    if (type == k_fold)
        return std::strcmp(name, "lib") == 0 ? 1 : 0;
    if (std::strstr(name, ".kivpat") || std::strstr(name, ".kivhelp"))
        return 0;
    return std::strstr(name, ".okvd") ? 0 : 1;
}

void examples_enumerate(t_jmenu *menu, t_jcommand *command)
{
    if (!s_examples_inited) {
        s_examples_inited = true;
        s_examples_path = find_examples();
    }
    if (!s_examples_path || !menu || !command)
        return;
    if (s_examples_hashtab)
        jmenu_enumtable_free(s_examples_hashtab);
    s_examples_hashtab = jmenu_enumtable_new();
    // Patcher documents and devices: the filter lists device files too.
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, 1 | 8, &count);
    jmenu_enumerate_path_ext(menu, command, s_examples_path,
                             JMENU_ENUMERATE_RECURSE | JMENU_ENUMERATE_STRIPSUFFIX, menu_filter, menu_filter,
                             types, count, s_examples_hashtab, 0, nullptr);
}

void *examples_openfile(const char *name, short path)
{
    auto *x = static_cast<t_object *>(onecopy_fileload(name, path));
    if (x && ispatcher(x))
        if (t_object *view = jpatcher_get_firstview(x))
            object_attr_setlong(view, gensym("listwindow"), 0);
    return x;
}

void examples_fromcmd(t_jmenuitem *item)
{
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS] = "";
    short path = 0;
    if (item && s_examples_hashtab &&
        jmenu_enumerate_getfile(s_examples_hashtab, item->id, &type, file, &path, nullptr) == 0)
        examples_openfile(file, path);
}

void examples_fromname(t_symbol *name)
{
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS] = "";
    short path = 0;
    if (name && s_examples_hashtab &&
        jmenu_enumerate_getfilebyname(s_examples_hashtab, name, &type, file, &path, nullptr) == 0)
        examples_openfile(file, path);
}

} // extern "C"

void examples_reset(void)
{
    if (s_examples_hashtab)
        jmenu_enumtable_free(s_examples_hashtab);
    s_examples_hashtab = nullptr;
    s_examples_inited = false;
    s_examples_path = 0;
}
