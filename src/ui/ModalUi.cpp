/*
 * Routes message boxes, file choosers and dialogs through one replaceable ModalUi object. Modal()
 * returns the installed object, which starts as a copy of the default pointer on first use and can
 * be swapped by InstallModal. QtModalUi is the built-in default and maps the program's own enums
 * and pipe-separated filters to Qt's. SetDefaultModal has to run before the first Modal() call to
 * take effect by itself; later it counts only after InstallModal is given null.
 */
#include "ui/ModalUi.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

class QtModalUi final : public ModalUi {
public:
    MsgAnswer MessageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        box.setIcon(QtIcon(icon));
        switch (buttons) {
            case MsgButtons::Ok:
                box.setStandardButtons(QMessageBox::Ok);
                break;
            case MsgButtons::OkCancel:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            case MsgButtons::YesNo:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            case MsgButtons::YesNoCancel:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                break;
        }
        switch (box.exec()) {
            case QMessageBox::Yes:
                return MsgAnswer::Yes;
            case QMessageBox::No:
                return MsgAnswer::No;
            case QMessageBox::Cancel:
                return MsgAnswer::Cancel;
            // Ok is the one button of the four sets above that has no case of its own.
            default:
                return MsgAnswer::Ok;
        }
    }

    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName) override {
        const QString chosen = QFileDialog::getOpenFileName(
            parent, title, StartPath(folder, fileName), QtFilterFromPipes(filter));
        // Qt reports a cancelled dialog as an empty string; callers get nullopt instead.
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }

    std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName, bool overwritePrompt) override {
        const auto options =
            overwritePrompt ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
        const QString chosen =
            QFileDialog::getSaveFileName(parent, title, StartPath(folder, fileName),
                                         QtFilterFromPipes(filter), nullptr, options);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }

    // Being virtual, this lets an installed ModalUi take over the running of whole dialogs too.
    int Exec(QDialog& dialog) override { return dialog.exec(); }

private:
    static QMessageBox::Icon QtIcon(MsgIcon icon) {
        switch (icon) {
            case MsgIcon::Error:
                return QMessageBox::Critical;
            case MsgIcon::Warning:
                return QMessageBox::Warning;
            case MsgIcon::Question:
                return QMessageBox::Question;
            case MsgIcon::Information:
                return QMessageBox::Information;
            case MsgIcon::None:
                break;
        }
        return QMessageBox::NoIcon;
    }

    static QString StartPath(const QString& folder, const QString& fileName) {
        if (folder.isEmpty()) return fileName;
        if (fileName.isEmpty()) return folder;
        // Folder "/data" and name "a.txt" give "/data/a.txt"; a name that is already absolute
        // ignores the folder.
        return QFileInfo(folder, fileName).filePath();
    }
};

std::shared_ptr<ModalUi>& Default() {
    // Built on first use, so it is ready even when called during static initialization.
    static std::shared_ptr<ModalUi> modal = std::make_shared<QtModalUi>();
    return modal;
}

std::shared_ptr<ModalUi>& Installed() {
    static std::shared_ptr<ModalUi> modal = Default();
    return modal;
}

}  // namespace

ModalUi& Modal() {
    return *Installed();
}

void InstallModal(std::shared_ptr<ModalUi> modal) {
    // The replaced object is destroyed with its last shared_ptr, so a reference from Modal() must
    // not be kept across this call. Null goes back to the default.
    Installed() = modal ? std::move(modal) : Default();
}

void SetDefaultModal(std::shared_ptr<ModalUi> modal) {
    // Changes only the default slot; an object already installed stays in use.
    Default() = modal ? std::move(modal) : std::make_shared<QtModalUi>();
}

// "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All (*.*)". Parts are taken in pairs, so
// an odd last part is dropped.
QString QtFilterFromPipes(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the description.
        entries << (desc.contains(QLatin1Char('(')) ? desc
                                                    : desc + QStringLiteral(" (") + pattern + ')');
    }
    // A filter without a pipe forms no pair and is passed on unchanged.
    if (entries.isEmpty() && !filter.isEmpty()) entries << filter;
    return entries.join(QStringLiteral(";;"));
}
