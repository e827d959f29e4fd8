#pragma once

#include <QCommandLineParser>

struct CliOptions;

// The options of the runs that are not one plain sheet, each read into options and checked
// against the others given; a wrong combination throws CliUsageError.

// --verify, --root and --json: the sheets checked in place of the pictures.
void readVerifyOptions(const QCommandLineParser &parser, CliOptions &options);
// --frames and --accurate: frame sheets of the clips listed.
void readFrameOptions(const QCommandLineParser &parser, CliOptions &options);
// --pick and --force, with the sheet picked from as the one argument.
void readPickOptions(const QCommandLineParser &parser, CliOptions &options);
// --shard and --index-only, with --tree.
void readShardOptions(const QCommandLineParser &parser, CliOptions &options);
