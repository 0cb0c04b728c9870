#include "docs/lessons/lessons_startup.h"

#include "docs/lessons/lesson.h"

namespace
{
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
} // namespace

void lessons_fill_startup(void)
{
    jpatcher_api_setinitfn("lesson_initclass", lesson_initclass);
    lesson_fill_seams();
}

void lessons_receiver_initclass(t_kivclass *c)
{
    class_replacemethod(c, M(kiv_openlesson), "openlesson", A_GIMME, 0);
}
