/*
 * Turns one option's raw text into a value the rest of the command line can use unchecked. Both
 * functions throw CliUsageError with the option's dashed name, and differ in what an option not
 * given yields: wholeNumber its fallback, nonEmpty whatever the parser holds for it.
 */
#include "cli/clioptionvalues.h"

#include "cli/clioptionlist.h"
#include "cli/clioptions.h"

int wholeNumber(const QCommandLineParser &parser, const NumberParameter &range, int fallback)
{
    const QString name = optionName(range);
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A failed toInt leaves 0 in value, so ok is tested too: a range holding 0 would otherwise
    // accept "abc".
    if (!ok || value < range.minimum || value > range.maximum)
        throw CliUsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                                .arg(dashedOption(name))
                                .arg(range.minimum)
                                .arg(range.maximum)
                                .arg(text));
    return value;
}

QString nonEmpty(const QCommandLineParser &parser, const QString &name)
{
    const QString text = parser.value(name);
    if (parser.isSet(name) && text.isEmpty())
        throw CliUsageError(QStringLiteral("%1 needs a value").arg(dashedOption(name)));
    return text;
}
