// One table of functions that a subsystem publishes once, at start-up, and
// that any thread then reads.
//
// Each table type has one slot, shared by every t_seam_table of that type,
// so that anyone (a test of the started program, a diagnostic) can ask of
// an entry alone whether calls through it still do their stand-in's work.
#pragma once

#include <atomic>

template <class T> class t_seam_table
{
  public:
    void set(const T *t) { s_table.store(t, std::memory_order_release); }
    const T *get() const { return installed(); }
    static const T *installed() { return s_table.load(std::memory_order_acquire); }

  private:
    static inline std::atomic<const T *> s_table{nullptr};
};

// True while a call through the entry still falls back to its stand-in: no
// table of its type is installed, or the installed one leaves it empty.
template <class T, class F> bool seam_standin(F T::*entry)
{
    const T *t = t_seam_table<T>::installed();
    return !t || !(t->*entry);
}
