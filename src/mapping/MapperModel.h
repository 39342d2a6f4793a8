#pragma once

#include "app/ErrorDocument.h"
#include "mapping/TabModel.h"
#include "model/CGridMapping.h"
#include "model/CQuillonClass.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class Failure;
class Reporter;

// The workspace's class-derivation test: does className's chain of base
// classes reach baseClassName. May raise.
using ClassDerivationTest =
    std::function<bool(const QString& className, const QString& baseClassName)>;

// The transfer options, one flag each and as one bit set.
struct TransferOptions {
    bool TransferStreams = false;
    bool TransferUnitOps = false;
    bool TransferPorts = false;
    bool DeleteUnmapped = false;
    bool ShowReport = false;
    qint16 OptionFlags = 0;

    static constexpr qint16 kAll = 2 | 4 | 8 | 16 | 32;
    // The flags when the setting is absent: every transfer and the deletion
    // of unmapped objects, no report.
    static constexpr qint16 kDefault = 30;
    void SetOptions(qint16 nFlags);
};

// The mapping state of the mapper window, without the window: the three
// tabs with their object sets, the class table, the tabs' mapping sets, the
// transfer options and the mapper's error document. The window and the batch
// both drive it; its messages go through the reporter.
class MapperModel {
public:
    MapperModel(Reporter& reporter, ClassDerivationTest isDerivedClass = {});
    MapperModel(const MapperModel&) = delete;
    MapperModel& operator=(const MapperModel&) = delete;

    Reporter& Report() const { return m_Reporter; }
    void SetClassDerivationTest(ClassDerivationTest test) { m_IsDerivedClass = std::move(test); }
    const ClassDerivationTest& IsDerivedClass() const { return m_IsDerivedClass; }

    TabModel& Tab(TabKind kind) { return *m_Tabs[static_cast<size_t>(kind)]; }
    TabModel& Tab(int index) { return *m_Tabs[static_cast<size_t>(index)]; }
    // The tab of a usage ("Stream", "Block", "Port"); nullptr for any other.
    TabModel* TabOfUsage(const QString& strUsage) const;

    // Absent (nullptr) after a reset or a reload.
    std::unique_ptr<GridMappingSet> GridMappings;
    std::unique_ptr<QuillonClassSet> QuillonClasses;
    bool MappingsModified = false;
    // The last load found an open workspace: Transfer, Create... and
    // Options... may be used.
    bool ResultsCommandsEnabled = false;
    TransferOptions Options;
    static constexpr bool RemovePrefixes = false;

    void SetOptions(qint16 nFlags) { Options.SetOptions(nFlags); }
    // The tab's mapping set; nullptr when none was recorded yet.
    CGridMapping* MappingSet(const QString& strSetName) const;

    CDbObject* SourceObject(const QString& strName, const QString& strUsage) const;
    CDbObject* TargetObject(const QString& strName, const QString& strUsage) const;
    CDbObject* FindSource(qint32 nOID, const QString& strUsage) const;

    // Releases the six sets, the mapping sets and the class table.
    void ResetMapper();
    // Empties the lists and the table of the Material Ports tab, and first of
    // the Streams and Equipment tabs unless bPortTabOnly.
    void ClearTabs(bool bPortTabOnly);

    ErrorDocument& ErrorXML() { return m_ErrorXML; }
    void AddXMLErrorText(const QString& strXML) { m_ErrorXML.AddXMLErrorText(strXML); }
    void FormatXMLError(const QString& strServerXML, const Failure& err, const QString& strElement,
                        const QString& strOID, const QString& strDbName, const QString& strDesc);
    void FormatXMLError(const QString& strServerXML, const QString& errDescription,
                        const QString& strElement, const QString& strOID, const QString& strDbName,
                        const QString& strDesc);

private:
    Reporter& m_Reporter;
    ClassDerivationTest m_IsDerivedClass;
    std::array<std::unique_ptr<TabModel>, 3> m_Tabs;
    ErrorDocument m_ErrorXML{ErrorDocument::Flavour::Mapper};
};
