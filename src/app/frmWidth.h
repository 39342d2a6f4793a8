#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A hidden window, never shown, that measures texts in a given font.
// Results are in twips.
class frmWidth : public QWidget {
    Q_OBJECT
public:
    explicit frmWidth(QWidget* parent = nullptr);

    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    void SetMeasureFont(const QFont& font) { m_Font = font; }
    const QFont& MeasureFont() const { return m_Font; }

    // The program's one instance.
    static frmWidth& Instance();

private:
    QFont m_Font;
};
