#pragma once
// Definitions written as lines, for the merge's native tests and its fuzz
// harness: each line is an element, its leading dots its depth, then the tag
// and "|name=value" attributes ("..MITEM|text=A|id=3"). A line goes under the
// last element one level up (or the deepest one there is); a line without
// dots starts the next definition. Handler classes are any 38-character
// "{...}" text, the same class in any case.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adf/menu_merge.h"

namespace vd::adf {

// Without Windows a handler class is its text as written.
struct HandlerEntry {
    std::string clsid;
};

namespace testing {

struct ElementNode {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<ElementNode> children;
};

class NodeElement : public DefinitionElement {
public:
    explicit NodeElement(const ElementNode& node) : node_(node) {}

    std::string Tag() const override { return node_.tag; }

    bool Attribute(const char* name, std::string* value) const override {
        value->clear();
        for (const auto& attribute : node_.attributes) {
            if (attribute.first == name) {
                *value = attribute.second;
                return true;
            }
        }
        return false;
    }

    std::vector<std::unique_ptr<DefinitionElement>> Children() const override {
        std::vector<std::unique_ptr<DefinitionElement>> children;
        for (const ElementNode& child : node_.children) children.push_back(std::make_unique<NodeElement>(child));
        return children;
    }

private:
    const ElementNode& node_;
};

inline ElementNode ParseElementLine(std::string_view line) {
    ElementNode node;
    for (bool first = true;; first = false) {
        const size_t end = line.find('|');
        const std::string_view field = line.substr(0, end);
        if (first) {
            node.tag = field;
        } else {
            const size_t equals = field.find('=');
            node.attributes.emplace_back(field.substr(0, equals),
                                         equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1));
        }
        if (end == std::string_view::npos) return node;
        line.remove_prefix(end + 1);
    }
}

// The root elements of `text`, one definition each.
inline std::vector<ElementNode> ParseElementLines(std::string_view text) {
    std::vector<ElementNode> roots;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '.') ++depth;
        line.remove_prefix(depth);
        if (depth == 0 || roots.empty()) {
            roots.push_back(ParseElementLine(line));
            continue;
        }
        ElementNode* parent = &roots.back();
        for (size_t level = 1; level < depth && !parent->children.empty(); ++level) parent = &parent->children.back();
        parent->children.push_back(ParseElementLine(line));
    }
    return roots;
}

// One entry per distinct class text, without regard to case.
class TextHandlers : public HandlerSource {
public:
    HandlerEntryPtr ForClass(const std::string& clsidText) override {
        if (clsidText.size() != 38 || clsidText.front() != '{' || clsidText.back() != '}') return nullptr;
        for (const HandlerEntryPtr& entry : entries) {
            if (SameClass(entry->clsid, clsidText)) return entry;
        }
        entries.push_back(std::make_shared<HandlerEntry>(HandlerEntry{clsidText}));
        return entries.back();
    }

    std::vector<HandlerEntryPtr> entries;

private:
    static bool SameClass(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
};

}  // namespace testing
}  // namespace vd::adf
