/*
 * Shows a query as a paged list in a print preview and exports it as PDF. setSource() stores what
 * to list; makePreview() prepares the printer and connects the dialog's paint request and the
 * "PDF" command to the slots here. Each slot builds a fresh ListReport from the stored fields.
 * This object owns the printer, so it must outlive the dialog.
 */
#include "widgets/frszotarfm.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinter>
#include <QToolBar>

#include "db/query.h"
#include "export/listreport.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

Tfrszotarfm::Tfrszotarfm(QWidget *parent) : QObject(parent), m_parent(parent)
{
    setObjectName(QStringLiteral("frszotarfm"));
}

Tfrszotarfm::~Tfrszotarfm() = default;

void Tfrszotarfm::setSource(Query &pq, const QString &pcim, const ListFieldRules &prules)
{
    // Only the address is kept: pq must stay alive for as long as a painting or a PDF export can
    // still happen.
    ds_akarmi = &pq;
    title = pcim;
    rules = prules;
}

std::unique_ptr<QPrintPreviewDialog> Tfrszotarfm::makePreview()
{
    if (!ds_akarmi) throw ProgramError(QStringLiteral("frszotarfm: no data set to list"));
    // Destroys the printer of an earlier call. The dialog holds a plain pointer to it, so an
    // earlier preview must be gone by now.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(title);
    ListReport(*ds_akarmi, title, rules).setUpPage(*m_printer);

    auto preview = std::make_unique<QPrintPreviewDialog>(m_printer.get(), m_parent);
    preview->setObjectName(QStringLiteral("RLR_szotar"));
    preview->setWindowTitle(title);
    // Readable from the start: most of the screen (maximized where a window manager does it),
    // the page as wide as the view.
    if (const QScreen *screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen())
        preview->resize(screen->availableGeometry().size() * 9 / 10);
    preview->setWindowState(Qt::WindowMaximized);
    // The view and the tool bar are inner children of Qt's dialog, found by type. If one is not
    // found, the preview still opens, without the fitted width or the "PDF" command.
    if (auto *view = preview->findChild<QPrintPreviewWidget *>()) view->fitToWidth();
    connect(preview.get(), &QPrintPreviewDialog::paintRequested, this, &Tfrszotarfm::RLR_szotarPaint);
    if (QToolBar *bar = preview->findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("PDF"));
        pdf->setObjectName(QStringLiteral("a_savepdf"));
        pdf->setToolTip(QStringLiteral("Mentés PDF fájlba"));
        connect(pdf, &QAction::triggered, this, &Tfrszotarfm::savePdfClick);
    }
    return preview;
}

int Tfrszotarfm::FrSzotarhiv(Query &pq, const QString &pcim)
{
    // Leaving out the rules resets them to the default, so those of an earlier setSource() do not
    // carry over.
    setSource(pq, pcim);
    std::unique_ptr<QPrintPreviewDialog> preview = makePreview();
    return preview->exec();
}

void Tfrszotarfm::RLR_szotarPaint(QPrinter *printer)
{
    // The slots are public and may run before setSource(); they then do nothing, whereas
    // makePreview() throws.
    if (!ds_akarmi) return;
    // The layout is recomputed for every painting: the query may have been reopened.
    ListReport report(*ds_akarmi, title, rules);
    report.render(*printer);
}

void Tfrszotarfm::savePdfClick()
{
    if (!ds_akarmi) return;
    FileDialogRequest r;
    r.title = QStringLiteral("Mentés PDF fájlba");
    r.filter = QStringLiteral("PDF (*.pdf)");
    r.defaultSuffix = QStringLiteral("pdf");
    QString name = prompter().saveFileName(r);
    if (name.isEmpty()) return;
    // "lista" becomes "lista.pdf", while a name that already has a suffix, such as "lista.txt", is
    // kept.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
    ListReport(*ds_akarmi, title, rules).writePdf(name);
}

} // namespace kvarta
