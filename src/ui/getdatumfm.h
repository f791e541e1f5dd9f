#pragma once
// The date picker: a month calendar with week numbers and the buttons that choose the day, clear
// the field, leave it as it was, or move the calendar a year back or forward. A double click on
// a day is the same as OK.
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace kvarta {

class TgetdatumFm : public QDialog {
    Q_OBJECT
public:
    explicit TgetdatumFm(QWidget *parent = nullptr);

    // 1 after OK, -1 after "Töröl", 0 after "Vissza" (and on show).
    int walasztott = 0;

    QCalendarWidget *MonthCalendar1 = nullptr;
    QPushButton *b_vissza = nullptr;
    QPushButton *b_ok = nullptr;
    QPushButton *b_elozo = nullptr;      // "<<"
    QPushButton *b_kovetkezo = nullptr;  // ">>"
    QPushButton *b_torol = nullptr;

    // Shows the dialog modally with the calendar at pstart; which button closed it and the day
    // the calendar showed then.
    int pick(const QDate &pstart);

public slots:
    void b_visszaClick();
    void b_okClick();
    void b_torolClick();
    void b_elozoClick();
    void b_kovetkezoClick();

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace kvarta
