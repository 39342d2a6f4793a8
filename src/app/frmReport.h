#pragma once

#include <QDialog>
#include <QDomDocument>
#include <QHash>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

#include "import/ImportPreview.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Shows an error document as a tree: one top-level node per record, with
// its attributes, errors and warnings below, and pictures that mark records
// as passed, warned or failed. The caller loads the document, checks the
// result and only then shows the dialog modally (Modal().Exec). One instance
// lives for the whole run so that ReportFile and ReportDirectory persist.
class frmReport : public QDialog {
    Q_OBJECT

public:
    explicit frmReport(QWidget* parent = nullptr);

    // A file whose base name proposes the saved report's name.
    void SetReportFile(const QString& strFileName) { m_ReportFile = strFileName; }
    const QString& ReportFile() const { return m_ReportFile; }
    // The preferred folder for saving.
    void SetReportDirectory(const QString& strDirectory) { m_ReportDirectory = strDirectory; }
    const QString& ReportDirectory() const { return m_ReportDirectory; }

    // Loads and regroups the document and builds the tree; true when the
    // dialog may be shown. On false the user has been told.
    bool LoadXMLErrors(const QString& strXML, bool bCheckXML);
    // Shows what a previewed import would change, one node per object (or
    // case) with its changes below; the document is left empty.
    void LoadPreview(const std::vector<ImportPreview::Group>& groups);

    // The document as loaded and regrouped.
    const QDomDocument& Document() const { return m_Document; }
    // The folder and file name Save To File proposes.
    QString ProposedFolder() const;
    QString ProposedName() const;
    // Writes the document as saved reports hold it; false with a reason on failure.
    bool WriteReport(const QString& path, QString* reason) const;
    QString SerialisedDocument() const;

    // The key of the picture shown on a node ("" when none).
    static QString ImageKeyOf(const QTreeWidgetItem& item);
    static const QStringList& ImageKeys();

    static QString DisplayFailureMessage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void CaptureLayout();
    void SaveToFile();

    void RegroupDiagramRecords(bool bCheckXML);
    std::unique_ptr<QTreeWidgetItem> AddReportNode(const QDomNode& node, QTreeWidgetItem* parent);
    void SetPicture(QTreeWidgetItem& item, const QString& key) const;

    int Pixels(int twips) const;

    QDomDocument m_Document;
    QString m_ReportFile;
    QString m_ReportDirectory;
    QHash<QString, QIcon> m_Images;

    QLabel* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* tvwObjects = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OKButton = nullptr;

    // Recorded at load, in pixels.
    QSize m_MinimumSize;
    int m_TreeWidthMargin = 0;
    int m_TreeHeightMargin = 0;
    int m_ButtonBottomOffset = 0;
    int m_SaveRightOffset = 0;
    int m_OKRightOffset = 0;
};
