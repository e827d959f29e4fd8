#pragma once

#include "collect/extensionfilter.h" // the scan's extension rule

#include <QCollator>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QFileInfo;

// One scan: what "Add files" read from the window at the click.
struct ScanRequest
{
    QString folder;
    QString filter; // free text in which an extension must occur; see scanFilterFor()
    bool storeFullPaths = true; // false: bare names
    bool includeSubFolders = false;
};

// The filter a scan uses for the Extensions text: exactly "*" stands for every registered
// picture format, anything else is taken as typed.
QString scanFilterFor(const QString &extensionsText);

// "1 index sheet made by Vistrel was left out" and its plural, for both programs.
QString ownSheetsText(int count);

// What a walk passed over without listing it, so the command line can say so.
struct WalkLeftOut
{
    int outsideFilter = 0; // files of a format the program reads whose extension is not asked for
    int subFolders = 0; // sub-folders not entered, as sub-folders were not asked for
    // Index sheets of ours (their manifest tells), so a sheet saved among its pictures is not
    // listed with them in the next run.
    int ownSheets = 0;
    // Folders reached again through a link (to an ancestor, or to a folder walked already), as
    // the path that reached them: each real folder is walked once.
    QStringList revisited;
};

// The folder walk of one scan. Entries are reported in the order found, in batches through
// entriesFound; within a folder, names are in the order a file manager shows them and
// sub-folders are walked in place, depth first. It holds copies of its inputs only, so it can
// run on its own thread (FolderScanner) or on the caller's (ListFiles).
class FolderWalker : public QObject
{
    Q_OBJECT
public:
    // A batch is handed over after this many entries, or sooner when entries wait too long.
    static constexpr qsizetype BatchSize = 256;
    static constexpr int BatchMilliseconds = 40;

    explicit FolderWalker(
        const ScanRequest &request, std::shared_ptr<const std::atomic_bool> stop = nullptr);

    // Walks the whole request; failures end the walk quietly, keeping what was reported.
    void run();

    // nameInLowerCase's extension, dot included, is not "." and occurs in the filter.
    bool matchesExtension(const QString &nameInLowerCase) const;
    static bool isSubFolder(const QFileInfo &entry);
    // Whether the file at path is one of our sheets: only a ".jpg", ".jpeg" or ".png" name is
    // opened, and only its first few KB are read (isOwnSheet).
    static bool isOwnSheetFile(const QString &path, const QString &nameInLowerCase);
    // Once run() has returned.
    const WalkLeftOut &leftOut() const { return m_leftOut; }

signals:
    void entriesFound(const QStringList &entries);
    // At the walk's end: entries that passed the filter but whose names are not valid UTF-8,
    // so they cannot be opened, as full paths for shownFileName().
    void undecodableNamesSkipped(const QStringList &paths);
    // At the walk's end, when it left out any of our own sheets (WalkLeftOut::ownSheets).
    void ownSheetsLeftOut(int count);

private:
    void walkFolder(const QString &path);
    void countSubFolders(const QString &folder);
    void append(QString entry);
    void flush();
    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    const ScanRequest m_request;
    const std::shared_ptr<const std::atomic_bool> m_stop;
    QString m_extensionFilter;
    WalkLeftOut m_leftOut;
    QCollator m_collator;
    QSet<QString> m_visited; // canonical folders walked, so links cannot lead round in circles
    QStringList m_pending;
    QStringList m_undecodable;
    QElapsedTimer m_sinceFlush;
};

// The walk on the caller's thread, for the command line and scripts: every entry of the
// request's folder that passes its filter, in the order a scan reports them.
// skipped, when given, receives what undecodableNamesSkipped reports; leftOut, when given,
// has the walk's counts added.
QStringList listFiles(const ScanRequest &request,
    std::shared_ptr<const std::atomic_bool> stop = nullptr, QStringList *skipped = nullptr,
    WalkLeftOut *leftOut = nullptr);

// Pictures named on a command line: a folder stands for what "Add files" would list from it
// with the given Extensions text and sub-folder flag; anything else is kept as given, in
// argument order. A raised stop flag ends the walk at its next folder.
struct PictureArguments
{
    QStringList files;
    QString firstFolder; // as given; empty when no argument named a folder
    QStringList emptyFolders; // folders, as given, that yielded no file
    QStringList undecodableNames; // what the folders' walks skipped, see listFiles
    WalkLeftOut leftOut; // of every folder's walk
};
PictureArguments expandPictureArguments(const QStringList &arguments, const QString &extensionsText,
    bool includeSubFolders, std::shared_ptr<const std::atomic_bool> stop = nullptr);
