/*
 * Connects configuration image files to the XML parser and writer. Bytes are read under a size
 * limit, and an image is fully encoded before the file is touched, so a refused image leaves the
 * old file. Failures carry the path.
 */
#include "model/dev_image_file.h"

#include "model/file_bytes.h"

TDevImage ReadDevImage(const QString& path)
{
    const QByteArray bytes = ReadFileBytes(path, kMaxDevImageBytes, QStringLiteral("образ конфигурации"));
    try {
        return ParseDevImage(bytes);
    } catch (const EDevImageError& e) {
        FailFile(path, e.Message());
    }
}

void WriteDevImage(const TDevImage& image, const QString& path)
{
    QByteArray bytes;
    try {
        bytes = DevImageBytes(image);
    } catch (const EKelvoException& e) {
        FailFile(path, e.Message());
    }
    WriteFileBytes(path, bytes);
}
