// The toolkit's dashed stroke walks a path dash by dash and never stops when
// the dashes are too many or too short for its float positions to advance:
// the SVG parser calls it for any stroke-dasharray a document names. Every
// call of it in the program comes here first (the link wraps the toolkit's
// symbol, see cmake/Juce.cmake), which refuses a stroke whose dashes along
// the path would number more than the limit in force.
#pragma once

// The dash segments one stroke may have when no budget is open.
constexpr double k_dashes_percall = 1e6;

// While one of these lives on a thread, the dashed strokes made on that
// thread share `limit` segments between them; once a stroke would go over,
// it and every later one is left out and `refused()` says so. Budgets nest:
// the innermost is the one in force.
class t_dash_budget
{
  public:
    explicit t_dash_budget(double limit);
    ~t_dash_budget();
    t_dash_budget(const t_dash_budget &) = delete;
    t_dash_budget &operator=(const t_dash_budget &) = delete;

    bool refused() const { return m_refused; }
    // The segments the strokes asked for, the refused one included.
    double asked() const { return m_asked; }

  private:
    friend struct t_dash_budget_access;
    double m_limit, m_asked = 0;
    bool m_refused = false;
    t_dash_budget *m_outer;
};

// The segments a dashed stroke of `count` lengths would cut a path of
// `length` into; infinite when the stroke would never end (no lengths, a
// length that is no number, no length that advances).
double dash_segments(double length, const float *dashes, int count);
