#include "maintenance/recordbinding.h"

#include "db/connection.h"
#include "db/query.h"
#include "maintenance/displayformat.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cctype>
#include <limits>
#include <optional>

namespace kvarta {

namespace {
// The field of a column: the one named exactly so first, else the first without regard to case.
int fieldOf(const Query &pselect, const QString &pcolumn)
{
    for (int i = 0; i < pselect.fieldCount(); ++i)
        if (pselect.fields().at(i).name == pcolumn) return i;
    return pselect.fieldIndex(pcolumn);
}
} // namespace

const FieldState *FormValues::find(const QString &column) const
{
    const auto it = m_fields.constFind(column);
    if (it != m_fields.constEnd()) return &*it;
    for (auto i = m_fields.constBegin(); i != m_fields.constEnd(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0) return &*i;
    return nullptr;
}

QVariant typedNull(ValueKind pkind)
{
    switch (pkind) {
    case ValueKind::Integer: return QVariant(QMetaType(QMetaType::LongLong));
    case ValueKind::Float: return QVariant(QMetaType(QMetaType::Double));
    case ValueKind::Boolean: return QVariant(QMetaType(QMetaType::Bool));
    case ValueKind::Blob: return QVariant(QMetaType(QMetaType::QByteArray));
    case ValueKind::Date: return QVariant(QMetaType(QMetaType::QDate));
    case ValueKind::Time: return QVariant(QMetaType(QMetaType::QTime));
    case ValueKind::Timestamp: return QVariant(QMetaType(QMetaType::QDateTime));
    default: return QVariant(QMetaType(QMetaType::QString));
    }
}

QVariant insertDefault(ValueKind pkind)
{
    // A new row's untouched field is NULL: an empty text or a 0 would be a value the user never
    // gave (and an empty text breaks a foreign key that NULL satisfies).
    if (pkind == ValueKind::Unknown) return QVariant();
    return typedNull(pkind);
}

namespace {

ParamValue setTo(const QVariant &v)
{
    ParamValue p;
    p.status = ParamValue::Set;
    p.value = v;
    return p;
}

ParamValue refused(const QString &message)
{
    ParamValue p;
    p.status = ParamValue::Refused;
    p.message = message;
    return p;
}

QString badNumber(const QString &column, const QString &text)
{
    return QStringLiteral("Hibás szám a(z) %1 mezőben: %2").arg(column, text);
}

QString badDate(const QString &column, const QString &text)
{
    return QStringLiteral("Hibás dátum a(z) %1 mezőben: %2").arg(column, text);
}

// A number typed or shown in the form in C form: blanks (grouping of "### ##0") removed; when
// both "," and "." occur the later one is the decimal separator, a single "," is one too, and a
// separator that occurs several times is grouping. Empty when the text is not a number.
QString normalisedNumber(const QString &ptext)
{
    QString s;
    for (QChar c : ptext)
        if (!(c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F))) s += c;
    const int commas = int(s.count(u','));
    const int points = int(s.count(u'.'));
    if (commas && points) {
        const bool commaDecimal = s.lastIndexOf(u',') > s.lastIndexOf(u'.');
        s.remove(commaDecimal ? u'.' : u',');
        if (commaDecimal) s.replace(u',', u'.');
    } else if (commas > 1) {
        s.remove(u',');
    } else if (commas == 1) {
        s.replace(u',', u'.');
    } else if (points > 1) {
        s.remove(u'.');
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(s).hasMatch() ? s : QString();
}

QString exactDecimal(const QString &pnormalised)
{
    QString s = pnormalised;
    if (s.startsWith(u'+')) s.remove(0, 1);
    if (s.endsWith(u'.')) s.chop(1);
    if (s.startsWith(u'.')) s.prepend(u'0');
    if (s.startsWith(QLatin1String("-."))) s.insert(1, u'0');
    return s;
}

std::optional<QDate> dateOf(const QString &ptext)
{
    if (!JoDatum(ptext, false)) return std::nullopt;
    return HunStrToDate(DatumKiegeszit(ptext));
}

std::optional<QTime> timeOf(const QString &ptext)
{
    const QString t = ptext.trimmed();
    for (const char *f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid()) return time;
    }
    return std::nullopt;
}

QVariant storedAsParam(const ColumnType &pt, const QVariant &pstored)
{
    if (!pstored.isValid() || pstored.isNull()) return typedNull(pt.kind());
    if (pt.kind() == ValueKind::Decimal) return exactDecimalText(pstored, pt.scale);
    return pstored;
}

bool canReadBack(ValueKind k)
{
    switch (k) {
    case ValueKind::Boolean: case ValueKind::Blob: case ValueKind::Unknown: return false;
    default: return true;
    }
}

} // namespace

ParamValue valueFromText(const QString &pcolumn, const ColumnType &pt, const QString &ptext)
{
    const QString t = TrimBlanks(ptext);
    switch (pt.kind()) {
    case ValueKind::Integer: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Integer));
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        bool ok = integer.match(t).hasMatch();
        const qlonglong v = ok ? t.toLongLong(&ok) : 0;
        qlonglong lo = std::numeric_limits<qlonglong>::min(), hi = std::numeric_limits<qlonglong>::max();
        if (pt.type == FieldType::ftSmallint) {
            lo = -32768;
            hi = 32767;
        } else if (pt.type == FieldType::ftInteger) {
            lo = std::numeric_limits<qint32>::min();
            hi = std::numeric_limits<qint32>::max();
        }
        if (!ok || v < lo || v > hi) return refused(badNumber(pcolumn, ptext));
        return setTo(v);
    }
    case ValueKind::Float: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Float));
        const QString n = normalisedNumber(t);
        bool ok = !n.isEmpty();
        const double v = ok ? QLocale::c().toDouble(n, &ok) : 0;
        if (!ok) return refused(badNumber(pcolumn, ptext));
        return setTo(v);
    }
    case ValueKind::Decimal: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Decimal));
        const QString n = normalisedNumber(t);
        if (n.isEmpty()) return refused(badNumber(pcolumn, ptext));
        return setTo(exactDecimal(n));
    }
    case ValueKind::Date: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Date));
        const auto d = dateOf(t);
        if (!d) return refused(badDate(pcolumn, ptext));
        return setTo(*d);
    }
    case ValueKind::Time: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Time));
        const auto time = timeOf(t);
        if (!time) return refused(badDate(pcolumn, ptext));
        return setTo(*time);
    }
    case ValueKind::Timestamp: {
        if (t.isEmpty()) return setTo(typedNull(ValueKind::Timestamp));
        const int blank = t.indexOf(u' ');
        const auto d = dateOf(blank < 0 ? t : t.left(blank));
        const auto time = blank < 0 ? std::optional<QTime>(QTime(0, 0)) : timeOf(t.mid(blank + 1));
        if (!d || !time) return refused(badDate(pcolumn, ptext));
        return setTo(QDateTime(*d, *time));
    }
    default:
        return setTo(ptext.isEmpty() ? typedNull(pt.kind()) : QVariant(ptext));
    }
}

bool userChanged(const FieldState &pstate)
{
    return pstate.isMemo ? pstate.memoChanged : pstate.text != pstate.shownText;
}

ParamValue insertParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate)
{
    if (!pstate) return {};
    const ValueKind k = pt.kind();
    if (pstate->isMemo)
        return (k == ValueKind::Memo || k == ValueKind::Text) ? valueFromText(pcolumn, pt, pstate->text) : ParamValue{};
    if (!canReadBack(k)) return {};
    return valueFromText(pcolumn, pt, pstate->text);
}

ParamValue updateParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate,
                            const QVariant &pstored)
{
    if (!pstate) return setTo(storedAsParam(pt, pstored));
    if (!userChanged(*pstate)) return setTo(storedAsParam(pt, pstored));
    if (pstate->isMemo || !canReadBack(pt.kind()))
        return setTo(pstate->text.isEmpty() ? typedNull(pt.kind()) : QVariant(pstate->text));
    return valueFromText(pcolumn, pt, pstate->text);
}

QString UresKotelezoMezo(const QStringList &pparams, const FormValues &pform)
{
    QString r;
    for (const QString &p : pparams) {
        const FieldState *s = pform.find(paramColumn(p));
        if (!s || !s->mandatory) continue;
        const QString value = s->isMemo ? s->text.section(u'\n', 0, 0) : s->text;
        if (value.isEmpty()) r += paramColumn(p) + u';';
    }
    return r;
}

QString stateWord(FormState pstate)
{
    switch (pstate) {
    case FormState::Insert: return QStringLiteral("insert");
    case FormState::Update: return QStringLiteral("update");
    case FormState::Browse: break;
    }
    return QStringLiteral("browse");
}

bool editReadOnly(FormState pstate) { return pstate == FormState::Browse; }

bool paraButtonEnabled(const QString &pcaption, int pkeynum, FormState pstate)
{
    static const QStringList always = {QStringLiteral("+"), QStringLiteral("Text"), QStringLiteral("Karton"),
                                       QStringLiteral("Kép")};
    if (always.contains(pcaption)) return true;
    // Such a button is meant for an "edit" state that the master-data window never enters: it
    // stays disabled.
    if (pkeynum == 1) return false;
    return isEditing(pstate);
}

bool plainButtonEnabled(FormState pstate) { return isEditing(pstate); }

QString paramColumn(const QString &pparam)
{
    QString name = pparam;
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        name = name.mid(4);
        if (!name.startsWith(QLatin1String("Q__"))) return name.left(30);
    }
    // A column whose name cannot be a parameter marker travels hex-encoded (see sqlgen.h).
    if (name.startsWith(QLatin1String("Q__"))) {
        const QByteArray hex = name.mid(3).toLatin1();
        bool ok = !hex.isEmpty() && hex.size() % 2 == 0;
        for (char c : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        if (ok) return QString::fromUtf8(QByteArray::fromHex(hex));
    }
    return name;
}

void SetQueryEmpty(Query &pselect, Query &pinsert)
{
    auto &params = pinsert.params();
    for (int i = 0; i < params.size(); ++i) {
        QueryParam &p = params[i];
        const QString name = paramColumn(p.name);
        const int f = fieldOf(pselect, name);
        if (f < 0) {
            prompter().showMessage(QStringLiteral("wx=") + QString::number(i)
                                   + QStringLiteral(" nincs ilyen mező az alap táblában: ") + name);
            continue;
        }
        const ValueKind k = valueKind(pselect.fields().at(f).dataType);
        if (k == ValueKind::Unknown) {
            prompter().showMessage(QStringLiteral("Ismeretlen típusú mező:") + name);
            continue;
        }
        pinsert.setParamValue(p.name, insertDefault(k));
    }
}

namespace {

QVariant currentValue(Query &pselect, int pfield)
{
    const ColumnType ct{pselect.fields().at(pfield).dataType, pselect.fields().at(pfield).scale};
    return storedAsParam(ct, pselect.isNull(pfield) ? QVariant() : pselect.value(pfield));
}

// Runs pstatement; rows changed, or -1 with pmessage set when the database refused it.
int runChanging(Query &pstatement, QString &pmessage)
{
    try {
        pstatement.execSql();
    } catch (const Error &e) {
        pmessage = e.message();
        return -1;
    }
    return pstatement.rowsAffected();
}

// The generated update read back: its first line, its SET lines (column as written in the
// statement, parameter) and its condition lines.
struct UpdateParts {
    QString head;
    QVector<QPair<QString, QString>> sets;
    QStringList condition;
    QString table() const { return head.mid(7, head.size() - 7 - 4); }   // "UPDATE " T " SET"
};

std::optional<UpdateParts> updateParts(const QStringList &plines)
{
    if (plines.isEmpty() || !plines.first().startsWith(QLatin1String("UPDATE "))
        || !plines.first().endsWith(QLatin1String(" SET")))
        return std::nullopt;
    UpdateParts u;
    u.head = plines.first();
    int i = 1;
    for (; i < plines.size() && !plines.at(i).startsWith(QLatin1String("WHERE ")); ++i) {
        QString line = plines.at(i);
        if (line.endsWith(u',')) line.chop(1);
        const int at = int(line.lastIndexOf(QLatin1String("= :")));
        if (at <= 0) return std::nullopt;
        u.sets.append({line.left(at), line.mid(at + 3)});
    }
    u.condition = plines.mid(i);
    if (u.sets.isEmpty() || u.condition.isEmpty()) return std::nullopt;
    return u;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return a == b || a.toString() == b.toString();
}

// Makes pq run plines on pfrom's connection, with pfrom's values for the parameters they share.
void takeStatement(Query &pq, Query &pfrom, const QStringList &plines)
{
    pq.setConnection(pfrom.connection());
    pq.setSql(plines);
    for (const QueryParam &p : pq.params()) {
        const QueryParam *given = pfrom.findParam(p.name);
        QueryParam *mine = pq.findParam(p.name);
        if (given && mine) *mine = *given;
    }
}

// The values of the columns the user changed, as the database holds them now (none when the row
// is gone), read with the update's own condition.
std::optional<QVariantList> valuesNow(Query &pstatement, const UpdateParts &pu,
                                      const QVector<QPair<QString, QString>> &psets, QVector<FieldDef> &pfields)
{
    QStringList columns;
    for (const auto &set : psets) columns << set.first;
    Query now(nullptr, QStringLiteral("q_valtozott"));
    takeStatement(now, pstatement,
                  QStringList{QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), QStringLiteral("FROM ") + pu.table()}
                      + pu.condition);
    now.open();
    if (now.eof()) return std::nullopt;
    pfields = now.fields();
    QVariantList out;
    for (int i = 0; i < now.fieldCount(); ++i) out << (now.isNull(i) ? QVariant() : now.value(i));
    return out;
}

// The condition that a column still holds the value its CHK_ parameter carries, on servers that
// compare NULLs that way; empty elsewhere, for memos and blobs, and for times and timestamps (the
// server keeps finer fractions of a second than a value read back carries).
QString stillHolds(const QString &pcolumn, const QString &pparam, ValueKind pkind, std::optional<DatabaseKind> pserver)
{
    if (!pserver) return {};
    switch (pkind) {
    case ValueKind::Memo: case ValueKind::Blob: case ValueKind::Time: case ValueKind::Timestamp: return {};
    default: break;
    }
    if (*pserver == DatabaseKind::Firebird) return pcolumn + QStringLiteral(" IS NOT DISTINCT FROM :CHK_") + pparam;
    if (*pserver == DatabaseKind::MySql) return pcolumn + QStringLiteral(" <=> :CHK_") + pparam;
    return {};
}

// The insert without the columns that get NULL: the database gives them their declared default,
// or NULL when they have none. The statement as it stands when it is not a generated insert or
// when every value is NULL.
QStringList insertOfGivenValues(Query &pstatement)
{
    const QStringList &lines = pstatement.sql();
    const int values = int(lines.indexOf(QStringLiteral(") VALUES (")));
    if (values < 2 || !lines.first().startsWith(QLatin1String("INSERT INTO ")) || lines.last() != QLatin1String(")")
        || values - 1 != lines.size() - 2 - values)
        return lines;
    QStringList columns, params;
    for (int i = 1; i < values; ++i) {
        QString column = lines.at(i), param = lines.at(values + i);
        if (column.endsWith(u',')) column.chop(1);
        if (param.endsWith(u',')) param.chop(1);
        const QueryParam *p = param.startsWith(u':') ? pstatement.findParam(param.mid(1)) : nullptr;
        if (!p) return lines;
        if (p->isNull || p->value.isNull()) continue;
        columns << column + u',';
        params << param + u',';
    }
    if (columns.isEmpty()) return lines;
    columns.last().chop(1);
    params.last().chop(1);
    return QStringList{lines.first()} + columns + QStringList{lines.at(values)} + params + QStringList{lines.last()};
}

// Runs pstatement's text plines with its parameters on a query of its own.
int runLines(Query &pstatement, const QStringList &plines, QString &pmessage)
{
    if (plines == pstatement.sql()) return runChanging(pstatement, pmessage);
    Query q(nullptr, pstatement.objectName());
    takeStatement(q, pstatement, plines);
    return runChanging(q, pmessage);
}

// The update as the user meant it: only the changed columns are written, so a change someone
// else made to another column stays. A column the user changed that someone else changed too
// since the row was read is asked about first; the update then runs only while those columns
// still hold the values the user saw (or agreed to overwrite), and a change landing meanwhile is
// asked about again. False when the user declined; pstatement's parameters hold every value.
bool runUpdate(Query &pselect, Query &pstatement, const QStringList &pchanged, int &prows, QString &pmessage)
{
    const std::optional<UpdateParts> u = updateParts(pstatement.sql());
    if (!u) {   // not a generated update: run as it stands
        prows = runChanging(pstatement, pmessage);
        return true;
    }
    QVector<QPair<QString, QString>> sets;   // the changed columns, in the statement's order
    QVariantList seen;                       // their values as the user last saw them
    QVector<ValueKind> kinds;
    for (const auto &set : u->sets) {
        if (!pchanged.contains(set.second)) continue;
        const int f = fieldOf(pselect, paramColumn(set.second));
        sets << set;
        seen << (pselect.isNull(f) ? QVariant() : pselect.value(f));
        kinds << valueKind(pselect.fields().at(f).dataType);
    }
    if (sets.isEmpty()) {   // nothing to write
        prows = 1;
        return true;
    }
    const Connection *c = pstatement.connection();
    const std::optional<DatabaseKind> server = c ? std::optional<DatabaseKind>(c->kind()) : std::nullopt;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QVector<FieldDef> fields;
        std::optional<QVariantList> now;
        try {
            now = valuesNow(pstatement, *u, sets, fields);
        } catch (const Error &e) {
            pmessage = e.message();
            prows = -1;
            return true;
        }
        QStringList lines{u->head};
        for (const auto &set : sets) lines << set.first + QStringLiteral("= :") + set.second + u',';
        lines.last().chop(1);
        lines << u->condition;
        if (!now) {   // the row is gone: the update finds nothing, which is told on its own
            prows = runLines(pstatement, lines, pmessage);
            return true;
        }
        QStringList others;
        for (int i = 0; i < sets.size(); ++i)
            if (!sameValue(seen.at(i), now->at(i)))
                others << paramColumn(sets.at(i).second) + QStringLiteral(" (most: ")
                              + (now->at(i).isNull() ? QStringLiteral("üres") : Query::displayText(now->at(i), fields.at(i).dataType))
                              + u')';
        if (!others.isEmpty()) {
            const QString question = QStringLiteral("A tételt valaki más is módosította, mióta beolvasta.") + u'\r'
                                     + QStringLiteral("Az Ön által is módosított mezők: ") + others.join(QStringLiteral(", "))
                                     + u'\r' + QStringLiteral("Felülírja ezeket a saját módosításaival?");
            if (prompter().messageZID(Fordit(question, true), 0, {}) != 0) return false;
            seen = *now;
        }
        QStringList guards;
        for (int i = 0; i < sets.size(); ++i) {
            const QString g = stillHolds(sets.at(i).first, sets.at(i).second, kinds.at(i), server);
            if (!g.isEmpty()) guards << QStringLiteral("AND ") + g;
        }
        Query guarded(nullptr, pstatement.objectName());
        takeStatement(guarded, pstatement, lines + guards);
        for (int i = 0; i < sets.size(); ++i)
            if (guarded.findParam(QStringLiteral("CHK_") + sets.at(i).second))
                guarded.setParamValue(QStringLiteral("CHK_") + sets.at(i).second,
                                      storedAsParam(ColumnType{fields.at(i).dataType, fields.at(i).scale}, seen.at(i)));
        prows = runChanging(guarded, pmessage);
        if (prows != 0) return true;
        // Nothing changed: someone changed the row again after it was read just now; look again.
    }
    return true;
}

} // namespace

QString withDatabaseMessage(const QString &pours, const QString &pdatabase)
{
    return pdatabase.isEmpty() ? pours : pours + u'\r' + QStringLiteral("Az adatbázis üzenete: ") + pdatabase;
}

bool SaveData(Query &pselect, Query &pstatement, const FormValues &pform, FormState pstate)
{
    const bool insert = pstate == FormState::Insert;
    if (!isEditing(pstate)) return false;

    QStringList refusals;
    QStringList changed;   // update: the parameters of the columns the user changed
    const QVector<QueryParam> params = pstatement.params();
    for (const QueryParam &p : params) {
        const bool old = p.name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const int f = fieldOf(pselect, paramColumn(p.name));
        if (f < 0) {
            if (insert) continue;   // told at the start of the insert
            pselect.fieldIndexOrThrow(paramColumn(p.name));
        }
        const ColumnType ct{pselect.fields().at(f).dataType, pselect.fields().at(f).scale};
        const FieldState *state = pform.find(paramColumn(p.name));
        ParamValue v;
        if (insert) {
            v = insertParamValue(paramColumn(p.name), ct, state);
            if (v.status == ParamValue::Keep && p.dataType == FieldType::ftUnknown && ct.kind() != ValueKind::Unknown)
                v = setTo(typedNull(ct.kind()));
        } else if (old) {
            v = setTo(currentValue(pselect, f));
        } else {
            v = updateParamValue(paramColumn(p.name), ct, state, pselect.isNull(f) ? QVariant() : pselect.value(f));
            if (state && userChanged(*state)) changed << p.name;
        }
        if (v.status == ParamValue::Refused) refusals << v.message;
        else if (v.status == ParamValue::Set) pstatement.setParamValue(p.name, v.value);
    }
    if (!refusals.isEmpty()) {
        prompter().showMessage(refusals.join(u'\r'));
        return false;
    }
    QString dbMessage;
    int rows = 0;
    if (insert) {
        rows = runLines(pstatement, insertOfGivenValues(pstatement), dbMessage);
    } else if (!runUpdate(pselect, pstatement, changed, rows, dbMessage)) {
        return false;   // the user kept the other program's values
    }
    if (rows > 0) return true;
    if (insert) {
        prompter().showMessage(withDatabaseMessage(Fordit(QStringLiteral("Nem sikerült az új adat felvitel."), true), dbMessage));
    } else {
        const QString question = withDatabaseMessage(QStringLiteral("Nem sikerült a módosítás."), dbMessage) + u'\r'
                                 + QStringLiteral("Valaki törölte a tételt, vagy átírta a kulcsot vagy egyéb hiba történt.")
                                 + u'\r' + QStringLiteral("Mindenképpen tárolni akarja a módosításait?");
        if (prompter().messageZID(Fordit(question, true), 0, {}) == 0)
            prompter().showMessage(Fordit(QStringLiteral("Javítsa a hibás adatokat!"), true));
    }
    return false;
}

bool DeleteRow(Query &pselect, Query &pdelete)
{
    const QVector<QueryParam> params = pdelete.params();
    for (const QueryParam &p : params)
    {
        const int f = fieldOf(pselect, paramColumn(p.name));
        if (f < 0) pselect.fieldIndexOrThrow(paramColumn(p.name));   // the missing-field error
        pdelete.setParamValue(p.name, currentValue(pselect, f));
    }
    pdelete.execSql();   // a refusal by the database reaches the caller as it is
    return pdelete.rowsAffected() > 0;
}

} // namespace kvarta
