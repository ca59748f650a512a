// clock-icon-source: renders an icon drawing at the given sizes into a C++
// source file, so that a program shows its window icon without reading
// and painting the drawing at start.
//   clock-icon-source INPUT.svg OUTPUT.cpp FUNCTION SIZE...
// OUTPUT.cpp defines `QList<QImage> FUNCTION()`: one premultiplied ARGB32
// image per size, in the order given, over pixel data compiled in.

#include "render.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s INPUT.svg OUTPUT.cpp FUNCTION SIZE...\n", argv[0]);
        return 2;
    }
    const QString function = QString::fromLocal8Bit(argv[3]);
    // The name goes unquoted into the generated source as the function's name, so it has to be
    // shaped like an identifier.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(function).hasMatch()) {
        std::fprintf(stderr, "clock-icon-source: FUNCTION must be a C++ name, not \"%s\"\n", argv[3]);
        return 2;
    }
    // Each SIZE is checked before the input is opened, so a bad last one is reported before
    // anything is rendered.
    QList<int> sizes;
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(
                stderr, "clock-icon-source: a SIZE is a whole number from 1 to 1024, not \"%s\"\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }

    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(
            stderr, "clock-icon-source: cannot read %s: %s\n", argv[1], qPrintable(input.errorString()));
        return 1;
    }
    const QByteArray drawing = input.readAll();

    // Only the file's own name goes into the heading, so the output does not change with the
    // folder the input lies in.
    QByteArray out = "// Made by clock-icon-source from " + QFileInfo(input.fileName()).fileName().toUtf8()
        + ": each size's pixels, premultiplied ARGB.\n\n#include <QImage>\n#include <QList>\n\nnamespace {\n";
    for (const int size : sizes) {
        const icon::Rendering rendering = icon::render(drawing, size);
        if (rendering.image.isNull()) {
            std::fprintf(stderr, "clock-icon-source: %s: %s\n", argv[1], qPrintable(rendering.error));
            return 1;
        }
        // The pixels must be in the format that the generated QImage constructor names. render
        // already paints in it, so this only guards against a change there.
        const QImage image = rendering.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out += "\nconst quint32 pixels" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            // Pixels are read as 32-bit values and printed as numbers, so the generated text does
            // not depend on this machine's byte order.
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                out += (x % 8 == 0 ? "\n    " : " ");
                // Padded to eight digits: opaque red prints as 0xffff0000u, a fully transparent
                // pixel as 0x00000000u.
                out += "0x" + QByteArray::number(row[x], 16).rightJustified(8, '0') + "u,";
            }
        }
        out += "\n};\n";
    }
    out += "\n}\n\nQList<QImage> " + function.toLatin1() + "()\n{\n    return {\n";
    for (const int size : sizes) {
        // This QImage constructor uses the array without copying it; the arrays have static
        // storage, so the images stay valid after the function returns. The product is the bytes
        // per row: 128 for size 32.
        const QByteArray n = QByteArray::number(size);
        out += "        QImage(reinterpret_cast<const uchar*>(pixels" + n + "), " + n + ", " + n + ", " + n
            + " * 4, QImage::Format_ARGB32_Premultiplied),\n";
    }
    out += "    };\n}\n";

    // QSaveFile writes to a temporary file and replaces OUTPUT only on commit, so a failed write
    // leaves an earlier OUTPUT as it was.
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size() || !output.commit()) {
        std::fprintf(stderr, "clock-icon-source: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
