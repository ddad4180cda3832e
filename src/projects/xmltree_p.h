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

    TXMLNode() = default;
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;
    // Frees a deep subtree without one call level per element.
    ~TXMLNode()
    {
        std::vector<std::shared_ptr<TXMLNode>> pending = std::move(Children);
        while (!pending.empty()) {
            std::shared_ptr<TXMLNode> node = std::move(pending.back());
            pending.pop_back();
            if (node.use_count() == 1) {
                for (auto &child : node->Children)
                    pending.push_back(std::move(child));
                node->Children.clear();
            }
        }
    }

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
