#pragma once

#include "mapping/TabModel.h"

#include <QWidget>

#include <vector>

class QLabel;
class frmMapper;
namespace flowsheet {
class FlowsheetPanel;
}

// The flowsheet view of the mapper: the active simulation case's diagrams,
// one sheet at a time, with blocks and streams coloured by whether they are
// mapped on the Equipment and Streams tabs. A click on a drawing selects its
// object on the mapper's current tab, and selecting there selects the
// drawings. Modeless, owned by the mapper window.
class frmMapperFlowsheet : public QWidget {
    Q_OBJECT
public:
    explicit frmMapperFlowsheet(frmMapper& mapper);
    ~frmMapperFlowsheet() override;

    // Reads the diagrams again through the data service; a failure is
    // reported through the mapper's reporter and leaves the view empty.
    void Reload();
    // Recolours the drawings from the tabs as they stand.
    void RefreshMarks();

    flowsheet::FlowsheetPanel& Panel() const { return *m_Panel; }
    // The mapped counts and the note on what a click could not select.
    QString CountsText() const;
    QString NoteText() const;

private:
    void WireTab(TabKind kind);
    TabModel& CurrentTab() const;
    bool IsCurrent(TabKind kind) const;
    void OnObjectSelected(qint32 oid);
    void ShowSelection(const std::vector<qint32>& oids);

    frmMapper& m_Mapper;
    flowsheet::FlowsheetPanel* m_Panel;
    QLabel* m_Counts;
    QLabel* m_Note;
    bool m_Syncing = false;
};
