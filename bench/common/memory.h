#pragma once

// Memory figures of this process for the benchmarks' counters.

#include <malloc.h>

#include <fstream>
#include <string>

// Peak resident memory of this process so far, in bytes.
inline double PeakRss()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Bytes the allocator has handed out and not had back.
inline double HeapInUse() { return double(mallinfo2().uordblks); }
