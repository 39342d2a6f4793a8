// The look at every byte of a case file before the fast pass trusts
// pugixml with it; a large file is looked at in pieces side by side.

#include "BrantelFileScan.h"

#include "common/SideBySide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>

namespace brantel {

namespace {

// Below this a file is looked at in one piece: threads would cost more
// than they save.
constexpr size_t kChunksFrom = size_t(4) << 20;
constexpr unsigned kMaxChunks = 4;

// A character XML allows.
bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
           (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

// One UTF-8 sequence at p (a byte >= 0x80): its length when it is a
// shortest form of a character XML allows, else 0.
int Utf8Length(const unsigned char* p, const unsigned char* end) {
    int n = 0;
    std::uint32_t c = 0, least = 0;
    if ((p[0] & 0xe0) == 0xc0) {
        n = 2, c = p[0] & 0x1f, least = 0x80;
    } else if ((p[0] & 0xf0) == 0xe0) {
        n = 3, c = p[0] & 0x0f, least = 0x800;
    } else if ((p[0] & 0xf8) == 0xf0) {
        n = 4, c = p[0] & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xc0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3f);
    }
    return c >= least && IsXmlChar(c) ? n : 0;
}

// A reference at p (an '&') to one of the five predefined entities or a
// character reference to a character XML allows: pugixml leaves any other
// as it stands, where expat refuses it.
bool IsGoodReference(const char* p, const char* end) {
    const char* q = p + 1;
    const char* semicolon = static_cast<const char*>(
        std::memchr(q, ';', size_t(std::min<std::ptrdiff_t>(end - q, 12))));
    if (!semicolon) return false;
    const std::string_view name(q, size_t(semicolon - q));
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")
        return true;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t code = 0;
    for (const char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0) return false;
        code = code * (hex ? 16 : 10) + std::uint32_t(v);
        if (code > 0x10ffff) return false;
    }
    return IsXmlChar(code);
}

// Runs of records (the elements inside the root's children, and those of
// their elements that hold elements), each ending
// right after a literal end tag of a record and starting right after an
// earlier one of the same tag, of about runSize bytes: in a good file a
// run is whole records. Nothing is trusted here: a run that is not, fails
// its own parse or leaves its marker unseen. Takes the end tags in file
// order.
class RecordRuns {
public:
    RecordRuns(size_t runSize, std::vector<Slice>& runs) : m_RunSize(runSize), m_Runs(runs) {}

    // The end tag of endTags[tag], ending at offset after.
    void EndTag(int tag, size_t after) {
        if (tag != m_Tag) {
            if (m_Last > m_Begin) m_Runs.push_back({m_Begin, m_Last});
            m_Tag = tag;
            m_Begin = m_Last = after;
            return;
        }
        m_Last = after;
        if (m_Last - m_Begin >= m_RunSize) {
            m_Runs.push_back({m_Begin, m_Last});
            m_Begin = m_Last;
        }
    }
    void Finish() {
        if (m_Last > m_Begin) m_Runs.push_back({m_Begin, m_Last});
    }

private:
    size_t m_RunSize;
    std::vector<Slice>& m_Runs;
    int m_Tag = -1;  // of the run being gathered
    size_t m_Begin = 0, m_Last = 0;
};

// Which of endTags starts at p (an end tag, of at least two bytes before
// end), or -1.
int MatchEndTag(const char* p, const char* end, const std::vector<QByteArray>& endTags) {
    for (size_t t = 0; t < endTags.size(); ++t) {
        const QByteArray& literal = endTags[t];
        if (literal[2] == p[2] && size_t(end - p) >= size_t(literal.size()) &&
            std::memcmp(p, literal.constData(), size_t(literal.size())) == 0)
            return int(t);
    }
    return -1;
}

// What one piece of the file holds.
struct ChunkScan {
    std::vector<std::uint32_t> breaks;
    struct EndTag {
        std::uint32_t after;  // the offset right after it
        int tag;              // in endTags
    };
    std::vector<EndTag> endTags;
    bool references = false, carriageReturns = false;
    bool good = false;
    std::exception_ptr failure;  // thrown on the way
};

// Bytes [from, to) of the file, where from is right after a line break or
// the start: each look reaches past to as the one from the start does, so
// that every piece sees what that one sees there. Sixteen bytes at a time
// pass at once when none of them needs a look.
bool ScanChunk(const char* text, size_t size, size_t from, size_t to, size_t rootStart,
               const std::vector<QByteArray>& endTags, ChunkScan& scan) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = begin + size;
    const auto* const stop = begin + to;
    const auto* const root = begin + rootStart;
    const auto* p = begin + from;
    while (p < stop) {
#if defined(__SSE2__)
        if (stop - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed: bytes of 0x80 and above are below 0x20 too.
            const __m128i look = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                              _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(']'))));
            const auto mask = unsigned(_mm_movemask_epi8(look));
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += std::countr_zero(mask);
        }
#endif
        const unsigned char c = *p;
        if (c >= 0x80) {
            const int n = Utf8Length(p, end);
            if (n == 0) return false;
            p += n;
            continue;
        }
        if (c < 0x20) {
            if (c == '\n' || (c == '\r' && (p + 1 == end || p[1] != '\n')))
                scan.breaks.push_back(std::uint32_t(p - begin));
            else if (c != '\t' && c != '\r')
                return false;
            scan.carriageReturns |= c == '\r';
        } else if (c == '<') {
            if (p >= root && end - p >= 2) {
                if (p[1] == '?') return false;
                if (p[1] == '/') {
                    const auto* const at = reinterpret_cast<const char*>(p);
                    const int tag = MatchEndTag(at, reinterpret_cast<const char*>(end), endTags);
                    if (tag >= 0)
                        scan.endTags.push_back(
                            {std::uint32_t(size_t(p - begin) + size_t(endTags[size_t(tag)].size())),
                             tag});
                }
            }
        } else if (c == '&') {
            scan.references = true;
            if (!IsGoodReference(reinterpret_cast<const char*>(p),
                                 reinterpret_cast<const char*>(end)))
                return false;
        } else if (c == ']') {
            if (end - p >= 3 && p[1] == ']' && p[2] == '>') return false;
        }
        ++p;
    }
    return true;
}

}  // namespace

unsigned ScanChunksFor(size_t size) {
    if (size < kChunksFrom) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxChunks);
}

std::vector<size_t> ScanChunkEdges(const char* text, size_t size, unsigned chunks) {
    std::vector<size_t> edges;
    size_t from = 0;
    for (unsigned k = 1; k < chunks; ++k) {
        const size_t share = std::max(from, size * k / chunks);
        if (share >= size) break;
        const void* const line = std::memchr(text + share, '\n', size - share);
        if (!line) break;
        const size_t edge = size_t(static_cast<const char*>(line) - text) + 1;
        if (edge >= size) break;
        edges.push_back(edge);
        from = edge;
    }
    return edges;
}

bool ScanFile(const char* text, size_t size, size_t rootStart,
              const std::vector<QByteArray>& endTags, size_t runSize, unsigned chunks,
              FileScan& scan) {
    std::vector<size_t> edges = ScanChunkEdges(text, size, std::max(chunks, 1u));
    edges.insert(edges.begin(), 0);
    edges.push_back(size);
    std::vector<ChunkScan> pieces(edges.size() - 1);
    simreaders::RunSideBySide(pieces.size(), [&](size_t k) {
        try {
            pieces[k].good =
                ScanChunk(text, size, edges[k], edges[k + 1], rootStart, endTags, pieces[k]);
        } catch (...) {
            pieces[k].failure = std::current_exception();
        }
    });
    for (const ChunkScan& piece : pieces)
        if (piece.failure) std::rethrow_exception(piece.failure);
    if (!std::all_of(pieces.begin(), pieces.end(), [](const ChunkScan& p) { return p.good; }))
        return false;

    size_t breaks = 0;
    for (const ChunkScan& piece : pieces) breaks += piece.breaks.size();
    scan.breaks.reserve(scan.breaks.size() + breaks);
    RecordRuns runs(runSize, scan.runs);
    for (ChunkScan& piece : pieces) {
        scan.breaks.insert(scan.breaks.end(), piece.breaks.begin(), piece.breaks.end());
        std::vector<std::uint32_t>().swap(piece.breaks);
        for (const ChunkScan::EndTag& tag : piece.endTags) runs.EndTag(tag.tag, tag.after);
        scan.references |= piece.references;
        scan.carriageReturns |= piece.carriageReturns;
    }
    runs.Finish();
    return true;
}

}  // namespace brantel
