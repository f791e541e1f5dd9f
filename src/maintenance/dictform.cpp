/*
 * Connects the look-up rules to the live controls of a form. The controls are first copied into a
 * DictForm by object name, the rules decide on that copy, and their writes and look-ups are then
 * carried out on the controls. Szot runs the whole path for a button: condition, dictionary
 * window, writing the picked row, refilling the extra text. PlusmezoTolt instead refills the extra
 * texts from the browsed row. Controls are matched by name among the direct children of the
 * content widget.
 */
#include "maintenance/dictform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "db/query.h"
#include "maintenance/scrollboxbuilder.h"

namespace kvarta {

namespace {

bool isExtraText(const QString &pname)
{
    return pname.startsWith(QLatin1String("PF1_")) || pname.startsWith(QLatin1String("PF2_"))
           || pname.startsWith(QLatin1String("PF3_"));
}

QWidget *control(QWidget *pcontent, const QString &pname)
{
    // An empty name must not reach findChild, which could then return a control nobody asked for.
    return pname.isEmpty() ? nullptr : pcontent->findChild<QWidget *>(pname, Qt::FindDirectChildrenOnly);
}

void setExtraText(QLabel *plabel, const QString &ptext)
{
    plabel->setText(ptext);
    plabel->adjustSize();
}

} // namespace

// Takes a snapshot: later changes to the controls do not show in it. A control named "E_" that is
// neither a line edit nor a memo is entered with an empty text and as no edit, so the rules know
// that the field exists but do not take it for a text field.
DictForm dictFormOf(QWidget *pcontent)
{
    DictForm form;
    for (QWidget *w : pcontent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString name = w->objectName();
        if (name.isEmpty()) continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            form.insert(name, {e->text(), true, e->isReadOnly()});
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            form.insert(name, {m->toPlainText(), true, m->isReadOnly()});
        else if (auto *l = qobject_cast<QLabel *>(w); l && isExtraText(name))
            form.insert(name, {l->text(), false, true});
        else if (name.startsWith(QLatin1String("E_")))
            form.insert(name, {QString(), false, true});
    }
    return form;
}

SzotWhereResult szotCondition(QWidget *pcontent, const TParaButton &pbutton, Query &pq)
{
    const DictForm form = dictFormOf(pcontent);
    return expandSzotWhere(
        pbutton.parameter5, pbutton.text() == QLatin1String("+"),
        [&form](const QString &field) -> std::optional<QString> {
            // The two empty answers differ: no such control gives nullopt, which clears the whole
            // condition, while a control that is not an edit gives an empty text, which is put
            // into it.
            const auto it = form.constFind(QStringLiteral("E_") + field);
            if (it == form.cend()) return std::nullopt;
            return it->isEdit ? it->text : QString();
        },
        [&pq](const QStringList &lines) { return firstValueAsText(pq, lines); });
}

bool SzotMezoQuerybe(QWidget *pcontent, const TParaButton &pbutton, const TSelectedRow &prow,
                     const QString &pprefix, Query &q_pvezerlo, Query &q_labels)
{
    DictButton b;
    b.caption = pbutton.text();
    b.parameter1 = pbutton.parameter1;
    b.parameter2 = pbutton.parameter2;
    b.parameter3 = pbutton.parameter3;
    b.parameter4 = pbutton.parameter4;
    b.parameter5 = pbutton.parameter5;
    b.parameter6 = pbutton.parameter6;
    // Without a panel name no query runs, and the rules take their single-field path, which does
    // not look at the panel.
    const ControlTable panel = b.parameter6.isEmpty() ? ControlTable{} : readPvezerlo(q_pvezerlo, b.parameter6);
    const PickResult r = szotMezoQuerybe(b, prow, pprefix, dictFormOf(pcontent), panel);

    // The writes come before the look-ups, so the fields already hold the new values if a look-up
    // raises an error. A target that is neither a line edit nor a memo is passed over.
    for (const PickResult::Write &w : r.writes) {
        QWidget *c = control(pcontent, w.control);
        if (auto *e = qobject_cast<QLineEdit *>(c))
            e->setText(w.text);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
            m->setPlainText(w.text);
    }
    for (const PickResult::Info &i : r.infos) {
        const QString info = infoText(q_labels, i.statement);
        if (auto *l = qobject_cast<QLabel *>(control(pcontent, i.control))) setExtraText(l, info);
    }
    return r.specValid;
}

void PlusMezoIr(QWidget *pcontent, const TParaButton &pbutton, Query &q_labels)
{
    auto *label = qobject_cast<QLabel *>(control(pcontent, QStringLiteral("PF1_") + pbutton.parameter1));
    auto *edit = qobject_cast<QLineEdit *>(control(pcontent, QStringLiteral("E_") + pbutton.parameter1));
    if (!label || !edit) return;
    const std::optional<PlusField1> e = parsePlusField1(label->property("hint").toString());
    if (!e) return;
    // Emptied first, so that the old text does not stay beside a new value when the look-up fails.
    setExtraText(label, QString());
    setExtraText(label, plusField1Text(q_labels, *e, edit->text()));
}

void PlusmezoTolt(QWidget *pcontent, Query &pbrowsed, bool pnewestFirst, Query &q_labels,
                  const std::function<void(TParaButton &)> &pspecValid)
{
    // With no current row the refill returns an empty text before it asks for a column, so
    // pbrowsed is not read then.
    const bool atEnd = !pbrowsed.active() || pbrowsed.eof() || pbrowsed.recNo() < 0;
    for (QWidget *w : pcontent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (auto *b = qobject_cast<TParaButton *>(w)) {
            if (pspecValid) pspecValid(*b);
            continue;
        }
        auto *l = qobject_cast<QLabel *>(w);
        if (!l || !isExtraText(l->objectName())) continue;
        setExtraText(l, QString());
        setExtraText(l, refillExtraText(q_labels, l->property("hint").toString(), l->property("tag").toInt(),
                                        pnewestFirst, atEnd,
                                        [&pbrowsed](const QString &c) { return pbrowsed.value(c); }));
    }
}

void Szot(QWidget *pcontent, const TParaButton &pbutton, bool pbrowsing, const TorzskezelFn &ptorzskezel,
          Query &q_sql, Query &q_pvezerlo, Query &q_labels, const std::function<void(const TParaButton &)> &pspecValid)
{
    const bool plus = pbutton.text() == QLatin1String("+");
    // Built before the window opens, from the texts the form shows at that moment.
    const SzotWhereResult cond = szotCondition(pcontent, pbutton, q_sql);
    auto *edit = qobject_cast<QLineEdit *>(control(pcontent, QStringLiteral("E_") + pbutton.parameter1));

    TorzskezelArgs a;
    a.ptable = pbutton.parameter2.toUpper();
    a.pwhere = cond.condition;
    a.plocate = edit ? edit->text() : QString();
    a.pdesc = plus;
    a.pszotar = !plus;
    // Only the "+" button passes on the "#" field and its text as defaults.
    if (plus) {
        a.pdefault = cond.defaultValue;
        a.pdefaultmezo = cond.defaultField;
    }
    TSelectedRow row;
    if (ptorzskezel(a, row)) {
        // The order of the tests matters: while browsing, the row is not written at all, and
        // pspecValid runs only when the write asks for it.
        if (!pbrowsing && SzotMezoQuerybe(pcontent, pbutton, row, QStringLiteral("E_"), q_pvezerlo, q_labels)
            && pspecValid)
            pspecValid(pbutton);
        // Must follow the write, because it reads the field's text from the control. It also runs
        // while browsing, with the text left as it was.
        PlusMezoIr(pcontent, pbutton, q_labels);
    }
    if (edit && edit->isEnabled() && edit->isVisible()) edit->setFocus();
}

} // namespace kvarta
