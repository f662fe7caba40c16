#include "batch/BatchPipeline.h"

#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchRows.h"
#include "batch/BatchValues.h"
#include "platform/threads/Threads.h"

namespace prunik::batch {

using namespace platform;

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

// What the reader's side knows of the lines: whether the first that holds anything has come,
// which may be a header of column names.
struct FirstLine {
    bool seen = false;

    // True for the line number of the input when it is that header; it is noted in totals.
    bool IsHeader(std::uint64_t number, LineRead read, std::string_view line, BatchTotals& totals) {
        if (seen || (read == LineRead::Line && IsSkippedLine(line)))
            return false;
        seen = true;
        if (read != LineRead::Line || !IsHeaderLine(line))
            return false;
        totals.headerSkipped = true;
        totals.headerLine = number;
        return true;
    }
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
    const RowOptions rows = options.Rows();
    if (options.header)
        out += RowsOpening(rows);
    FirstLine first;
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
        if (!first.IsHeader(totals.lines, read, line, totals) &&
            AppendLineRows(totals.lines, read, line, rows, out, message))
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

// A job's size. Lines enough that the lock taken to hand a job on and to write it costs little
// beside computing them (a case takes microseconds), and few enough that an input of a few
// thousand lines gives every worker jobs and that a job's rows are about one output block
// (kBatchOutputBlock). Text of long lines ends a job sooner, at the length of the longest line
// (kMaxBatchLineLength), so that neither its text nor its rows grow with its lines.
constexpr std::size_t kJobLines = 256;
constexpr std::size_t kJobBytes = 64 * 1024;

// The jobs of the ring for a number of workers: two a worker, the one it computes and one ready
// for it when it is done, so that no worker waits for the reader; and two more, the one the
// reader fills and the one the writer hands on. More would only hold more memory.
constexpr unsigned kRingJobsPerWorker = 2;
constexpr unsigned kRingJobsBesideWorkers = 2;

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
    PlatformLock lock;           // over all that follows and the jobs' states
    PlatformCondition handedOn;  // a job is ready to compute, or the input has ended
    PlatformCondition done;      // a job is computed, or the input has ended
    PlatformCondition freed;     // a job is written and free to fill again
    std::uint64_t filled = 0;    // jobs handed on by the reader
    std::uint64_t taken = 0;     // jobs a worker has taken
    std::uint64_t written = 0;   // jobs the writer is done with
    bool inputEnded = false;     // the reader hands on no more jobs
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
            PlatformHeld held(jobs.lock);
            while (jobs.taken == jobs.filled && !jobs.inputEnded)
                jobs.handedOn.Wait(jobs.lock);
            if (jobs.taken == jobs.filled)
                return;
            job = &jobs.At(jobs.taken++);
            job->state = Job::State::Working;
        }
        job->out.clear();
        job->bad = 0;
        const RowOptions rows = jobs.options.Rows();
        if (job->withHeader)
            job->out += RowsOpening(rows);
        std::uint64_t number = job->firstNumber;
        for (const Job::Entry& entry : job->entries) {
            const std::string_view line(job->text.data() + entry.offset, entry.length);
            if (AppendLineRows(number++, entry.read, line, rows, job->out, message))
                ++job->bad;
        }
        PlatformHeld held(jobs.lock);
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
            PlatformHeld held(jobs.lock);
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
        PlatformHeld held(jobs.lock);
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
        PlatformHeld held(jobs.lock);
        return jobs.writeFailed;
    }

    // The job to put the next line in, waiting for one to be free.
    Job& Current(std::uint64_t nextNumber) {
        if (job != nullptr)
            return *job;
        PlatformHeld held(jobs.lock);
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
        PlatformHeld held(jobs.lock);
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
    Jobs jobs{options, std::vector<Job>(kRingJobsPerWorker * options.jobs + kRingJobsBesideWorkers),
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
    auto work = [](void* context) { Work(*static_cast<Jobs*>(context)); };
    auto write = [](void* context) { Write(*static_cast<Jobs*>(context)); };
    std::vector<PlatformThread> workers(options.jobs);
    PlatformThread writer;
    std::size_t started = 0;
    while (started < workers.size() && workers[started].Start(work, &jobs))
        ++started;
    if (started == 0 || !writer.Start(write, &jobs)) {
        // No threads to be had: the caller's own does it all.
        {
            PlatformHeld held(jobs.lock);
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
    FirstLine first;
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
        // A header goes to its job as an empty line, which keeps the numbers of the lines after
        // it and has no rows.
        filler.Add(totals.lines, read,
                   first.IsHeader(totals.lines, read, line, totals) ? std::string_view() : line);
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
        PlatformHeld held(jobs.lock);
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
    const unsigned count = PlatformHardwareThreads();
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

}  // namespace prunik::batch
