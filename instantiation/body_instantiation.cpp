// Body instantiation: the depth-first join over an OrderedBody that finds
// every substitution making the body hold and hands each one to the clause
// step's callback (ground_store.cpp).
//
// Basic idea. Positive atoms are matched by their cells, built-ins and
// aggregates evaluated, negative literals tested. On failure the join does
// not simply step back: it jumps to the latest literal that can change the
// outcome (conflict-directed backjumping over the variables involved in the
// failures); after a complete instance it jumps straight back to the latest
// literal that binds a variable of the ground clause (a relevant variable),
// since the literals after it can only produce the same ground clause
// again. Jumps stop only at choice points: literals that can yield another
// binding when revisited (ordinary atoms and "#int").
#include <algorithm>
#include <bit>

#include "core/complex_term.h"
#include "core/settings.h"
#include "instantiation/grounding.h"

namespace quarn {

struct GROUNDING::BackjumpState {
    int literalCount = 0;
    int variableCount = 0;
    std::vector<int> firstBinder;        // per variable
    std::vector<int> failTarget;         // per position
    std::vector<int> relevantBefore;     // per position
    std::vector<uint8_t> callerRelevant; // per variable: the caller's relevant variables
    std::vector<uint8_t> relevant;       // per variable
    std::vector<uint8_t> relevantPosition;  // per position
    std::vector<uint8_t> conflict;       // per variable
    // Per position: the conflict variables whose first binder it is, and
    // one bit per position holding any, with a summary bit per word, so
    // that T finds the latest such position below q without a pass over
    // all variables (a long chain of built-ins would make that quadratic).
    std::vector<uint32_t> conflictsAt;
    std::vector<uint64_t> conflictBits;
    std::vector<uint64_t> conflictWords;
    int lastRelevant = -1;
    // The variables of the literal at each position, back to back:
    // [variableStart[q], variableStart[q + 1]).
    std::vector<int> variables;
    std::vector<uint32_t> variableStart;

    BackjumpState(const OrderedBody& body, const std::vector<uint8_t>* callerRelevantVariables) {
        literalCount = int(body.size);
        variableCount = body.maxVariable + 1;
        if (callerRelevantVariables) callerRelevant = *callerRelevantVariables;
        callerRelevant.resize(size_t(variableCount), 0);
        Reset();
    }

    void Reset() {
        firstBinder.assign(size_t(variableCount), -1);
        failTarget.assign(size_t(literalCount), -1);
        relevantBefore.assign(size_t(literalCount), -1);
        relevant = callerRelevant;
        relevantPosition.assign(size_t(literalCount), 0);
        conflict.assign(size_t(variableCount), 0);
        conflictsAt.assign(size_t(literalCount), 0);
        conflictBits.assign((size_t(literalCount) + 63) / 64, 0);
        conflictWords.assign((conflictBits.size() + 63) / 64, 0);
        lastRelevant = -1;
    }

    std::span<const int> VariablesAt(int q) const {
        return {variables.data() + variableStart[q], variables.data() + variableStart[q + 1]};
    }

    void Analyse(const OrderedBody& body, const uint8_t* noUndefined, const uint8_t* solved, TYPECLAUSE type) {
        // The variables of each position: an aggregate's variable set, or
        // every variable of the literal's arguments at any depth.
        variables.clear();
        variableStart.assign(size_t(literalCount) + 1, 0);
        for (int q = 0; q < literalCount; ++q) {
            const unsigned i = body.order[q];
            const BODY_LITERAL& L = body.literals[i];
            variableStart[q] = uint32_t(variables.size());
            auto add = [&](int v) {
                if (v >= variableCount) return;
                for (uint32_t k = variableStart[q]; k < variables.size(); ++k)
                    if (variables[k] == v) return;
                variables.push_back(v);
            };
            if (L.isAggregate) {
                for (int32_t v : body.aggregateVariables[i]) add(v);
            } else {
                for (const TERM& t : L.atom->getParams()) {
                    if (t.isVar())
                        add(int(t.getIndex()));
                    else if (t.isComplex())
                        ComplexTermsTable.get(t.getIndex()).foreachVar([&](const TERM& v) { add(int(v.getIndex())); });
                }
            }
        }
        variableStart[literalCount] = uint32_t(variables.size());

        std::vector<uint8_t> marked(size_t(variableCount), 0);
        for (int q = 0; q < literalCount; ++q) {
            const unsigned i = body.order[q];
            const BODY_LITERAL& L = body.literals[i];
            // Binders.
            if (!L.negative) {
                if (L.isAggregate) {
                    const TERM g = L.aggregate->lowerGuard;
                    if (L.aggregate->isAssignment && g.isVar() && int(g.getIndex()) < variableCount &&
                        !marked[g.getIndex()]) {
                        marked[g.getIndex()] = 1;
                        firstBinder[g.getIndex()] = q;
                    }
                } else {
                    for (int v : VariablesAt(q))
                        if (!marked[v]) {
                            marked[v] = 1;
                            firstBinder[v] = q;
                        }
                }
            }
            // Fail target: the latest earlier binder of one of its variables.
            int target = -1;
            for (int v : VariablesAt(q))
                if (firstBinder[v] != q) target = std::max(target, firstBinder[v]);
            failTarget[q] = target;
            // Relevance.
            if (type == CLAUSE_WEAK_CONSTRAINT) {
                for (int v : VariablesAt(q)) relevant[v] = 1;
            } else {
                const uint64_t predicate = L.isAggregate ? L.innerPredicate : L.predicate;
                const bool hasArguments = L.isAggregate ? !body.aggregateVariables[i].empty()
                                                        : !L.atom->getParams().empty();
                if (hasArguments && !(solved[predicate] && noUndefined[predicate]))
                    for (int v : VariablesAt(q)) relevant[v] = 1;
            }
        }
        for (int v = 0; v < variableCount; ++v)
            if (relevant[v] && firstBinder[v] >= 0) relevantPosition[firstBinder[v]] = 1;
        int latest = -1;
        for (int q = 0; q < literalCount; ++q) {
            relevantBefore[q] = latest;
            if (relevantPosition[q]) latest = q;
        }
        lastRelevant = latest;
    }

    void AddConflict(int q) {
        for (int v : VariablesAt(q)) {
            if (conflict[v]) continue;
            conflict[v] = 1;
            const int b = firstBinder[v];
            if (b >= 0 && conflictsAt[b]++ == 0) {
                conflictBits[size_t(b) / 64] |= uint64_t(1) << (b % 64);
                conflictWords[size_t(b) / 4096] |= uint64_t(1) << (size_t(b) / 64 % 64);
            }
        }
    }
    void ReleaseConflict(int q) {
        for (int v : VariablesAt(q)) {
            if (firstBinder[v] != q || !conflict[v]) continue;
            conflict[v] = 0;
            if (--conflictsAt[q] == 0) {
                const size_t word = size_t(q) / 64;
                conflictBits[word] &= ~(uint64_t(1) << (q % 64));
                if (conflictBits[word] == 0) conflictWords[word / 64] &= ~(uint64_t(1) << (word % 64));
            }
        }
    }
    // The latest binder position of a conflict variable before q (-1 for
    // none): the highest set bit below q.
    int T(int q) const {
        if (q <= 0) return -1;
        const size_t last = size_t(q - 1);
        size_t word = last / 64;
        const uint64_t below = conflictBits[word] & (~uint64_t(0) >> (63 - last % 64));
        if (below) return int(word * 64 + 63 - size_t(std::countl_zero(below)));
        // The words before `word` that hold a set bit.
        size_t group = word / 64;
        uint64_t words = word % 64 == 0 ? 0 : conflictWords[group] & (~uint64_t(0) >> (64 - word % 64));
        for (;;) {
            if (words) {
                word = group * 64 + 63 - size_t(std::countl_zero(words));
                return int(word * 64 + 63 - size_t(std::countl_zero(conflictBits[word])));
            }
            if (group == 0) return -1;
            words = conflictWords[--group];
        }
    }
};

bool GROUNDING::NeedsCell(const BODY_LITERAL& L) const {
    if (L.isAggregate) return false;
    if (!L.negative) return true;
    return L.isBuiltin && L.builtin && !L.builtin->isFunctional();
}

bool GROUNDING::IsChoicePoint(const BODY_LITERAL& L) const {
    return !L.isAggregate && (!L.isBuiltin || L.builtinId == BUILTIN_INT);
}

void GROUNDING::Backtrack(OrderedBody& body, int target) {
    const int stop = target < 0 ? 0 : target;
    for (int q = int(body.current); q >= stop; --q) {
        const BODY_LITERAL& L = body.literals[body.order[q]];
        if (L.isAggregate) ResetAggregate(L);
        if (cellLive[q]) {
            ResetBindings(cells[q]);
            if (q > target) cellLive[q] = 0;
        }
        if (q > target && q != 0) --body.current;
    }
    body.current = unsigned(stop);
}

bool GROUNDING::BackjumpAfterInstance(OrderedBody& body, BackjumpState& state, int& lastJump) {
    --body.current;
    int target = state.lastRelevant;
    lastJump = state.lastRelevant;
    while (target != -1) {
        if (IsChoicePoint(body.literals[body.order[target]])) {
            lastJump = state.relevantBefore[target];
            break;
        }
        state.AddConflict(target);
        lastJump = state.relevantBefore[target];
        target = std::max(state.T(target), lastJump);
    }
    Backtrack(body, target);
    return target != -1;
}

template <typename T>
void GROUNDING::InstantiateBody(OrderedBody& body, TYPECLAUSE type, bool exitFlag, T& clause, bool& derived,
                                bool withDelta, CALLBACK<T> callback, unsigned component,
                                const std::vector<uint8_t>* relevantVariables) {
    const unsigned n = body.size;
    if (n == 0) return;
    if (cells.size() < n) cells.resize(n);
    cellLive.assign(n, 0);
    if (unboundArgs.size() < body.argSlots) {
        unboundArgs.resize(body.argSlots);
        expectedArgs.resize(body.argSlots);
    }

    // The index position of the atom at each position, chosen when its
    // first cell is made. The choice reads only the order, the binders and
    // the statistics rows, which stay as they are during one Delta variant
    // (CreateIndices computed every row it reads), so a position's later
    // cells take the same.
    constexpr int UNCHOSEN = -2;
    std::vector<int> indexPositions(n, UNCHOSEN);
    auto createCell = [&](unsigned p) {
        const unsigned i = body.order[p];
        const BODY_LITERAL& L = body.literals[i];
        int indexPosition = -1;
        if (!L.isBuiltin) {
            if (indexPositions[p] == UNCHOSEN) {
                const bool deltaFlag = L.kind != PREDICATE_NAMES::EDB && !solved[L.predicate];
                indexPositions[p] =
                    ChooseIndexPosition(*L.atom, int(p), body.binder.data(), int(body.binder.size()), deltaFlag);
            }
            indexPosition = indexPositions[p];
        }
        MakeCell(cells[p], *L.atom, body.role[i], indexPosition, L.argBase);
        cellLive[p] = 1;
    };

    BackjumpState state(body, relevantVariables);
    state.Analyse(body, noUndefined.data(), solved.data(), type);
    int lastJump = -1;
    CreateIndices(body);
    body.current = 0;
    bool forward = true;
    if (NeedsCell(body.literals[body.order[0]])) createCell(0);

    for (;;) {
        const unsigned p = body.current;
        const BODY_LITERAL& L = body.literals[body.order[p]];
        bool ok;
        bool aggregateFailed = false;
        if (L.isAggregate) {
            if (!MatchAggregate(L) || EvaluateAggregate(L)) {
                aggregateFailed = true;
                ok = false;
            } else if (status == 2) {
                break;
            } else {
                ok = true;
            }
        } else if (L.isBuiltin) {
            ok = EvaluateBuiltin(L, cellLive[p] ? &cells[p] : nullptr);
            if (L.negative) ok = !ok;
        } else if (!L.negative) {
            ok = MatchNextCandidate(*L.atom, cells[p]);
        } else {
            ok = !IsTrueAtom(*L.atom);
        }

        if (ok) {
            state.ReleaseConflict(int(p));
            ++body.current;
            if (body.current == n) {
                (this->*callback)(clause, derived, withDelta, component);
                if (status == 1) break;
                forward = false;
                if (!BackjumpAfterInstance(body, state, lastJump)) break;  // one instance was enough
                continue;
            }
            if (NeedsCell(body.literals[body.order[body.current]])) createCell(body.current);
            forward = true;
            continue;
        }

        int target;
        if (aggregateFailed) {
            state.AddConflict(int(p));
            target = state.failTarget[p];
            while (target != -1 && !IsChoicePoint(body.literals[body.order[target]])) {
                state.AddConflict(target);
                target = state.T(target);
            }
            Backtrack(body, target);
            forward = false;
            if (target == -1) break;  // no further Delta variant is tried
            continue;
        }
        if (p == 0) {
            target = -1;
        } else {
            state.AddConflict(int(p));
            if (forward) {
                target = state.failTarget[p];
                while (target != -1 && !IsChoicePoint(body.literals[body.order[target]])) {
                    state.AddConflict(target);
                    target = state.T(target);
                }
            } else {
                target = std::max(state.T(int(p)), lastJump);
                while (target != -1) {
                    if (IsChoicePoint(body.literals[body.order[target]])) {
                        if (lastJump == target) lastJump = state.relevantBefore[target];
                        break;
                    }
                    state.AddConflict(target);
                    if (lastJump == target) lastJump = state.relevantBefore[target];
                    target = std::max(state.T(target), lastJump);
                }
            }
        }
        Backtrack(body, target);
        forward = false;
        if (target != -1) continue;

        // End of a Delta variant.
        if (type != CLAUSE_RULE || exitFlag || body.final || body.deltaIndex == -1 ||
            body.deltaIndex == body.lastRecursive || !SemiNaiveEvaluation)
            break;
        body.NextDeltaVariant();
        bool finished = false;
        while (body.unsatisfiable) {
            if (body.final || body.deltaIndex == body.lastRecursive) {
                finished = true;
                break;
            }
            body.NextDeltaVariant();
        }
        if (finished) break;
        if (body.aggregateFlag == 2 || body.builtinFlag == 2) {
            status = body.aggregateFlag == 2 ? 2 : 3;
            break;
        }
        if (unboundArgs.size() < body.argSlots) {
            unboundArgs.resize(body.argSlots);
            expectedArgs.resize(body.argSlots);
        }
        CreateIndices(body);
        std::fill(indexPositions.begin(), indexPositions.end(), UNCHOSEN);
        state.Reset();
        state.Analyse(body, noUndefined.data(), solved.data(), type);
        lastJump = -1;
        body.current = 0;
        forward = true;
        if (NeedsCell(body.literals[body.order[0]])) createCell(0);
    }

    // The join is over: every binding and every aggregate goes back to its
    // initial state.
    for (unsigned q = 0; q < n; ++q) {
        cellLive[q] = 0;
        const BODY_LITERAL& L = body.literals[body.order[q]];
        if (L.isAggregate) ResetAggregate(L);
    }
    UndoTrail(0);
    std::fill(substitution.begin(), substitution.end(), TERM::null());
}

template void GROUNDING::InstantiateBody<RULE>(OrderedBody&, TYPECLAUSE, bool, RULE&, bool&, bool, CALLBACK<RULE>,
                                               unsigned, const std::vector<uint8_t>*);
template void GROUNDING::InstantiateBody<CONSTRAINT>(OrderedBody&, TYPECLAUSE, bool, CONSTRAINT&, bool&, bool,
                                                     CALLBACK<CONSTRAINT>, unsigned, const std::vector<uint8_t>*);
template void GROUNDING::InstantiateBody<WEAKCONSTRAINT>(OrderedBody&, TYPECLAUSE, bool, WEAKCONSTRAINT&, bool&,
                                                         bool, CALLBACK<WEAKCONSTRAINT>, unsigned,
                                                         const std::vector<uint8_t>*);

}  // namespace quarn
