#pragma once
// The list report window: its only entry FrSzotarhiv shows the paged list of an open query in a
// modal print preview, from which the user prints it or saves it as a PDF file.
#include <QObject>
#include <QString>
#include <memory>

#include "export/listreport.h"

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace kvarta {

class Query;

class Tfrszotarfm : public QObject {
    Q_OBJECT
public:
    // parent: the window the preview belongs to.
    explicit Tfrszotarfm(QWidget *parent = nullptr);
    ~Tfrszotarfm() override;

    // Lists pq (open) with the title pcim in a modal print preview; returns the preview's result.
    int FrSzotarhiv(Query &pq, const QString &pcim);

    // The steps of FrSzotarhiv, for callers that show the preview themselves: point the report at
    // pq and pcim (and the rules of a maintained table's columns), then build the preview (A4,
    // orientation of the layout) with its "PDF" command.
    void setSource(Query &pq, const QString &pcim, const ListFieldRules &prules = {});
    std::unique_ptr<QPrintPreviewDialog> makePreview();

    // The data set listed (ds_akarmi) and the report's title.
    Query *ds_akarmi = nullptr;
    QString title;
    ListFieldRules rules;

public slots:
    // Paints the report onto the preview's or the print dialog's printer.
    void RLR_szotarPaint(QPrinter *printer);
    // Asks for a file name and writes the report there as PDF ("." + "pdf" added when missing).
    void savePdfClick();

private:
    QWidget *m_parent = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace kvarta
