// A generic method beside the pencil, on the same cases: the geoid's equation along the ellipse,
// with cos θ = (1 − s²)/(1 + s²) and sin θ = 2s/(1 + s²), becomes a quartic in s, solved by GSL's
// general polynomial solver (the eigenvalues of the companion matrix). It starts from the same
// restricted conic G as the stage, formed the same way, and forms its points the same way, so
// that the two differ only in how they find the parameters.
#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>

#include <chrono>
#include <cmath>

#include "bench/BenchCases.h"
#include "elementary/Extended.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"

namespace prunik::bench {

using namespace geometry;

namespace {

// A root of the quartic is taken as real when its imaginary part is at most this times its size
// (or 1): the companion matrix gives a real root as real exactly, a double root as a pair split by
// about the square root of a rounding.
constexpr double kImaginaryTolerance = 1e-8;

// Workspaces for the degrees 4, 3 and 2, allocated once, before anything is timed.
gsl_poly_complex_workspace* Workspace(int degree) {
    static gsl_poly_complex_workspace* const workspaces[3] = {gsl_poly_complex_workspace_alloc(3),
                                                              gsl_poly_complex_workspace_alloc(4),
                                                              gsl_poly_complex_workspace_alloc(5)};
    return workspaces[degree - 2];
}

double Component(const Vec4& v, int n) {
    return n == 0 ? v.w : n == 1 ? v.x : n == 2 ? v.y : v.z;
}

void AddPoint(const SectionEllipse& E, double c, double s, MethodPoints& points) {
    geometry::Vec4 inPlane;
    geometry::Combine(E.V1, E.V2, c, s, inPlane);
    geometry::Combine(E.M, inPlane, 1.0, 1.0, points.point[points.count++]);
}

void QuarticIntersect(const SectionEllipse& E, double ag, double bg, MethodPoints& points) {
    // G over the basis (M, V1, V2), as the stage forms it.
    const double qa = 1 / (prunik::Extended(ag) * ag);
    const double qb = 1 / (prunik::Extended(bg) * bg);
    const double q[4] = {-1.0, qa, qa, qb};
    const Vec4* X[3] = {&E.M, &E.V1, &E.V2};
    double G[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            G[i][j] = ((prunik::Extended(Component(*X[i], 0)) * Component(*X[j], 0)) * q[0] +
                       (prunik::Extended(Component(*X[i], 1)) * Component(*X[j], 1)) * q[1]) +
                      (prunik::Extended(Component(*X[i], 2)) * Component(*X[j], 2)) * q[2] +
                      (prunik::Extended(Component(*X[i], 3)) * Component(*X[j], 3)) * q[3];
        }
    }

    // (1 + s²)²·ξᵀGξ with ξ = (1, cos θ, sin θ), coefficients of s⁰ to s⁴.
    double a[5];
    a[0] = (prunik::Extended(G[0][0]) + 2 * prunik::Extended(G[0][1])) + G[1][1];
    a[1] = 4 * prunik::Extended(G[0][2]) + 4 * prunik::Extended(G[1][2]);
    a[2] = (2 * Extended(G[0][0]) - 2 * Extended(G[1][1])) + 4 * Extended(G[2][2]);
    a[3] = 4 * Extended(G[0][2]) - 4 * Extended(G[1][2]);
    a[4] = (Extended(G[0][0]) - 2 * Extended(G[0][1])) + G[1][1];

    points.count = 0;
    int degree = 4;
    if (a[4] == 0) {
        AddPoint(E, -1, 0, points);  // s = ∞ is a root: θ = π
        AddPoint(E, -1, 0, points);
        degree = a[3] != 0 ? 3 : a[2] != 0 ? 2 : 0;
    }
    if (degree < 2) {
        return;
    }
    double z[8];
    if (gsl_poly_complex_solve(a, degree + 1, Workspace(degree), z) != GSL_SUCCESS) {
        return;
    }
    for (int i = 0; i < degree && points.count < 4; ++i) {
        const double re = z[2 * i];
        const double im = z[2 * i + 1];
        if (!(std::fabs(im) <= kImaginaryTolerance * std::fmax(1.0, std::hypot(re, im)))) {
            continue;
        }
        const double square = Extended(re) * re;
        const double cosTheta = (1 - Extended(square)) / (1 + Extended(square));
        const double sinTheta = 2 * Extended(re) / (1 + Extended(square));
        AddPoint(E, cosTheta, sinTheta, points);
    }
}

void GenericQuarticMethod(const AccuracyCase& c, MethodPoints& points) {
    geometry::Vec4 u = c.u;
    geometry::SectionEllipse E;
    geometry::ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
    QuarticIntersect(E, c.ag, c.bg, points);
}

void SectionAndGslQuartic(benchmark::State& state) {
    gsl_set_error_handler_off();
    Workspace(4);
    const std::vector<AccuracyCase>& cases = BenchCases();
    for (auto _ : state) {
        for (const AccuracyCase& c : cases) {
            MethodPoints points;
            GenericQuarticMethod(c, points);
            benchmark::DoNotOptimize(points);
        }
    }
    ReportAccuracy(state, GenericQuarticMethod);
}
BENCHMARK(SectionAndGslQuartic);

// The geometry's own method, as SectionAndPencil runs it (IntersectionBench.cpp).
void PencilMethod(const AccuracyCase& c, MethodPoints& points) {
    geometry::Vec4 u = c.u;
    geometry::SectionEllipse E;
    geometry::ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
    geometry::ResultPoints R;
    geometry::IntersectWithGeoid(E, c.ag, c.bg, R);
    points.count = 0;
    if (R.linesFound) {
        for (const ResultLine& line : R.line) {
            if (line.valid) {
                points.point[points.count++] = line.point[0];
                points.point[points.count++] = line.point[1];
            }
        }
    }
}

// Nanoseconds of one method over all the cases.
template <class Method>
double TimeOverCases(Method method) {
    const std::vector<AccuracyCase>& cases = BenchCases();
    const auto start = std::chrono::steady_clock::now();
    for (const AccuracyCase& c : cases) {
        MethodPoints points;
        method(c, points);
        benchmark::DoNotOptimize(points);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// SectionAndPencil against SectionAndGslQuartic, the two interleaved pass by pass over the same
// cases, so that the machine's load falls on both alike: each one's time a case and the ratio.
void PencilToGslQuartic(benchmark::State& state) {
    gsl_set_error_handler_off();
    Workspace(4);
    double pencil = 0;
    double gsl = 0;
    for (auto _ : state) {
        pencil += TimeOverCases(PencilMethod);
        gsl += TimeOverCases(GenericQuarticMethod);
    }
    const double cases =
        static_cast<double>(state.iterations()) * static_cast<double>(BenchCases().size());
    state.counters["pencil_ns"] = pencil / cases;
    state.counters["gsl_ns"] = gsl / cases;
    state.counters["pencil_to_gsl"] = pencil / gsl;
}
BENCHMARK(PencilToGslQuartic);

void GslQuarticAlone(benchmark::State& state) {
    gsl_set_error_handler_off();
    Workspace(4);
    const std::vector<AccuracyCase>& cases = BenchCases();
    const std::vector<prunik::geometry::SectionEllipse>& sections = BenchSections();
    for (auto _ : state) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            MethodPoints points;
            QuarticIntersect(sections[i], cases[i].ag, cases[i].bg, points);
            benchmark::DoNotOptimize(points);
        }
    }
    CountPerCase(state);
}
BENCHMARK(GslQuarticAlone);

}  // namespace

}  // namespace prunik::bench
