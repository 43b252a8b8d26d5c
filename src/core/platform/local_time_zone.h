#pragma once

namespace vx {

// Every stored time is read back as a local date-time. Where the process has
// no TZ of its own, the C library checks the system's zone file again for
// each conversion (a file-system call per date read: a product list of 20,000
// rows spends most of its time there). Naming the system's zone file in TZ
// makes it read that file once. Call once at start, before any thread runs;
// a TZ already set is kept. A change of the system's time zone then shows
// after a restart.
void pinLocalTimeZone();

}  // namespace vx
