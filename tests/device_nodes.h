#pragma once
// The null and the full device, for tests that a device is written in place
// and never replaced by a regular file. As root they are private nodes of
// the same devices in the test's folder, so that a mistake cannot replace
// the machine's own.

#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

struct TDeviceNodes {
    explicit TDeviceNodes(const QString& folder)
    {
        if (::geteuid() != 0)
            return;
        Null = QDir(folder).filePath(QStringLiteral("null"));
        Full = QDir(folder).filePath(QStringLiteral("full"));
        QVERIFY(::mknod(QFile::encodeName(Null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        QVERIFY(::mknod(QFile::encodeName(Full).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0);
    }

    QString Null = QStringLiteral("/dev/null");
    QString Full = QStringLiteral("/dev/full");
};
