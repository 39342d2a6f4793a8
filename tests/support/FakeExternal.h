#pragma once

// The fake suite and workspace under the names tests used before there was
// one fake for all of them.
#include "support/FakeWorkspace.h"

using FakeWorld = FakeWorkspace;
using ScopedFakeExternal = ScopedFakeWorkspace;
