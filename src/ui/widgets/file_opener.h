#pragma once
// Opening a file the program has written (a report, an export) with the
// desktop's handler for its kind. One seam: a test installs an opener that
// records the path, so that no test starts a browser.

#include <QString>

#include <functional>

using TFileOpener = std::function<void(const QString& path)>;

// An empty opener brings the desktop's back.
void SetFileOpener(TFileOpener opener);
void OpenWithDesktop(const QString& path);
