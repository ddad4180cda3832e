/*
 * Reads and writes the XML settings file. ParseSettings walks the "Configuration" root into a
 * SettingsSnapshot and hands the first "MainForm" to ReadMainForm, which sends each child to one
 * of four places: a table setting (plain text, font or option set), the window placement, the
 * scrambled project index, or otherEntries, which are kept to be written back. SerializeSettings
 * writes the same snapshot in a fixed order. SettingsFile owns the snapshot for one run: load
 * fills it, and save and saveIfChanged write it atomically. After a failed load they hold a write
 * back or make a backup first, and they skip a write when the bytes equal those last read or
 * written.
 */
#include "settings/settingsfile.h"

#include "platform/safewrite.h"
#include "settings/xmltext.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kx {
namespace {

const QString kFileName = QStringLiteral("kestrix2007_5_2.xml");
const QString kRoot = QStringLiteral("Configuration");
const QString kForm = QStringLiteral("MainForm");
const QString kLastProjectIdx = QStringLiteral("LastProjectIdx");
// Scrambles the stored project index; any fixed 14 characters would do.
constexpr char kScrambleKey[] = "KestrixProject";
// The scramble functions take positions modulo the literal 14, so this keeps that number tied to
// the key's length.
static_assert(sizeof(kScrambleKey) - 1 == 14);

// Replaces each character an element name cannot hold with '_'. Letters and '_' are allowed
// anywhere; digits, '-' and '.' are allowed only after the first character. For example "2nd(x)"
// becomes "_nd_x_".
QString ElementName(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = c.isLetter() || c == u'_';
        const bool allowed = letter || (i > 0 && (c.isDigit() || c == u'-' || c == u'.'));
        if (!allowed)
            name[i] = u'_';
    }
    return name;
}

// Example: base "NormPos" with a 1920x1080 screen builds "NormPos(1920x1080)". ElementName turns
// the parentheses into underscores, giving "NormPos_1920x1080_", which is the form IsScreenEntry
// recognises on reading.
QString ScreenEntryName(const QString &base, QSize screen)
{
    return ElementName(QStringLiteral("%1(%2x%3)").arg(base).arg(screen.width()).arg(screen.height()));
}

QString RectText(const PlacementRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// Accepts exactly four comma-separated integers, with spaces allowed around each. "1,2,3" or
// "1,2,x,4" gives nullopt, so a bad rectangle never half-fills a PlacementRect.
std::optional<PlacementRect> RectFromText(QStringView text)
{
    const auto parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return PlacementRect{v[0], v[1], v[2], v[3]};
}

std::optional<int> IntFromText(QStringView text)
{
    bool ok = false;
    // Trimmed so that whitespace around the element text, such as auto-formatting leaves, still
    // converts.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Reads the text of the current element; nullopt when it has child elements.
std::optional<QString> ReadPlainText(QXmlStreamReader &reader)
{
    QString text;
    bool plain = true;
    // Any child element is consumed whole by skipCurrentElement, so the first end element reached
    // is this element's own. A reader error (Invalid) also ends the loop, and ParseSettings
    // reports that error later.
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isEndElement())
            break;
        if (reader.isCharacters() || reader.isEntityReference())
            text += reader.text();
        else if (reader.isStartElement()) {
            // One child makes the whole element non-plain. The loop still runs on, so the reader
            // stops after this element's end tag.
            plain = false;
            reader.skipCurrentElement();
        }
    }
    if (!plain)
        return std::nullopt;
    return text;
}

// Child elements of the current element as name -> text (one level).
QHash<QString, QString> ReadChildTexts(QXmlStreamReader &reader, QHash<QString, QHash<QString, QString>> *nested)
{
    // Only "Style" is read one level deeper, and only when nested is given. Any other child that
    // has children of its own gets nullopt from ReadPlainText and is dropped. When a name repeats,
    // the first entry is kept.
    QHash<QString, QString> children;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (nested && name == QLatin1StringView("Style")) {
            (*nested)[name] = ReadChildTexts(reader, nullptr);
            continue;
        }
        const auto text = ReadPlainText(reader);
        if (text && !children.contains(name))
            children.insert(name, *text);
    }
    return children;
}

// Starts from the font the caller passes, so a part the file lacks keeps its value. A part that
// fails to convert also keeps its value and makes the result false, while the other parts are
// still applied.
bool ReadFont(QXmlStreamReader &reader, FontSetting &font)
{
    QHash<QString, QHash<QString, QString>> nested;
    const auto parts = ReadChildTexts(reader, &nested);
    bool allOk = true;
    auto takeInt = [&](const char *name, int &target) {
        const auto it = parts.find(QLatin1StringView(name));
        if (it == parts.end())
            return;
        if (const auto n = IntFromText(*it))
            target = *n;
        else
            allOk = false;
    };
    auto takeText = [&](const char *name, QString &target) {
        const auto it = parts.find(QLatin1StringView(name));
        if (it != parts.end())
            target = *it;
    };
    takeText("Charset", font.charset);
    if (const auto it = parts.find(QStringLiteral("Color")); it != parts.end()) {
        if (const auto colour = ColorFromText(*it))
            font.color = *colour;
        else
            allOk = false;
    }
    takeInt("Height", font.height);
    takeText("Name", font.name);
    if (const auto it = parts.find(QStringLiteral("Pitch")); it != parts.end()) {
        // Pitch is taken only when it exactly matches one of these three names; the comparison is
        // case-sensitive.
        static const QStringList pitches{"fpDefault", "fpVariable", "fpFixed"};
        if (pitches.contains(*it))
            font.pitch = *it;
        else
            allOk = false;
    }
    takeInt("Size", font.size);
    // This is empty when the file had no Style child, and then every style flag keeps its value.
    const QHash<QString, QString> style = nested.value(QStringLiteral("Style"));
    auto takeStyle = [&](const char *name, bool &target) {
        const auto it = style.find(QLatin1StringView(name));
        if (it == style.end())
            return;
        if (const auto on = BoolFromText(*it))
            target = *on;
        else
            allOk = false;
    };
    takeStyle("fsBold", font.bold);
    takeStyle("fsItalic", font.italic);
    takeStyle("fsUnderline", font.underline);
    takeStyle("fsStrikeOut", font.strikeOut);
    return allOk;
}

// Bit i belongs to FontOptionNames()[i]. A member the file lacks leaves its bit as it was, TRUE
// sets the bit, and FALSE clears it. Any other text leaves the bit unchanged and makes the result
// false.
bool ReadFontOptions(QXmlStreamReader &reader, FontOptions &options)
{
    const auto members = ReadChildTexts(reader, nullptr);
    bool allOk = true;
    const auto names = FontOptionNames();
    for (int i = 0; i < int(names.size()); ++i) {
        const auto it = members.find(QLatin1StringView(names[i]));
        if (it == members.end())
            continue;
        const auto on = BoolFromText(*it);
        if (!on) {
            allOk = false;
            continue;
        }
        if (*on)
            options.bits |= 1u << i;
        else
            options.bits &= ~(1u << i);
    }
    return allOk;
}

// Writes the parts under the same names ReadFont looks for. The style flags are written as
// TRUE/FALSE, which BoolFromText reads back.
void WriteFont(QXmlStreamWriter &w, const QString &name, const FontSetting &font)
{
    auto boolText = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    w.writeStartElement(name);
    w.writeStartElement(QStringLiteral("Charset"));
    WriteExactText(w, font.charset);
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("Color"), ColorToText(font.color));
    w.writeTextElement(QStringLiteral("Height"), QString::number(font.height));
    w.writeStartElement(QStringLiteral("Name"));
    WriteExactText(w, font.name);
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("Pitch"), font.pitch);
    w.writeTextElement(QStringLiteral("Size"), QString::number(font.size));
    w.writeStartElement(QStringLiteral("Style"));
    w.writeTextElement(QStringLiteral("fsBold"), boolText(font.bold));
    w.writeTextElement(QStringLiteral("fsItalic"), boolText(font.italic));
    w.writeTextElement(QStringLiteral("fsUnderline"), boolText(font.underline));
    w.writeTextElement(QStringLiteral("fsStrikeOut"), boolText(font.strikeOut));
    w.writeEndElement();
    w.writeEndElement();
}

void WriteFontOptions(QXmlStreamWriter &w, const QString &name, FontOptions options)
{
    // Every member is written, so reading this element back sets or clears every bit.
    w.writeStartElement(name);
    const auto names = FontOptionNames();
    for (int i = 0; i < int(names.size()); ++i)
        w.writeTextElement(QString::fromLatin1(names[i]), options.has(i) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    w.writeEndElement();
}

const QHash<QString, int> &SettingsByElement()
{
    // Built once, on first use. Only stored settings can be found by element name. The position in
    // AllSettings is used as the SettingId value, as SerializeSettings also does.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        const auto all = AllSettings();
        for (int i = 0; i < int(all.size()); ++i) {
            if (all[i].stored)
                m.insert(QString::fromLatin1(all[i].elementName), i);
        }
        return m;
    }();
    return map;
}

bool IsScreenEntry(const QString &name)
{
    // Matches the names ScreenEntryName builds, such as "MinMaxPos_1024x768_". A bare "NormPos"
    // does not match and is read as the main rectangle.
    static const QRegularExpression pattern(QStringLiteral("^(MinMaxPos|NormPos)_\\d+x\\d+_$"));
    return pattern.match(name).hasMatch();
}

// Reads the children of "MainForm" into the snapshot.
void ReadMainForm(QXmlStreamReader &reader, SettingsSnapshot &snap, QStringList &warnings)
{
    const auto &byElement = SettingsByElement();
    QSet<QString> seen;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (seen.contains(name)) {  // the first entry of a name counts
            reader.skipCurrentElement();
            continue;
        }
        seen.insert(name);
        auto warn = [&] { warnings << QStringLiteral("The entry \"%1\" could not be read and was skipped.").arg(name); };

        // Table settings are checked before the placement names, so an element name found in the
        // table is always read as a setting.
        if (const auto it = byElement.find(name); it != byElement.end()) {
            const auto id = static_cast<SettingId>(it.value());
            const SettingKind kind = Setting(id).kind;
            if (kind == SettingKind::Font) {
                // Reading starts from the current value, and the result is stored even when
                // ReadFont warns. A partly readable font therefore keeps its good parts and its
                // earlier values for the rest.
                FontSetting font = snap.values.font(id);
                if (!ReadFont(reader, font))
                    warn();
                snap.values.setFont(id, font);
            } else if (kind == SettingKind::FontOptions) {
                FontOptions options = snap.values.fontOptions(id);
                if (!ReadFontOptions(reader, options))
                    warn();
                snap.values.setFontOptions(id, options);
            } else {
                // A plain setting whose element has children, or whose text setValueText rejects,
                // keeps its current value.
                const auto text = ReadPlainText(reader);
                if (!text || !snap.values.setValueText(id, *text))
                    warn();
            }
            continue;
        }

        // An entry that is not in the table must be plain text. One with child elements is warned
        // about and not kept, so it is not written back.
        const auto text = ReadPlainText(reader);
        if (!text) {
            warn();
            continue;
        }
        // present becomes true as soon as any single placement value converts. FormVersion and the
        // screen entries do not set it.
        auto takeInt = [&](int &target) {
            if (const auto n = IntFromText(*text)) {
                target = *n;
                snap.placement.present = true;
            } else {
                warn();
            }
        };
        auto takeRect = [&](PlacementRect &target) {
            if (const auto r = RectFromText(*text)) {
                target = *r;
                snap.placement.present = true;
            } else {
                warn();
            }
        };
        if (name == QLatin1StringView("FormVersion")) {
            if (const auto n = IntFromText(*text))
                snap.formVersion = *n;
            else
                warn();
        } else if (name == QLatin1StringView("ShowCmd")) {
            takeInt(snap.placement.showCmd);
        } else if (name == QLatin1StringView("Flags")) {
            takeInt(snap.placement.flags);
        } else if (name == QLatin1StringView("PixelsPerInch")) {
            takeInt(snap.placement.pixelsPerInch);
        } else if (name == QLatin1StringView("MinMaxPos")) {
            takeRect(snap.placement.minMaxPos);
        } else if (name == QLatin1StringView("NormPos")) {
            takeRect(snap.placement.normPos);
        } else if (IsScreenEntry(name)) {
            // Screen entries are kept as raw text; minMaxPosFor and normPosFor parse them only
            // when asked.
            snap.placement.screenEntries.append({name, *text});
        } else if (name == kLastProjectIdx) {
            if (const auto n = UnscrambleLastProjectIdx(*text))
                snap.lastProjectIdx = *n;
            else
                warn();
        } else {
            // Kept in file order and written back after the table settings.
            snap.otherEntries.append({name, *text});
        }
    }
}

}  // namespace

QString AppDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Trailing slashes are chopped, but a lone "/" is kept so that the root folder stays a path.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString SettingsFilePath() { return AppDataFolder() + u'/' + kFileName; }

// The first entry with the matching name answers. If its text is not a rectangle the result is
// nullopt, even when a later entry of that name is valid.
std::optional<PlacementRect> WindowPlacement::minMaxPosFor(QSize screenSize) const
{
    const QString name = ScreenEntryName(QStringLiteral("MinMaxPos"), screenSize);
    for (const auto &entry : screenEntries) {
        if (entry.first == name)
            return RectFromText(entry.second);
    }
    return std::nullopt;
}

std::optional<PlacementRect> WindowPlacement::normPosFor(QSize screenSize) const
{
    const QString name = ScreenEntryName(QStringLiteral("NormPos"), screenSize);
    for (const auto &entry : screenEntries) {
        if (entry.first == name)
            return RectFromText(entry.second);
    }
    return std::nullopt;
}

// XORs each character of the decimal text with the key character at the same position modulo 14
// and writes the result as two lowercase hex digits. A stored value of 12 therefore gives four hex
// digits, and a negative value scrambles its '-' as well.
QString ScrambleLastProjectIdx(int storedValue)
{
    const QByteArray plain = QByteArray::number(storedValue);
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const auto byte = static_cast<unsigned char>(plain[i] ^ kScrambleKey[i % 14]);
        out += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Reverses ScrambleLastProjectIdx. Empty or odd-length text, a pair that is not hex, or a result
// that is not a decimal integer all give nullopt.
std::optional<int> UnscrambleLastProjectIdx(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() % 2 != 0)
        return std::nullopt;
    QByteArray plain;
    for (qsizetype i = 0; i < t.size(); i += 2) {
        bool ok = false;
        const int byte = t.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        plain += static_cast<char>(byte ^ kScrambleKey[(i / 2) % 14]);
    }
    bool ok = false;
    const int value = plain.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

SettingsReadResult ParseSettings(const QByteArray &bytes, const QString &fileName)
{
    SettingsReadResult result;
    SettingsSnapshot snap;
    QXmlStreamReader reader(bytes);
    bool sawForm = false;
    // The first element must be the root "Configuration". If it is not, nothing is read and
    // sawForm stays false, so the parse fails with the no-MainForm message. Only the first
    // MainForm is read; later ones and any other children are skipped.
    if (reader.readNextStartElement() && reader.name() == kRoot) {
        while (reader.readNextStartElement()) {
            if (reader.name() == kForm && !sawForm) {
                sawForm = true;
                ReadMainForm(reader, snap, result.warnings);
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Whatever follows the root must still be well-formed.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();

    // Messages use the standard file name when the caller gave none.
    const QString shown = fileName.isEmpty() ? kFileName : fileName;
    if (reader.hasError()) {
        // On either failure result.value stays a default snapshot, and whatever ReadMainForm
        // collected in snap is dropped.
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("The settings file \"%1\" could not be read (line %2: %3). "
                                      "The program starts with its default settings.")
                           .arg(shown)
                           .arg(reader.lineNumber())
                           .arg(reader.errorString());
        return result;
    }
    if (!sawForm) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("The settings file \"%1\" holds no \"%2\" settings. "
                                      "The program starts with its default settings.")
                           .arg(shown, kForm);
        return result;
    }
    result.status = LoadStatus::Ok;
    result.value = std::move(snap);
    return result;
}

// Writes in a fixed order: FormVersion, the placement, the screen entries, every stored setting in
// table order, the unknown entries, and LastProjectIdx last.
QByteArray SerializeSettings(const SettingsSnapshot &snap)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeStartElement(kForm);
    w.writeTextElement(QStringLiteral("FormVersion"), QString::number(snap.formVersion));

    const WindowPlacement &p = snap.placement;
    w.writeTextElement(QStringLiteral("ShowCmd"), QString::number(p.showCmd));
    w.writeTextElement(QStringLiteral("Flags"), QString::number(p.flags));
    w.writeTextElement(QStringLiteral("PixelsPerInch"), QString::number(p.pixelsPerInch));
    w.writeTextElement(QStringLiteral("MinMaxPos"), RectText(p.minMaxPos));
    w.writeTextElement(QStringLiteral("NormPos"), RectText(p.normPos));
    // Works on a copy so the snapshot keeps the entries as read. The current screen's pair either
    // replaces the entries with those names or is appended.
    QList<QPair<QString, QString>> screenEntries = p.screenEntries;
    // With an invalid or empty screen size no entries are added, and only the ones read are
    // written back.
    if (p.screen.isValid() && !p.screen.isEmpty()) {
        auto put = [&](const QString &name, const QString &value) {
            for (auto &entry : screenEntries) {
                if (entry.first == name) {
                    entry.second = value;
                    return;
                }
            }
            screenEntries.append({name, value});
        };
        put(ScreenEntryName(QStringLiteral("MinMaxPos"), p.screen), RectText(p.minMaxPos));
        put(ScreenEntryName(QStringLiteral("NormPos"), p.screen), RectText(p.normPos));
    }
    for (const auto &entry : screenEntries)
        w.writeTextElement(entry.first, entry.second);

    const auto all = AllSettings();
    for (int i = 0; i < int(all.size()); ++i) {
        const SettingInfo &info = all[i];
        if (!info.stored)
            continue;
        const auto id = static_cast<SettingId>(i);
        const QString name = ElementName(QString::fromLatin1(info.elementName));
        if (info.kind == SettingKind::Font) {
            WriteFont(w, name, snap.values.font(id));
        } else if (info.kind == SettingKind::FontOptions) {
            WriteFontOptions(w, name, snap.values.fontOptions(id));
        } else {
            w.writeStartElement(name);
            WriteExactText(w, snap.values.valueText(id));
            w.writeEndElement();
        }
    }
    for (const auto &entry : snap.otherEntries) {
        w.writeStartElement(ElementName(entry.first));
        WriteExactText(w, entry.second);
        w.writeEndElement();
    }
    // An absent index is written as 0, the stored form for no project.
    w.writeTextElement(kLastProjectIdx, ScrambleLastProjectIdx(snap.lastProjectIdx.value_or(0)));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

SettingsReadResult SettingsFile::load()
{
    const LoadResult<QByteArray> raw = ReadWholeFile(m_path);
    SettingsReadResult result;
    // A missing file leaves the result as default-constructed and the snapshot untouched.
    if (raw.status == LoadStatus::Missing)
        return result;  // first run: the first-run values stand
    if (raw.failed()) {
        result.status = LoadStatus::Failed;
        result.error = raw.error;
        // The values in memory (the first-run ones on a first load) are remembered so that save
        // can tell whether the user has changed anything since.
        m_backUpBeforeWrite = true;
        m_valuesAtFailedLoad = m_snapshot.values;
        return result;
    }
    result = ParseSettings(raw.value, m_path);
    if (result.ok()) {
        m_snapshot = result.value;
        m_backUpBeforeWrite = false;
        m_valuesAtFailedLoad.reset();
        // Kept so that saveIfChanged can compare a new serialisation with the bytes as read.
        m_lastBytes = raw.value;
    } else {
        // m_snapshot is left as it was; the parsed snapshot is not taken.
        m_backUpBeforeWrite = true;
        m_valuesAtFailedLoad = m_snapshot.values;
    }
    return result;
}

SaveResult SettingsFile::save()
{
    // A file that could not be read stays as it is until the user changes a
    // setting: the first-run values in memory are no reason to replace it.
    if (m_valuesAtFailedLoad && m_snapshot.values == *m_valuesAtFailedLoad)
        return SaveResult::success();
    // The flag is cleared once the backup succeeds, even if the write below then fails, so a later
    // save does not back the file up again.
    if (m_backUpBeforeWrite) {
        const SaveResult backup = BackUpUnreadableFile(m_path);
        if (!backup.ok)
            return backup;
        m_backUpBeforeWrite = false;
    }
    // The settings folder may not exist yet on a first run, so it is created before writing.
    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    if (!folder.exists() && !QDir().mkpath(folder.absoluteFilePath()))
        return SaveResult::failure(QStringLiteral("Cannot write \"%1\": the folder \"%2\" cannot be created.")
                                       .arg(m_path, folder.absoluteFilePath()));
    const QByteArray bytes = SerializeSettings(m_snapshot);
    const SaveResult result = WriteFileAtomically(m_path, bytes);
    // m_lastBytes changes only on success, so after a failed write saveIfChanged still sees a
    // difference and tries again.
    if (result.ok) {
        m_lastBytes = bytes;
        // A successful write ends the failed-load guard, so later saves write even if the values
        // return to their first-run state.
        m_valuesAtFailedLoad.reset();
    }
    return result;
}

SaveResult SettingsFile::saveIfChanged()
{
    // A write is skipped only when four things hold: no backup is due, bytes were recorded by a
    // successful load or save, the new serialisation equals them byte for byte, and the file still
    // exists. A deleted file is therefore written again. After a first run with no file,
    // m_lastBytes is empty and save always runs.
    if (!m_backUpBeforeWrite && !m_lastBytes.isEmpty() && SerializeSettings(m_snapshot) == m_lastBytes
        && QFileInfo::exists(m_path))
        return SaveResult::success();
    return save();
}

}  // namespace kx
