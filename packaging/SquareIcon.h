// The window's icon as a square theme icon of one size, for the installed icon theme.
#pragma once

#include <QImage>

namespace packaging {

// The picture centred on a transparent square of `size` pixels. A picture that fits is copied
// pixel for pixel (a small palette image stays sharp); a larger one is scaled down to fit, its
// proportions kept.
QImage squareIcon(const QImage& picture, int size);

} // namespace packaging
