/*
 * Holds the rules of the dictionary look-ups: it takes short expressions apart, builds SQL
 * statements from the pieces and shapes the results into texts. Expressions are parsed into small
 * structures, these become a LookupStatement of lines and parameters, and runLookup executes it on
 * a query lent by the caller. Form controls are not touched here: their texts come in through
 * callbacks or a DictForm, and a picked row leaves as a list of writes and statements to run.
 * Values read from the form or row reach the statements as parameters, except in SZOTWHERE, where
 * they are put in as quoted literals.
 */
#include "maintenance/dictlookup.h"

#include "db/query.h"
#include "maintenance/sqlliteral.h"
#include "util/altproc.h"

namespace kvarta {

namespace {

// Closes whatever the query had open, and sets the parameters after the text they belong to. The
// query is left open on its first row; the callers close it.
void runLookup(Query &pq, const LookupStatement &ps)
{
    pq.close();
    pq.setSql(ps.lines);
    for (auto it = ps.params.cbegin(); it != ps.params.cend(); ++it) pq.setParamValue(it.key(), it.value());
    pq.open();
    pq.first();
}

QVector<QStringList> allRows(Query &pq)
{
    QVector<QStringList> rows;
    for (; !pq.eof(); pq.next()) {
        QStringList row;
        for (int c = 0; c < pq.fieldCount(); ++c) row << pq.asString(c);
        rows << row;
    }
    return rows;
}

} // namespace

// ---- SZOTWHERE ------------------------------------------------------------------------------

QStringList szotWhereAtSql(const QString &pexpr)
{
    // "KOD=@TORZS.NEV" gives SELECT NEV FROM TORZS. All that follows the first dot after "@" goes
    // into the selection, and without an "@" or such a dot the list is empty.
    const QString expr = pexpr.trimmed();
    const int at = expr.indexOf(QLatin1Char('@'));
    if (at < 0) return {};
    const QString r = expr.mid(at + 1);
    const int dot = r.indexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    return {QStringLiteral("SELECT ") + r.mid(dot + 1), QStringLiteral("FROM"), r.left(dot)};
}

// The three marks are worked off in a fixed order: "#" is replaced by a form text, then "@" by a
// looked-up value, then the first "$" is dropped. Each step works on the result of the one before.
SzotWhereResult expandSzotWhere(const QString &pexpr, bool pplusButton,
                                const std::function<std::optional<QString>(const QString &)> &pformText,
                                const std::function<std::optional<QString>(const QStringList &)> &patValue)
{
    SzotWhereResult res;
    QString cond = pexpr.trimmed();

    const int hash = cond.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const QString rest = cond.mid(hash + 1);
        const int blank = rest.indexOf(QLatin1Char(' '));
        // The field name ends at the first blank: in "TIP=#KOD AND X=1" it is "KOD".
        const QString field = blank < 0 ? rest : rest.left(blank);
        if (pplusButton) res.defaultField = field;
        const std::optional<QString> text = pformText(field);
        if (text) {
            // The extra 1 covers the "#" itself, so in the example above the four characters
            // "#KOD" are replaced and " AND X=1" stays.
            cond.replace(hash, field.size() + 1, sqlQuoted(*text));
            if (pplusButton) res.defaultValue = *text;
        } else {
            // An unknown field drops the whole condition, not just its part, so the steps below
            // find nothing and the result is empty. The default field name set above remains.
            cond.clear();
        }
    }

    const QStringList atSql = szotWhereAtSql(cond);
    if (!atSql.isEmpty()) {
        const std::optional<QString> v = patValue(atSql);
        // Everything from "@" to the end is replaced, so an "@" expression has to be the last part
        // of the condition. When no value is found, a quoted empty text takes its place.
        cond = cond.left(cond.indexOf(QLatin1Char('@'))) + sqlQuoted(v.value_or(QString()));
    }

    const int dollar = cond.indexOf(QLatin1Char('$'));
    if (dollar >= 0) cond.remove(dollar, 1);

    res.condition = cond;
    return res;
}

// nullopt means that there was no row or no column. The value is copied before the query is
// closed.
std::optional<QString> firstValueAsText(Query &pq, const QStringList &plines)
{
    runLookup(pq, {plines, {}});
    std::optional<QString> v;
    if (!pq.eof() && pq.fieldCount() > 0) v = pq.asString(0);
    pq.close();
    return v;
}

// ---- PLUSFIELD1 -----------------------------------------------------------------------------

std::optional<PlusField1> parsePlusField1(const QString &phint)
{
    // Splits table.selection,column= at its marks. "TORZS.NEV@N,KOD=" gives table "TORZS",
    // selection "NEV N", value column "N" and condition column "KOD=". Without "@" the whole
    // selection is also the value column. The dot must come before the comma and a "=" after it,
    // or there is no expression; anything after that "=" is ignored.
    const int dot = phint.indexOf(QLatin1Char('.'));
    const int comma = phint.indexOf(QLatin1Char(','));
    if (dot < 0 || comma < 0 || comma < dot) return std::nullopt;
    const int eq = phint.indexOf(QLatin1Char('='), comma + 1);
    if (eq < 0) return std::nullopt;

    PlusField1 e;
    e.table = phint.left(dot);
    const QString sel = phint.mid(dot + 1, comma - dot - 1);
    const int at = sel.indexOf(QLatin1Char('@'));
    e.selection = QString(sel).replace(QLatin1Char('@'), QLatin1Char(' '));
    e.valueColumn = at < 0 ? sel : sel.mid(at + 1);
    // The length takes in the "=" itself; plusField1Statement relies on that and appends just the
    // parameter.
    e.conditionColumn = phint.mid(comma + 1, eq - comma);
    return e;
}

LookupStatement plusField1Statement(const PlusField1 &pexpr, const QString &pfieldText)
{
    return {{QStringLiteral("Select ") + pexpr.selection, QStringLiteral(" from ") + pexpr.table,
             QStringLiteral("Where ") + pexpr.conditionColumn + QStringLiteral(":ERTEK")},
            {{QStringLiteral("ERTEK"), pfieldText}}};
}

QString plusField1Text(Query &pq, const PlusField1 &pexpr, const QString &pfieldText)
{
    runLookup(pq, plusField1Statement(pexpr, pfieldText));
    QStringList values;
    // Found once, before the rows are walked. The name is trimmed because blanks around the "@" or
    // the comma would otherwise belong to it.
    const int col = pq.fieldIndexOrThrow(pexpr.valueColumn.trimmed());
    for (; !pq.eof(); pq.next()) values << pq.asString(col);
    pq.close();
    return values.join(QStringLiteral(", "));
}

// ---- Refill expression ----------------------------------------------------------------------

RefillExpr parseRefill(const QString &phint)
{
    // A leading "#" names a column of the browsed row. Otherwise the parts are split at "\", "/"
    // and ",": "A+B\B.NEV/A.KOD=K1,A.X=B.Y" gives from "A+B", selection "B.NEV", condition column
    // "A.KOD", key column "K1" and further ",A.X=B.Y". If a mark is missing, e is returned as it
    // was created.
    RefillExpr e;
    if (phint.startsWith(QLatin1Char('#'))) {
        e.kind = RefillExpr::Column;
        e.column = phint.mid(1);
        return e;
    }
    const int bs = phint.indexOf(QLatin1Char('\\'));
    if (bs < 0) return e;
    const int slash = phint.indexOf(QLatin1Char('/'), bs + 1);
    if (slash < 0) return e;
    const QString conds = phint.mid(slash + 1);
    const int comma = conds.indexOf(QLatin1Char(','));
    const QString first = comma < 0 ? conds : conds.left(comma);
    const int eq = first.indexOf(QLatin1Char('='));
    if (eq < 0) return e;

    e.kind = RefillExpr::Lookup;
    e.from = phint.left(bs);
    e.selection = phint.mid(bs + 1, slash - bs - 1);
    e.conditionColumn = first.left(eq);
    e.keyColumn = first.mid(eq + 1);
    // The comma is kept in front on purpose: refillStatement turns it into the word that joins the
    // further condition on.
    e.further = comma < 0 ? QString() : conds.mid(comma);
    return e;
}

LookupStatement refillStatement(const RefillExpr &pexpr, const QVariant &pkey, int ptag, bool pnewestFirst)
{
    QString from = pexpr.from;
    QString where = pexpr.conditionColumn + QStringLiteral("=:KULCS");
    // A "+" in the tables means a join, and the further condition then belongs to the join. The
    // example in parseRefill becomes "A  left outer join B on A.X=B.Y" with "A.KOD=:KULCS" as the
    // condition. Without a "+" the commas become " AND " in the condition instead.
    if (from.contains(QLatin1Char('+'))) {
        from.replace(QLatin1Char('+'), QStringLiteral("  left outer join "));
        from += QString(pexpr.further).replace(QLatin1Char(','), QStringLiteral(" on "));
    } else {
        where += QString(pexpr.further).replace(QLatin1Char(','), QStringLiteral(" AND "));
    }
    // The tag is the number of the result column to sort by; 0 stands for the first.
    QString order = QStringLiteral("Order by ") + QString::number(ptag == 0 ? 1 : ptag);
    if (pnewestFirst) order += QStringLiteral(" desc");
    // A null key is bound as an empty text.
    const QVariant key = pkey.isNull() ? QVariant(QString()) : pkey;
    return {{QStringLiteral("Select ") + pexpr.selection, QStringLiteral(" from ") + from,
             QStringLiteral("Where ") + where, order},
            {{QStringLiteral("KULCS"), key}}};
}

QString refillText(const QVector<QStringList> &prows, bool pnewestFirst)
{
    QString text;
    // Takes the first row alone, which the descending order has put on top, and sets a blank
    // before each value: "A" and "B" give " A B".
    if (pnewestFirst) {
        if (!prows.isEmpty())
            for (const QString &v : prows.first()) text += QLatin1Char(' ') + v.trimmed();
        return text;
    }
    for (int r = 0; r < prows.size(); ++r) {
        for (const QString &raw : prows.at(r)) {
            const QString v = raw.trimmed();
            if (v.isEmpty()) continue;
            bool present = false;
            // Compares whole items between commas, so "A1" is still added when the text already
            // holds "A10".
            for (const QString &item : text.split(QLatin1Char(',')))
                if (item.trimmed() == v) present = true;
            if (!present) text += v;
        }
        if (r < prows.size() - 1) text += QStringLiteral(", ");
    }
    return text;
}

QString refillExtraText(Query &pq, const QString &phint, int ptag, bool pnewestFirst, bool patEnd,
                        const std::function<QVariant(const QString &)> &prowValue)
{
    // Has to come first, since prowValue may be asked only while there is a current row.
    if (patEnd) return {};
    const RefillExpr e = parseRefill(phint);
    switch (e.kind) {
    case RefillExpr::None:
        return {};
    case RefillExpr::Column:
        return AnyToText(prowValue(e.column));
    case RefillExpr::Lookup:
        break;
    }
    runLookup(pq, refillStatement(e, prowValue(e.keyColumn), ptag, pnewestFirst));
    const QVector<QStringList> rows = allRows(pq);
    pq.close();
    return refillText(rows, pnewestFirst);
}

// ---- Writing a picked row -------------------------------------------------------------------

QString infoText(Query &pq, const LookupStatement &pstatement)
{
    runLookup(pq, pstatement);
    // The column is found by its alias, so the statement must name its result INFO, as
    // szotMezoQuerybe does.
    const QString v = pq.eof() ? QString() : pq.asString(QStringLiteral("INFO"));
    pq.close();
    return v;
}

// 999 collects values in a comma list: "A,B" and "C" give "A,B,C". A value already contained
// leaves the text alone, and so does an empty one. Any other number replaces the text.
QString keynumText(qint32 pkeynum, const QString &pcurrent, const QString &pvalue)
{
    if (pkeynum != 999) return pvalue;
    if (pcurrent.contains(pvalue)) return pcurrent;
    return pcurrent.trimmed().isEmpty() ? pvalue : pcurrent + QLatin1Char(',') + pvalue;
}

// Decides what a pick changes without touching the form. Without a panel name one field is
// written, from the column in parameter4 or else KOD; with one, each panel row maps a column of
// the picked row to a field. Fields missing from the form are not written.
PickResult szotMezoQuerybe(const DictButton &pbutton, const TSelectedRow &prow, const QString &pprefix,
                           const DictForm &pform, const ControlTable &ppanel)
{
    PickResult res;
    if (pbutton.parameter6.isEmpty()) {
        const QString name = pprefix + pbutton.parameter1;
        const auto it = pform.constFind(name);
        if (it == pform.cend()) return res;
        const QString value =
            MezoErtek(prow, pbutton.parameter4.isEmpty() ? QStringLiteral("KOD") : pbutton.parameter4);
        res.writes.append({name, keynumText(pbutton.parameter3, it->text, value)});
        res.specValid = pbutton.parameter3 == 201;
        return res;
    }

    for (const ControlRow &r : ppanel.rows) {
        const QString column = r.text(QStringLiteral("SZOTMEZO"));
        const QString name = pprefix + r.text(QStringLiteral("QMEZO"));
        const auto it = pform.constFind(name);
        QString value;
        // The value is taken only if the picked row has the column and the field is an edit the
        // user may change. Otherwise it stays empty, and the look-up below is bound to the empty
        // text.
        if (RekordPos(prow, column) >= 0 && it != pform.cend() && it->isEdit && !it->readOnly) {
            value = MezoErtek(prow, column);
            res.writes.append({name, value});
        }
        if (r.text(QStringLiteral("MUVELET")) != QLatin1String("+")) continue;
        const QString szotmezo2 = r.text(QStringLiteral("SZOTMEZO2"));
        if (!szotmezo2.isEmpty()) {
            // "TORZS.NEV" becomes Select NEV INFO from TORZS Where KOD=:KOD, with the value just
            // written as the key. The result goes to the field's first extra text, whose name does
            // not use pprefix.
            const int dot = szotmezo2.indexOf(QLatin1Char('.'));
            const QString table = dot < 0 ? szotmezo2 : szotmezo2.left(dot);
            const QString col = dot < 0 ? QString() : szotmezo2.mid(dot + 1);
            res.infos.append({QStringLiteral("PF1_") + r.text(QStringLiteral("QMEZO")),
                              {{QStringLiteral("Select ") + col + QStringLiteral(" INFO"),
                                QStringLiteral(" from ") + table, QStringLiteral("Where KOD=:KOD")},
                               {{QStringLiteral("KOD"), value}}}});
        }
    }
    return res;
}

} // namespace kvarta
