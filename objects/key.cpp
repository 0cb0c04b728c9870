// key and keyup: the keys the user presses and releases. Every instance is
// fed at once through four ownerless outlets per class, which the key
// dispatch sends through.
#include "objects/objects.h"

t_outlet **g_key_keyout = nullptr;
t_outlet **g_keyup_keyout = nullptr;

namespace objects
{
namespace
{

constexpr int kRoles = 4; // key, code, modifiers, platform-independent code

struct t_key {
    t_object ob;
    bool up;
    void *outlets[kRoles];
};

t_kivclass *s_key_class;
t_kivclass *s_keyup_class;
// Made by the first instance and never freed; published only while an
// instance of the class exists, so that a key press can tell whether any
// patcher listens.
t_outlet *s_shared[2][kRoles];
long s_count[2];

void *key_new_for(bool up)
{
    t_kivclass *c = up ? s_keyup_class : s_key_class;
    auto *x = static_cast<t_key *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->up = up;
    t_outlet **shared = s_shared[up];
    for (int r = 0; r < kRoles; ++r)
        if (!shared[r])
            shared[r] = outlet_new(nullptr, "int");
    (up ? g_keyup_keyout : g_key_keyout) = shared;
    ++s_count[up];
    for (int r = kRoles - 1; r >= 0; --r)
        x->outlets[r] = intout(x);
    for (int r = 0; r < kRoles; ++r)
        outlet_add(shared[r], x->outlets[r]);
    return x;
}

void *key_new()
{
    return key_new_for(false);
}

void *keyup_new()
{
    return key_new_for(true);
}

void key_free(t_key *x)
{
    for (int r = 0; r < kRoles; ++r)
        if (s_shared[x->up][r])
            outlet_rm(s_shared[x->up][r], x->outlets[r]);
    if (--s_count[x->up] == 0)
        (x->up ? g_keyup_keyout : g_key_keyout) = nullptr;
}

void key_assist(t_key *x, void *, long m, long a, char *s)
{
    static const char *const roles[kRoles] = {"ASCII Code", "Platform-Specific Keyboard Code",
                                              "Modifier Keys", "Platform-Independent Keyboard Code"};
    if (m == ASSIST_OUTLET && a >= 0 && a < kRoles)
        assist_printf(s, "%s of Key %s", roles[a], x->up ? "Released" : "Pressed");
}

long key_keyboard(t_key *)
{
    return 1;
}

t_kivclass *make(const char *name, method mnew)
{
    t_kivclass *c = class_new(name, mnew, fn(key_free), long(sizeof(t_key)), nullptr, 0);
    class_addmethod(c, fn(key_assist), "assist", A_CANT, 0);
    // Marks the class as one that uses the keyboard.
    class_addmethod(c, fn(key_keyboard), "(keyboard)", A_CANT, 0);
    class_setnoinlet(c);
    return register_box(c);
}

} // namespace

void key_initclass()
{
    s_key_class = make("key", fn(key_new));
}

void keyup_initclass()
{
    s_keyup_class = make("keyup", fn(keyup_new));
}

} // namespace objects
