/*
 * Looks for a file name's extension anywhere in the filter text, so ".jp" matches ".jpg".
 */
#include "collect/extensionfilter.h"

#include "picture/pictureformats.h"

bool extensionInFilter(const QString &nameInLowerCase, const QString &lowerCaseFilter)
{
    const QString extension = extensionOf(nameInLowerCase);
    return !extension.isEmpty() && extension != QLatin1String(".")
        && lowerCaseFilter.contains(extension);
}
