/*
 * Declares a second CheckSimulation under its own namespace, which tests compare results against.
 */
#pragma once

#include "SimulationCheck.h"

namespace simreaders::reference {

void CheckSimulation(const simdata::Simulation& simulation, const QString& file,
                     const SourceLocator& where = DefaultLocation);

}  // namespace simreaders::reference
