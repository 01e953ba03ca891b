// The clocks of the benchmarks: the wall clock, and this thread's processor
// time, which on a shared machine leaves out the neighbours' load.
#pragma once

#include <time.h>

#include <chrono>

namespace tolvane::bench {

inline double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace tolvane::bench
