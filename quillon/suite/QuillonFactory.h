#pragma once

#include "external/ExternalFactory.h"

#include <memory>

namespace quillon {

// The program's outside components: the suite library's settings store,
// services with their dialogs and workspace engine, and the results readers
// of the plugin folder.
std::shared_ptr<ExternalFactory> CreateQuillonFactory();

}  // namespace quillon
