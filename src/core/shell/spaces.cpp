/*
 * Trims and tests for blank text using the plain space character alone.
 */
#include "shell/spaces.h"

namespace Spaces {

QString Trim(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    // For "  " the first loop stops at 2 and the second loop does not run, so mid(2, 0) gives an
    // empty string.
    return text.mid(first, last - first);
}

bool IsBlank(QStringView text) {
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace Spaces
