#include "analysis/projection.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/aggregate.h"
#include "core/complex_term.h"
#include "core/predicates.h"

namespace quarn {

bool ProjectionAbsorptionIndex = true;

namespace {

// Auxiliary names must be one-to-one: two rewritings share an auxiliary
// predicate exactly when their names are equal, so the name must tell every
// part apart. The parts that come from the program's own names (the
// literal's predicate and symbolic constants) can hold any character, so
// they are written escaped: a backslash before each backslash, double quote
// and closing bracket. Then the first double quote after the leading "\"_"
// ends the predicate's name, and a constant's "]" closes its pattern. A
// name read from the program holds at most two double quotes; an auxiliary
// name holds at least three, so it never meets a predicate of the program.
void appendEscaped(std::string& name, std::string_view text) {
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == ']') name += '\\';
        name += c;
    }
}

// Starts an auxiliary name: double quote, underscore (the pair makes it
// hidden), the escaped predicate name and the double quote that ends it.
std::string auxiliaryNameStart(const ATOM& atom) {
    std::string name = "\"_";
    appendEscaped(name, atom.getName());
    name += '"';
    return name;
}

// Appends "position=" and the value of an integer ("int[v]") or of a
// symbolic constant (its name escaped, with a backslash before a leading
// digit, which would otherwise read as the position of a repeated
// variable); nothing for any other term.
void projectionTermPattern(std::string& name, unsigned position, TERM t) {
    name += std::to_string(position);
    name += '=';
    if (t.isInt()) {
        name += "int[" + std::to_string(t.getInt()) + "]";
    } else if (t.isConst()) {
        const std::string_view constant = t.getName();
        if (!constant.empty() && constant.front() >= '0' && constant.front() <= '9') name += '\\';
        appendEscaped(name, constant);
    }
}

// Appends the position, and "=q" when the variable occurred before at q.
void projectionArgumentName(std::string& name, unsigned position, unsigned previous) {
    name += std::to_string(position);
    if (previous != 0) {
        name += '=';
        name += std::to_string(previous);
    }
}

// One numbered body literal of the element being rewritten.
struct NUMBERED {
    size_t bodyIndex = 0;            // position in the former body
    bool aggregate = false;          // an aggregate (ordinary numbering)
    bool rewritten = false;          // replaced (ordinary) or absorbed (built-in)
};

// The rewriting of one rule or constraint: its head (none for a
// constraint) and body are copies, so that appending auxiliary rules to the
// rule vector cannot move them.
class ProjectionRewriter {
public:
    ProjectionRewriter(const DISJUNCTION* head, const CONJUNCTION& body, std::vector<RULE>& rules)
        : head(head), body(body), rules(rules) {}

    // Fills `result` and answers true when the body was rewritten.
    bool run(CONJUNCTION& result) {
        if (!eligible() || !scan()) return false;
        indexAbsorptions();
        project();
        pushDown();
        if (auxiliary.empty()) return false;
        for (const ATOM& a : auxiliary) result.add(LITERAL(a, false));
        std::vector<bool> dropped(body.size(), false);
        for (const NUMBERED& n : ordinary)
            if (n.rewritten) dropped[n.bodyIndex] = true;
        for (const NUMBERED& n : builtins)
            if (n.rewritten) dropped[n.bodyIndex] = true;
        for (size_t i = 0; i < body.size(); ++i)
            if (!dropped[i]) result.add(body[i]);
        return true;
    }

private:
    // At least two positive body literals whose predicate is not a built-in.
    bool eligible() const {
        unsigned count = 0;
        for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
            if (!it->getAtom().isBuiltin()) ++count;
        return count >= 2;
    }

    unsigned variableCount() const {
        unsigned highest = 0;
        bool any = false;
        auto note = [&](const TERM& t) {
            if (t.getMaxVar(highest)) any = true;
        };
        auto noteAtom = [&](const ATOM& a, auto& self) -> void {
            if (!a.isAggregate()) {
                for (const TERM& t : a.getParams()) note(t);
                return;
            }
            const AGGREGATEATOM& agg = a.getAggregate();
            note(agg.lowerGuard);
            note(agg.upperGuard);
            for (const TERM& t : agg.getFunction().getVariables()) note(t);
            for (const LITERAL& l : agg.getFunction().getConjunction()) self(l.getAtom(), self);
        };
        if (head)
            for (const ATOM& a : *head) noteAtom(a, noteAtom);
        for (const LITERAL& l : body) noteAtom(l.getAtom(), noteAtom);
        return any ? highest + 1 : 0;
    }

    void setShared(TERM t) {
        if (t.isVar() && status[t.getIndex()] < 2) status[t.getIndex()] = 2;
    }

    // Every variable of the term, at any depth, is shared.
    void shareAll(TERM t) {
        if (t.isVar()) {
            setShared(t);
        } else if (t.isComplex()) {
            ComplexTermsTable.get(t.getIndex()).foreachVar([&](const TERM& v) { setShared(v); });
        }
    }

    // Fills the tables; false when a compound term stops the rewriting.
    bool scan() {
        const unsigned n = variableCount();
        status.assign(n, 0);
        lastLiteral.assign(n, 0);
        seenIn.assign(n, 0);
        row.assign(n, 0);
        previous.assign(n, 0);
        if (head)
            for (const ATOM& a : *head)
                for (const TERM& t : a.getParams()) {
                    if (t.isComplex()) return false;
                    setShared(t);
                }
        for (size_t i = 0; i < body.size(); ++i) {
            const LITERAL& l = body[i];
            const ATOM& a = l.getAtom();
            if (a.isAggregate()) {
                if (!l.isNegative()) {
                    NUMBERED lit;
                    lit.bodyIndex = i;
                    lit.aggregate = true;
                    ordinary.push_back(lit);
                }
                const AGGREGATEATOM& agg = a.getAggregate();
                setShared(agg.lowerGuard);
                setShared(agg.upperGuard);
                const CONJUNCTION& inner = agg.getFunction().getConjunction();
                for (size_t k = 0; k < inner.size(); ++k)
                    for (const TERM& t : inner[k].getAtom().getParams()) {
                        if (k == 0 && t.isComplex()) return false;
                        // Every literal of the conjunction counts, so that a
                        // variable shared with any of them is never projected.
                        shareAll(t);
                    }
                for (const TERM& t : agg.getFunction().getVariables()) shareAll(t);
                continue;
            }
            for (const TERM& t : a.getParams())
                if (t.isComplex()) return false;
            if (a.isBuiltin()) {
                NUMBERED lit;
                lit.bodyIndex = i;
                for (const TERM& t : a.getParams())
                    if (t.isVar()) setShared(t);
                builtins.push_back(lit);
            } else if (!l.isNegative()) {
                NUMBERED lit;
                lit.bodyIndex = i;
                // Each variable counts once per literal.
                const unsigned number = unsigned(ordinary.size());
                for (const TERM& t : a.getParams()) {
                    if (!t.isVar()) continue;
                    const uint64_t v = t.getIndex();
                    if (seenIn[v] != number + 1) {
                        seenIn[v] = number + 1;
                        ++status[v];
                        lastLiteral[v] = number;
                    }
                }
                ordinary.push_back(lit);
            } else {
                for (const TERM& t : a.getParams()) setShared(t);
            }
        }
        return true;
    }

    bool projectable(TERM t) const { return t.isVar() && status[t.getIndex()] == 1; }

    // The row of the ordinary literal L: per variable its 1-based last
    // position in L. Loaded for one literal at a time and cleared after, so
    // the table stays one entry per variable, whatever the body's length.
    void loadRow(const NUMBERED& L) {
        const std::vector<TERM>& args = body[L.bodyIndex].getAtom().getParams();
        for (size_t p = 0; p < args.size(); ++p)
            if (args[p].isVar()) row[args[p].getIndex()] = unsigned(p + 1);
    }
    void clearRow(const NUMBERED& L) {
        for (const TERM& t : body[L.bodyIndex].getAtom().getParams())
            if (t.isVar()) row[t.getIndex()] = 0;
    }

    // Whether every variable of built-in B occurs in the ordinary literal L,
    // whose row is loaded.
    bool absorbs(const NUMBERED& B) const {
        for (const TERM& t : body[B.bodyIndex].getAtom().getParams())
            if (t.isVar() && row[t.getIndex()] == 0) return false;
        return true;
    }

    // Fills `absorbedStart`/`absorbedList`: per ordinary literal the numbers
    // of the built-ins whose variables all occur in it, in body order.
    // Without the index, every literal is checked against every built-in;
    // with it, a built-in is checked only against the literals holding its
    // rarest variable, and a built-in without variables belongs to every
    // literal. Aggregates get empty lists.
    void indexAbsorptions() {
        const size_t literals = ordinary.size();
        absorbedStart.assign(literals + 1, 0);
        absorbedList.clear();
        std::vector<unsigned> found;
        if (!ProjectionAbsorptionIndex) {
            for (size_t j = 0; j < literals; ++j) {
                if (!ordinary[j].aggregate) {
                    loadRow(ordinary[j]);
                    for (size_t b = 0; b < builtins.size(); ++b)
                        if (absorbs(builtins[b])) absorbedList.push_back(unsigned(b));
                    clearRow(ordinary[j]);
                }
                absorbedStart[j + 1] = absorbedList.size();
            }
            return;
        }
        // Per variable: the ordinary literals holding it, counted once each.
        const size_t vars = status.size();
        holders.assign(vars, 0);
        stamp.assign(vars, 0);
        for (size_t j = 0; j < literals; ++j) {
            if (ordinary[j].aggregate) continue;
            for (const TERM& t : body[ordinary[j].bodyIndex].getAtom().getParams())
                if (t.isVar() && stamp[t.getIndex()] != j + 1) {
                    stamp[t.getIndex()] = unsigned(j + 1);
                    ++holders[t.getIndex()];
                }
        }
        // Each built-in with variables waits at its rarest variable (the
        // first of the rarest); buckets in built-in order.
        std::vector<unsigned> pivot(builtins.size(), UINT32_MAX);
        std::vector<unsigned> varFree;
        std::vector<size_t> bucketStart(vars + 1, 0);
        for (size_t b = 0; b < builtins.size(); ++b) {
            unsigned best = UINT32_MAX;
            bool any = false;
            for (const TERM& t : body[builtins[b].bodyIndex].getAtom().getParams()) {
                if (!t.isVar()) continue;
                any = true;
                if (best == UINT32_MAX || holders[t.getIndex()] < holders[best]) best = unsigned(t.getIndex());
            }
            if (!any) {
                varFree.push_back(unsigned(b));
            } else if (holders[best] != 0) {
                pivot[b] = best;
                ++bucketStart[best + 1];
            }
        }
        for (size_t v = 0; v < vars; ++v) bucketStart[v + 1] += bucketStart[v];
        // Filled from the back of each bucket, built-ins taken last first.
        std::vector<unsigned> bucket(bucketStart[vars]);
        {
            std::vector<size_t> fill(bucketStart.begin() + 1, bucketStart.end());
            for (size_t b = builtins.size(); b-- > 0;)
                if (pivot[b] != UINT32_MAX) bucket[--fill[pivot[b]]] = unsigned(b);
        }
        std::fill(stamp.begin(), stamp.end(), 0);
        for (size_t j = 0; j < literals; ++j) {
            if (!ordinary[j].aggregate) {
                const NUMBERED& L = ordinary[j];
                loadRow(L);
                found.clear();
                for (const TERM& t : body[L.bodyIndex].getAtom().getParams()) {
                    if (!t.isVar() || stamp[t.getIndex()] == j + 1) continue;
                    const size_t v = t.getIndex();
                    stamp[v] = unsigned(j + 1);
                    for (size_t k = bucketStart[v]; k < bucketStart[v + 1]; ++k)
                        if (absorbs(builtins[bucket[k]])) found.push_back(bucket[k]);
                }
                clearRow(L);
                std::sort(found.begin(), found.end());
                const size_t from = absorbedList.size();
                absorbedList.insert(absorbedList.end(), found.begin(), found.end());
                absorbedList.insert(absorbedList.end(), varFree.begin(), varFree.end());
                std::inplace_merge(absorbedList.begin() + long(from), absorbedList.begin() + long(from + found.size()),
                                   absorbedList.end());
            }
            absorbedStart[j + 1] = absorbedList.size();
        }
    }

    // Appends the built-in's part of an auxiliary name: "_" when negated,
    // its name, and per argument the variable's last position in L (whose
    // row is loaded) or the pattern of the value.
    void builtinPattern(std::string& name, const NUMBERED& B) const {
        const LITERAL& b = body[B.bodyIndex];
        if (b.isNegative()) name += '_';
        name += b.getAtom().getName();
        const std::vector<TERM>& args = b.getAtom().getParams();
        for (size_t q = 0; q < args.size(); ++q) {
            if (args[q].isVar()) {
                name += ',' + std::to_string(row[args[q].getIndex()]);
            } else {
                name += ",[";
                projectionTermPattern(name, unsigned(q + 1), args[q]);
                name += ']';
            }
        }
    }

    // Makes the auxiliary atom, and its defining rule when the name is new:
    // the positive absorbed built-ins, L, then the negative ones.
    void makeAuxiliary(const std::string& name, std::vector<TERM> args, const NUMBERED& L,
                       const std::vector<size_t>& absorbed) {
        const bool known = PredicatesTable.find(name).second;
        ATOM aux(name, std::move(args), PREDICATE_NAMES::IDB);
        if (!known) {
            CONJUNCTION auxBody;
            for (size_t b : absorbed)
                if (!body[b].isNegative()) auxBody.add(body[b]);
            auxBody.add(body[L.bodyIndex]);
            for (size_t b : absorbed)
                if (body[b].isNegative()) auxBody.add(body[b]);
            rules.emplace_back(DISJUNCTION{aux}, std::move(auxBody));
        }
        auxiliary.push_back(std::move(aux));
    }

    // Replaces each literal holding a projectable variable, once, when its
    // smallest projectable variable is reached.
    void project() {
        for (size_t v = 0; v < status.size(); ++v) {
            if (status[v] != 1) continue;
            NUMBERED& L = ordinary[lastLiteral[v]];
            if (L.rewritten) continue;
            L.rewritten = true;
            const ATOM& atom = body[L.bodyIndex].getAtom();
            std::string name = auxiliaryNameStart(atom);
            std::vector<TERM> args;
            const std::vector<TERM>& params = atom.getParams();
            for (size_t i = 0; i < params.size(); ++i) {
                const TERM t = params[i];
                const unsigned p = unsigned(i + 1);
                if (!t.isVar()) {
                    name += ",[";
                    projectionTermPattern(name, p, t);
                    name += ']';
                    continue;
                }
                unsigned& prev = previous[t.getIndex()];
                if (projectable(t)) {
                    name += ',';
                    projectionArgumentName(name, p, prev);
                } else {
                    args.push_back(t);
                    if (prev != 0) name += ",[" + std::to_string(p) + "=" + std::to_string(prev) + "]";
                }
                prev = p;
            }
            for (const TERM& t : params)
                if (t.isVar()) previous[t.getIndex()] = 0;
            std::vector<size_t> absorbed;
            loadRow(L);
            const size_t j = lastLiteral[v];
            for (size_t k = absorbedStart[j]; k < absorbedStart[j + 1]; ++k) {
                NUMBERED& B = builtins[absorbedList[k]];
                builtinPattern(name, B);
                absorbed.push_back(B.bodyIndex);
                B.rewritten = true;
            }
            clearRow(L);
            name += '"';
            makeAuxiliary(name, std::move(args), L, absorbed);
        }
    }

    // L's own pattern for the push-down: values and repeated variables.
    // Uses `previous` (all zero before and after) for the variables' last
    // positions.
    std::string ownPattern(const ATOM& atom) {
        std::string pattern;
        const std::vector<TERM>& params = atom.getParams();
        for (size_t i = 0; i < params.size(); ++i) {
            const TERM t = params[i];
            const unsigned p = unsigned(i + 1);
            if (!t.isVar()) {
                pattern += ",[";
                projectionTermPattern(pattern, p, t);
                pattern += ']';
                continue;
            }
            unsigned& prev = previous[t.getIndex()];
            if (prev != 0) pattern += ",[" + std::to_string(p) + "=" + std::to_string(prev) + "]";
            prev = p;
        }
        for (const TERM& t : params)
            if (t.isVar()) previous[t.getIndex()] = 0;
        return pattern;
    }

    // Moves the built-ins whose variables all occur in one remaining
    // ordinary literal into an auxiliary rule over that literal.
    void pushDown() {
        for (size_t j = 0; j < ordinary.size(); ++j) {
            NUMBERED& L = ordinary[j];
            if (L.rewritten || L.aggregate) continue;
            const ATOM& atom = body[L.bodyIndex].getAtom();
            if (atom.getParams().empty()) continue;
            std::string name = auxiliaryNameStart(atom);
            const std::string own = ownPattern(atom);
            std::vector<size_t> absorbed;
            loadRow(L);
            for (size_t k = absorbedStart[j]; k < absorbedStart[j + 1]; ++k) {
                NUMBERED& B = builtins[absorbedList[k]];
                name += own;
                builtinPattern(name, B);
                absorbed.push_back(B.bodyIndex);
                B.rewritten = true;
            }
            clearRow(L);
            if (absorbed.empty()) continue;
            L.rewritten = true;
            name += '"';
            makeAuxiliary(name, atom.getParams(), L, absorbed);
        }
    }

    const DISJUNCTION* head;
    const CONJUNCTION& body;
    std::vector<RULE>& rules;

    std::vector<unsigned> status;       // per variable: ordinary literals holding it, >= 2 when shared
    std::vector<unsigned> lastLiteral;  // per variable: number of the last ordinary literal holding it
    std::vector<unsigned> seenIn;       // per variable: 1 + number of the last ordinary literal that counted it
    std::vector<unsigned> row;          // per variable: its last position in the loaded literal (loadRow), 0
    std::vector<unsigned> previous;     // per variable: last position met while naming one literal, else 0
    std::vector<NUMBERED> ordinary;     // ordinary positive literals and positive aggregates, in body order
    std::vector<NUMBERED> builtins;     // built-in literals, in body order
    std::vector<ATOM> auxiliary;        // the auxiliary atoms, in the order made
    std::vector<size_t> absorbedStart;   // per ordinary literal j: its built-ins are absorbedList[start[j], start[j+1])
    std::vector<unsigned> absorbedList;  // numbers in `builtins`, ascending per literal
    std::vector<unsigned> holders;       // per variable: ordinary literals holding it (indexAbsorptions)
    std::vector<unsigned> stamp;         // per variable: 1 + number of the last literal that met it, or 0
};

}  // namespace

void projectionRewriting(std::vector<RULE>& rules) {
    const size_t count = rules.size();
    for (size_t i = 0; i < count; ++i) {
        if (!rules[i].getBody() || rules[i].getBody()->empty()) continue;
        // Copies: appending auxiliary rules may move the vector.
        const DISJUNCTION head = rules[i].getHead() ? *rules[i].getHead() : DISJUNCTION{};
        const CONJUNCTION body = *rules[i].getBody();
        CONJUNCTION result;
        if (ProjectionRewriter(&head, body, rules).run(result))
            rules[i].setBody(std::make_unique<CONJUNCTION>(std::move(result)));
    }
}

void projectionRewritingConstraints(std::vector<CONSTRAINT>& constraints, std::vector<RULE>& rules) {
    for (CONSTRAINT& c : constraints) {
        if (c.getBody().empty()) continue;
        const CONJUNCTION body = c.getBody();
        CONJUNCTION result;
        if (ProjectionRewriter(nullptr, body, rules).run(result)) c.getBody() = std::move(result);
    }
}

}  // namespace quarn
