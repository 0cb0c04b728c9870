// An object that freeobject is freeing cannot be registered, at any depth of
// nested frees and while other threads free their own objects; once freed,
// its marks are gone.
#include "kernel/object/attributes_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A class of the "nobox" namespace of records of type T, freed by free_fn,
// with its extension table at obex (negative: none).
template <class T> t_kivclass *test_class(const char *name, void (*free_fn)(T *), long obex)
{
    t_kivclass *k = class_new(name, nullptr, as_method(free_fn), sizeof(T), nullptr, 0);
    if (obex >= 0)
        class_obexoffset_set(k, obex);
    class_register(gensym("nobox"), k);
    return k;
}

// Each object frees the next of its chain from its free function, asking
// to be registered before and after that inner free.
struct Link {
    t_object ob;
    t_object *obex;
    Link *inner;
    std::atomic<int> *refused;
    std::atomic<int> *accepted;
};

t_symbol *ns()
{
    return gensym("registry_freeing_test");
}

t_symbol *fresh()
{
    static std::atomic<int> counter{0};
    return gensym(("freeing." + std::to_string(counter++)).c_str());
}

void try_register(Link *x)
{
    if (object_register(ns(), fresh(), &x->ob))
        ++*x->accepted;
    else
        ++*x->refused;
}

void link_free(Link *x)
{
    try_register(x);
    if (x->inner)
        object_free(x->inner);
    try_register(x);
}

t_kivclass *link_class()
{
    static t_kivclass *c = test_class("registry_freeing_link", link_free, long(offsetof(Link, obex)));
    return c;
}

Link *chain(int length, std::atomic<int> *refused, std::atomic<int> *accepted)
{
    Link *outer = nullptr;
    for (int i = 0; i < length; i++) {
        auto *x = static_cast<Link *>(object_alloc(link_class()));
        x->inner = outer;
        x->refused = refused;
        x->accepted = accepted;
        outer = x;
    }
    return outer;
}

TEST(RegistryFreeing, NestedFreesRefuseRegistrationAtEveryDepth)
{
    // 1 is a single free; 150 nests deeper than the lock-free marks reach.
    for (int length : {1, 3, 150}) {
        std::atomic<int> refused{0}, accepted{0};
        object_free(chain(length, &refused, &accepted));
        EXPECT_EQ(refused.load(), 2 * length) << length;
        EXPECT_EQ(accepted.load(), 0) << length;
    }
    // The marks are all gone: a new object registers, and frees cleanly.
    auto *x = static_cast<Link *>(object_alloc(link_class()));
    EXPECT_EQ(object_register(ns(), fresh(), &x->ob), &x->ob);
    std::atomic<int> refused{0}, accepted{0};
    x->refused = &refused;
    x->accepted = &accepted;
    object_free(x);
    EXPECT_EQ(refused.load(), 2);
}

TEST(RegistryFreeing, ThreadsFreeingAtOnceEachKeepTheirMarks)
{
    constexpr int k_threads = 4, k_rounds = 20, k_length = 40; // 160 at once: past the lock-free marks
    std::atomic<int> refused{0}, accepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; t++)
        threads.emplace_back([&] {
            for (int r = 0; r < k_rounds; r++)
                object_free(chain(k_length, &refused, &accepted));
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(refused.load(), 2 * k_threads * k_rounds * k_length);
    EXPECT_EQ(accepted.load(), 0);
}

// What an object's free function stores in its own extension table is
// freed with the object.
struct Late {
    t_object ob;
    t_object *obex;
};

std::atomic<int> g_held_frees{0};

void held_free(Late *)
{
    ++g_held_frees;
}

void late_free(Late *x)
{
    static t_kivclass *held = test_class("registry_freeing_held", held_free, -1);
    object_obex_store(x, gensym("registry_freeing_late"), static_cast<t_object *>(object_alloc(held)));
}

TEST(RegistryFreeing, WhatAFreeFunctionStoresGoesWithTheObject)
{
    static t_kivclass *late = test_class("registry_freeing_late", late_free, long(offsetof(Late, obex)));
    auto *x = static_cast<Late *>(object_alloc(late));
    object_free(x);
    EXPECT_EQ(g_held_frees.load(), 1);
}

} // namespace
