// The graphics parse as it stood before it read words in place: the
// comparison test holds the new parse to the same documents and faults.
#include "GfxDocumentReference.h"

#include "KelvoGfxRead.h"

#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace gfxread::reference {

namespace {

// Carries a refusal from any depth of the parse up to Parse, which catches it. It does not derive
// from std::exception, so a handler for that type would miss it.
struct Fault {
    int status;
    std::string message;
};

// Splits one line into words; a word may be double-quoted to hold spaces,
// with "" standing for one quote inside.
std::vector<std::string> SplitWords(std::string_view line, size_t lineNo, std::string_view name) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks at the end of a line finish it without adding an empty word.
        if (i >= line.size()) break;
        std::string word;
        // A quote is special just at the start of a word. Inside an unquoted word it is an
        // ordinary character, so x"y stays as it is.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // The pair is tested before the closing quote. In "say ""hi""" the last three
                    // quotes are thus read as one quote inside the word and then the end, giving
                    // say "hi".
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += line[i++];
            }
            if (!closed)
                throw Fault{KGR_SYNTAX_ERROR, std::string(name) + ":" + std::to_string(lineNo) +
                                                  ": expected a closing double quote"};
            if (i < line.size() && line[i] != ' ' && line[i] != '\t')
                throw Fault{KGR_SYNTAX_ERROR, std::string(name) + ":" + std::to_string(lineNo) +
                                                  ": expected a space after a quoted word"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        // A quoted word may be empty and is still pushed, so it keeps its place in the line;
        // CheckName refuses it where a name is wanted.
        words.push_back(std::move(word));
    }
    return words;
}

// Good for one Run: the line counter and the END flag are not reset. It holds views, so the text
// and the name must outlive it.
class Parser {
public:
    Parser(std::string_view text, std::string_view name) : m_Text(text), m_Name(name) {}

    // Reads line by line and stops at the first fault. The order of the checks decides which
    // message a file with several faults gets, and the comparison test compares messages, so
    // reordering them changes the answer.
    Document Run() {
        if (m_Text.size() > kMaxFileSize) Fail(KGR_TOO_LARGE, "file is larger than 64 MiB");
        // One zero byte refuses the whole text, even when it stands after END. No line has been
        // read yet, so this fault is thrown without Fail and carries no line number.
        if (m_Text.find('\0') != std::string_view::npos)
            throw Fault{
                KGR_SYNTAX_ERROR,
                std::string(m_Name) + ": binary content, expected a Kelvo graphics text file"};
        Document doc;
        bool haveHeader = false;
        Sheet* sheet = nullptr;
        std::set<std::string> symbolIds, lineIds;
        size_t pos = 0;
        while (pos < m_Text.size()) {
            size_t end = m_Text.find('\n', pos);
            if (end == std::string_view::npos) end = m_Text.size();
            std::string_view line = m_Text.substr(pos, end - pos);
            // May go one past the end: for a last line END without a line feed, end is 3 and pos
            // becomes 4. The loop test then stops, so substr is not called with it.
            pos = end + 1;
            // Counted before the line is split, so that a fault names the line being read. Blank
            // lines and remarks count too.
            ++m_Line;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Splitting comes before the test for a remark, so an unclosed quoted word in a remark
            // is refused as well.
            auto words = SplitWords(line, m_Line, m_Name);
            if (words.empty() || words[0].starts_with('#')) continue;
            const std::string& key = words[0];
            if (!haveHeader) {
                if (key != "KELVOGFX" || words.size() != 2)
                    Fail(KGR_SYNTAX_ERROR, "expected the header \"KELVOGFX <version>\"");
                // A word that is no number is a syntax error, while a number outside the range is
                // an unsupported version.
                doc.version = Integer(words[1], "a file version number");
                if (doc.version < 1 || doc.version > kMaxFileVersion)
                    Fail(KGR_UNSUPPORTED_VERSION,
                         "graphics file version " + words[1] +
                             " is not supported (this library reads 1 to " +
                             std::to_string(kMaxFileVersion) + ")");
                haveHeader = true;
            } else if (key == "SHEET") {
                if (words.size() != 2) Fail(KGR_SYNTAX_ERROR, "expected \"SHEET <name>\"");
                CheckName(words[1], "sheet name");
                // Stores the index the sheet is about to get, so it must run before push_back. A
                // name already there makes emplace answer false.
                if (!doc.sheetIndex.emplace(words[1], doc.sheets.size()).second)
                    Fail(KGR_SYNTAX_ERROR, "sheet " + words[1] + " is given twice");
                doc.sheets.push_back(Sheet{words[1], {}, {}});
                // Taken anew after each push_back, since growing the vector may move the sheets
                // and leave the former pointer dangling.
                sheet = &doc.sheets.back();
                // Ids are unique per sheet and per kind, so the same block or stream may be drawn
                // again on another sheet.
                symbolIds.clear();
                lineIds.clear();
            } else if (key == "SYMBOL") {
                if (!sheet) Fail(KGR_SYNTAX_ERROR, "expected a SHEET line before SYMBOL");
                if (words.size() != 10)
                    Fail(KGR_SYNTAX_ERROR,
                         "expected \"SYMBOL <block> <symbol> <x> <y> <scale> <rotate> <flags> "
                         "<label-x> "
                         "<label-y>\"");
                Symbol s;
                s.sourceLine = static_cast<int>(m_Line);
                s.object = CheckName(words[1], "block id");
                s.symbol = CheckName(words[2], "symbol name");
                s.x = Real(words[3], "x");
                s.y = Real(words[4], "y");
                s.scale = Real(words[5], "scale");
                s.rotate = Real(words[6], "rotate");
                s.flags = Integer(words[7], "flags (an integer)");
                s.labelX = Real(words[8], "label-x");
                s.labelY = Real(words[9], "label-y");
                // Comes after the numbers are read: a second symbol with a bad number is refused
                // for the number.
                if (!symbolIds.insert(s.object).second)
                    Fail(KGR_SYNTAX_ERROR,
                         "block " + s.object + " has a second symbol on sheet " + sheet->name);
                sheet->symbols.push_back(std::move(s));
            } else if (key == "LINE") {
                if (!sheet) Fail(KGR_SYNTAX_ERROR, "expected a SHEET line before LINE");
                // Four words suffice, so a line without points is accepted.
                if (words.size() < 4)
                    Fail(KGR_SYNTAX_ERROR,
                         "expected \"LINE <stream> <label-x> <label-y> <point>...\"");
                Line l;
                l.sourceLine = static_cast<int>(m_Line);
                l.object = CheckName(words[1], "stream id");
                l.labelX = Real(words[2], "label-x");
                l.labelY = Real(words[3], "label-y");
                // The subtraction cannot wrap below zero, because fewer than four words were
                // refused above.
                if (words.size() - 4 > kMaxPointsPerLine)
                    Fail(KGR_TOO_LARGE, "more than 100000 points");
                for (size_t k = 4; k < words.size(); ++k) l.points.push_back(PointOf(words[k]));
                if (!lineIds.insert(l.object).second)
                    Fail(KGR_SYNTAX_ERROR,
                         "stream " + l.object + " has a second line on sheet " + sheet->name);
                sheet->lines.push_back(std::move(l));
            } else if (key == "END") {
                if (words.size() != 1) Fail(KGR_SYNTAX_ERROR, "expected nothing after END");
                m_Ended = true;
                // Here pos is already the start of the line after END.
                CheckRestEmpty(pos);
                break;
            } else {
                Fail(KGR_SYNTAX_ERROR,
                     "unknown line \"" + Clip(key) + "\", expected SHEET, SYMBOL, LINE or END");
            }
        }
        if (m_Line == 0) m_Line = 1;
        // Reached without a header when the text holds nothing but blank lines and remarks, since
        // any other first line has been refused in the loop.
        if (!haveHeader)
            Fail(KGR_SYNTAX_ERROR, "expected the header \"KELVOGFX <version>\", the file is empty");
        if (!m_Ended) Fail(KGR_SYNTAX_ERROR, "expected END, the file ends early (truncated?)");
        return doc;
    }

private:
    [[noreturn]] void Fail(int status, const std::string& what) const {
        throw Fault{status, std::string(m_Name) + ":" + std::to_string(m_Line) + ": " + what};
    }

    // Keeps the first 40 bytes, and turns control characters into question marks so that the
    // message stays on one line. Without the cast, bytes from 0x80 up would be negative where char
    // is signed and would be replaced too.
    static std::string Clip(const std::string& text) {
        std::string out = text.substr(0, 40);
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return out;
    }

    // Answers the word it was given, so a caller can check and copy in one step. The length is
    // counted in bytes, and a name of exactly kMaxNameLength passes.
    const std::string& CheckName(const std::string& word, const char* what) const {
        if (word.empty())
            Fail(KGR_SYNTAX_ERROR, std::string("expected a ") + what + ", found an empty word");
        if (word.size() > kMaxNameLength)
            Fail(KGR_TOO_LARGE, std::string(what) + " is longer than 256 characters");
        return word;
    }

    // Goes on counting lines, so the fault names the stray line and not END. Spaces, tabs and
    // carriage returns may follow; a remark may not.
    void CheckRestEmpty(size_t pos) {
        while (pos < m_Text.size()) {
            size_t end = m_Text.find('\n', pos);
            if (end == std::string_view::npos) end = m_Text.size();
            std::string_view line = m_Text.substr(pos, end - pos);
            pos = end + 1;
            ++m_Line;
            if (line.find_first_not_of(" \t\r") != std::string_view::npos)
                Fail(KGR_SYNTAX_ERROR, "expected nothing after END");
        }
    }

    float Real(const std::string& word, const char* what) const {
        float value = 0;
        const char* first = word.data();
        const char* last = word.data() + word.size();
        // from_chars takes no leading plus, so one is skipped: +1.5 reads as 1.5 and +-1 as -1,
        // but ++1 is refused.
        if (first != last && *first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        // Three separate refusals: no number or one out of range, characters left over as in 1x,
        // and nan or inf, which from_chars accepts.
        if (ec != std::errc() || ptr != last || !std::isfinite(value))
            Fail(KGR_SYNTAX_ERROR,
                 std::string("expected a number for ") + what + ", found \"" + Clip(word) + "\"");
        return value;
    }

    // Whole decimal numbers only: 1.5 stops at the dot and leaves characters over, a leading plus
    // is refused, and a value too large for int sets ec.
    int Integer(const std::string& word, const char* what) const {
        int value = 0;
        auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (ec != std::errc() || ptr != word.data() + word.size())
            Fail(KGR_SYNTAX_ERROR,
                 std::string("expected ") + what + ", found \"" + Clip(word) + "\"");
        return value;
    }

    // A lone hyphen is a missing point, kept as an empty entry so that later points keep their
    // index. The first comma splits the word, so 1,2,3 leaves 2,3 for y, which Real refuses.
    std::optional<Point> PointOf(const std::string& word) const {
        if (word == "-") return std::nullopt;
        size_t comma = word.find(',');
        if (comma == std::string::npos)
            Fail(KGR_SYNTAX_ERROR,
                 "expected a point \"x,y\" or \"-\", found \"" + Clip(word) + "\"");
        // Braces evaluate from left to right, so when both numbers are bad it is x that is
        // reported.
        return Point{Real(word.substr(0, comma), "a point's x"),
                     Real(word.substr(comma + 1), "a point's y")};
    }

    std::string_view m_Text;
    std::string_view m_Name;
    size_t m_Line = 0;
    bool m_Ended = false;
};

}  // namespace

// On a fault the document stays empty, which is how a caller tells the two outcomes apart. Other
// exceptions, such as running out of memory, pass through.
ParseResult Parse(std::string_view text, std::string_view name) {
    ParseResult result;
    try {
        result.document = Parser(text, name).Run();
    } catch (const Fault& fault) {
        result.fault = ParseFault{fault.status, fault.message};
    }
    return result;
}

}  // namespace gfxread::reference
