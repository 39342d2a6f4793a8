#include "ResultsAhead.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace simdata {

ResultsAhead::ResultsAhead(const ResultPack& pack, size_t window, int misses, int judged)
    : m_Pack(pack),
      m_Window(window),
      m_MissesToStop(misses),
      m_JudgedAfter(judged),
      m_Worker([this] { Work(); }) {}

ResultsAhead::~ResultsAhead() {
    StopWorker();
}

void ResultsAhead::StopWorker() {
    if (!m_Worker.joinable()) return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_one();
    m_Worker.join();
    m_Ready.clear();
}

std::vector<SimResult> ResultsAhead::Results(size_t object) {
    // A caller that overtakes the worker more often than it finds objects
    // ready has them made on the spot, without a thread that can only be
    // late.
    if (!m_Worker.joinable()) return m_Pack.Results(object);
    // Nor for a caller that does next to nothing between its asks (a walk
    // over the results): judged once, over its first asks.
    constexpr auto kSlowestWalk = std::chrono::microseconds(20);
    if (m_Asked < m_JudgedAfter) {
        const auto now = std::chrono::steady_clock::now();
        if (m_Asked++ == 0) m_FirstAsked = now;
        if (m_Asked == m_JudgedAfter && now - m_FirstAsked < m_JudgedAfter * kSlowestWalk) {
            StopWorker();
            return m_Pack.Results(object);
        }
    }
    std::vector<SimResult> results;
    bool ready = false, wake = false, overtaken = false;
    // Let go of outside the lock, so that the worker is not kept waiting;
    // a vector, as it is empty nearly always and then takes no memory.
    std::vector<std::pair<size_t, std::vector<SimResult>>> dropped;
    {
        std::lock_guard lock(m_Mutex);
        while (!m_Ready.empty() && m_Ready.front().first < object) {
            dropped.push_back(std::move(m_Ready.front()));
            m_Ready.pop_front();
        }
        if (!m_Ready.empty() && m_Ready.front().first == object) {
            results = std::move(m_Ready.front().second);
            m_Ready.pop_front();
            ready = true;
            // Woken once half the window is taken, not for each object.
            wake = m_Ready.size() <= m_Window / 2;
        } else if (m_Ready.empty() && m_Next == object + 1) {
            // The worker is making this very one: it goes on as it is.
            overtaken = true;
        } else {
            // Asked out of order, or before the worker came to it (it may
            // not have run yet): made here, and the worker goes on after it.
            std::move(m_Ready.begin(), m_Ready.end(), std::back_inserter(dropped));
            m_Ready.clear();
            m_Next = object + 1;
            ++m_Generation;
            wake = true;
        }
    }
    if (ready) ++m_Hits;
    if (overtaken) ++m_Overtaken;
    if (overtaken && m_Overtaken >= m_MissesToStop && m_Overtaken > m_Hits)
        StopWorker();
    else if (wake)
        m_Wake.notify_one();
    dropped.clear();
    // Apart, so that the results are moved out rather than copied.
    if (ready) return results;
    return m_Pack.Results(object);
}

void ResultsAhead::Work() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] {
            return m_Stop || (m_Ready.size() < m_Window && m_Next < m_Pack.ObjectCount());
        });
        if (m_Stop) return;
        const size_t object = m_Next++;
        const std::uint64_t generation = m_Generation;
        lock.unlock();
        std::vector<SimResult> results;
        bool made = true;
        try {
            results = m_Pack.Results(object);
        } catch (...) {
            // Made again where it is asked for, where a failure is raised.
            made = false;
        }
        lock.lock();
        if (made && generation == m_Generation) {
            m_Ready.emplace_back(object, std::move(results));
        } else {
            lock.unlock();
            results = {};
            lock.lock();
        }
    }
}

}  // namespace simdata
