#pragma once

// The shared business fixture enlarged by manufacturing, built once from it
// and kept in its own file that later runs reuse.
//
// Beside the business of BusinessFixture: 2,000 finished products
// ("fp0" .. "fp1999", 500 in stock each) and 500 raw materials ("rm0" ..
// "rm499", 900,000 each); a bill of materials of five lines for each finished
// product, of twenty for "fp0"; 100,000 manufacturing orders ("mo0" ..,
// seven in ten manufacture, two scrap, one unbuild, every state and component
// status) with 500,000 component lines (five each) and 1,000,000 stock moves
// (ten each).

#include <QString>

namespace vx::bench {

struct ManufacturingFixture {
    static constexpr int kFinished = 2'000;
    static constexpr int kMaterials = 500;
    static constexpr int kOrders = 100'000;
    static constexpr int kLinesPerOrder = 5;
    static constexpr int kMovesPerOrder = 10;
    static constexpr int kTwentyLines = 20;  // the bill of "fp0"

    // A copy of the file for the caller in a fresh folder (the first call
    // builds it, once).
    static QString freshCopy();
};

}  // namespace vx::bench
