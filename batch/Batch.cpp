#include "batch/Batch.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

#include <dragonbox/dragonbox.h>

#include "case/Case.h"
#include "case/ReportedPoints.h"
#include "platform/Streams.h"

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// From 2^53 on, not every integer is a double.
constexpr double kExactIntegers = 9007199254740992.0;

// 10^k for k = 0 to 19.
constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};

// The decimal digits of v > 0: log10 2 ≈ 1233/4096 from its bit length, corrected by one compare.
int DigitCount(std::uint64_t v) {
    const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
    return estimate + (v >= kPowersOfTen[estimate] ? 1 : 0);
}

void PutPair(unsigned pair, char* out) {
    out[0] = kDigitPairs[2 * pair];
    out[1] = kDigitPairs[2 * pair + 1];
}

// The n decimal digits of v at out: eight at a time in 32 bits, then pairs.
void PutDigits(std::uint64_t v, int n, char* out) {
    char* at = out + n;
    while (v >= 100000000u) {
        const auto low = static_cast<std::uint32_t>(v % 100000000u);
        v /= 100000000u;
        const std::uint32_t high4 = low / 10000, low4 = low % 10000;
        at -= 8;
        PutPair(high4 / 100, at);
        PutPair(high4 % 100, at + 2);
        PutPair(low4 / 100, at + 4);
        PutPair(low4 % 100, at + 6);
    }
    auto rest = static_cast<std::uint32_t>(v);
    while (rest >= 100) {
        at -= 2;
        PutPair(rest % 100, at);
        rest /= 100;
    }
    if (rest >= 10) {
        PutPair(rest, at - 2);
    } else {
        *--at = static_cast<char>('0' + rest);
    }
}

}  // namespace

char* ShortestDigits(double v, char* at, char* end) {
    if (!std::isfinite(v) || v == 0)
        return std::to_chars(at, end, v).ptr;
    // The shortest digits that read back as v (Dragonbox): v = significand · 10^exponent, with no
    // trailing zero in significand.
    const auto decimal = jkj::dragonbox::to_decimal(v);
    if (decimal.is_negative)
        *at++ = '-';
    const int n = DigitCount(decimal.significand);
    const int e = decimal.exponent;
    // As std::to_chars lays them out: plain or with an exponent of at least two digits,
    // whichever is shorter, plain when both are as long.
    const int scientificExponent = e + n - 1;
    const int exponentDigits = std::abs(scientificExponent) >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    const int plainLength = e >= 0 ? n + e : n + e > 0 ? n + 1 : 2 - e;
    if (plainLength <= scientificLength) {
        if (e >= 0 && std::fabs(v) >= kExactIntegers) {
            // An integer this large is written with the digits of its exact value, not with
            // zeros after the shortest ones; it is below 10^22, so 128 bits hold it.
            __extension__ using Wide = unsigned __int128;
            Wide integer = static_cast<Wide>(std::fabs(v));
            char* last = at + plainLength;
            for (char* digit = last; digit != at; integer /= 10)
                *--digit = static_cast<char>('0' + static_cast<int>(integer % 10));
            at = last;
        } else if (e >= 0) {
            PutDigits(decimal.significand, n, at);
            at += n;
            at = std::fill_n(at, e, '0');
        } else if (n + e > 0) {
            PutDigits(decimal.significand, n, at + 1);
            for (int k = 0; k < n + e; ++k)  // the integer digits one to the left
                at[k] = at[k + 1];
            at[n + e] = '.';
            at += n + 1;
        } else {
            *at++ = '0';
            *at++ = '.';
            at = std::fill_n(at, -(n + e), '0');
            PutDigits(decimal.significand, n, at);
            at += n;
        }
        return at;
    }
    PutDigits(decimal.significand, n, at + 1);
    at[0] = at[1];
    if (n > 1) {
        at[1] = '.';
        at += n + 1;
    } else {
        at += 1;
    }
    *at++ = 'e';
    *at++ = scientificExponent < 0 ? '-' : '+';
    int magnitude = std::abs(scientificExponent);
    if (magnitude >= 100) {
        *at++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    *at++ = kDigitPairs[2 * magnitude];
    *at++ = kDigitPairs[2 * magnitude + 1];
    return at;
}

namespace {

// A CSV field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line end.
void AppendField(std::string_view text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The case field of a numbered line: its number.
struct CaseNumberText {
    char digits[24];
    std::string_view text;
    explicit CaseNumberText(std::uint64_t caseNumber) {
        auto result = std::to_chars(digits, digits + sizeof digits, caseNumber);
        text = std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }
};

// A row without a point: the case, its status, twelve empty fields and the message.
void AppendRowWithoutPoint(std::string_view caseField, std::string_view status,
                           std::string_view message, std::string& out) {
    out += caseField;
    out += ',';
    out += status;
    out += ",,,,,,,,,,,,,";
    AppendField(message, out);
    out += '\n';
}

void AppendPointRow(std::string_view caseField, const ReportedPoint& point, std::string& out) {
    const double numbers[] = {point.x,        point.y,        point.z,     point.PF1,
                              point.PF2,      point.sum,      point.angle, point.residual,
                              point.latitude, point.longitude};
    // The row after its case is put together in place and appended once: "ok", two indices and
    // its numbers of at most 24 characters each, with their commas.
    char row[4 + 4 + std::size(numbers) * 25 + 2];
    char* end = row + sizeof row;
    const char indices[] = {',',
                            'o',
                            'k',
                            ',',
                            static_cast<char>('0' + point.i),
                            ',',
                            static_cast<char>('0' + point.j)};
    char* at = std::copy(std::begin(indices), std::end(indices), row);
    for (double v : numbers) {
        *at++ = ',';
        at = ShortestDigits(v, at, end);  // the shortest text that reads back as v
    }
    *at++ = ',';
    *at++ = '\n';
    out += caseField;
    out.append(row, at);
}

// The rows of a line's values, once its case field is known.
CaseRows AppendValueRows(std::string_view caseField, LineContent content,
                         const double (&v)[kVariableCount], std::string& out,
                         const std::string& message) {
    switch (content) {
        case LineContent::Skipped:
            return CaseRows::Skipped;
        case LineContent::Bad:
            AppendRowWithoutPoint(caseField, "bad_input", message, out);
            return CaseRows::BadInput;
        case LineContent::Values:
            break;
    }
    // The variable table's order, bound as BindInputs binds it.
    RunInputsRecord inputs;
    BindValues(v, inputs);
    CaseResult result;
    ComputeCase(inputs, result);
    if (result.status != CaseStatus::Computed) {
        AppendRowWithoutPoint(caseField, "refused", RefusalMessage(result.refusal), out);
        return CaseRows::Refused;
    }
    ReportedPoints list;
    ListReportedPoints(result, inputs.ag, inputs.bg, list);
    for (int k = 0; k < list.count; ++k)
        AppendPointRow(caseField, list.points[k], out);
    if (list.count == 0) {
        AppendRowWithoutPoint(caseField, "none", "", out);
        return CaseRows::None;
    }
    return CaseRows::Ok;
}

// A name as the case field: a name holds no comma or line end, but it may hold a quote.
CaseRows AppendRowsOfName(std::string_view name, LineContent content,
                          const double (&v)[kVariableCount], std::string& out,
                          const std::string& message) {
    if (name.find('"') == std::string_view::npos)
        return AppendValueRows(name, content, v, out, message);
    std::string quoted;
    AppendField(name, quoted);
    return AppendValueRows(quoted, content, v, out, message);
}

}  // namespace

CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                        std::string& message) {
    double v[kVariableCount];
    const LineContent content = ParseBatchLine(line, v, message);
    if (content == LineContent::Skipped)
        return CaseRows::Skipped;
    return AppendValueRows(CaseNumberText(caseNumber).text, content, v, out, message);
}

CaseRows AppendNamedCaseRows(std::string_view line, std::string& out, std::string& message) {
    if (IsSkippedLine(line))
        return CaseRows::Skipped;
    double v[kVariableCount];
    std::string_view name;
    if (!SplitCaseName(line, name, message))
        return AppendValueRows("", LineContent::Bad, v, out, message);
    return AppendRowsOfName(name, ParseBatchValues(line, v, message, true), v, out, message);
}

void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named,
                      std::string& out) {
    const std::string message =
        "radek je delsi nez " + std::to_string(kMaxBatchLineLength) + " bajtu";
    const double v[kVariableCount] = {};
    std::string_view name;
    std::string ignored;
    if (!named)
        AppendValueRows(CaseNumberText(caseNumber).text, LineContent::Bad, v, out, message);
    else if (!IsSkippedLine(head) && SplitCaseName(head, name, ignored))
        AppendRowsOfName(name, LineContent::Bad, v, out, message);
    else
        AppendValueRows("", LineContent::Bad, v, out, message);
}

namespace {

// The rows of one line as the reader gave it, numbered number; true when it was bad_input.
bool AppendLineRows(std::uint64_t number, LineRead read, std::string_view line, bool named,
                    std::string& out, std::string& message) {
    if (read == LineRead::TooLong) {
        AppendTooLongRow(number, line, named, out);
        return true;
    }
    const CaseRows rows = named ? AppendNamedCaseRows(line, out, message)
                                : AppendCaseRows(number, line, out, message);
    return rows == CaseRows::BadInput;
}

}  // namespace

namespace {

// The pipeline of one thread: its output and the source behind its reader. Before each read,
// which may wait for a pipe or a terminal, the rows so far go out: they follow their lines as the
// input arrives, and in blocks of about kBatchOutputBlock bytes when it is all there.
struct Pipeline {
    ByteSource source;
    void* sourceContext;
    ByteSink sink;
    void* sinkContext;
    std::string out;   // rows not yet handed to the sink
    bool readOnce;     // the source has given something, or its end, at least once
    bool writeFailed;  // the sink failed; the reader was told the input has ended
};

bool Flush(Pipeline& pipeline) {
    if (pipeline.out.empty() || pipeline.writeFailed)
        return !pipeline.writeFailed;
    if (!pipeline.sink(pipeline.sinkContext, pipeline.out.data(), pipeline.out.size())) {
        pipeline.writeFailed = true;
        return false;
    }
    pipeline.out.clear();
    return true;
}

std::ptrdiff_t ReadAfterWriting(void* context, char* buffer, std::size_t size) {
    Pipeline& pipeline = *static_cast<Pipeline*>(context);
    // The header waits for the first read: input that can't be read at all writes nothing.
    if (pipeline.readOnce && !Flush(pipeline))
        return 0;
    const std::ptrdiff_t got = pipeline.source(pipeline.sourceContext, buffer, size);
    pipeline.readOnce = pipeline.readOnce || got >= 0;
    return got;
}

BatchTotals RunOnOneThread(ByteSource source, void* sourceContext, ByteSink sink, void* sinkContext,
                           ProgressHook progress, void* progressContext,
                           const BatchOptions& options) {
    BatchTotals totals{};
    Pipeline pipeline{source, sourceContext, sink, sinkContext, {}, false, false};
    BatchLineReader reader;
    OpenLineReader(reader, ReadAfterWriting, &pipeline);
    std::string& out = pipeline.out;
    std::string message;
    // A block, and the rows of one more line: at most four point rows or one with a message.
    out.reserve(2 * kBatchOutputBlock);
    if (options.header)
        out += kBatchHeader;
    for (;;) {
        std::string_view line;
        const LineRead read = NextBatchLine(reader, line);
        if (pipeline.writeFailed)
            break;
        if (read == LineRead::End)
            break;
        if (read == LineRead::ReadError) {
            totals.readFailed = true;
            break;
        }
        ++totals.lines;
        if (AppendLineRows(totals.lines, read, line, options.named, out, message))
            ++totals.bad;
        if (out.size() >= kBatchOutputBlock && !Flush(pipeline))
            break;
        if (progress != nullptr && totals.lines % kProgressStride == 0)
            progress(progressContext, totals.lines);
    }
    if (pipeline.readOnce)
        Flush(pipeline);
    totals.writeFailed = pipeline.writeFailed;
    return totals;
}

// The threads of a run with more than one job, with what they share guarded by one lock.
#ifdef _WIN32
struct Lock {
    SRWLOCK lock = SRWLOCK_INIT;
    void Take() { AcquireSRWLockExclusive(&lock); }
    void Give() { ReleaseSRWLockExclusive(&lock); }
};
struct Signal {
    CONDITION_VARIABLE variable = CONDITION_VARIABLE_INIT;
    void Wait(Lock& lock) { SleepConditionVariableSRW(&variable, &lock.lock, INFINITE, 0); }
    void WakeAll() { WakeAllConditionVariable(&variable); }
    void WakeOne() { WakeConditionVariable(&variable); }
};
// A thread that Windows starts has the x87 unit round to 53 bits, where the program's own
// thread rounds to 64: each takes the control word of the thread that starts it, so that
// Extended is the same type of arithmetic on every thread.
struct Thread {
    HANDLE handle = nullptr;
    std::uint16_t controlWord = 0;
    void* body = nullptr;
    void (*run)(void*) = nullptr;
    template <typename Body>
    bool Start(Body* what) {
        __asm__ __volatile__("fnstcw %0" : "=m"(controlWord));
        body = what;
        run = [](void* b) { (*static_cast<Body*>(b))(); };
        handle = CreateThread(
            nullptr, 0,
            [](void* argument) -> DWORD {
                Thread& thread = *static_cast<Thread*>(argument);
                __asm__ __volatile__("fldcw %0" : : "m"(thread.controlWord));
                thread.run(thread.body);
                return 0;
            },
            this, 0, nullptr);
        return handle != nullptr;
    }
    void Join() {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }
};
#else
struct Lock {
    std::mutex mutex;
    void Take() { mutex.lock(); }
    void Give() { mutex.unlock(); }
};
struct Signal {
    std::condition_variable_any variable;
    void Wait(Lock& lock) { variable.wait(lock.mutex); }
    void WakeAll() { variable.notify_all(); }
    void WakeOne() { variable.notify_one(); }
};
struct Thread {
    std::thread thread;
    template <typename Body>
    bool Start(Body* body) {
        try {
            thread = std::thread([body] { (*body)(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    void Join() { thread.join(); }
};
#endif

struct Held {
    Lock& lock;
    explicit Held(Lock& l) : lock(l) { lock.Take(); }
    ~Held() { lock.Give(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Lines a job takes at most, and the bytes of their text after which it takes no more.
constexpr std::size_t kJobLines = 256;
constexpr std::size_t kJobBytes = 64 * 1024;

// A run of consecutive lines, computed by one worker and written in its turn.
struct Job {
    enum class State { Free, Filling, Ready, Working, Done };
    State state = State::Free;
    std::uint64_t firstNumber = 0;  // the number of its first line
    std::string text;               // the lines, one after another
    struct Entry {
        std::size_t offset, length;
        LineRead read;
    };
    std::vector<Entry> entries;
    std::string out;  // the rows
    std::uint64_t bad = 0;
    bool withHeader = false;
};

// Jobs in flight: each job is read, computed or written at a time; the ring bounds the memory.
struct Jobs {
    const BatchOptions& options;
    std::vector<Job> ring;
    Lock lock;
    Signal handedOn;            // a job is ready to compute, or the input has ended
    Signal done;                // a job is computed, or the input has ended
    Signal freed;               // a job is written and free to fill again
    std::uint64_t filled = 0;   // jobs handed on by the reader
    std::uint64_t taken = 0;    // jobs a worker has taken
    std::uint64_t written = 0;  // jobs the writer is done with
    bool inputEnded = false;    // the reader hands on no more jobs
    bool writeFailed = false;
    std::uint64_t bad = 0;
    ByteSink sink;
    void* sinkContext;

    Job& At(std::uint64_t n) { return ring[n % ring.size()]; }
};

void Work(Jobs& jobs) {
    std::string message;
    for (;;) {
        Job* job = nullptr;
        {
            Held held(jobs.lock);
            while (jobs.taken == jobs.filled && !jobs.inputEnded)
                jobs.handedOn.Wait(jobs.lock);
            if (jobs.taken == jobs.filled)
                return;
            job = &jobs.At(jobs.taken++);
            job->state = Job::State::Working;
        }
        job->out.clear();
        job->bad = 0;
        if (job->withHeader)
            job->out += kBatchHeader;
        std::uint64_t number = job->firstNumber;
        for (const Job::Entry& entry : job->entries) {
            const std::string_view line(job->text.data() + entry.offset, entry.length);
            if (AppendLineRows(number++, entry.read, line, jobs.options.named, job->out, message))
                ++job->bad;
        }
        Held held(jobs.lock);
        job->state = Job::State::Done;
        jobs.done.WakeAll();
    }
}

// Writes the jobs in their order; once the sink fails, drops them.
void Write(Jobs& jobs) {
    for (;;) {
        Job* job = nullptr;
        bool failed = false;
        {
            Held held(jobs.lock);
            while (jobs.written == jobs.filled && !jobs.inputEnded)
                jobs.done.Wait(jobs.lock);
            if (jobs.written == jobs.filled)
                return;
            job = &jobs.At(jobs.written);
            while (job->state != Job::State::Done)
                jobs.done.Wait(jobs.lock);
            failed = jobs.writeFailed;
        }
        if (!failed && !job->out.empty() &&
            !jobs.sink(jobs.sinkContext, job->out.data(), job->out.size()))
            failed = true;
        Held held(jobs.lock);
        jobs.writeFailed = failed;
        if (!failed)
            jobs.bad += job->bad;
        job->state = Job::State::Free;
        ++jobs.written;
        jobs.freed.WakeAll();
    }
}

// The reader's side: the job it fills, handed on before every read of the source.
struct Filler {
    Jobs& jobs;
    ByteSource source;
    void* sourceContext;
    Job* job = nullptr;     // the job being filled, if any
    bool readOnce = false;  // as Pipeline::readOnce
    bool headerDue;         // the next job handed on starts with the header

    bool Failed() {
        Held held(jobs.lock);
        return jobs.writeFailed;
    }

    // The job to put the next line in, waiting for one to be free.
    Job& Current(std::uint64_t nextNumber) {
        if (job != nullptr)
            return *job;
        Held held(jobs.lock);
        Job& next = jobs.At(jobs.filled);
        while (next.state != Job::State::Free)
            jobs.freed.Wait(jobs.lock);
        next.state = Job::State::Filling;
        next.firstNumber = nextNumber;
        next.text.clear();
        next.entries.clear();
        job = &next;
        return next;
    }

    void HandOn() {
        if (job == nullptr)
            return;
        Held held(jobs.lock);
        job->withHeader = headerDue;
        headerDue = false;
        job->state = Job::State::Ready;
        ++jobs.filled;
        job = nullptr;
        jobs.handedOn.WakeOne();
    }

    void Add(std::uint64_t number, LineRead read, std::string_view line) {
        Job& into = Current(number);
        into.entries.push_back({into.text.size(), line.size(), read});
        into.text += line;
        if (into.entries.size() >= kJobLines || into.text.size() >= kJobBytes)
            HandOn();
    }

    // The header alone, when no line comes to carry it.
    void HandOnHeader(std::uint64_t nextNumber) {
        if (headerDue && job == nullptr) {
            Current(nextNumber);
            HandOn();
        }
    }
};

std::ptrdiff_t ReadAfterHandingOn(void* context, char* buffer, std::size_t size) {
    Filler& filler = *static_cast<Filler*>(context);
    if (filler.readOnce)
        filler.HandOn();
    if (filler.Failed())
        return 0;
    const std::ptrdiff_t got = filler.source(filler.sourceContext, buffer, size);
    filler.readOnce = filler.readOnce || got >= 0;
    return got;
}

BatchTotals RunOnThreads(ByteSource source, void* sourceContext, ByteSink sink, void* sinkContext,
                         ProgressHook progress, void* progressContext,
                         const BatchOptions& options) {
    Jobs jobs{options, std::vector<Job>(2 * options.jobs + 2),
              {},      {},
              {},      {},
              0,       0,
              0,       false,
              false,   0,
              sink,    sinkContext};
    for (Job& job : jobs.ring) {
        job.text.reserve(kJobBytes + kMaxBatchLineLength);
        job.entries.reserve(kJobLines);
        job.out.reserve(2 * kBatchOutputBlock);
    }
    auto work = [&jobs] { Work(jobs); };
    auto write = [&jobs] { Write(jobs); };
    std::vector<Thread> workers(options.jobs);
    Thread writer;
    std::size_t started = 0;
    while (started < workers.size() && workers[started].Start(&work))
        ++started;
    if (started == 0 || !writer.Start(&write)) {
        // No threads to be had: the caller's own does it all.
        {
            Held held(jobs.lock);
            jobs.inputEnded = true;
            jobs.handedOn.WakeAll();
            jobs.done.WakeAll();
        }
        for (std::size_t n = 0; n < started; ++n)
            workers[n].Join();
        return RunOnOneThread(source, sourceContext, sink, sinkContext, progress, progressContext,
                              options);
    }

    BatchTotals totals{};
    Filler filler{jobs, source, sourceContext, nullptr, false, options.header};
    BatchLineReader reader;
    OpenLineReader(reader, ReadAfterHandingOn, &filler);
    for (;;) {
        std::string_view line;
        const LineRead read = NextBatchLine(reader, line);
        if (filler.Failed() || read == LineRead::End)
            break;
        if (read == LineRead::ReadError) {
            totals.readFailed = true;
            break;
        }
        ++totals.lines;
        filler.Add(totals.lines, read, line);
        if (progress != nullptr && totals.lines % kProgressStride == 0)
            progress(progressContext, totals.lines);
    }
    if (filler.readOnce) {
        filler.HandOnHeader(totals.lines + 1);
        filler.HandOn();
    } else if (filler.job != nullptr) {
        filler.job->state = Job::State::Free;
    }
    {
        Held held(jobs.lock);
        jobs.inputEnded = true;
        jobs.handedOn.WakeAll();
        jobs.done.WakeAll();
    }
    for (std::size_t n = 0; n < started; ++n)
        workers[n].Join();
    writer.Join();
    totals.bad = jobs.bad;
    totals.writeFailed = jobs.writeFailed;
    return totals;
}

}  // namespace

unsigned HardwareThreads() {
#ifdef _WIN32
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
#else
    const unsigned count = std::thread::hardware_concurrency();
#endif
    return count == 0 ? 1 : count > kMaxBatchJobs ? kMaxBatchJobs : static_cast<unsigned>(count);
}

BatchTotals RunBatchPipeline(ByteSource source, void* sourceContext, ByteSink sink,
                             void* sinkContext, ProgressHook progress, void* progressContext,
                             const BatchOptions& options) {
    if (options.jobs <= 1)
        return RunOnOneThread(source, sourceContext, sink, sinkContext, progress, progressContext,
                              options);
    return RunOnThreads(source, sourceContext, sink, sinkContext, progress, progressContext,
                        options);
}

namespace {

// The input and how reading it went.
struct InputState {
    PlatformFile file;
    std::uint32_t error;     // the error code of a failed read, else 0
    std::uint64_t consumed;  // the bytes read so far
};

std::ptrdiff_t ReadInput(void* context, char* buffer, std::size_t size) {
    InputState& state = *static_cast<InputState*>(context);
    const std::ptrdiff_t got = PlatformReadSome(state.file, buffer, size, state.error);
    if (got >= 0)
        state.consumed += static_cast<std::uint64_t>(got);
    return got;
}

// How writing to standard output went.
struct OutputState {
    bool brokenPipe;  // the reader went away: the run just stops
    int error;        // errno of a failed write, else 0
};

// A write that failed because the reader closed the pipe. The Windows C runtime says EINVAL.
bool IsBrokenPipe(int error) {
#ifdef _WIN32
    return error == EPIPE || error == EINVAL;
#else
    return error == EPIPE;
#endif
}

bool WriteOutput(void* context, const char* data, std::size_t size) {
    OutputState& state = *static_cast<OutputState*>(context);
    // Each block goes out at once: the pipeline hands one over before it may wait for input.
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    state.error = errno;
    state.brokenPipe = IsBrokenPipe(errno);
    return false;
}

// Text on standard error, best effort: a message that can't be written has nowhere else to go.
void WriteError(const std::string& text) {
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, text.data(), text.size(), ignored);
}

// The progress line on standard error, only when it is a terminal and once a run lasts a second.
struct ProgressState {
    std::chrono::steady_clock::time_point start;  // when the run began
    std::chrono::steady_clock::time_point shown;  // when the line was last written
    std::size_t width;                            // characters of the line on the terminal now
    const InputState* input;                      // for the share of a regular file read
};

constexpr auto kProgressDelay = std::chrono::seconds(1);
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

void ShowProgress(void* context, std::uint64_t lines) {
    ProgressState& state = *static_cast<ProgressState*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - state.start < kProgressDelay || now - state.shown < kProgressInterval)
        return;
    state.shown = now;
    const double seconds = std::chrono::duration<double>(now - state.start).count();
    std::string text = "prunik: " + std::to_string(lines) + " pripadu, " +
                       std::to_string(static_cast<std::uint64_t>(lines / seconds)) + " pripadu/s";
    const InputState& input = *state.input;
    const std::uint64_t size = input.file.size;
    if (size > 0 && input.consumed > 0 && input.consumed <= size) {
        const double share = double(input.consumed) / double(size);
        const auto left = static_cast<std::uint64_t>(seconds * (1 - share) / share + 0.5);
        char time[32];
        std::snprintf(time, sizeof time, "%llu:%02llu", static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
        text += ", " + std::to_string(static_cast<int>(100 * share)) + " %, zbyva " + time;
    }
    const std::size_t width = text.size();
    // Blanks over what a longer line before left.
    if (width < state.width)
        text += std::string(state.width - width, ' ');
    state.width = width > state.width ? width : state.width;
    WriteError("\r" + text);
}

void ClearProgress(const ProgressState& state) {
    if (state.width == 0)
        return;
    WriteError("\r" + std::string(state.width, ' ') + "\r");
}

void Complain(const std::string& text) {
    WriteError("prunik: " + text + "\n");
}

}  // namespace

int RunBatch(const std::string& path, const BatchOptions& options) {
    PlatformSetBinaryStreams();
    const bool fromStandardInput = path.empty() || path == "-";
    InputState input{};
    std::uint32_t openError = 0;
    if (fromStandardInput) {
        input.file = PlatformStandardInput();
    } else if (!PlatformOpenFile(path, input.file, openError)) {
        Complain(path + ": " + std::strerror(static_cast<int>(openError)));
        return kBatchUsageError;
    }

    OutputState output{};
    ProgressState progress{std::chrono::steady_clock::now(), {}, 0, &input};
    const bool showProgress = PlatformIsTerminal(StandardStream::Error);
    BatchTotals totals =
        RunBatchPipeline(ReadInput, &input, WriteOutput, &output,
                         showProgress ? ShowProgress : nullptr, &progress, options);
    if (!totals.writeFailed && std::fflush(stdout) != 0) {
        output.error = errno;
        output.brokenPipe = IsBrokenPipe(errno);
        totals.writeFailed = true;
    }
    ClearProgress(progress);
    PlatformCloseFile(input.file);

    if (totals.writeFailed) {
        // A reader that has gone away (head, a closed pager) wants no more and no message.
        if (!output.brokenPipe)
            Complain(std::string("writing to standard output failed: ") +
                     std::strerror(output.error));
        return kBatchWriteError;
    }
    if (totals.readFailed) {
        Complain((fromStandardInput ? std::string("standard input") : path) +
                 " can't be read: " + std::strerror(static_cast<int>(input.error)));
        return kBatchUsageError;
    }
    return totals.bad > 0 ? kBatchSomeBadInput : kBatchAllRead;
}
