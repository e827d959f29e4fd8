#pragma once

#include "output/sheetsave.h"

#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <optional>

// The window as the SAVE command sees it: its controls' values, a dialog that answers as told,
// and a record of what the command asked for and reported.
class FakeSaveHost : public SaveHost
{
public:
    struct DialogCall
    {
        QString filter;
        QString initialFolder;
        QString defaultSuffix;
    };

    bool hasSheet() const override { return !image.isNull(); }
    QImage sheet() const override { return image; }
    int sheetCount() const override { return series.isEmpty() ? hasSheet() : int(series.size()); }
    QImage seriesSheet(int index) const override
    {
        return series.isEmpty() ? image : series.at(index);
    }
    QString sheetFilter() const override
    {
        return QStringLiteral(
            "All (*.jpeg;*.jpg)|*.jpeg;*.jpg|PNG (*.png)|*.png|PDF (*.pdf)|*.pdf");
    }
    std::optional<QString> runSaveDialog(
        const QString &filter, const QString &initialFolder, const QString &defaultSuffix) override
    {
        dialogCalls.append({ filter, initialFolder, defaultSuffix });
        return answer;
    }
    SaveSettings saveSettings() const override { return settings; }
    const MapAreas &mapAreas() const override { return areas; }
    const PictureIdentities &pictures() const override { return listed; }
    QList<ProtectedFile> protectedFiles() const override { return protectedList; }
    // A cell a map area, each showing the sheet shown, numbered from 1.
    bool composePaperCells(SheetWriter &writer) override
    {
        writer.startPaper(2, 1, PaperText { QStringLiteral("Title"), {}, QStringLiteral("Footer") },
            { int(areas.size()) });
        for (qsizetype i = 0; i < areas.size(); ++i) {
            PictureIdentity picture = listed.value(i);
            picture.number = int(i + 1);
            writer.addPaperCell({ image, int(i + 1), { QFileInfo(areas[i].fileName).fileName() },
                                    pdfLinkUri(areas[i].fileName), {} },
                picture);
        }
        return !paperStopped;
    }
    void mapPageWritten(const QString &pagePath) override { pagesNoted.append(pagePath); }
    void openWithShell(const QString &path) override { opened.append(path); }

    QImage image;
    QList<QImage> series; // several sheets; image is then the one shown
    std::optional<QString> answer; // the dialog's: no value is a cancel
    SaveSettings settings;
    MapAreas areas;
    PictureIdentities listed; // the pictures for the manifests
    QList<ProtectedFile> protectedList;
    bool paperStopped = false; // composePaperCells answers as if the user stopped it

    QList<DialogCall> dialogCalls;
    QStringList pagesNoted;
    QStringList opened;
};

// Both steps of SAVE with nothing between them, for tests that are not about the pause.
inline void saveWithoutPause(SaveHost &host)
{
    if (const std::optional<SheetToSave> taken = chooseSheetToSave(host))
        writeSheetToSave(host, *taken);
}
