/*
 * A modal dialog around a QPrintPreviewWidget that paints its pages by calling TEditorPrint::Print
 * on the preview's printer each time it refreshes. The owner supplies three callbacks: rangeChosen
 * gives the job the text of the chosen range, settings applies the preferences again, and
 * printerSetup runs the printer dialog. Each action that may change the job ends in Refresh, so
 * the pages are painted again. Page moves stay within 1 and the page count, and mouse presses on
 * the page view zoom in or out.
 */
#include "app/print/printpreview.h"

#include "app/print/editorprint.h"

#include <QActionGroup>
#include <QEvent>
#include <QGraphicsView>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Tdlg_printpreview::Tdlg_printpreview(TEditorPrint &print, QWidget *parent)
    : QDialog(parent), m_print(print), SynEditPrintPreview1(new QPrintPreviewWidget(&print, this))
{
    setObjectName(QStringLiteral("dlg_printpreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SynEditPrintPreview1->setObjectName(QStringLiteral("SynEditPrintPreview1"));
    // Sent on every updatePreview; the printer given is the preview's, which Print paints on.
    connect(SynEditPrintPreview1, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { m_print.Print(*printer); });

    auto *toolbar = new QToolBar(QStringLiteral("Print"), this);
    toolbar->setObjectName(QStringLiteral("Print"));
    toolbar->addAction(QStringLiteral("Print..."), this, &Tdlg_printpreview::PrintClicked);
    toolbar->addAction(QStringLiteral("Settings..."), this, &Tdlg_printpreview::SettingsClicked);
    toolbar->addSeparator();
    toolbar->addAction(QStringLiteral("First Page"), this, &Tdlg_printpreview::FirstPage);
    toolbar->addAction(QStringLiteral("Previous Page"), this, &Tdlg_printpreview::PreviousPage);
    toolbar->addAction(QStringLiteral("Next Page"), this, &Tdlg_printpreview::NextPage);
    toolbar->addAction(QStringLiteral("Last Page"), this, &Tdlg_printpreview::LastPage);
    toolbar->addSeparator();
    // The group makes the two range actions exclusive.
    auto *range = new QActionGroup(this);
    rb_print_range_all = toolbar->addAction(QStringLiteral("Page Range: All"));
    rb_print_range_selected = toolbar->addAction(QStringLiteral("Page Range: Selected"));
    for (QAction *action : {rb_print_range_all, rb_print_range_selected}) {
        action->setCheckable(true);
        range->addAction(action);
    }
    rb_print_range_all->setObjectName(QStringLiteral("rb_print_range_all"));
    rb_print_range_selected->setObjectName(QStringLiteral("rb_print_range_selected"));
    // All is checked by default; the owner picks the selected range through SetPageRange after
    // construction.
    rb_print_range_all->setChecked(true);
    // Connected to triggered, not toggled, so the setChecked in SetPageRange does not run
    // SetPageRange again.
    connect(rb_print_range_all, &QAction::triggered, this, [this] { SetPageRange(false); });
    connect(rb_print_range_selected, &QAction::triggered, this, [this] { SetPageRange(true); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(SynEditPrintPreview1, 1);

    // The window's keys come before those of the page view, which would scroll.
    const std::pair<int, void (Tdlg_printpreview::*)()> keys[] = {
        {Qt::Key_Left, &Tdlg_printpreview::PreviousPage}, {Qt::Key_Down, &Tdlg_printpreview::PreviousPage},
        {Qt::Key_Right, &Tdlg_printpreview::NextPage},    {Qt::Key_Up, &Tdlg_printpreview::NextPage},
        {Qt::Key_Escape, &Tdlg_printpreview::reject},
    };
    // Each key gets a shortcut on the whole window; Up goes to the next page and Down to the
    // previous one.
    for (const auto &[key, slot] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
    // The preview's inner QGraphicsView is found by type and its viewport gets the filter, since
    // that is where the clicks arrive; if none is found, mouse zoom is absent.
    if (auto *view = SynEditPrintPreview1->findChild<QGraphicsView *>())
        view->viewport()->installEventFilter(this);
    // Starts on the whole page, so the first zoom in goes to 100 %.
    SynEditPrintPreview1->fitInView();
    resize(900, 700);
    setWindowState(Qt::WindowMaximized);
}

void Tdlg_printpreview::SetPageRange(bool selectedOnly)
{
    (selectedOnly ? rb_print_range_selected : rb_print_range_all)->setChecked(true);
    // With no callback only the check mark and the pages change.
    if (rangeChosen)
        rangeChosen(selectedOnly);
    Refresh();
}

bool Tdlg_printpreview::SelectedRange() const
{
    return rb_print_range_selected->isChecked();
}

void Tdlg_printpreview::Refresh()
{
    SynEditPrintPreview1->updatePreview();
}

void Tdlg_printpreview::PrintClicked()
{
    // Prints only when a printerSetup is set and returns true; the job itself is the target, with
    // the page range the dialog set.
    if (printerSetup && printerSetup(m_print)) {
        m_print.Print(m_print);
        // Painted again since the printer dialog may have changed the job's printer settings.
        Refresh();
    }
}

void Tdlg_printpreview::SettingsClicked()
{
    if (settings)
        settings();
    // Refreshes even when no settings callback is set.
    Refresh();
}

void Tdlg_printpreview::FirstPage()
{
    SynEditPrintPreview1->setCurrentPage(1);
}

void Tdlg_printpreview::PreviousPage()
{
    // Kept at least 1: on page 1 it stays on page 1.
    SynEditPrintPreview1->setCurrentPage(std::max(1, CurrentPage() - 1));
}

void Tdlg_printpreview::NextPage()
{
    // Kept at most the page count: on page 5 of 5, min(5, 6) stays on 5.
    SynEditPrintPreview1->setCurrentPage(std::min(PageCount(), CurrentPage() + 1));
}

void Tdlg_printpreview::LastPage()
{
    SynEditPrintPreview1->setCurrentPage(PageCount());
}

int Tdlg_printpreview::CurrentPage() const
{
    return SynEditPrintPreview1->currentPage();
}

int Tdlg_printpreview::PageCount() const
{
    return SynEditPrintPreview1->pageCount();
}

int Tdlg_printpreview::ZoomedIn(int percent, bool wholePage)
{
    // For example 75 gives 150, and 250 gives 400 because of the cap.
    return wholePage ? 100 : std::min(400, percent * 2);
}

int Tdlg_printpreview::ZoomedOut(int percent)
{
    // Integer division drops the fraction: 75 gives 37, and 40 gives 20, raised to 25.
    return std::max(25, percent / 2);
}

int Tdlg_printpreview::ZoomPercent() const
{
    // Rounded to the nearest percent, so a factor of 0.666 reads 67.
    return int(std::lround(SynEditPrintPreview1->zoomFactor() * 100));
}

bool Tdlg_printpreview::ShowsWholePage() const
{
    // Only FitInView counts as the whole page; FitToWidth does not.
    return SynEditPrintPreview1->zoomMode() == QPrintPreviewWidget::FitInView;
}

void Tdlg_printpreview::SetZoom(int percent)
{
    // Leaves any fit mode, so the page shows at the given factor; 100 gives a factor of 1.0.
    SynEditPrintPreview1->setZoomMode(QPrintPreviewWidget::CustomZoom);
    SynEditPrintPreview1->setZoomFactor(percent / 100.0);
}

void Tdlg_printpreview::ZoomIn()
{
    SetZoom(ZoomedIn(ZoomPercent(), ShowsWholePage()));
}

void Tdlg_printpreview::ZoomOut()
{
    SetZoom(ZoomedOut(ZoomPercent()));
}

bool Tdlg_printpreview::eventFilter(QObject *watched, QEvent *event)
{
    // Any button press on the page view zooms, the left button in and any other out, and returns
    // true, so the view does not act on it as well.
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ZoomIn();
        else
            ZoomOut();
        return true;
    }
    // Every other event goes on as usual.
    return QDialog::eventFilter(watched, event);
}
