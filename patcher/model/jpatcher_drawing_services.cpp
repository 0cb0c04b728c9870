// The kernel's view of boxes and patchers as styles and drawing reach them,
// installed at the model's start-up: the box accessors, a patcher's boxes,
// redraw and style override, and the interface generation of the document
// being read.

#include "kernel/seams/patcher_services.h"
#include "patcher/model/jpatcher_local.h"
#include "patcher/model/jpatcher_paste.h"
#include "patcher/model/jpatcher_paste_internal.h"
#include "patcher/model/patcher_seams.h"

#include "kiv_jpatchline.h"

namespace
{

using jplocal::jp;

long patcher_boxes(t_object *patcher, long *count, t_object ***boxes)
{
    *count = 0;
    *boxes = nullptr;
    const std::vector<t_object *> all = paste_members(patcher ? jp(patcher)->boxes : nullptr);
    if (all.empty())
        return 0;
    auto *out = static_cast<t_object **>(sysmem_newptr(static_cast<long>(all.size() * sizeof(t_object *))));
    if (!out)
        return -4;
    std::copy(all.begin(), all.end(), out);
    *count = static_cast<long>(all.size());
    *boxes = out;
    return 0;
}

void patcher_redraw_all(t_object *patcher)
{
    if (!patcher)
        return;
    for (t_object *b : paste_members(jp(patcher)->boxes))
        jbox_redraw(b);
    jpatcher_updatelines(patcher);
}

t_patcher_drawing_services make_services()
{
    t_patcher_drawing_services t{};
    jbox_drawing_services_fill(&t);
    t.patcher_getboxes = patcher_boxes;
    t.patcher_redraw_all = patcher_redraw_all;
    t.patcher_style_override = [](t_object *patcher) { return patcher ? jp(patcher)->styleoverride : nullptr; };
    // Legacy style aliases and the old fill forms apply only while a
    // document of the earlier interface generation is read.
    t.dictionary_modernui = [] { return jpatcher_dictionary_modernui(nullptr); };
    return t;
}

} // namespace

void jpatcher_drawing_services_init(void)
{
    static const t_patcher_drawing_services s_services = make_services();
    patcher_drawing_services_set(&s_services);
}
