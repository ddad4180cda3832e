#pragma once

// A small XML reader for the built-in catalogue: elements, attributes and
// plain text, nothing else (no comments, CDATA or entity decoding).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>

class QIODevice;

class EVirtualException : public std::runtime_error {
public:
    explicit EVirtualException(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

struct TVirtualXmlAttrib {
    QByteArray Name;
    QByteArray Value;
    TVirtualXmlAttrib *Next = nullptr;
};

constexpr uint8_t xnkEmpty = 0;      // written with "/>" (or no content at all)
constexpr uint8_t xnkChildren = 1;   // element with child elements
constexpr uint8_t xnkText = 2;       // element with text

struct TVirtualXmlNode {
    QByteArray Name;
    TVirtualXmlAttrib *FirstAttrib = nullptr;
    uint8_t Kind = xnkEmpty;
    QByteArray Text;   // raw characters between the tags (xnkText)
    TVirtualXmlNode *Parent = nullptr;
    TVirtualXmlNode *PrevSibling = nullptr;
    TVirtualXmlNode *NextSibling = nullptr;
    TVirtualXmlNode *FirstChild = nullptr;
    TVirtualXmlNode *LastChild = nullptr;
    int ChildCount = 0;
};

struct TVirtualXmlLoadResult {
    bool Ok = false;
    QString Error;   // the reader's message when not Ok
};

class TVirtualXML {
public:
    TVirtualXML();
    TVirtualXML(const TVirtualXML &) = delete;
    TVirtualXML &operator=(const TVirtualXML &) = delete;

    // Back to a single empty root and the default version and encoding.
    void Clear();
    // Replaces the document by the stream's contents, XOR-ed with the key
    // when it is not empty. On malformed input the document is left empty
    // and the result carries the message.
    TVirtualXmlLoadResult LoadFromStream(QIODevice &stream, const QByteArray &key);
    TVirtualXmlLoadResult LoadFromData(QByteArray data, const QByteArray &key);

    TVirtualXmlNode *Root() { return FRoot; }
    const TVirtualXmlNode *Root() const { return FRoot; }
    const QByteArray &Version() const { return FVersion; }
    const QByteArray &Encoding() const { return FEncoding; }

    // The parent becomes an element with children; the child is appended.
    TVirtualXmlNode *AddChild(TVirtualXmlNode *parent, uint8_t kind, const QByteArray &text,
                              const QByteArray &name);
    TVirtualXmlAttrib *AddAttrib(TVirtualXmlNode *node, const QByteArray &name, const QByteArray &value);
    static QByteArray GetAttribute(const TVirtualXmlNode *node, std::string_view name,
                                   const QByteArray &defaultValue = {});

private:
    friend class TVirtualXmlParser;
    TVirtualXmlNode *NewNode();

    std::deque<TVirtualXmlNode> FNodes;   // stable addresses
    std::deque<TVirtualXmlAttrib> FAttribs;
    TVirtualXmlNode *FRoot = nullptr;
    QByteArray FVersion;
    QByteArray FEncoding;
};
