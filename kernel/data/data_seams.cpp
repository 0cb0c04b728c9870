// The seams of the data structures: see data_seams.h for what each one does
// until its service is installed.
#include "kernel/data/data_seams.h"

#include "kiv_attributes.h"

#include <atomic>

extern "C" __attribute__((weak)) long object_attr_getvalueof(t_object *obj, t_symbol *name, long *count,
                                                            t_atom **atoms);

namespace {
std::atomic<const t_dataseam_text *> s_text{nullptr};
std::atomic<const t_dataseam_binbuf *> s_binbuf{nullptr};
std::atomic<const t_dataseam_frozen *> s_frozen{nullptr};
} // namespace

void dataseam_set_text(const t_dataseam_text *s)
{
    s_text.store(s, std::memory_order_release);
}

long dataseam_text_substitute(const char *text, const char *from, const char *to, long ignorecase, char **result)
{
    const t_dataseam_text *s = s_text.load(std::memory_order_acquire);
    if (s && s->substitute)
        return s->substitute(text, from, to, ignorecase, result);
    return -1;
}

t_max_err dataseam_text_parse(long *ac, t_atom **av, const char *text)
{
    const t_dataseam_text *s = s_text.load(std::memory_order_acquire);
    if (s && s->parse)
        return s->parse(ac, av, text);
    if (ac && av && !(*ac && *av))
        *ac = 0;
    return -1;
}

t_max_err dataseam_text_format(long ac, t_atom *av, long *size, char **text)
{
    const t_dataseam_text *s = s_text.load(std::memory_order_acquire);
    if (s && s->format)
        return s->format(ac, av, size, text);
    return -1;
}

void dataseam_set_binbuf(const t_dataseam_binbuf *s)
{
    s_binbuf.store(s, std::memory_order_release);
}

t_max_err dataseam_binbuf_getatoms(void *binbuf, long *ac, t_atom **av)
{
    const t_dataseam_binbuf *s = s_binbuf.load(std::memory_order_acquire);
    if (s && s->getatoms)
        return s->getatoms(binbuf, ac, av);
    return -1;
}

void dataseam_set_frozen(const t_dataseam_frozen *s)
{
    s_frozen.store(s, std::memory_order_release);
}

long dataseam_frozen_getvalueof(t_object *obj, t_symbol *name, long frozenonly, long *count, t_atom **atoms)
{
    const t_dataseam_frozen *s = s_frozen.load(std::memory_order_acquire);
    if (s && s->getvalueof_frozen)
        return s->getvalueof_frozen(obj, name, frozenonly, count, atoms);
    if (frozenonly || &object_attr_getvalueof == nullptr)
        return -1;
    return object_attr_getvalueof(obj, name, count, atoms);
}
