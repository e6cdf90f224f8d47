// The cores by the process's affinity mask, which a container or taskset may narrow.
#include "cli/cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

int CoresAvailable() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}
