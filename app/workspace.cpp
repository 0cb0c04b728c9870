#include "app/workspace.h"

#include "kernel/platform/opener.h"

#include "kiv.h"
#include "kiv_path.h"

#include <cstdint>
#include <string>

namespace
{

// Methods are kept under one generic type and called through the type they
// were declared with.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_class = nullptr;

void *workspace_new(void)
{
    return object_alloc(s_class);
}

// The path id travels as the pointer-sized first argument.
void workspace_revealinfinder(t_object *x, void *path, char *name)
{
    const auto id = static_cast<int16_t>(reinterpret_cast<intptr_t>(path));
    char full[MAX_PATH_CHARS] = "";
    const char *file = name ? name : "";
    if (path_toabsolutesystempath(id, file, full) != 0 || !*full) {
        object_error(x, "revealinfinder: %s cannot be found", *file ? file : "the folder");
        return;
    }
    std::string why;
    // A folder asked for by itself is opened; a file is shown in its folder.
    const int err = *file ? opener_reveal(full, &why) : opener_open(full, &why);
    if (err != 0)
        object_error(x, "revealinfinder: %s", why.c_str());
}

} // namespace

void workspace_initclass(void)
{
    if (s_class)
        return;
    if (t_kivclass *c = class_findbyname(gensym("nobox"), gensym("workspace"))) {
        s_class = c;
        return;
    }
    t_kivclass *c =
        class_new("workspace", as_method(workspace_new), nullptr, long(sizeof(t_object)), nullptr, 0);
    class_addmethod(c, as_method(workspace_revealinfinder), "revealinfinder", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
