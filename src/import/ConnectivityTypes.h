#pragma once

#include "external/ResultsReader.h"
#include "model/KeyedCollection.h"

#include <QString>

#include <variant>
#include <vector>

// The working collections of one sheet, keyed by object name.
using BlockConnections = KeyedCollection<BlockConnectivity>;
using DiagramGraphic = std::variant<BlockGraphic, StreamGraphic>;
using DiagramGraphics = KeyedCollection<DiagramGraphic>;

// The largest X of any block symbol and of the first and last point of any
// stream line collected so far, in metres; never lowered. It picks the
// sheet size, so each sheet's diagram is at least as large as any earlier one.
class RunningMaximumX {
public:
    float Value() const { return m_Value; }
    void Raise(float x) {
        if (x > m_Value) m_Value = x;
    }

private:
    float m_Value = 0;
};

// One stream's row of the connectivity tables: the numbers (stream OID,
// from-block OID, to-block OID, from-port, to-port) and the names (stream,
// from-block, to-block). An OID no port filled is 0, a text is empty.
struct ConnectivityRow {
    qint32 StreamOID = 0;
    qint32 FromOID = 0;
    qint32 ToOID = 0;
    QString FromPort;
    QString ToPort;
    QString StreamName;
    QString FromName;
    QString ToName;
};
using ConnectivityTable = std::vector<ConnectivityRow>;
