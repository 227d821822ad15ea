// The statement trees of SQL select lists and conditions, built by the SQL
// parser's actions (sql_parser.y) and read by the SELECT translation
// (translation.cpp) when the SELECT ends; the parser frees them afterwards.
//
// An SSC_Tree holds a node and up to two subtrees: attribute references and
// constants are leaves, unary minus uses the left subtree only. A number
// gives an empty tree (no node). A select list is a vector of trees in
// source order; the select-list item "*" is the attribute reference with
// correlation "*" and no attribute.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quarn {

class SSC_Node {
public:
    enum NodeType { RELSPEC = 0, OPERATOR = 1, CONSTANT = 2 };

    explicit SSC_Node(NodeType type) : nodeType(type) {}
    virtual ~SSC_Node() = default;

    // Handles the node as an item of the select list of the SELECT being
    // translated (translation.cpp).
    virtual void process() const = 0;

    const NodeType nodeType;
};

// An attribute reference: correlation (empty when not qualified) and
// attribute name.
class SSC_RelSpec : public SSC_Node {
public:
    SSC_RelSpec(std::string correlation, std::string attribute)
        : SSC_Node(RELSPEC), correlation(std::move(correlation)), attribute(std::move(attribute)) {}
    void process() const override;

    std::string correlation;
    std::string attribute;
};

// An operator. The comparisons carry the scanner's codes.
class SSC_Operator : public SSC_Node {
public:
    enum Code {
        EQUAL = 0,
        NOT_EQUAL = 1,
        LESS = 2,
        GREATER = 3,
        LESS_OR_EQUAL = 4,
        GREATER_OR_EQUAL = 5,
        OR = 6,
        AND = 7,
        PLUS = 9,
        MINUS = 10,
        TIMES = 11,
        DIVIDE = 12,
        UNARY_MINUS = 13,
    };

    explicit SSC_Operator(int code) : SSC_Node(OPERATOR), code(code) {}
    void process() const override;
    bool isComparison() const { return code >= EQUAL && code <= GREATER_OR_EQUAL; }

    const int code;
};

// A quoted text of a condition, as the name of the constant it stands for.
class SSC_Constant : public SSC_Node {
public:
    explicit SSC_Constant(std::string name) : SSC_Node(CONSTANT), name(std::move(name)) {}
    void process() const override;

    std::string name;
};

struct SSC_Tree {
    SSC_Tree() = default;
    explicit SSC_Tree(std::unique_ptr<SSC_Node> node) : node(std::move(node)) {}
    SSC_Tree(std::unique_ptr<SSC_Node> node, std::unique_ptr<SSC_Tree> left, std::unique_ptr<SSC_Tree> right)
        : node(std::move(node)), left(std::move(left)), right(std::move(right)) {}

    SSC_Tree(SSC_Tree&&) = default;
    SSC_Tree& operator=(SSC_Tree&&) = default;
    // Frees the subtrees without recursion: a condition of many comparisons
    // is a tree as deep as it is long.
    ~SSC_Tree();

    bool empty() const { return !node; }

    std::unique_ptr<SSC_Node> node;
    std::unique_ptr<SSC_Tree> left;
    std::unique_ptr<SSC_Tree> right;
};

using SelectList = std::vector<std::unique_ptr<SSC_Tree>>;

// The constant a quoted text stands for: the text itself when it is written
// like a constant of the rule language (a small letter, then letters, digits
// and underscores), otherwise the text in double quotes, as the rule
// language writes a quoted string.
std::string constantOfQuotedText(const std::string& text);

}  // namespace quarn
