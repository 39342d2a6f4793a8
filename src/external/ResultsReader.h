#pragma once

#include "external/CountedList.h"
#include "external/Failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SettingsKey;

// A list answered by a results reader, counted from 1.
template <typename T>
using ReaderList = CountedList<T>;

struct StreamIdEntry {
    QString id;
    QString DisplayName;
};

struct BlockIdEntry {
    QString id;
    QString SubID;
    QString BlockType;
    QString DisplayName;
};

// One result of a component, stream or block. Value is text as the
// workspace receives it; numbers are already in the workspace's units.
struct SimResult {
    QString Name;
    QString Value;
    QString Unit;
    QString ComponentID;  // empty unless the result belongs to one component
};

struct SimObjectResults {
    std::vector<SimResult> Results;
    QStringList ErrorKeys;  // a block's Errors.Keys: the error texts
};

struct PortConnection {
    QString StreamName;
    bool IsInlet = false;  // the port is an inlet of the block
    QString PortName;
};

struct BlockConnectivity {
    qint32 OID = -1;
    QString Name;
    std::vector<PortConnection> Ports;
};

struct BlockGraphic {
    static constexpr const char* kTypeName = "MapperBlockGraphic";
    qint32 OID = -1;
    QString Name;
    QString Symbol;
    float X = 0, Y = 0, Scale = 1, Rotate = 0;
    qint32 Flags = 0;  // handed to the workspace without interpretation
    float LabelX = 0, LabelY = 0;
};

struct GraphicPoint {
    float X = 0, Y = 0;
};

struct StreamGraphic {
    static constexpr const char* kTypeName = "MapperStreamGraphic";
    qint32 OID = -1;
    QString Name;
    float LabelX = 0, LabelY = 0;
    // Point(k) is Points[k-1]; a point the file does not give is nullopt.
    std::vector<std::optional<GraphicPoint>> Points;
    int PointCount() const { return static_cast<int>(Points.size()); }
};

struct StreamLink {
    QString FirstStream;
    QString SecondStream;
    QString Kind;
};

// One simulator's results reader: opens one results file and answers its run
// data, components, streams and blocks with their results, and for the
// diagram its sheets, connectivity and graphics. Every call may raise Failure.
class ResultsReader {
public:
    virtual ~ResultsReader() = default;

    // Graphics status codes of OpenGraphics.
    static constexpr qint16 kGraphicsReady = 0;
    static constexpr qint16 kGraphicsLibraryMissing = 20;
    static constexpr qint16 kGraphicsUnsupportedVersion = -8;

    // False when the file cannot be opened; the reader's own settings are
    // read under simulatorKeyPath (Units, Properties, Config, Schema).
    virtual bool OpenResults(const QString& path, const QString& simulatorKeyPath) = 0;
    virtual void CloseResults() = 0;
    virtual qint16 OpenGraphics(const QString& path) = 0;
    virtual void CloseGraphics() = 0;
    // What lies behind the last OpenGraphics status other than 0, naming the
    // graphics file and the place in it; "" when the reader says no more.
    virtual QString GraphicsProblem() const { return QString(); }

    virtual QString RunName() = 0;
    virtual QString RunDate() = 0;
    virtual QString RunDescription() = 0;
    virtual double DiagramValue() = 0;
    virtual QStringList SheetNames() = 0;  // the top one is "Main"

    virtual ReaderList<StreamIdEntry> StreamIds() = 0;
    virtual ReaderList<BlockIdEntry> BlockIds() = 0;
    virtual ReaderList<QString> ComponentIds() = 0;

    virtual SimObjectResults GetComponent(const QString& name) = 0;
    virtual SimObjectResults GetStream(const QString& id) = 0;
    virtual SimObjectResults GetBlock(const QString& id, const QString& subId,
                                      const QString& blockType) = 0;

    // nullopt when the object has none on that sheet.
    virtual std::optional<BlockConnectivity> GetBlockConnectivity(const QString& id,
                                                                  const QString& subId,
                                                                  const QString& sheet) = 0;
    virtual std::optional<BlockGraphic> GetBlockGraphic(const QString& id, const QString& subId,
                                                        const QString& sheet) = 0;
    virtual std::optional<StreamGraphic> GetStreamGraphic(const QString& id,
                                                          const QString& sheet) = 0;
    virtual std::optional<std::vector<StreamLink>> StreamLinks() = 0;
};

// How a reader reaches the settings store: opens a key by its full path.
using SettingsOpener = std::function<std::unique_ptr<SettingsKey>(const QString& keyPath)>;
