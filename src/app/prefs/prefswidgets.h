#pragma once
// The controls of the preferences pages that stand for one setting each,
// and the table that copies settings into them and back.

#include "settings/settingsdata.h"

#include <QHash>
#include <QPushButton>

#include <vector>

class QButtonGroup;
class QRadioButton;

// A colour setting shown as a swatch; a click picks another colour. The
// value is kept as the settings hold it, so a system colour or "none"
// stays exactly what it was unless the user picks a colour.
class TColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColourButton(QWidget *parent = nullptr);
    kx::ColorValue Value() const { return m_value; }
    void SetValue(kx::ColorValue value);
    // The colour as shown (a system colour in its usual light look).
    QColor Shown() const;
signals:
    void valueChanged();

private:
    kx::ColorValue m_value;
};

// A font setting shown by name and size; a click opens the font chooser.
class TFontButton : public QPushButton {
    Q_OBJECT
public:
    explicit TFontButton(QWidget *parent = nullptr);
    const kx::FontSetting &Value() const { return m_value; }
    void SetValue(const kx::FontSetting &value);
signals:
    void valueChanged();

private:
    kx::FontSetting m_value;
};

// Font size in points and the height the settings file keeps beside it
// (negative pixels at 96 dots per inch).
int FontHeightOfSize(int points);

// Which control shows which setting. Check boxes and radio buttons stand
// for Boolean settings, line edits for texts, drop-downs for item indexes,
// spin boxes for numbers, colour and font buttons for colours and fonts.
class TSettingBindings {
public:
    // False (and nothing bound) when the widget cannot show that kind.
    bool Add(kx::SettingId id, QWidget *widget);
    // Radio buttons of one group: any state of the settings can be shown,
    // also one with none or several of them on.
    void AddRadioGroup(QButtonGroup *group);

    void Load(const kx::SettingsData &values) const;
    void Store(kx::SettingsData &values) const;

    QWidget *Widget(kx::SettingId id) const { return m_widgets.value(int(id)); }
    QWidget *Find(const QString &controlName) const;
    bool IsBound(kx::SettingId id) const { return m_widgets.contains(int(id)); }
    int Count() const { return int(m_widgets.size()); }

private:
    QHash<int, QWidget *> m_widgets;
    std::vector<QButtonGroup *> m_radioGroups;
};
