// Magic Sets: construction, the worklist of adorned predicates, the query
// and the assembly of the rewritten program.
#include "analysis/magic_sets.h"

#include <algorithm>

#include "analysis/subsumption.h"
#include "core/complex_term.h"
#include "core/internal_error.h"

namespace quarn {

namespace {

// A fact is a bodiless rule with exactly one head atom. A bodiless disjunctive rule is not a fact,
// so it stays among the rules the worklist can process.
bool isFact(const RULE& r) { return !r.getBody() && r.getHead() && r.getHead()->size() == 1; }

bool isIntensional(PREDICATE_NAMES::TYPE kind) {
    return kind == PREDICATE_NAMES::IDB || kind == PREDICATE_NAMES::QUERY;
}

// A term that may still stand for different values: a variable, or a
// compound term holding one.
bool isOpen(const TERM& t) {
    // A ground compound term counts as closed, so the query adorns it 'b' like a constant.
    return t.isVar() || (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround());
}

// The adornment a query literal gets: 'f' for an open term, 'b' otherwise.
std::string queryAdornment(const ATOM& atom) {
    std::string adornment;
    // Example: q(X, 3, f(Y)) gets "fbf", because X and f(Y) are open and 3 is not.
    for (const TERM& t : atom.getParams()) adornment += isOpen(t) ? 'f' : 'b';
    return adornment;
}

// A rule made from an adorned rule: the body rebuilt through the
// conjunction's add operation, so positive literals come first.
RULE rebuild(const MagicSets::ADORNED_RULE& r) {
    if (!r.hasBody) return RULE(r.head);
    CONJUNCTION body;
    for (const LITERAL& l : r.body) body.add(l);
    return RULE(r.head, std::move(body));
}

}  // namespace

MagicSets::MagicSets(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                     std::vector<WEAKCONSTRAINT>& weakConstraints, const CONJUNCTION* query, bool queryGround,
                     const MagicSetsOptions& options)
    : rules(rules), constraints(constraints), weakConstraints(weakConstraints), query(query),
      queryGround(queryGround), options(options) {
    // Facts to the front by a two-ended exchange.
    if (!rules.empty()) {
        // The facts are moved into a prefix that ends at factCount, scanning for facts from the
        // back with i. For example, [R, F, R, F] becomes [F, F, R, R] with factCount 2. The order
        // among the non-facts is not preserved.
        int64_t i = int64_t(rules.size()) - 1;
        for (;;) {
            const int64_t c = int64_t(factCount);
            if (i >= c && isFact(rules[size_t(c)])) {
                factCount = uint64_t(c) + 1;
                continue;
            }
            while (c < i && !isFact(rules[size_t(i)])) --i;
            // The two ends have met, so no fact lies past the prefix.
            if (c >= i) break;
            std::swap(rules[size_t(c)], rules[size_t(i)]);
        }
    }
    // rulesByHead stores indices into rules, so rules must keep this order until rewrite has read
    // them.
    for (uint64_t k = factCount; k < rules.size(); ++k)
        for (const ATOM& a : *rules[k].getHead()) rulesByHead[a.getName()].push_back(k);
}

std::string MagicSets::getAdornment(const NAMES_ITEM& name) {
    // rfind takes the last '#', so "magic#p#bf" yields the same adornment as "p#bf".
    const size_t at = name.rfind('#');
    return at == std::string::npos ? std::string() : name.substr(at + 1);
}

std::string MagicSets::getUnadornedName(const NAMES_ITEM& name) const {
    // Only names made here count as adorned: a quoted user name may hold a
    // '#' of its own and must keep it.
    auto it = unadorned.find(name);
    return it == unadorned.end() ? name : it->second;
}

NAMES_ITEM MagicSets::adornedName(const NAMES_ITEM& base, const std::string& adornment) {
    // Entering the name in unadorned is what lets isAdorned and getUnadornedName recognise it.
    // emplace keeps the first base recorded for a repeated name.
    NAMES_ITEM name = base + '#' + adornment;
    unadorned.emplace(name, base);
    return name;
}

std::pair<NAMES_ITEM, TARGET>* MagicSets::findInWorklist(const NAMES_ITEM& name) {
    // A linear scan. The returned pointer is invalidated by any later emplace_back on the
    // worklist.
    for (auto& entry : worklist)
        if (entry.first == name) return &entry;
    return nullptr;
}

void MagicSets::insertPredicate(const LITERAL& literal, uint64_t position, const AG_TYPE& type,
                                const ADORNMENT_GENERATOR& generator) {
    const NAMES_ITEM& name = literal.getAtom().getName();
    auto found = sources.find(name);
    if (found == sources.end()) {
        // Only a predicate first met in a multi-head rule, under the optimised option, skips its
        // generating head position. Every other first registration asks for all rules and is
        // therefore complete.
        const TARGET target = options.optimised && type == onlySource ? TARGET_SKIP_SOURCE : TARGET_ALL_RULES;
        worklist.emplace_back(name, target);
        sources.emplace(name, SOURCE{type, generator, position, target == TARGET_ALL_RULES});
        return;
    }
    SOURCE& source = found->second;
    if (auto* entry = findInWorklist(name)) {
        // Still queued: met anywhere else, it needs all of its rules.
        if (entry->second != TARGET_SKIP_SOURCE) return;
        // Meeting the same generating place again changes nothing.
        if (type == source.type && generator == source.generator && position == source.position) return;
        // The predicate is met from another place while still queued, so its entry is widened to
        // all rules. No separate source-only entry is needed then.
        entry->second = TARGET_ALL_RULES;
        source.complete = true;
        return;
    }
    // Processed already: queue the skipped head position on its own.
    if (source.complete) return;
    if (type == source.type && generator == source.generator) return;
    // A query generator has no rule to take a head position from.
    if (!source.generator.rule) return;
    const std::string base = getUnadornedName(name);
    // The skipped position is queued on its own only when the generating rule has a head atom of
    // the base predicate, that is, when that position could define it.
    for (const ATOM& a : *source.generator.rule->getHead())
        if (a.getName() == base) {
            source.complete = true;
            worklist.emplace_back(name, TARGET_SOURCE_ONLY);
            return;
        }
}

bool MagicSets::rewriteQuery(bool ground, ADORNED_RULE& queryRule, std::vector<RULE>& seeds) {
    // A ground query keeps no query rule in the result. Its adorned body only registers predicates
    // and yields the seeds.
    if (ground) {
        const ADORNMENT_GENERATOR generator{nullptr, query};
        CONJUNCTION body;
        for (size_t i = 0; i < query->size(); ++i) {
            const LITERAL& l = (*query)[i];
            const ATOM& atom = l.getAtom();
            // Aggregates are left out of the rewritten query body.
            if (atom.isAggregate()) continue;
            const bool hasArguments = !atom.getParams().empty();
            if (isIntensional(atom.getKind()) && hasArguments) {
                const LITERAL adorned(ATOM(adornedName(atom.getName(), queryAdornment(atom)), atom.getParams(),
                                           atom.getKind()),
                                      false);
                body.add(adorned);
                // A predicate with the same adornment twice in the query is registered once. Its
                // position is the literal's index i in the query.
                if (!sources.count(adorned.getAtom().getName())) insertPredicate(adorned, i, all, generator);
            } else if (!hasArguments && !sources.count(atom.getName())) {
                body.add(l);
                insertPredicate(l, i, all, generator);
            }
        }
        queryRule.head.clear();
        queryRule.body.assign(body.begin(), body.end());
        queryRule.hasBody = true;
    } else {
        // rewrite has checked that a "#query" rule exists before calling with ground false. Only
        // the first such rule is used.
        const RULE& R = rules[rulesByHead.at(std::string(QueryPredicateName)).front()];
        const ATOM& head = R.getHead()->front();
        const ADORNMENT_GENERATOR generator{&R, nullptr};
        // Interned with the kind of "#query" through the head atom.
        const NAMES_ITEM name = adornedName(head.getName(), queryAdornment(head));
        queryRule = adornRule(R, name, all, generator);
        // Unless asked for explicitly, a query rule that passes no binding to any intensional
        // literal leaves the program unchanged.
        if (!options.explicitRequest) {
            bool someBound = false;
            for (const LITERAL& l : queryRule.body) {
                const ATOM& atom = l.getAtom();
                if (isIntensional(atom.getKind()) && !atom.getParams().empty() && isAdorned(atom.getName()) &&
                    getAdornment(atom.getName()).find('b') != std::string::npos)
                    someBound = true;
            }
            if (!someBound) return false;
        }
        for (const LITERAL& l : queryRule.body)
            insertPredicate(l, getLiteralPosition(l, generator, all), all, generator);
    }

    // Seeds: the magic facts of the query's intensional literals; a magic
    // atom that is not ground needs the magic rules of the query rule.
    bool openSeed = false;
    // Example: p#bf(1,Y) gives the seed fact magic#p#bf(1). p#bf(X,Y) gives the open atom
    // magic#p#bf(X), which needs generate instead.
    for (const LITERAL& l : queryRule.body) {
        if (!isIntensional(l.getAtom().getKind())) continue;
        ATOM m = magic(l.getAtom());
        bool open = false;
        for (const TERM& t : m.getParams()) open = open || isOpen(t);
        if (open)
            openSeed = true;
        else
            seeds.emplace_back(DISJUNCTION{std::move(m)});
    }
    // generate may set unevaluableMagicRule, in which case rewrite's loop never starts and the
    // rewriting is given up.
    if (openSeed)
        for (RULE& r : generate(queryRule)) seeds.push_back(std::move(r));
    return true;
}

void MagicSets::process(const RULE& S, const NAMES_ITEM& N, AG_TYPE type, const ADORNMENT_GENERATOR& generator,
                        const DISJUNCTION& D, std::vector<RULE>& magicRules,
                        std::vector<RULE>& modifiedRules) {
    ADORNED_RULE adorned = adornRule(S, N, type, generator);
    // The magic rules are generated first because modify edits adorned in place. D, the unshifted
    // head, lets modify restore the full head.
    for (RULE& r : generate(adorned))
        if (!options.optimised || !isSubsumedByAny(r, magicRules)) magicRules.push_back(std::move(r));
    RULE m = rebuild(modify(adorned, D));
    // A rule made for another head atom with the same arguments can be the
    // same rule; the optimised variant drops it as one a kept rule subsumes.
    if (!options.optimised || !isSubsumedByAny(m, modifiedRules)) modifiedRules.push_back(std::move(m));
}

void MagicSets::rewrite(bool ground) {
    // A non-ground query needs its "#query" rule. Without one, rules stay as the constructor left
    // them.
    if (!ground && !rulesByHead.count(std::string(QueryPredicateName))) return;
    ADORNED_RULE queryRule;
    std::vector<RULE> seeds;
    if (!rewriteQuery(ground, queryRule, seeds)) return;

    std::vector<RULE> magicRules;
    std::vector<RULE> modifiedRules;
    while (!worklist.empty() && !unevaluableMagicRule) {
        // The entry is copied, not referenced, because pop_back removes it. The worklist is
        // processed last-in, first-out.
        const auto [N, target] = worklist.back();
        worklist.pop_back();
        const std::string U = getUnadornedName(N);
        if (target == TARGET_SOURCE_ONLY) {
            const SOURCE source = sources.at(N);
            const RULE& R = *source.generator.rule;
            const uint64_t h = R.getHead()->size();
            const size_t bodySize = R.getBody() ? R.getBody()->size() : 0;
            // position numbers head atoms 1..h, then body literals. For example, with h = 2,
            // position 4 is body literal index 1.
            if (source.position < 1 || source.position > h + bodySize) internalError("Magic Sets source position");
            const ATOM A = source.position <= h ? (*R.getHead())[source.position - 1]
                                                : (*R.getBody())[source.position - h - 1].getAtom();
            const RULE S = shiftHead(A, R);
            bool defines = false;
            for (const ATOM& a : *S.getHead()) defines = defines || a.getName() == U;
            // The rule is processed only if shifting kept a head atom of U.
            if (defines)
                process(S, N, source.type, source.generator, *R.getHead(), magicRules, modifiedRules);
            continue;
        }
        auto listed = rulesByHead.find(U);
        if (listed == rulesByHead.end()) continue;
        for (const uint64_t k : listed->second) {
            const RULE& R = rules[k];
            const DISJUNCTION& head = *R.getHead();
            // A one-atom head defines U alone (allButSource). In a disjunctive head, every head
            // atom is a possible source (onlySource).
            const AG_TYPE type = head.size() < 2 ? allButSource : onlySource;
            const ADORNMENT_GENERATOR generator{&R, nullptr};
            for (const ATOM& A : head) {
                if (A.getName() != U) continue;
                const uint64_t position = getLiteralPosition(LITERAL(A, false), generator, type);
                // The head position that generated N is skipped here. It is queued on its own as
                // TARGET_SOURCE_ONLY if another place later needs it.
                if (type == onlySource && target == TARGET_SKIP_SOURCE) {
                    const SOURCE& source = sources.at(N);
                    if (source.type == type && source.generator.rule == &R && source.position == position) continue;
                }
                process(shiftHead(A, R), N, type, generator, head, magicRules, modifiedRules);
            }
        }
    }

    if (unevaluableMagicRule) {
        // When given up, the rules keep their constructor order and nothing generated is added.
        worklist.clear();
        return;
    }

    // Assembly: facts, modified rules, magic rules with the seeds, and the
    // query rule of a non-ground query; then the adornments go.
    for (RULE& r : seeds) magicRules.push_back(std::move(r));
    // The original non-fact rules are dropped, so the rulesByHead indices no longer refer to them.
    rules.erase(rules.begin() + int64_t(factCount), rules.end());
    for (RULE& r : modifiedRules) rules.push_back(std::move(r));
    for (RULE& r : magicRules) rules.push_back(std::move(r));
    if (!ground) rules.push_back(rebuild(queryRule));
    std::vector<NAMES_ITEM> names;
    names.reserve(sources.size());
    for (const auto& entry : sources) names.push_back(entry.first);
    // stripOffAdornments copies only from factCount on, so this second erase removes the adorned
    // rules before their stripped copies are appended after the facts.
    std::vector<RULE> stripped = stripOffAdornments(names, rules);
    rules.erase(rules.begin() + int64_t(factCount), rules.end());
    for (RULE& r : stripped) rules.push_back(std::move(r));
    if (options.plus || options.optimised) subsumptionCheck(rules, factCount);
}

}  // namespace quarn
