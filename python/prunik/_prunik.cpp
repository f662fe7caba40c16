// The Python module's compiled part: whole arrays of cases through prunik::compute_many, on its
// threads with the GIL released, into numpy arrays of the batch's columns. Its Python face, which
// checks the arguments, is prunik/__init__.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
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

// The columns' memory, kept when their arrays die for the columns of the calls after: a call of
// the same size then writes into memory that the process has already, where memory fresh from
// the system would be faulted in page by page (some ten thousand pages for 200,000 cases, each
// a trip into the kernel). At most kKeptBytes are kept, as much as glibc itself may keep of what
// is freed (twice its largest threshold for memory of its own mapping), in at most kKeptBuffers
// buffers (a few calls' columns), each of kKeptSmallest or more: a smaller one comes from memory
// the C library has at hand anyway. A kept buffer serves a column that needs at least two thirds
// of it, so that a small column takes no large buffer that a large one of the next call needs.
constexpr std::size_t kKeptBytes = 64u << 20;
constexpr std::size_t kKeptBuffers = 64;
constexpr std::size_t kKeptSmallest = 64u << 10;

struct KeptBuffer {
    void* data;
    std::size_t bytes;
};

struct BufferPool {
    prunik::platform::PlatformLock lock;
    std::vector<KeptBuffer> kept;  // room for kKeptBuffers, made once
    std::size_t keptBytes = 0;
};

// Never destroyed: an array may die after the module's statics at the interpreter's end.
BufferPool& Pool() {
    static BufferPool* pool = [] {
        auto* made = new BufferPool;
        made->kept.reserve(kKeptBuffers);
        return made;
    }();
    return *pool;
}

// At least bytes, with the bytes it holds in capacity: the smallest kept buffer that holds them,
// else fresh memory; null when memory has run out.
void* TakeBuffer(std::size_t bytes, std::size_t& capacity) {
    BufferPool& pool = Pool();
    {
        prunik::platform::PlatformHeld held(pool.lock);
        auto best = pool.kept.end();
        for (auto k = pool.kept.begin(); k != pool.kept.end(); ++k)
            if (k->bytes >= bytes && k->bytes <= bytes + bytes / 2 &&
                (best == pool.kept.end() || k->bytes < best->bytes))
                best = k;
        if (best != pool.kept.end()) {
            const KeptBuffer taken = *best;
            *best = pool.kept.back();
            pool.kept.pop_back();
            pool.keptBytes -= taken.bytes;
            capacity = taken.bytes;
            return taken.data;
        }
    }
    capacity = bytes;
    return std::malloc(bytes);
}

void GiveBuffer(void* data, std::size_t bytes) {
    BufferPool& pool = Pool();
    {
        prunik::platform::PlatformHeld held(pool.lock);
        if (bytes >= kKeptSmallest && pool.keptBytes + bytes <= kKeptBytes &&
            pool.kept.size() < kKeptBuffers) {
            pool.kept.push_back(KeptBuffer{data, bytes});
            pool.keptBytes += bytes;
            return;
        }
    }
    std::free(data);
}

// compute_many's memory for its blocks in flight, kept from call to call for the same reason:
// one for each call at once, up to kKeptMemories of them.
constexpr std::size_t kKeptMemories = 8;

struct MemoryPool {
    prunik::platform::PlatformLock lock;
    std::vector<prunik::ManyMemory*> kept;  // room for kKeptMemories, made once
};

MemoryPool& Memories() {
    static MemoryPool* pool = [] {
        auto* made = new MemoryPool;
        made->kept.reserve(kKeptMemories);
        return made;
    }();
    return *pool;
}

// A call's memory, taken from the pool or made, and handed back when it ends; null (the call's
// own) when there is none to be had.
struct CallMemory {
    prunik::ManyMemory* memory = nullptr;
    CallMemory() {
        MemoryPool& pool = Memories();
        prunik::platform::PlatformHeld held(pool.lock);
        if (!pool.kept.empty()) {
            memory = pool.kept.back();
            pool.kept.pop_back();
        }
        if (memory == nullptr)
            memory = prunik::make_many_memory();
    }
    ~CallMemory() {
        MemoryPool& pool = Memories();
        prunik::platform::PlatformHeld held(pool.lock);
        if (pool.kept.size() < kKeptMemories)
            pool.kept.push_back(memory);
        else
            prunik::free_many_memory(memory);
    }
    CallMemory(const CallMemory&) = delete;
    CallMemory& operator=(const CallMemory&) = delete;
};

// One column, grown as the points come: data holds capacity bytes.
struct Column {
    void* data = nullptr;
    std::size_t capacity = 0;
    std::size_t width = 0;  // bytes an entry
};

// Frees a column that no array took.
struct ColumnsOwner {
    std::vector<Column>& columns;
    ~ColumnsOwner() {
        for (Column& column : columns)
            if (column.data != nullptr)
                GiveBuffer(column.data, column.capacity);
    }
};

// Room for entries in column; false when memory has run out.
bool Reserve(Column& column, std::size_t entries) {
    const std::size_t bytes = std::max<std::size_t>(entries, 1) * column.width;
    if (bytes <= column.capacity)
        return true;
    if (column.data == nullptr) {
        column.data = TakeBuffer(bytes, column.capacity);
        return column.data != nullptr;
    }
    void* grown = std::realloc(column.data, bytes);
    if (grown == nullptr)
        return false;
    column.data = grown;
    column.capacity = bytes;
    return true;
}

// The columns of the results: status and refusal a case, then a point's case, i, j and its ten
// numbers, x y z PF1 PF2 sum angle residual latitude longitude.
constexpr int kNumberColumns = 10;
enum ColumnIndex {
    kStatus,
    kRefusal,
    kCase,
    kI,
    kJ,
    kFirstNumber,
    kColumns = kFirstNumber + kNumberColumns
};

// compute_many's sink: each block's statuses at their cases, its points after those before.
struct Gathering {
    std::vector<Column> columns;
    std::size_t count = 0;   // cases
    std::size_t points = 0;  // points gathered
    std::size_t room = 0;    // points the point columns hold
    bool outOfMemory = false;
};

// The points the columns are first made for, from the first block's share of points: as many for
// every case, and a little more, so that a mix of cases seldom grows them.
std::size_t FirstRoom(const Gathering& gathering, const prunik::ResultsBlock& block) {
    const double share = double(block.point_count) / double(std::max<std::size_t>(block.count, 1));
    return static_cast<std::size_t>(share * 1.02 * double(gathering.count)) + 64;
}

bool Gather(void* context, const prunik::ResultsBlock& block) {
    Gathering& gathering = *static_cast<Gathering*>(context);
    std::vector<Column>& c = gathering.columns;
    auto* status = static_cast<std::int8_t*>(c[kStatus].data) + block.first;
    auto* refusal = static_cast<std::int8_t*>(c[kRefusal].data) + block.first;
    for (std::size_t k = 0; k < block.count; ++k) {
        status[k] = static_cast<std::int8_t>(block.status[k]);
        refusal[k] = static_cast<std::int8_t>(block.refusal[k]);
    }
    const std::size_t at = gathering.points;
    const std::size_t need = at + block.point_count;
    if (need > gathering.room) {
        const std::size_t room = gathering.room == 0
                                     ? std::max(need, FirstRoom(gathering, block))
                                     : std::max(need, gathering.room + gathering.room / 2);
        for (int k = kCase; k < kColumns; ++k)
            if (!Reserve(c[k], room)) {
                gathering.outOfMemory = true;
                return false;
            }
        gathering.room = room;
    }
    auto* row = static_cast<std::int64_t*>(c[kCase].data) + at;
    auto* i = static_cast<std::int8_t*>(c[kI].data) + at;
    auto* j = static_cast<std::int8_t*>(c[kJ].data) + at;
    double* number[kNumberColumns];
    for (int k = 0; k < kNumberColumns; ++k)
        number[k] = static_cast<double*>(c[kFirstNumber + k].data) + at;
    for (std::size_t n = 0; n < block.point_count; ++n) {
        const prunik::Point& p = block.points[n];
        row[n] = static_cast<std::int64_t>(block.point_case[n]);
        i[n] = static_cast<std::int8_t>(p.i);
        j[n] = static_cast<std::int8_t>(p.j);
        number[0][n] = p.x;
        number[1][n] = p.y;
        number[2][n] = p.z;
        number[3][n] = p.pf1;
        number[4][n] = p.pf2;
        number[5][n] = p.sum;
        number[6][n] = p.angle;
        number[7][n] = p.residual;
        number[8][n] = p.latitude;
        number[9][n] = p.longitude;
    }
    gathering.points = need;
    return true;
}

// A stop for Ctrl+C: the interpreter's signal handlers run, with the GIL taken for a moment; one
// that raises (KeyboardInterrupt) ends the call, its exception kept for the caller.
struct Interrupt {
    bool raised = false;
};

bool StopOnSignal(void* context) {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0)
        return false;
    static_cast<Interrupt*>(context)->raised = true;
    return true;
}

// A column as a numpy array that owns its memory, handed back to the pool when it dies.
template <typename T>
py::array_t<T> Owned(Column& column, std::size_t size) {
    auto* kept = new KeptBuffer{column.data, column.capacity};
    py::capsule owner(kept, [](void* p) {
        auto* buffer = static_cast<KeptBuffer*>(p);
        GiveBuffer(buffer->data, buffer->bytes);
        delete buffer;
    });
    column.data = nullptr;
    return py::array_t<T>(static_cast<py::ssize_t>(size), static_cast<T*>(kept->data), owner);
}

// The statuses and causes of the cases, and the columns of the points' table in the batch's order
// after its case: case i j x y z PF1 PF2 sum angle residual latitude longitude. On Ctrl+C (a
// signal whose Python handler raises) the call stops its threads within a tenth of a second and
// raises what the handler raised; what it had computed is dropped with the call, which has no
// result to give it in.
py::tuple ComputeRows(const py::array_t<double, py::array::c_style>& cases, std::size_t jobs) {
    if (cases.ndim() != 2 || cases.shape(1) != kCaseValues)
        throw py::value_error("cases must have the shape (N, 13)");
    // In C order, every double is on its boundary when the first is.
    if (reinterpret_cast<std::uintptr_t>(cases.data()) % alignof(double) != 0)
        throw py::value_error("cases must be aligned");
    if (jobs < 1 || jobs > prunik::max_jobs)
        throw py::value_error("jobs must be from 1 to " + std::to_string(prunik::max_jobs) +
                              ", got " + std::to_string(jobs));
    Gathering gathering;
    gathering.count = static_cast<std::size_t>(cases.shape(0));
    gathering.columns.resize(kColumns);
    ColumnsOwner owner{gathering.columns};
    const std::size_t widths[kColumns] = {1, 1, 8, 1, 1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    for (int k = 0; k < kColumns; ++k)
        gathering.columns[k].width = widths[k];
    if (!Reserve(gathering.columns[kStatus], gathering.count) ||
        !Reserve(gathering.columns[kRefusal], gathering.count))
        throw std::bad_alloc();
    Interrupt interrupt;
    prunik::ManyEnd end = prunik::ManyEnd::done;
    {
        py::gil_scoped_release released;
        CallMemory memory;
        prunik::ManyOptions options;
        options.jobs = static_cast<unsigned>(jobs);
        options.stop = StopOnSignal;
        options.stop_context = &interrupt;
        options.memory = memory.memory;
        end = prunik::compute_many(cases.data(), gathering.count, Gather, &gathering, options);
    }
    if (interrupt.raised)
        throw py::error_already_set();
    if (end == prunik::ManyEnd::out_of_memory || gathering.outOfMemory)
        throw std::bad_alloc();
    if (end != prunik::ManyEnd::done)
        throw std::runtime_error("compute_many ended before its last case");
    // Columns for no point at all, too.
    for (int k = kCase; k < kColumns; ++k)
        if (!Reserve(gathering.columns[k], gathering.points))
            throw std::bad_alloc();
    std::vector<Column>& c = gathering.columns;
    py::list columns;
    columns.append(Owned<std::int8_t>(c[kStatus], gathering.count));
    columns.append(Owned<std::int8_t>(c[kRefusal], gathering.count));
    columns.append(Owned<std::int64_t>(c[kCase], gathering.points));
    columns.append(Owned<std::int8_t>(c[kI], gathering.points));
    columns.append(Owned<std::int8_t>(c[kJ], gathering.points));
    for (int k = kFirstNumber; k < kColumns; ++k)
        columns.append(Owned<double>(c[k], gathering.points));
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
