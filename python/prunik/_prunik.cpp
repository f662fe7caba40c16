// The Python module's compiled part: whole arrays of cases through prunik::compute, on threads of
// its own with the GIL released, into numpy arrays of the batch's columns. Its Python face, which
// checks the arguments, is prunik/__init__.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/threads/Threads.h"
#include "prunik/prunik.h"

namespace py = pybind11;

namespace prunik::python {
// The readers and writers of the batch's files (_prunik_files.cpp).
void BindFiles(py::module_& module);
}  // namespace prunik::python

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

// The columns of the points' table after the computing, each of points entries, handed to numpy
// as they are: case, i, j, then x y z PF1 PF2 sum angle residual latitude longitude.
constexpr int kNumberColumns = 10;
struct Columns {
    std::unique_ptr<std::int64_t[]> row;
    std::unique_ptr<std::int8_t[]> i, j;
    std::unique_ptr<double[]> number[kNumberColumns];
};

// One call's work, shared by its threads. First each takes the next block of cases, writes their
// statuses in place and their points into the block's own list; then, the columns made, each takes
// the next block's list and copies it to the block's place in them: the points come out in the
// cases' order whatever the threads.
struct Run {
    const double* cases = nullptr;  // count rows of kCaseValues
    std::size_t count = 0;
    std::int8_t* status = nullptr;              // count of them, the Status of each case
    std::int8_t* refusal = nullptr;             // count of them, its Refusal
    std::vector<std::vector<PointRow>> blocks;  // the points of cases kBlockCases·b onwards
    std::vector<std::size_t> first;             // each block's first point in the columns
    std::size_t points = 0;                     // in all the blocks
    Columns columns;
    std::atomic<std::size_t> next{0};  // the next block to take
    std::atomic<bool> failed{false};   // memory ran out
};

// Takes blocks until none is left, or memory has run out.
template <typename Step>
void TakeBlocks(Run& run, Step step) {
    try {
        for (;;) {
            const std::size_t block = run.next.fetch_add(1, std::memory_order_relaxed);
            if (block >= run.blocks.size())
                return;
            step(block);
        }
    } catch (const std::bad_alloc&) {
        run.failed = true;
        run.next = run.blocks.size();  // the other threads stop after their block
    }
}

void ComputeBlocks(Run& run) {
    TakeBlocks(run, [&run](std::size_t block) {
        std::vector<PointRow>& rows = run.blocks[block];
        rows.reserve(2 * kBlockCases);
        const std::size_t end = std::min(run.count, (block + 1) * kBlockCases);
        for (std::size_t k = block * kBlockCases; k < end; ++k) {
            const prunik::Result result =
                prunik::compute(prunik::case_from_values(run.cases + k * kCaseValues));
            run.status[k] = static_cast<std::int8_t>(result.status);
            run.refusal[k] = static_cast<std::int8_t>(result.refusal);
            for (const prunik::Point& point : result.points)
                rows.push_back(PointRow{static_cast<std::int64_t>(k), point});
        }
    });
}

void CopyBlocks(Run& run) {
    TakeBlocks(run, [&run](std::size_t block) {
        Columns& c = run.columns;
        std::size_t at = run.first[block];
        for (const PointRow& r : run.blocks[block]) {
            const prunik::Point& p = r.point;
            c.row[at] = r.row;
            c.i[at] = static_cast<std::int8_t>(p.i);
            c.j[at] = static_cast<std::int8_t>(p.j);
            const double numbers[kNumberColumns] = {
                p.x, p.y, p.z, p.pf1, p.pf2, p.sum, p.angle, p.residual, p.latitude, p.longitude};
            for (int k = 0; k < kNumberColumns; ++k)
                c.number[k][at] = numbers[k];
            ++at;
        }
        std::vector<PointRow>().swap(run.blocks[block]);
    });
}

// Runs work on jobs threads, the caller's among them; a thread that can't be started leaves its
// blocks to the others.
struct ThreadWork {
    Run* run;
    void (*work)(Run&);
};

void RunThreadWork(void* context) {
    const ThreadWork& shared = *static_cast<const ThreadWork*>(context);
    shared.work(*shared.run);
}

void OnThreads(Run& run, std::size_t jobs, void (*work)(Run&)) {
    run.next = 0;
    ThreadWork shared{&run, work};
    std::vector<prunik::platform::PlatformThread> threads;
    try {
        threads.resize(jobs - 1);
    } catch (const std::bad_alloc&) {
        threads.clear();
    }
    std::size_t started = 0;
    while (started < threads.size() && threads[started].Start(RunThreadWork, &shared))
        ++started;
    work(run);
    for (std::size_t t = 0; t < started; ++t)
        threads[t].Join();
}

// Computes every case, and the columns of their points, on jobs threads.
void ComputeAll(Run& run, std::size_t jobs) {
    OnThreads(run, jobs, ComputeBlocks);
    if (run.failed)
        return;
    std::size_t& points = run.points;
    for (const std::vector<PointRow>& block : run.blocks) {
        run.first.push_back(points);
        points += block.size();
    }
    Columns& c = run.columns;
    c.row.reset(new std::int64_t[points]);
    c.i.reset(new std::int8_t[points]);
    c.j.reset(new std::int8_t[points]);
    for (std::unique_ptr<double[]>& column : c.number)
        column.reset(new double[points]);
    OnThreads(run, jobs, CopyBlocks);
}

// A column as a numpy array that owns it.
template <typename T>
py::array_t<T> Owned(std::unique_ptr<T[]>& data, std::size_t size) {
    py::capsule owner(data.get(), [](void* p) { delete[] static_cast<T*>(p); });
    data.release();
    return py::array_t<T>(static_cast<py::ssize_t>(size), static_cast<T*>(owner.get_pointer()),
                          owner);
}

// The statuses and causes of the cases, and the columns of the points' table in the batch's order
// after its case: case i j x y z PF1 PF2 sum angle residual latitude longitude.
py::tuple ComputeRows(const py::array_t<double, py::array::c_style>& cases, std::size_t jobs) {
    if (cases.ndim() != 2 || cases.shape(1) != kCaseValues)
        throw py::value_error("cases must have the shape (N, 13)");
    // In C order, every double is on its boundary when the first is.
    if (reinterpret_cast<std::uintptr_t>(cases.data()) % alignof(double) != 0)
        throw py::value_error("cases must be aligned");
    if (jobs < 1)
        throw py::value_error("jobs must be at least 1");
    const auto count = static_cast<std::size_t>(cases.shape(0));
    py::array_t<std::int8_t> status(static_cast<py::ssize_t>(count));
    py::array_t<std::int8_t> refusal(static_cast<py::ssize_t>(count));
    Run run;
    run.cases = cases.data();
    run.count = count;
    run.status = status.mutable_data();
    run.refusal = refusal.mutable_data();
    run.blocks.resize((count + kBlockCases - 1) / kBlockCases);
    run.first.reserve(run.blocks.size());
    try {
        py::gil_scoped_release released;
        ComputeAll(run, std::min(jobs, std::max<std::size_t>(run.blocks.size(), 1)));
    } catch (const std::bad_alloc&) {
        run.failed = true;
    }
    if (run.failed)
        throw std::bad_alloc();
    const std::size_t points = run.points;
    Columns& c = run.columns;
    py::list columns;
    columns.append(status);
    columns.append(refusal);
    columns.append(Owned(c.row, points));
    columns.append(Owned(c.i, points));
    columns.append(Owned(c.j, points));
    for (std::unique_ptr<double[]>& column : c.number)
        columns.append(Owned(column, points));
    return py::tuple(columns);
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
        "hardware_threads",
        [] { return std::max(1u, prunik::platform::PlatformHardwareThreads()); },
        "The machine's hardware threads, at least 1.");
    module.def("compute_rows", &ComputeRows, py::arg("cases"), py::arg("jobs"),
               "(status, refusal, case, i, j, x, y, z, PF1, PF2, sum, angle, residual, latitude, "
               "longitude) of an (N, 13) C-ordered float64 array, computed on jobs threads.");
    prunik::python::BindFiles(module);
}
