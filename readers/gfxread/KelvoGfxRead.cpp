// The C interface over GfxDocument: no exception crosses it.
#include "KelvoGfxRead.h"

#include "GfxDocument.h"

#include <sys/stat.h>
#include <fstream>
#include <new>
#include <string>

// The handle callers hold. The functions below only read the document once it is open, so the
// strings they hand out point straight into it and last until kgr_close.
struct KgrFile {
    gfxread::Document document;
};

namespace {

// One message per thread, so a failed open on one thread does not overwrite the text another is
// about to read.
thread_local std::string t_LastError;

const gfxread::Sheet* SheetOf(const KgrFile* file, const char* sheet) {
    if (!file || !sheet) return nullptr;
    return file->document.FindSheet(sheet);
}

// Shared end of both open calls. On a fault *file keeps the null its caller has already stored; on
// success the caller owns the new handle and releases it with kgr_close.
int Finish(gfxread::ParseResult&& result, KgrFile** file) {
    if (!result.document) {
        t_LastError = result.fault.message;
        return result.fault.status;
    }
    *file = new KgrFile{std::move(*result.document)};
    t_LastError.clear();
    return KGR_OK;
}

}  // namespace

extern "C" {

int kgr_abi_version(void) {
    return KGR_ABI_VERSION;
}
int kgr_max_file_version(void) {
    return gfxread::kMaxFileVersion;
}
// The pointer is into this thread's message, so a later open call on the same thread can change or
// invalidate it. A KGR_BAD_ARGUMENT answer leaves the message as it was.
const char* kgr_last_error(void) {
    return t_LastError.c_str();
}

int kgr_open_memory(const char* data, size_t size, const char* name, KgrFile** file) {
    // Null data is accepted with size 0 and parsed as an empty text.
    if (!file || (!data && size > 0)) return KGR_BAD_ARGUMENT;
    *file = nullptr;
    try {
        return Finish(
            gfxread::Parse(std::string_view(data ? data : "", size), name ? name : "graphics"),
            file);
    } catch (const std::bad_alloc&) {
        t_LastError = "out of memory";
        return KGR_INTERNAL_ERROR;
    } catch (...) {
        t_LastError = "unexpected fault while reading graphics";
        return KGR_INTERNAL_ERROR;
    }
}

int kgr_open(const char* path, KgrFile** file) {
    if (!file || !path) return KGR_BAD_ARGUMENT;
    *file = nullptr;
    try {
        struct stat info {};
        if (::stat(path, &info) != 0) {
            t_LastError = std::string(path) + ": no such graphics file";
            return KGR_NOT_FOUND;
        }
        // Checked before opening, since a directory has no bytes to read and opening a pipe could
        // block.
        if (!S_ISREG(info.st_mode)) {
            t_LastError = std::string(path) + ": not a regular file";
            return KGR_READ_ERROR;
        }
        // Exactly 64 MiB (67108864 bytes) still passes; one byte more is refused before anything
        // is read.
        if (static_cast<unsigned long long>(info.st_size) > gfxread::kMaxFileSize) {
            t_LastError = std::string(path) + ": file is larger than 64 MiB";
            return KGR_TOO_LARGE;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            t_LastError = std::string(path) + ": cannot be read";
            return KGR_READ_ERROR;
        }
        // In blocks, sized by the stat, rather than a character at a time;
        // on to the end even if the file grew since.
        std::string text;
        text.reserve(static_cast<size_t>(info.st_size));
        char block[65536];
        // The last block is usually short, which makes read fail although bytes arrived, hence the
        // gcount test. A file of 100000 bytes gives 65536, then 34464 with the stream failed, then
        // 0, which ends the loop.
        while (in.read(block, sizeof block) || in.gcount() > 0)
            text.append(block, static_cast<size_t>(in.gcount()));
        // Reaching the end also sets the fail bit, so only bad tells a real read error from a
        // normal finish.
        if (in.bad()) {
            t_LastError = std::string(path) + ": read error";
            return KGR_READ_ERROR;
        }
        return Finish(gfxread::Parse(text, path), file);
    } catch (const std::bad_alloc&) {
        t_LastError = "out of memory";
        return KGR_INTERNAL_ERROR;
    } catch (...) {
        t_LastError = "unexpected fault while reading graphics";
        return KGR_INTERNAL_ERROR;
    }
}

// A null handle is allowed. Strings obtained through the handle die with it.
void kgr_close(KgrFile* file) {
    delete file;
}

int kgr_file_version(const KgrFile* file) {
    return file ? file->document.version : 0;
}

int kgr_sheet_count(const KgrFile* file) {
    return file ? static_cast<int>(file->document.sheets.size()) : 0;
}

// The range check relies on kgr_sheet_count; an index outside 0 to count - 1 gives null.
const char* kgr_sheet_name(const KgrFile* file, int sheet) {
    if (!file || sheet < 0 || sheet >= kgr_sheet_count(file)) return nullptr;
    return file->document.sheets[static_cast<size_t>(sheet)].name.c_str();
}

// An unknown sheet, a null argument and a sheet without symbols all answer 0.
int kgr_symbol_count(const KgrFile* file, const char* sheet) {
    const auto* s = SheetOf(file, sheet);
    return s ? static_cast<int>(s->symbols.size()) : 0;
}

// On KGR_BAD_ARGUMENT *symbol is left untouched. On success its two strings are borrowed from the
// document, not copied for the caller.
int kgr_get_symbol(const KgrFile* file, const char* sheet, int index, KgrSymbol* symbol) {
    const auto* s = SheetOf(file, sheet);
    if (!s || !symbol || index < 0 || index >= static_cast<int>(s->symbols.size()))
        return KGR_BAD_ARGUMENT;
    const auto& from = s->symbols[static_cast<size_t>(index)];
    *symbol =
        KgrSymbol{from.object.c_str(), from.symbol.c_str(), from.x,      from.y,     from.scale,
                  from.rotate,         from.flags,          from.labelX, from.labelY};
    return KGR_OK;
}

int kgr_line_count(const KgrFile* file, const char* sheet) {
    const auto* s = SheetOf(file, sheet);
    return s ? static_cast<int>(s->lines.size()) : 0;
}

// The last value filled in is the number of points, which bounds the index kgr_get_point accepts
// for this line.
int kgr_get_line(const KgrFile* file, const char* sheet, int index, KgrLine* line) {
    const auto* s = SheetOf(file, sheet);
    if (!s || !line || index < 0 || index >= static_cast<int>(s->lines.size()))
        return KGR_BAD_ARGUMENT;
    const auto& from = s->lines[static_cast<size_t>(index)];
    *line = KgrLine{from.object.c_str(), from.labelX, from.labelY,
                    static_cast<int>(from.points.size())};
    return KGR_OK;
}

// A line's list may hold empty entries, and these keep their index. For (1,2), empty, (3,4) the
// line counts three points, and index 1 answers KGR_OK with 0, 0, 0; the leading 1 or 0 tells a
// real point at the origin from an empty one.
int kgr_get_point(const KgrFile* file, const char* sheet, int line, int point, KgrPoint* out) {
    const auto* s = SheetOf(file, sheet);
    if (!s || !out || line < 0 || line >= static_cast<int>(s->lines.size()))
        return KGR_BAD_ARGUMENT;
    const auto& points = s->lines[static_cast<size_t>(line)].points;
    if (point < 0 || point >= static_cast<int>(points.size())) return KGR_BAD_ARGUMENT;
    const auto& p = points[static_cast<size_t>(point)];
    *out = p ? KgrPoint{1, p->x, p->y} : KgrPoint{0, 0, 0};
    return KGR_OK;
}

// Source lines count from 1, so 0 is free to mean that there is no such symbol.
int kgr_symbol_source_line(const KgrFile* file, const char* sheet, int index) {
    const auto* s = SheetOf(file, sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->symbols.size())) return 0;
    return s->symbols[static_cast<size_t>(index)].sourceLine;
}

// Takes the same index as kgr_get_line and answers 0 when that line does not exist.
int kgr_line_source_line(const KgrFile* file, const char* sheet, int index) {
    const auto* s = SheetOf(file, sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->lines.size())) return 0;
    return s->lines[static_cast<size_t>(index)].sourceLine;
}

}  // extern "C"
