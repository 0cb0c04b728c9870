#include "browser/browser_startup.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_calendar.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdata.h"
#include "kiv_db.h"
#include "kiv_unibrowser.h"

#include "kernel/files/files_seams.h"
#include "kernel/seams/seam_table.h"
#include "model/editing/retype.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/autocompletion.h"

#include <vector>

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

// An object box's completion asks the file database for the names that fit:
// each query is answered with the matches the database adds under its
// "results", and the suggestions take copies of them all, in the order
// asked.
t_dictionary *filedb_query(long count, t_dictionary **queries)
{
    std::vector<t_atom> found;
    for (long i = 0; i < count; i++) {
        long n = 0;
        t_atom *av = nullptr;
        if (queries[i] && kivdb_search(queries[i]) == 0 &&
            dictionary_getatoms(queries[i], gensym("results"), &n, &av) == 0)
            found.insert(found.end(), av, av + n);
    }
    if (found.empty())
        return nullptr;
    t_dictionary *out = dictionary_new();
    dictionary_appendatoms_flags(out, gensym("results"), long(found.size()), found.data(),
                                 DICTIONARY_ENTRY_FLAG_CLONE);
    return out;
}

// A patcher saved with snippet info has it made again from its boxes.
const t_patcher_snippet_services k_snippets = {jpatcher_getsnippetinfo};

} // namespace

void browser_startup(void)
{
    filesseam_set_filedb(&k_filedb);
    patcher_snippet_services_set(&k_snippets);
    seam_table_join<t_autocomplete_services>(
        [](t_autocomplete_services &s) { s.filedb_query = filedb_query; });
    // A name typed into an object box is told to the file database.
    seam_table_join<t_editaids_services>([](t_editaids_services &s) {
        s.filedb_typed = [](t_symbol *name) { kivdb_object_typed(nullptr, name); };
    });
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
