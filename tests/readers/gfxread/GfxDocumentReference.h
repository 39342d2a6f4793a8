/*
 * Declares a second graphics parse, answering a document or a fault, for the comparison test.
 */
#pragma once

#include "GfxDocument.h"

namespace gfxread::reference {

ParseResult Parse(std::string_view text, std::string_view name);

}  // namespace gfxread::reference
