/*
 * Turns a grid of table fields, each with a rank, a sort position, a joiner and a condition, into
 * a SELECT statement and its separate parts. The functions hold no state between calls: the caller
 * passes a MazsiGrid and a MazsiCounters, which are changed in place. mazsiGridFor fills the grid,
 * sgSelectCell and appendCondition mark it, and buildMazsiSql and buildSelected read it. A grid
 * that already has marks needs resumeCounters before fresh counters are used with it, because
 * sgSelectCell takes the next rank and position from the counters, not from the cells.
 */
#include "maintenance/listbuilder.h"

#include "maintenance/sqlgen.h"

#include <algorithm>

#include "maintenance/sqlliteral.h"
#include "util/altproc.h"
#include "util/errors.h"

namespace kvarta {

// A rank's number is its place in this text counted from 1: "1" is 1, "A" is 10, "Z" is 35. The
// length has to equal cBETUKHOSSZ, which bounds the index in sgSelectCell, and the characters have
// to stay in ascending order, because ranks are also compared and sorted as text.
const QString cBETUK = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

namespace {

// A typed "Sor." cell read as a whole number.
int positionOf(const QString &ps)
{
    // Empty text is no number either and raises the error too, so callers test for an empty cell
    // first.
    bool ok = false;
    const int n = ps.trimmed().toInt(&ok);
    if (!ok) throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ps));
    return n;
}

int rankPosition(const QString &prank)
{
    // indexOf gives -1 for an unknown character, so such a character comes out as 0, like empty or
    // longer text: no rank.
    return prank.size() == 1 ? int(cBETUK.indexOf(prank)) + 1 : 0;
}

// Sorted as text without regard to case, entries equal but for case kept once.
QStringList sortedUnique(QStringList plist)
{
    // Sorting puts entries that differ only in case side by side, so a comparison with the last
    // one kept is enough to drop repeats. The sort is stable, so the spelling that came first
    // stays.
    std::stable_sort(plist.begin(), plist.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList out;
    for (const QString &s : plist)
        if (out.isEmpty() || out.last().compare(s, Qt::CaseInsensitive) != 0) out << s;
    return out;
}

bool startsWordAt(const QString &ps, int pi, QLatin1String pword)
{
    return ps.mid(pi, pword.size()).compare(pword, Qt::CaseSensitive) == 0;
}

} // namespace

QStringList mazsiHeadings()
{
    return {QStringLiteral("No."), QStringLiteral("Mező név"), QStringLiteral("Kell?"), QStringLiteral("Sor."),
            QStringLiteral("és/vagy"), QStringLiteral("Feltétel")};
}

MazsiGrid mazsiGridFor(const QVector<MazsiField> &pfields)
{
    MazsiGrid g;
    int no = 0;
    for (const MazsiField &f : pfields) {
        std::array<QString, cOSZLOPOK> row;
        row[xNO] = QString::number(++no);
        row[xMEZONEV] = f.label;
        row[xMEZO] = f.name;
        g.rows.append(row);
    }
    return g;
}

MazsiField columnField(const QString &pcolumn) { return {pcolumn, pcolumn}; }

void resumeCounters(const MazsiGrid &pg, MazsiCounters &pc)
{
    pc.wmaxkell = 0;
    pc.wmaxorder = 0;
    for (int r = 1; r <= pg.fieldRows(); ++r) {
        pc.wmaxkell = std::max(pc.wmaxkell, rankPosition(pg.cell(xKELL, r).trimmed()));
        bool ok = false;
        // Text that is no number is passed over here, whereas sgSelectCell raises an error for it.
        const int n = pg.cell(xSORREND, r).trimmed().toInt(&ok);
        if (ok) pc.wmaxorder = std::max(pc.wmaxorder, n);
    }
}

bool sgSelectCell(MazsiGrid &pg, MazsiCounters &pc, int pcol, int prow)
{
    // The position is recorded before the refusal below, so a click on a field's name still makes
    // its row the target of the condition buttons.
    pc.wrow = prow;
    pc.wcol = pcol;
    if (pcol == xMEZONEV) return false;
    if (prow < 1 || prow > pg.fieldRows()) return true;
    QString &cell = pg.cell(pcol, prow);

    if (pcol == xKELL) {
        if (cell.isEmpty()) {
            // The counter stops at 35. Once "Z" is given out, further marks are "Z" too, and
            // buildMazsiSql puts those fields in the order of their names.
            pc.wmaxkell = std::min(pc.wmaxkell + 1, cBETUKHOSSZ);
            cell = cBETUK.at(pc.wmaxkell - 1);
            return true;
        }
        // cell is a reference into the grid, so the old rank is copied before it is cleared.
        // Clearing comes first so that the recount below leaves this row out.
        const QString r = cell;
        cell.clear();
        pc.wmaxkell = 0;
        // Ranks above the removed one move down a place: with 1, 2, 3 and the 2 cleared, 3 becomes
        // 2 and the counter 2. The step from letters to digits works through the index: "A" is 10,
        // and at(8) gives "9".
        if (r < QLatin1String("Z")) {
            for (int i = 1; i <= pg.fieldRows(); ++i) {
                QString &other = pg.cell(xKELL, i);
                const int pos = rankPosition(other);
                if (!other.isEmpty() && other > r && pos > 1) other = cBETUK.at(pos - 2);
            }
            for (int i = 1; i <= pg.fieldRows(); ++i)
                pc.wmaxkell = std::max(pc.wmaxkell, rankPosition(pg.cell(xKELL, i)));
        } else {
            // No rank is above "Z", so nothing moves; with the counter at 35 the next mark is "Z"
            // again.
            pc.wmaxkell = cBETUKHOSSZ;
        }
        return true;
    }

    if (pcol == xSORREND) {
        if (cell.isEmpty()) {
            cell = QString::number(++pc.wmaxorder);
            return true;
        }
        // The row's own number is read before any cell changes, so an error here leaves the grid
        // as it was.
        const int n = positionOf(cell);
        // Equal positions stay and only higher ones move: with 1, 2, 2, 4 and one 2 cleared, the
        // other 2 remains and 4 becomes 3.
        for (int i = 1; i <= pg.fieldRows(); ++i) {
            QString &other = pg.cell(xSORREND, i);
            if (other.isEmpty()) continue;
            const int m = positionOf(other);
            if (m > n) other = QString::number(m - 1);
        }
        cell.clear();
        // The maximum is counted anew because typed positions can have gaps or repeats, so it need
        // not drop by exactly one.
        pc.wmaxorder = 0;
        for (int i = 1; i <= pg.fieldRows(); ++i)
            if (!pg.cell(xSORREND, i).isEmpty())
                pc.wmaxorder = std::max(pc.wmaxorder, positionOf(pg.cell(xSORREND, i)));
        return true;
    }

    if (pcol == xANDOR) {
        // The first selection of an empty cell gives "and"; text other than the two words is left
        // as typed.
        if (cell.isEmpty() || cell == QLatin1String("or"))
            cell = QStringLiteral("and");
        else if (cell == QLatin1String("and"))
            cell = QStringLiteral("or");
    }
    return true;
}

QStringList lb_muvItems()
{
    // operatorOf cuts the operator out of these texts, so it has to fit in the first four
    // characters, padded with blanks before the description starts.
    return {QStringLiteral("=    egyenlő"),
            QStringLiteral(">    nagyobb"),
            QStringLiteral(">=  nagyobb, vagy egyenlő"),
            QStringLiteral("<    kisebb"),
            QStringLiteral("<=  kisebb, vagy egyenlő"),
            QStringLiteral("<>  nem egyenlő"),
            QStringLiteral("%t% szöveget tartalmaz bárhol"),
            QStringLiteral("%t   szöveg vége"),
            QStringLiteral("t%   szöveg kezdete"),
            QStringLiteral("[]    tól - ig"),
            QStringLiteral("null érték nélkül")};
}

QString operatorOf(const QString &pitem) { return pitem.left(4).trimmed(); }

QString conditionPiece(const QString &pitem, const QString &pv, const QString &pw)
{
    const QString op = operatorOf(pitem);
    const QString v = pv.trimmed();
    // A piece starts with a blank so that it can follow a field name or a joiner directly: "="
    // with the value 5 gives " = '5'".
    if (op == QLatin1String("=") || op == QLatin1String(">") || op == QLatin1String(">=") || op == QLatin1String("<")
        || op == QLatin1String("<=") || op == QLatin1String("<>"))
        return QLatin1Char(' ') + op + QLatin1Char(' ') + sqlQuoted(v);
    if (op == QLatin1String("%t%")) return QStringLiteral(" like ") + sqlQuoted(QLatin1Char('%') + v + QLatin1Char('%'));
    if (op == QLatin1String("%t")) return QStringLiteral(" like ") + sqlQuoted(QLatin1Char('%') + v);
    if (op == QLatin1String("t%")) return QStringLiteral(" like ") + sqlQuoted(v + QLatin1Char('%'));
    if (op == QLatin1String("[]"))
        return QStringLiteral(" between ") + sqlQuoted(v) + QStringLiteral(" and ") + sqlQuoted(pw.trimmed());
    if (op == QLatin1String("null")) return QStringLiteral(" is null ");
    return {};
}

void appendCondition(MazsiGrid &pg, int prow, const QString &pitem, const QString &pv, const QString &pw)
{
    if (prow < 1 || prow > pg.fieldRows()) return;
    QString &cell = pg.cell(xFELTETEL, prow);
    // Two "<>" pieces joined by "or" would be true for every non-null value, hence the "and".
    // Joiner and piece both bring a blank, so "=" with 5 and then 7 gives " = '5' or  = '7'" with
    // two blanks after "or".
    if (!cell.isEmpty()) cell += operatorOf(pitem) == QLatin1String("<>") ? QStringLiteral(" and ") : QStringLiteral(" or ");
    cell += conditionPiece(pitem, pv, pw);
    pg.cell(xANDOR, prow) = QStringLiteral("and");
}

// Every " or" and " and" outside the quoted values repeats the field after it; the " and" that
// belongs to a "between" does not join conditions and is left alone. The condition is compound
// (put in parentheses) when such a joiner is followed by a blank.
QString conditionExpression(const QString &pq, const QString &pc)
{
    QString body;
    bool compound = false;
    bool inQuote = false;
    bool pendingBetween = false;
    for (int i = 0; i < pc.size(); ++i) {
        const QChar ch = pc.at(i);
        // A doubled quote inside a value switches the flag twice and so leaves it as it was.
        if (ch == QLatin1Char('\'')) inQuote = !inQuote;
        if (!inQuote) {
            if (pc.mid(i, 7).compare(QLatin1String("between"), Qt::CaseInsensitive) == 0) pendingBetween = true;
            const bool isOr = startsWordAt(pc, i, QLatin1String(" or"));
            const bool isAnd = startsWordAt(pc, i, QLatin1String(" and"));
            // Only the first " and" after a "between" is its range separator; the flag is dropped
            // there, so a later one joins conditions again.
            if (isAnd && pendingBetween) {
                pendingBetween = false;
            } else if (isOr || isAnd) {
                const int len = isOr ? 3 : 4;
                if (pc.mid(i + len, 1) == QLatin1String(" ")) compound = true;
                body += (isOr ? QStringLiteral(" or ") : QStringLiteral(" and ")) + pq;
                // The loop's own increment makes the last step, so the scan goes on at the
                // character right after the joiner.
                i += len - 1;
                continue;
            }
        }
        body += ch;
    }
    // For the field T.F, "= '5' or  = '7'" becomes "(T.F = '5' or T.F  = '7')".
    const QString expr = pq + QLatin1Char(' ') + body;
    return compound ? QLatin1Char('(') + expr + QLatin1Char(')') : expr;
}

MazsiSql buildMazsiSql(const MazsiGrid &pg, const QString &ptable, std::optional<DatabaseKind> pkind)
{
    QStringList wskell, wsfelt;
    struct SortEntry {
        QString position;
        QString field;
    };
    QVector<SortEntry> wsorderby;

    for (int r = 1; r <= pg.fieldRows(); ++r) {
        const QString q = sqlIdentifier(ptable, pkind) + QLatin1Char('.') + sqlIdentifier(pg.cell(xMEZO, r), pkind);
        const QString rank = pg.cell(xKELL, r).trimmed();
        // The rank goes in front of the field so that a plain text sort puts the fields in rank
        // order; it is one character, which mid(1) takes off again below.
        if (!rank.isEmpty()) wskell << rank + q;
        const QString c = pg.cell(xFELTETEL, r).trimmed();
        // The joiner leads the entry, so the sort places the "and" conditions before the "or"
        // ones.
        if (!c.isEmpty()) wsfelt << pg.cell(xANDOR, r) + QLatin1Char(' ') + conditionExpression(q, c);
        const QString pos = pg.cell(xSORREND, r).trimmed();
        if (!pos.isEmpty()) wsorderby.append({pos, q});
    }

    wskell = sortedUnique(wskell);
    wsfelt = sortedUnique(wsfelt);
    // Sort fields by their number, so that 10 comes after 9; a text that is no number goes last.
    std::stable_sort(wsorderby.begin(), wsorderby.end(), [](const SortEntry &a, const SortEntry &b) {
        bool oka = false, okb = false;
        const int na = a.position.toInt(&oka), nb = b.position.toInt(&okb);
        if (oka != okb) return oka;
        if (oka && na != nb) return na < nb;
        if (!oka) {
            const int c = a.position.compare(b.position, Qt::CaseInsensitive);
            if (c != 0) return c < 0;
        }
        // Ties are settled by field name, which brings repeated entries next to each other for the
        // loop below.
        return a.field.compare(b.field, Qt::CaseInsensitive) < 0;
    });
    QStringList orderFields;
    for (int i = 0; i < wsorderby.size(); ++i) {
        if (i > 0 && wsorderby[i].position == wsorderby[i - 1].position
            && wsorderby[i].field.compare(wsorderby[i - 1].field, Qt::CaseInsensitive) == 0)
            continue;
        orderFields << wsorderby[i].field;
    }

    MazsiSql res;
    QStringList fields;
    for (const QString &e : wskell) fields << e.mid(1);
    res.wmezok = fields.join(QLatin1Char(','));

    // Without a ranked field everything is selected, but wmezok stays empty, which tells the
    // caller that no field was chosen.
    res.lines << (wskell.isEmpty() ? QStringLiteral(" SELECT *") : QStringLiteral(" SELECT ") + res.wmezok);
    res.lines << QStringLiteral("From ") + sqlIdentifier(ptable, pkind);
    QStringList condLines;
    for (int i = 0; i < wsfelt.size(); ++i) {
        const QString &e = wsfelt.at(i);
        // The first condition has nothing before it to join, so its text up to the first blank is
        // cut off.
        condLines << (i == 0 ? e.mid(e.indexOf(QLatin1Char(' ')) + 1) : e);
    }
    if (!condLines.isEmpty()) {
        res.lines << QStringLiteral(" where ");
        res.lines << condLines;
    }
    if (!orderFields.isEmpty()) {
        res.lines << QStringLiteral(" order by ");
        for (int i = 0; i < orderFields.size(); ++i)
            res.lines << (i < orderFields.size() - 1 ? orderFields.at(i) + QStringLiteral(" , ") : orderFields.at(i));
    }

    QString where;
    for (const QString &l : condLines) where += l + QLatin1Char(' ');
    // The parentheses keep the alternatives together when the condition is combined with another
    // one.
    if (where.contains(QLatin1String(" or "))) where = QLatin1Char('(') + where + QLatin1Char(')');
    res.wpwhere = where;
    res.worder = orderFields.join(QStringLiteral(" , "));
    return res;
}

QVector<TSelecter> buildSelected(const MazsiGrid &pg)
{
    QVector<TSelecter> out;
    for (int r = 1; r <= pg.fieldRows(); ++r) {
        const QString rank = pg.cell(xKELL, r).trimmed();
        const QString cond = pg.cell(xFELTETEL, r).trimmed();
        // A sort position alone does not put a row into the result.
        if (rank.isEmpty() && cond.isEmpty()) continue;
        TSelecter s;
        s.mezonev = pg.cell(xMEZO, r);
        s.kell = StrToInt0(rank);
        s.sorrend = StrToInt0(pg.cell(xSORREND, r));
        s.esvagy = pg.cell(xANDOR, r);
        s.feltetel = pg.cell(xFELTETEL, r);
        out.append(s);
    }
    return out;
}

void newQuery(MazsiGrid &pg, MazsiCounters &pc)
{
    pc.wmaxkell = 0;
    pc.wmaxorder = 0;
    // The "és/vagy" cell keeps its text; buildMazsiSql reads it only in rows that have a
    // condition.
    for (int r = 1; r <= pg.fieldRows(); ++r) {
        pg.cell(xFELTETEL, r).clear();
        pg.cell(xKELL, r).clear();
        pg.cell(xSORREND, r).clear();
    }
}

QStringList distinctSql(const QString &pfield, const QString &ptable, std::optional<DatabaseKind> pkind)
{
    const QString field = sqlIdentifier(pfield, pkind);
    return {QStringLiteral("Select Distinct ") + field + QStringLiteral(" From ") + sqlIdentifier(ptable, pkind),
            QStringLiteral("Order By ") + field};
}

} // namespace kvarta
