#include "ui/windows/helpers_startup.h"

#include "kiv_jdrag.h"
#include "kiv_jpatcher_api.h"
#include "ui/windows/jdialog_internal.h"

namespace kiv
{

void windowsHelpersStartup()
{
    jpatcher_api_setinitfn("jdrag_initclass", jdrag_initclass);
    windows_services_set(windows_services_panels());
}

} // namespace kiv
