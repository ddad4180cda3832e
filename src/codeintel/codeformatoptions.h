#pragma once

// The PHP beautifier's options, and the 38 settings that the beautify
// commands and the "PHP Code Beautifier" dialog keep for them.

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

// Defaults are the component's own; the settings start from other values
// (TCodeBeautifierData).
struct TCodeFormatOptions {
    bool IndentAsTabs = false;
    int IndentLen = 4;
    bool InitialIndentComments = true;
    int InitialIndent = 0;
    bool InitialIndentAsTabs = false;
    // -1 keeps what the input has; anything below -1 counts as -1.
    int NewLineAfterPhpStart = -1;
    int NewLineBeforePhpEnd = -1;
    int MaxEmpytLines = 2;          // -1: no limit
    bool RemoveComments = false;
    bool RemoveDocComments = false;
    bool AddNewLineBeforeBrace = false;
    bool AddNewLineBeforeElse = false;
    bool AddNewLineBeforeElseIf = false;
    bool AddStarInMultiLineComment = false;
    bool AddStarInMultiLineDocComment = true;
    bool LowerCaseKeywords = true;
    bool SpaceAfterIf = true;
    bool SpaceAfterElseIf = true;
    bool SpaceAfterElse = true;
    bool SpaceAfterWhile = true;
    bool SpaceAfterDo = true;
    bool SpaceAfterFor = true;
    bool SpaceAfterForeach = true;
    bool SpaceAfterSwitch = true;
    bool SpaceAfterExclamation = false;
    bool SpaceAfterOpenParentheses = false;
    bool SpaceBeforeCloseParentheses = false;
    bool SpaceBeforeSemiColon = false;
    bool SpaceAfterComma = true;
    bool SpaceAroundQuestionMark = true;
    bool SpaceAroundColon = true;
    bool SpaceAroundPeriod = true;
    int WordwrapStart = 20;
    int WordwrapAfter = 80;
    bool WordwrapIndentCount = false;
    bool WordwrapObjectMethods = true;
    bool KeepSingleIfInstrInSingleLine = false;
    bool OneTrueBrace = true;

    void Assign(const TCodeFormatOptions &other) { *this = other; }
    friend bool operator==(const TCodeFormatOptions &, const TCodeFormatOptions &) = default;
};

// One beautifier setting: the option it sets, the control that holds it (in the settings file and
// in the dialog), its caption and group in the dialog, and the option it sets.
struct TCodeBeautifierSetting {
    enum Kind { Check, Number };
    const char *Option;     // the option's name ("IndentLen")
    const char *Control;
    const char *Caption;
    const char *Group;
    Kind Type;
    int Minimum, Maximum;   // numbers only
    int Default;            // the setting's default (a check box: 0 or 1)
    bool TCodeFormatOptions::*Flag;
    int TCodeFormatOptions::*Value;
};

// The beautifier settings as a plain value: the commands load them into the
// beautifier before every run, the dialog edits a copy.
struct TCodeBeautifierData {
    TCodeFormatOptions Options = DefaultOptions();

    // The settings' defaults (not the component's).
    static TCodeFormatOptions DefaultOptions();
    // The 38 settings in dialog order.
    static std::span<const TCodeBeautifierSetting> Settings();

    int Value(const TCodeBeautifierSetting &setting) const;
    // Numbers are kept inside the setting's range.
    void SetValue(const TCodeBeautifierSetting &setting, int value);

    // Reads every setting by its control name (a check box as 0 or 1); a
    // setting the reader does not know keeps its default.
    using Reader = std::function<std::optional<int>(QStringView control)>;
    using Writer = std::function<void(QStringView control, int value)>;
    static TCodeBeautifierData Load(const Reader &read);
    void Save(const Writer &write) const;

    friend bool operator==(const TCodeBeautifierData &, const TCodeBeautifierData &) = default;
};
