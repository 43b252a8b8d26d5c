#pragma once

namespace vx {

// A list of tens of thousands of rows is made of as many small blocks of
// memory (texts, rows), freed again when the list is replaced. With the C
// library's default thresholds the freed memory goes back to the system at
// once, and the next list takes it afresh, paying a page fault for every
// page it touches: reading a month's sold products took twice as long as
// its statement for that alone. Keeps up to 128 MB of freed memory for reuse
// (and gives back what lies above it), takes blocks from the heap up to
// 32 MB, and grows the heap 16 MB at a time. Call once at start, before any
// thread runs; does nothing where the C library is not glibc.
void keepFreedMemoryForReuse();

}  // namespace vx
