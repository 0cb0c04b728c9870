// Compiled into the toolkit's library, so that every program that links the
// toolkit links the wrapper its dashed stroke is redirected to.
#include "toolkit/toolkit_dashes.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>

namespace
{
thread_local t_dash_budget *s_budget = nullptr;
} // namespace

struct t_dash_budget_access {
    // False when the stroke is to be left out.
    static bool admit(double segments)
    {
        t_dash_budget *b = s_budget;
        if (!b)
            return segments <= k_dashes_percall;
        if (b->m_refused)
            return false;
        b->m_asked += segments;
        if (!(b->m_asked <= b->m_limit))
            b->m_refused = true;
        return !b->m_refused;
    }
};

t_dash_budget::t_dash_budget(double limit) : m_limit(limit), m_outer(s_budget)
{
    s_budget = this;
}

t_dash_budget::~t_dash_budget()
{
    s_budget = m_outer;
}

double dash_segments(double length, const float *dashes, int count)
{
    const double never = std::numeric_limits<double>::infinity();
    if (count < 1 || !dashes || !std::isfinite(length))
        return never;
    // The stroke skips lengths of 0 or less; a length that is no number
    // stops its position for good.
    double cycle = 0;
    for (int i = 0; i < count; i++) {
        if (std::isnan(dashes[i]))
            return never;
        if (dashes[i] > 0)
            cycle += dashes[i];
    }
    if (!(cycle > 0))
        return never;
    return (std::floor(length / cycle) + 1) * count;
}

// The toolkit's own stroke, reached under its name by the link's wrap.
extern "C" void
__real__ZNK4juce14PathStrokeType18createDashedStrokeERNS_4PathERKS1_PKfiRKNS_15AffineTransformEf(
    const juce::PathStrokeType *, juce::Path &, const juce::Path &, const float *, int,
    const juce::AffineTransform &, float);

extern "C" void
__wrap__ZNK4juce14PathStrokeType18createDashedStrokeERNS_4PathERKS1_PKfiRKNS_15AffineTransformEf(
    const juce::PathStrokeType *stroke, juce::Path &dest, const juce::Path &source, const float *dashes,
    int count, const juce::AffineTransform &transform, float accuracy)
{
    // A stroke of no width draws nothing and walks nothing.
    if (stroke->getStrokeThickness() > 0) {
        const float tolerance = juce::Path::defaultToleranceForMeasurement / (accuracy > 0 ? accuracy : 1.0f);
        if (!t_dash_budget_access::admit(
                dash_segments(source.getLength(transform, tolerance), dashes, count))) {
            dest.clear();
            return;
        }
    }
    __real__ZNK4juce14PathStrokeType18createDashedStrokeERNS_4PathERKS1_PKfiRKNS_15AffineTransformEf(
        stroke, dest, source, dashes, count, transform, accuracy);
}
