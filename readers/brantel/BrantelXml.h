#pragma once

#include "external/Failure.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// XML plumbing of the Brantel reader: loading a document safely and naming
// the place of an element in messages.
namespace brantel {

// No Brantel element nests deeper than a handful of levels; anything far
// deeper is refused before a DOM is built for it.
constexpr int kMaxXmlDepth = 32;

// Parses data as an XML document. Raises Failure naming file, line and
// column when the data is empty, not well-formed, declares a document type
// (no entities are expanded) or nests deeper than kMaxXmlDepth.
QDomDocument LoadXml(const QByteArray& data, const QString& file);

// "line 12, BrantelCase/Streams/Stream[3]": path is the element's path as
// the caller walked it.
QString Where(const QDomElement& element, const QString& path);

// path + "/" + tag, with "[n]" (from 1) when the parent holds more than one
// element of that tag.
QString ChildPath(const QString& parentPath, const QString& tag, int position, int count);

Failure ElementFailure(const QString& file, const QDomElement& element, const QString& path,
                       const QString& message);

}  // namespace brantel
