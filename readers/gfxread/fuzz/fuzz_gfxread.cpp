// Feeds arbitrary bytes to the graphics parser and walks everything it
// answers, as the Corvane reader does.
#include "KelvoGfxRead.h"

#include <cstdint>
#include <cstdlib>

// An input that the library refuses is a normal end and answers 0; only a broken promise of the
// interface aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KgrFile* file = nullptr;
    int status = kgr_open_memory(reinterpret_cast<const char*>(data), size, "fuzz.crg", &file);
    if (status != KGR_OK) {
        // A failed open has to leave file null and give a message.
        if (file || kgr_last_error()[0] == '\0') std::abort();
        return 0;
    }
    for (int s = 0; s < kgr_sheet_count(file); ++s) {
        const char* sheet = kgr_sheet_name(file, s);
        for (int i = 0; i < kgr_symbol_count(file, sheet); ++i) {
            KgrSymbol symbol;
            if (kgr_get_symbol(file, sheet, i, &symbol) != KGR_OK || !symbol.object) std::abort();
        }
        for (int i = 0; i < kgr_line_count(file, sheet); ++i) {
            KgrLine line;
            if (kgr_get_line(file, sheet, i, &line) != KGR_OK) std::abort();
            // Each point below point_count must answer KGR_OK, also one that the file leaves out.
            for (int p = 0; p < line.point_count; ++p) {
                KgrPoint point;
                if (kgr_get_point(file, sheet, i, p, &point) != KGR_OK) std::abort();
            }
        }
    }
    kgr_close(file);
    return 0;
}
