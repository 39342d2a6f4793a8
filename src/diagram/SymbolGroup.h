#pragma once

#include <QString>

// How a block is drawn: one symbol per group of model codes.
enum class SymbolGroup { Column, Exchanger, Drum, Pump, Compressor, Hierarchy, Box };

// The group of a block from the simulator's symbol name, else from its
// model code (the block's application class); letter case is ignored.
// Anything unknown is drawn as a plain box.
SymbolGroup SymbolGroupOf(const QString& symbol, const QString& modelCode);

QString SymbolGroupName(SymbolGroup group);
