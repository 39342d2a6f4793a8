#pragma once

#include "external/ExternalFactory.h"

#include <functional>
#include <memory>

class SuiteServices;

namespace quillon {

using SuiteServicesMaker = std::function<std::unique_ptr<SuiteServices>()>;

// The outside components without windows: the suite library's settings
// store and workspace engine, the results readers of the plugin folder, and
// the suite services makeServices makes (QuillonServices when empty).
std::shared_ptr<ExternalFactory> CreateQuillonCoreFactory(SuiteServicesMaker makeServices = {});

}  // namespace quillon
