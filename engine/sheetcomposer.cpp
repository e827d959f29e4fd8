#include "engine/sheetcomposer.h"

void BuildIndex(const SheetOptions &, const QStringList &, const QString &, TMapRecs &, IndexHost &)
{
}
