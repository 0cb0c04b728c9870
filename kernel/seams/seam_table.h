// One table of functions that a subsystem publishes once, at start-up, and
// that any thread then reads.
//
// Each table type has one slot, shared by every t_seam_table of that type,
// so that anyone (a test of the started program, a diagnostic) can ask of
// an entry alone whether calls through it still do their stand-in's work.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

template <class T> class t_seam_table
{
  public:
    void set(const T *t) { s_table.store(t, std::memory_order_release); }
    const T *get() const { return installed(); }
    static const T *installed() { return s_table.load(std::memory_order_acquire); }

  private:
    static inline std::atomic<const T *> s_table{nullptr};
};

// Joins a filler's entries to the table of type T already installed: what
// the fillers before it set stays, the entries fill sets are added, and the
// joined table is published. For tables whose fillers all start on one
// thread at start-up; each call site keeps its own copy.
template <class T, class Fill> void seam_table_join(Fill fill)
{
    static T s_joined{};
    if (const T *t = t_seam_table<T>::installed())
        s_joined = *t;
    fill(s_joined);
    t_seam_table<T>().set(&s_joined);
}

// A table that several subsystems fill, each with the entries it owns: every
// filler adds its own table and none replaces another's, whatever the order
// in which they start. Callers walk every table added.
template <class T> class t_seam_list
{
  public:
    static constexpr size_t capacity = 16;
    // Adds t once; false when it cannot be kept (the list is full).
    static bool add(const T *t)
    {
        if (!t)
            return false;
        for (size_t i = 0; i < count(); i++)
            if (s_items[i].load(std::memory_order_acquire) == t)
                return true;
        const size_t i = s_count.fetch_add(1, std::memory_order_acq_rel);
        if (i >= capacity)
            return false;
        s_items[i].store(t, std::memory_order_release);
        return true;
    }
    template <class Fn> static void each(Fn fn)
    {
        for (size_t i = 0; i < count(); i++)
            if (const T *t = s_items[i].load(std::memory_order_acquire))
                fn(*t);
    }

  private:
    static size_t count()
    {
        const size_t n = s_count.load(std::memory_order_acquire);
        return n < capacity ? n : capacity;
    }
    static inline std::atomic<const T *> s_items[capacity]{};
    static inline std::atomic<size_t> s_count{0};
};

// Specialised to true_type for a table published through t_seam_list.
template <class T> struct t_seam_is_list : std::false_type {
};

// True while a call through the entry still falls back to its stand-in: no
// table of its type is installed, or the installed ones leave it empty.
template <class T, class F> bool seam_standin(F T::*entry)
{
    if constexpr (t_seam_is_list<T>::value) {
        bool filled = false;
        t_seam_list<T>::each([&](const T &t) { filled = filled || t.*entry; });
        return !filled;
    } else {
        const T *t = t_seam_table<T>::installed();
        return !t || !(t->*entry);
    }
}
