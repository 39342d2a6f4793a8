#pragma once

#include "BrantelSchema.h"

#include "external/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Reads a case file in one pass of expat, checking every element against
// the schema as it comes (tag, attributes and their types, counts, text)
// and handing the accepted elements on. Nothing deeper than the schema's
// own elements is ever entered, no DOM is built, and a document type
// declaration (so any entity) is refused.
namespace brantel {

// True for the common forms of a number that simreaders::ParseNumber
// accepts; false means only that ParseNumber has to decide.
bool IsSurelyFinite(const char* text);
// What ParseNumber answers for a text IsSurelyFinite accepts, without its
// checks.
double SurelyFiniteValue(const char* text);

// The attributes of a start tag as expat hands them over: UTF-8 names and
// values in pairs, ended by a null name.
class XmlAttributes {
public:
    explicit XmlAttributes(const char* const* pairs) : m_Pairs(pairs) {}

    // nullptr when not given.
    const char* Value(const char* name) const {
        for (const char* const* p = m_Pairs; *p; p += 2)
            if (std::strcmp(p[0], name) == 0) return p[1];
        return nullptr;
    }
    bool Has(const char* name) const { return Value(name) != nullptr; }
    template <typename Each>
    void ForEach(Each&& each) const {
        for (const char* const* p = m_Pairs; *p; p += 2) each(p[0], p[1]);
    }

private:
    const char* const* m_Pairs;
};

// An item's place in the file: its start tag's line and its element path.
// The path's text is made only when a message needs it.
struct Place {
    static constexpr int kDepth = 8;
    int line = 0;
    const BrantelSchema::Element* rule = nullptr;  // whose path gives the tags
    std::array<int, kDepth> positions{};           // shown per level; 0: none
    QString deepPath;                              // the text, for deeper places

    // e.g. "BrantelCase/Streams/Stream[3]"
    QString Path() const;
};

// Raised where a run of records walked on its own meets what only the walk
// of the whole file knows: the fast pass then leaves the file to expat.
struct RunNeedsTheFile {};

class SchemaWalker {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // The attributes have passed the schema's checks.
        virtual void Start(const BrantelSchema::Element& rule, const XmlAttributes& attributes) = 0;
        // Text of an element the schema lets hold text.
        virtual void Text(QStringView text) = 0;
        virtual void End(const BrantelSchema::Element& rule) = 0;

        // The fast pass walks runs of records on other threads, each with a
        // handler of its own that ForRun makes (on the walk's thread, before
        // they start) around that thread's walker. TakeGathered takes out
        // what it made of its run, and TakeRun takes that in on the file's
        // handler, in the order of the file; fix puts a place of the run
        // where it stands in the file. Without ForRun, a file with runs is
        // left to expat.
        struct Gathered {
            virtual ~Gathered() = default;
        };
        using PlaceFix = std::function<void(Place&)>;
        virtual std::unique_ptr<Handler> ForRun(SchemaWalker&) const { return nullptr; }
        virtual std::unique_ptr<Gathered> TakeGathered() { return nullptr; }
        virtual void TakeRun(Gathered&, const PlaceFix&) {}
        // Every run taken in: what TakeRun left to finish elsewhere is done.
        virtual void TakenAll() {}
    };

    SchemaWalker(const BrantelSchema& schema, QString file);

    // Raises Failure naming the file, the line (and column, for XML that is
    // not well-formed) and the element path.
    void Walk(const QByteArray& data, Handler& handler);

    // The fast pass: pugixml over data, parsed in place (its text is left
    // unusable). Answers false, and what the handler was given is void,
    // for anything but a plainly good UTF-8 file: a fault of the XML or of
    // the schema, a document type, an entity, a comment or instruction it
    // does not check, another encoding. Walk then finds the fault itself.
    bool WalkInPlace(QByteArray& data, Handler& handler);
    // Each thread of the fast pass holds the tree of one run of records of
    // about this many bytes at a time, few enough that an import's peak
    // stays where it was (tests make runs small to put boundaries everywhere).
    static constexpr size_t kRunSize = 128 * 1024;
    void SetRunSize(size_t bytes) { m_RunSize = std::max<size_t>(bytes, 1); }
    // Threads that walk runs of records beside the walk of the file (a file
    // of one run walks it here); 0: as many as DefaultWorkers.
    void SetWorkers(unsigned count) { m_Workers = count; }
    static unsigned DefaultWorkers();
    // Pieces the look at every byte of the file is cut into, side by side;
    // 0: as many as the file's size calls for.
    void SetScanChunks(unsigned count) { m_ScanChunks = count; }
    // The fast pass's walks of runs, in its own source.
    struct InPlace;
    friend struct InPlace;

    // The element being started or ended: its start tag's line and its
    // path, e.g. "BrantelCase/Streams/Stream[3]/Result[2]". Elements that
    // may occur more than once carry their position among their siblings.
    int Line() const;
    QString Path() const;
    // The same, kept without building the text.
    Place Here() const;
    Failure Fail(const QString& message) const;

private:
    struct Frame {
        const BrantelSchema::Element* rule = nullptr;
        QString unknownTag;  // only for an element without a rule; else the rule's tag
        int position = 0;    // among siblings of the same tag, from 1
        int line = 0;
        QVarLengthArray<std::pair<const BrantelSchema::Element*, int>, 8> counts;

        QStringView Tag() const { return rule ? QStringView(rule->tag) : unknownTag; }
        // Shown in the path: elements that may occur more than once.
        bool Numbered() const { return rule && rule->max != 1; }
    };

    struct Expat;
    friend struct Expat;

    // A fault of the XML itself, at a byte offset of the text.
    Failure XmlFault(qint64 byteOffset, const QString& message) const;

    void StartElement(const char* tag, const XmlAttributes& attributes, int line, Handler& handler);
    void CheckAttributes(const BrantelSchema::Element& rule, const XmlAttributes& attributes) const;
    void EndElement(Handler& handler);
    void Characters(const char* text, int size, Handler& handler);
    // Text in an element that holds none, refused when it is more than
    // white space, before the next tag.
    void CheckStrayText() const;

    // The line of a byte offset, counted on from the last one asked for
    // (offsets only grow while the file is read).
    int LineAt(qint64 offset);

    const BrantelSchema& m_Schema;
    QString m_File;
    std::vector<Frame> m_Stack;
    QByteArray m_StrayText;
    const QByteArray* m_Data = nullptr;  // while Walk runs
    qint64 m_LineOffset = 0;             // lines counted up to here
    int m_LineNumber = 1;
    bool m_CarriageReturns = false;  // any \r in the file: the slower count
    size_t m_RunSize = kRunSize;
    unsigned m_Workers = 0;
    unsigned m_ScanChunks = 0;
    // Walking one run of records on a worker: the stack starts with the
    // frames the run lies in, whose positions only the walk of the file
    // knows.
    bool m_InRun = false;
};

}  // namespace brantel
