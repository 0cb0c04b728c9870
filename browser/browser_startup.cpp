#include "browser/browser_startup.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_calendar.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdata.h"
#include "kiv_db.h"
#include "kiv_unibrowser.h"

#include "kernel/files/files_seams.h"
#include "model/patcher/patcher_seams.h"

namespace
{

// The search path tells the file database of the files it finds and loses,
// and that its first scan is done, and the packages of their project
// folders: the database layer's facade, which keeps no index in this system
// (a removal is never of a file it knew alone).
const t_filesseam_filedb k_filedb = {
    [](const char *nativepath) { kivdb_addfile(nativepath); },
    [](const char *nativepath) { kivdb_user_singleton_add(nativepath); },
    [](const char *nativepath) -> long { return kivdb_removefile(nativepath); },
    [] { kivdb_update_setready(1); },
    [](int16_t path, t_symbol *kind, t_symbol *package) {
        kivdb_addfolder_kind_package(path, kind, package);
    },
    kivdb_config,
};

// A patcher saved with snippet info has it made again from its boxes.
const t_patcher_snippet_services k_snippets = {jpatcher_getsnippetinfo};

} // namespace

void browser_startup(void)
{
    filesseam_set_filedb(&k_filedb);
    patcher_snippet_services_set(&k_snippets);
    jpatcher_api_setinitfn("unibrowser_search_initclass", unibrowser_search_initclass);
    jpatcher_api_setinitfn("querykind_initclass", querykind_initclass);
    jpatcher_api_setinitfn("browsermodel_initclass", browsermodel_initclass);
    jpatcher_api_setinitfn("browsercategories_initclass", browsercategories_initclass);
    jpatcher_api_setinitfn("collection_initclass", collection_initclass);
    jpatcher_api_setinitfn("calendar_init", calendar_init);
    jpatcher_api_setinitfn("unibrowser_initclass", unibrowser_initclass);
    jpatcher_api_setinitfn("unibrowser_communicator_initclass", unibrowser_communicator_initclass);
    jpatcher_api_setinitfn("objdata_init", [] { objdata_init(); });
    jpatcher_api_setinitfn("objectsearch_initclass", objectsearch_initclass);
}
