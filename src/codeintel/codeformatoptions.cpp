/*
 * Keeps one table of 38 beautifier settings, each tying a key, a control name, a caption, a group,
 * a kind, a range and a default to one member of TCodeFormatOptions. DefaultOptions, Value,
 * SetValue, Load and Save all walk this table, so a new option needs only one new entry here. Load
 * and Save both key each setting by its control name, so saved values read back under the same
 * names, and every value read in goes through SetValue's clamping.
 */
#include "codeintel/codeformatoptions.h"

#include <algorithm>
#include <array>

namespace {

using O = TCodeFormatOptions;
using S = TCodeBeautifierSetting;

// Builds an on/off entry: its range is fixed at 0..1 and its default is 1 or 0. Only the flag
// pointer is set, which is how the readers below tell the kinds apart along with Type.
constexpr S Check(const char *option, const char *control, const char *caption, const char *group, bool on,
                  bool O::*flag)
{
    return {option, control, caption, group, S::Check, 0, 1, on ? 1 : 0, flag, nullptr};
}

// Builds a numeric entry with its own range and default. Only the int member pointer is set, never
// the flag.
constexpr S Number(const char *option, const char *control, const char *caption, const char *group, int lo, int hi,
                   int def, int O::*value)
{
    return {option, control, caption, group, S::Number, lo, hi, def, nullptr, value};
}

// Group labels are shared constants, so all entries of one group carry the same pointer and the
// same text.
constexpr const char *kIndent = " Indent: ";
constexpr const char *kComments = " Comments: ";
constexpr const char *kNewLines = " New Lines: ";
constexpr const char *kWordWrap = " WordWrap: ";
constexpr const char *kSpace = " Space: ";
constexpr const char *kLowercase = " Lowercase: ";

// The array size must equal the number of entries. Extra slots would be value-initialized with
// null member pointers, and every loop below dereferences those pointers.
constexpr std::array<S, 38> kSettings = {{
    Check("IndentAsTabs", "cb_chk_IndentAsTabs", "Indent as tabs", kIndent, false, &O::IndentAsTabs),
    Number("IndentLen", "cb_ud_IndentLen", "Indent length", kIndent, 0, 1000, 4, &O::IndentLen),
    Number("InitialIndent", "cb_ud_InitialIndent", "Initial length", kIndent, 0, 1000, 0, &O::InitialIndent),
    Check("InitialIndentAsTabs", "cb_chk_InitialIndentAsTabs", "Initial indent as tabs", kIndent, false,
          &O::InitialIndentAsTabs),
    Check("InitialIndentComments", "cb_chk_InitialIndentComments", "Initial indent comments", kIndent, false,
          &O::InitialIndentComments),
    Check("RemoveComments", "cb_chk_RemoveComments", " Remove comments", kComments, false, &O::RemoveComments),
    Check("RemoveDocComments", "cb_chk_RemoveDocComments", " Remove doc-comments", kComments, false,
          &O::RemoveDocComments),
    Check("AddStarInMultiLineDocComment", "cb_chk_AddStarInMultiLineDocComment", "Add star in doc-comments", kComments, true,
          &O::AddStarInMultiLineDocComment),
    Check("AddStarInMultiLineComment", "cb_chk_AddStarInMultiLineComment", "Add star in multiline comments", kComments, false,
          &O::AddStarInMultiLineComment),
    Number("MaxEmpytLines", "cb_ud_MaxEmpytLines", "Max empty lines*", kNewLines, -1, 1000, -1, &O::MaxEmpytLines),
    Number("NewLineBeforePhpEnd", "cb_ud_NewLineBeforePhpEnd", "before PHP*", kNewLines, -1, 1000, -1,
          &O::NewLineBeforePhpEnd),
    Number("NewLineAfterPhpStart", "cb_ud_NewLineAfterPhpStart", "after PHP*", kNewLines, -1, 1000, -1,
          &O::NewLineAfterPhpStart),
    Check("AddNewLineBeforeBrace", "cb_chk_AddNewLineBeforeBrace", "Before braces", kNewLines, true,
          &O::AddNewLineBeforeBrace),
    Check("AddNewLineBeforeElse", "cb_chk_AddNewLineElse", "Add new lines with 'if/else'", kNewLines, true,
          &O::AddNewLineBeforeElse),
    Check("AddNewLineBeforeElseIf", "cb_chk_AddNewLineElseIf", "Add new lines with 'elseif'", kNewLines, true,
          &O::AddNewLineBeforeElseIf),
    Check("KeepSingleIfInstrInSingleLine", "cb_chk_keepsingleline", "Keep single line", kNewLines, true,
          &O::KeepSingleIfInstrInSingleLine),
    Check("OneTrueBrace", "cb_chk_brace_pear", "Brace (PEAR standard)", kNewLines, true, &O::OneTrueBrace),
    Number("WordwrapStart", "cb_ud_WordwrapStart", "Start", kWordWrap, 0, 5000, 20, &O::WordwrapStart),
    Number("WordwrapAfter", "cb_ud_WordwrapAfter", "After", kWordWrap, 0, 5000, 80, &O::WordwrapAfter),
    Check("WordwrapIndentCount", "cb_chk_WordwrapIdentCount", "Add indentation length", kWordWrap, false,
          &O::WordwrapIndentCount),
    Check("WordwrapObjectMethods", "cb_chk_WordwrapObjectMethods", "Object methods", kWordWrap, true,
          &O::WordwrapObjectMethods),
    Check("SpaceAfterIf", "cb_chk_SpaceAfterIf", "after If", kSpace, true, &O::SpaceAfterIf),
    Check("SpaceAfterElseIf", "cb_chk_SpaceAfterElseIf", "after ElseIf", kSpace, true, &O::SpaceAfterElseIf),
    Check("SpaceAfterElse", "cb_chk_SpaceAfterElse", "after Else", kSpace, true, &O::SpaceAfterElse),
    Check("SpaceAfterWhile", "cb_chk_SpaceAfterWhile", "after While", kSpace, true, &O::SpaceAfterWhile),
    Check("SpaceAfterDo", "cb_chk_SpaceAfterDo", "after Do", kSpace, true, &O::SpaceAfterDo),
    Check("SpaceAfterFor", "cb_chk_SpaceAfterFor", "after For", kSpace, true, &O::SpaceAfterFor),
    Check("SpaceAfterForeach", "cb_chk_SpaceAfterForeach", "after Foreach", kSpace, true, &O::SpaceAfterForeach),
    Check("SpaceAfterSwitch", "cb_chk_SpaceAfterSwitch", "after Switch", kSpace, true, &O::SpaceAfterSwitch),
    Check("SpaceAfterExclamation", "cb_chk_SpaceAfterExclamation", "after Exclamation", kSpace, false,
          &O::SpaceAfterExclamation),
    Check("SpaceAfterOpenParentheses", "cb_chk_SpaceAfterOpenParentheses", "after Open Parentheses", kSpace, false,
          &O::SpaceAfterOpenParentheses),
    Check("SpaceBeforeCloseParentheses", "cb_chk_SpaceBeforeCloseParentheses", "before Close Parentheses", kSpace, false,
          &O::SpaceBeforeCloseParentheses),
    Check("SpaceAfterComma", "cb_chk_SpaceAfterComma", "after Comma", kSpace, true, &O::SpaceAfterComma),
    Check("SpaceAroundQuestionMark", "cb_chk_SpaceAroundQuestionMark", "around Question Marks", kSpace, true,
          &O::SpaceAroundQuestionMark),
    Check("SpaceAroundPeriod", "cb_chk_SpaceAroundPeriod", "around Periods", kSpace, true, &O::SpaceAroundPeriod),
    Check("SpaceBeforeSemiColon", "cb_chk_SpaceBeforeSemiColon", "before Semicolon", kSpace, false,
          &O::SpaceBeforeSemiColon),
    Check("SpaceAroundColon", "cb_chk_SpaceAroundColon", "around Colon", kSpace, false, &O::SpaceAroundColon),
    Check("LowerCaseKeywords", "cb_chk_LowerCaseKeywords", "Keywords", kLowercase, true, &O::LowerCaseKeywords),
}};

} // namespace

// Starts from default-constructed options and overwrites each member the table names with its
// default. Members not in the table keep what construction gave them.
TCodeFormatOptions TCodeBeautifierData::DefaultOptions()
{
    TCodeFormatOptions options;
    for (const S &s : kSettings) {
        // A check's Default of 1 becomes true and 0 becomes false. A number's Default is copied as
        // is, for example IndentLen gets 4 and MaxEmpytLines gets -1.
        if (s.Type == S::Check)
            options.*s.Flag = s.Default != 0;
        else
            options.*s.Value = s.Default;
    }
    return options;
}

// Callers see the table in its declared order, which is grouped by label.
std::span<const TCodeBeautifierSetting> TCodeBeautifierData::Settings() { return kSettings; }

int TCodeBeautifierData::Value(const TCodeBeautifierSetting &setting) const
{
    // A check reads back as 0 or 1, so Save and any UI spin control can treat both kinds as plain
    // integers.
    return setting.Type == S::Check ? int(Options.*setting.Flag) : Options.*setting.Value;
}

// Any nonzero value turns a check on, so 2 gives true. A number is clamped to its entry's range:
// IndentLen 1500 becomes 1000, and -5 becomes 0. MaxEmpytLines -3 becomes -1.
void TCodeBeautifierData::SetValue(const TCodeBeautifierSetting &setting, int value)
{
    if (setting.Type == S::Check)
        Options.*setting.Flag = value != 0;
    else
        Options.*setting.Value = std::clamp(value, setting.Minimum, setting.Maximum);
}

// Asks the reader for each setting's control name. When the reader returns no value, the field
// keeps what the default-constructed data holds. Out-of-range values are clamped on the way in.
TCodeBeautifierData TCodeBeautifierData::Load(const Reader &read)
{
    TCodeBeautifierData data;
    for (const S &s : kSettings)
        if (const std::optional<int> value = read(QString::fromLatin1(s.Control)))
            data.SetValue(s, *value);
    return data;
}

// Writes every setting, with checks as 0 or 1, under the same control names that Load reads.
void TCodeBeautifierData::Save(const Writer &write) const
{
    for (const S &s : kSettings)
        write(QString::fromLatin1(s.Control), Value(s));
}
