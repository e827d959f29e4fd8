#include "cli/climodeoptions.h"

#include "cli/clioptionlist.h"
#include "cli/clioptions.h"
#include "cli/clioptionvalues.h"
#include "cli/clipick.h"
#include "engine/framesheet.h"
#include "picture/pictureformats.h"

#include <QRegularExpression>

// --verify's options, with the sheets in place of the pictures. Outside it --root and --json
// mean nothing and are refused, so that a mistyped command does not build a sheet instead.
void readVerifyOptions(const QCommandLineParser &parser, CliOptions &options)
{
    options.verify = parser.isSet(QStringLiteral("verify"));
    if (!options.verify) {
        for (const QString &name : { QStringLiteral("root"), QStringLiteral("json") })
            if (parser.isSet(name))
                throw CliUsageError(QStringLiteral("%1 needs --verify").arg(dashedOption(name)));
        return;
    }
    if (parser.isSet(QStringLiteral("o")))
        throw CliUsageError(QStringLiteral("--verify writes no sheet: leave out -o"));
    options.verifyRoot = nonEmpty(parser, QStringLiteral("root"));
    options.json = parser.isSet(QStringLiteral("json"));
    // Every picture format counts as a picture under the root unless --extensions narrows it.
    options.extensions = parser.isSet(QStringLiteral("extensions"))
        ? parser.value(QStringLiteral("extensions"))
        : QStringLiteral("*");
    options.pictures = parser.positionalArguments();
    if (options.pictures.isEmpty())
        throw CliUsageError(QStringLiteral("no SHEET given"));
}

// --frames N and --accurate: frame sheets of the clips listed.
void readFrameOptions(const QCommandLineParser &parser, CliOptions &options)
{
    options.accurateFrames = parser.isSet(QStringLiteral("accurate"));
    if (!parser.isSet(optionName(CliParameter::Frames))) {
        if (options.accurateFrames)
            throw CliUsageError(QStringLiteral("--accurate needs --frames"));
        return;
    }
    options.frames = wholeNumber(parser, CliParameter::Frames, 0);
    const QString refused = !options.tree.isEmpty() ? QStringLiteral("--tree")
        : options.cell.copyFiles                    ? QStringLiteral("--copy-to")
        : options.selection.chooses() || options.selection.orders()
        ? QStringLiteral("a choice or order of pictures")
        : QString();
    if (!refused.isEmpty())
        throw CliUsageError(QStringLiteral("--frames does not go with %1").arg(refused));
    // A folder gives its clips unless asked otherwise.
    if (!parser.isSet(QStringLiteral("extensions")))
        options.extensions = videoExtensions();
    options.sheet = frameSheetOptions(options.sheet, options.frames);
}

// --pick and --force. Without -o nothing is built: the pictures are listed or copied as they
// are, so the options of a build are refused rather than ignored.
void readPickOptions(const QCommandLineParser &parser, CliOptions &options)
{
    if (!parser.isSet(QStringLiteral("pick"))) {
        if (parser.isSet(QStringLiteral("force")))
            throw CliUsageError(QStringLiteral("--force needs --pick"));
        return;
    }
    options.pick = parser.value(QStringLiteral("pick"));
    parsePickNumbers(options.pick); // a wrong list is told before anything is read
    options.force = parser.isSet(QStringLiteral("force"));
    options.pictures = parser.positionalArguments();
    if (options.pictures.size() != 1)
        throw CliUsageError(QStringLiteral("--pick takes one SHEET"));
    for (const QString &refused : { QStringLiteral("tree"), QStringLiteral("frames"),
             QStringLiteral("sort"), QStringLiteral("min-rating"), QStringLiteral("label"),
             QStringLiteral("keyword"), QStringLiteral("subs") })
        if (parser.isSet(refused))
            throw CliUsageError(
                QStringLiteral("--pick does not go with %1").arg(dashedOption(refused)));
    if (parser.isSet(QStringLiteral("o"))) {
        if (parser.isSet(QStringLiteral("copy-to")))
            throw CliUsageError(QStringLiteral(
                "--pick builds a sheet with -o or copies the pictures with --copy-to, not both"));
        return;
    }
    for (const QString &name : parser.optionNames())
        if (name != u"pick" && name != u"force" && name != u"copy-to" && name != u"quiet"
            && name != u"q")
            throw CliUsageError(
                QStringLiteral("--pick without -o takes only --copy-to, --force and --quiet, not %1")
                    .arg(dashedOption(name)));
    options.pickCopyTo = parser.value(QStringLiteral("copy-to"));
    if (parser.isSet(QStringLiteral("copy-to")) && options.pickCopyTo.isEmpty())
        throw CliUsageError(QStringLiteral("--copy-to needs a folder"));
    options.quiet = parser.isSet(QStringLiteral("quiet"));
}

// --shard K/N and --index-only, with --tree.
void readShardOptions(const QCommandLineParser &parser, CliOptions &options)
{
    options.indexOnly = parser.isSet(QStringLiteral("index-only"));
    if (!parser.isSet(QStringLiteral("shard")))
        return;
    if (options.indexOnly)
        throw CliUsageError(QStringLiteral("--shard and --index-only exclude each other"));
    const QString text = parser.value(QStringLiteral("shard"));
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,6})/([0-9]{1,6})$"));
    const QRegularExpressionMatch match = shape.match(text);
    const int shard = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int count = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (shard < 1 || shard > count)
        throw CliUsageError(
            QStringLiteral("--shard takes K/N, shard K of N from 1/N to N/N, not \"%1\"")
                .arg(text));
    options.shard = shard;
    options.shardCount = count;
}
