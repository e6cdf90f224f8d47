// How many cores this process may run on, and how much memory it may take, for the
// programs that spread work over them.
#pragma once

#include <cstddef>

// The cores of this process's CPU affinity, at least 1.
int CoresAvailable();

// The most threads or processes a program is asked to start: far more than any machine's
// cores, and few enough that a mistyped number does not exhaust the process table.
constexpr int kMaxWorkers = 4096;

// The memory the system says it can give without swapping (MemAvailable), in bytes; 0 when
// it cannot be read.
size_t MemoryAvailable();

// The share of the memory free at its start that a run may plan to take (a half): its
// processes drawing frames between them, or a video's encoder. The rest is left to what the
// plan does not count and to the machine's other work, so that a run never brings in the
// kernel's killer.
constexpr size_t kMemoryShareDivisor = 2;
