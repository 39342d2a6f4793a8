#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brantel {

struct Slice {
    size_t begin, end;  // offsets in the file
};

// What one look at every byte of the file finds.
struct FileScan {
    std::vector<std::uint32_t> breaks;  // offsets of the line breaks
    std::vector<Slice> runs;            // of records
    bool references = false;            // any '&'
    bool carriageReturns = false;       // any \r
};

// Every byte is part of a character XML allows, in UTF-8; every '&' starts
// a reference to a predefined entity or to a character XML allows; "]]>"
// (which ends a CDATA section) is nowhere; from rootStart on, no "<?" (the
// runs' markers are processing instructions, so the file may hold none of
// its own). Keeps the line breaks (\n, \r\n and a lone \r, each one) and
// the runs of records: each ends right after one of endTags and starts
// right after an earlier one of the same tag, of about runSize bytes.
// The file is looked at in up to chunks pieces side by side, each but the
// last ending right after a \n; what they find is the same as one look
// from the start finds. False where the file fails any of the above.
bool ScanFile(const char* text, size_t size, size_t rootStart,
              const std::vector<QByteArray>& endTags, size_t runSize, unsigned chunks,
              FileScan& scan);

// Where ScanFile's pieces end: each right after the first \n at or after
// an even share of the file, and before size; at most chunks - 1 of them.
std::vector<size_t> ScanChunkEdges(const char* text, size_t size, unsigned chunks);

// How many pieces a file of size bytes is best looked at in.
unsigned ScanChunksFor(size_t size);

}  // namespace brantel
