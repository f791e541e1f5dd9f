/*
 * Turns a table's query and its catalogue data into the widgets of an edit form. The path runs
 * from field descriptions to a plain layout description and only then to real controls, so the
 * choice between control rows and columns is settled before a widget exists. What later code must
 * know about a control travels with it, as its object name and its dynamic properties. The grid
 * columns and list rules are taken from the same layout, which keeps form and grid in agreement.
 */
#include "maintenance/scrollboxbuilder.h"

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace kvarta {

// Opens a closed query to get at its field definitions and leaves it open for the caller. The
// order of the result is the query's field order.
QVector<FormField> formFields(Query &pq, const QString &ptable)
{
    if (!pq.active()) pq.open();
    QVector<FormField> out;
    const QStringList computed = ComputedColumns(ptable);
    for (const FieldDef &d : pq.fields()) {
        FormField f;
        f.name = d.name;
        f.typeName = AnyFieldType(d.dataType);
        f.displayWidth = d.displayWidth;
        f.kind = valueKind(d.dataType);
        f.precision = d.precision;
        int length = 0;
        bool notNull = false;
        // The length is not carried on; only the catalogue type and the not-null flag reach the
        // field.
        FieldInfo(ptable, d.name, length, f.catalogueType, notNull);
        f.notNull = notNull;
        f.computed = computed.contains(d.name);
        out << f;
    }
    return out;
}

FormLayout buildFormLayout(const QString &pmodul, Query &pq, const LayoutMetrics &pm, bool pwithGrid)
{
    const ModuleAndTable mt = splitModul(pmodul);
    int keynum = 0;
    QString keys = Kulcs(mt.table, keynum);
    // "A,B" becomes "A,B,", so the last key is followed by a comma like the others. An empty list
    // stays empty.
    if (!keys.isEmpty()) keys += u',';
    const QVector<FormField> fields = formFields(pq, mt.table);
    // A database without a VEZERLO table has no control rows for any module: the column form.
    if (mt.module != QLatin1String("X") && TableExists(QStringLiteral("VEZERLO"))) {
        MaintenanceModule &m = MaintenanceModule::attach(da());
        const ControlTable vezerlo = readVezerlo(*m.q_vezerlo, mt.module);
        if (!vezerlo.rows.isEmpty())
            return layoutControlTableForm(vezerlo, fields, keys, pm, pwithGrid, pq.objectName());
    }
    return layoutColumnForm(fields, pm, pwithGrid);
}

namespace {

// Red sits in the lowest byte: 0x0000FFFF gives red 255, green 255 and blue 0, which is yellow.
QColor fromBgr(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void applyCommon(QWidget *w, const ControlDesc &c)
{
    w->setObjectName(c.name);
    w->setGeometry(c.left, c.top, c.width, c.height);
    w->setEnabled(c.enabled);
    w->setVisible(c.visible);
    if (c.showHint) w->setToolTip(c.hint);
    // The hint also carries data (display format, VALT_MEZO, extra-text expression).
    w->setProperty("hint", c.hint);
    w->setProperty("tag", c.tag);
    if (!c.tabStop) w->setFocusPolicy(Qt::NoFocus);
    // This is a copy; the colour changes below take effect only through setPalette().
    QPalette pal = w->palette();
    switch (c.background) {
    case Background::InfoBk: pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase)); break;
    case Background::Yellow: pal.setColor(QPalette::Base, fromBgr(clYellow)); break;
    case Background::ReadOnly: pal.setColor(QPalette::Base, pal.color(QPalette::Button)); break;
    default: break;
    }
    // A text colour of 0 counts as not set and keeps the palette's own.
    if (c.textColor) pal.setColor(QPalette::Text, fromBgr(c.textColor));
    if (c.highlightText) pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    w->setPalette(pal);
    if (c.bold) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

} // namespace

// Builds on a new content widget and puts it into the scroll area last, so the earlier form stays
// until the new one is complete. The controls are children of content and are deleted with it.
// They sit at the layout's absolute positions with no Qt layout behind them, so content must be
// given its size by hand.
void instantiateLayout(QScrollArea *psb, const FormLayout &playout)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sb_content"));
    // content has no parent yet and would otherwise hand the application's font to its controls;
    // the bold copy and adjustSize() below work with this font.
    content->setFont(psb->font());
    int bottom = 0;
    int right = 0;
    for (const ControlDesc &c : playout.controls) {
        QWidget *w = nullptr;
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::ExtraText: {
            auto *l = new QLabel(c.caption, content);
            // A label does not fill its background by itself; without this the InfoBk colour would
            // not show.
            l->setAutoFillBackground(c.background == Background::InfoBk);
            w = l;
            break;
        }
        case ControlKind::Edit: {
            auto *e = new QLineEdit(content);
            if (c.maxLength > 0) e->setMaxLength(c.maxLength);
            if (c.rightAligned) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!c.passwordChar.isEmpty()) e->setEchoMode(QLineEdit::Password);
            e->setProperty("letterCase", int(c.letterCase));
            e->setProperty("passwordChar", c.passwordChar);
            e->setProperty("validates", c.validates);
            w = e;
            break;
        }
        case ControlKind::Memo: {
            auto *m = new QPlainTextEdit(content);
            m->setVerticalScrollBarPolicy(c.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            m->setHorizontalScrollBarPolicy(c.horizontalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            m->setProperty("tracksChanges", c.tracksChanges);
            w = m;
            break;
        }
        case ControlKind::Button: {
            auto *b = new TParaButton(c.caption, content);
            b->parameter1 = c.parameter1;
            b->parameter2 = c.parameter2;
            b->parameter3 = c.parameter3;
            b->parameter4 = c.parameter4;
            b->parameter5 = c.parameter5;
            b->parameter6 = c.parameter6;
            b->parameter7 = c.parameter7;
            b->action = c.action;
            w = b;
            break;
        }
        }
        applyCommon(w, c);
        w->setProperty("mandatory", c.mandatory);
        if (c.computed) {
            w->setProperty("computed", true);
            if (auto *e = qobject_cast<QLineEdit *>(w)) e->setReadOnly(true);
            if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->setReadOnly(true);
        }
        // Comes after applyCommon(), so that a bold caption is measured in bold.
        if (c.autoSize) w->adjustSize();
        bottom = qMax(bottom, c.top + c.height);
        // Read back from the widget because adjustSize() may have changed its width.
        // QRect::right() is left + width - 1: a control at 100 with width 50 gives 149, hence the
        // 1.
        right = qMax(right, w->geometry().right() + 1);
    }
    // Runs after the loop, when every control exists with its name and properties set.
    hookFormControls(content);
    // Wide enough for every control: the box scrolls instead of cutting fields off.
    content->resize(qMax(psb->viewport()->width(), right + 8), bottom + 8);
    psb->setWidget(content);   // deletes the previous content with every control of the last build
}

int ScrollBox_Epit(QScrollArea *psb, const QString &pmodul, Query &pq, QVector<GridColumn> *pgridColumns,
                   QStringList *psormezo, ListFieldRules *plistRules)
{
    LayoutMetrics m;
    // pointSize() is -1 for a font given in pixels; the layout then counts with 10 points.
    m.fontPoints = psb->font().pointSize() > 0 ? psb->font().pointSize() : 10;
    // The caller must have given the box its real width by now, as the layout is computed from it.
    m.boxWidth = psb->width();
    const FormLayout layout = buildFormLayout(pmodul, pq, m, pgridColumns != nullptr);
    instantiateLayout(psb, layout);
    if (pgridColumns) *pgridColumns = layout.gridColumns;
    if (psormezo) *psormezo = layout.sormezo;
    if (plistRules) *plistRules = listFieldRules(layout);
    return layout.lines;
}

} // namespace kvarta
