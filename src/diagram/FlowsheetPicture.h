#pragma once

#include <QSize>
#include <QString>

class QGraphicsScene;

namespace flowsheet {

// The picture size for a width: the scene's proportions, each side kept
// between kSmallestSide and kLargestSide pixels.
constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 16384;
QSize PictureSize(const QGraphicsScene& scene, int width);

// Writes the whole scene as a picture. Either the file is written whole or
// it is left as it was; a failure is raised naming the file.
void WriteSvg(QGraphicsScene& scene, const QString& path, int width, const QString& title);
void WritePng(QGraphicsScene& scene, const QString& path, int width);

}  // namespace flowsheet
