#include "sat_solver.h"

#include <algorithm>
#include <cstdint>

#include "core/internal_error.h"

namespace quarn {

namespace {

// Literals: variable v is the positive literal v and the negative literal
// v + variableCount.
//
// All arrays are sized from the clause set of the call (resized, never
// shrunk, so their storage is reused by later calls); the stacks grow as
// entries are pushed. Nothing here has a fixed capacity.
class SAT_SOLVER {
public:
    bool solve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const char* mask,
               char* model, size_t atomCount);
    bool solve(const CHECK_CLAUSES& clauses, const char* mask, char* model, size_t atomCount);

private:
    // ---- Literals ------------------------------------------------------------------
    int variableOf(int l) const { return l < variableCount ? l : l - variableCount; }
    bool isPositive(int l) const { return l < variableCount; }
    int complementOf(int l) const { return l < variableCount ? l + variableCount : l - variableCount; }
    int positiveLiteral(int v) const { return v; }
    int negativeLiteral(int v) const { return v + variableCount; }
    // The literal of v that the value makes true.
    int literalMadeTrue(int v, int value) const { return value ? positiveLiteral(v) : negativeLiteral(v); }
    const uint32_t* occurrencesBegin(int l) const { return occurrences.data() + occurrenceStart[size_t(l)]; }
    const uint32_t* occurrencesEnd(int l) const { return occurrences.data() + occurrenceStart[size_t(l) + 1]; }
    const int* literalsBegin(uint32_t c) const { return clauseLiterals.data() + clauseStart[c]; }
    const int* literalsEnd(uint32_t c) const { return clauseLiterals.data() + clauseStart[size_t(c) + 1]; }
    // The first literal of the clause whose variable is free, -1 for none.
    int firstFreeLiteral(uint32_t c) const {
        for (const int* l = literalsBegin(c); l != literalsEnd(c); ++l)
            if (varFree[size_t(variableOf(*l))]) return *l;
        return -1;
    }

    // ---- The steps of a call ---------------------------------------------------------
    int satBuildClauses(const CHECK_CLAUSES& input, const char* mask, size_t atomCount);
    void satSearch();
    int satUnitPropagate();
    int satBacktrack();
    int satBranch();
    int satLookaheadPropagate(size_t fromUnit);
    int satProbeVariable(int v);
    int satProbeVariableBinary(int v);
    int satProbeVariableWeighted(int v);
    int satDeepProbe(size_t from);
    int satProbeLiteral(int u, int value);

    // ---- Helpers ---------------------------------------------------------------------
    void addClause(const std::vector<int>& literals);
    // A value for good (no alternative), as unit propagation gives it:
    // clauses with the now false literal shortened and recorded, clauses
    // with the now true literal satisfied. Records a conflict in
    // `forcedConflict` when a clause loses its last literal.
    void assignForGood(int v, int value);
    // A pure literal: assigned for good, its clauses satisfied.
    void assignPure(int v, int value);
    // Shortens the active clauses holding `l` (now false), recording every
    // decrement for backtracking. False when a clause lost its last literal.
    bool shortenRecorded(int l);
    // Makes the active clauses holding `l` (now true) inactive.
    void satisfyClauses(int l);

    // A tentative assignment of the lookahead and the heights to undo it to.
    struct PROBE {
        size_t assigned, shortened, units;
    };
    // Gives v the value tentatively and propagates; -1 on a conflict.
    int probe(int v, int value, PROBE& mark);
    // The tentative part of `probe` alone: v takes the value and the clauses
    // with the now false literal are shortened; false on a conflict.
    bool assignTentatively(int v, int value);
    void undoProbe(const PROBE& mark);
    // The score of a probe that propagated: over the clauses it shortened to
    // length 2, the binary (weighted = false) or weighted counts of the
    // complements of their free literals.
    int probeScore(const PROBE& mark, bool weighted) const;
    int32_t weightOf(int v) const;

    // ---- Per variable, [0, variableCount) -----------------------------------------------
    std::vector<int> varValue;          // 1 true, 0 false
    std::vector<int> varAlternative;    // value still to try on backtracking, -1 none
    std::vector<char> varFree;          // 1 unassigned
    std::vector<size_t> varSatisfiedMark, varShortenedMark;  // stack heights at a decision
    // Active clauses of length 2 / of another length holding the negative or
    // positive literal (while building: input clauses of length 2 / 3).
    std::vector<int> negBinary, posBinary, negLonger, posLonger;
    std::vector<int> negScore, posScore;  // lookahead scores (while building: occurrences)
    std::vector<int> probeStamp;          // lookaheadCounter when last taken by satDeepProbe

    // ---- Occurrence lists, per literal [0, 2 x variableCount) ---------------------------
    std::vector<uint32_t> occurrenceStart;  // [0, 2 x variableCount]
    std::vector<uint32_t> occurrences;      // clause numbers, in clause order

    // ---- Per clause, [0, clauses) ----------------------------------------------------------
    std::vector<uint32_t> clauseStart;  // offsets into clauseLiterals, [0, clauses]
    std::vector<int> clauseLiterals;
    std::vector<char> clauseActive;     // 1 active, 0 satisfied
    std::vector<int> clauseLength;      // literals not yet false

    // ---- Stacks and lists ------------------------------------------------------------------
    std::vector<int> assignedStack;        // variables in assignment order
    std::vector<uint32_t> satisfiedStack;  // clauses made inactive
    std::vector<uint32_t> unitList;        // clauses that became unit, waiting
    std::vector<uint32_t> shortenedStack;  // one entry per length decrement
    std::vector<int> candidateList;        // branching candidates of one satBranch

    // ---- Scalars -------------------------------------------------------------------------------
    int variableCount = 0;
    size_t clauseCount = 0;  // after the initial propagation: clauses to satisfy
    int lookaheadCounter = 0;
    int deepProbeThreshold = 0;
    int bestShortening = -1;
    bool emptyClause = false;     // a clause without literals was read
    bool forcedConflict = false;  // a value for good emptied a clause

    // Building: the atom-to-variable map (variable + 1, 0 for none), one
    // clause at a time, and the per-literal stamps that drop repeated
    // literals.
    std::vector<int> atomVariable;
    std::vector<int> clauseBuffer;
    std::vector<uint32_t> literalStamp;
    uint32_t inputClauses = 0;  // clauses read so far: the stamp of the current one
    CHECK_CLAUSES ruleClauses;  // a check program given as rules, read as clauses
};

// ---- Building the clauses ------------------------------------------------------------------

void SAT_SOLVER::addClause(const std::vector<int>& literals) {
    // Drop repeated literals; a clause with a literal and its complement is
    // always satisfied and left out.
    const uint32_t stamp = ++inputClauses;
    const size_t start = clauseLiterals.size();
    for (int l : literals) {
        if (literalStamp[size_t(l)] == stamp) continue;
        if (literalStamp[size_t(complementOf(l))] == stamp) {
            clauseLiterals.resize(start);
            return;
        }
        literalStamp[size_t(l)] = stamp;
        clauseLiterals.push_back(l);
    }
    const size_t length = clauseLiterals.size() - start;
    if (length == 0) emptyClause = true;
    clauseStart.push_back(uint32_t(clauseLiterals.size()));
}

int SAT_SOLVER::satBuildClauses(const CHECK_CLAUSES& input, const char* mask, size_t atomCount) {
    // 1. The masked atoms become the variables, in ascending atom number.
    atomVariable.assign(atomCount, 0);
    variableCount = 0;
    for (size_t a = 0; a < atomCount; ++a)
        if (mask[a]) atomVariable[a] = ++variableCount;
    const size_t n = size_t(variableCount);

    // 2. One clause per input clause, in order.
    clauseStart.assign(1, 0);
    clauseLiterals.clear();
    literalStamp.assign(2 * n, 0);
    inputClauses = 0;
    emptyClause = false;
    bool literalsOk = true;
    size_t from = 0;
    for (const uint32_t to : input.ends) {
        clauseBuffer.clear();
        for (size_t i = from; i < to; ++i) {
            // The check program is built over masked atoms only.
            const uint32_t atom = input.literals[i] >> 1;
            const int v = atom < atomVariable.size() ? atomVariable[atom] - 1 : -1;
            if (v < 0)
                literalsOk = false;
            else
                clauseBuffer.push_back(input.literals[i] & 1 ? negativeLiteral(v) : positiveLiteral(v));
        }
        from = to;
        addClause(clauseBuffer);
    }
    // Every atom of a check program is a candidate, so it has a variable.
    if (!literalsOk) internalError("model check");
    if (emptyClause) return -1;
    const size_t clauses = clauseStart.size() - 1;

    // 3. Counts per literal, the unit clauses, every clause active.
    varValue.assign(n, 0);
    varAlternative.assign(n, -1);
    varFree.assign(n, 1);
    varSatisfiedMark.assign(n, 0);
    varShortenedMark.assign(n, 0);
    negBinary.assign(n, 0);
    posBinary.assign(n, 0);
    negLonger.assign(n, 0);
    posLonger.assign(n, 0);
    negScore.assign(n, 0);
    posScore.assign(n, 0);
    probeStamp.assign(n, 0);
    clauseActive.assign(clauses, 1);
    clauseLength.assign(clauses, 0);
    occurrenceStart.assign(2 * n + 1, 0);
    for (uint32_t c = 0; c < clauses; ++c) {
        const int length = int(literalsEnd(c) - literalsBegin(c));
        clauseLength[c] = length;
        for (const int* l = literalsBegin(c); l != literalsEnd(c); ++l) {
            const size_t v = size_t(variableOf(*l));
            const bool positive = isPositive(*l);
            ++occurrenceStart[size_t(*l) + 1];
            ++(positive ? posScore : negScore)[v];
            if (length == 2) ++(positive ? posBinary : negBinary)[v];
            if (length == 3) ++(positive ? posLonger : negLonger)[v];
        }
        if (length == 1) unitList.push_back(c);
    }

    // 4. The occurrence lists, in clause order.
    for (size_t l = 0; l < 2 * n; ++l) occurrenceStart[l + 1] += occurrenceStart[l];
    occurrences.resize(occurrenceStart[2 * n]);
    {
        std::vector<uint32_t>& next = literalStamp;  // reused as fill cursors
        next.assign(occurrenceStart.begin(), occurrenceStart.end() - 1);
        for (uint32_t c = 0; c < clauses; ++c)
            for (const int* l = literalsBegin(c); l != literalsEnd(c); ++l) occurrences[next[size_t(*l)]++] = c;
    }

    // 5. The initial propagation.
    if (satUnitPropagate() == -1) return -1;
    clauseCount = 0;
    for (uint32_t c = 0; c < clauses; ++c)
        if (clauseActive[c]) ++clauseCount;
    return 1;
}

// ---- Assignments -------------------------------------------------------------------------------

bool SAT_SOLVER::shortenRecorded(int l) {
    for (const uint32_t* o = occurrencesBegin(l); o != occurrencesEnd(l); ++o) {
        const uint32_t c = *o;
        if (!clauseActive[c]) continue;
        if (clauseLength[c] <= 1) return false;
        if (clauseLength[c] == 2) unitList.push_back(c);
        --clauseLength[c];
        shortenedStack.push_back(c);
    }
    return true;
}

void SAT_SOLVER::satisfyClauses(int l) {
    for (const uint32_t* o = occurrencesBegin(l); o != occurrencesEnd(l); ++o) {
        const uint32_t c = *o;
        if (!clauseActive[c]) continue;
        clauseActive[c] = 0;
        satisfiedStack.push_back(c);
    }
}

void SAT_SOLVER::assignForGood(int v, int value) {
    varValue[size_t(v)] = value;
    varAlternative[size_t(v)] = -1;
    varFree[size_t(v)] = 0;
    assignedStack.push_back(v);
    const int madeTrue = literalMadeTrue(v, value);
    if (!shortenRecorded(complementOf(madeTrue))) forcedConflict = true;
    satisfyClauses(madeTrue);
}

void SAT_SOLVER::assignPure(int v, int value) {
    varValue[size_t(v)] = value;
    varAlternative[size_t(v)] = -1;
    varFree[size_t(v)] = 0;
    assignedStack.push_back(v);
    satisfyClauses(literalMadeTrue(v, value));
}

// ---- Unit propagation and backtracking ------------------------------------------------------

int SAT_SOLVER::satUnitPropagate() {
    for (size_t i = 0; i < unitList.size(); ++i) {
        const uint32_t c = unitList[i];
        if (!clauseActive[c]) continue;
        const int l = firstFreeLiteral(c);
        if (l < 0) continue;
        const int v = variableOf(l);
        varValue[size_t(v)] = isPositive(l) ? 1 : 0;
        varAlternative[size_t(v)] = -1;
        if (!shortenRecorded(complementOf(l))) return -1;
        varFree[size_t(v)] = 0;
        assignedStack.push_back(v);
        satisfyClauses(l);
    }
    unitList.clear();
    return 1;
}

int SAT_SOLVER::satBacktrack() {
    unitList.clear();
    forcedConflict = false;
    while (!assignedStack.empty()) {
        const int v = assignedStack.back();
        assignedStack.pop_back();
        if (varAlternative[size_t(v)] == -1) {
            varFree[size_t(v)] = 1;
            continue;
        }
        // The decision to flip: back to the clause state it was taken in.
        while (satisfiedStack.size() > varSatisfiedMark[size_t(v)]) {
            clauseActive[satisfiedStack.back()] = 1;
            satisfiedStack.pop_back();
        }
        while (shortenedStack.size() > varShortenedMark[size_t(v)]) {
            ++clauseLength[shortenedStack.back()];
            shortenedStack.pop_back();
        }
        varValue[size_t(v)] = varAlternative[size_t(v)];
        varAlternative[size_t(v)] = -1;
        assignedStack.push_back(v);
        const int madeTrue = literalMadeTrue(v, varValue[size_t(v)]);
        // Every active clause has two literals or more again, so the flip
        // itself cannot empty a clause.
        shortenRecorded(complementOf(madeTrue));
        satisfyClauses(madeTrue);
        return 1;
    }
    return 0;
}

// ---- Lookahead ------------------------------------------------------------------------------------

bool SAT_SOLVER::assignTentatively(int v, int value) {
    varValue[size_t(v)] = value;
    varFree[size_t(v)] = 0;
    assignedStack.push_back(v);
    const int madeFalse = complementOf(literalMadeTrue(v, value));
    for (const uint32_t* o = occurrencesBegin(madeFalse); o != occurrencesEnd(madeFalse); ++o) {
        const uint32_t c = *o;
        if (!clauseActive[c]) continue;
        if (clauseLength[c] <= 1) return false;
        if (clauseLength[c] == 2) {
            unitList.push_back(c);
            --clauseLength[c];
        } else {
            --clauseLength[c];
            shortenedStack.push_back(c);
        }
    }
    return true;
}

int SAT_SOLVER::satLookaheadPropagate(size_t fromUnit) {
    ++lookaheadCounter;
    for (size_t i = fromUnit; i < unitList.size(); ++i) {
        const uint32_t c = unitList[i];
        if (!clauseActive[c]) continue;
        const int l = firstFreeLiteral(c);
        if (l < 0) continue;
        if (!assignTentatively(variableOf(l), isPositive(l) ? 1 : 0)) return -1;
    }
    return int(shortenedStack.size());
}

int SAT_SOLVER::probe(int v, int value, PROBE& mark) {
    mark = {assignedStack.size(), shortenedStack.size(), unitList.size()};
    if (!assignTentatively(v, value)) return -1;
    return satLookaheadPropagate(mark.units) < 0 ? -1 : 1;
}

// Undoes a probe: the clauses it made unit and the clauses it shortened get
// their lengths back, the variables it assigned are free again. Only the
// probe's own entries are touched, so a probe inside another one leaves the
// outer probe's state as it was.
void SAT_SOLVER::undoProbe(const PROBE& mark) {
    for (size_t i = mark.units; i < unitList.size(); ++i) ++clauseLength[unitList[i]];
    unitList.resize(mark.units);
    for (size_t i = mark.assigned; i < assignedStack.size(); ++i) varFree[size_t(assignedStack[i])] = 1;
    assignedStack.resize(mark.assigned);
    for (size_t i = mark.shortened; i < shortenedStack.size(); ++i) ++clauseLength[shortenedStack[i]];
    shortenedStack.resize(mark.shortened);
}

int SAT_SOLVER::probeScore(const PROBE& mark, bool weighted) const {
    int score = 0;
    for (size_t i = mark.shortened; i < shortenedStack.size(); ++i) {
        const uint32_t c = shortenedStack[i];
        if (clauseLength[c] != 2) continue;
        for (const int* l = literalsBegin(c); l != literalsEnd(c); ++l) {
            const size_t u = size_t(variableOf(*l));
            if (!varFree[u]) continue;
            if (weighted)
                score += isPositive(*l) ? negLonger[u] + 5 * negBinary[u] : posLonger[u] + 5 * posBinary[u];
            else
                score += isPositive(*l) ? negBinary[u] : posBinary[u];
        }
    }
    return score;
}

int SAT_SOLVER::satProbeLiteral(int u, int value) {
    PROBE mark;
    const int result = probe(u, value, mark);
    undoProbe(mark);
    if (result != -1) {
        --lookaheadCounter;
        return 1;
    }
    // The value fails: u takes the other one inside the enclosing probe,
    // whose undo removes it again.
    const size_t units = unitList.size();
    if (!assignTentatively(u, 1 - value)) return -1;
    return satLookaheadPropagate(units) < 0 ? -1 : 1;
}

int SAT_SOLVER::satDeepProbe(size_t from) {
    for (size_t i = from; i < shortenedStack.size(); ++i) {
        const uint32_t c = shortenedStack[i];
        if (clauseLength[c] != 2) continue;
        for (const int* l = literalsBegin(c); l != literalsEnd(c); ++l) {
            const int u = variableOf(*l);
            if (!varFree[size_t(u)] || probeStamp[size_t(u)] >= lookaheadCounter) continue;
            probeStamp[size_t(u)] = lookaheadCounter;
            const bool positive = isPositive(*l);
            if ((positive ? negBinary : posBinary)[size_t(u)] == 0) continue;
            if (satProbeLiteral(u, positive ? 1 : 0) == -1) {
                bestShortening = -1;
                return -1;
            }
        }
    }
    return 1;
}

int SAT_SOLVER::satProbeVariable(int v) {
    for (int value = 1; value >= 0; --value) {
        PROBE mark;
        int result = probe(v, value, mark);
        if (result != -1) {
            const int added = int(shortenedStack.size() - mark.shortened);
            (value ? posScore : negScore)[size_t(v)] = added;
            if (added > deepProbeThreshold && added > bestShortening) {
                bestShortening = added;
                if (satDeepProbe(mark.shortened) == -1) result = -1;
            }
        }
        undoProbe(mark);
        if (result == -1) {
            assignForGood(v, 1 - value);
            return -1;
        }
    }
    candidateList.push_back(v);
    return 1;
}

int SAT_SOLVER::satProbeVariableBinary(int v) {
    for (int value = 1; value >= 0; --value) {
        PROBE mark;
        const int result = probe(v, value, mark);
        if (result != -1) (value ? posScore : negScore)[size_t(v)] = probeScore(mark, false);
        undoProbe(mark);
        if (result == -1) {
            assignForGood(v, 1 - value);
            return -1;
        }
    }
    candidateList.push_back(v);
    return 1;
}

int SAT_SOLVER::satProbeVariableWeighted(int v) {
    for (int value = 1; value >= 0; --value) {
        PROBE mark;
        const int result = probe(v, value, mark);
        if (result != -1) (value ? posScore : negScore)[size_t(v)] = probeScore(mark, true);
        undoProbe(mark);
        if (result == -1) {
            assignForGood(v, 1 - value);
            return -1;
        }
    }
    candidateList.push_back(v);
    return 1;
}

// ---- Branching ---------------------------------------------------------------------------------------

// The branching weight, in 64 bits so that large scores cannot wrap, then
// clamped to the 32-bit range.
int32_t SAT_SOLVER::weightOf(int v) const {
    const int64_t p = posScore[size_t(v)], q = negScore[size_t(v)];
    const int64_t w = p + q + p * q * 1024 + 1;
    return w > INT32_MAX ? INT32_MAX : int32_t(w);
}

int SAT_SOLVER::satBranch() {
    candidateList.clear();
    bestShortening = -1;
    forcedConflict = false;
    // After a value forced by a failed probe: propagate it at once.
    auto forced = [this]() { return forcedConflict || satUnitPropagate() == -1; };

    // 1. Counts, pure literals, and the probes of variables in binary clauses
    //    on both sides.
    for (int v = 0; v < variableCount; ++v) {
        if (!varFree[size_t(v)]) continue;
        int pb = 0, pl = 0, nb = 0, nl = 0;
        for (const uint32_t* o = occurrencesBegin(positiveLiteral(v)); o != occurrencesEnd(positiveLiteral(v)); ++o)
            if (clauseActive[*o]) ++(clauseLength[*o] == 2 ? pb : pl);
        for (const uint32_t* o = occurrencesBegin(negativeLiteral(v)); o != occurrencesEnd(negativeLiteral(v)); ++o)
            if (clauseActive[*o]) ++(clauseLength[*o] == 2 ? nb : nl);
        posBinary[size_t(v)] = pb, posLonger[size_t(v)] = pl, negBinary[size_t(v)] = nb, negLonger[size_t(v)] = nl;
        posScore[size_t(v)] = 0, negScore[size_t(v)] = 0;
        if (nb + nl == 0) {
            assignPure(v, 1);
            continue;
        }
        if (pb + pl == 0) {
            assignPure(v, 0);
            continue;
        }
        if (nb > 0 && pb > 0 && nb + pb > 3)
            if (satProbeVariable(v) == -1 && forced()) return -1;
    }

    // 2. Few candidates: probe the variables in binary clauses on both sides
    //    (and on one side more than once) instead.
    if (candidateList.size() <= 9) {
        candidateList.clear();
        for (int v = 0; v < variableCount; ++v) {
            if (!varFree[size_t(v)]) continue;
            const int nb = negBinary[size_t(v)], pb = posBinary[size_t(v)];
            if (nb > 0 && pb > 0 && (nb > 1 || pb > 1))
                if (satProbeVariableBinary(v) == -1 && forced()) return -1;
        }
    }
    // 3. Still few: probe every free variable.
    if (candidateList.size() <= 9) {
        candidateList.clear();
        for (int v = 0; v < variableCount; ++v)
            if (varFree[size_t(v)] && satProbeVariableWeighted(v) == -1 && forced()) return -1;
    }

    // 4. The winner: the largest weight among the candidates still free, the
    //    first on equal weights.
    if (candidateList.empty()) return 0;
    int winner = -1;
    int32_t best = 0;
    for (int v : candidateList) {
        if (!varFree[size_t(v)]) continue;
        const int32_t w = weightOf(v);
        if (winner < 0 || w > best) winner = v, best = w;
    }
    // Every candidate was assigned by values forced after its probe: that
    // was progress enough; the next call chooses again.
    if (winner < 0) return 1;

    // 5. Branch on the winner, true first.
    const size_t v = size_t(winner);
    varFree[v] = 0;
    varSatisfiedMark[v] = satisfiedStack.size();
    varShortenedMark[v] = shortenedStack.size();
    assignedStack.push_back(winner);
    varValue[v] = 1;
    varAlternative[v] = 0;
    shortenRecorded(negativeLiteral(winner));
    satisfyClauses(positiveLiteral(winner));
    return 1;
}

void SAT_SOLVER::satSearch() {
    unitList.clear();
    std::fill(probeStamp.begin(), probeStamp.end(), 0);
    lookaheadCounter = 0;
    for (;;) {
        if (unitList.empty()) {
            int result = satBranch();
            // Nothing left to branch on with clauses still open cannot happen
            // (every variable is assigned and no clause lost its last literal
            // unnoticed); were it to, it is treated as a conflict rather than
            // looping.
            if (result == 0 && satisfiedStack.size() != clauseCount) result = -1;
            if (result == -1) satBacktrack();
        }
        if (satUnitPropagate() == -1) satBacktrack();
        if (assignedStack.empty() || satisfiedStack.size() == clauseCount) break;
    }
}

bool SAT_SOLVER::solve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                       const char* mask, char* model, size_t atomCount) {
    // Read as clauses: one per rule (head atoms positive, then body atoms
    // negative), then one per constraint (its body atoms negative).
    ruleClauses.clear();
    for (const GRULE& r : rules) {
        if (const GDISJUNCTION* head = r.getHead())
            for (GATOM h : *head) ruleClauses.addLiteral(h.getIndex(), false);
        if (const GCONJUNCTION* body = r.getBody())
            for (const GLITERAL& l : *body) ruleClauses.addLiteral(l.getAtom().getIndex(), true);
        ruleClauses.endClause();
    }
    for (const GCONSTRAINT& c : constraints) {
        for (const GLITERAL& l : c.getBody()) ruleClauses.addLiteral(l.getAtom().getIndex(), true);
        ruleClauses.endClause();
    }
    return solve(ruleClauses, mask, model, atomCount);
}

bool SAT_SOLVER::solve(const CHECK_CLAUSES& clauses, const char* mask, char* model, size_t atomCount) {
    assignedStack.clear();
    satisfiedStack.clear();
    unitList.clear();
    shortenedStack.clear();
    candidateList.clear();
    forcedConflict = false;

    bool satisfiable = false;
    if (satBuildClauses(clauses, mask, atomCount) == 1) {
        // The initial propagation is never undone.
        assignedStack.clear();
        satisfiedStack.clear();
        shortenedStack.clear();
        deepProbeThreshold = variableCount / 6;
        satSearch();
        satisfiable = satisfiedStack.size() == clauseCount;
    }

    if (satisfiable && model)
        for (size_t a = 0; a < atomCount; ++a) {
            const int v = atomVariable[a] - 1;
            model[a] = v >= 0 && !varFree[size_t(v)] && varValue[size_t(v)] == 1 ? 1 : 0;
        }

    // The clause set and its lists belong to this call.
    occurrences.clear();
    clauseLiterals.clear();
    atomVariable.clear();
    return satisfiable;
}

SAT_SOLVER Solver;

}  // namespace

bool satSolve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const char* mask,
              char* model, size_t atomCount) {
    return Solver.solve(rules, constraints, mask, model, atomCount);
}

bool satSolveClauses(const CHECK_CLAUSES& clauses, const char* mask, char* model, size_t atomCount) {
    return Solver.solve(clauses, mask, model, atomCount);
}

void resetSatSolver() { Solver = SAT_SOLVER(); }

}  // namespace quarn
