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

const std::vector<PlantFormat>& PlantFormats() {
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
    };
    return formats;
}
