// Builds the sample tree's sheets, pages and top page into <folder>/out for the browser test
// (chromium_treeindex.py) to open.
#include "archive/tests/sampletree.h"
#include "archive/treebuild.h"
#include "platform/filewrite.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Passes messages on to stderr and ignores progress, which the browser test has no use for.
class QuietEvents : public TreeBuildEvents
{
public:
    void message(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void picturePlaced() override { }
    void folderEnded(qsizetype, const FolderOutcome &) override { }
};

} // namespace

int main(int argc, char *argv[])
{
    // Fonts and text drawing need a QGuiApplication, so it comes before the options and the build.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tree_fixture <empty folder>\n");
        return 2;
    }
    const QString base = QString::fromLocal8Bit(argv[1]);
    const QString root = makeSampleTree(base);
    // The empty last path means that no copies are made, and the pages link to the sample pictures
    // where they are.
    const TreePlan plan = planTree(root, scanTree(root, ".jpg"), base + "/out", QString());
    TreeBuildOptions options;
    options.sheet.width = 600;
    options.sheet.columns = 3;
    options.sheet.sides = 10;
    options.sheet.headerFont.setPixelSize(12);
    options.sheet.windowFont.setPixelSize(12);
    options.defaultImage = "(none)";
    QuietEvents events;
    QList<FolderSummary> summaries;
    for (const FolderOutcome &outcome : buildTree(plan, options, events, nullptr)) {
        // A folder left from an earlier run can come back as UpToDate, which fails here too; hence
        // the empty folder the usage line asks for.
        if (outcome.state != FolderOutcome::State::Written) {
            std::fprintf(stderr, "a folder was not written: %s\n", qPrintable(outcome.error));
            return 1;
        }
        summaries.append(outcome.summary);
    }
    // Reached only when each folder was written, so the top page has no gaps.
    writeFileAtomically(plan.indexPagePath(), treeIndexPageBytes("Photos", summaries));
    return 0;
}
