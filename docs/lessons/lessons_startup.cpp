/*
 * Connects the lessons to the rest of the program by handing over functions and tables that are
 * called later. lessons_fill_startup registers the class set-up steps, and
 * lessons_receiver_initclass puts the handlers defined here on the global receiver's class, where
 * they pass their arguments on to the examples and the browser.
 */
#include "docs/lessons/lessons_startup.h"

#include "docs/lessons/examples.h"
#include "docs/lessons/lesson.h"
#include "docs/lessons/lessonbrowser.h"
#include "patcher/frame/drawercontroller.h"
#include "projects/projects_seams.h"

namespace
{
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
void kiv_listexamples(t_object *, t_jmenu *menu)
{
    if (t_jcommand *c = jcommand_lookup(gensym("example")))
        examples_enumerate(menu, c);
}

void kiv_example(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // The argument is the id of a menu item, which is turned back into the item before the example
    // is opened.
    if (argc > 0 && argv)
        examples_fromcmd(jmenuitem_fromid(static_cast<long>(atom_getlong(argv))));
}

void kiv_lessonbrowser(t_object *, t_symbol *, long, t_atom *)
{
    lessonbrowser_showwindow();
}

// Static, because its address is handed over and must stay valid after start-up.
const t_projects_docs_services s_projects_docs = {lessonbrowser_harvestlessons};

void kiv_examplebyname(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM)
        examples_fromname(atom_getsym(argv));
}
} // namespace

void lessons_fill_startup(t_lessonbrowser_showbrowser showbrowserwindow)
{
    jpatcher_api_setinitfn("lesson_initclass", lesson_initclass);
    // The drawer's view maker is set in the same step as the class, so it is not in place before
    // the class is set up.
    jpatcher_api_setinitfn("lessonbrowser_initclass", [] {
        lessonbrowser_initclass();
        drawercontroller_setviewmaker("Lessons", lessonbrowser_drawerview);
    });
    lessonbrowser_setbrowserwindow(showbrowserwindow);
    lesson_fill_seams();
    projects_docs_services_set(&s_projects_docs);
}

void lessons_receiver_initclass(t_kivclass *c)
{
    class_replacemethod(c, M(kiv_openlesson), "openlesson", A_GIMME, 0);
    class_replacemethod(c, M(kiv_listexamples), "listexamples", A_CANT, 0);
    class_replacemethod(c, M(kiv_example), "example", A_GIMME, 0);
    class_replacemethod(c, M(kiv_examplebyname), "examplebyname", A_GIMME, 0);
    class_replacemethod(c, M(kiv_lessonbrowser), "lessonbrowser", A_GIMME, 0);
}
