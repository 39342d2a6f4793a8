/*
 * Builds the engine's connection and services, each handed to the caller as sole owner behind its
 * interface type; both services are created as their Retrying classes.
 */
#include "quillon/engine/EngineFactory.h"

#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/QuillonObjectService.h"

std::unique_ptr<WorkspaceConnection> CreateQuillonConnection() {
    return std::make_unique<quillon::QuillonConnection>();
}

std::unique_ptr<DataService> CreateQuillonDataService() {
    return std::make_unique<quillon::RetryingDataService>();
}

std::unique_ptr<ObjectService> CreateQuillonObjectService() {
    return std::make_unique<quillon::RetryingObjectService>();
}
