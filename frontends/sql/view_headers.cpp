#include "frontends/sql/view_headers.h"

#include <utility>

#include "frontends/sql/sql_scanner.h"
#include "input/parse_state.h"
#include "sql_parser.hpp"

namespace quarn {

namespace {

// Reads the view lists token by token: a view is
//   name [ "(" column { "," column } ")" ] AS "(" query ")"
// after WITH [RECURSIVE] or after the "," that follows a view's query. Any
// other token ends the list. Parentheses are counted everywhere, so that
// the ")" closing a view's query is found and its WITH's list goes on,
// also after WITHs inside the query.
class HeaderFinder {
public:
    WithViews withs;

    void take(int token, std::string text) {
        if (inList(token, std::move(text))) return;
        state = OUTSIDE;
        if (token == SQL_WITH) {
            with = withs.size();
            withs.emplace_back();
            state = LIST_START;
        } else if (token == '(') {
            ++depth;
        } else if (token == ')') {
            if (depth > 0) --depth;
            if (!queries.empty() && queries.back().depth == depth) {
                with = queries.back().with;
                queries.pop_back();
                state = VIEW_END;
            }
        }
    }

private:
    enum State { OUTSIDE, LIST_START, VIEW_START, NAMED, COLUMN, COLUMN_END, COLUMNS_DONE, AS_SEEN, VIEW_END };
    // A view's query being read: its WITH and the depth outside it.
    struct Query {
        size_t with;
        size_t depth;
    };

    State state = OUTSIDE;
    size_t with = 0;  // the WITH whose list is read
    size_t depth = 0;
    std::vector<Query> queries;
    std::string name;
    std::vector<std::string> columns;
    size_t order = 0;

    // True when the token goes on the list being read.
    bool inList(int token, std::string text) {
        switch (state) {
        case OUTSIDE: return false;
        case LIST_START:
            if (token == SQL_RECURSIVE) return advance(VIEW_START);
            [[fallthrough]];
        case VIEW_START:
            if (token != SQL_IDENTIFIER) return false;
            name = std::move(text);
            columns.clear();
            return advance(NAMED);
        case NAMED:
            if (token == SQL_AS) return advance(AS_SEEN);
            if (token != '(') return false;
            ++depth;
            return advance(COLUMN);
        case COLUMN:
            if (token != SQL_IDENTIFIER) return false;
            columns.push_back(std::move(text));
            return advance(COLUMN_END);
        case COLUMN_END:
            if (token == ',') return advance(COLUMN);
            if (token != ')') return false;
            --depth;
            return advance(COLUMNS_DONE);
        case COLUMNS_DONE:
            return token == SQL_AS && advance(AS_SEEN);
        case AS_SEEN:
            if (token != '(') return false;
            withs[with].push_back(ViewHeader{std::move(name), std::move(columns), order++});
            queries.push_back(Query{with, depth});
            ++depth;
            return advance(OUTSIDE);
        case VIEW_END:
            return token == ',' && advance(VIEW_START);
        }
        return false;
    }

    bool advance(State next) {
        state = next;
        return true;
    }
};

}  // namespace

std::optional<WithViews> findViewHeaders(std::istream& input, std::string& copy) {
    const unsigned line = LineNumber;
    HeaderFinder finder;
    startSqlScanning(input, &copy);
    int token;
    while ((token = sqlNextToken()) != 0 && token != SQL_SQLYYerror) {
        std::string text;
        if (token == SQL_IDENTIFIER || token == SQL_STRING) {
            text = std::move(*sqlyylval.text);
            delete sqlyylval.text;
        }
        finder.take(token, std::move(text));
    }
    stopSqlScanning();
    LineNumber = line;
    if (token == SQL_SQLYYerror) return std::nullopt;
    return std::move(finder.withs);
}

}  // namespace quarn
