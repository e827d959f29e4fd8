#pragma once

#include "engine/framesheet.h"

#include <QList>
#include <QString>
#include <QStringList>

struct CliOptions;

// What a vistrel-cli run builds from: the pictures given, folders expanded, chosen and ordered;
// or the frames of each clip given; or the pictures picked from a sheet.
struct CliList
{
    QStringList files;
    QString folderText; // the footer's folder
    FrameSheets frames; // with --frames
    QList<int> numbers; // with --pick: each picture's number on the sheet it was picked from
    QStringList unreadable; // with --frames: the clips left out, told already
    bool picksLeftOut = false; // with --pick: a picture picked was missing or changed, told already
};

// What is left out along the way is told on standard error. Throws UserError when nothing is
// left to build, and Interrupted after Ctrl+C.
CliList collectCliList(const CliOptions &options);
