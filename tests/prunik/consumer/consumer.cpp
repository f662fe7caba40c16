// The worked example through the installed library, its points in the batch's columns with 17
// significant digits (enough to read back each double), after the versions of the header and of
// the library linked.
#include <prunik/prunik.h>

#include <cstdio>

int main() {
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
    return 0;
}
