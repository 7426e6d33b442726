// What a bank's Monte Carlo holds in memory: toleranceMemory() is what one
// tolerance() allocates at most, and the bands run it side by side only as
// far as the budget holds them. Every allocation of this program is counted,
// so it is a program of its own.

#include "design/bankstages.h"
#include "design/tolerance.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <thread>

namespace {

std::atomic<std::size_t> g_live{0}, g_peak{0};

void counted(std::size_t bytes) {
    const std::size_t live = g_live += bytes;
    std::size_t peak = g_peak;
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

} // namespace

// The replacements are a pair: what operator new takes from malloc,
// operator delete gives back to free, which GCC cannot see across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(std::size_t size) {
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    counted(malloc_usable_size(p));
    return p;
}

void operator delete(void *p) noexcept {
    if (!p)
        return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

struct MemoryCase {
    const char *name;
    int samples;
    std::optional<design::OpAmp> opamp;
};
void PrintTo(const MemoryCase &c, std::ostream *os) {
    *os << c.name;
}

class ToleranceMemory : public testing::TestWithParam<MemoryCase> {};

// The most a report allocates on top of what was live before it, against
// what toleranceMemory() says: no more (the bank's budget relies on it) and
// not far less (or the budget would hold back threads for nothing). The
// counts lie beyond what a thread keeps from one report to the next.
TEST_P(ToleranceMemory, IsWhatOneReportAllocates) {
    const auto &c = GetParam();
    const design::Parts parts{10e-9, 10e-9, 63.4e3, 2.05e3, 127e3};
    const std::size_t before = g_live;
    g_peak = before;
    const auto report = design::tolerance(parts, c.opamp, 1000, {1, 5, c.samples, 3});
    const std::size_t used = g_peak - before;
    EXPECT_GT(report.f0.p95, report.f0.p5);
    const std::size_t said = design::toleranceMemory(c.samples);
    // The blocks of draws and parts, a few tens of kilobytes at any count.
    EXPECT_LE(used, said + 64 * 1024);
    EXPECT_GE(used, said * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Bank, ToleranceMemory,
                         testing::Values(MemoryCase{"ideal_300k", 300'000, std::nullopt},
                                         MemoryCase{"opamp_500k", 500'000,
                                                    design::OpAmp{3e6, 1e5, 13e6}}),
                         [](const auto &info) { return std::string(info.param.name); });

// However many threads are asked for, the bands' samples together stay
// within the budget, with never fewer threads than it holds and at least one.
TEST(ToleranceThreads, AsManyAsTheBudgetHolds) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    struct Case {
        int threads, samples;
    };
    for (const auto [threads, samples] :
         {Case{1, 10'000}, Case{64, 10'000}, Case{0, 10'000}, Case{64, 2'000'000},
          Case{64, 10'000'000}, Case{0, 10'000'000}, Case{1, 10'000'000}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << samples << " samples");
        const int asked = threads > 0 ? threads : cores;
        const int used = design::toleranceThreads(threads, samples);
        const std::size_t each = design::toleranceMemory(samples);
        EXPECT_GE(used, 1);
        EXPECT_LE(used, asked);
        if (used > 1) {
            EXPECT_LE(static_cast<std::size_t>(used) * each, design::kToleranceMemoryBudget);
        }
        if (used < asked) {
            EXPECT_GT(static_cast<std::size_t>(used + 1) * each, design::kToleranceMemoryBudget);
        }
    }
    // Ten million samples a band: the budget is the bound, not the cores.
    EXPECT_LT(design::toleranceThreads(64, 10'000'000), 64);
}

} // namespace
