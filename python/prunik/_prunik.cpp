// The Python module's compiled part: whole arrays of cases through prunik::compute, on threads of
// its own with the GIL released, into numpy arrays of the batch's columns. Its Python face, which
// checks the arguments, is prunik/__init__.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "prunik/prunik.h"

namespace py = pybind11;

namespace {

// A case's values, in the batch's columns: F1[1..3] F2[1..3] a u1 u2 u3 fi ag bg.
constexpr py::ssize_t kCaseValues = 13;
// The cases a thread takes at a time: enough that taking them costs nothing beside computing
// them, few enough that the threads end together whatever the mix of quick and slow cases.
constexpr std::size_t kBlockCases = 256;

// The names of the statuses and of the causes, in the order of their values, for the enumerations
// of the Python face; the switches name every value, so that one added fails to compile here.
const char* StatusName(prunik::Status status) {
    switch (status) {
        case prunik::Status::computed:
            return "computed";
        case prunik::Status::refused:
            return "refused";
        case prunik::Status::out_of_range:
            return "out_of_range";
        case prunik::Status::bad_input:
            return "bad_input";
    }
    return nullptr;
}
constexpr prunik::Status kLastStatus = prunik::Status::bad_input;

const char* RefusalName(prunik::Refusal cause) {
    switch (cause) {
        case prunik::Refusal::none:
            return "none";
        case prunik::Refusal::semi_axis_too_short:
            return "semi_axis_too_short";
        case prunik::Refusal::zero_axis:
            return "zero_axis";
        case prunik::Refusal::axis_along_foci:
            return "axis_along_foci";
        case prunik::Refusal::degenerate_angle:
            return "degenerate_angle";
        case prunik::Refusal::zero_semi_axis:
            return "zero_semi_axis";
        case prunik::Refusal::out_of_range:
            return "out_of_range";
        case prunik::Refusal::span:
            return "span";
        case prunik::Refusal::clinging:
            return "clinging";
        case prunik::Refusal::not_finite:
            return "not_finite";
    }
    return nullptr;
}
constexpr prunik::Refusal kLastRefusal = prunik::Refusal::not_finite;

py::list Statuses() {
    py::list names;
    for (int k = 0; k <= static_cast<int>(kLastStatus); ++k)
        names.append(StatusName(static_cast<prunik::Status>(k)));
    return names;
}

py::list Refusals() {
    py::list causes;
    for (int k = 0; k <= static_cast<int>(kLastRefusal); ++k) {
        const auto cause = static_cast<prunik::Refusal>(k);
        const std::string_view message = prunik::message(cause), english = prunik::english(cause);
        causes.append(py::make_tuple(RefusalName(cause), py::str(message.data(), message.size()),
                                     py::str(english.data(), english.size())));
    }
    return causes;
}

// One reported point and the row of its case.
struct PointRow {
    std::int64_t row;
    prunik::Point point;
};

// One call's work, shared by its threads: each takes the next block of cases, writes their
// statuses in place and their points into the block's own list, so that the points come out in
// the cases' order whatever the threads.
struct Run {
    const double* cases;  // count rows of kCaseValues
    std::size_t count;
    std::int8_t* status;                        // count of them, the Status of each case
    std::int8_t* refusal;                       // count of them, its Refusal
    std::vector<std::vector<PointRow>> blocks;  // the points of cases kBlockCases·b onwards
    std::atomic<std::size_t> next;              // the next block to take
    std::atomic<bool> failed;                   // a block's list could not grow
};

void Work(Run& run) {
    try {
        for (;;) {
            const std::size_t block = run.next.fetch_add(1, std::memory_order_relaxed);
            if (block >= run.blocks.size())
                return;
            std::vector<PointRow>& rows = run.blocks[block];
            const std::size_t end = std::min(run.count, (block + 1) * kBlockCases);
            for (std::size_t k = block * kBlockCases; k < end; ++k) {
                const double* v = run.cases + k * kCaseValues;
                const prunik::Result result = prunik::compute({{v[0], v[1], v[2]},
                                                               {v[3], v[4], v[5]},
                                                               v[6],
                                                               {v[7], v[8], v[9]},
                                                               v[10],
                                                               v[11],
                                                               v[12]});
                run.status[k] = static_cast<std::int8_t>(result.status);
                run.refusal[k] = static_cast<std::int8_t>(result.refusal);
                for (const prunik::Point& point : result.points)
                    rows.push_back(PointRow{static_cast<std::int64_t>(k), point});
            }
        }
    } catch (const std::bad_alloc&) {
        run.failed = true;
        run.next = run.blocks.size();  // the other threads stop after their block
    }
}

// Computes every block on jobs threads, the caller's among them. A thread that can't be started
// leaves its blocks to the others.
void ComputeAll(Run& run, std::size_t jobs) {
    std::vector<std::thread> threads;
    try {
        threads.reserve(jobs - 1);
        for (std::size_t t = 1; t < jobs; ++t)
            threads.emplace_back(Work, std::ref(run));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    Work(run);
    for (std::thread& thread : threads)
        thread.join();
}

template <typename T>
T* Data(py::array_t<T>& array) {
    return array.mutable_data();
}

// The columns of the points' table, in the batch's order after its case: case i j x y z PF1 PF2
// sum angle residual latitude longitude; and the statuses and causes of the cases.
py::tuple ComputeRows(const py::array_t<double, py::array::c_style>& cases, std::size_t jobs) {
    if (cases.ndim() != 2 || cases.shape(1) != kCaseValues)
        throw py::value_error("cases must have the shape (N, 13)");
    if (jobs < 1)
        throw py::value_error("jobs must be at least 1");
    const auto count = static_cast<std::size_t>(cases.shape(0));
    py::array_t<std::int8_t> status(static_cast<py::ssize_t>(count));
    py::array_t<std::int8_t> refusal(static_cast<py::ssize_t>(count));
    Run run{cases.data(), count, Data(status), Data(refusal), {}, {0}, {false}};
    run.blocks.resize((count + kBlockCases - 1) / kBlockCases);
    for (std::vector<PointRow>& block : run.blocks)
        block.reserve(2 * kBlockCases);
    {
        py::gil_scoped_release released;
        ComputeAll(run, std::min(jobs, std::max<std::size_t>(run.blocks.size(), 1)));
    }
    if (run.failed)
        throw std::bad_alloc();

    std::size_t points = 0;
    for (const std::vector<PointRow>& block : run.blocks)
        points += block.size();
    const auto n = static_cast<py::ssize_t>(points);
    py::array_t<std::int64_t> row(n);
    py::array_t<std::int8_t> i(n), j(n);
    py::array_t<double> x(n), y(n), z(n), pf1(n), pf2(n), sum(n), angle(n), residual(n),
        latitude(n), longitude(n);
    {
        std::int64_t* rowAt = Data(row);
        std::int8_t *iAt = Data(i), *jAt = Data(j);
        double *xAt = Data(x), *yAt = Data(y), *zAt = Data(z), *pf1At = Data(pf1),
               *pf2At = Data(pf2), *sumAt = Data(sum), *angleAt = Data(angle),
               *residualAt = Data(residual), *latitudeAt = Data(latitude),
               *longitudeAt = Data(longitude);
        // A copy, quick beside the computing: the GIL stays, and the call lets it go only while
        // it computes.
        for (const std::vector<PointRow>& block : run.blocks) {
            for (const PointRow& r : block) {
                const prunik::Point& p = r.point;
                *rowAt++ = r.row;
                *iAt++ = static_cast<std::int8_t>(p.i);
                *jAt++ = static_cast<std::int8_t>(p.j);
                *xAt++ = p.x;
                *yAt++ = p.y;
                *zAt++ = p.z;
                *pf1At++ = p.pf1;
                *pf2At++ = p.pf2;
                *sumAt++ = p.sum;
                *angleAt++ = p.angle;
                *residualAt++ = p.residual;
                *latitudeAt++ = p.latitude;
                *longitudeAt++ = p.longitude;
            }
        }
    }
    return py::make_tuple(status, refusal, row, i, j, x, y, z, pf1, pf2, sum, angle, residual,
                          latitude, longitude);
}

}  // namespace

PYBIND11_MODULE(_prunik, module) {
    module.doc() = "The compiled part of the module prunik: use prunik itself.";
    module.def("statuses", &Statuses, "The names of the statuses, in the order of their values.");
    module.def("refusals", &Refusals,
               "(name, message, english) of each cause, in the order of their values.");
    module.def(
        "version", [] { return std::string(prunik::version()); },
        "The library's version, MAJOR.MINOR.PATCH.");
    module.def(
        "hardware_threads", [] { return std::max(1u, std::thread::hardware_concurrency()); },
        "The machine's hardware threads, at least 1.");
    module.def("compute_rows", &ComputeRows, py::arg("cases"), py::arg("jobs"),
               "(status, refusal, case, i, j, x, y, z, PF1, PF2, sum, angle, residual, latitude, "
               "longitude) of an (N, 13) C-ordered float64 array, computed on jobs threads.");
}
