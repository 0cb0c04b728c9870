// The messages of the global receiver `kiv` that the file layer answers:
// the file-type registry's "fileformat", "definesniffer" and "formats", and
// the search path's slot, list and switch messages.

#include "kernel/object/attributes_internal.h"
#include "kiv_class.h"
#include "kiv_fileformat.h"
#include "kiv_locate.h"

#include <initializer_list>

namespace
{

void receiver_fileformat(t_object *, t_symbol *, long argc, t_atom *argv)
{
    fileformat_message(argc, argv);
}

void receiver_definesniffer(t_object *, t_symbol *, long argc, t_atom *argv)
{
    fileformat_definesniffer(argc, argv);
}

void receiver_formats(t_object *)
{
    fileformat_formats();
}

void receiver_path(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    path_message(s, argc, argv);
}

} // namespace

void files_receivermethods(t_kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, as_method(receiver_fileformat), "fileformat", A_GIMME, 0);
    class_addmethod(c, as_method(receiver_definesniffer), "definesniffer", A_GIMME, 0);
    class_addmethod(c, as_method(receiver_formats), "formats", 0);
    for (const char *name : {"setsearchpath", "setsearchpath_nonrecursive", "sethelppath", "setactionpath",
                             "sendapppath", "pathtest", "dumppathcache", "useslowbutcompletesearching",
                             "enablepathcache", "getenablepathcache"})
        class_addmethod(c, as_method(receiver_path), name, A_GIMME, 0);
}
