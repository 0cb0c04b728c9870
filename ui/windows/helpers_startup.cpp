#include "ui/windows/helpers_startup.h"

#include "kiv_jdrag.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jtextfield.h"
#include "ui/windows/jdialog_internal.h"
#include "ui/windows/textfield_internal.h"

namespace kiv
{

void windowsHelpersStartup()
{
    jpatcher_api_setinitfn("jdrag_initclass", jdrag_initclass);
    jpatcher_api_setinitfn("textfield_initclass", textfield_initclass);
    patcher_textfield_services_set(patcherTextfieldServices());
}

} // namespace kiv
