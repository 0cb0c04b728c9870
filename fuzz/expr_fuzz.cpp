// Fuzzing the expression language: any text must either be refused with an
// error or compile into nodes that evaluate to a value or an error, with no
// crash, hang or unbounded memory, whatever the nesting or the literals.
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/startup.h"
#include "objects/expr_lang.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    internals_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static t_object *who = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("+"), 0, nullptr));
    const std::string text(reinterpret_cast<const char *>(data), size);
    objects::t_exstate st{};
    if (objects::ex_new(who, text.c_str(), &st) == 0) {
        // The words an object keeps: numbers, and no symbol yet for $s.
        for (int k = 0; k < objects::kExInlets; ++k) {
            if (st.inlettype[k] == objects::EX_SINLET)
                st.inlet[k].v.s = nullptr;
            else if (st.inlettype[k] == objects::EX_FINLET)
                st.inlet[k].v.f = k + 0.5;
            else
                st.inlet[k].v.i = k + 1;
        }
        objects::t_exvalue v{};
        objects::ex_eval(who, &st, st.nodes, &v);
    }
    objects::ex_free(&st);
    // The console keeps what was posted until someone reads it.
    for (Postrow *r : postqueue_console().drain())
        postrow_free(r);
    return 0;
}
