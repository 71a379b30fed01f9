// The theme icons: square, the picture centred, copied unscaled when it fits, shrunk when not.
#include "packaging/SquareIcon.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// An opaque red picture with one blue pixel in its top-left corner, to see where it landed.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 0, 0));
    image.setColor(1, qRgb(0, 0, 255));
    image.fill(0);
    image.setPixel(0, 0, 1);
    return image;
}

// The smallest rectangle of pixels that are not fully transparent.
QRect opaqueArea(const QImage& image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

struct Case {
    const char* name;
    int width, height, size;
    QRect area;
};

TEST(SquareIcon, CentresThePictureOnATransparentSquare)
{
    const Case cases[] = {
        {"the window's icon fits 128 and is copied unscaled", 115, 102, 128,
            QRect(6, 13, 115, 102)},
        {"a picture of exactly the size fills it", 48, 48, 48, QRect(0, 0, 48, 48)},
        {"a wide picture shrinks to the width, proportions kept", 115, 102, 64,
            QRect(0, 4, 64, 56)},
        {"a tall picture shrinks to the height", 20, 40, 16, QRect(4, 0, 8, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = packaging::squareIcon(picture(c.width, c.height), c.size);
        ASSERT_EQ(icon.size(), QSize(c.size, c.size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(opaqueArea(icon), c.area);
    }
}

TEST(SquareIcon, KeepsThePixelsOfAPictureThatFits)
{
    const QImage icon = packaging::squareIcon(picture(115, 102), 128);
    EXPECT_EQ(icon.pixel(6, 13), qRgb(0, 0, 255));
    EXPECT_EQ(icon.pixel(7, 13), qRgb(255, 0, 0));
    EXPECT_EQ(icon.pixel(6 + 114, 13 + 101), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(icon.pixel(5, 13)), 0);
}

} // namespace
