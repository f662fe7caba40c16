#include "prunik/prunik.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "case/Case.h"
#include "case/Refusal.h"
#include "case/ReportedPoints.h"
#include "case/Variables.h"
#include "prunik/Engine.h"

using namespace prunik::cases;

namespace prunik {

namespace {

// The one cause that the case never gives: its values never hold an inf or a NaN, since neither
// the input dialog nor the batch's reader takes one (the batch says "neni konecne realne cislo" of
// the field); the library's caller can pass one.
constexpr std::string_view kNotFiniteMessage =
    "Hodnota neni konecne realne cislo: zadejte konecna cisla (promenne 1 az 13).";
constexpr std::string_view kNotFiniteEnglish =
    "A value is not a finite real number: enter finite numbers (variables 1 to 13).";

// Each cause of ours but not_finite beside the case's own: one row a cause of the case's table.
struct CausePair {
    Refusal ours;
    cases::Cause theirs;
};
constexpr CausePair kCauses[] = {
    {Refusal::none, cases::Cause::None},
    {Refusal::semi_axis_too_short, cases::Cause::SemiAxisTooShort},
    {Refusal::zero_axis, cases::Cause::ZeroAxis},
    {Refusal::degenerate_angle, cases::Cause::DegenerateAngle},
    {Refusal::zero_semi_axis, cases::Cause::ZeroSemiAxis},
    {Refusal::out_of_range, cases::Cause::OutOfRange},
    {Refusal::span, cases::Cause::Span},
    {Refusal::clinging, cases::Cause::Clinging},
};

// Every cause of the case's table is in kCauses once, and every one of ours once, not_finite
// apart: a cause added on either side without the other fails to compile.
constexpr bool CausesPairOneToOne() {
    if (std::size(kCauses) != std::size(cases::kCauseTexts) ||
        std::size(kCauses) != static_cast<std::size_t>(Refusal::not_finite))
        return false;
    for (std::size_t a = 0; a < std::size(kCauses); ++a) {
        if (kCauses[a].ours == Refusal::not_finite)
            return false;
        for (std::size_t b = 0; b < a; ++b)
            if (kCauses[a].ours == kCauses[b].ours || kCauses[a].theirs == kCauses[b].theirs)
                return false;
    }
    return true;
}
static_assert(CausesPairOneToOne());

cases::Cause CauseOfCase(Refusal cause) {
    for (const CausePair& pair : kCauses)
        if (pair.ours == cause)
            return pair.theirs;
    return cases::Cause::None;
}

Refusal OurCause(cases::Cause cause) {
    for (const CausePair& pair : kCauses)
        if (pair.theirs == cause)
            return pair.ours;
    return Refusal::none;
}

static_assert(sizeof Points::point / sizeof(Point) == cases::kMaxReportedPoints);

}  // namespace

std::string_view message(Refusal cause) noexcept {
    return cause == Refusal::not_finite ? kNotFiniteMessage
                                        : cases::CauseMessage(CauseOfCase(cause));
}

std::string_view english(Refusal cause) noexcept {
    return cause == Refusal::not_finite ? kNotFiniteEnglish
                                        : cases::CauseEnglish(CauseOfCase(cause));
}

namespace {

// compute's work, its points written straight to points (room for four): their count.
int ComputeInto(const Case& c, Status& status, Refusal& refusal, Point* points) noexcept {
    // The thirteen values in the batch's columns, bound as a batch line's are.
    const double values[cases::kVariableCount] = {
        c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a, c.u.x, c.u.y, c.u.z, c.fi, c.ag, c.bg};
    status = Status::bad_input;
    refusal = Refusal::not_finite;
    for (double value : values)
        if (!std::isfinite(value))
            return 0;
    cases::RunInputsRecord inputs;
    cases::BindValues(values, inputs);
    cases::CaseResult computed;
    cases::ComputeCase(inputs, computed);
    switch (computed.status) {
        case CaseStatus::Computed:
            status = Status::computed;
            break;
        case CaseStatus::InputsRefused:
            status = Status::refused;
            break;
        case CaseStatus::OutOfRange:
            status = Status::out_of_range;
            break;
    }
    refusal = OurCause(computed.refusal);
    cases::ReportedPoints list;
    cases::ListReportedPoints(computed, inputs.ag, inputs.bg, list);
    for (int k = 0; k < list.count; ++k) {
        const ReportedPoint& p = list.points[k];
        points[k] = Point{p.i,   p.j,   p.x,     p.y,        p.z,        p.PF1,
                          p.PF2, p.sum, p.angle, p.residual, p.latitude, p.longitude};
    }
    return list.count;
}

// The cases of a block of compute_many: enough that taking a block costs nothing beside
// computing it (a case takes microseconds), few enough that the threads end together whatever
// the mix of quick and slow cases, and that a slot's points stay in a thread's cache.
constexpr std::size_t kBlockCases = 128;

// A block's results in flight, its arrays made at the slot's first block and kept for the next:
// its cases' statuses and causes, and their points with their cases, room for four a case, so
// that nothing grows within a block and nothing is set but what the block writes.
struct ManySlot {
    std::unique_ptr<Status[]> status;
    std::unique_ptr<Refusal[]> refusal;
    std::unique_ptr<Point[]> points;
    std::unique_ptr<std::size_t[]> pointCase;
    std::size_t count;       // the block's cases
    std::size_t pointCount;  // and points
};

}  // namespace

// The slots of a caller's calls, kept from one to the next.
struct ManyMemory {
    std::vector<ManySlot> slots;
};

namespace {

// Made by a constructor rather than as an aggregate, since GCC 12 can destroy an aggregate's
// members twice when one of them throws (the run's lock's memory running out).
struct ManyRun {
    ManyRun(const Case* c, const double* v, std::size_t n, ResultsSink s, void* context)
        : cases(c), values(v), count(n), sink(s), sinkContext(context) {}

    engine::Run run;
    const Case* cases;  // or, when null, values: rows of the thirteen values
    const double* values;
    std::size_t count;
    ResultsSink sink;
    void* sinkContext;
    ManySlot* slots = nullptr;  // the run's, in the caller's ManyMemory or its own
    std::atomic<bool> outOfMemory{false};
};

Case CaseAt(const ManyRun& many, std::size_t k) {
    return many.cases != nullptr ? many.cases[k]
                                 : case_from_values(many.values + k * cases::kVariableCount);
}

// False when memory runs out. (Not new (std::nothrow): in a Windows build its reference to
// std::nothrow would be a name of the library's own, outside prunik::.)
bool MakeSlot(ManySlot& s) {
    constexpr std::size_t kPoints = cases::kMaxReportedPoints * kBlockCases;
    try {
        s.status.reset(new Status[kBlockCases]);
        s.refusal.reset(new Refusal[kBlockCases]);
        s.points.reset(new Point[kPoints]);
        s.pointCase.reset(new std::size_t[kPoints]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ComputeBlock(void* context, unsigned slot, std::uint64_t block) {
    ManyRun& many = *static_cast<ManyRun*>(context);
    ManySlot& s = many.slots[slot];
    const std::size_t first = static_cast<std::size_t>(block) * kBlockCases;
    s.count = std::min(kBlockCases, many.count - first);
    std::size_t points = 0;
    for (std::size_t k = 0; k < s.count && engine::KeepGoing(many.run); ++k) {
        const int n =
            ComputeInto(CaseAt(many, first + k), s.status[k], s.refusal[k], &s.points[points]);
        for (int p = 0; p < n; ++p)
            s.pointCase[points + p] = first + k;
        points += static_cast<std::size_t>(n);
    }
    s.pointCount = points;
}

bool DeliverBlock(void* context, unsigned slot, std::uint64_t block) {
    ManyRun& many = *static_cast<ManyRun*>(context);
    const ManySlot& s = many.slots[slot];
    const ResultsBlock results{static_cast<std::size_t>(block) * kBlockCases,
                               s.count,
                               s.status.get(),
                               s.refusal.get(),
                               s.pointCount,
                               s.points.get(),
                               s.pointCase.get()};
    return many.sink(many.sinkContext, results);
}

ManyEnd ComputeMany(const Case* cases, const double* values, std::size_t count, ResultsSink sink,
                    void* sinkContext, const ManyOptions& options) noexcept {
    std::vector<ManySlot> own;  // the slots of a call without a ManyMemory
    if (options.jobs < 1 || options.jobs > max_jobs)
        return ManyEnd::bad_jobs;
    if (count == 0)
        return ManyEnd::done;
    const std::uint64_t blocks = (count + kBlockCases - 1) / kBlockCases;
    const engine::Shape shape = engine::ShapeOf(options.jobs, blocks);
    std::unique_ptr<ManyRun> made;
    std::vector<ManySlot>& kept = options.memory != nullptr ? options.memory->slots : own;
    try {
        made.reset(new ManyRun(cases, values, count, sink, sinkContext));
        if (kept.size() < shape.slots)
            kept.resize(shape.slots);
    } catch (const std::bad_alloc&) {
        return ManyEnd::out_of_memory;
    }
    ManyRun& many = *made;
    many.slots = kept.data();
    // Every slot's arrays made here, on the caller's thread, where a thread that computes would
    // have the C library make it an arena of its own (64 MB of address space each), or kept from
    // the calls before; only the pages that the blocks in flight write are ever touched.
    for (unsigned s = 0; s < shape.slots; ++s)
        if (!kept[s].points && !MakeSlot(kept[s]))
            return ManyEnd::out_of_memory;
    if (!engine::Open(many.run, engine::Work{&many, ComputeBlock, DeliverBlock}, shape, blocks))
        return ManyEnd::out_of_memory;
    const engine::End end = engine::RunBlocks(many.run, options.stop, options.stop_context);
    if (many.outOfMemory)
        return ManyEnd::out_of_memory;
    return end == engine::End::Done ? ManyEnd::done : ManyEnd::stopped;
}

// The sink of the gathering compute_many: the statuses at their cases, the points after those
// before them.
struct Gathering {
    ManyResults& results;
    bool outOfMemory = false;
};

bool Gather(void* context, const ResultsBlock& block) {
    Gathering& gathering = *static_cast<Gathering*>(context);
    ManyResults& results = gathering.results;
    std::copy_n(block.status, block.count, results.status.begin() + block.first);
    std::copy_n(block.refusal, block.count, results.refusal.begin() + block.first);
    try {
        results.points.insert(results.points.end(), block.points, block.points + block.point_count);
        results.point_case.insert(results.point_case.end(), block.point_case,
                                  block.point_case + block.point_count);
    } catch (const std::bad_alloc&) {
        gathering.outOfMemory = true;
        return false;
    }
    return true;
}

}  // namespace

Result compute(const Case& c) noexcept {
    Result result{Status::bad_input, Refusal::not_finite, Points{0, {}}};
    result.points.count = ComputeInto(c, result.status, result.refusal, result.points.point);
    return result;
}

ManyEnd compute_many(const Case* cases, std::size_t count, ResultsSink sink, void* sink_context,
                     const ManyOptions& options) noexcept {
    return ComputeMany(cases, nullptr, count, sink, sink_context, options);
}

ManyEnd compute_many(const double* values, std::size_t count, ResultsSink sink, void* sink_context,
                     const ManyOptions& options) noexcept {
    return ComputeMany(nullptr, values, count, sink, sink_context, options);
}

ManyEnd compute_many(const Case* cases, std::size_t count, ManyResults& results,
                     const ManyOptions& options) noexcept {
    results.points.clear();
    results.point_case.clear();
    try {
        results.status.assign(count, Status::computed);
        results.refusal.assign(count, Refusal::none);
    } catch (const std::bad_alloc&) {
        return ManyEnd::out_of_memory;
    }
    ManyOptions withMemory = options;
    if (withMemory.memory == nullptr) {
        if (results.memory == nullptr)
            results.memory.reset(make_many_memory());
        withMemory.memory = results.memory.get();  // null still without memory: the call's own
    }
    Gathering gathering{results};
    const ManyEnd end = ComputeMany(cases, nullptr, count, Gather, &gathering, withMemory);
    return gathering.outOfMemory ? ManyEnd::out_of_memory : end;
}

ManyMemory* make_many_memory() noexcept {
    try {
        return new ManyMemory;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void free_many_memory(ManyMemory* memory) noexcept {
    delete memory;
}

std::string_view version() noexcept {
    return PRUNIK_VERSION;
}

}  // namespace prunik
