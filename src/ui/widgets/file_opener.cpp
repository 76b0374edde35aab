/*
 * Keeps one process-wide opener in a function-local static; OpenWithDesktop calls it when one is
 * set and otherwise uses the desktop's URL handler.
 */
#include "ui/widgets/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

TFileOpener& Opener()
{
    static TFileOpener opener;
    return opener;
}

} // namespace

void SetFileOpener(TFileOpener opener)
{
    Opener() = std::move(opener);
}

void OpenWithDesktop(const QString& path)
{
    if (Opener())
        Opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
