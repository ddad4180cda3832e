#pragma once
// The questions, messages and choosers of the preferences dialog, in one
// place so tests can answer them.

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct TPreferencePrompts {
    enum class Kind { Warning, Confirmation, Information };
    // Yes or No.
    std::function<bool(QWidget *parent, Kind kind, const QString &text)> askYesNo;
    // OK or Cancel after a warning.
    std::function<bool(QWidget *parent, const QString &text)> warnOkCancel;
    std::function<void(QWidget *parent, const QString &title, const QString &text)> error;
    // A line of text; nothing on Cancel.
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &label,
                                         const QString &value)>
        inputText;
    // A file to open ("" on Cancel); `filter` in Qt's form.
    std::function<QString(QWidget *parent, const QString &filter, const QString &current)> openFile;
    // A folder ("" on Cancel).
    std::function<QString(QWidget *parent, const QString &title, const QString &current)> folder;
    std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)> colour;
    std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)> font;
    // The auto-completion item dialog; true on Ok, with the edited texts.
    std::function<bool(QWidget *parent, QString &name, QString &result)> autoCompleteItem;
};

TPreferencePrompts &PreferencePrompts();
