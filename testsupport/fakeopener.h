#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's opener while it lives: an xdg-open first on PATH that records
// every file it is asked to open and ends with exitCode, as xdg-open does when no application
// takes the file (4) or the file is missing (2). With a suffix, only names ending in it get
// exitCode and the others are opened (0), as on a desktop that has no program for one type.
class FakeOpener
{
public:
    explicit FakeOpener(int exitCode = 0, const QString &suffix = QString());
    ~FakeOpener();
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // The files asked for so far, in order.
    QStringList opened() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_path; // PATH before
};
