#include "maintenance/recordbinding.h"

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
    switch (pkind) {
    case ValueKind::Text: case ValueKind::Memo: case ValueKind::Blob: return QString(QLatin1String(""));
    case ValueKind::Integer: case ValueKind::Float: case ValueKind::Decimal: return 0;
    case ValueKind::Boolean: return false;
    case ValueKind::Date: case ValueKind::Time: case ValueKind::Timestamp: return typedNull(pkind);
    case ValueKind::Unknown: break;
    }
    return QVariant();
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
        if (t.isEmpty()) return setTo(qlonglong(0));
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
        if (t.isEmpty()) return setTo(0.0);
        const QString n = normalisedNumber(t);
        bool ok = !n.isEmpty();
        const double v = ok ? QLocale::c().toDouble(n, &ok) : 0;
        if (!ok) return refused(badNumber(pcolumn, ptext));
        return setTo(v);
    }
    case ValueKind::Decimal: {
        if (t.isEmpty()) return setTo(QStringLiteral("0"));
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
        return setTo(ptext);
    }
}

ParamValue insertParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate)
{
    if (!pstate) return {};
    const ValueKind k = pt.kind();
    if (pstate->isMemo) return (k == ValueKind::Memo || k == ValueKind::Text) ? setTo(pstate->text) : ParamValue{};
    if (!canReadBack(k)) return {};
    return valueFromText(pcolumn, pt, pstate->text);
}

ParamValue updateParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate,
                            const QVariant &pstored)
{
    if (!pstate) return setTo(storedAsParam(pt, pstored));
    if (pstate->isMemo) return pstate->memoChanged ? setTo(pstate->text) : setTo(storedAsParam(pt, pstored));
    if (pstate->text == pstate->shownText) return setTo(storedAsParam(pt, pstored));
    if (!canReadBack(pt.kind())) return setTo(pstate->text);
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

bool editReadOnly(const QString &pstate) { return pstate == QLatin1String("browse"); }

bool paraButtonEnabled(const QString &pcaption, int pkeynum, const QString &pstate)
{
    static const QStringList always = {QStringLiteral("+"), QStringLiteral("Text"), QStringLiteral("Karton"),
                                       QStringLiteral("Kép")};
    if (always.contains(pcaption)) return true;
    // "edit" is a state the master-data window never enters: such a button stays disabled.
    if (pkeynum == 1) return pstate == QLatin1String("edit");
    return pstate != QLatin1String("browse");
}

bool plainButtonEnabled(const QString &pstate) { return pstate != QLatin1String("browse"); }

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

bool runChanging(Query &pstatement)
{
    try {
        pstatement.execSql();
    } catch (const Error &) {
        return false;
    }
    return pstatement.rowsAffected() > 0;
}

} // namespace

bool SaveData(Query &pselect, Query &pstatement, const FormValues &pform, const QString &pstate)
{
    const bool insert = pstate == QLatin1String("insert");
    if (!insert && pstate != QLatin1String("update")) return false;

    QStringList refusals;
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
                v = setTo(state ? insertDefault(ct.kind()) : typedNull(ct.kind()));
        } else if (old) {
            v = setTo(currentValue(pselect, f));
        } else {
            v = updateParamValue(paramColumn(p.name), ct, state, pselect.isNull(f) ? QVariant() : pselect.value(f));
        }
        if (v.status == ParamValue::Refused) refusals << v.message;
        else if (v.status == ParamValue::Set) pstatement.setParamValue(p.name, v.value);
    }
    if (!refusals.isEmpty()) {
        prompter().showMessage(refusals.join(u'\r'));
        return false;
    }
    if (runChanging(pstatement)) return true;
    if (insert) {
        prompter().showMessage(Fordit(QStringLiteral("Nem sikerült az új adat felvitel."), true));
    } else {
        const QString question = QStringLiteral("Nem sikerült a módosítás.") + u'\r'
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
