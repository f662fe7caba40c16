// Prints the figures of the accuracy suite for the unrefined algorithm and for IntersectWithGeoid,
// side by side: what the refinement of the pencil's root gains. Measured, not asserted; the test
// geometry_accuracy_tests asserts the refined figures.
#include "geometry/Intersection.h"
#include "tests/geometry/AccuracyEvaluation.h"
#include "tests/geometry/UnrefinedIntersection.h"

using namespace prunik::geometry;

int main() {
    PrintEvaluation("unrefined", Evaluate(UnrefinedIntersectWithGeoid));
    PrintEvaluation("refined", Evaluate(IntersectWithGeoid));
}
