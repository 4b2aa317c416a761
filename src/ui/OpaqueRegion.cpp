#include "ui/OpaqueRegion.h"

#include <QBitmap>

QRegion OpaqueRegion(const QImage& picture)
{
    if (picture.isNull()) {
        return {};
    }
    if (!picture.hasAlphaChannel()) {
        return QRegion(picture.rect());
    }
    // createAlphaMask cuts at half alpha; a soft edge must still take clicks where it shows, so every
    // non-zero alpha is raised to full first.
    QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(alpha.scanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            line[x] = qAlpha(line[x]) != 0 ? 0xFF000000u : 0u;
        }
    }
    return QRegion(QBitmap::fromImage(alpha.createAlphaMask(Qt::ThresholdAlphaDither)));
}
