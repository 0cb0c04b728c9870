// Fuzzing patcher documents: any byte string opened as a patcher document
// must either be refused with a message or become a patcher (with whatever
// boxes and cords of it make sense) that runs its loadbang and frees
// cleanly. Damaged documents must never crash or leak.
#include "kiv.h"

#include "kernel/object/startup.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/patcher_load.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const t_objects_patcher_services k_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    jpatcher_api_init();
    internals_initclass();
    patcher_load_init();
    objects_patcher_services_set(&k_walks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The loader reads files as text ending in a zero byte.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    t_object *x = jpatcher_load_frombuffer_namespace("fuzz.kivpat", 0, text.data(), long(size), 0, nullptr,
                                                     gensym("box"));
    if (x) {
        jpatcher_loadbang(x);
        object_free(x);
    }
    return 0;
}
