// Threads that are joined however the scope that started them ends, exceptions included: a
// std::thread destroyed unjoined ends the program.
#pragma once

#include <thread>
#include <vector>

struct JoinedThreads {
    std::vector<std::thread> threads;
    JoinedThreads() = default;
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
};
