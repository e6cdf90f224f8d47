// The cores by the process's affinity mask, which a container or taskset may narrow, and the
// memory free by the kernel's own account.
#include "cli/cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

int CoresAvailable() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

size_t MemoryAvailable() {
    std::ifstream info("/proc/meminfo");
    std::string name;
    size_t kilobytes = 0;
    while (info >> name >> kilobytes) {
        if (name == "MemAvailable:") {
            return kilobytes * 1024;
        }
        info.ignore(64, '\n');
    }
    return 0;
}
