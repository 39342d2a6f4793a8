#pragma once

#include "diagram/FlowsheetDiagram.h"
#include "diagram/FlowsheetItems.h"

#include <QHash>
#include <QWidget>

#include <vector>

class QComboBox;
class QGraphicsScene;
class QLabel;

namespace flowsheet {

class FlowsheetView;

// One sheet at a time of a set of diagrams: a sheet box, zoom and fit
// buttons, and the view. Selecting a symbol or a line tells which object.
class FlowsheetPanel : public QWidget {
    Q_OBJECT
public:
    explicit FlowsheetPanel(QWidget* parent = nullptr);
    ~FlowsheetPanel() override;

    // Shows the first diagram's sheet; the box lists every diagram's.
    void SetDiagrams(std::vector<FlowsheetDiagram> diagrams);
    // False when no diagram is on that sheet (letter case ignored).
    bool ShowSheet(const QString& sheet);
    QString CurrentSheet() const;

    FlowsheetView& View() { return *m_View; }
    QGraphicsScene& Scene() { return *m_Scene; }

    // Selects the drawing of an object on the sheet shown (none for -1);
    // false when the sheet does not draw it.
    bool SelectObject(qint32 oid);
    // The object whose drawing is selected, -1 for none.
    qint32 SelectedObject() const;
    // Selects the drawings of the objects on the sheet shown (and only
    // them), brought into view; answers how many it found.
    int SelectObjects(const std::vector<qint32>& oids);
    // The objects whose drawings are selected, in OID order.
    std::vector<qint32> SelectedObjects() const;

    // Colours the symbols and lines by the mapper's marks, on every sheet
    // shown from now on; objects without a mark get otherwise.
    void SetMarks(QHash<qint32, MapMark> marks, MapMark otherwise);
    MapMark MarkOf(qint32 oid) const;

signals:
    void ObjectSelected(qint32 oid);

private:
    void ShowDiagram(int index);
    void OnSelectionChanged();
    void ApplyMarks();

    std::vector<FlowsheetDiagram> m_Diagrams;
    QComboBox* m_Sheet;
    QLabel* m_Title;
    FlowsheetView* m_View;
    QGraphicsScene* m_Scene;
    bool m_Selecting = false;
    // The symbols and lines of the sheet shown, by the object they draw.
    QMultiHash<qint32, QGraphicsItem*> m_Drawings;
    QHash<qint32, MapMark> m_Marks;
    MapMark m_OtherMark = MapMark::None;
};

}  // namespace flowsheet
