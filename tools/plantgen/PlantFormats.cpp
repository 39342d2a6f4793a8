/*
 * Lists the plant file formats this build can write, with each entry guarded by the same macro as
 * its writer's header, so a listed format has its writer compiled in.
 */
#include "PlantFormats.h"

#ifdef SIMIMPORT_HAVE_PELLORA_WRITER
#include "pellora/PelloraWriter.h"
#endif
#ifdef SIMIMPORT_HAVE_CORVANE_WRITER
#include "corvane/CorvaneWriter.h"
#endif
#ifdef SIMIMPORT_HAVE_BRANTEL_WRITER
#include "brantel/BrantelWriter.h"
#endif
#ifdef SIMIMPORT_HAVE_DWSIM_WRITER
#include "dwsim/DwsimWriter.h"
#endif

const std::vector<PlantFormat>& PlantFormats() {
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const std::vector<PlantFormat> formats = {
#ifdef SIMIMPORT_HAVE_CORVANE_WRITER
        {"corvane", "crv", &WriteCorvane},
#endif
#ifdef SIMIMPORT_HAVE_BRANTEL_WRITER
        {"brantel", "bxml", &WriteBrantel},
#endif
#ifdef SIMIMPORT_HAVE_PELLORA_WRITER
        {"pellora", "pel", &WritePellora},
#endif
#ifdef SIMIMPORT_HAVE_DWSIM_WRITER
        // DWSIM's zipped flowsheet, and the same document unzipped.
        {"dwsim", "dwxmz", &WriteDwsim},
        {"dwsim-xml", "dwxml", &WriteDwsim},
#endif
    };
    return formats;
}
