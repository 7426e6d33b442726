#pragma once
// Inside the bank engine: what designBank() shares between the one-stage
// bands and the cascades.

#include "design/bank.h"

#include <cstddef>
#include <functional>
#include <span>

namespace design {

// Runs work(i) for every i below n on up to `threads` threads (0: one per
// core). Each result goes to its own slot, so the outcome does not depend on
// the number of threads.
void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t)> &work);

// Each band's Monte Carlo keeps every sample until it is done (see
// toleranceMemory()): bands run it side by side only as far as this budget
// holds them.
inline constexpr std::size_t kToleranceMemoryBudget = std::size_t{1} << 30;
// The threads for the bands' tolerances of this many samples: as many as
// `threads` asks (0: one per core), no more than the budget holds, at least one.
int toleranceThreads(int threads, int samples);

// How many designs each band ranked by noise ranks at first, side by side
// with the others: as many as usual limits hold.
inline constexpr std::size_t kQuietFirstPass = 10'000;

// Every band of a bank of cascades, with its class yield when asked for; a
// Failure for options that do not go with cascades or a band that fails.
std::optional<Failure> designCascadeBands(BankDesign &bank, std::span<const Band> bands,
                                          const BankOptions &options);

} // namespace design
