/*
 * Connects the editor's web-language highlighting to one shared lexer engine. The constructor
 * builds one style model per syntax menu item over that engine and copies the "php2" colour scheme
 * into the engine's attributes, again on every change of the set. It also installs a factory
 * through which the set asks Create for a per-document QsciLexer bound to the item's model.
 * Preference setters write the engine's options or its inactive attribute and call
 * DefHighlightChange where the rules change. The destructor removes the factory so the set cannot
 * call into a destroyed object.
 */
#include "app/ui/webhighlighters.h"

#include "documents/colourfile.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/mainchildform.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/qsci/webLexStyleModel.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexOptions.h"

#include <QFont>

using namespace kx::lexer;

namespace {

TWebLexColor toLexColor(qint32 value)
{
    // kColourNone and any value colourValueToArgb cannot convert both give a default TWebLexColor.
    if (value == kColourNone)
        return {};
    const std::optional<quint32> argb = colourValueToArgb(value);
    if (!argb)
        return {};
    // Red, green and blue come from bits 16–23, 8–15 and 0–7, and the uint8_t casts drop
    // everything above, so 0xFF336699 gives 0x33, 0x66 and 0x99.
    return TWebLexColor::rgb(uint8_t(*argb >> 16), uint8_t(*argb >> 8), uint8_t(*argb));
}

TWebLexColor toLexColor(const QColor &colour)
{
    // An invalid QColor maps to the same default colour as kColourNone.
    return colour.isValid() ? TWebLexColor::rgb(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()))
                            : TWebLexColor{};
}

} // namespace

TWebHighlighters::TWebHighlighters(THighlighterSet &set, QObject *parent)
    : QObject(parent), m_set(set), m_engine(std::make_unique<TWebLexEngine>())
{
    // One model per menu item: the intelligent item and HTML are two
    // highlighters of the same class, as PHP files and HTML files differ.
    const std::pair<TSyntaxItem, TWebLexClass> items[] = {
        {TSyntaxItem::Multi, TWebLexClass::Html}, {TSyntaxItem::PHP, TWebLexClass::PhpCli},
        {TSyntaxItem::HTML, TWebLexClass::Html},  {TSyntaxItem::CSS, TWebLexClass::Css},
        {TSyntaxItem::XML, TWebLexClass::Xml},    {TSyntaxItem::JS, TWebLexClass::Es},
    };
    for (const auto &[item, cls] : items) {
        // The models are children of this object, so Qt deletes them with it; m_models only points
        // at them.
        m_models[item] = new TWebLexStyleModel(cls, m_engine.get(), this);
        // The documents' colouring follows the versions and PHP tags the
        // settings give the shared engine. XML keeps its own: with the
        // short open tag an XML declaration would read as PHP.
        if (cls != TWebLexClass::Xml)
            m_models[item]->highlighter().OptionsBase().SetUseEngineOptions(true);
    }
    // Run once before connecting, so the engine starts with the current scheme instead of waiting
    // for the first change.
    ApplyColours();
    connect(&m_set, &THighlighterSet::changed, this, &TWebHighlighters::ApplyColours);
    m_set.setWebFactory([this](TSyntaxItem item, const QFont &font, const QColor &paper, QObject *owner) {
        return Create(item, font, paper, owner);
    });
}

TWebHighlighters::~TWebHighlighters()
{
    m_set.setWebFactory(nullptr);
}

TWebLexStyleModel *TWebHighlighters::Model(TSyntaxItem item) const
{
    auto it = m_models.find(item);
    return it == m_models.end() ? nullptr : it->second;
}

QsciLexer *TWebHighlighters::Create(TSyntaxItem item, const QFont &font, const QColor &paper, QObject *parent)
{
    TWebLexStyleModel *model = Model(item);
    auto *window = qobject_cast<TMainChildForm *>(parent);
    // Null unless the item has a model and parent is a TMainChildForm that has an edit memo.
    if (!model || !window || !window->EditMemo())
        return nullptr;
    // Every lexer of this item uses this same model object, so it holds the font and paper of the
    // latest call.
    model->setFont(font);
    model->setEditorColours(model->editorForeground(), paper);
    return new TWebLexQsciLexer(window->EditMemo()->scintilla(), model);
}

void TWebHighlighters::SetVersions(int phpVersion, int cssVersion, int htmlVersion)
{
    TWebLexEngineOptions &options = m_engine->Options();
    // The indexes are cast straight to the enum values, so the preference items must stay in enum
    // order.
    options.SetPhpVersion(static_cast<TWebLexPhpVersion>(phpVersion));
    options.SetCssVersion(static_cast<TWebLexCssVersion>(cssVersion));
    options.SetHtmlVersion(static_cast<TWebLexHtmlVersion>(htmlVersion));
    m_engine->DefHighlightChange();
}

void TWebHighlighters::SetPhpTags(bool shortOpenTag, bool aspTags)
{
    TWebLexEngineOptions &options = m_engine->Options();
    // Unchanged tags return early, so no re-highlight is requested.
    if (options.PhpShortOpenTag() == shortOpenTag && options.PhpAspTags() == aspTags)
        return;
    options.SetPhpShortOpenTag(shortOpenTag);
    options.SetPhpAspTags(aspTags);
    m_engine->DefHighlightChange();
}

void TWebHighlighters::SetInactiveCode(bool on, const QColor &foreground, const QColor &background)
{
    TWebLexAttribute &inactive = m_engine->InactiveAttri();
    inactive.SetForeground(toLexColor(foreground));
    inactive.SetBackground(toLexColor(background));
    // Only the intelligent item's model gets the switch; the colours are set on the shared engine.
    if (TWebLexStyleModel *model = Model(TSyntaxItem::Multi))
        model->setActiveHighlighterSwitch(on);
}

bool TWebHighlighters::ActiveHighlighterSwitch() const
{
    const TWebLexStyleModel *model = Model(TSyntaxItem::Multi);
    return model && model->activeHighlighterSwitch();
}

void TWebHighlighters::SetActiveHighlighterSwitch(bool on)
{
    if (TWebLexStyleModel *model = Model(TSyntaxItem::Multi))
        model->setActiveHighlighterSwitch(on);
}

void TWebHighlighters::ApplyColours()
{
    for (const TColourAttribute &colour : m_set.colours(QStringLiteral("php2"))) {
        // Scheme entries with no matching engine attribute are skipped.
        TWebLexAttribute *attribute = m_engine->FindAttribute(colour.name.toStdString());
        if (!attribute)
            continue;
        attribute->SetForeground(toLexColor(colour.foreground));
        attribute->SetBackground(toLexColor(colour.background));
        attribute->SetStyle(uint8_t(colour.style));
    }
}
