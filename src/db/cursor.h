#pragma once
#include <QVariant>
#include <QVector>
#include <memory>

#include "db/fieldtype.h"

namespace kvarta {

// The rows a statement produced, read one after the other. Each database kind has its own.
class Cursor {
public:
    virtual ~Cursor() = default;
    const QVector<FieldDef> &fields() const { return m_fields; }
    // Reads the next row; false at the end. Raises DatabaseError; after a failure the cursor is
    // at its end and further calls return false.
    virtual bool fetch(QVector<QVariant> &row) = 0;

protected:
    QVector<FieldDef> m_fields;
};

// What running one statement gave: rows to read (statements that return rows), and how many
// rows it inserted, updated or deleted.
struct Execution {
    std::unique_ptr<Cursor> cursor;
    qint64 rowsAffected = 0;
};

// Display width in characters the grid and the text exports start from.
int defaultDisplayWidth(FieldType t, int size, int precision);

} // namespace kvarta
