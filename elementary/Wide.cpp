// The rounding test of the fast paths as the stages' declarations give it (Stages.h).
#include "elementary/Wide.h"

namespace prunik::elementary {

#if PRUNIK_ELEMENTARY_WIDE
bool fast::Round(const Value& value, Extended& result) {
    return wide::RoundIfDecided(wide::ApproximationOf(value), result);
}
#endif

}  // namespace prunik::elementary
