/*
 * Keeps one build record for the whole process, left at its defaults until SetBuildInfo replaces
 * it, and formats its times and fields as text.
 */
#include "workbench/build_info.h"

namespace {

TBuildInfo& Current()
{
    static TBuildInfo info;
    return info;
}

} // namespace

const TBuildInfo& BuildInfo()
{
    return Current();
}

void SetBuildInfo(const TBuildInfo& info)
{
    Current() = info;
}

QString BuildTimeText(const QDateTime& utc)
{
    if (!utc.isValid())
        return QStringLiteral("-");
    // Converted with toUTC first, so a local time is handled too; for example, 21:30 UTC is shown
    // as 00:30 of the next day.
    return utc.toUTC().addSecs(3 * 3600).toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QStringLiteral(" +0300");
}

QString BuildInfoText(const TBuildInfo& info)
{
    // left(12) keeps a shorter or empty hash whole.
    return QStringLiteral("Build: %1\r\nCommit: %2\r\nRevision: %3\r\nHash: %4")
        .arg(BuildTimeText(info.BuildTime), BuildTimeText(info.CommitTime), QString::number(info.Revision),
             info.Hash.left(12));
}
