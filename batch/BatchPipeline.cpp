#include "batch/BatchPipeline.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchRows.h"
#include "batch/BatchValues.h"
#include "platform/threads/Threads.h"
#include "prunik/Engine.h"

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
    RowText out;       // rows not yet handed to the sink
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
    if (pipeline.out.Empty() || pipeline.writeFailed)
        return !pipeline.writeFailed;
    if (!pipeline.sink(pipeline.sinkContext, pipeline.out.data.get(), pipeline.out.size)) {
        pipeline.writeFailed = true;
        return false;
    }
    pipeline.out.Clear();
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
    RowText& out = pipeline.out;
    std::size_t whole = 0;  // the rows' text before the line being put in rows
    try {
        BatchLineReader reader;
        OpenLineReader(reader, ReadAfterWriting, &pipeline);
        std::string message;
        // A block, and the rows of one more line: at most four point rows or one with a message.
        out.Room(2 * kBatchOutputBlock);
        const RowOptions rows = options.Rows();
        if (options.header)
            out.Append(RowsOpening(rows));
        FirstLine first;
        for (;;) {
            std::string_view line;
            const LineRead read = NextBatchLine(reader, line);
            if (pipeline.writeFailed || read == LineRead::End)
                break;
            if (read == LineRead::ReadError) {
                totals.readFailed = true;
                break;
            }
            ++totals.lines;
            whole = out.size;
            if (!first.IsHeader(totals.lines, read, line, totals) &&
                AppendLineRows(totals.lines, read, line, rows, out, message))
                ++totals.bad;
            whole = out.size;
            if (out.size >= kBatchOutputBlock && !Flush(pipeline))
                break;
            if (progress != nullptr && totals.lines % kProgressStride == 0)
                progress(progressContext, totals.lines);
        }
    } catch (const std::bad_alloc&) {
        // The line's rows, if any went in, go with the line.
        out.size = std::min(out.size, whole);
        totals.outOfMemory = true;
    }
    if (pipeline.readOnce)
        Flush(pipeline);
    totals.writeFailed = pipeline.writeFailed;
    return totals;
}

// A block's size. Lines enough that handing a block on, computing it and writing its rows cost
// little beside computing its cases (a case takes microseconds), and few enough that an input of
// a few thousand lines gives every thread blocks, that a block is about a quarter of a
// millisecond of work (the engine's window of blocks a thread then covers a scheduler's time
// slice), and that its rows are within an output block (kBatchOutputBlock). Text of long lines
// ends a block sooner, so that neither its text nor its rows grow with its lines beyond the
// longest line (kMaxBatchLineLength).
constexpr std::size_t kBlockLines = 64;
constexpr std::size_t kBlockBytes = 16 * 1024;
// The room a block's rows take when each of its lines has two points (the usual case, a satellite
// over the Earth), and a message's.
constexpr std::size_t kBlockRows = kBlockLines * 2 * 320;
constexpr std::size_t kMessageRoom = 256;

// A block of consecutive lines in a slot of the engine: filled by the reader, computed by any
// thread, written in its turn. Its buffers are kept from block to block.
struct Block {
    std::uint64_t firstNumber = 0;  // the number of its first line
    std::string text;               // the lines, one after another
    struct Entry {
        std::size_t offset, length;
        LineRead read;
    };
    std::vector<Entry> entries;
    bool withHeader = false;
    RowText out;  // the rows
    std::uint64_t bad = 0;
    bool outOfMemory = false;  // memory ran out: out holds the rows of the lines before
    std::string message;       // scratch for the rows' messages
};

// The run's blocks and where their rows go. Made by a constructor rather than as an aggregate,
// since GCC 12 can destroy an aggregate's members twice when one of them throws (its lock's
// memory running out).
struct Blocks {
    Blocks(const BatchOptions& o, ByteSink s, void* context)
        : options(o), sink(s), sinkContext(context) {}

    const BatchOptions& options;
    std::vector<Block> slots;
    engine::Run run;
    ByteSink sink;
    void* sinkContext;
    std::uint64_t bad = 0;  // of the blocks written
    bool writeFailed = false;
    bool outOfMemory = false;  // a block's rows or the reader's block could not be had
};

void ComputeBlock(void* context, unsigned slot, std::uint64_t) {
    Blocks& blocks = *static_cast<Blocks*>(context);
    Block& block = blocks.slots[slot];
    block.out.Clear();
    block.bad = 0;
    block.outOfMemory = false;
    std::size_t whole = 0;  // the rows' text before the line being put in rows
    try {
        const RowOptions rows = blocks.options.Rows();
        if (block.withHeader)
            block.out.Append(RowsOpening(rows));
        std::uint64_t number = block.firstNumber;
        for (const Block::Entry& entry : block.entries) {
            const std::string_view line(block.text.data() + entry.offset, entry.length);
            whole = block.out.size;
            if (AppendLineRows(number++, entry.read, line, rows, block.out, block.message))
                ++block.bad;
        }
    } catch (const std::bad_alloc&) {
        block.out.size = std::min(block.out.size, whole);
        block.outOfMemory = true;
    }
}

// Hands a block's rows to the sink, in the lines' order; false, ending the run, once it fails.
bool WriteBlock(void* context, unsigned slot, std::uint64_t) {
    Blocks& blocks = *static_cast<Blocks*>(context);
    const Block& block = blocks.slots[slot];
    if (!block.out.Empty() &&
        !blocks.sink(blocks.sinkContext, block.out.data.get(), block.out.size)) {
        blocks.writeFailed = true;
        return false;
    }
    blocks.bad += block.bad;
    // The rows of the lines before the one memory ran out on are out: the run ends there.
    blocks.outOfMemory = block.outOfMemory;
    return !block.outOfMemory;
}

// The reader's side: the block it fills, handed on before every read of the source.
struct Filler {
    Blocks& blocks;
    ByteSource source;
    void* sourceContext;
    int slot = -1;          // the slot being filled, if any
    bool readOnce = false;  // as Pipeline::readOnce
    bool headerDue;         // the next block handed on starts with the header
    bool stopped = false;   // the run stopped: the sink failed

    // The block to put the next line in, waiting for a slot to be free; null once the run has
    // stopped.
    Block* Current(std::uint64_t nextNumber) {
        if (slot >= 0)
            return &blocks.slots[static_cast<unsigned>(slot)];
        if (stopped || (slot = engine::Acquire(blocks.run)) < 0) {
            stopped = true;
            return nullptr;
        }
        Block& next = blocks.slots[static_cast<unsigned>(slot)];
        next.firstNumber = nextNumber;
        next.text.clear();
        next.entries.clear();
        next.withHeader = false;
        // A slot's buffers are made here, on the reader's thread, room for a block's text and
        // its rows of two points a line: a thread that computes then seldom allocates, and the C
        // library gives no thread that never does an arena of its own (64 MB of address space
        // each).
        if (next.out.capacity == 0) {
            next.text.reserve(kBlockBytes + 256);
            next.entries.reserve(kBlockLines);
            next.out.Room(kBlockRows);
            next.message.reserve(kMessageRoom);
        }
        return &next;
    }

    void HandOn() {
        if (slot < 0)
            return;
        blocks.slots[static_cast<unsigned>(slot)].withHeader = headerDue;
        headerDue = false;
        engine::Submit(blocks.run, static_cast<unsigned>(slot));
        slot = -1;
    }

    void Add(std::uint64_t number, LineRead read, std::string_view line) {
        Block* into = Current(number);
        if (into == nullptr)
            return;
        // The text first: a line whose entry can't be had is not in the block at all.
        const std::size_t offset = into->text.size();
        into->text += line;
        into->entries.push_back({offset, line.size(), read});
        if (into->entries.size() >= kBlockLines || into->text.size() >= kBlockBytes)
            HandOn();
    }

    // The header alone, when no line comes to carry it.
    void HandOnHeader(std::uint64_t nextNumber) {
        if (headerDue && slot < 0 && Current(nextNumber) != nullptr)
            HandOn();
    }
};

std::ptrdiff_t ReadAfterHandingOn(void* context, char* buffer, std::size_t size) {
    Filler& filler = *static_cast<Filler*>(context);
    if (filler.readOnce)
        filler.HandOn();
    filler.stopped = filler.stopped || engine::Stopped(filler.blocks.run);
    if (filler.stopped)
        return 0;
    const std::ptrdiff_t got = filler.source(filler.sourceContext, buffer, size);
    filler.readOnce = filler.readOnce || got >= 0;
    return got;
}

BatchTotals RunOnThreads(ByteSource source, void* sourceContext, ByteSink sink, void* sinkContext,
                         ProgressHook progress, void* progressContext,
                         const BatchOptions& options) {
    // Without memory for the run and its blocks in flight, the caller's thread does it all.
    const engine::Shape shape = engine::ShapeOf(options.jobs, engine::kUnknownBlocks);
    std::unique_ptr<Blocks> made;
    try {
        made.reset(new Blocks(options, sink, sinkContext));
        made->slots.resize(shape.slots);
    } catch (const std::bad_alloc&) {
        made.reset();
    }
    if (made == nullptr ||
        !engine::Open(made->run, engine::Work{made.get(), ComputeBlock, WriteBlock}, shape,
                      engine::kUnknownBlocks))
        return RunOnOneThread(source, sourceContext, sink, sinkContext, progress, progressContext,
                              options);
    Blocks& blocks = *made;

    BatchTotals totals{};
    Filler filler{blocks, source, sourceContext, -1, false, options.header, false};
    try {
        BatchLineReader reader;
        OpenLineReader(reader, ReadAfterHandingOn, &filler);
        FirstLine first;
        for (;;) {
            std::string_view line;
            const LineRead read = NextBatchLine(reader, line);
            if (filler.stopped || read == LineRead::End)
                break;
            if (read == LineRead::ReadError) {
                totals.readFailed = true;
                break;
            }
            ++totals.lines;
            // A header goes to its block as an empty line, which keeps the numbers of the lines
            // after it and has no rows.
            filler.Add(
                totals.lines, read,
                first.IsHeader(totals.lines, read, line, totals) ? std::string_view() : line);
            if (progress != nullptr && totals.lines % kProgressStride == 0)
                progress(progressContext, totals.lines);
        }
    } catch (const std::bad_alloc&) {
        // The block being filled holds whole lines: a line goes into it whole or not at all.
        totals.outOfMemory = true;
    }
    // Nothing is filled before the first read has given something.
    if (filler.readOnce) {
        filler.HandOnHeader(totals.lines + 1);
        filler.HandOn();
    }
    // A deadlock is a fault of the pipeline itself, which no input can cause: rather than leave
    // the rows after it unwritten as if all were well, the program ends at once.
    if (engine::Close(blocks.run) == engine::End::Deadlocked)
        std::abort();
    totals.bad = blocks.bad;
    totals.writeFailed = blocks.writeFailed;
    totals.outOfMemory = totals.outOfMemory || blocks.outOfMemory;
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
