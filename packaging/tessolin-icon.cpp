// Build tool: writes the window's icon as one square PNG of the icon theme.
#include "packaging/SquareIcon.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: tessolin-icon PICTURE SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    const int size = std::atoi(argv[2]);
    if (picture.isNull() || size <= 0) {
        std::fprintf(stderr, "tessolin-icon: cannot read %s or size %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!packaging::squareIcon(picture, size).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "tessolin-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
