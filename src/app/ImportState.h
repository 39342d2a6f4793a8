#pragma once

#include "external/ResultsReader.h"
#include "model/CDbObject.h"

#include <memory>

// What one import run holds: the results reader with its identifier lists,
// and the simulation case's workspace objects by display name.
struct ImportState {
    std::unique_ptr<ResultsReader> Reader;
    ReaderList<StreamIdEntry> StreamIdList;
    ReaderList<BlockIdEntry> BlockIdList;
    ReaderList<QString> ComponentIdList;
    std::unique_ptr<DbObjectSet> SimStreams;
    std::unique_ptr<DbObjectSet> SimBlocks;
    std::unique_ptr<DbObjectSet> SimComponents;
    // Streams and blocks transferred so far in this run, of all to transfer.
    qint64 ObjectsDone = 0;
    qint64 ObjectsTotal = 0;
    // Streams and blocks the workspace took: new ones, and ones it had.
    int ObjectsCreated = 0;
    int ObjectsUpdated = 0;

    // Drops the reader (without closing it) and the identifier lists.
    void ReleaseReader() {
        Reader.reset();
        StreamIdList = {};
        BlockIdList = {};
        ComponentIdList = {};
    }
    void ReleaseObjectSets() {
        SimStreams.reset();
        SimBlocks.reset();
        SimComponents.reset();
    }
    void ReleaseImportState() {
        ReleaseReader();
        ReleaseObjectSets();
    }
};
