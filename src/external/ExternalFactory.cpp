/*
 * Holds the one factory shared by the whole program, null until InstallExternalFactory is called;
 * External throws until then, and a later install replaces it.
 */
#include "external/ExternalFactory.h"

#include "external/Failure.h"

namespace {
std::shared_ptr<ExternalFactory>& Installed() {
    static std::shared_ptr<ExternalFactory> factory;
    return factory;
}
}  // namespace

ExternalFactory& External() {
    if (!Installed())
        throw Failure(QStringLiteral("The suite's component library is not installed"));
    return *Installed();
}

void InstallExternalFactory(std::shared_ptr<ExternalFactory> factory) {
    Installed() = std::move(factory);
}
