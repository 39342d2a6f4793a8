#pragma once

#include <QString>

#include <optional>

namespace quillon {

// The schema version this engine writes; files of a newer version are refused.
constexpr int kSchemaVersion = 1;

// nullopt when the file is a workspace this engine can open; otherwise a
// plain description of why not (missing file, not a workspace, newer schema
// version), naming the file.
std::optional<QString> CheckWorkspaceFile(const QString& path);

}  // namespace quillon
