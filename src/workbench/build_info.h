#pragma once
// What the program knows of its own build: version, build and commit times,
// revision and commit hash. The program sets it at start from what the build
// stamped into it; without that, only the version is known.

#include <QDateTime>
#include <QString>

struct TBuildInfo {
    QString ProductName = QStringLiteral("Настройка \"Kelvo-740\", \"Kelvo-915М\"");
    QString Version = QStringLiteral("0.0.0");
    QString Copyright = QStringLiteral("© Kelvo");
    QDateTime BuildTime;  // UTC; invalid when unknown
    QDateTime CommitTime; // UTC; invalid outside a repository
    int Revision = 0;     // commits up to the built one
    QString Hash;         // the commit's hash
};

const TBuildInfo& BuildInfo();
void SetBuildInfo(const TBuildInfo& info);

// "YYYY-MM-DD hh:mm +0300": the time three hours east of UTC, as the builds
// have always been stamped; "-" when unknown.
QString BuildTimeText(const QDateTime& utc);
// "Build: ...\r\nCommit: ...\r\nRevision: N\r\nHash: <12 characters>".
QString BuildInfoText(const TBuildInfo& info);
