#pragma once

// The element tree behind the projects bindings (not part of the API).

#include <QString>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

struct TXMLNode
{
    QString Name;
    QXmlStreamAttributes Attributes; // kept for elements we do not bind
    QString Text;
    std::vector<std::shared_ptr<TXMLNode>> Children;

    TXMLNode *FirstChild(const QString &name) const
    {
        for (const auto &child : Children)
            if (child->Name == name)
                return child.get();
        return nullptr;
    }
};

inline std::shared_ptr<TXMLNode> NewNode(const QString &name)
{
    auto node = std::make_shared<TXMLNode>();
    node->Name = name;
    return node;
}

// Reads a whole XML document into a node tree; null with an error text
// when it is not well-formed.
std::shared_ptr<TXMLNode> ParseXmlTree(const QByteArray &xml, QString *error);
