/*
 * Carries values between a query row and the widgets of a generated form, and sets what the user
 * may change. Filling an edit also stores the shown text in its "shownText" property, and filling
 * a memo sets its "tag" property to 0; reading the form later returns these marks with the current
 * texts, so a changed field can be told from an untouched one. The marks live on the widgets, so
 * the form has to be filled or emptied before the reading that relies on them.
 */
#include "maintenance/formbinding.h"

#include "db/query.h"
#include "maintenance/displayformat.h"
#include "maintenance/recordbinding.h"
#include "maintenance/scrollboxbuilder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace kvarta {

QWidget *formContent(QWidget *pform)
{
    // The result is null for a null form or a scroll area that holds no widget; the functions
    // below test for it.
    if (auto *sa = qobject_cast<QScrollArea *>(pform)) return sa->widget();
    return pform;
}

QWidget *findFormControl(QWidget *pcontent, const QString &pname)
{
    if (!pcontent || pname.isEmpty()) return nullptr;
    // Only direct children are searched. An exact name wins over one that differs in letter case,
    // whatever their order.
    for (QObject *o : pcontent->children())
        if (o->isWidgetType() && o->objectName() == pname) return static_cast<QWidget *>(o);
    for (QObject *o : pcontent->children())
        if (o->isWidgetType() && o->objectName().compare(pname, Qt::CaseInsensitive) == 0) return static_cast<QWidget *>(o);
    return nullptr;
}

void PutDataToEdit(Query &pq, QWidget *pform, const QString &pprefix)
{
    QWidget *content = formContent(pform);
    if (!content) return;
    for (int i = 0; i < pq.fieldCount(); ++i) {
        const FieldDef &d = pq.fields().at(i);
        QWidget *w = findFormControl(content, pprefix + d.name);
        if (!w) continue;
        const QVariant value = pq.isNull(i) ? QVariant() : pq.value(i);
        const ValueKind kind = valueKind(d.dataType);
        if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setPlainText(value.toString());
            // Has to follow setPlainText: that raises textChanged, which in a hooked form makes
            // MemoTag set the tag to 1.
            m->setProperty("tag", 0);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            QString mask = e->property("hint").toString();
            if (mask == QLatin1String("<rejt>")) mask.clear();   // the hidden-field mark is no format
            const QString text = fieldDisplayText(kind, value, mask, e->maxLength(), d.scale);
            e->setText(text);
            e->setProperty("shownText", text);
        }
    }
}

void PutEmptyToEdit(QWidget *pform)
{
    QWidget *content = formContent(pform);
    if (!content) return;
    for (QObject *o : content->children()) {
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            e->clear();
            e->setProperty("shownText", QString());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(o)) {
            m->clear();
        } else if (auto *l = qobject_cast<QLabel *>(o)) {
            if (l->objectName().startsWith(QLatin1String("PF"), Qt::CaseInsensitive)) l->clear();
        }
    }
}

void ToggleReadOnly(FormState pstate, QWidget *pform)
{
    QWidget *content = formContent(pform);
    if (!content) return;
    // Starting as true outside Insert keeps the focus where it is; in Insert the first suitable
    // edit in child order takes it.
    bool focused = pstate != FormState::Insert;
    for (QObject *o : content->children()) {
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            const bool computed = e->property("computed").toBool();
            e->setReadOnly(editReadOnly(pstate) || computed);
            if (!focused && !computed && e->isEnabled() && !e->isHidden() && e->focusPolicy() != Qt::NoFocus) {
                e->setFocus(Qt::OtherFocusReason);
                focused = true;
            }
        } else if (auto *b = qobject_cast<TParaButton *>(o)) {
            b->setEnabled(paraButtonEnabled(b->text(), b->parameter3, pstate));
        } else if (auto *p = qobject_cast<QPushButton *>(o)) {
            p->setEnabled(plainButtonEnabled(pstate));
        }
    }
}

QString E_Text(const QObject *pcontrol)
{
    if (auto *e = qobject_cast<const QLineEdit *>(pcontrol)) return e->text();
    return QString();
}

FormValues readFormValues(QWidget *pform)
{
    FormValues f;
    QWidget *content = formContent(pform);
    if (!content) return f;
    for (QObject *o : content->children()) {
        const QString name = o->objectName();
        if (!name.startsWith(QLatin1String("E_"), Qt::CaseInsensitive)) continue;
        FieldState s;
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            s.text = e->text();
            s.shownText = e->property("shownText").toString();
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(o)) {
            s.isMemo = true;
            s.text = m->toPlainText();
            // Memos have no stored shown text; the tag set by MemoTag is the sign of a change.
            s.memoChanged = m->property("tag").toInt() == 1;
        } else {
            continue;
        }
        s.mandatory = o->property("mandatory").toBool();
        // The key is the name without its "E_", so "E_KOD" is stored under "KOD".
        f.set(name.mid(2), s);
    }
    return f;
}

} // namespace kvarta
