#pragma once
// Configuration images on disk. Every failure is an EKelvoException whose
// message begins with the path ("station.xml: строка 7: ...").

#include "model/dev_image.h"

TDevImage ReadDevImage(const QString& path);
// The file is replaced only once it is written whole.
void WriteDevImage(const TDevImage& image, const QString& path);
