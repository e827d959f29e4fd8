#pragma once

#include <QString>
#include <QStringList>

// poppler-utils' tools, for tests that read back a PDF we wrote.

// What the tool (pdfinfo, pdfimages, pdftoppm) prints for arguments; empty, with a warning,
// when it fails, times out or writes anything on its error output.
QString popplerOutput(const QString &tool, const QStringList &arguments);

// The value of a "Field: value" line of pdfinfo's output; empty when there is none.
QString pdfInfoField(const QString &info, const QString &field);
