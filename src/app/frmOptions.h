#pragma once

#include "app/SimulatorSettingsEditor.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class Reporter;

// The transfer options dialog of the mapper's Results > Options...: five
// check boxes that make up "EquipmentFlags". OK stores the flags and emits
// optionsChosen, which the mapper connects to its SetOptions.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(Reporter& reporter, QWidget* parent = nullptr,
                        SimulatorSettingsEditor::KeyOpener open = {});

    // Ticks each box whose bit is set in the flags.
    void Init(int nFlags);
    int Flags() const { return m_Flags; }

signals:
    // OK: the flags as stored (every option off is kNoTransferOptions).
    void optionsChosen(int nFlags);

private:
    void BuildControls();
    void ShowFlags();
    void OK();

    Reporter& m_Reporter;
    SimulatorSettingsEditor::KeyOpener m_Open;
    int m_Flags = 0;

    QGroupBox* Frame1 = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chkPS = nullptr;
    QCheckBox* chkMPs = nullptr;
    QCheckBox* chkOPs = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Picture2 = nullptr;
    QCheckBox* chkDeleteUO = nullptr;
    QCheckBox* chkReport = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
