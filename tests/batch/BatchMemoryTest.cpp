// The batch's pipeline when memory runs out, on one job and on many: the run ends, says so, and
// what it wrote is the rows of the lines before, each line's rows whole. Every allocation of the
// program goes through the operator new below, which can be told to fail all of them after a
// given number, wherever they are (the rows' text, a message, a block of lines, a thread).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchPipeline.h"
#include "batch/BatchRows.h"

namespace {

// Allocations left before every one fails; negative: none fails. And the allocations made.
std::atomic<long> allocationsLeft{-1};
std::atomic<long> allocationsMade{0};

}  // namespace

void* operator new(std::size_t size) {
    ++allocationsMade;
    long left = allocationsLeft.load();
    while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        allocationsLeft = 0;  // and every one after
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The memory of the operator new above, which GCC takes for another allocator's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace prunik::batch {

namespace {

// The input, in reads of at most chunk bytes: before each, the rows so far are written.
struct MemorySource {
    std::string_view bytes;
    std::size_t chunk;
    std::size_t position = 0;
};

std::ptrdiff_t ReadMemory(void* context, char* buffer, std::size_t size) {
    MemorySource& source = *static_cast<MemorySource*>(context);
    const std::size_t n = std::min({size, source.chunk, source.bytes.size() - source.position});
    std::copy_n(source.bytes.data() + source.position, n, buffer);
    source.position += n;
    return static_cast<std::ptrdiff_t>(n);
}

// Keeps the output in a string whose room was made before, so that the sink allocates nothing.
bool Keep(void* context, const char* data, std::size_t size) {
    std::string& out = *static_cast<std::string*>(context);
    if (out.size() + size > out.capacity())
        return false;
    out.append(data, size);
    return true;
}

// The rows of the lines as the pipeline writes them, and where each line's rows end in them.
struct Expected {
    std::string input, output;
    std::set<std::size_t> wholeLines;  // a run may stop there and nowhere else
};

Expected RowsOf(const std::vector<std::string>& lines, bool named = false) {
    Expected e{"", std::string(kBatchHeader), {0, kBatchHeader.size()}};
    std::string message;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        e.input += lines[k] + "\n";
        RowText rows;
        AppendLineRows(k + 1, LineRead::Line, lines[k], RowOptions{named}, rows, message);
        e.output += rows.View();
        e.wholeLines.insert(e.output.size());
    }
    return e;
}

// One run with every allocation after the first failAfter failing.
BatchTotals RunFailing(const Expected& e, unsigned jobs, long failAfter, std::string& out,
                       bool named = false) {
    // The named lines' rows pile up between reads of a megabyte.
    MemorySource source{e.input, named ? std::size_t{1} << 20 : 4096};
    out.clear();
    out.reserve(e.output.size() + 1024);
    BatchOptions options;
    options.jobs = jobs;
    options.named = named;
    allocationsLeft = failAfter;
    const BatchTotals totals =
        RunBatchPipeline(ReadMemory, &source, Keep, &out, nullptr, nullptr, options);
    allocationsLeft = -1;
    return totals;
}

// Every allocation point in turn: lines of points (two rows each, whose text may have to grow
// between them), of none, bad ones with their messages and empty ones; and lines named with
// names so long (--id) that two rows fill more than the rows' text holds before it is written.
TEST(BatchPipeline, MemoryThatRunsOutEndsTheRunAfterWholeRows) {
    std::vector<std::string> lines, named;
    for (int n = 0; n < 40; ++n) {
        lines.push_back("2 0 7 4 0 7 8 1 0 -1 60 6 5");
        lines.push_back(n % 3 ? "" : "1 2 3");
        lines.push_back("2 0 7 4 0 7 8 1 0 -1 60 1000 1000");
    }
    // Rows of short names up to some 40 kB, and then one of a 50 kB name: its second row goes
    // beyond the 128 kB that the rows' text holds before its first 64 kB are written.
    for (int n = 0; n < 3; ++n) {
        for (int k = 0; k < 90; ++k)
            named.push_back("q" + std::to_string(k) + " 2 0 7 4 0 7 8 1 0 -1 60 6 5");
        named.push_back("p" + std::string(50000, static_cast<char>('a' + n)) +
                        " 2 0 7 4 0 7 8 1 0 -1 60 6 5");
    }
    for (bool withNames : {false, true}) {
        const Expected e = withNames ? RowsOf(named, true) : RowsOf(lines);
        for (unsigned jobs : {1u, 4u}) {
            std::string out;
            long before = allocationsMade.load();
            BatchTotals totals = RunFailing(e, jobs, -1, out, withNames);
            const long all = allocationsMade.load() - before;
            ASSERT_EQ(out, e.output);
            ASSERT_FALSE(totals.outOfMemory);
            int cut = 0;
            for (long failAfter = 0; failAfter <= all; ++failAfter) {
                totals = RunFailing(e, jobs, failAfter, out, withNames);
                const bool whole = e.output.compare(0, out.size(), out) == 0 &&
                                   e.wholeLines.count(out.size()) == 1;
                if (!whole || (out.size() < e.output.size()) != totals.outOfMemory ||
                    totals.writeFailed) {
                    ADD_FAILURE() << jobs << " jobs" << (withNames ? ", named" : "")
                                  << ", failing after " << failAfter << " of " << all
                                  << " allocations: " << out.size() << " bytes of "
                                  << e.output.size() << (whole ? "" : ", a line's rows cut")
                                  << (totals.outOfMemory ? ", out of memory" : "");
                    if (++cut == 5)
                        return;
                }
            }
        }
    }
}

// Long runs, with the failure anywhere in them.
TEST(BatchPipeline, MemoryThatRunsOutLateEndsTheRunAfterWholeRows) {
    std::vector<std::string> lines;
    for (int n = 0; n < 1200; ++n) {
        lines.push_back("2 0 7 4 0 7 8 1 0 -1 60 6 5");
        lines.push_back(n % 3 ? "" : "1 2 3");
        lines.push_back("2 0 7 4 0 7 8 1 0 -1 60 1000 1000");
    }
    const Expected e = RowsOf(lines);
    for (unsigned jobs : {1u, 4u}) {
        for (long failAfter : {100L, 300L, 1000L, 3000L}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs, failing after " +
                         std::to_string(failAfter) + " allocations");
            std::string out;
            const BatchTotals totals = RunFailing(e, jobs, failAfter, out);
            EXPECT_FALSE(totals.writeFailed);
            EXPECT_EQ(e.output.compare(0, out.size(), out), 0) << "not a start of the output";
            EXPECT_EQ(e.wholeLines.count(out.size()), 1u) << "a line's rows cut at " << out.size();
            EXPECT_EQ(out.size() < e.output.size(), totals.outOfMemory);
        }
    }
}

}  // namespace

}  // namespace prunik::batch
