#pragma once

#include "external/DataService.h"
#include "external/ObjectService.h"
#include "external/WorkspaceConnection.h"

#include <memory>

// The Quillon engine's implementations of the workspace interfaces. The
// connection is a quillon::QuillonConnection; point it at a file with
// SetWorkspacePath before OpenWorkspace.
std::unique_ptr<WorkspaceConnection> CreateQuillonConnection();
std::unique_ptr<DataService> CreateQuillonDataService();
std::unique_ptr<ObjectService> CreateQuillonObjectService();
