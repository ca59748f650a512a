// clock-icon: renders one of our icon drawings to a square PNG.
//   clock-icon INPUT.svg OUTPUT.png SIZE

#include "render.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT.svg OUTPUT.png SIZE\n", argv[0]);
        return 2;
    }
    bool ok = false;
    // toInt sets ok to false for text that is not a whole number or does not fit an int, so "12px"
    // and an empty SIZE are refused here together with 0 and 4097.
    const int size = QString(argv[3]).toInt(&ok);
    if (!ok || size < 1 || size > 4096) {
        std::fprintf(stderr, "clock-icon: SIZE must be a whole number from 1 to 4096, not \"%s\"\n", argv[3]);
        return 2;
    }

    // The arguments are in order from here on: later failures end with status 1, where wrong usage
    // ended with 2.
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clock-icon: cannot read %s: %s\n", argv[1], qPrintable(input.errorString()));
        return 1;
    }
    const icon::Rendering rendering = icon::render(input.readAll(), size);
    if (rendering.image.isNull()) {
        std::fprintf(stderr, "clock-icon: %s: %s\n", argv[1], qPrintable(rendering.error));
        return 1;
    }
    // The format is named outright, so OUTPUT's extension does not decide it: "icon.dat" gets a
    // PNG too.
    if (!rendering.image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "clock-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
