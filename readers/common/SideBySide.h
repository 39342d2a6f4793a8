#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace simreaders {

// Runs part(0) .. part(count - 1) side by side: part 0 on the calling
// thread, each other part on a thread of its own, or on the calling thread
// when no thread is to be had. Returns once every part has run; a part must
// not throw.
template <typename Part>
void RunSideBySide(size_t count, const Part& part) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back([&part, k] { part(k); });
        } catch (const std::system_error&) {
            part(k);
        }
    }
    if (count > 0) part(0);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace simreaders
