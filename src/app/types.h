#pragma once
// Records shared by the main window's builders.
#include <QString>
#include <QtGlobal>

namespace kvarta {

// One position of the statement and condition builders' field list. "operator" is a C++
// keyword, so that member is spelled operator_.
struct TFieldarray {
    QString fieldname;
    QString operator_;
    QString relation;
    QString value1;
    QString value2;
    QString where;
    qint8 counter = 0;
};

} // namespace kvarta
