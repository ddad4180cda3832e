// "PHP Code Beautifier", its progress window and the beautify commands on
// document editors.

#include "codeintel/ui/beautifycommands.h"
#include "codeintel/ui/cfprogress.h"
#include "codeintel/ui/dlgcb.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// A Qt application has to exist before any widget is built; the static creates it at program
// start.
const auto *const kApp = kxtest::AddQtApplication();

// qobject_cast gives null when the named control is not of that widget type.
QCheckBox *Check(const Tdlg_cb &dialog, const char *name) { return qobject_cast<QCheckBox *>(dialog.Control(name)); }
QSpinBox *Spin(const Tdlg_cb &dialog, const char *name) { return qobject_cast<QSpinBox *>(dialog.Control(name)); }

TEST(BeautifierDialog, ShowsEverySettingAndHandsItBack)
{
    Tdlg_cb dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "PHP Code Beautifier");
    EXPECT_TRUE(dialog.CurrentFileButton()->isDefault());
    EXPECT_EQ(dialog.AllFilesButton()->text().toStdString(), "All Files");
    EXPECT_EQ(dialog.CloseButton()->text().toStdString(), "Close");
    EXPECT_EQ(dialog.DefaultButton()->text().toStdString(), "Default...");
    // Every setting needs a control whose object name is its control name: number settings are
    // spin boxes with the setting's bounds, the rest check boxes captioned with the setting's
    // caption.
    for (const TCodeBeautifierSetting &s : TCodeBeautifierData::Settings()) {
        SCOPED_TRACE(s.Control);
        QWidget *control = dialog.Control(s.Control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName().toStdString(), s.Control);
        if (s.Type == TCodeBeautifierSetting::Number) {
            EXPECT_EQ(Spin(dialog, s.Control)->minimum(), s.Minimum);
            EXPECT_EQ(Spin(dialog, s.Control)->maximum(), s.Maximum);
        } else {
            EXPECT_EQ(Check(dialog, s.Control)->text().toStdString(), s.Caption);
        }
    }

    TCodeBeautifierData data;
    data.Options.IndentAsTabs = true;
    data.Options.MaxEmpytLines = 5;
    data.Options.OneTrueBrace = false;
    data.Options.SpaceAroundColon = true;
    // After SetData, Data reads the controls back and must equal what was set, so every field
    // makes the round trip through its control.
    dialog.SetData(data);
    EXPECT_TRUE(Check(dialog, "cb_chk_IndentAsTabs")->isChecked());
    EXPECT_EQ(Spin(dialog, "cb_ud_MaxEmpytLines")->value(), 5);
    EXPECT_EQ(dialog.Data(), data);
}

TEST(BeautifierDialog, DefaultAsksFirst)
{
    Tdlg_cb dialog;
    TCodeBeautifierData changed;
    changed.Options.IndentLen = 8;
    changed.Options.LowerCaseKeywords = false;
    dialog.SetData(changed);
    QString asked;
    bool answer = false;
    // Ask stands in for the confirmation prompt: it records the question and returns answer. With
    // false the reset is refused and the changed data stays; with true the data returns to its
    // defaults.
    dialog.Ask = [&](QWidget *, const QString &question) {
        asked = question;
        return answer;
    };
    dialog.DefaultButton()->click();
    EXPECT_EQ(asked.toStdString(),
              "You are about to reset the settings in the PHP Code Beautifier, do you wish to continue?");
    EXPECT_EQ(dialog.Data(), changed);
    answer = true;
    dialog.DefaultButton()->click();
    EXPECT_EQ(dialog.Data(), TCodeBeautifierData{});
}

// However the dialog closes, the settings and the beautifier take its values;
// only its two beautify buttons lead on to a command.
TEST(BeautifierDialog, ConfigureKeepsTheSettingsAndSaysWhatToRun)
{
    // Each case pairs a button getter, as a pointer to member function, with the command expected
    // after that button is clicked.
    struct Case {
        const char *name;
        QPushButton *(Tdlg_cb::*button)() const;
        TBeautifyNext next;
    };
    const Case cases[] = {
        {"close", &Tdlg_cb::CloseButton, TBeautifyNext::Nothing},
        {"current", &Tdlg_cb::CurrentFileButton, TBeautifyNext::CurrentFile},
        {"all", &Tdlg_cb::AllFilesButton, TBeautifyNext::AllFiles},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCodeBeautifierData settings;
        TWebLexCodeFormat formatter;
        // ConfigureBeautifier runs the dialog through this callback: the callback sets the indent,
        // clicks the case's button and returns result() as the dialog's outcome. For every button,
        // the settings and the formatter end up with an indent of 2.
        const TBeautifyNext next = ConfigureBeautifier(nullptr, settings, formatter, [&](Tdlg_cb &dialog) {
            Spin(dialog, "cb_ud_IndentLen")->setValue(2);
            (dialog.*c.button)()->click();
            return dialog.result();
        });
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(settings.Options.IndentLen, 2);
        EXPECT_EQ(formatter.Options, settings.Options);
    }
}

// The hooks count their calls and collect error messages in place of the user interface. Each
// editor is owned by the vector and parented to window.
class BeautifyCommands : public ::testing::Test {
protected:
    QWidget window;
    std::vector<std::unique_ptr<TEditMemo>> editors;
    QStringList errors;
    int cleared = 0;
    int changed = 0;
    TBeautifyHooks hooks;

    BeautifyCommands()
    {
        hooks.ShowError = [this](QWidget *, const QString &message) { errors << message; };
        hooks.ClearMarks = [this](TEditMemo &) { ++cleared; };
        hooks.EditorChanged = [this](TEditMemo &) { ++changed; };
    }
    // Each editor loads its text with Unix line breaks and lives until the fixture ends.
    TEditMemo *Editor(const QString &text)
    {
        editors.push_back(std::make_unique<TEditMemo>(&window));
        editors.back()->loadDocumentText(text, lbfUnix);
        return editors.back().get();
    }
};

// Three documents, one of them HTML whose last PHP block stays open: one
// message, the other two formatted, each as one step to undo.
TEST_F(BeautifyCommands, AllFilesFormatsEachAndReportsEachFailure)
{
    TEditMemo *a = Editor(QStringLiteral("<?php\nif($a){b();}\n"));
    TEditMemo *open = Editor(QStringLiteral("<p>x</p>\n<?php if($a){\n"));
    TEditMemo *c = Editor(QStringLiteral("<?php\nfunction f(){return 1;}\n"));
    TWebLexCodeFormat formatter;
    TCodeBeautifierData settings;
    // One is expected here, matching the one document that fails.
    EXPECT_EQ(BeautifyAllFiles(formatter, settings, {a, open, c}, hooks), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Formatting failed!")});
    // ClearMarks runs for all three documents, the failing one included.
    EXPECT_EQ(cleared, 3);
    EXPECT_EQ(a->documentText().toStdString(), "<?php\nif ($a)\n{\n    b();\n}\n");
    EXPECT_EQ(c->documentText().toStdString(), "<?php\nfunction f()\n{\n    return 1;\n}\n");
    // The failing document keeps its text and is not marked modified.
    EXPECT_EQ(open->documentText().toStdString(), "<p>x</p>\n<?php if($a){\n");
    EXPECT_FALSE(open->isModified());
    // A single undo restores all of a's original text, so its reformat was one step.
    a->undo();
    EXPECT_EQ(a->documentText().toStdString(), "<?php\nif($a){b();}\n");
}

// The settings are loaded before every run, whatever the beautifier held.
TEST_F(BeautifyCommands, CurrentFileLoadsTheSettingsFirst)
{
    TEditMemo *editor = Editor(QStringLiteral("<?php\nif($a){b();}\n"));
    TWebLexCodeFormat formatter;
    // The formatter's own indent of 8 is replaced by the settings' 2. The result shows this in the
    // two-space indent, and in the brace kept on the if line because AddNewLineBeforeBrace is
    // false.
    formatter.Options.IndentLen = 8;
    TCodeBeautifierData settings;
    settings.Options.IndentLen = 2;
    settings.Options.AddNewLineBeforeBrace = false;
    EXPECT_TRUE(BeautifyCurrentFile(formatter, settings, editor, hooks));
    EXPECT_EQ(editor->documentText().toStdString(), "<?php\nif ($a) {\n  b();\n}\n");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(errors.isEmpty());

    // No document open: nothing happens.
    EXPECT_TRUE(BeautifyCurrentFile(formatter, settings, nullptr, hooks));
    // With a null editor the call still returns true but reaches no hook, so changed stays at 1.
    EXPECT_EQ(changed, 1);
}

TEST(BeautifierProgress, ShowMoveAndHide)
{
    // The handler is made with no parent. cfctShow opens a top-level TCFProgressForm, cfctProgress
    // sets the bar's maximum and value from the two numbers, and after cfctHide the form is gone.
    const TCodeFormatCallback progress = MakeBeautifierProgressHandler(nullptr);
    // The form is searched among the top-level widgets on every call, so null after the hide means
    // it is no longer one of them, not merely hidden.
    auto form = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TCFProgressForm *>(w))
                return f;
        return static_cast<TCFProgressForm *>(nullptr);
    };
    EXPECT_EQ(form(), nullptr);
    progress(cfctShow, 10, 200);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(form()->windowTitle().toStdString(), "Code Beautifier");
    EXPECT_EQ(form()->size(), QSize(361, 43));
    progress(cfctProgress, 120, 200);
    EXPECT_EQ(form()->ProgressBar()->maximum(), 200);
    EXPECT_EQ(form()->ProgressBar()->value(), 120);
    progress(cfctHide, 200, 200);
    EXPECT_EQ(form(), nullptr);
}

} // namespace
