// Prunik as a library: where a prolate spheroid (foci F1, F2, major semi-axis a), a circular cone
// (apex F1, axis u, angle fi) and the geoid x²/ag² + y²/ag² + z²/bg² = 1 meet, with the same
// doubles as `prunik --batch` writes, to the bit, for every case.
//
// Units: every length (F1, F2, a, ag, bg and the points) is in one unit of the caller's choice,
// metres on the Earth, say; u has any length but 0; fi and the reported angle, latitude and
// longitude are in degrees.
//
// Accuracy contract: every reported point lies within 1e-12·L of each of the three surfaces,
// L = max(|F1|, |F2|, a, ag, bg) the case's size, at any shape of geoid (bg/ag from 1e-12 to
// 1e12), any distance of the foci and any scale from 1e-150 to 1e150; where the surfaces cross at
// a good angle, every crossing is reported. A case that can't be held to it is refused, with its
// cause. The distances are measured from the case's values: from the geoid |g|/|∇g| for its
// equation g, from the spheroid |PF1 + PF2 − 2a| over the length of its gradient, from the cone
// PF1·|sin(angle(P − F1, u) − fi)|. Coincident foci make the sphere of radius a about F1.
//
// No global state, no I/O, no exceptions: every function may be called from many threads at once.
// C++17 or later.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "prunik/config.h"

namespace prunik {

// A point or a direction in the geoid's frame: the z axis is the geoid's axis of revolution.
struct Vector {
    double x, y, z;
};

// One case, the thirteen values of a batch line:
//   prunik::Case c{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 5};
struct Case {
    Vector F1;  // the focus F1, the cone's apex: F1[1] to F1[3]
    Vector F2;  // the focus F2: F2[1] to F2[3]
    double a;   // the spheroid's major semi-axis, PF1 + PF2 = 2a
    Vector u;   // the cone's axis, of any length: u1 to u3
    double fi;  // the angle between the cone's generatrices and u, degrees
    double ag;  // the geoid's semi-axis in x and y
    double bg;  // the geoid's semi-axis in z
};

// A geoid, the ellipsoid of revolution x²/ag² + y²/ag² + z²/bg² = 1, by its semi-axes.
struct Ellipsoid {
    double ag;  // in x and y: the equatorial radius a
    double bg;  // in z: the polar radius b = a·(1 − f)
};

// The named ellipsoids, in metres: ag = a, and bg = a·(1 − f) for the flattening f = 1/(1/f),
// the double nearest its exact value (formed by hand in double, a·(1 − 1/(1/f)) takes three
// roundings, and may be another double). As prunik::Case c{F1, F2, a, u, fi, prunik::wgs84.ag,
// prunik::wgs84.bg}.
// WGS84: a = 6378137 m, 1/f = 298.257223563; b = 6356752.3142451794975...
inline constexpr Ellipsoid wgs84{6378137.0, 6356752.314245179};
// GRS80: a = 6378137 m, 1/f = 298.257222101; b = 6356752.3141403558478...
inline constexpr Ellipsoid grs80{6378137.0, 6356752.314140356};

// The case of the thirteen values of a batch line, values[0] to values[12] in its columns' order:
// F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg.
inline Case case_from_values(const double* values) noexcept {
    return Case{{values[0], values[1], values[2]},
                {values[3], values[4], values[5]},
                values[6],
                {values[7], values[8], values[9]},
                values[10],
                values[11],
                values[12]};
}

// How a case came out, and the batch's status for it.
enum class Status {
    computed,      // the points, if any, are set: the batch's ok rows, or none without a point
    refused,       // refused for the cause in refusal: the batch's refused, with its message
    out_of_range,  // a point or a control value beyond the double range: the batch's refused,
                   // with the cause Refusal::out_of_range
    bad_input,     // a value is not finite (an inf or a NaN): the batch's bad_input, for which
                   // its reader refuses such a field
};

// Why a case was not computed: each cause with its message, the program's own (Czech, as the
// results screen and the batch's message column show it), and an English text.
enum class Refusal {
    none,                 // computed
    semi_axis_too_short,  // a is not more than half the distance F1F2
    zero_axis,            // u = 0
    degenerate_angle,     // fi a multiple of 180: the cone is a ray
    zero_semi_axis,       // ag or bg zero, or below 2^-900 of the case's size
    out_of_range,         // a point or a control value beyond the double range
    span,                 // the values span more orders of magnitude than a double holds
    clinging,             // the section's ellipse runs along the geoid: no crossing stands apart
    not_finite,           // a value is an inf or a NaN (Status::bad_input)
};

// The program's text of a cause, as the batch writes it in its message column (for not_finite,
// whose batch message names the field, one text for the whole case); empty for none.
PRUNIK_API std::string_view message(Refusal cause) noexcept;
// The same in English; empty for none.
PRUNIK_API std::string_view english(Refusal cause) noexcept;

// One reported point P(i, j) and its control data, the columns of a batch row.
struct Point {
    int i, j;          // the label: line i, crossing j, each 1 or 2
    double x, y, z;    // the point
    double pf1, pf2;   // its distances to F1 and F2
    double sum;        // pf1 + pf2 (2a)
    double angle;      // the angle between P − F1 and u, degrees (fi)
    double residual;   // x²/ag² + y²/ag² + z²/bg² − 1 at P (0 but for rounding)
    double latitude;   // geodetic, of the geoid's normal at P, degrees in [−90, 90]
    double longitude;  // atan2(y, x), degrees in [−180, 180]
};

// The reported points of a case, at most four, in the order the batch writes them (by label).
struct Points {
    int count;  // point[0] to point[count − 1] are set
    Point point[4];

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const Point& operator[](int k) const noexcept { return point[k]; }
    const Point* begin() const noexcept { return point; }
    const Point* end() const noexcept { return point + count; }
};

struct Result {
    Status status;
    Refusal refusal;  // none when computed
    Points points;    // none unless computed; computed without a point is the batch's none
};

// One case, computed as the interactive program and the batch compute it.
PRUNIK_API Result compute(const Case& c) noexcept;

// Many cases at once, on threads of their own: compute_many. Each case comes out as compute gives
// it, to the bit, whatever the jobs. The cases are cut into blocks of consecutive cases, which the
// threads take one after another as each is done with the last, so that a slow case, or a thread
// that loses its core to another program, delays no other thread's blocks; the results go to the
// caller in the cases' order as soon as a block and all before it are done. Memory stays within a
// few megabytes a thread beside what the caller keeps, whatever the count.

// The most jobs compute_many takes, as `prunik --batch --jobs` has them.
inline constexpr unsigned max_jobs = 1024;

// The results of consecutive cases, first to first + count − 1 of the call's, as compute_many
// hands them on: each case's status and cause, and the points of them all in the cases' order,
// point_case[k] the case (from 0, in the call's cases) of points[k]. The arrays are valid until
// the sink returns.
struct ResultsBlock {
    std::size_t first;
    std::size_t count;
    const Status* status;    // count of them
    const Refusal* refusal;  // count of them
    std::size_t point_count;
    const Point* points;            // point_count of them
    const std::size_t* point_case;  // point_count of them
};

// Takes a block of results; false ends the call (the sink can't keep them, say). Called on one
// thread at a time, not necessarily the caller's, in the cases' order.
using ResultsSink = bool (*)(void* context, const ResultsBlock& block);

// compute_many's own memory, that of its blocks in flight, kept from one call to the next where
// the caller gives it: calls one after another (over the chunks of a large array, say) then touch
// no memory fresh from the system, which would be faulted in page by page, some thousands of pages
// a call on many threads. One call at a time uses it.
struct ManyMemory;
// A ManyMemory, or null when memory runs out; free_many_memory frees one (null too).
PRUNIK_API ManyMemory* make_many_memory() noexcept;
PRUNIK_API void free_many_memory(ManyMemory* memory) noexcept;
struct ManyMemoryFree {
    void operator()(ManyMemory* memory) const noexcept { free_many_memory(memory); }
};

// How many threads, and whether to end early.
struct ManyOptions {
    // The threads that compute, from 1 to max_jobs; 1 computes on the caller's own. Threads
    // beyond the machine's hardware threads or the blocks of the call are not started, as they
    // would only wait for one another.
    unsigned jobs = 1;
    // Polled on the caller's thread, at least every 0.1 s while the call computes (between cases
    // on one job, while the caller waits for the threads on more); true ends the call, the cases
    // being computed on each thread being finished first. A Ctrl+C handler's flag, say. May be
    // null.
    bool (*stop)(void* context) = nullptr;
    void* stop_context = nullptr;
    // The memory of the call's blocks, kept for the next call; null: the call's own.
    ManyMemory* memory = nullptr;
};

// How a compute_many call ended.
enum class ManyEnd {
    done,           // every case handed on
    stopped,        // options.stop or the sink ended it: the blocks handed on were whole, in order
    bad_jobs,       // options.jobs is 0 or above max_jobs: nothing computed
    out_of_memory,  // memory for the blocks in flight ran out: the blocks handed on were whole
};

// The results of every case to the sink. cases: count cases; values: count rows of the thirteen
// values of a batch line (case_from_values), as a C-ordered (N, 13) array of doubles holds them.
PRUNIK_API ManyEnd compute_many(const Case* cases, std::size_t count, ResultsSink sink,
                                void* sink_context, const ManyOptions& options = {}) noexcept;
PRUNIK_API ManyEnd compute_many(const double* values, std::size_t count, ResultsSink sink,
                                void* sink_context, const ManyOptions& options = {}) noexcept;

// compute_many's results gathered: each case's status and cause at its index, and every point in
// the cases' order with its case; and the memory of the call's blocks, kept for the next.
struct ManyResults {
    std::vector<Status> status;
    std::vector<Refusal> refusal;
    std::vector<Point> points;
    std::vector<std::size_t> point_case;
    std::unique_ptr<ManyMemory, ManyMemoryFree> memory;
};

// The results of every case into results, whose vectors are cleared first and keep their
// capacity, and whose memory the call uses (options.memory aside), so that a ManyResults used
// again allocates nothing new for as many points and blocks.
PRUNIK_API ManyEnd compute_many(const Case* cases, std::size_t count, ManyResults& results,
                                const ManyOptions& options = {}) noexcept;

// The version of the library linked, "MAJOR.MINOR.PATCH"; PRUNIK_VERSION is the header's.
PRUNIK_API std::string_view version() noexcept;

}  // namespace prunik
