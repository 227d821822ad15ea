/*
 * Gives the tree destructor and the mapping of quoted SQL texts to rule-language constants.
 */
#include "frontends/sql/statement_tree.h"

namespace quarn {

SSC_Tree::~SSC_Tree() {
    // A stack replaces recursion. Each popped tree's children are moved out before it is
    // destroyed, so its own destructor finds both subtrees empty.
    std::vector<std::unique_ptr<SSC_Tree>> pending;
    if (left) pending.push_back(std::move(left));
    if (right) pending.push_back(std::move(right));
    while (!pending.empty()) {
        std::unique_ptr<SSC_Tree> tree = std::move(pending.back());
        pending.pop_back();
        if (tree->left) pending.push_back(std::move(tree->left));
        if (tree->right) pending.push_back(std::move(tree->right));
    }
}

std::string constantOfQuotedText(const std::string& text) {
    // An empty text never counts as an identifier and so comes back as a quoted string. "abc"
    // stays abc, while "Abc" and "a b" come back in double quotes.
    bool identifier = !text.empty() && text[0] >= 'a' && text[0] <= 'z';
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            identifier = false;
    return identifier ? text : "\"" + text + "\"";
}

}  // namespace quarn
