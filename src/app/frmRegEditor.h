#pragma once

#include "app/SimulatorSettingsEditor.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Reporter;
class TwoColumnGrid;

// The simulator settings dialog of Tools > Options...: picks a simulator,
// lists its settings values in a grid where they are edited in place (file
// values through a file chooser), and holds the echo and report switches.
// The values are loaded and stored by SimulatorSettingsEditor.
class frmRegEditor : public QDialog {
    Q_OBJECT
public:
    explicit frmRegEditor(Reporter& reporter, QWidget* parent = nullptr,
                          SimulatorSettingsEditor::KeyOpener open = {});

    // True when the dialog may be shown; otherwise the reporter has said why.
    bool Init(int nEcho, int nReport);

    // The switches as OK left them.
    bool EchoFileEnabled() const { return m_Echo != 0; }
    bool ShowReportDialog() const { return m_Report != 0; }

    QString CurrentSimulator() const { return m_CurrentSimulator; }
    // The grid's rows as the dialog would store them.
    std::vector<SettingsGridRow> GridRows() const;

    static QColor ReadOnlyColor();

private:
    void BuildControls();
    void FillSimulatorList();
    void SimulatorChosen(int index);
    void ShowSimulatorValues(const QString& name);
    void InitGrid();
    void AddValueRow(const QString& name, const QString& value, int row);
    void FitRowHeight(int row);
    void GridKeyTyped(int code);
    void GridDoubleClicked(int row);
    void BeginCellEdit(int code);
    void ChooseFileValue();
    // Stores the edit box's text in the cell it edits and hides it.
    void EndCellEdit();
    void SaveCurrentSimulator();
    void OK();
    void Cancel();
    void CloseDialog();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

    Reporter& m_Reporter;
    SimulatorSettingsEditor m_Settings;
    int m_Echo = 0;
    int m_Report = 0;
    QString m_CurrentSimulator;
    int m_EditRow = -1;  // the row the edit box edits

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cmbKeyNames = nullptr;
    TwoColumnGrid* Flex1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* chkReport = nullptr;
    QCheckBox* chkEcho = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
