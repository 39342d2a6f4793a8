#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace quillon {

// The schema version this engine writes; files of a newer version are
// refused, older ones are upgraded when opened for writing.
constexpr int kSchemaVersion = 2;

enum class WorkspaceAccess { ReadWrite, ReadOnly };

// nullopt when the file (or server workspace) is a workspace this engine can open; otherwise a
// plain description of why not (missing file, not a workspace, newer schema
// version, a folder that cannot be written when writing is asked), naming
// the file.
std::optional<QString> CheckWorkspaceFile(const QString& path,
                                          WorkspaceAccess access = WorkspaceAccess::ReadWrite);

// The same for the schema version found in a workspace (or why none was).
std::optional<QString> CheckSchemaVersion(const QString& path,
                                          const std::variant<int, QString>& version);

// True when the folder that holds the file cannot be written: a workspace
// then cannot keep its write-ahead log beside it.
bool FolderIsReadOnly(const QString& path);
// True when the file is read as one that no one changes: its folder cannot
// be written and no write-ahead log lies beside it.
bool ReadAsFrozen(const QString& path);

}  // namespace quillon
