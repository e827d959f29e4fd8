#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The file names of a build's copies in the destination folder, chosen before the build so
// that no copy replaces another and every path the build writes is known in advance. A JPEG
// picture's copy and a clip's (the clip's own bytes) keep their file name; any other picture's
// takes ".jpg" for its extension, as it holds JPEG data; a name already taken in the build gets "-2", "-3", ... before the
// extension. Names are compared without regard to case, so copies also stay apart on the
// file systems of memory cards and shared drives, which ignore it.
class CopyNames
{
public:
    CopyNames() = default;
    // Every file a copy may be made of, in list order: the listed pictures, then the default
    // image, which is copied in place of a picture that cannot be read. A file named twice
    // has one copy.
    explicit CopyNames(const QStringList &sources);

    // The copy's file name for one of the sources; for any other file, its name as a copy.
    QString nameOf(const QString &source) const;

private:
    QHash<QString, QString> m_names; // by the source's absolute path
};

// A file's name as a copy, before it is made unique: ".jpg" in place of an extension that is
// neither a JPEG's nor a clip's.
QString copyFileName(const QString &source);
