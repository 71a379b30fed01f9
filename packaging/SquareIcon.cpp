// The window's icon as a square theme icon of one size.
#include "packaging/SquareIcon.h"

#include <QPainter>

#include <algorithm>

namespace packaging {

QImage squareIcon(const QImage& picture, int size)
{
    QImage fitted = picture.convertToFormat(QImage::Format_ARGB32);
    if (fitted.width() > size || fitted.height() > size)
        fitted = fitted.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
    painter.end();
    return square;
}

} // namespace packaging
