/*
 * Hands the patcher model three class set-up functions, each under its own name; it runs none of
 * them itself.
 */
#include "ui/dataview/dataview_startup.h"

#include "kiv_jdataview.h"
#include "kiv_jpatcher_api.h"
#include "ui/dataview/colorpanel.h"

void dataview_startup(void)
{
    jpatcher_api_setinitfn("jdataview_initclass", jdataview_initclass);
    jpatcher_api_setinitfn("jdatatree_initclass", jdatatree_initclass);
    jpatcher_api_setinitfn("colorpanel_initclass", colorpanel_initclass);
}
