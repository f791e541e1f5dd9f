/*
 * Lets the user pick a day in a modal calendar. pick sets the start day, runs the dialog and
 * returns walasztott, which the closing buttons set before they close it. The chosen day is not
 * returned: the caller reads it from MonthCalendar1. The year buttons move the selection and leave
 * the dialog open.
 */
#include "ui/getdatumfm.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvarta {

namespace {
QPushButton *button(const QString &caption, const QString &hint, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TgetdatumFm::TgetdatumFm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("getdatumFm"));
    setWindowTitle(QStringLiteral("Dátum kiválasztása"));
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MonthCalendar1->setGridVisible(true);

    b_vissza = button(QStringLiteral("&Vissza (nem választ ki)"), QStringLiteral("Marad a régi dátum"),
                      QStringLiteral("b_vissza"), this);
    b_ok = button(QStringLiteral("&OK (kiválaszt)"), QStringLiteral("Kiválasztjuk a dátumot"), QStringLiteral("b_ok"), this);
    b_elozo = button(QStringLiteral("<<"), QStringLiteral("Előző év"), QStringLiteral("b_elozo"), this);
    b_kovetkezo = button(QStringLiteral(">>"), QStringLiteral("Következő év"), QStringLiteral("b_kovetkezo"), this);
    b_torol = button(QStringLiteral("Töröl"), QString(), QStringLiteral("b_torol"), this);

    auto *years = new QHBoxLayout;
    years->addWidget(b_elozo);
    years->addStretch();
    years->addWidget(b_kovetkezo);
    auto *choice = new QHBoxLayout;
    choice->addWidget(b_ok);
    choice->addWidget(b_torol);
    choice->addWidget(b_vissza);
    auto *all = new QVBoxLayout(this);
    all->addLayout(years);
    all->addWidget(MonthCalendar1);
    all->addLayout(choice);

    connect(b_vissza, &QPushButton::clicked, this, &TgetdatumFm::b_visszaClick);
    connect(b_ok, &QPushButton::clicked, this, &TgetdatumFm::b_okClick);
    connect(b_torol, &QPushButton::clicked, this, &TgetdatumFm::b_torolClick);
    connect(b_elozo, &QPushButton::clicked, this, &TgetdatumFm::b_elozoClick);
    connect(b_kovetkezo, &QPushButton::clicked, this, &TgetdatumFm::b_kovetkezoClick);
    // A double click (or Enter) on a day chooses it.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &TgetdatumFm::b_okClick);
}

void TgetdatumFm::showEvent(QShowEvent *e)
{
    // Reset on every show, so that closing with Escape or the title bar after an earlier OK gives
    // 0 and not the old 1.
    walasztott = 0;
    QDialog::showEvent(e);
}

int TgetdatumFm::pick(const QDate &pstart)
{
    MonthCalendar1->setSelectedDate(pstart);
    MonthCalendar1->setCurrentPage(pstart.year(), pstart.month());
    // Showing the dialog runs showEvent first, so the value returned below belongs to this run.
    exec();
    return walasztott;
}

void TgetdatumFm::b_visszaClick()
{
    walasztott = 0;
    close();
}

void TgetdatumFm::b_okClick()
{
    // Set before close(), which ends exec() with the same result code for every button; only
    // walasztott tells them apart.
    walasztott = 1;
    close();
}

void TgetdatumFm::b_torolClick()
{
    // A value of its own, so that the caller can tell clearing the field from leaving it alone
    // (0).
    walasztott = -1;
    close();
}

void TgetdatumFm::b_elozoClick()
{
    // addMonths keeps the day where it exists and otherwise takes the month's last one: 2024-02-29
    // goes to 2023-02-28, and a step forward from there gives 2024-02-28.
    const QDate d = MonthCalendar1->selectedDate().addMonths(-12);
    MonthCalendar1->setSelectedDate(d);
    MonthCalendar1->setCurrentPage(d.year(), d.month());
}

void TgetdatumFm::b_kovetkezoClick()
{
    // The same rule forward: 2024-02-29 becomes 2025-02-28.
    const QDate d = MonthCalendar1->selectedDate().addMonths(12);
    MonthCalendar1->setSelectedDate(d);
    MonthCalendar1->setCurrentPage(d.year(), d.month());
}

} // namespace kvarta
