#pragma once

#include <QString>
#include <QStringList>

class EchoFile;
struct BlockGraphic;
struct StreamGraphic;

// The writers of the echo trace: one per record, each writing nothing when
// echoing is off. Texts go out unescaped; a failing write raises Failure to
// the caller.
namespace echo {

// Class view of a simulator's application class (only Corvane has them).
QString ClassView(const QString& application, const QString& applicationClass);
// "Object" for Block, "Component" for RunData, else the usage itself.
QString ObjectTag(const QString& usage);
// A single-precision number in its shortest round-trip text.
QString Single(float value);

void BatchStart(EchoFile& file);
void ResultsFile(EchoFile& file, const QString& path);
void ObjectComment(EchoFile& file, qint32 oid, const QString& applicationClass);
void ObjectStart(EchoFile& file, const QString& usage, const QString& name,
                 const QString& application, const QString& applicationClass,
                 const QString& caseName);
void CountDiagnostics(EchoFile& file, int itemCount);
void PairDiagnostics(EchoFile& file, int valuePosition, const QString& attributeName,
                     const QString& value);
void Attribute(EchoFile& file, const QString& attributeName, const QString& value);
void ObjectEnd(EchoFile& file, const QString& usage);
void PreparationError(EchoFile& file, qint32 number, const QString& source,
                      const QString& description);

// Everything one object write traces, in order: comment, start, counts, each
// pair from the last to the first with its diagnostics, end. items holds
// names and values alternately.
void ObjectWrite(EchoFile& file, qint32 oid, const QString& usage, const QString& name,
                 const QString& application, const QString& applicationClass,
                 const QString& caseName, const QStringList& items);

void ConnectivityComment(EchoFile& file, qint32 streamOid, qint32 fromOid, qint32 toOid);
void Connectivity(EchoFile& file, const QString& stream, const QString& fromBlock,
                  const QString& toBlock, const QString& fromPort, const QString& toPort);

void DiagramComment(EchoFile& file, qint32 oid);
void DiagramStart(EchoFile& file, const QString& name, const QString& caseName, int sheetSize);
void SymbolComment(EchoFile& file, qint32 blockOid);
void ObjectGraphic(EchoFile& file, const BlockGraphic& graphic);
void ConnectorComment(EchoFile& file, qint32 streamOid);
// Point count + 2 lines; a point the reader did not give has empty X and Y.
void StreamGraphicRecord(EchoFile& file, const StreamGraphic& graphic);
void DiagramEnd(EchoFile& file);

void BatchEnd(EchoFile& file);

}  // namespace echo
