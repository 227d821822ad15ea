#include "frontends/sql/statement_tree.h"

namespace quarn {

std::string constantOfQuotedText(const std::string& text) {
    bool identifier = !text.empty() && text[0] >= 'a' && text[0] <= 'z';
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            identifier = false;
    return identifier ? text : "\"" + text + "\"";
}

}  // namespace quarn
