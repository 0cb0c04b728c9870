// One table of functions that a subsystem publishes once, at start-up, and
// that any thread then reads.
#pragma once

#include <atomic>

template <class T> class t_seam_table
{
  public:
    void set(const T *t) { m_table.store(t, std::memory_order_release); }
    const T *get() const { return m_table.load(std::memory_order_acquire); }

  private:
    std::atomic<const T *> m_table{nullptr};
};
