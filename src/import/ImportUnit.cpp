/*
 * Wraps an import in one connection batch, with m_Open as the flag that tells Finish, Abandon and
 * the destructor whether a batch is still theirs to end.
 */
#include "import/ImportUnit.h"

#include "external/WorkspaceConnection.h"

ImportUnit::ImportUnit(WorkspaceConnection& connection, Mode mode)
    : m_Connection(connection), m_Mode(mode) {
    m_Connection.BeginBatch();
    m_Open = true;
    if (m_Mode == Mode::Preview) {
        try {
            m_Connection.RecordBatchChanges();
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the batch
            // begun above has to be rolled back here.
            Abandon();
            throw;
        }
    }
}

ImportUnit::~ImportUnit() {
    Abandon();
}

void ImportUnit::Finish() {
    if (!m_Open) return;
    if (m_Mode == Mode::Commit) {
        m_Open = false;
        m_Connection.CommitBatch();
        return;
    }
    try {
        m_Changes = m_Connection.BatchChanges();
    } catch (...) {
        Abandon();
        throw;
    }
    m_Open = false;
    m_Connection.RollbackBatch();
}

void ImportUnit::Abandon() noexcept {
    if (!m_Open) return;
    m_Open = false;
    try {
        m_Connection.RollbackBatch();
    } catch (...) {
        // The workspace undoes an unfinished unit whatever this reports.
    }
}
