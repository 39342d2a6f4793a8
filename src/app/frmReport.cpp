/*
 * Turns an XML error document, or the groups of a previewed import, into a tree of picture-marked
 * nodes, and writes the held document back to disk as XML. LoadXMLErrors parses the text,
 * RegroupDiagramRecords rearranges the parsed document in place, and AddReportNode walks it
 * recursively, with errors and warnings repainting nodes made earlier above them. A DisplayFailure
 * thrown on the way ends the load with one message box. SaveToFile works on the same m_Document,
 * so a saved report holds the regrouped records and not the text as it came in.
 */
#include "app/frmReport.h"

#include "app/CharSetUtils.h"
#include "app/SimulatorRegistry.h"
#include "ui/ModalUi.h"
#include "ui/ProgramFont.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>
#include <vector>

// Q_INIT_RESOURCE declares an external function and so must be expanded outside any namespace,
// which is why this helper stands above the unnamed one.
static void InitReportResources() {
    Q_INIT_RESOURCE(report);
}

namespace {

// Anything that keeps the tree from being built; the load reports it once.
struct DisplayFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key is stored beside the icon because a QIcon cannot be turned back into its key; the
// warning case in AddReportNode has to read it.
constexpr int kImageKeyRole = Qt::UserRole + 1;

const QString kName = QStringLiteral("Name");
const QString kOID = QStringLiteral("OID");
const QString kFail = QStringLiteral("Fail");

// Name when present and not empty, else "<F-" OID ">", else "".
QString NodeLabel(const QDomElement& element) {
    const QString name = element.attribute(kName);
    if (!name.isEmpty()) return name;
    // An OID of 7 without a name gives "<F-7>". With neither attribute the label is empty, and
    // AddReportNode then leaves out the node and everything below it.
    if (element.hasAttribute(kOID))
        return QStringLiteral("<F-") + element.attribute(kOID) + QStringLiteral(">");
    return {};
}

QString AttributeImage(const QDomElement& element) {
    if (!element.hasAttribute(QStringLiteral("Type")))
        throw DisplayFailure("attribute without a Type");
    // These type names double as image keys. The comparison is case-sensitive, so "integer" falls
    // back to the String picture just as an unlisted type does.
    static const QStringList own{QStringLiteral("Integer"), QStringLiteral("Real"),
                                 QStringLiteral("Enum"),    QStringLiteral("Date"),
                                 QStringLiteral("Boolean"), QStringLiteral("Object")};
    const QString type = element.attribute(QStringLiteral("Type"));
    return own.contains(type) ? type : QStringLiteral("String");
}

// The fallback stands in for a missing Desc only. A Desc that is present but empty comes back
// empty, and AddReportNode then adds no node for it.
QString DescOr(const QDomElement& element, const char* fallback) {
    const QString desc = QStringLiteral("Desc");
    return element.hasAttribute(desc) ? element.attribute(desc) : QString::fromLatin1(fallback);
}

// The first child whose text is exactly text.
QTreeWidgetItem* FindChildNode(const QTreeWidgetItem& parent, const QString& text) {
    for (int i = 0; i < parent.childCount(); ++i)
        if (parent.child(i)->text(0) == text) return parent.child(i);
    return nullptr;
}

// The last WriteView record in document order for each OID and each Name.
// Moving diagram records never moves a WriteView, so one pass suffices.
struct WriteViewIndex {
    struct Entry {
        // Stays -1 in the default entry that a failed lookup returns, so it ranks below every real
        // record.
        int position = -1;
        QDomElement element;
    };
    QHash<QString, Entry> byOID;
    QHash<QString, Entry> byName;

    explicit WriteViewIndex(const QDomElement& root) {
        int position = 0;
        for (QDomElement e = root.firstChildElement(QStringLiteral("WriteView")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("WriteView")), ++position) {
            // QHash::insert replaces an existing entry, which is how the last record in document
            // order wins for a repeated key.
            if (e.hasAttribute(kOID)) byOID.insert(e.attribute(kOID), {position, e});
            if (e.hasAttribute(kName)) byName.insert(e.attribute(kName), {position, e});
        }
    }

    // The later of the two matches wins: an OID found at position 2 and a name found at position 5
    // give the record at 5. With no match on either side both positions are -1 and the result is a
    // null element.
    QDomElement Match(const QString& oid, const QString& name) const {
        const Entry a = byOID.value(oid);
        const Entry b = byName.value(name);
        return a.position >= b.position ? a.element : b.element;
    }
};

void MoveUnderWriteView(QDomElement& record, const WriteViewIndex& index) {
    if (!record.hasAttribute(kName) || !record.hasAttribute(kOID))
        throw DisplayFailure("diagram record without Name or OID");
    QDomElement target = index.Match(record.attribute(kOID), record.attribute(kName));
    // appendChild moves a node that is already in the document, so the record leaves its old
    // place. Without a matching WriteView it stays directly under the root and becomes a top-level
    // node of its own.
    if (!target.isNull()) target.appendChild(record);
}

}  // namespace

frmReport::frmReport(QWidget* parent) : QDialog(parent) {
    InitReportResources();
    setObjectName(QStringLiteral("frmReport"));
    for (const QString& key : ImageKeys())
        m_Images.insert(key, QIcon(QStringLiteral(":/report/") + key + QStringLiteral(".png")));
    BuildControls();
    ApplyFontCharset(*this);
    // Has to come last, since it measures the controls that BuildControls placed.
    CaptureLayout();
}

const QStringList& frmReport::ImageKeys() {
    // Each key is also the name of a PNG file under :/report/, so a new key needs a picture of the
    // same name in the resources.
    static const QStringList keys{
        QStringLiteral("Pass"),       QStringLiteral("Fail"),         QStringLiteral("Object"),
        QStringLiteral("String"),     QStringLiteral("Integer"),      QStringLiteral("Real"),
        QStringLiteral("Enum"),       QStringLiteral("Date"),         QStringLiteral("Boolean"),
        QStringLiteral("KelvoError"), QStringLiteral("KelvoWarning"), QStringLiteral("Warn"),
        QStringLiteral("PfdFail"),    QStringLiteral("Pfd")};
    return keys;
}

QString frmReport::DisplayFailureMessage() {
    return QStringLiteral(
        "Error Displaying Results Dialog Box -   Use Log File Option in Tools- Options - Echo "
        "Results to File");
}

int frmReport::Pixels(int twips) const {
    // A twip is 1/1440 inch: at 96 dots per inch, 120 twips become 8 pixels and 4815 become 321.
    return qRound(twips * logicalDpiX() / 1440.0);
}

void frmReport::BuildControls() {
    setWindowTitle(QStringLiteral("Report"));
    setSizeGripEnabled(true);
    setFont(ProgramFont());
    // The dialog is still hidden here, so Qt holds back the resize event until it is shown. By
    // then the controls that resizeEvent moves exist and their margins are known.
    resize(Pixels(4815), Pixels(3465));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(Pixels(120), Pixels(120), Pixels(495), Pixels(495));
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setPixmap(QIcon(QStringLiteral(":/report/Report.png")).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Simulation results transferred"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Pixels(720), Pixels(240),
                        std::max(Pixels(2655), Label1->sizeHint().width()), Pixels(255));

    tvwObjects = new QTreeWidget(this);
    tvwObjects->setObjectName(QStringLiteral("tvwObjects"));
    tvwObjects->setGeometry(Pixels(120), Pixels(720), Pixels(4575), Pixels(2175));
    tvwObjects->setHeaderHidden(true);
    tvwObjects->setColumnCount(1);
    tvwObjects->setUniformRowHeights(true);
    tvwObjects->setIconSize(QSize(16, 16));

    SaveButton = new QPushButton(QStringLiteral("Save To &File..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setGeometry(Pixels(2040), Pixels(3000), Pixels(1335), Pixels(375));
    // Keeps Enter on the default OK button even while this button has the focus.
    SaveButton->setAutoDefault(false);
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveToFile(); });

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(Pixels(3480), Pixels(3000), Pixels(1215), Pixels(375));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void frmReport::CaptureLayout() {
    m_MinimumSize = size();
    setMinimumSize(m_MinimumSize);
    // At 96 dots per inch the dialog is 321 pixels wide and the tree 305, a margin of 16. Widening
    // the dialog to 421 therefore gives a tree of 405.
    m_TreeWidthMargin = width() - tvwObjects->width();
    m_TreeHeightMargin = height() - tvwObjects->height();
    m_ButtonBottomOffset = height() - SaveButton->y();
    m_SaveRightOffset = width() - SaveButton->x();
    m_OKRightOffset = width() - OKButton->x();
}

void frmReport::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Clamping to the designed size keeps the subtractions below from shrinking the tree or
    // pushing the buttons over it.
    const int w = std::max(width(), m_MinimumSize.width());
    const int h = std::max(height(), m_MinimumSize.height());
    if (w != width() || h != height()) resize(w, h);
    tvwObjects->resize(w - m_TreeWidthMargin, h - m_TreeHeightMargin);
    SaveButton->move(w - m_SaveRightOffset, h - m_ButtonBottomOffset);
    OKButton->move(w - m_OKRightOffset, h - m_ButtonBottomOffset);
}

bool frmReport::LoadXMLErrors(const QString& strXML, bool bCheckXML) {
    // Undoes what LoadPreview did to the button and the label, as the same dialog serves both
    // uses.
    SaveButton->setEnabled(true);
    Label1->setText(QStringLiteral("Simulation results transferred"));
    // Emptied before parsing, so that text which is not valid XML does not leave the previous
    // report's document behind to be saved.
    m_Document = QDomDocument();
    QDomDocument parsed;
    bool built = false;
    if (parsed.setContent(strXML)) {
        m_Document = parsed;
        try {
            // Cleared before anything can throw, while the new records are added only at the end,
            // so a DisplayFailure leaves an empty tree and not half a report.
            tvwObjects->clear();
            RegroupDiagramRecords(bCheckXML);
            // Owns the finished records until all are built; if a later one throws, these are
            // freed with the vector.
            std::vector<std::unique_ptr<QTreeWidgetItem>> records;
            for (QDomNode child = m_Document.documentElement().firstChild(); !child.isNull();
                 child = child.nextSibling())
                if (auto record = AddReportNode(child, nullptr))
                    records.push_back(std::move(record));
            // Added in one go: far cheaper than one insertion per record.
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(records.size()));
            // From here the raw pointers belong to nobody until addTopLevelItems hands them to the
            // tree.
            for (auto& record : records) items.append(record.release());
            tvwObjects->addTopLevelItems(items);
            built = true;
        } catch (const DisplayFailure&) {
        }
    }
    if (!built)
        Modal().MessageBox(parentWidget(), DisplayFailureMessage(), QStringLiteral("Error"),
                           MsgButtons::Ok, MsgIcon::Error);
    return built;
}

void frmReport::LoadPreview(const std::vector<ImportPreview::Group>& groups) {
    m_Document = QDomDocument();
    tvwObjects->clear();
    // A preview is no error document: there is nothing to save.
    SaveButton->setEnabled(false);
    Label1->setText(groups.empty() ? QStringLiteral("The import would change nothing")
                                   : QStringLiteral("Changes the import would make"));
    QList<QTreeWidgetItem*> items;
    for (const ImportPreview::Group& group : groups) {
        auto* item = new QTreeWidgetItem(QStringList{group.Title});
        SetPicture(*item, QStringLiteral("Object"));
        for (const QString& line : group.Lines) {
            auto* change = new QTreeWidgetItem(item, QStringList{line});
            // The picture hangs on the wording of the line: " refused: ", with both spaces, must
            // appear in it for the error picture.
            SetPicture(*change, line.contains(QLatin1String(" refused: "))
                                    ? QStringLiteral("KelvoError")
                                    : QStringLiteral("String"));
        }
        items.append(item);
    }
    tvwObjects->addTopLevelItems(items);
}

void frmReport::RegroupDiagramRecords(bool bCheckXML) {
    QDomElement root = m_Document.documentElement();
    if (bCheckXML) {
        // Built once, before the first move, and valid throughout because the loop moves only
        // Graphic and Connectivity records.
        const WriteViewIndex index(root);
        for (QDomNode node = root.lastChild(); !node.isNull();) {
            // Fetched before the move, since afterwards the node's siblings are those under its
            // WriteView. Walking backwards also reverses the order: Graphic records A and B of one
            // view end up below it as B, A.
            const QDomNode previous = node.previousSibling();
            QDomElement record = node.toElement();
            if (!record.isNull() && (record.tagName() == QLatin1String("Graphic") ||
                                     record.tagName() == QLatin1String("Connectivity")))
                MoveUnderWriteView(record, index);
            node = previous;
        }
    }
    // The run's closing record, the completion stamp of the run data (OID 1,
    // named "Global" by the import), carries nothing to report.
    const QDomNode last = root.lastChild();
    // Looked up after the moves, which may have taken away diagram records that stood behind it,
    // and done whether or not bCheckXML is set. A document with a single node keeps it.
    if (!last.isNull() && !last.previousSibling().isNull()) {
        const QDomElement record = last.toElement();
        const bool runData = record.attribute(QStringLiteral("OID")) == QLatin1String("1");
        if (runData ||
            (record.hasAttribute(kName) && record.attribute(kName) == QLatin1String("<F-1>")))
            root.removeChild(last);
    }
}

// Key and icon are set together so that ImageKeyOf agrees with what is shown. A key without an
// image gives an empty icon.
void frmReport::SetPicture(QTreeWidgetItem& item, const QString& key) const {
    item.setData(0, kImageKeyRole, key);
    item.setIcon(0, m_Images.value(key));
}

QString frmReport::ImageKeyOf(const QTreeWidgetItem& item) {
    return item.data(0, kImageKeyRole).toString();
}

// Answers the new node when it is a record's (no parent): the caller adds
// records to the tree once they are complete.
std::unique_ptr<QTreeWidgetItem> frmReport::AddReportNode(const QDomNode& node,
                                                          QTreeWidgetItem* parent) {
    const QDomElement element = node.toElement();
    if (element.isNull()) return nullptr;

    const QString tag = element.tagName();
    QString text;
    QString picture;
    if (tag == QLatin1String("Diagram")) {
        text = tag + QStringLiteral(" - ") + NodeLabel(element);
        picture = QStringLiteral("PfdFail");
    } else if (tag == QLatin1String("Graphic") || tag == QLatin1String("Connectivity")) {
        text = tag;
        picture = QStringLiteral("Pfd");
    } else if (tag == QLatin1String("ReadView") || tag == QLatin1String("WriteView") ||
               tag == QLatin1String("Containment") || tag == QLatin1String("Association")) {
        text = NodeLabel(element);
        picture = QStringLiteral("Pass");
    } else if (tag == QLatin1String("Att")) {
        text = element.attribute(kName);
        picture = AttributeImage(element);
    } else if (tag == QLatin1String("KelvoWarning")) {
        text = DescOr(element, "<Failed to display warning>");
        picture = tag;
        // The expected nesting is record, attribute, warning, so the grandparent is the record.
        // One already marked Fail keeps that mark, because an error outranks a warning in either
        // order.
        QTreeWidgetItem* grandparent = parent ? parent->parent() : nullptr;
        if (!grandparent) throw DisplayFailure("warning without a record and attribute above it");
        if (ImageKeyOf(*grandparent) != kFail) SetPicture(*grandparent, QStringLiteral("Warn"));
    } else if (tag == QLatin1String("KelvoError")) {
        text = DescOr(element, "<Failed to display error>");
        picture = tag;
        if (!parent) throw DisplayFailure("error directly under the document");
        // A repeated message under the same parent is shown once. Returning before the repainting
        // loses nothing, as the first one has already done it.
        if (FindChildNode(*parent, text)) return nullptr;
        // An error below an attribute marks the record above as Fail, and one below a regrouped
        // Graphic marks its WriteView. An error directly below a record has no grandparent, so the
        // record itself is marked.
        if (QTreeWidgetItem* grandparent = parent->parent())
            SetPicture(*grandparent, kFail);
        else
            SetPicture(*parent, QStringLiteral("PfdFail"));
    }
    // Also reached by tags not handled above, whose children are skipped with them.
    if (text.isEmpty()) return nullptr;

    auto item = std::make_unique<QTreeWidgetItem>();
    item->setText(0, text);
    SetPicture(*item, picture);
    QTreeWidgetItem* added = item.get();
    // Must come before the loop below: errors and warnings find the record through
    // parent->parent(), which works only once this node is attached. After release() the function
    // returns null, so only parentless records reach the caller.
    if (parent) parent->addChild(item.release());
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        AddReportNode(child, added);
    return item;
}

QString frmReport::ProposedFolder() const {
    if (!m_ReportDirectory.isEmpty()) return m_ReportDirectory;
    // A bare file name, without the platform's own separator, says nothing about a folder and
    // falls through to the temporary one.
    if (m_ReportFile.contains(QDir::separator())) return FolderOf(m_ReportFile);
    return QDir::tempPath();
}

QString frmReport::ProposedName() const {
    // Only the last suffix is replaced: "run.v2.txt" proposes "run.v2.xml".
    const QString base = QFileInfo(m_ReportFile).completeBaseName();
    return base.isEmpty() ? base : base + QStringLiteral(".xml");
}

QString frmReport::SerialisedDocument() const {
    QString text = m_Document.toString(2);
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // Exactly one newline ends the text, however many toString produced.
    return text + QLatin1Char('\n');
}

bool frmReport::WriteReport(const QString& path, QString* reason) const {
    // Written aside and renamed, so a failed save leaves an earlier report whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = SerialisedDocument().toUtf8();
        // A short write skips commit(), and the QSaveFile then discards its temporary file when it
        // goes out of scope.
        if (file.write(bytes) == bytes.size() && file.commit()) return true;
    }
    if (reason) *reason = file.errorString();
    return false;
}

void frmReport::SaveToFile() {
    const auto chosen =
        Modal().SaveFileName(this, QStringLiteral("Report file name"),
                             QStringLiteral("Xml file (*.xml)|*.xml|All files (*.*)|*.*"),
                             ProposedFolder(), ProposedName(), true);
    // Cancelling the chooser ends here without a message.
    if (!chosen || chosen->isEmpty()) return;
    QString reason;
    // The two-argument arg() fills both markers in one pass, so a path that itself contains "%2"
    // is shown unchanged.
    if (!WriteReport(*chosen, &reason))
        Modal().MessageBox(
            this, QStringLiteral("The report could not be saved to %1: %2").arg(*chosen, reason),
            QStringLiteral("Error"), MsgButtons::Ok, MsgIcon::Error);
}
