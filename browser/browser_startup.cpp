#include "browser/browser_startup.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_calendar.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdata.h"
#include "kiv_unibrowser.h"

void browser_startup(void)
{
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
