#pragma once

#include "output/manifestcheck.h"

#include <QString>
#include <QStringList>

// The disk and the sheets as --verify and --pick read them.

// The disk as it is, with the hashing spread over the cores.
class RealDisk : public DiskView
{
public:
    // root and extensions choose the pictures under the root; an empty root lists none.
    RealDisk(QString root, QString extensions);

    std::optional<DiskFile> file(const QString &path) const override;
    QStringList picturesUnderRoot() const override;
    QList<std::optional<quint64>> hashes(
        const QStringList &paths, QStringList *errors) const override;
    bool isOwnSheet(const QString &path) const override;

private:
    QString m_root;
    QString m_extensions;
};

// The absolute, clean form of path.
QString absoluteClean(const QString &path);

// The manifest of one sheet (a PDF's sheets as one list), or why there is none. The file is
// mapped, not read: a sheet may be large and its manifest is near its start.
SheetInput readSheet(const QString &sheet);

// A name as the terminal may show it: bytes that are not UTF-8 and control characters (which
// could move the cursor or recolour the screen) written as \xNN.
QString terminalName(const QString &text);

// Which of size, time and hash a changed picture differs in: "size", "time", "hash".
QStringList checkDifferences(const PictureCheck &check);
