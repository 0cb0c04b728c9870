// The owner of the save-by-name overlay that names a project's duplicate
// ("projectsave"): it proposes a free name in the default projects folder
// and, on Return, has the project clone itself there under the typed name.

#include "projects/projectsave.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_seams.h"

#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_translation.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Lives from projectsave_new_method until the "cleanup" message frees it. The view, frame and
// project are borrowed: nothing here frees them.
struct t_projectsave {
    t_object ob;
    t_object *view;
    void *frame;
    t_symbol *cmd;
    t_object *project;
    bool failed; // the last Return made no copy
};

t_kivclass *s_class = nullptr;
// Shared by every overlay: a second request soon after one went is ignored.
int64_t s_lastdismissed = 0;
// Overwritten by each proposal, so a result must be used or copied before the next call; m_gettext
// turns it into a symbol at once.
char s_proposed[256];

t_symbol *S(const char *s)
{
    return gensym(s);
}

template <class F> method pm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

const char *tr(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

int16_t default_folder(t_projectsave *x)
{
    // The message's result arrives as a pointer-sized value; cutting it to 16 bits gives the
    // folder id back with its sign.
    return int16_t(reinterpret_cast<intptr_t>(object_method(x->project, S("getdefaultpath"))));
}

void m_getcount(t_projectsave *, long *count)
{
    if (count)
        *count = 1;
}

// The overlay's messages speak in symbols (patcher/frame/SaveByNameComponent.h).
void m_gettext(t_projectsave *x, t_symbol **text)
{
    if (text)
        *text = S(projectsave_proposename(x->project));
}

void m_getcmd(t_projectsave *x, t_symbol **cmd)
{
    if (cmd)
        *cmd = x->cmd;
}

t_symbol *m_description(t_projectsave *)
{
    return S(tr("Duplicate Project"));
}

// A copy that could not be made is not reported as made; the project has
// posted why.
t_symbol *m_success(t_projectsave *x)
{
    return S(tr(x->failed ? "Project Not Duplicated" : "Project Duplicated!"));
}

void m_returnkey(t_projectsave *x, t_symbol *name)
{
    const char *text = name ? name->name : nullptr;
    // Set before the checks, so that an empty name or a lost project also counts as a failure when
    // m_success picks its text.
    x->failed = true;
    if (!text || !text[0] || !x->project)
        return;
    const int16_t folder = default_folder(x);
    auto *copy = static_cast<t_object *>(
        object_method(x->project, S("clone"), S(text), reinterpret_cast<void *>(intptr_t(folder))));
    x->failed = !copy;
    // Only the object of the new project goes; the folder that the clone wrote stays on disk.
    if (copy)
        object_free(copy);
}

void m_nothing(t_projectsave *) {}

void m_focuslost(t_projectsave *, t_symbol *) {}

void m_disappeartime(t_projectsave *, t_atom_long when)
{
    // Compared with systime_datetime_milliseconds in projectsave_new_method, so the overlay's time
    // must come from the same clock.
    s_lastdismissed = int64_t(when);
}

// The overlay's last message. The command is switched off before the view is told to update its
// commands, and the free comes last because both steps read x.
void m_cleanup(t_projectsave *x)
{
    if (x->cmd)
        windows_menu_command_setstate(x->cmd, 0);
    if (x->view)
        object_method(x->view, S("commandupdate"));
    object_free(x);
}

void m_notify(t_projectsave *, t_symbol *, t_symbol *, void *, void *) {}

void *projectsave_new_method(t_object *view, void *frame, t_symbol *cmd, t_object *project)
{
    if (systime_datetime_milliseconds() - s_lastdismissed < 1000)
        return nullptr;
    auto *x = static_cast<t_projectsave *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = view;
    x->frame = frame;
    x->cmd = cmd;
    x->project = project;
    x->failed = false;
    // Without a frame the object is returned with nothing shown. With a frame but no overlay, no
    // "cleanup" will ever arrive, so the object is freed here.
    if (frame && !projects_savebyname_show(view, frame, &x->ob)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

} // namespace

// Tries suffixes until a name is free: for "Song" with "Song Copy" on disk, n = 0 gives "Song
// Copy", which exists, and n = 1 gives "Song Copy 1". A null project gives an empty string.
const char *projectsave_proposename(t_object *project)
{
    s_proposed[0] = 0;
    if (!project)
        return s_proposed;
    const int16_t folder = int16_t(reinterpret_cast<intptr_t>(object_method(project, S("getdefaultpath"))));
    t_symbol *name = object_attr_getsym(project, S("name"));
    const std::string base = fs::path(project_folderpath(folder)).string();
    for (long n = 0;; n++) {
        char suffix[32] = "";
        if (n)
            std::snprintf(suffix, sizeof suffix, " %ld", n);
        std::snprintf(s_proposed, sizeof s_proposed, "%s Copy%s", name ? name->name : "", suffix);
        std::error_code ec;
        // With no default folder there is nothing to compare with, so the first proposal stands. A
        // failing disk query counts as free too; the clone makes its own check before it writes.
        if (base.empty() || !fs::exists(fs::path(base) / s_proposed, ec))
            break;
    }
    return s_proposed;
}

void projectsave_initclass(void)
{
    // The class pointer doubles as the guard: a second call registers nothing.
    if (s_class)
        return;
    s_class = class_new("projectsave", pm(projectsave_new_method), nullptr, sizeof(t_projectsave), nullptr,
                        A_CANT, 0);
    class_addmethod(s_class, pm(m_getcount), "getcount", A_CANT, 0);
    class_addmethod(s_class, pm(m_gettext), "gettext", A_CANT, 0);
    class_addmethod(s_class, pm(m_getcmd), "getcmd", A_CANT, 0);
    class_addmethod(s_class, pm(m_description), "savebynamedescriptionstring", A_CANT, 0);
    class_addmethod(s_class, pm(m_success), "savebynamesuccessstring", A_CANT, 0);
    class_addmethod(s_class, pm(m_returnkey), "savebynamereturnkey", A_CANT, 0);
    class_addmethod(s_class, pm(m_focuslost), "savebynamefocuslost", A_CANT, 0);
    class_addmethod(s_class, pm(m_nothing), "editclicked", A_CANT, 0);
    class_addmethod(s_class, pm(m_disappeartime), "disappeartime", A_CANT, 0);
    class_addmethod(s_class, pm(m_cleanup), "cleanup", A_CANT, 0);
    class_addmethod(s_class, pm(m_notify), "notify", A_CANT, 0);
    class_register(S("nobox"), s_class);
}
