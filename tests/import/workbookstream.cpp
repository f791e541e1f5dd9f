// A row-by-row view of the whole-workbook reader, for the import's tests while the program's own
// streaming reader is not linked in. Values only: a cell's displayed text is its value as text.
#include <QFileInfo>

#include "export/sheetstream.h"
#include "export/spreadsheet.h"
#include "util/errors.h"

namespace kvarta::sheet {

namespace {

class WorkbookRows : public SheetStream {
public:
    explicit WorkbookRows(const QString &fileName) : m_reader(fileName) {}
    QStringList sheetNames() const override { return m_reader.sheetNames(); }
    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_reader.sheetNames().size())
            throw InOutError(QStringLiteral("No sheet %1").arg(index + 1));
        m_rows = m_reader.rows(index);
        m_next = 0;
    }
    int lastRow() const override { return int(m_rows.size()); }
    bool nextRow(StreamRow &row) override
    {
        while (m_next < m_rows.size()) {
            const QVector<QVariant> &r = m_rows.at(m_next++);
            bool any = false;
            for (const QVariant &v : r) any = any || !v.isNull();
            if (!any) continue;
            row.number = m_next;
            row.cells.clear();
            for (const QVariant &v : r) {
                StreamCell c;
                c.value = v;
                if (v.typeId() == QMetaType::Double) c.text = QString::number(v.toDouble(), 'g', 15);
                else if (!v.isNull()) c.text = v.toString();
                row.cells << c;
            }
            return true;
        }
        return false;
    }

private:
    WorkbookReader m_reader;
    QVector<QVector<QVariant>> m_rows;
    int m_next = 0;
};

} // namespace

std::unique_ptr<SheetStream> SheetStream::open(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile()) throw InOutError(QStringLiteral("No such file: ") + fileName);
    return std::make_unique<WorkbookRows>(fileName);
}

} // namespace kvarta::sheet
