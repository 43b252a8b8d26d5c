#pragma once

// A business at the scale of the shared fixture's catalogue with manufacturing
// on top, built once and kept in memory-backed storage (/dev/shm when there
// is one) that later runs reuse: the shared fixture's sales are left out, as
// nothing of manufacturing reads them, and a copy of its file would take
// gigabytes of disk.
//
// Business "b1" with 100,000 ordinary products, and 2,000 finished products
// ("fp0" .. "fp1999", 500 in stock each) and 500 raw materials ("rm0" ..
// "rm499", 900,000 each); a bill of materials of five lines for each finished
// product, of twenty for "fp0"; 100,000 manufacturing orders ("mo0" ..,
// seven in ten manufacture, two scrap, one unbuild, every state and component
// status) with 500,000 component lines (five each) and 1,000,000 stock moves
// (ten each).
//
// At a smaller size (VX_BENCH_SCALE, bench_support.h) the products, finished
// products and orders are divided by it (the materials no fewer than the
// twenty that "fp0" needs) and the orders spread over the same period.

#include "bench_support.h"

#include <QString>

namespace vx::bench {

struct ManufacturingFixture {
    static inline const int kFinished = scaled(2'000);
    static constexpr int kLinesPerOrder = 5;
    static constexpr int kMovesPerOrder = 10;
    static constexpr int kTwentyLines = 20;  // the bill of "fp0"
    static inline const int kMaterials = std::max(kTwentyLines, scaled(500));
    static inline const int kOrders = scaled(100'000);

    static inline const int kProducts = scaled(100'000);

    // The file (the first call builds it, once). The benchmarks write to it:
    // the first call of a program takes away what earlier runs wrote (their
    // orders, lines, moves and queue rows, the stock they moved).
    static QString file();
};

}  // namespace vx::bench
