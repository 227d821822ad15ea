// Magic Sets: the query-driven rewriting of the rules. Run by the driver's
// Magic Sets decision (driver/magic_sets.*) once it has found the program fit
// for it; it edits the rule vector (IDB) in place so that the grounder only
// instantiates what can matter for the query. One MagicSets object lives for
// one rewriting: constructed, rewrite() once, optionally
// renameGeneratedPredicates() for "--print-magic", destroyed.
//
// Basic idea. Starting from the query, every intensional predicate is given
// adornments ("p#bf": first argument bound, second free when p is called).
// Each rule defining an adorned predicate is adorned in turn: a disjunctive
// rule first has its other head atoms shifted into the body as negative
// literals, then the body is reordered greedily so that bindings flow from
// the head through the body (sideways information passing), and every
// intensional body literal gets the adornment its bound arguments dictate,
// queueing that adorned predicate. From each adorned rule come magic rules,
// which derive the bindings a body predicate is called with
//   magic#q#bf(Z) :- magic#p#bf(X), e(X,Z).
// and one modified rule, the rule guarded by the magic atoms of its head
//   p#bf(X,Y) :- magic#p#bf(X), e(X,Z), q#bf(Z,Y).
// The query contributes seed facts (magic#p#bf(1).). At the end the
// adornments are stripped again: the program speaks of the input's
// predicates plus the hidden "magic#" predicates.
//
// Split by phase: the worklist, the query and assembly in magic_sets.cpp,
// shifting and adornment in magic_adornment.cpp, magic and modified rules in
// magic_rules.cpp, stripping and renaming in magic_finish.cpp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/rule.h"

namespace quarn {

// What the worklist entry of an adorned predicate asks for.
enum TARGET {
    TARGET_ALL_RULES = 1,    // every rule defining the predicate
    TARGET_SKIP_SOURCE = 2,  // all of them but the head position that generated it
    TARGET_SOURCE_ONLY = 3,  // only that head position
};

// The option flags the rewriting reads.
struct MagicSetsOptions {
    // "-OODMS", "-OMS": the source-skipping worklist targets, subsumption
    // filtering of generated and modified rules, a final subsumption pass.
    bool optimised = false;
    // "-ODMS+": the final subsumption pass.
    bool plus = false;
    // Magic Sets asked for explicitly: a non-ground query without any bound
    // argument is rewritten all the same.
    bool explicitRequest = false;
};

class MagicSets {
public:
    // The kind of the place that generated an adornment.
    enum AG_TYPE : int {
        all = 0,           // the query
        allButSource = 1,  // a rule with one head atom
        onlySource = 2,    // a rule with two or more head atoms
    };

    // The rule being adorned (an element of `rules`); for the literals of a
    // ground query the query conjunction instead. Only compared, by address.
    struct ADORNMENT_GENERATOR {
        const RULE* rule = nullptr;
        const CONJUNCTION* query = nullptr;
        friend bool operator==(const ADORNMENT_GENERATOR& a, const ADORNMENT_GENERATOR& b) {
            return a.rule == b.rule && a.query == b.query;
        }
    };

    // Where an adorned predicate was first generated.
    struct SOURCE {
        AG_TYPE type = all;
        ADORNMENT_GENERATOR generator;
        uint64_t position = 0;  // the generating literal's position in that rule
        bool complete = false;  // every rule defining the predicate is processed or queued
    };

    // An adorned rule. Its body keeps the order in which the adornment
    // selected the literals, a positive literal possibly after a negative
    // one, so it is a plain sequence rather than a CONJUNCTION; the modified
    // rule is rebuilt into a RULE (positive literals first) before it enters
    // the program.
    struct ADORNED_RULE {
        DISJUNCTION head;
        std::vector<LITERAL> body;
        bool hasBody = false;
    };

    // The variables bound at a point of an adorned body (top-level variable
    // arguments only).
    using BOUND_SET = std::set<TERM, TERM_less>;

    // Moves the facts (one head atom, no body) to the front of `rules` and
    // lists every other rule under the predicates of its head atoms.
    // `rules` holds at least one rule.
    MagicSets(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
              std::vector<WEAKCONSTRAINT>& weakConstraints, const CONJUNCTION* query, bool queryGround,
              const MagicSetsOptions& options);

    // Runs the whole rewriting; the result is left in `rules`. A non-ground
    // query without its "#query" rule, or without any bound argument (unless
    // asked for explicitly), and a magic rule that cannot be written
    // (gaveUp()) stop it before the rewritten program is assembled: `rules`
    // then holds the rules it was given, unchanged but in the order the
    // constructor left them (facts first), and the adorned and "magic#"
    // predicate names made up to that point stay in the predicate table
    // (no atom of theirs is left anywhere).
    void rewrite(bool queryGround);
    // True when rewrite() stopped short, as above, because some magic rule
    // would keep a head variable that nothing the instantiator can evaluate
    // binds.
    bool gaveUp() const { return unevaluableMagicRule; }

    // Adorns the query, queues its adorned predicates and builds the seed
    // rules; false when the program is to stay as it was.
    bool rewriteQuery(bool queryGround, ADORNED_RULE& queryRule, std::vector<RULE>& seeds);

    // Registers an adorned predicate met at `position` of the generator and
    // queues it when its rules still need processing.
    void insertPredicate(const LITERAL& literal, uint64_t position, const AG_TYPE& type,
                         const ADORNMENT_GENERATOR& generator);

    // Adornment: the text after the last '#' of an adorned name.
    static std::string getAdornment(const NAMES_ITEM& name);
    // The name an adorned name was made from; any other name unchanged.
    std::string getUnadornedName(const NAMES_ITEM& name) const;
    // Whether the name is one this rewriting adorned.
    bool isAdorned(const NAMES_ITEM& name) const { return unadorned.count(name) != 0; }

    // ---- Shifting and adornment (magic_adornment.cpp) ----

    // A rule with A as its only head atom: the other head atoms become
    // negative literals after the body (a one-atom head: a copy).
    static RULE shiftHead(const ATOM& A, const RULE& R);
    // Adorns R for the adorned head name N, reordering the body for sideways
    // information passing and queueing the adorned body predicates.
    ADORNED_RULE adornRule(const RULE& R, const NAMES_ITEM& N, const AG_TYPE& type,
                           const ADORNMENT_GENERATOR& generator);
    // Appends L, adorned when intensional, to the body (the bound set is
    // read only) and registers its adorned predicate.
    void adornAndAddLiteralToBody(const LITERAL& L, std::vector<LITERAL>& body, const AG_TYPE& type,
                                  const ADORNMENT_GENERATOR& generator, BOUND_SET& bound);
    // The order in which adornRule takes the body literals, starting from
    // the bound set `bound`: the greedy choices first (`selected` of them),
    // then the literals never selectable, in body order. Each choice is the
    // first selectable literal not taken, replaced by every later selectable
    // one it gives way to; a literal called with a binding binds its
    // variable arguments.
    static std::vector<uint32_t> bodyOrder(const CONJUNCTION& body, BOUND_SET bound, size_t& selected);
    // getLiteralPosition of every literal of the body, sorted lookups
    // instead of a scan per literal.
    static std::vector<uint64_t> literalPositions(const CONJUNCTION& body, const ADORNMENT_GENERATOR& generator,
                                                  AG_TYPE type);
    // True when some argument is not a variable or is a bound variable.
    static bool hasBoundTerms(const ATOM& atom, const BOUND_SET& bound);
    // Position of a literal in the generator's rule: head atoms 1..h, then
    // body literals; 0 for the query.
    static uint64_t getLiteralPosition(const LITERAL& L, const ADORNMENT_GENERATOR& generator, AG_TYPE type);

    // ---- Magic atoms, magic rules, modified rules (magic_rules.cpp) ----

    // The magic atom of an adorned atom: "magic#" + its name, with the
    // arguments at its 'b' positions. Records the name.
    ATOM magic(const ATOM& A);
    // The magic rules of the intensional body literals of an adorned rule.
    // A built-in the instantiator could not evaluate in a magic rule is left
    // out; when a head variable is then bound by nothing, the rewriting is
    // given up (gaveUp()) and the rules made so far are returned.
    std::vector<RULE> generate(const ADORNED_RULE& R);
    // The modified rule: the full head restored (D is the head before
    // shifting) and guarded by the magic atoms of the head atoms. Edits R.
    ADORNED_RULE modify(ADORNED_RULE& R, const DISJUNCTION& D);

    // ---- Finishing (magic_finish.cpp) ----

    // Copies of the rules from position factCount on with every adorned
    // intensional predicate given its input name back; magic predicates
    // keep theirs. `names` lists the names registered for the worklist.
    std::vector<RULE> stripOffAdornments(const std::vector<NAMES_ITEM>& names, const std::vector<RULE>& rules) const;

    const std::set<std::string>& getMagicNames() const { return magicNames; }
    uint64_t getFactCount() const { return factCount; }

private:
    // The adorned name base#adornment, remembered as adorned.
    NAMES_ITEM adornedName(const NAMES_ITEM& base, const std::string& adornment);
    // adornAndAddLiteralToBody with the literal's position known.
    void addAdornedLiteral(const LITERAL& L, uint64_t position, std::vector<LITERAL>& body, const AG_TYPE& type,
                           const ADORNMENT_GENERATOR& generator, const BOUND_SET& bound);
    // Processes one (shifted) rule for the adorned name N.
    void process(const RULE& S, const NAMES_ITEM& N, AG_TYPE type, const ADORNMENT_GENERATOR& generator,
                 const DISJUNCTION& D, std::vector<RULE>& magicRules,
                 std::vector<RULE>& modifiedRules);
    // The worklist entry with this name, or null.
    std::pair<NAMES_ITEM, TARGET>* findInWorklist(const NAMES_ITEM& name);

    std::vector<RULE>& rules;
    uint64_t factCount = 0;
    std::vector<CONSTRAINT>& constraints;
    std::vector<WEAKCONSTRAINT>& weakConstraints;
    const CONJUNCTION* query;
    bool queryGround;
    MagicSetsOptions options;
    std::vector<std::pair<NAMES_ITEM, TARGET>> worklist;  // a stack; each name at most once
    std::set<std::string> magicNames;
    std::unordered_map<NAMES_ITEM, SOURCE> sources;  // every predicate ever queued
    std::unordered_map<NAMES_ITEM, std::vector<uint64_t>> rulesByHead;  // positions in `rules`
    std::unordered_map<NAMES_ITEM, NAMES_ITEM> unadorned;  // adorned name -> the name it was made from
    bool unevaluableMagicRule = false;  // see gaveUp()
};

// "--print-magic": every magic predicate prints under its name with '#'
// replaced by '_' (magic_p_bf), with "_0", "_1", ... appended when that name
// is taken.
void renameGeneratedPredicates(MagicSets& m);

// Writes "all", "allButSource" or "onlySource"; anything else sets badbit.
std::ostream& printAGType(std::ostream& out, const MagicSets::AG_TYPE& type);
std::ostream& operator<<(std::ostream& out, const MagicSets::AG_TYPE& type);

// A rule listing of an adorned rule, body in its selection order.
std::ostream& operator<<(std::ostream& out, const MagicSets::ADORNED_RULE& r);

}  // namespace quarn
