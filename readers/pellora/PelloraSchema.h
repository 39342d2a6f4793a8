#pragma once

#include <QList>
#include <QString>

// Which versions of the Pellora results format a reader accepts. The
// built-in schema accepts every version this reader knows; the file that
// the "Schema" setting names may narrow that down:
//
//     { "format": "pellora-results", "versions": [1] }
namespace pellora {

inline constexpr const char* kFormatName = "pellora-results";
inline constexpr int kNewestVersion = 1;

struct PelloraSchema {
    QList<int> versions{1};
    QString file;  // where it was read from; empty for the built-in one

    // Raises Failure naming the file and the JSON path of a bad entry, or a
    // version this reader does not know.
    static PelloraSchema Load(const QString& path);
    bool Accepts(int version) const { return versions.contains(version); }
};

}  // namespace pellora
