/*
 * Keeps one table's rows browsable, searchable and editable through a set of queries built from
 * its columns and key. beginBuild reads those, finishBuild derives the editing statements from
 * them, and reopenRows then composes the condition and order of the browse query, so they must run
 * in that sequence. A save or delete ends in reopenRows too, which goes back to a row by the key
 * in m_returnKey. On a table read by pages, a row is found by asking the server for its place in
 * the order described by m_orderTerms; otherwise the browse query itself is searched.
 */
#include "maintenance/torzssession.h"

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "db/query.h"
#include "db/sqlidentifier.h"
#include "db/windowedresult.h"
#include "maintenance/sqlgen.h"
#include "maintenance/torzsfm.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {
// Trailing blanks are padding of the shown text, not a change.
QString unpadded(QString s)
{
    while (!s.isEmpty() && s.back() == u' ') s.chop(1);
    return s;
}

QString identifier(const QString &pname) { return sqlIdentifier(pname, catalogueKind()); }

// Fallback for an empty BusyRunner and for small tables: the work runs in place, and the status
// text and connection are ignored.
void runNow(const QString &, Connection *, const std::function<void()> &work) { work(); }
} // namespace

QStringList BrowseStatement::lines() const { return {QStringLiteral("Select * From"), table, condition, order}; }

TorzsSession::TorzsSession(QObject *parent) : QObject(parent)
{
    m_browse = new Query(this, QStringLiteral("q_torzs"));
    m_statement.order = QStringLiteral("order by 1");
    // No table is known yet; beginBuild sets the text again with the table filled in.
    m_browse->setSql(m_statement.lines());
    // A big table is read a stretch at a time, and the grid shows every row's place at once.
    m_browse->setPaged(true);
    m_insert = new Query(this, QStringLiteral("qi_torzs"));
    m_update = new Query(this, QStringLiteral("qu_torzs"));
    m_delete = new Query(this, QStringLiteral("qd_torzs"));
    m_duplicate = new Query(this, QStringLiteral("q_dupla"));
    m_count = new Query(this, QStringLiteral("q_count"));
}

TorzsSession::~TorzsSession() = default;

void TorzsSession::open(const TorzsOpening &popening)
{
    // The rows are read again for another condition, and when newest-first changes the order.
    if (m_where.trimmed() != popening.where.trimmed() || m_opening.newestFirst != popening.newestFirst)
        m_needsReread = true;
    // finishBuild leaves the browse query closed, so a pending build always means a reread as
    // well. The flag is only ever raised here; clearReread lowers it.
    m_needsReread = m_needsReread || m_needsBuild;
    // Stored after the comparison above, which needs the previous opening and condition.
    m_opening = popening;
    m_where = torzsWhere(popening.where);
}

bool TorzsSession::readHasAktiv()
{
    int len = 0;
    QString type;
    bool notnull = false;
    // Only the returned yes or no is used; the length, type and null flag are outputs the call
    // demands.
    m_hasAktiv = FieldInfo(m_opening.table, QStringLiteral("AKTIV"), len, type, notnull);
    return m_hasAktiv;
}

void TorzsSession::beginBuild()
{
    for (Query *q : {m_browse, m_insert, m_update, m_delete}) q->close();
    // A condition no row meets gives the column list without fetching data.
    m_statement = {identifier(m_opening.table), QStringLiteral("where 1=2"), QStringLiteral("order by 1")};
    m_browse->setSql(m_statement.lines());
    m_browse->open();
    m_tableColumns.clear();
    for (const FieldDef &f : m_browse->fields()) m_tableColumns << f.name;
    // Kulcs returns the key columns joined by commas and sets m_keyCount. Later loops run to
    // m_keyCount and index m_keyFields with it, so the two must agree: "A,B" goes with a count of
    // 2.
    m_key = Kulcs(m_opening.table, m_keyCount);
    // Splitting an empty string would give one empty name instead of no names, hence the test.
    m_keyFields = m_key.isEmpty() ? QStringList() : m_key.split(u',');
    m_returnKey = QVariantList();
    // One null slot per key column; the loops that fill the return key are bounded by this size.
    for (int i = 0; i < m_keyCount; ++i) m_returnKey << QVariant();
}

void TorzsSession::finishBuild(const QStringList &pgridColumns)
{
    m_gridColumns = pgridColumns;
    // The order falls back to the first grid column after each build, or to -1 when the grid has
    // none.
    m_orderIndex = m_gridColumns.isEmpty() ? -1 : 0;
    if (m_opening.editable) {
        SQLGen(m_opening.table, m_insert, m_update, m_delete, m_key);
        // The delete's text turned into a select: its parameters are the key columns in key order.
        QStringList dupla = m_delete->sql();
        if (!dupla.isEmpty()) {
            const int at = int(dupla[0].indexOf(QStringLiteral("DELETE")));
            // Only the verb is exchanged, 6 being the length of "DELETE": a first line "DELETE
            // FROM T" becomes "SELECT * FROM T", and the condition on the key stays as it was.
            if (at >= 0) dupla[0].replace(at, 6, QStringLiteral("SELECT *"));
        }
        m_duplicate->setSql(dupla);
    }
    // The query stayed open since beginBuild so the form could be built from its fields. Closed
    // now, it makes the next reopenRows skip the return to an earlier row.
    m_browse->close();
    m_needsBuild = false;
}

QVariant TorzsSession::currentValue(const QString &pcolumn) const
{
    if (!hasCurrentRow()) return {};
    return m_browse->value(pcolumn);
}

// Row numbers start at 0, so a negative one means there is no current row.
bool TorzsSession::hasCurrentRow() const { return m_browse->active() && m_browse->recNo() >= 0; }

// A failure is shown and goes no further, so post and deleteCurrent carry on after it and may find
// the rows closed.
void TorzsSession::openRows()
{
    try {
        reopenRows();
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
}

void TorzsSession::reopenRows()
{
    const bool wasOpen = m_browse->active();
    if (wasOpen) {
        // The current key is noted only in Browse. After a save the state is still Insert or
        // Update here, which keeps the key that storeReturnKey took from the form.
        if (m_state == FormState::Browse && m_browse->recNo() >= 0)
            for (int i = 0; i < m_keyCount && i < m_returnKey.size(); ++i)
                m_returnKey[i] = m_browse->value(m_keyFields.at(i));
        m_browse->close();
    }
    QString where = m_where;
    if (m_hasAktiv && m_onlyActive)
        where = m_where.isEmpty() ? QStringLiteral("Where AKTIV='I'") : m_where + QStringLiteral(" and AKTIV='I'");
    QString order;
    // m_orderTerms describes the same order as the text being built. The two must stay in step,
    // because row places are computed from the terms while the rows arrive in the order of the
    // text.
    m_orderTerms.clear();
    const bool desc = m_opening.newestFirst;
    // Newest-first holds only while the first grid column, or none, is chosen; another chosen
    // column sorts ascending.
    if (m_orderIndex < 0 || (desc && m_orderIndex == 0)) {
        order = desc ? QStringLiteral("order by 2 desc") : QStringLiteral("order by 1");
        const int column = desc ? 1 : 0;
        // The statement counts columns from 1 and the list from 0, so "order by 2 desc" matches
        // index 1. If the table has no such column the terms stay empty, and serverPositions then
        // answers false.
        if (column < m_tableColumns.size()) m_orderTerms.append({identifier(m_tableColumns.at(column)), desc});
    } else {
        const QString column = identifier(searchColumn());
        order = QStringLiteral("order by ") + column;
        m_orderTerms.append({column, false});
    }
    // The key columns break ties, so the rows come in one order every time they are read (a big
    // table is read a stretch at a time) and a row's place in it can be asked of the server.
    for (const QString &k : m_keyFields) {
        const QString column = identifier(k);
        bool present = false;
        for (const OrderTerm &t : m_orderTerms) present = present || t.column == column;
        // A column already in the order is not repeated: with key ID, ordering by NAME gives
        // "order by NAME, ID", while ordering by ID stays "order by ID". Without a known leading
        // term no key column is added either.
        if (present || m_orderTerms.isEmpty()) continue;
        order += QStringLiteral(", ") + column;
        m_orderTerms.append({column, false});
    }
    // Set before any place is asked for, since keyPosition and orderPosition read the table and
    // condition from m_statement.
    m_statement.condition = where;
    m_statement.order = order;
    m_browse->setSql(m_statement.lines());
    int returnTo = -1;
    const bool askServer = wasOpen && m_keyCount > 0 && serverPositions();
    // A big table is opened at the row to return to, not read from its start up to it.
    if (askServer) {
        returnTo = keyPosition(m_returnKey);
        // Reading starts 64 rows above the wanted one, but not before the first: place 1000 starts
        // at 936, place 10 at 0.
        if (returnTo >= 0) m_browse->setStartRow(qMax(0, returnTo - 64));
    }
    m_browse->open();
    if (askServer) {
        if (returnTo >= 0) m_browse->moveTo(returnTo);   // the server found no such row otherwise
    } else if (wasOpen && m_keyCount > 0) {
        locateKey(m_returnKey);
    }
}

int TorzsSession::rowCount(const BusyRunner &prun)
{
    if (!m_browse->active()) return 0;
    try {
        if (m_browse->allFetched() || m_browse->knownRecordCount() >= 0) return m_browse->recordCount();
        // The table's own count (never a reading of every row, also when it is stopped); a big
        // table's rows are told it, so the grid shows every row's place without counting again.
        const bool big = m_browse->readByPages();
        // The caller's runner is used only for a big table. It must not return while the work is
        // still running, because the work writes to the local count.
        const BusyRunner run = prun && big ? prun : BusyRunner(runNow);
        // Stays -1 when the runner comes back without the count having been read.
        int count = -1;
        run(QStringLiteral("Counting…"), m_browse->connection(), [this, &count] {
            m_count->setConnection(m_browse->connection());
            m_count->setSql({QStringLiteral("select count(*) from"), m_statement.table, m_statement.condition});
            m_count->open();
            count = m_count->value(0).toInt();
            m_count->close();
        });
        // A stopped count passes -1 on, which the test for a known count above treats as unknown,
        // so the next call counts again.
        if (big) m_browse->setKnownRecordCount(count);
        return count;
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
    return 0;
}

// A place is only meaningful when the order is fully known and leaves no ties. That takes the
// order terms and a key, besides a paged query on a connection that supports windowed reading.
bool TorzsSession::serverPositions() const
{
    Connection *c = m_browse->connection();
    return m_browse->paged() && c && WindowedResult::supports(*c) && !m_keyFields.isEmpty() && !m_orderTerms.isEmpty();
}

bool TorzsSession::locateKey(const QVariantList &pkey)
{
    if (!m_browse->readByPages() || !serverPositions()) {
        QVariantList values;
        // A single key value is compared as text; the parts of a composite key keep their own
        // types.
        for (const QVariant &v : pkey) values << (m_keyCount == 1 ? QVariant(v.toString()) : v);
        return m_browse->locate(m_keyFields, values, LocateOptions{false, true});
    }
    const int position = keyPosition(pkey);
    return position >= 0 && m_browse->moveTo(position);
}

// Works in two steps: the key fetches the row's values for the order columns, and orderPosition
// turns those into a place. With key ID and order NAME, ID it selects NAME and ID where ID = :K1.
// The browse condition is not applied in this lookup, so a row hidden by the filter still yields
// order values.
int TorzsSession::keyPosition(const QVariantList &pkey)
{
    // The row's order values by its key, then its place from the server.
    QStringList cols, cond;
    for (const OrderTerm &t : m_orderTerms) cols << t.column;
    Query q(nullptr, QStringLiteral("q_torzs_key"));
    q.setConnection(m_browse->connection());
    // Parameter names count from 1 and the key values from 0, so K1 takes the first value.
    for (int i = 0; i < m_keyFields.size(); ++i) cond << identifier(m_keyFields.at(i)) + QStringLiteral(" = :K%1").arg(i + 1);
    q.setSql({QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_statement.table,
              QStringLiteral("WHERE ") + cond.join(QStringLiteral(" AND "))});
    for (int i = 0; i < m_keyFields.size(); ++i) q.setParamValue(QStringLiteral("K%1").arg(i + 1), pkey.value(i));
    q.open();
    // The row no longer exists, for instance because it was deleted meanwhile.
    if (q.eof()) return -1;
    QVariantList orderValues;
    for (int i = 0; i < cols.size(); ++i) orderValues << q.value(i);
    q.close();
    return orderPosition(orderValues);
}

// The place equals the number of rows that come earlier in the order: with three before it the
// result is 3, the fourth row counted from 0. pvalues must hold one value per order term, in the
// order of m_orderTerms.
int TorzsSession::orderPosition(const QVariantList &pvalues)
{
    const BoundCondition before = rowsBefore(m_orderTerms, pvalues);
    Query q(nullptr, QStringLiteral("q_torzs_position"));
    q.setConnection(m_browse->connection());
    q.setSql(positionSql(m_statement.table, m_statement.condition, before));
    for (int i = 0; i < before.params.size(); ++i) q.setParamValue(before.params.at(i), before.values.at(i));
    q.open();
    const int position = q.value(0).toInt();
    q.close();
    return position;
}

bool TorzsSession::dataChanged(const FormValues &pform) const
{
    if (m_state == FormState::Insert) return true;
    if (m_state != FormState::Update) return false;
    const QVector<QueryParam> &params = m_update->params();
    // The key parameters stand last in the update, so they are left out: 5 parameters with a
    // 2-column key leave 3 to compare. Without a key the first half is compared, rounded up, so 7
    // parameters give 4.
    const int n = m_keyCount > 0 ? int(params.size()) - m_keyCount : (int(params.size()) + 1) / 2;
    for (int i = 0; i < n && i < params.size(); ++i) {
        const FieldState *s = pform.find(paramColumn(params.at(i).name));
        // A column the form does not hold cannot have been edited there.
        if (!s) continue;
        if (s->isMemo ? s->memoChanged : unpadded(s->text) != unpadded(s->shownText)) return true;
    }
    return false;
}

// Gathers every problem instead of stopping at the first, each ended by a carriage return, so one
// message can list them together.
QString TorzsSession::recordProblems(const FormValues &pform)
{
    QString errors;
    QStringList insertParams;
    for (const QueryParam &p : m_insert->params()) insertParams << p.name;
    const QString empty = UresKotelezoMezo(insertParams, pform);
    if (!empty.isEmpty()) errors += QStringLiteral("Kitöltendő mezőt üresen hagyott : ") + empty + u'\r';

    // The duplicate check runs for a new row, and for a changed key.
    bool check = m_state == FormState::Insert;
    QVector<QueryParam> &dparams = m_duplicate->params();
    for (int i = 0; i < m_keyCount && i < dparams.size(); ++i) {
        const FieldState *s = pform.find(m_keyFields.at(i));
        if (s) {
            dparams[i].value = s->text;
            dparams[i].isNull = false;
            dparams[i].dataType = FieldType::ftString;
            // An update with an unchanged key is not checked, because the query would find the
            // very row being edited.
            if (unpadded(s->text) != unpadded(s->shownText)) check = true;
        } else {
            // A key column missing from the form takes its value and type from the current row, so
            // the duplicate query has all its parameters set.
            const QVariant v = currentValue(m_keyFields.at(i));
            dparams[i].value = v;
            dparams[i].isNull = v.isNull();
            dparams[i].dataType = m_browse->fields().value(m_browse->fieldIndex(m_keyFields.at(i))).dataType;
        }
    }
    if (check && m_keyCount > 0) {
        try {
            m_duplicate->close();
            m_duplicate->open();
            if (!m_duplicate->isEmpty()) errors += QStringLiteral("Már van ilyen kódú tétel.") + u'\r';
            m_duplicate->close();
        } catch (const Error &e) {
            // A failed check counts as a problem, so post refuses the record and does not save it
            // unchecked.
            errors += e.message() + u'\r';
        }
    }
    return errors;
}

// A key column is taken from the form's text when the form has it, otherwise from the current row;
// a null pform takes the whole key from the current row.
void TorzsSession::storeReturnKey(const FormValues *pform)
{
    for (int i = 0; i < m_keyCount && i < m_returnKey.size(); ++i) {
        const FieldState *s = pform ? pform->find(m_keyFields.at(i)) : nullptr;
        m_returnKey[i] = s ? QVariant(s->text) : currentValue(m_keyFields.at(i));
    }
}

TorzsSession::PostResult TorzsSession::post(const FormValues &pform, QWidget *phookForm)
{
    // Outside Insert and Update there is nothing to store, which counts as success.
    if (!editing()) return PostResult::Saved;
    if (!torzsHooks().Before_Post(m_opening.table, *m_browse, m_state, phookForm)) return PostResult::Refused;
    const QString problems = recordProblems(pform);
    if (!problems.isEmpty()) {
        prompter().showMessage(QStringLiteral("Nem tárolható az alábbi hiba miatt:") + u'\r' + problems);
        return PostResult::Refused;
    }
    Query &statement = m_state == FormState::Insert ? *m_insert : *m_update;
    // The state is left as it was, so the form stays in editing with its contents.
    if (!SaveData(*m_browse, statement, pform, m_state)) return PostResult::Failed;
    // Back to the saved row, by the key the form holds.
    storeReturnKey(&pform);
    const FormState saved = m_state;
    // Must come before the state goes back to Browse; otherwise reopenRows would replace the key
    // just stored with that of the row the grid stood on.
    openRows();
    torzsHooks().After_Post(m_opening.table, statement, *m_browse, saved);
    m_state = FormState::Browse;
    return PostResult::Saved;
}

bool TorzsSession::deleteCurrent()
{
    if (editing() || !m_opening.editable || !m_browse->active() || m_browse->isEmpty()) return false;
    if (m_keyCount == 0) {
        prompter().showMessage(Fordit(QStringLiteral("Nem törölhet elsődleges kulcs nélküli táblából"), true));
        return false;
    }
    // The question is asked only when the hook agrees, and just the answer 0 goes on to delete.
    if (!torzsHooks().Before_Delete(m_opening.table, m_key, *m_browse)
        || prompter().messageZID(Fordit(QStringLiteral("Biztos, hogy törölni akarja ?"), true), 0, {}) != 0)
        return false;
    bool deleted = false;
    try {
        deleted = DeleteRow(*m_browse, *m_delete);
        // The rows are still read again below, so a row that has already vanished leaves the grid,
        // though the result is false.
        if (!deleted) prompter().showMessage(QStringLiteral("A törlendő tétel már nincs meg az adatbázisban."));
    } catch (const Error &e) {
        prompter().showMessage(withDatabaseMessage(QStringLiteral("Nem sikerült a törlés."), e.message()));
        return false;
    }
    torzsHooks().After_Delete(m_opening.table, m_key, *m_browse);
    openRows();
    return deleted;
}

void TorzsSession::beginInsert()
{
    m_state = FormState::Insert;
    // The parameters get their types and defaults as for a new row.
    SetQueryEmpty(*m_browse, *m_insert);
}

void TorzsSession::beginUpdate() { m_state = FormState::Update; }

void TorzsSession::search(const QString &ptext, int pmaxLength, const BusyRunner &prun)
{
    // Searching moves the current row, so it is refused while a record is being edited.
    if (editing() || !m_browse->active() || m_orderIndex < 0) return;
    const QString column = searchColumn();
    const QString text = ptext.trimmed();
    if (text.isEmpty()) {
        m_browse->first();
        return;
    }
    if (m_browse->readByPages() && !m_orderTerms.isEmpty()) {
        // A big table: the server finds the longest prefix some row starts with, and the first
        // such row in the window's order.
        int position = -1;
        const BusyRunner run = prun ? prun : BusyRunner(runNow);
        run(QStringLiteral("Searching…"), m_browse->connection(),
            [&] { position = serverSearch(column, text, pmaxLength > 0 ? pmaxLength : 32767); });
        // With no match the current row stays where it is.
        if (position >= 0) m_browse->moveTo(position);
        return;
    }
    // A prefix that matches makes every shorter one match too: halving finds the longest in a
    // few lookups, however much was pasted into the box.
    const int longest = longestMatchingPrefix(text, [&](int n) {
        return m_browse->locate({column}, {text.left(n)}, LocateOptions{true, true});
    });
    // The trial lookups leave the query wherever the last of them went, so the longest prefix is
    // looked up once more. For "Kovx" with a row "Kovacs", lengths 1 to 3 match and 4 does not, so
    // "Kov" is located.
    if (longest > 0) m_browse->locate({column}, {text.left(longest)}, LocateOptions{true, true});
}

// The row sharing the longest beginning with the text sorts directly beside it, so two
// neighbouring values are enough. For "KOVX" between "KOVACS" and "KOZMA" the shared lengths are 3
// and 2, so serverFind is asked for "KOV". The result is -1 when not even the first letter is
// shared.
int TorzsSession::serverSearch(const QString &pcolumn, const QString &ptext, int pwidth)
{
    const QString wanted = ptext.left(pwidth);
    Query q(nullptr, QStringLiteral("q_torzs_search"));
    q.setConnection(m_browse->connection());
    q.setSql(neighboursSql(m_statement.table, m_statement.condition, identifier(pcolumn)));
    q.setParamValue(QStringLiteral("KT"), wanted.toUpper());
    q.open();
    const int longest = commonPrefixLength(wanted, q.value(0), q.value(1));
    q.close();
    return longest > 0 ? serverFind(pcolumn, ptext.left(longest)) : -1;
}

int TorzsSession::serverFind(const QString &pcolumn, const QString &ptext)
{
    Query q(nullptr, QStringLiteral("q_torzs_locate"));
    q.setConnection(m_browse->connection());
    // The statement and its parameter must be made for the same catalogue kind. The columns come
    // back in the order of m_orderTerms, as orderPosition expects them.
    q.setSql(firstWithPrefixSql(m_statement.table, m_statement.condition, identifier(pcolumn), m_orderTerms,
                                catalogueKind()));
    q.setParamValue(QStringLiteral("KPFX"), prefixParam(ptext, catalogueKind()));
    q.open();
    if (q.eof()) return -1;
    QVariantList orderValues;
    for (int i = 0; i < m_orderTerms.size(); ++i) orderValues << q.value(i);
    q.close();
    return orderPosition(orderValues);
}

// Returns 0 while editing and after a failure, the same value as for an unknown width, since the
// width is assigned only once reorderRows has finished.
int TorzsSession::reorder(const QString &ptext, const BusyRunner &prun)
{
    if (editing()) return 0;
    const BusyRunner run = prun && m_browse->readByPages() ? prun : BusyRunner(runNow);
    int width = 0;
    try {
        run(QStringLiteral("Sorting…"), m_browse->connection(), [&] { width = reorderRows(ptext); });
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
    return width;
}

int TorzsSession::reorderRows(const QString &ptext)
{
    reopenRows();
    const int fi = m_browse->fieldIndex(searchColumn());
    const int width = fi >= 0 ? m_browse->fields().at(fi).displayWidth : 0;
    // Text beyond the column's width could not equal a stored value, so it is cut before the
    // lookup.
    const QString text = width > 0 ? ptext.left(width) : ptext;
    if (!text.isEmpty()) {
        // A big table is asked, not read through; the rows stay on the row they were on when no
        // row holds the text.
        if (m_browse->readByPages() && !m_orderTerms.isEmpty()) {
            // reopenRows has already gone back to the earlier row; its number is kept because the
            // comparison below can only be made after moving to the candidate.
            const int here = m_browse->recNo();
            const int position = serverFind(searchColumn(), text);
            // The first row starting with the text is the one equal to it, when there is one.
            const bool found = position >= 0 && m_browse->moveTo(position)
                && m_browse->asString(m_browse->fieldIndex(searchColumn())).compare(text, Qt::CaseInsensitive) == 0;
            // With "AB" typed and "ABC" the first row found, no row equals the text, so the move
            // is undone.
            if (!found && here >= 0) m_browse->moveTo(here);
        } else {
            m_browse->locate({searchColumn()}, {text}, LocateOptions{false, true});
        }
    }
    return width;
}

// The columns are listed even when cleared or without a current row, so the receiver gets the same
// names and types each time and only the values are null.
TSelectedRow TorzsSession::pickedRow(bool pcleared) const
{
    TSelectedRow row;
    const Query &q = *m_browse;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const FieldDef &f = q.fields().at(i);
        QVariant v;
        if (!pcleared && hasCurrentRow()) v = q.value(i);
        row.append({f.name, AnyFieldType(f.dataType), v});
    }
    return row;
}

} // namespace kvarta
