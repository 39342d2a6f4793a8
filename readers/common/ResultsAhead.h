#pragma once

#include "ResultPack.h"

#include "external/ResultsReader.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The results of the objects of a pack after the one last asked for, made
// on a thread of its own: the program asks for a plant's streams one after
// the other and writes each to the workspace in between, so the next one is
// ready when it is asked for. Asked out of order, an object is made on the
// spot and the making ahead goes on after it; asked for faster than they
// are made (the worker overtaken more often than found ahead, or a caller
// that does next to nothing between its asks), objects are made on the spot
// from then on. Either way each object answers as the pack gives it. The pack must not
// change while this lives.
namespace simdata {

class ResultsAhead {
public:
    // Objects are made on the spot once the asker has overtaken the worker
    // misses times, and more often than it found objects ready.
    // A caller judged a walk over its first judged asks (none: 0).
    explicit ResultsAhead(const ResultPack& pack, size_t window = 256, int misses = 64,
                          int judged = 64);
    ~ResultsAhead();
    ResultsAhead(const ResultsAhead&) = delete;
    ResultsAhead& operator=(const ResultsAhead&) = delete;

    // The results of object i, as pack.Results(i) gives them.
    std::vector<SimResult> Results(size_t object);

private:
    void Work();
    // Joins the worker; objects are then made where they are asked for.
    void StopWorker();

    const ResultPack& m_Pack;
    const size_t m_Window;
    const int m_MissesToStop;
    const int m_JudgedAfter;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::pair<size_t, std::vector<SimResult>>> m_Ready;  // in order
    size_t m_Next = 0;                                              // the object made next
    std::uint64_t m_Generation = 0;  // moved on when the asking leaves the order
    bool m_Stop = false;
    // Objects asked for that were ready, and that the worker was still
    // making; the asker's own.
    int m_Hits = 0, m_Overtaken = 0;
    int m_Asked = 0;
    std::chrono::steady_clock::time_point m_FirstAsked;
    std::thread m_Worker;  // last: started once the rest is made
};

}  // namespace simdata
