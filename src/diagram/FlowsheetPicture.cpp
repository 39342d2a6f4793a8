/*
 * Renders a scene into an SVG or PNG file. Both writers get their pixel size from PictureSize,
 * draw through Render and finish with Commit. Output goes through a QSaveFile, which replaces the
 * target only on commit, so an exception before that leaves an existing file untouched.
 */
#include "diagram/FlowsheetPicture.h"

#include "external/Failure.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace flowsheet {

namespace {

void Render(QGraphicsScene& scene, QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A new QImage has undefined pixels, and the scene may not cover the full picture when a side
    // was clamped, so the background is painted first.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect(), Qt::KeepAspectRatio);
}

void Commit(QSaveFile& file, const QString& path) {
    // Commit also fails when an earlier write to the file did, which is how errors while the SVG
    // is written come to light.
    if (!file.commit())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

QSize PictureSize(const QGraphicsScene& scene, int width) {
    const QRectF area = scene.sceneRect();
    const int w = std::clamp(width, kSmallestSide, kLargestSide);
    // A scene of 200 by 50 at width 1000 gives 1000 by 250; at width 20 the height of 5 is raised
    // to 16. A scene without width gives a square.
    const double aspect = area.width() > 0 ? area.height() / area.width() : 1.0;
    const int h = std::clamp(int(std::lround(w * aspect)), kSmallestSide, kLargestSide);
    return {w, h};
}

void WriteSvg(QGraphicsScene& scene, const QString& path, int width, const QString& title) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const QSize size = PictureSize(scene, width);
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    // The size is written in millimetres; at 96 dots per inch a browser
    // shows the picture the width asked for.
    svg.setResolution(96);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("Flowsheet drawn by quillon"));
    {
        // The painter's scope ends before Commit, because the generator completes the SVG when
        // painting ends.
        QPainter painter;
        if (!painter.begin(&svg))
            throw Failure(QStringLiteral("Cannot draw the picture for %1").arg(path));
        Render(scene, painter, size);
    }
    Commit(file, path);
}

void WritePng(QGraphicsScene& scene, const QString& path, int width) {
    const QSize size = PictureSize(scene, width);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw Failure(QStringLiteral("Cannot make a picture of %1 x %2 pixels for %3")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(path));
    {
        QPainter painter(&image);
        Render(scene, painter, size);
    }
    // Opened only once the picture is drawn, so a failed drawing never touches the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (!image.save(&file, "PNG"))
        throw Failure(QStringLiteral("Cannot write %1: the PNG could not be encoded").arg(path));
    Commit(file, path);
}

}  // namespace flowsheet
