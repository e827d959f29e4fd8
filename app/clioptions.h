#pragma once

#include "engine/sheetcomposer.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// Everything one vistrel-cli run needs, filled from its arguments.
struct CliOptions
{
    SheetOptions sheet;
    CellOptions cell;
    QString output; // -o: the sheet's JPEG file
    QStringList pictures; // in the order given
    QString defaultImage; // empty: a picture that cannot be loaded leaves its cell empty
    QString folderText; // the footer's folder
    QString mapJson;
    int quality = 60;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// A wrong command line: printed as one line, exit status 2.
class CliUsageError : public std::runtime_error
{
public:
    explicit CliUsageError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The built-in values of the window's controls, as the command line starts from them.
CliOptions defaultCliOptions();

// arguments excludes the program name. Throws CliUsageError naming the offending option.
CliOptions parseCliOptions(const QStringList &arguments);

// The --help text.
QString cliHelpText();
