#pragma once

#include "cli/clioptions.h"
#include "engine/copynames.h"
#include "output/sheetwriter.h"
#include "platform/filewrite.h"

#include <QStringList>

// "Cannot write <file>: <reason>", the command line's form of a failed write.
UserError cannotWrite(const FileWriteError &error);

// Every file one vistrel-cli run will write, known before the build: the sheets of a series
// (or the PDF), their pages, the JSON map and the copies. Each check throws before anything is
// written.
class CliOutputPlan
{
public:
    // sheetFiles: what the sheet writer will write (SheetWriter::targets).
    CliOutputPlan(const CliOptions &options, const QStringList &files,
        const QList<SheetFileTarget> &sheetFiles);

    // No file the run writes may be another of its outputs: a clash is a CliUsageError.
    void refuseClashes() const;
    // Nothing the run reads may be replaced by what it writes: a CliUsageError.
    void refuseReplacingInputs() const;
    // Found before the build rather than after the sheet was made: a UserError with the file
    // system's reason.
    void checkPlaces() const;

private:
    const CliOptions &m_options;
    QStringList m_files;
    QList<SheetFileTarget> m_sheetFiles;
    CopyNames m_copyNames; // of the listed pictures and the default image
};
