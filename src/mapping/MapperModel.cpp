/*
 * Keeps the state that the mapping commands share and answers lookups in it. An object lookup
 * first picks the tab by its usage and then asks that tab, while a mapping set is looked up by
 * name in GridMappings. Both GridMappings and QuillonClasses can be absent, so callers must be
 * ready for nullptr. Resetting drops the data behind the tabs, whereas clearing empties what the
 * tabs list; neither does the other's work.
 */
#include "mapping/MapperModel.h"

#include "external/Failure.h"

// Each flag is tested on its own bit: 30 is 2 + 4 + 8 + 16, so it sets the first four and leaves
// ShowReport false. OptionFlags keeps the number as given, including bits that no flag reads.
void TransferOptions::SetOptions(qint16 nFlags) {
    TransferStreams = (nFlags & 2) != 0;
    TransferUnitOps = (nFlags & 4) != 0;
    TransferPorts = (nFlags & 8) != 0;
    DeleteUnmapped = (nFlags & 16) != 0;
    ShowReport = (nFlags & 32) != 0;
    OptionFlags = nFlags;
}

MapperModel::MapperModel(Reporter& reporter, ClassDerivationTest isDerivedClass)
    : m_Reporter(reporter), m_IsDerivedClass(std::move(isDerivedClass)) {
    // The index is cast to TabKind and Tab(TabKind) casts it back, so the enumerators must stay 0,
    // 1 and 2.
    for (int i = 0; i < 3; ++i)
        m_Tabs[static_cast<size_t>(i)] = std::make_unique<TabModel>(*this, static_cast<TabKind>(i));
}

TabModel* MapperModel::TabOfUsage(const QString& strUsage) const {
    for (const auto& tab : m_Tabs)
        if (tab->Usage() == strUsage) return tab.get();
    return nullptr;
}

CGridMapping* MapperModel::MappingSet(const QString& strSetName) const {
    if (!GridMappings) return nullptr;
    const GridMappingPtr* found = GridMappings->Find(strSetName);
    return found ? found->get() : nullptr;
}

CDbObject* MapperModel::SourceObject(const QString& strName, const QString& strUsage) const {
    const TabModel* tab = TabOfUsage(strUsage);
    return tab ? tab->SourceObject(strName) : nullptr;
}

CDbObject* MapperModel::TargetObject(const QString& strName, const QString& strUsage) const {
    const TabModel* tab = TabOfUsage(strUsage);
    return tab ? tab->TargetObject(strName) : nullptr;
}

CDbObject* MapperModel::FindSource(qint32 nOID, const QString& strUsage) const {
    const TabModel* tab = TabOfUsage(strUsage);
    return tab ? tab->FindSource(nOID) : nullptr;
}

void MapperModel::ResetMapper() {
    for (const auto& tab : m_Tabs) {
        tab->SetSources(nullptr);
        tab->SetTargets(nullptr);
        tab->ClearLockedTargets();
    }
    // From here on MappingSet answers nullptr until a pair is recorded again.
    GridMappings.reset();
    QuillonClasses.reset();
    MappingsModified = false;
}

void MapperModel::ClearTabs(bool bPortTabOnly) {
    auto clear = [](TabModel& tab) {
        tab.SourceList().Clear();
        tab.TargetList().Clear();
        tab.RemoveList().Clear();
        tab.Table().Clear();
        // Row 1 is the row AddPair fills first when it is blank.
        tab.SetSelectedRow(1);
    };
    if (!bPortTabOnly) {
        clear(Tab(TabKind::Stream));
        clear(Tab(TabKind::Block));
    }
    clear(Tab(TabKind::Port));
}

void MapperModel::FormatXMLError(const QString& strServerXML, const Failure& err,
                                 const QString& strElement, const QString& strOID,
                                 const QString& strDbName, const QString& strDesc) {
    m_ErrorXML.FormatXMLError(strServerXML, err, strElement, strOID, strDbName, strDesc);
}

void MapperModel::FormatXMLError(const QString& strServerXML, const QString& errDescription,
                                 const QString& strElement, const QString& strOID,
                                 const QString& strDbName, const QString& strDesc) {
    m_ErrorXML.FormatXMLError(strServerXML, errDescription, strElement, strOID, strDbName, strDesc);
}
