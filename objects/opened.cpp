// opened: listeners told of every document the program opens, filtered by
// four-character type, each able to open a patcher of its own on a match.
// Made by old patchers through the legacy constructors, not typed in a box.
#include "objects/objects.h"

#include "kiv_loader.h"
#include "kiv_locate.h"

#include <cstring>

namespace objects
{
namespace
{

// Keeps a linked list of listeners and tells the matching ones about a document passed to
// opened_load. That call walks s_list, and record stores the document in a match, opens the
// listener's own patcher if it names one, and sets a qelem. Output comes later, when the qelem's
// function calls opened_bang. opened_initclass has to run first, because opened_new returns null
// until the class exists.
t_kivclass *s_opened_class;

struct t_opened {
    t_object ob;
    void *out_path, *out_file, *out_type;
    t_qelem *qelem;
    t_fourcc filter;
    t_symbol *load;
    t_symbol *path, *file, *type;
    t_opened *next;
};

// Newest first; the oldest, last, is normally the listener for every type.
t_opened *s_list;

constexpr t_fourcc kEveryType = ('-' << 24) | ('-' << 16) | ('-' << 8) | '-';

// Packs the first character into the highest byte and pads short text with spaces: "ab" becomes
// 0x61622020. The pointer stops at the terminator, so nothing beyond it is read, and the unsigned
// cast keeps bytes above 127 from sign-extending over earlier ones.
t_fourcc fourcc_of(const char *s)
{
    t_fourcc c = 0;
    for (int i = 0; i < 4; ++i)
        c = (c << 8) | static_cast<unsigned char>(s[0] ? *s++ : ' ');
    return c;
}

t_symbol *fourcc_text(t_fourcc c)
{
    const char text[5] = {char(c >> 24), char(c >> 16), char(c >> 8), char(c), 0};
    return gensym(text);
}

// Sends through x's outlets but takes the values from the oldest listener. When that one listens
// for every type, it holds the latest document whatever x's own filter is. The path goes out last,
// after type and file.
void opened_bang(t_opened *x)
{
    t_opened *oldest = s_list;
    while (oldest && oldest->next)
        oldest = oldest->next;
    if (!oldest)
        return;
    t_atom a;
    atom_setsym(&a, oldest->type);
    outlet_anything(x->out_type, gensym("symbol"), 1, &a);
    atom_setsym(&a, oldest->file);
    outlet_anything(x->out_file, gensym("symbol"), 1, &a);
    atom_setsym(&a, oldest->path);
    outlet_anything(x->out_path, gensym("symbol"), 1, &a);
}

void opened_qfn(t_opened *x)
{
    opened_bang(x);
}

void record(t_opened *x, const char *name, short path, t_fourcc type)
{
    x->file = gensym(name);
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) == 0)
        x->path = gensym(full);
    else
        x->path = gensym("");
    x->type = fourcc_text(type);
    if (x->load && x->load != gensym("")) {
        char fname[MAX_PATH_CHARS];
        std::snprintf(fname, sizeof fname, "%s", x->load->name);
        int16_t id = 0;
        t_fourcc found = 0;
        const t_fourcc types[2] = {fourcc_of("kivb"), fourcc_of("TEXT")};
        if (locatefile_extended(fname, &id, &found, types, 2) != 0) {
            object_error(&x->ob, "can't open %s", x->load->name);
        } else if (void *loaded = fileload(fname, id)) {
            object_method(loaded, gensym("front"));
        }
    }
    // Set even when the patcher could not be found, so the document is still reported.
    qelem_set(x->qelem);
}

void opened_assist(t_opened *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " bang Reports Opened Filename and Type");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0 ? " Pathname" : a == 1 ? " Filename" : " Four-character Type Code");
}

void opened_free(t_opened *x)
{
    // Walking the links, not the nodes, lets the head be removed like any other entry; an entry
    // left behind would have opened_load follow freed memory.
    for (t_opened **p = &s_list; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    if (x->qelem)
        qelem_free(x->qelem);
}

} // namespace

void opened_initclass()
{
    t_kivclass *c = class_new("opened", nullptr, fn(opened_free), long(sizeof(t_opened)), nullptr, 0);
    class_addmethod(c, fn(opened_bang), "bang", 0);
    class_addmethod(c, fn(opened_assist), "assist", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_opened_class = c;
}

} // namespace objects

using namespace objects;

void *opened_new(t_symbol *type, t_symbol *file)
{
    if (!s_opened_class)
        return nullptr;
    auto *x = static_cast<t_opened *>(object_alloc(s_opened_class));
    if (!x)
        return nullptr;
    x->out_type = outlet_new(x, nullptr);
    x->out_file = outlet_new(x, nullptr);
    x->out_path = outlet_new(x, nullptr);
    x->qelem = qelem_new(x, fn(opened_qfn));
    x->filter = !type || type == gensym("") ? kEveryType : fourcc_of(type->name);
    x->load = file ? file : gensym("");
    // A bang before the first document then sends valid symbols, not null pointers.
    x->path = x->file = x->type = gensym("");
    x->next = s_list;
    s_list = x;
    return x;
}

long opened_load(const char *name, short path, t_atom_long type)
{
    // Later listeners are pushed in front of this one, so it stays the oldest, which opened_bang
    // reads.
    if (!s_list)
        opened_new(gensym(""), gensym("")); // the hidden listener for every type
    long matched = 0;
    for (t_opened *x = s_list; x; x = x->next)
        if (x->filter == kEveryType || x->filter == t_fourcc(type)) {
            record(x, name ? name : "", path, t_fourcc(type));
            matched = 1;
        }
    return matched;
}
