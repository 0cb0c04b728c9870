/*
 * Holds a service table for each of five subsystems and forwards calls through it. A call fetches
 * its table afresh, tests the table and then the entry it needs, and only then calls through. With
 * either one absent, a call without a result does nothing and a call with a result gives 0 or a
 * null pointer, so callers need no test of their own. Results pass through unchanged, except that
 * showing the save-by-name overlay makes up its own 0 or 1, since that entry returns nothing.
 */
#include "projects/projects_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_projects_app_services> s_app;
t_seam_table<t_projects_docs_services> s_docs;
t_seam_table<t_projects_params_services> s_params;
t_seam_table<t_projects_filepreferences_services> s_filepreferences;
t_seam_table<t_projects_savebyname_services> s_savebyname;
} // namespace

void projects_app_services_set(const t_projects_app_services *s)
{
    s_app.set(s);
}

void projects_extras_update(void)
{
    const t_projects_app_services *t = s_app.get();
    if (t && t->extras_update)
        t->extras_update();
}

long projects_single_check(void)
{
    const t_projects_app_services *t = s_app.get();
    return (t && t->single_check) ? t->single_check() : 0;
}

void projects_docs_services_set(const t_projects_docs_services *s)
{
    s_docs.set(s);
}

void projects_lessons_harvest(void)
{
    const t_projects_docs_services *t = s_docs.get();
    if (t && t->harvestlessons)
        t->harvestlessons();
}

void projects_params_services_set(const t_projects_params_services *s)
{
    s_params.set(s);
}

void projects_snapshotlist_fileusage(t_object *list, void *buffer)
{
    const t_projects_params_services *t = s_params.get();
    if (t && t->snapshotlist_fileusage)
        t->snapshotlist_fileusage(list, buffer);
}

void projects_filepreferences_services_set(const t_projects_filepreferences_services *s)
{
    s_filepreferences.set(s);
}

t_object *projects_filepreferences_new(t_object *owner)
{
    const t_projects_filepreferences_services *t = s_filepreferences.get();
    return (t && t->filepreferences_new) ? t->filepreferences_new(owner) : nullptr;
}

void projects_filepreferences_doshow(t_object *editor)
{
    const t_projects_filepreferences_services *t = s_filepreferences.get();
    if (editor && t && t->filepreferences_doshow)
        t->filepreferences_doshow(editor);
}

void projects_savebyname_services_set(const t_projects_savebyname_services *s)
{
    s_savebyname.set(s);
}

long projects_savebyname_show(t_object *view, void *frame, t_object *owner)
{
    const t_projects_savebyname_services *t = s_savebyname.get();
    // The owner is required, while view and frame pass through untested; a 0 here means show was
    // not called and the owner was not handed over.
    if (!t || !t->show || !owner)
        return 0;
    t->show(view, frame, owner);
    return 1;
}
