// The worked example through the installed library, its points in the batch's columns with 17
// significant digits (enough to read back each double), after the versions of the header and of
// the library linked; and a thousand of it through compute_many on four threads, each the same
// points to the bit (status 3 if not), so that the library's threads link as a user links them. The
// program has functions of its own under names that the library's core uses too, with the same
// parameters: they link beside it, since the core's are in prunik::.
#include <prunik/prunik.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

struct Vec4 {
    double w, x, y, z;
};

int Sign(double x) {
    return (x > 0) - (x < 0);
}

void UnitVector(const Vec4& V, Vec4& R) {
    const double n = std::sqrt(V.x * V.x + V.y * V.y + V.z * V.z);
    R = {0, V.x / n, V.y / n, V.z / n};
}

// One real root of x³ + c2·x² + c1·x + c0 by bisection, good enough for this program's own use.
void SolveCubic(double c2, double c1, double c0, double& x) {
    double lo = -1e3, hi = 1e3;
    for (int k = 0; k < 200; ++k) {
        x = (lo + hi) / 2;
        ((x * x + c2 * x + c1) * x + c0 < 0 ? lo : hi) = x;
    }
}

int main() {
    // The program's own functions, called so that they stay in it.
    Vec4 unit;
    UnitVector({0, 3, 0, 4}, unit);
    double root;
    SolveCubic(0, 0, -8, root);
    if (Sign(unit.z - 0.8) != 0 || std::fabs(root - 2) > 1e-9)
        return 2;
    std::printf("header %s, library %.*s\n", PRUNIK_VERSION,
                static_cast<int>(prunik::version().size()), prunik::version().data());
    const prunik::Case example{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 5};
    const prunik::Result result = prunik::compute(example);
    if (result.status != prunik::Status::computed) {
        std::printf("refused: %.*s\n", static_cast<int>(prunik::english(result.refusal).size()),
                    prunik::english(result.refusal).data());
        return 1;
    }
    for (const prunik::Point& p : result.points)
        std::printf("%d,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", p.i, p.j,
                    p.x, p.y, p.z, p.pf1, p.pf2, p.sum, p.angle, p.residual, p.latitude,
                    p.longitude);
    const std::vector<prunik::Case> many(1000, example);
    prunik::ManyResults results;
    prunik::ManyOptions options;
    options.jobs = 4;
    if (prunik::compute_many(many.data(), many.size(), results, options) != prunik::ManyEnd::done ||
        results.points.size() != many.size() * result.points.size())
        return 3;
    const std::size_t each = static_cast<std::size_t>(result.points.size());
    for (std::size_t k = 0; k < results.points.size(); ++k)
        if (std::memcmp(&results.points[k], &result.points[static_cast<int>(k % each)],
                        sizeof(prunik::Point)) != 0 ||
            results.point_case[k] != k / each)
            return 3;
    return 0;
}
