#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// The parts of a DWSIM document the reader needs, read with expat in one
// streaming pass: elements a Keep rule passes are held as a small tree, the
// rest (property packages, column stage profiles, settings, ...) is parsed
// for well-formedness only and dropped. Documents with a document type
// declaration or an entity declaration are refused before any entity could
// be expanded.
namespace dwsim {

struct XmlNode {
    QString name;
    QString text;  // character data of a leaf, untrimmed
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;
    int line = 0;

    // The first child of that name, or nullptr.
    const XmlNode* Child(QAnyStringView childName) const;
    // The trimmed text of the first child of that name; empty when absent.
    QString ChildText(QAnyStringView childName) const;
    // The attribute's value; empty when absent.
    QString Attribute(QAnyStringView attributeName) const;
};

// Decides for an element, given the names of its ancestors from the root
// (path[0] is the root) and its own name, whether it is kept.
using KeepRule = std::function<bool(const std::vector<QString>& path, const QString& name)>;

// Parses the document; raises Failure through simreaders::InputFailure
// naming file, the place (where, e.g. a zip member, then the line and
// column) and what the parser found.
XmlNode ParseXml(const QByteArray& document, const QString& file, const QString& where,
                 const KeepRule& keep);

}  // namespace dwsim
