/*
 * Provides the colour and font buttons of the preferences pages, and TSettingBindings, which maps
 * setting ids to the widgets that show them. Add checks that a widget's class suits the setting's
 * kind before binding it, so Load and Store can static_cast each widget by kind without checking
 * again. Load writes a SettingsData into the widgets and Store reads them back. Both buttons open
 * their chooser through PreferencePrompts, and change their value and emit valueChanged only when
 * the user picks something.
 */
#include "app/prefs/prefswidgets.h"

#include "app/prefs/prefsprompts.h"
#include "documents/colourfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

TColourButton::TColourButton(QWidget *parent) : QPushButton(parent)
{
    setMinimumWidth(64);
    // The picker opens on the colour as shown. A cancelled or invalid pick leaves the stored value
    // alone and emits nothing.
    connect(this, &QPushButton::clicked, this, [this] {
        const std::optional<QColor> picked = PreferencePrompts().colour(this, Shown());
        if (!picked || !picked->isValid())
            return;
        // Alpha is masked off so only 0xRRGGBB is stored; an opaque red, 0xFFFF0000, becomes
        // 0xFF0000.
        SetValue(kx::ColorValue::fromRgb(picked->rgb() & 0xFFFFFFu));
        emit valueChanged();
    });
    // A fresh button holds white until Load gives it a setting's value.
    SetValue(kx::ColorValue::fromRgb(0xFFFFFF));
}

QColor TColourButton::Shown() const
{
    // When colourValueToArgb yields nothing, the swatch falls back to white while m_value keeps
    // the original value.
    const std::optional<quint32> argb = colourValueToArgb(qint32(m_value.value));
    return argb ? QColor::fromRgba(*argb) : QColor(Qt::white);  // "none" shows as white
}

void TColourButton::SetValue(kx::ColorValue value)
{
    m_value = value;
    // The swatch is painted through a style sheet using the shown colour's #rrggbb name. The
    // stored value may therefore be something that is only approximated on screen.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; min-height: 18px; }")
                      .arg(Shown().name()));
}

int FontHeightOfSize(int points)
{
    // Points to pixels at 96 dpi, rounded and negated. For example, 12 pt gives 12 * 96 / 72 = 16,
    // returned as -16, and 10 pt gives 13.33, returned as -13.
    return -int(std::lround(points * 96.0 / 72.0));
}

TFontButton::TFontButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        // A stored size of zero or less opens the chooser at 10 pt.
        QFont current(m_value.name, m_value.size > 0 ? m_value.size : 10);
        current.setBold(m_value.bold);
        current.setItalic(m_value.italic);
        current.setUnderline(m_value.underline);
        current.setStrikeOut(m_value.strikeOut);
        const std::optional<QFont> picked = PreferencePrompts().font(this, current);
        if (!picked)
            return;
        // Starting from the old value keeps any fields the chooser does not set.
        kx::FontSetting font = m_value;
        font.name = picked->family();
        // A font without a point size keeps the old size. The height is always recomputed from the
        // size so the two agree.
        font.size = picked->pointSize() > 0 ? picked->pointSize() : font.size;
        font.height = FontHeightOfSize(font.size);
        font.bold = picked->bold();
        font.italic = picked->italic();
        font.underline = picked->underline();
        font.strikeOut = picked->strikeOut();
        SetValue(font);
        emit valueChanged();
    });
    // Gives a new button the label of a default-constructed font.
    SetValue(m_value);
}

void TFontButton::SetValue(const kx::FontSetting &value)
{
    m_value = value;
    // Label reads like "Courier New, 10 pt".
    setText(QStringLiteral("%1, %2 pt").arg(value.name).arg(value.size));
}

bool TSettingBindings::Add(kx::SettingId id, QWidget *widget)
{
    bool fits = false;
    // Each kind accepts one widget class, or two for Bool. FontOptions accepts none, so such
    // settings can never be bound.
    switch (kx::Setting(id).kind) {
    case kx::SettingKind::Bool: fits = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget); break;
    case kx::SettingKind::Text: fits = qobject_cast<QLineEdit *>(widget) != nullptr; break;
    case kx::SettingKind::Index: fits = qobject_cast<QComboBox *>(widget) != nullptr; break;
    case kx::SettingKind::Int: fits = qobject_cast<QSpinBox *>(widget) != nullptr; break;
    case kx::SettingKind::Color: fits = qobject_cast<TColourButton *>(widget) != nullptr; break;
    case kx::SettingKind::Font: fits = qobject_cast<TFontButton *>(widget) != nullptr; break;
    case kx::SettingKind::FontOptions: break;
    }
    // A second widget for an already-bound id is refused and the first binding stays. A refused
    // widget is also left unrenamed.
    if (!fits || m_widgets.contains(int(id)))
        return false;
    widget->setObjectName(QString::fromLatin1(kx::Setting(id).control));
    m_widgets.insert(int(id), widget);
    return true;
}

void TSettingBindings::AddRadioGroup(QButtonGroup *group)
{
    m_radioGroups.push_back(group);
}

QWidget *TSettingBindings::Find(const QString &controlName) const
{
    // Goes from control name to setting id to bound widget; an unknown name or an unbound setting
    // gives nullptr.
    const std::optional<kx::SettingId> id = kx::FindSetting(controlName);
    return id ? Widget(*id) : nullptr;
}

void TSettingBindings::Load(const kx::SettingsData &values) const
{
    // Exclusive groups cannot show "none on" (or be set one button at a
    // time); they are exclusive again once every button has its state.
    for (QButtonGroup *group : m_radioGroups)
        group->setExclusive(false);
    // QHash iteration order is arbitrary, so buttons of one group are set in no fixed order. That
    // is why exclusivity stays off until all are set.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        const auto id = kx::SettingId(it.key());
        QWidget *widget = it.value();
        switch (kx::Setting(id).kind) {
        // The cast holds because Add bound Bool settings only to check boxes or radio buttons,
        // both QAbstractButton.
        case kx::SettingKind::Bool: static_cast<QAbstractButton *>(widget)->setChecked(values.checked(id)); break;
        case kx::SettingKind::Text: static_cast<QLineEdit *>(widget)->setText(values.text(id)); break;
        // Index settings are read through itemIndex here, while PreferenceDefaults copies them as
        // numbers.
        case kx::SettingKind::Index: static_cast<QComboBox *>(widget)->setCurrentIndex(values.itemIndex(id)); break;
        case kx::SettingKind::Int: static_cast<QSpinBox *>(widget)->setValue(values.number(id)); break;
        case kx::SettingKind::Color: static_cast<TColourButton *>(widget)->SetValue(values.color(id)); break;
        case kx::SettingKind::Font: static_cast<TFontButton *>(widget)->SetValue(values.font(id)); break;
        case kx::SettingKind::FontOptions: break;
        }
    }
    for (QButtonGroup *group : m_radioGroups)
        group->setExclusive(true);
}

void TSettingBindings::Store(kx::SettingsData &values) const
{
    // Writes back only the bound settings; any setting without a widget keeps whatever `values`
    // already held.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        const auto id = kx::SettingId(it.key());
        QWidget *widget = it.value();
        switch (kx::Setting(id).kind) {
        case kx::SettingKind::Bool: values.setChecked(id, static_cast<QAbstractButton *>(widget)->isChecked()); break;
        case kx::SettingKind::Text: values.setText(id, static_cast<QLineEdit *>(widget)->text()); break;
        case kx::SettingKind::Index: values.setItemIndex(id, static_cast<QComboBox *>(widget)->currentIndex()); break;
        case kx::SettingKind::Int: values.setNumber(id, static_cast<QSpinBox *>(widget)->value()); break;
        case kx::SettingKind::Color: values.setColor(id, static_cast<TColourButton *>(widget)->Value()); break;
        case kx::SettingKind::Font: values.setFont(id, static_cast<TFontButton *>(widget)->Value()); break;
        case kx::SettingKind::FontOptions: break;
        }
    }
}
