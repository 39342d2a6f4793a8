#include "app/ErrorDocumentAppender.h"

#include "app/ErrorDocument.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Characters stored in place before the thread starts: a small document,
// whose blocks are never compressed, does not pay for a thread.
constexpr qsizetype kThreadFrom = qsizetype(1) << 20;
// Characters handed on before the thread is woken: one wake for many
// texts rather than one each.
constexpr qsizetype kWakeFrom = qsizetype(1) << 15;
// Characters that may wait to be stored (256 KiB of UTF-16) before the
// run waits, so that memory does not grow with the document.
constexpr qsizetype kMostWaiting = qsizetype(1) << 17;

}  // namespace

struct ErrorDocumentAppender::State {
    ErrorDocumentText text;
    int errors = 0;

    // Between the run and the thread. The text and the count are the
    // thread's while anything is queued or being stored.
    std::mutex lock;
    std::condition_variable wake;     // the thread: texts to store, or stop
    std::condition_variable settled;  // the run: room, or all stored
    std::vector<QString> queue;
    qsizetype queued = 0;   // characters in the queue
    qsizetype waiting = 0;  // characters queued or being stored
    bool stop = false;
    std::exception_ptr failure;  // of a store, raised to the run
    std::thread worker;

    ~State() {
        if (!worker.joinable()) return;
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        wake.notify_one();
        worker.join();
    }

    void Store(const QString& piece) {
        text.Append(piece);
        errors += ErrorDocument::CountErrorElements(piece);
    }

    void Run() {
        std::vector<QString> batch;
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stop || !queue.empty(); });
            if (stop) return;
            batch.swap(queue);
            const qsizetype taken = queued;
            queued = 0;
            guard.unlock();
            // As in place, a text that fails is lost alone.
            std::exception_ptr failed;
            for (const QString& piece : batch) {
                try {
                    Store(piece);
                } catch (...) {
                    if (!failed) failed = std::current_exception();
                }
            }
            batch.clear();  // the texts are freed outside the lock
            guard.lock();
            if (failed && !failure) failure = failed;
            waiting -= taken;
            settled.notify_all();
        }
    }

    bool Start() {
        try {
            worker = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            return false;  // no thread to be had: stored in place
        }
    }

    // Waits until every text handed on is stored; a failure of the store
    // is raised here, once.
    void Settle(bool raise) {
        if (!worker.joinable()) return;
        std::unique_lock guard(lock);
        if (queued > 0) wake.notify_one();
        settled.wait(guard, [&] { return waiting == 0; });
        if (failure) {
            std::exception_ptr failed = std::exchange(failure, nullptr);
            if (raise) std::rethrow_exception(failed);
        }
    }

    void Hand(const QString& piece) {
        // A text that does not own its characters may lose them once the
        // caller returns; the thread gets a copy of its own.
        QString held = piece.data_ptr().isMutable() ? piece : QString(piece.data(), piece.size());
        const qsizetype size = held.size();
        bool wakeNow = false;
        {
            std::unique_lock guard(lock);
            if (waiting > 0 && waiting + size > kMostWaiting) {
                wake.notify_one();
                settled.wait(guard, [&] { return waiting == 0 || waiting + size <= kMostWaiting; });
            }
            if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
            queue.push_back(std::move(held));
            queued += size;
            waiting += size;
            wakeNow = queued >= kWakeFrom;
        }
        if (wakeNow) wake.notify_one();
    }
};

ErrorDocumentAppender::ErrorDocumentAppender() : m(std::make_unique<State>()) {}
ErrorDocumentAppender::~ErrorDocumentAppender() = default;
ErrorDocumentAppender::ErrorDocumentAppender(ErrorDocumentAppender&&) noexcept = default;
ErrorDocumentAppender& ErrorDocumentAppender::operator=(ErrorDocumentAppender&&) noexcept = default;

void ErrorDocumentAppender::Append(const QString& text) {
    if (text.isEmpty()) return;
    if (!m->worker.joinable()) {
        if (m->text.Size() + text.size() < kThreadFrom || !m->Start()) {
            m->Store(text);
            return;
        }
    }
    m->Hand(text);
}

QString ErrorDocumentAppender::ToString() const {
    m->Settle(true);
    return m->text.ToString();
}

qsizetype ErrorDocumentAppender::Size() const {
    m->Settle(true);
    return m->text.Size();
}

int ErrorDocumentAppender::ErrorCount() const {
    m->Settle(true);
    return m->errors;
}

ErrorDocumentText ErrorDocumentAppender::Take() {
    m->Settle(true);
    ErrorDocumentText taken(std::move(m->text));
    m->text.Clear();
    return taken;
}

void ErrorDocumentAppender::Clear() {
    m->Settle(false);
    m->text.Clear();
    m->errors = 0;
}

bool ErrorDocumentAppender::Threaded() const {
    return m->worker.joinable();
}
