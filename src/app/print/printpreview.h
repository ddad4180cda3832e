#pragma once
// The print preview window: the pages of a print job, page by page, with
// zoom by mouse, the page range (all text or the selection), the printer
// dialog and the print settings.

#include <QDialog>

#include <functional>

class QAction;
class QPrinter;
class QPrintPreviewWidget;
class TEditorPrint;

class Tdlg_printpreview : public QDialog
{
    Q_OBJECT
public:
    Tdlg_printpreview(TEditorPrint &print, QWidget *parent = nullptr);

    // What the owner does: give the job the chosen range's text, apply the
    // print settings again after "Settings...", run the printer dialog
    // (true on OK).
    std::function<void(bool selectedOnly)> rangeChosen;
    std::function<void()> settings;
    std::function<bool(QPrinter &printer)> printerSetup;

    // "Page Range: All" or "Page Range: Selected", checked and run.
    void SetPageRange(bool selectedOnly);
    bool SelectedRange() const;
    // Paints the pages again.
    void Refresh();

    void PrintClicked();
    void SettingsClicked();
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    int CurrentPage() const;
    int PageCount() const;

    // Zoom by the mouse: in from the whole page gives 100 %, else twice the
    // zoom up to 400 %; out gives half (fraction dropped), at least 25 %.
    void ZoomIn();
    void ZoomOut();
    int ZoomPercent() const;
    bool ShowsWholePage() const;
    static int ZoomedIn(int percent, bool wholePage);
    static int ZoomedOut(int percent);

    QPrintPreviewWidget *Preview() const { return SynEditPrintPreview1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetZoom(int percent);

    TEditorPrint &m_print;
    QPrintPreviewWidget *SynEditPrintPreview1;
    QAction *rb_print_range_all;
    QAction *rb_print_range_selected;
};
