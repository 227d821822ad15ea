// The model generator's construction, the frame of one run, and the reset
// of the non-HCF flags of the rules.
#include "model_generator.h"

#include "analysis/depgraph.h"
#include "core/ground_atom.h"
#include "core/internal_error.h"

namespace quarn {

void HeuristicCounters::reset() {
    mbtEliminated = mbt2Eliminated = mbt3Eliminated = 0;
    mbtIntroduced = mbt2Introduced = mbt3Introduced = 0;
    clausesSatisfied = clausesSatisfiedClosed = rulesClosed = 0;
    literalsDerived = nonHcfSupportingRules = nonHcfTrueAtoms = 0;
    // In place: a lookahead resets the live counters and must not allocate.
    for (std::optional<COST>* cost : {&costAfter, &costSaved})
        if (*cost)
            for (unsigned i = 0; i < (*cost)->getLevels(); ++i) (**cost)[i] = 0;
}

namespace {

// The driver refuses longer clauses before it builds a generator
// (findOversizedClause).
template <typename C>
void checkClauseSize(const C& body) {
    if (body.size() > MAX_CLAUSE_LITERALS) internalError("ground clause with more than 65535 literals");
}

}  // namespace

OVERSIZED_CLAUSE findOversizedClause(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                                     const std::vector<GWEAKCONSTRAINT>& weakConstraints, size_t constraintReserve) {
    for (const GRULE& r : rules) {
        if (r.getHead() && r.getHead()->size() > MAX_CLAUSE_LITERALS) return OVERSIZED_CLAUSE::RULE_HEAD;
        if (r.getBody() && r.getBody()->size() > MAX_CLAUSE_LITERALS) return OVERSIZED_CLAUSE::RULE_BODY;
    }
    for (const GCONSTRAINT& c : constraints)
        if (c.getBody().size() + constraintReserve > MAX_CLAUSE_LITERALS) return OVERSIZED_CLAUSE::CONSTRAINT;
    for (const GWEAKCONSTRAINT& w : weakConstraints)
        if (w.getBody().size() > MAX_CLAUSE_LITERALS) return OVERSIZED_CLAUSE::WEAK_CONSTRAINT;
    return OVERSIZED_CLAUSE::NONE;
}

MODEL_GENERATOR::MODEL_GENERATOR(std::vector<GRULE>* rules, std::vector<GCONSTRAINT>* constraints,
                                 std::vector<GWEAKCONSTRAINT>* weakConstraints, const CONJUNCTION* query,
                                 VATOMSET* edb, VATOMSET* trueAtoms, const int* maxModels, const COST* costBound,
                                 int modeFlags, MODEL_CALLBACK modelCallback, MODEL_CALLBACK candidateCallback,
                                 bool hasAggregates, const COST* baseCost, bool hasWeakConstraints,
                                 bool hasNonGroundWeakConstraints, bool traceWeakModels, bool costBoundGiven,
                                 unsigned levels, unsigned aggregateCount, const std::vector<unsigned>& criteria,
                                 const std::vector<unsigned>& combinations)
    : maxModels(maxModels ? *maxModels : 0),
      hasWeakConstraints(hasWeakConstraints),
      hasNonGroundWeakConstraints(hasNonGroundWeakConstraints),
      traceWeakModels(traceWeakModels),
      costBoundGiven(costBoundGiven),
      modelCallback(modelCallback),
      candidateCallback(candidateCallback),
      edb(edb),
      trueAtoms(trueAtoms),
      rules(rules),
      constraints(constraints),
      weakConstraints(weakConstraints),
      query(query),
      modeFlags(modeFlags),
      hasAggregates(hasAggregates),
      levels(levels),
      aggregateCount(aggregateCount),
      criteria(criteria),
      combinations(combinations),
      atomCount(size_t(GroundAtomCount)) {
    if (levels > 0) {
        for (HeuristicCounters* c : {&counters, &lookaheadCounters, &complementCounters}) {
            c->costAfter = COST(levels);
            c->costSaved = COST(levels);
        }
    }
    unfoundedInterpretation = GINTERPRET(atomCount, levels);
    unfoundedAtoms.assign(atomCount, 0);
    optimumFound = (levels == 0);
    // A bound shorter than the levels leaves the missing levels unbounded.
    if (costBound) this->costBound = *costBound;
    if (levels > 0 && this->costBound.getLevels() < levels) {
        COST full(levels, COST::NO_BOUND);
        for (unsigned i = 0; i < this->costBound.getLevels(); ++i) full[i] = this->costBound[i];
        this->costBound = full;
    }
    if (baseCost) referenceCost = *baseCost;
    if (referenceCost.getLevels() < levels) {
        COST full(levels);
        for (unsigned i = 0; i < referenceCost.getLevels(); ++i) full[i] = referenceCost[i];
        referenceCost = full;
    }

    // Every atom of the program must have its place in the per-atom tables,
    // and every clause must fit its 16-bit counters.
    auto checkAtom = [this](GATOM a) {
        if (a.getIndex() >= atomCount) internalError("ground atom beyond GroundAtomCount");
    };
    static const std::vector<GRULE> noRules;
    static const std::vector<GCONSTRAINT> noConstraints;
    static const std::vector<GWEAKCONSTRAINT> noWeakConstraints;
    if (!this->rules) this->rules = const_cast<std::vector<GRULE>*>(&noRules);
    if (!this->constraints) this->constraints = const_cast<std::vector<GCONSTRAINT>*>(&noConstraints);
    if (!this->weakConstraints) this->weakConstraints = const_cast<std::vector<GWEAKCONSTRAINT>*>(&noWeakConstraints);
    // A head holds each atom once (the grounder stores heads so; a repeated
    // head atom would be counted twice by the head counters and the
    // potential supports): a repetition is dropped here.
    std::vector<char> inHead(atomCount, 0);
    for (GRULE& r : *this->rules) {
        if (!r.getHead()) internalError("ground rule without head");
        GDISJUNCTION& head = *r.getHead();
        if (head.size() > MAX_CLAUSE_LITERALS) internalError("ground rule with more than 65535 head atoms");
        for (GATOM h : head) checkAtom(h);
        if (head.size() > 1) {
            size_t kept = 0;
            for (size_t i = 0; i < head.size(); ++i) {
                char& seen = inHead[head[i].getIndex()];
                if (!seen) head[kept++] = head[i];
                seen = 1;
            }
            for (GATOM h : head) inHead[h.getIndex()] = 0;
            head.resize(kept);
        }
        if (r.getBody()) {
            checkClauseSize(*r.getBody());
            for (const GLITERAL& l : *r.getBody()) checkAtom(l.getAtom());
        }
    }
    // The trail of rule counts keeps 8 * position + 7.
    if (this->rules->size() >= (size_t(1) << 29)) internalError("more than 2^29 ground rules");
    // The trail of constraint counts keeps 2 * position + 1.
    if (this->constraints->size() >= (size_t(1) << 31)) internalError("more than 2^31 ground constraints");
    for (const GCONSTRAINT& c : *this->constraints) {
        checkClauseSize(c.getBody());
        for (const GLITERAL& l : c.getBody()) checkAtom(l.getAtom());
    }
    for (const GWEAKCONSTRAINT& w : *this->weakConstraints) {
        checkClauseSize(w.getBody());
        for (const GLITERAL& l : w.getBody()) checkAtom(l.getAtom());
        const unsigned wl = w.getLevel().isInt() ? unsigned(w.getLevel().getInt()) : 0;
        if (wl < 1 || wl > levels || !w.getWeight().isInt()) internalError("ground weak constraint level");
    }

    isAggregateAtom.assign(atomCount, 0);
    for (size_t i = 0; i < atomCount; ++i)
        if (GATOM::fromIndex(uint32_t(i)).isAggregate()) {
            isAggregateAtom[i] = 1;
            aggregateAtomList.push_back(uint32_t(i));
        }
    if (!aggregateAtomList.empty())
        for (size_t ri = 0; ri < this->rules->size(); ++ri)
            if (const GCONJUNCTION* body = (*this->rules)[ri].getBody()) {
                for (auto l = body->pos_begin(); l != body->pos_end(); ++l)
                    if (isAggregateAtom[l->getAtom().getIndex()]) {
                        aggregateBodyRules.push_back(uint32_t(ri));
                        break;
                    }
                for (auto l = body->neg_begin(); l != body->neg_end(); ++l)
                    if (isAggregateAtom[l->getAtom().getIndex()]) {
                        negatedAggregateBodyRules.push_back(uint32_t(ri));
                        break;
                    }
            }

    timers[TIMER_DEPGRAPH].start();
    static const std::vector<GCONSTRAINT> graphConstraints;
    graph = std::make_unique<DEPGRAPH<GATOM>>(*this->rules, graphConstraints, 0);
    timers[TIMER_DEPGRAPH].stop();

    // Per atom its component; per component whether unfounded-set checks
    // apply (cyclic and head-cycle-free); per atom whether its component is
    // cyclic and not head-cycle-free.
    const size_t componentCount = graph->componentCount();
    atomComponent.assign(atomCount, DG_NO_COMPONENT);
    inNonHcfComponent.assign(atomCount, 0);
    componentGus.assign(componentCount, 0);
    for (size_t c = 0; c < componentCount; ++c) {
        const bool cyclic = graph->isComponentCyclic(unsigned(c));
        const bool hcf = !cyclic || graph->isComponentHCF(unsigned(c));
        componentGus[c] = (cyclic && hcf) ? 1 : 0;
        for (unsigned a : graph->components[c]) {
            if (a >= atomCount) continue;
            atomComponent[a] = unsigned(c);
            if (cyclic && !hcf) inNonHcfComponent[a] = 1;
        }
    }

    if (modeFlags & MODE_GUS) {
        for (size_t c = 0; c < componentCount; ++c)
            if (componentGus[c]) gusComponents.push_back(unsigned(c));
        if (!gusComponents.empty()) {
            componentQueued.assign(componentCount, 0);
            componentQueue.reserve(componentCount);
            gusOn = true;
            queueUnfoundedComponents();
        }
    }
}

MODEL_GENERATOR::~MODEL_GENERATOR() = default;

// Queues every cyclic head-cycle-free component once, for its first
// unfounded-set check in the first propagation of a run.
void MODEL_GENERATOR::queueUnfoundedComponents() {
    ResetSources();
    for (unsigned c : gusComponents) {
        if (componentQueued[c]) continue;
        componentQueued[c] = 1;
        componentQueue.push_back(c);
    }
}

void MODEL_GENERATOR::Run() {
    candidateLevel = 0;
    recoveryLevel = 0;
    timers[TIMER_ALL_MODELS].start();
    timers[TIMER_FIRST_MODEL].start();
    searchState = SEARCH_GO_ON;

    GINTERPRET I(atomCount, levels);
    for (unsigned i = 0; i < levels && i < referenceCost.getLevels(); ++i) I.addCost(i + 1, referenceCost[i]);
    // Room for every change of the deepest branch: an atom changes value at
    // most twice along a branch, and every level adds one mark.
    I.reserveTrail(3 * atomCount + 16);
    level = 0;
    chosenFlags.assign(atomCount, 0);

    timers[TIMER_INIT].start();
    InitDataStructures(I);
    markInertAtoms();
    timers[TIMER_INIT].stop();
    ResetNonHcfRules();
    // The components' first unfounded-set check (queued by the constructor
    // for the first run, again here for a later one).
    if (gusOn) queueUnfoundedComponents();

    timers[TIMER_WELLFOUNDED].start();
    wfInconsistent = !ComputeWellFounded(I);
    timers[TIMER_WELLFOUNDED].stop();
    referenceCost = I.getCost();

    if (!wfInconsistent) {
        level = 1;
        I.setTrailOn(true);
        Generate(I);
        I.setTrailOn(false);
    }

    if (modelsPrinted == 0) timers[TIMER_FIRST_MODEL].stop();
    timers[TIMER_ALL_MODELS].stop();
    unwindCounters();
    Cleanup();
}

void MODEL_GENERATOR::ResetNonHcfRules() {
    for (size_t c = 0; c < graph->componentCount(); ++c) {
        if (!graph->isComponentCyclic(unsigned(c)) || graph->isComponentHCF(unsigned(c))) continue;
        for (unsigned a : graph->components[c]) {
            if (a >= atomCount) continue;
            for (uint32_t r : headOccurrences.of(a)) {
                (*rules)[r].outsideNonHcf = false;
                ruleCounts[r].outsideNonHcf = 0;
            }
        }
    }
}

}  // namespace quarn
