#include "kernel/object/post_seams.h"

#include "kernel/object/atom_text.h"

#include "kiv_dictfiles.h"
#include "kiv_post.h"
#include "kiv_sched.h"

void post_seam_atomtext(const t_atom *a, char *text, size_t size)
{
    if (size == 0)
        return;
    text[0] = '\0';
    if (!a)
        return;
    switch (a->type) {
    case A_LONG:
    case A_FLOAT:
    case A_SYM:
    case A_OBJ:
    case A_DOLLAR:
    case A_DOLLSYM:
        break;
    default:
        return; // no text form: "(end)", "?" and the separators are not posted
    }
    // The reentrant form of atom_string: postatom is called from any thread,
    // and atom_string's static buffer is for one thread at a time.
    atom_text_write(a, text, size);
}

char *post_seam_dictionary_stringify(struct _dictionary *d)
{
    char *text = nullptr;
    dictionary_stringify(d, &text);
    return text;
}

namespace
{
void post_error_sym(void *x, t_symbol *s, short, t_atom *)
{
    object_error(static_cast<t_object *>(x), "%s", s->name);
}
void post_post_sym(void *x, t_symbol *s, short, t_atom *)
{
    object_post(static_cast<t_object *>(x), "%s", s->name);
}
} // namespace

void post_seam_onmainthread(t_object *x, t_symbol *s, long level)
{
    auto fn = level == POST_LEVEL_ERROR ? post_error_sym : post_post_sym;
    defer_medium(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn)), s, 0, nullptr);
}
