// The fast pass of the schema walker: pugixml parses the file in place into
// a compact tree, which is walked as expat would hand it over. pugixml
// checks less than expat does, so whatever expat would refuse and pugixml
// lets through is looked for here first; where in doubt the pass gives up
// and expat reads the file.

#include "BrantelFileScan.h"
#include "BrantelSchemaWalker.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace brantel {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Matches an XML declaration at text (starting "<?xml" and white space)
// that expat reads as UTF-8: version 1.0, an encoding of UTF-8 if any, a
// standalone of yes or no. Answers where it ends, or nullptr.
const char* MatchDeclaration(const char* p, const char* end) {
    p += 5;
    auto spaces = [&] {
        const char* start = p;
        while (p < end && IsSpace(*p)) ++p;
        return p > start;
    };
    auto word = [&](const char* w) {
        const size_t n = std::strlen(w);
        if (size_t(end - p) < n || std::memcmp(p, w, n) != 0) return false;
        p += n;
        return true;
    };
    // Eq, then a quoted value that is one of the choices.
    auto value = [&](std::initializer_list<const char*> choices) {
        spaces();
        if (p == end || *p != '=') return false;
        ++p;
        spaces();
        if (p == end || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        for (const char* choice : choices) {
            const char* at = p;
            if (word(choice) && p < end && *p == quote) {
                ++p;
                return true;
            }
            p = at;
        }
        return false;
    };
    if (!spaces() || !word("version") || !value({"1.0"})) return nullptr;
    bool spaced = spaces();
    if (spaced && word("encoding")) {
        if (!value({"UTF-8", "utf-8"})) return nullptr;
        spaced = spaces();
    }
    if (spaced && word("standalone")) {
        if (!value({"yes", "no"})) return nullptr;
        spaces();
    }
    return word("?>") ? p : nullptr;
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// What expat refuses in a comment and pugixml takes.
bool IsGoodComment(std::string_view text) {
    return text.find("--") == std::string_view::npos && (text.empty() || text.back() != '-');
}

// Appends the attributes of element to pairs (name, value, ..., nullptr),
// or answers false for what pugixml takes and expat refuses: a '<' in a
// value, and a name given twice where CheckAttributes cannot tell it (the
// schema names an attribute twice on one element).
// One element and all it holds, in the order expat hands them over: start
// for each element (false refuses it), text for each piece of text, end as
// each element closes, marker for a processing instruction (false: not one
// this walk takes). False when anything is refused.
template <class Start, class Text, class End, class Marker>
bool WalkElement(const pugi::xml_node& top, Start&& start, Text&& text, End&& end,
                 Marker&& marker) {
    if (!start(top)) return false;
    pugi::xml_node element = top;
    pugi::xml_node next = top.first_child();
    for (;;) {
        if (next) {
            switch (next.type()) {
                case pugi::node_element:
                    if (!start(next)) return false;
                    element = next;
                    next = next.first_child();
                    continue;
                case pugi::node_pcdata:
                case pugi::node_cdata:
                    text(next.value());
                    break;
                case pugi::node_comment:
                    if (!IsGoodComment(next.value())) return false;
                    break;
                case pugi::node_pi:
                    if (!marker()) return false;
                    break;
                default:  // no declaration or doctype stands after the root's start tag
                    return false;
            }
            next = next.next_sibling();
            continue;
        }
        end();
        if (element == top) return true;
        next = element.next_sibling();
        element = element.parent();
    }
}

bool GatherAttributes(const pugi::xml_node& element, bool distinct,
                      std::vector<const char*>& pairs) {
    const size_t first = pairs.size();
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        pairs.push_back(a.name());
        pairs.push_back(a.value());
    }
    if (pairs.size() > first) {
        // The tag's attributes lie in order in the buffer, with nothing but
        // names, quotes, '=' and white space between the values: one look
        // over them all.
        const char* const lastValue = pairs.back();
        if (std::memchr(pairs[first], '<',
                        size_t(lastValue + std::strlen(lastValue) - pairs[first])))
            return false;
        if (!distinct)
            for (size_t i = first + 2; i < pairs.size(); i += 2)
                for (size_t j = first; j < i; j += 2)
                    if (BrantelSchema::SameName(pairs[i], pairs[j])) return false;
    }
    pairs.push_back(nullptr);
    return true;
}

// The line of each start tag, asked for in the order of the file from
// offset from on.
class LineCounter {
public:
    explicit LineCounter(const std::vector<std::uint32_t>& breaks, size_t from = 0)
        : m_Breaks(breaks),
          m_Next(size_t(std::lower_bound(breaks.begin(), breaks.end(), std::uint32_t(from)) -
                        breaks.begin())) {}
    // Of the tag whose '<' is at offset.
    int LineOf(std::uint32_t offset) {
        while (m_Next < m_Breaks.size() && m_Breaks[m_Next] < offset) ++m_Next;
        return int(m_Next) + 1;
    }

private:
    const std::vector<std::uint32_t>& m_Breaks;
    size_t m_Next = 0;
};

using Rule = BrantelSchema::Element;

// The rules of the elements a run of records lies in, from the root, as the
// walk of the file will meet them; empty where the schema has none.
using RunContext = std::vector<const Rule*>;

// What a worker made of one run: its handler's part, and what the walk of
// the file goes on from.
struct WalkedRun {
    std::unique_ptr<SchemaWalker::Handler::Gathered> gathered;
    std::vector<std::pair<const Rule*, int>> counts;  // of the run's top elements, by rule
    QByteArray strayText;                             // after its last element
};

}  // namespace

// Runs of records walked on their own, and taken in by the walk of the file.
struct SchemaWalker::InPlace {
    // One run parsed and walked with walker and handler; null for anything
    // the walk of the whole file would give up on. The tree is let go once
    // walked: the texts the handler keeps are its own.
    static std::unique_ptr<WalkedRun> WalkRun(SchemaWalker& walker, Handler& handler, char* text,
                                              const Slice& slice, unsigned options, bool distinct,
                                              const std::vector<std::uint32_t>& breaks,
                                              const RunContext& context,
                                              std::vector<const char*>& pairs) {
        if (context.empty()) return nullptr;
        pugi::xml_document tree;
        if (!tree.load_buffer_inplace(text + slice.begin, slice.end - slice.begin,
                                      options | pugi::parse_fragment, pugi::encoding_utf8))
            return nullptr;
        walker.m_Stack.clear();
        for (const Rule* rule : context) {
            Frame frame;
            frame.rule = rule;
            walker.m_Stack.push_back(std::move(frame));
        }
        walker.m_StrayText.clear();
        walker.m_InRun = true;
        LineCounter lines(breaks, slice.begin);
        auto start = [&](const pugi::xml_node& element) {
            pairs.clear();
            if (!GatherAttributes(element, distinct, pairs)) return false;
            const char* const name = element.name();
            walker.StartElement(name, XmlAttributes(pairs.data()),
                                lines.LineOf(std::uint32_t(name - text - 1)), handler);
            // Text split by comments or elements: pugixml drops the blank
            // pieces that expat hands over (refused where the rule holds text).
            return !(walker.m_Stack.back().rule->text && element.first_child() &&
                     element.first_child().next_sibling());
        };
        // One element and all it holds, in the order expat hands them over.
        auto walk = [&](const pugi::xml_node& top) {
            return WalkElement(
                top, start,
                [&](const char* value) {
                    walker.Characters(value, int(std::strlen(value)), handler);
                },
                [&] { walker.EndElement(handler); }, [] { return false; });
        };
        for (pugi::xml_node node = tree.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_comment) {
                if (!IsGoodComment(node.value())) return nullptr;
            } else if (node.type() != pugi::node_element || !walk(node)) {
                return nullptr;
            }
        }
        auto run = std::make_unique<WalkedRun>();
        run->gathered = handler.TakeGathered();
        if (!run->gathered) return nullptr;
        const Frame& top = walker.m_Stack.back();
        run->counts.assign(top.counts.begin(), top.counts.end());
        run->strayText = walker.m_StrayText;
        return run;
    }

    // Takes in a walked run at its marker; false when the run does not
    // stand where the walk of the file is, or its records are more than
    // the schema allows.
    static bool TakeRun(SchemaWalker& walker, WalkedRun& run, const RunContext& context,
                        Handler& handler) {
        std::vector<Frame>& stack = walker.m_Stack;
        if (stack.size() != context.size() || !walker.m_StrayText.isEmpty()) return false;
        for (size_t i = 0; i < context.size(); ++i)
            if (stack[i].rule != context[i]) return false;
        Frame& top = stack.back();
        if (top.rule->text) return false;
        // The run's top elements are numbered on from those before it.
        std::vector<std::pair<const Rule*, int>> before;
        for (const auto& [rule, n] : run.counts) {
            int* count = nullptr;
            for (auto& [r, c] : top.counts)
                if (r == rule) count = &c;
            if (!count) {
                top.counts.emplace_back(rule, 0);
                count = &top.counts.back().second;
            }
            before.emplace_back(rule, *count);
            *count += n;
            if (rule->max >= 0 && *count > rule->max) return false;
        }
        walker.m_StrayText = std::move(run.strayText);
        const size_t depth = stack.size();
        constexpr auto kDepth = size_t(Place::kDepth);
        std::array<int, Place::kDepth> positions{};
        for (size_t i = 1; i < depth && i < kDepth; ++i)
            if (stack[i].Numbered()) positions[i] = stack[i].position;
        // A place's top element: its rule's tag at the run's depth.
        const auto numberedBefore = [&before, depth](const Place& place) {
            if (before.size() == 1) return before.front().second;
            const QList<QStringView> tags = QStringView(place.rule->path).split(u'/');
            if (depth < size_t(tags.size()))
                for (const auto& [rule, count] : before)
                    if (rule->tag == tags[qsizetype(depth)]) return count;
            return 0;
        };
        handler.TakeRun(*run.gathered, [&](Place& place) {
            for (size_t i = 1; i < depth && i < kDepth; ++i) place.positions[i] = positions[i];
            if (depth < kDepth && place.positions[depth] > 0)
                place.positions[depth] += numberedBefore(place);
        });
        return true;
    }
};

namespace {

// Walks the runs of records in their order on threads of their own, each
// thread the runs its turn gives it (with three: the first, the fourth,
// ...), a few runs ahead of the walk of the file, so that the walk only
// takes in what they made. Each run lies in its own bytes of the file,
// which only its parse writes. Each thread holds one tree at a time; a
// file of one run is walked where it is taken.
class RunWorkers {
public:
    // Runs walked and not yet taken, per thread, at most: with one, the
    // threads together are still a few runs ahead, and hold little.
    static constexpr size_t kAhead = 1;

    RunWorkers(const SchemaWalker::Handler& handler, const BrantelSchema& schema,
               const QString& file, char* text, const std::vector<Slice>& slices,
               const std::vector<RunContext>& contexts, unsigned options, bool distinct,
               const std::vector<std::uint32_t>& breaks, unsigned workers)
        : m_Text(text),
          m_Slices(slices),
          m_Contexts(contexts),
          m_Options(options),
          m_Distinct(distinct),
          m_Breaks(breaks) {
        const size_t threads =
            slices.size() < 2 ? 0 : std::min<size_t>(std::max(workers, 1u), slices.size());
        m_Lanes.resize(std::max<size_t>(threads, 1));
        for (Lane& lane : m_Lanes) {
            lane.walker = std::make_unique<SchemaWalker>(schema, file);
            lane.handler = handler.ForRun(*lane.walker);
        }
        for (size_t w = 0; w < threads; ++w) {
            try {
                m_Lanes[w].thread = std::thread([this, w] { Work(w); });
            } catch (const std::system_error&) {
                // No thread to be had: the runs are walked where they are taken.
                Stop();
                m_Lanes.clear();
                m_Lanes.resize(1);
                m_Lanes.front().walker = std::make_unique<SchemaWalker>(schema, file);
                m_Lanes.front().handler = handler.ForRun(*m_Lanes.front().walker);
                m_Stop = false;
                return;
            }
        }
        m_Threaded = threads > 0;
    }
    ~RunWorkers() { Stop(); }
    RunWorkers(const RunWorkers&) = delete;
    RunWorkers& operator=(const RunWorkers&) = delete;

    // The next run, walked; null when the walk of the whole file would give
    // up on it.
    std::unique_ptr<WalkedRun> Next() {
        const size_t index = m_Taken++;
        if (!m_Threaded) return Walk(m_Lanes.front(), index);
        Lane& lane = m_Lanes[index % m_Lanes.size()];
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&lane] { return !lane.ready.empty(); });
        std::unique_ptr<WalkedRun> run = std::move(lane.ready.front());
        lane.ready.pop_front();
        lock.unlock();
        m_Changed.notify_all();
        return run;
    }

private:
    struct Lane {
        std::unique_ptr<SchemaWalker> walker;
        std::unique_ptr<SchemaWalker::Handler> handler;
        std::vector<const char*> pairs;
        std::deque<std::unique_ptr<WalkedRun>> ready;  // walked, not yet taken
        std::thread thread;
    };

    std::unique_ptr<WalkedRun> Walk(Lane& lane, size_t index) {
        if (!lane.handler) return nullptr;
        try {
            return SchemaWalker::InPlace::WalkRun(*lane.walker, *lane.handler, m_Text,
                                                  m_Slices[index], m_Options, m_Distinct, m_Breaks,
                                                  m_Contexts[index], lane.pairs);
        } catch (...) {
            // A fault, what the run cannot make alone, or out of memory.
            return nullptr;
        }
    }

    void Work(size_t w) {
        Lane& lane = m_Lanes[w];
        for (size_t index = w; index < m_Slices.size(); index += m_Lanes.size()) {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Changed.wait(lock, [&] { return m_Stop || lane.ready.size() < kAhead; });
                if (m_Stop) return;
            }
            std::unique_ptr<WalkedRun> run = Walk(lane, index);
            const bool failed = !run;
            {
                const std::lock_guard<std::mutex> lock(m_Mutex);
                lane.ready.push_back(std::move(run));
            }
            m_Changed.notify_all();
            // The walk of the file ends at that run.
            if (failed) return;
        }
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Changed.notify_all();
        for (Lane& lane : m_Lanes)
            if (lane.thread.joinable()) lane.thread.join();
    }

    char* const m_Text;
    const std::vector<Slice>& m_Slices;
    const std::vector<RunContext>& m_Contexts;
    const unsigned m_Options;
    const bool m_Distinct;
    const std::vector<std::uint32_t>& m_Breaks;
    std::vector<Lane> m_Lanes;  // one per thread, or one walked here
    bool m_Threaded = false;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Stop = false;
    size_t m_Taken = 0;  // by the walk of the file
};

}  // namespace

unsigned SchemaWalker::DefaultWorkers() {
    // The walk of the file takes in what they make, and is mostly idle.
    // Past six, a worker saves little and each holds about a mebibyte.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 6u);
}

bool SchemaWalker::WalkInPlace(QByteArray& data, Handler& handler) {
    m_Stack.clear();
    m_StrayText.clear();
    m_Data = nullptr;
    m_InRun = false;
    if (data.isEmpty() || data.size() >= qsizetype(0xffffffffu)) return false;
    char* const text = data.data();  // unshares: the parse writes into it
    const size_t size = size_t(data.size());
    const char* const end = text + size;

    // The prolog: a byte order mark, a declaration, comments and white
    // space, then the root's start tag. The file ends with an end tag and white space.
    const char* p = text;
    if (size >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0) p += 3;
    if (end - p >= 6 && std::memcmp(p, "<?xml", 5) == 0) {
        if (!IsSpace(p[5]) || !(p = MatchDeclaration(p, end))) return false;
    }
    for (;;) {
        while (p < end && IsSpace(*p)) ++p;
        if (end - p < 4 || std::memcmp(p, "<!--", 4) != 0) break;
        const char* close = static_cast<const char*>(memmem(p + 4, size_t(end - p - 4), "-->", 3));
        if (!close || !IsGoodComment(std::string_view(p + 4, size_t(close - p - 4)))) return false;
        p = close + 3;
    }
    if (end - p < 2 || *p != '<' || !IsNameStart(p[1])) return false;
    const size_t rootStart = size_t(p - text);
    const char* last = end;
    while (last > p && IsSpace(last[-1])) --last;
    if (last == p || last[-1] != '>') return false;
    const char* lastTag = last - 1;
    while (lastTag > p && *lastTag != '<') --lastTag;
    if (lastTag[1] != '/') return false;

    // The tree is never of the whole file: the runs of records are cut out
    // and parsed one at a time, where a processing instruction marks their
    // place in the rest (the skeleton).
    // A record's elements that hold elements of their own (a sheet's lines)
    // are records too, so that a sheet is cut into runs like a list.
    std::vector<QByteArray> endTags;
    if (const BrantelSchema::Element* rootRule = m_Schema.Find(m_Schema.Root()))
        for (const BrantelSchema::Element* part : rootRule->childList)
            for (const BrantelSchema::Element* record : part->childList) {
                endTags.push_back("</" + record->tagUtf8 + '>');
                for (const BrantelSchema::Element* inner : record->childList)
                    if (!inner->childList.empty()) endTags.push_back("</" + inner->tagUtf8 + '>');
            }
    FileScan scan;
    if (!ScanFile(text, size, rootStart, endTags, m_RunSize,
                  m_ScanChunks ? m_ScanChunks : ScanChunksFor(size), scan))
        return false;
    const std::vector<std::uint32_t>& breaks = scan.breaks;
    const std::vector<Slice>& slices = scan.runs;
    static constexpr char kMarker[] = "<?_?>";
    constexpr size_t kMarkerSize = sizeof kMarker - 1;
    struct Piece {
        size_t skeleton, file;  // where it starts in either
    };
    std::vector<Piece> pieces;
    std::vector<char> skeleton;
    {
        size_t skeletonSize = size + slices.size() * kMarkerSize;
        for (const Slice& slice : slices) skeletonSize -= slice.end - slice.begin;
        skeleton.reserve(skeletonSize);
        size_t from = 0;
        for (const Slice& slice : slices) {
            // pugixml would skip a byte order mark at the start of a slice.
            if (size - slice.begin >= 3 && std::memcmp(text + slice.begin, "\xef\xbb\xbf", 3) == 0)
                return false;
            pieces.push_back({skeleton.size(), from});
            skeleton.insert(skeleton.end(), text + from, text + slice.begin);
            skeleton.insert(skeleton.end(), kMarker, kMarker + kMarkerSize);
            from = slice.end;
        }
        pieces.push_back({skeleton.size(), from});
        skeleton.insert(skeleton.end(), text + from, text + size);
    }
    const char* const skeletonText = skeleton.data();
    // Where a name pugixml answers lies in the file.
    auto offsetOf = [&](const char* name) {
        if (name >= text && name < end) return size_t(name - text);
        const size_t at = size_t(name - skeletonText);
        const auto in = std::prev(
            std::upper_bound(pieces.begin(), pieces.end(), at,
                             [](size_t a, const Piece& piece) { return a < piece.skeleton; }));
        return in->file + (at - in->skeleton);
    };

    pugi::xml_document document;
    unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration |
                       pugi::parse_comments | pugi::parse_pi;
    // What a file does not hold, pugixml need not look for.
    if (!scan.references) options &= ~unsigned(pugi::parse_escapes);
    if (!scan.carriageReturns) options &= ~unsigned(pugi::parse_eol);
    if (!document.load_buffer_inplace(skeleton.data(), skeleton.size(), options,
                                      pugi::encoding_utf8))
        return false;

    // The document holds the declaration, if any, comments before the root
    // and the root.
    pugi::xml_node root;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_declaration && node == document.first_child()) continue;
        if (node.type() == pugi::node_comment && !root) continue;
        if (node.type() != pugi::node_element || root) return false;
        root = node;
    }
    if (!root || offsetOf(root.name()) != rootStart + 1) return false;

    LineCounter lines(breaks);  // of the skeleton's tags
    std::vector<const char*> pairs;
    auto start = [&](const pugi::xml_node& element) {
        pairs.clear();
        if (!GatherAttributes(element, m_Schema.AttributesAreDistinct(), pairs)) return false;
        const char* const name = element.name();
        StartElement(name, XmlAttributes(pairs.data()),
                     lines.LineOf(std::uint32_t(offsetOf(name) - 1)), handler);
        // Text split by comments or elements: pugixml drops the blank
        // pieces that expat hands over.
        if (m_Stack.back().rule->text && element.first_child() &&
            element.first_child().next_sibling())
            return false;
        return true;
    };
    // The rules each marker lies in, found before the walk of the file gets
    // there, so that the runs are walked while it goes on.
    std::vector<RunContext> contexts;
    contexts.reserve(slices.size());
    {
        RunContext path{QString::fromUtf8(root.name()) == m_Schema.Root()
                            ? m_Schema.Find(m_Schema.Root())
                            : nullptr};
        pugi::xml_node element = root;
        pugi::xml_node next = root.first_child();
        for (;;) {
            if (next) {
                if (next.type() == pugi::node_element) {
                    path.push_back(path.back() ? path.back()->Child(next.name()) : nullptr);
                    element = next;
                    next = next.first_child();
                    continue;
                }
                if (next.type() == pugi::node_pi)
                    contexts.push_back(path.back() ? path : RunContext());
                next = next.next_sibling();
                continue;
            }
            if (element == root) break;
            path.pop_back();
            next = element.next_sibling();
            element = element.parent();
        }
    }
    if (contexts.size() != slices.size()) return false;

    size_t nextSlice = 0;
    RunWorkers runs(handler, m_Schema, m_File, text, slices, contexts, options,
                    m_Schema.AttributesAreDistinct(), breaks,
                    m_Workers ? m_Workers : DefaultWorkers());
    // One element and all it holds, in the order expat hands them over; a
    // marker in it, the run of records it stands for.
    auto walk = [&](const pugi::xml_node& top) {
        return WalkElement(
            top, start,
            [&](const char* value) { Characters(value, int(std::strlen(value)), handler); },
            [&] { EndElement(handler); },
            [&] {
                if (nextSlice == slices.size()) return false;
                const std::unique_ptr<WalkedRun> run = runs.Next();
                return run && InPlace::TakeRun(*this, *run, contexts[nextSlice++], handler);
            });
    };

    try {
        if (!walk(root) || nextSlice != slices.size()) return false;
        handler.TakenAll();
    } catch (const Failure&) {
        return false;
    }
    return nextSlice == slices.size();
}

}  // namespace brantel
