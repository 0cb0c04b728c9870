// Matrices and the context's user transform. Every matrix operation goes
// through the toolkit's single-precision transform, so callers see doubles
// that carry single-precision values.
#include "graphics/jgraphics_internal.h"

#include <cmath>

// Converts between the caller's double matrices and the toolkit's float transforms, and keeps a
// context's user transform in step with its inverse. Operations on a t_jmatrix go out through this
// conversion, are done by the toolkit and come back through jgraphics_matrix_from_juce_matrix. The
// context functions put a new step before the existing transform and update both stored transforms
// together, because jgraphics_device_to_user reads the inverse without computing it.
juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix *m)
{
    return juce::AffineTransform((float)m->xx, (float)m->xy, (float)m->x0, (float)m->yx, (float)m->yy,
                                 (float)m->y0);
}

void jgraphics_matrix_from_juce_matrix(const juce::AffineTransform &t, t_jmatrix *m)
{
    m->xx = t.mat00;
    m->xy = t.mat01;
    m->x0 = t.mat02;
    m->yx = t.mat10;
    m->yy = t.mat11;
    m->y0 = t.mat12;
}

namespace
{
// The operation's result is complete before m is written, so m can be both source and destination.
template <typename F> void through_toolkit(t_jmatrix *m, F op)
{
    jgraphics_matrix_from_juce_matrix(op(juce_matrix_from_matrix(m)), m);
}
} // namespace

// The arguments run by column, yx before xy, while the toolkit's constructor in
// juce_matrix_from_matrix runs by row.
void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0, double y0)
{
    *m = {xx, yx, xy, yy, x0, y0};
}

void jgraphics_matrix_init_identity(t_jmatrix *m)
{
    *m = {1, 0, 0, 1, 0, 0};
}

void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty)
{
    *m = {1, 0, 0, 1, tx, ty};
}

void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy)
{
    *m = {sx, 0, 0, sy, 0, 0};
}

void jgraphics_matrix_init_rotate(t_jmatrix *m, double radians)
{
    // A quarter turn gives c = 0 and s = 1, so the point (1, 0) goes to (0, 1).
    const double c = std::cos(radians), s = std::sin(radians);
    *m = {c, s, -s, c, 0, 0};
}

void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty)
{
    // The move is applied after what m already does: with a scale of 2 in m and tx = 10, x = 1
    // gives 12. jgraphics_translate works the other way round.
    through_toolkit(m, [&](const juce::AffineTransform &t) { return t.translated((float)tx, (float)ty); });
}

void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy)
{
    through_toolkit(m, [&](const juce::AffineTransform &t) { return t.scaled((float)sx, (float)sy); });
}

void jgraphics_matrix_rotate(t_jmatrix *m, double radians)
{
    through_toolkit(m, [&](const juce::AffineTransform &t) { return t.rotated((float)radians); });
}

void jgraphics_matrix_invert(t_jmatrix *m)
{
    // The toolkit leaves a singular transform as it is.
    through_toolkit(m, [](const juce::AffineTransform &t) { return t.inverted(); });
}

void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b)
{
    // Applies a first, then b. The product is a temporary, so result may be a or b itself.
    jgraphics_matrix_from_juce_matrix(juce_matrix_from_matrix(a).followedBy(juce_matrix_from_matrix(b)),
                                      result);
}

void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y)
{
    float fx = (float)*x, fy = (float)*y;
    juce_matrix_from_matrix(m).transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

// ---------------------------------------------------------------- the context's user transform
void jgraphics_translate(t_jgraphics *g, double tx, double ty)
{
    t_jgraphics_state *s = g->state;
    // The new move comes before the existing transform: after a scale of 2, a translate of 10
    // sends x = 1 to 22. The inverse undoes steps in reverse order, so its opposite move goes
    // last.
    s->usertransform = juce::AffineTransform::translation((float)tx, (float)ty).followedBy(s->usertransform);
    s->inverseusertransform =
        s->inverseusertransform.followedBy(juce::AffineTransform::translation((float)-tx, (float)-ty));
}

void jgraphics_scale(t_jgraphics *g, double sx, double sy)
{
    t_jgraphics_state *s = g->state;
    s->usertransform = juce::AffineTransform::scale((float)sx, (float)sy).followedBy(s->usertransform);
    s->inverseusertransform = s->inverseusertransform.followedBy(
        juce::AffineTransform::scale((float)(1.0 / sx), (float)(1.0 / sy)));
}

void jgraphics_rotate(t_jgraphics *g, double angle)
{
    t_jgraphics_state *s = g->state;
    s->usertransform = juce::AffineTransform::rotation((float)angle).followedBy(s->usertransform);
    s->inverseusertransform =
        s->inverseusertransform.followedBy(juce::AffineTransform::rotation((float)-angle));
}

void jgraphics_transform(t_jgraphics *g, const t_jmatrix *matrix)
{
    t_jgraphics_state *s = g->state;
    s->usertransform = juce_matrix_from_matrix(matrix).followedBy(s->usertransform);
    // An arbitrary matrix has no ready opposite step, so the inverse is computed afresh from the
    // combined transform.
    s->inverseusertransform = s->usertransform.inverted();
}

void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *matrix)
{
    t_jgraphics_state *s = g->state;
    s->usertransform = juce_matrix_from_matrix(matrix);
    s->inverseusertransform = s->usertransform.inverted();
}

void jgraphics_identity_matrix(t_jgraphics *g)
{
    g->state->usertransform = {};
    g->state->inverseusertransform = {};
}

void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *matrix)
{
    jgraphics_matrix_from_juce_matrix(g->state->usertransform, matrix);
}

void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y)
{
    float fx = (float)*x, fy = (float)*y;
    g->state->usertransform.transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y)
{
    float fx = (float)*x, fy = (float)*y;
    g->state->inverseusertransform.transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

// Measures how long a diagonal vector of length 1 becomes, ignoring the offset. A uniform scale of
// 2 gives about 2; scales of 3 and 4 give about 3.54, the root of (9 + 16) / 2.
double jgraphics_scale_factor_from_transform(const juce::AffineTransform &t)
{
    if (t.isIdentity())
        return 1.0;
    const float d = 0.70710677f;
    const float dx = (t.mat00 + t.mat01) * d, dy = (t.mat10 + t.mat11) * d;
    return std::sqrt((double)dx * dx + (double)dy * dy);
}
