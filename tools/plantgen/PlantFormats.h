#pragma once

#include "PlantWriter.h"

#include <vector>

// The simulators' formats whose writers this build has.
struct PlantFormat {
    const char* name;       // "pellora"
    const char* extension;  // "pel"
    PlantWriter write;
};

const std::vector<PlantFormat>& PlantFormats();
