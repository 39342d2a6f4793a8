#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parsed content of one graphics file, independent of the C interface.
namespace gfxread {

struct Symbol {
    std::string object;
    std::string symbol;
    float x = 0, y = 0, scale = 1, rotate = 0;
    int flags = 0;
    float labelX = 0, labelY = 0;
    int sourceLine = 0;  // of the file, from 1
};

struct Point {
    float x = 0, y = 0;
};

struct Line {
    std::string object;
    float labelX = 0, labelY = 0;
    std::vector<std::optional<Point>> points;
    int sourceLine = 0;
};

struct Sheet {
    std::string name;
    std::vector<Symbol> symbols;
    std::vector<Line> lines;
};

struct Document {
    int version = 0;
    std::vector<Sheet> sheets;
    std::map<std::string, size_t, std::less<>> sheetIndex;  // name -> position in sheets
    const Sheet* FindSheet(std::string_view name) const;
};

constexpr int kMaxFileVersion = 1;
constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;
constexpr size_t kMaxPointsPerLine = 100000;
constexpr size_t kMaxNameLength = 256;

// A fault found while reading: its status code (see KelvoGfxRead.h) and a
// message naming the file and line.
struct ParseFault {
    int status;
    std::string message;
};

// Parses the whole text; name is the file name used in messages.
// Answers the document or the first fault.
struct ParseResult {
    std::optional<Document> document;
    ParseFault fault{0, {}};
};
ParseResult Parse(std::string_view text, std::string_view name);

}  // namespace gfxread
