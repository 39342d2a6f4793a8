/* The Kelvo graphics reader library: reads the flowsheet graphics of a
 * Corvane run (a .crg file) and answers its sheets, block symbols and stream
 * lines through a small C interface, so that readers load it at run time.
 *
 * Every function is safe to call with null pointers and out-of-range indexes;
 * it then answers KGR_BAD_ARGUMENT, 0 or a null text. Texts answered stay
 * valid until kgr_close of their file. */
#ifndef KELVO_GFX_READ_H
#define KELVO_GFX_READ_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define KGR_API __declspec(dllexport)
#else
#define KGR_API __attribute__((visibility("default")))
#endif

/* Version of this interface; a caller refuses a library that answers another. */
#define KGR_ABI_VERSION 1

/* Status codes. 20 is never answered by the library: readers use it for
 * "library not found". */
enum {
    KGR_OK = 0,
    KGR_UNSUPPORTED_VERSION = -8, /* a graphics file of a version this library does not read */
    KGR_NOT_FOUND = 2,            /* no file at that path */
    KGR_READ_ERROR = 3,           /* the file exists but cannot be read */
    KGR_SYNTAX_ERROR = 4,         /* not a graphics file, or a malformed line */
    KGR_BAD_ARGUMENT = 5,         /* a null pointer or an index out of range */
    KGR_TOO_LARGE = 6,            /* beyond the limits (file size, names, points) */
    KGR_INTERNAL_ERROR = 9        /* out of memory or another unexpected fault */
};

typedef struct KgrFile KgrFile;

typedef struct KgrSymbol {
    const char* object; /* block id */
    const char* symbol; /* symbol name, e.g. the block's model code */
    float x, y, scale, rotate;
    int flags; /* passed through, not interpreted */
    float label_x, label_y;
} KgrSymbol;

typedef struct KgrLine {
    const char* object; /* stream id */
    float label_x, label_y;
    int point_count;
} KgrLine;

typedef struct KgrPoint {
    int present; /* 0 when the file leaves this point out */
    float x, y;
} KgrPoint;

KGR_API int kgr_abi_version(void);
/* Highest graphics file version this library reads (it reads 1 up to it). */
KGR_API int kgr_max_file_version(void);

/* Opens and reads a whole graphics file. On KGR_OK *file holds the result,
 * to be released with kgr_close; otherwise *file is null and
 * kgr_last_error() describes the fault (with the line number). */
KGR_API int kgr_open(const char* path, KgrFile** file);
/* The same for text already in memory; name is used in messages. */
KGR_API int kgr_open_memory(const char* data, size_t size, const char* name, KgrFile** file);
/* The message of the last failed open on this thread ("" when none). */
KGR_API const char* kgr_last_error(void);
KGR_API void kgr_close(KgrFile* file);

KGR_API int kgr_file_version(const KgrFile* file);
KGR_API int kgr_sheet_count(const KgrFile* file);
/* Sheets counted from 0, in file order; null outside the range. */
KGR_API const char* kgr_sheet_name(const KgrFile* file, int sheet);

/* Symbols and lines of one sheet (by name, exact), counted from 0. */
KGR_API int kgr_symbol_count(const KgrFile* file, const char* sheet);
KGR_API int kgr_get_symbol(const KgrFile* file, const char* sheet, int index, KgrSymbol* symbol);
KGR_API int kgr_line_count(const KgrFile* file, const char* sheet);
KGR_API int kgr_get_line(const KgrFile* file, const char* sheet, int index, KgrLine* line);
KGR_API int kgr_get_point(const KgrFile* file, const char* sheet, int line, int point,
                          KgrPoint* out);
/* The file's line (from 1) that gives a symbol or a line, for messages about
 * it; 0 outside the range. Newer than the rest: a caller treats their
 * absence as "no line known". */
KGR_API int kgr_symbol_source_line(const KgrFile* file, const char* sheet, int index);
KGR_API int kgr_line_source_line(const KgrFile* file, const char* sheet, int index);

#ifdef __cplusplus
}
#endif

#endif
