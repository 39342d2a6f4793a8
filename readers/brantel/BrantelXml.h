#pragma once

#include "external/Failure.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// Loading the reader's own XML settings files (the schema) safely.
namespace brantel {

// No Brantel element nests deeper than a handful of levels; anything far
// deeper is refused before a DOM is built for it.
constexpr int kMaxXmlDepth = 32;

// Parses data as an XML document. Raises Failure naming file, line and
// column when the data is empty, not well-formed, declares a document type
// (no entities are expanded) or nests deeper than kMaxXmlDepth.
QDomDocument LoadXml(const QByteArray& data, const QString& file);

}  // namespace brantel
