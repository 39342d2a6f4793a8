/*
 * Builds the core factory with a creator that makes a new windowed suite services object.
 */
#include "suite/QuillonFactory.h"

#include "services/QuillonCoreFactory.h"
#include "suite/QuillonSuiteServices.h"

namespace quillon {

std::shared_ptr<ExternalFactory> CreateQuillonFactory() {
    return CreateQuillonCoreFactory([] { return std::make_unique<QuillonSuiteServices>(); });
}

}  // namespace quillon
