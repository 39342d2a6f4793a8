#pragma once

#include "external/Failure.h"
#include "external/WorkspaceConnection.h"
#include "quillon/engine/SqlDialect.h"

#include <QThread>

#include <utility>

namespace quillon {

// How often a call that lost to other writers is run again before its
// failure is reported.
inline constexpr int kCallAttempts = 5;

// Runs a workspace call; when only other writers were in the way (a
// serialization failure or a deadlock on a server) it is run again, a few
// times with a growing pause, then reported as the call's failure. Inside a
// unit of work the call is not run again: the unit's earlier calls share its
// transaction, so the failure goes to the caller.
template <typename Call>
auto RunWithRetry(WorkspaceConnection& connection, Call&& call) -> decltype(call()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return call();
        } catch (const RetryableFailure& failure) {
            if (connection.InBatch() || attempt >= kCallAttempts)
                throw Failure(failure.Description(), failure.Number());
            QThread::msleep(static_cast<unsigned long>(20 * attempt * attempt));
        }
    }
}

}  // namespace quillon
