// The clause templates, each over ATOM (the program as parsed and rewritten)
// and over GATOM (the ground program):
//   TLITERAL      an atom with a default-negation mark
//   TCONJUNCTION  a body: every positive literal before every negative one
//   TDISJUNCTION  a head: atoms in the order written
//   TRULE         head and body, owned; no body for a fact; the ground one
//                 carries the model generator's per-rule counters
//   TCONSTRAINT   a body; the non-ground one carries the query mark, the
//                 ground one three 16-bit fields of the model generator
//   TWEAKCONSTRAINT  a constraint with a weight (x1000) and a level
//   TPROGRAM      rules of one component, not owned, exit rules first
// Copies are deep.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "atom.h"
#include "ground_atom.h"
#include "internal_error.h"

namespace quarn {

template <typename A>
class TLITERAL {
public:
    TLITERAL() = default;
    TLITERAL(const A& atom, bool negated) : atom(atom), negated(negated) {}
    TLITERAL(A&& atom, bool negated) : atom(std::move(atom)), negated(negated) {}

    const A& getAtom() const { return atom; }
    A& getAtom() { return atom; }
    bool isNegative() const { return negated; }
    void setNegative(bool n) { negated = n; }

    friend bool operator==(const TLITERAL& a, const TLITERAL& b) {
        return a.negated == b.negated && a.atom == b.atom;
    }

private:
    A atom{};
    bool negated = false;
};

// Order of literals in ordered sets: by the atom alone.
template <typename A>
int compare(const TLITERAL<A>& a, const TLITERAL<A>& b) {
    return compare(a.getAtom(), b.getAtom());
}

template <typename L>
class TCONJUNCTION {
public:
    using const_iterator = typename std::vector<L>::const_iterator;
    using iterator = typename std::vector<L>::iterator;

    TCONJUNCTION() = default;
    TCONJUNCTION(const TCONJUNCTION& other) : literals(other.literals) { recomputeBoundary(); }
    TCONJUNCTION(TCONJUNCTION&&) noexcept = default;
    TCONJUNCTION& operator=(const TCONJUNCTION& other) {
        literals = other.literals;
        recomputeBoundary();
        return *this;
    }
    TCONJUNCTION& operator=(TCONJUNCTION&&) noexcept = default;

    // Appends a negative literal; inserts a positive one after the last
    // positive literal. No duplicate check.
    void add(const L& lit) {
        if (lit.isNegative()) {
            literals.push_back(lit);
        } else {
            literals.insert(literals.begin() + firstNegative, lit);
            ++firstNegative;
        }
    }
    // As add, unless an equal literal of the same sign is already there.
    void addUnique(const L& lit) {
        const auto from = lit.isNegative() ? neg_begin() : pos_begin();
        const auto to = lit.isNegative() ? neg_end() : pos_end();
        for (auto it = from; it != to; ++it)
            if (*it == lit) return;
        add(lit);
    }
    // Removes the literal at position i; the others close up in order.
    void remove(size_t i) {
        literals.erase(literals.begin() + i);
        if (i < firstNegative) --firstNegative;
    }

    size_t size() const { return literals.size(); }
    bool empty() const { return literals.empty(); }
    const L& operator[](size_t i) const { return literals[i]; }
    L& operator[](size_t i) { return literals[i]; }
    const_iterator begin() const { return literals.begin(); }
    const_iterator end() const { return literals.end(); }
    iterator begin() { return literals.begin(); }
    iterator end() { return literals.end(); }
    const_iterator pos_begin() const { return literals.begin(); }
    const_iterator pos_end() const { return literals.begin() + firstNegative; }
    const_iterator neg_begin() const { return pos_end(); }
    const_iterator neg_end() const { return literals.end(); }
    // Position of the first negative literal, size() when there is none.
    size_t getFirstNegative() const { return firstNegative; }
    bool hasNegative() const { return firstNegative < literals.size(); }

private:
    void recomputeBoundary() {
        firstNegative = 0;
        while (firstNegative < literals.size() && !literals[firstNegative].isNegative()) ++firstNegative;
    }

    std::vector<L> literals;
    size_t firstNegative = 0;
};

// The ground body, 24 bytes: up to two literals (a binary constraint, the
// body of most ground rules) inline, more in one heap array whose capacity
// is the power of two at or above the size. Same interface and literal
// order as the non-ground body; the iterators are pointers, valid until the
// body changes or moves.
template <>
class TCONJUNCTION<TLITERAL<GATOM>> {
public:
    using L = TLITERAL<GATOM>;
    using const_iterator = const L*;
    using iterator = L*;

    TCONJUNCTION() = default;
    TCONJUNCTION(const TCONJUNCTION& other) { assign(other); }
    TCONJUNCTION(TCONJUNCTION&& other) noexcept { take(other); }
    TCONJUNCTION& operator=(const TCONJUNCTION& other) {
        if (this != &other) {
            release();
            assign(other);
        }
        return *this;
    }
    TCONJUNCTION& operator=(TCONJUNCTION&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~TCONJUNCTION() { release(); }

    // Appends a negative literal; inserts a positive one after the last
    // positive literal. No duplicate check.
    void add(const L& lit) {
        L* d = count < INLINE ? storage.local : heapFor(count + 1);
        if (lit.isNegative()) {
            d[count] = lit;
        } else {
            for (uint32_t i = count; i > firstNegative; --i) d[i] = d[i - 1];
            d[firstNegative++] = lit;
        }
        ++count;
    }
    // As add, unless an equal literal of the same sign is already there.
    void addUnique(const L& lit) {
        const auto from = lit.isNegative() ? neg_begin() : pos_begin();
        const auto to = lit.isNegative() ? neg_end() : pos_end();
        for (auto it = from; it != to; ++it)
            if (*it == lit) return;
        add(lit);
    }
    // Removes the literal at position i; the others close up in order.
    void remove(size_t i) {
        L* d = data();
        for (size_t k = i + 1; k < count; ++k) d[k - 1] = d[k];
        if (i < firstNegative) --firstNegative;
        const uint32_t n = count - 1;
        if (n == INLINE) {
            L kept[INLINE];
            for (uint32_t k = 0; k < n; ++k) kept[k] = d[k];
            std::allocator<L>().deallocate(storage.heap, capacityOf(count));
            for (uint32_t k = 0; k < n; ++k) storage.local[k] = kept[k];
        } else if (n > INLINE && capacityOf(n) != capacityOf(count)) {
            // Keep the capacity the power of two at or above the size.
            const uint32_t old = capacityOf(count);
            L* smaller = std::allocator<L>().allocate(capacityOf(n));
            for (uint32_t k = 0; k < n; ++k) smaller[k] = storage.heap[k];
            std::allocator<L>().deallocate(storage.heap, old);
            storage.heap = smaller;
        }
        count = n;
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const L& operator[](size_t i) const { return data()[i]; }
    L& operator[](size_t i) { return data()[i]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count; }
    iterator begin() { return data(); }
    iterator end() { return data() + count; }
    const_iterator pos_begin() const { return data(); }
    const_iterator pos_end() const { return data() + firstNegative; }
    const_iterator neg_begin() const { return pos_end(); }
    const_iterator neg_end() const { return end(); }
    // Position of the first negative literal, size() when there is none.
    size_t getFirstNegative() const { return firstNegative; }
    bool hasNegative() const { return firstNegative < count; }

private:
    static constexpr uint32_t INLINE = 2;
    // Heap capacity for a size above INLINE: the power of two at or above it.
    static uint32_t capacityOf(uint32_t n) {
        uint32_t c = INLINE * 2;
        while (c < n) c *= 2;
        return c;
    }
    L* data() { return count <= INLINE ? storage.local : storage.heap; }
    const L* data() const { return count <= INLINE ? storage.local : storage.heap; }
    // The heap array with room for n > INLINE literals, holding the
    // present ones: made when the literals were inline, twice as large
    // when full.
    L* heapFor(uint32_t n) {
        if (n >= (1u << 31)) internalError("ground body too long");
        if (count > INLINE && n <= capacityOf(count)) return storage.heap;
        L* bigger = std::allocator<L>().allocate(capacityOf(n));
        const L* d = data();
        for (uint32_t k = 0; k < count; ++k) bigger[k] = d[k];
        if (count > INLINE) std::allocator<L>().deallocate(storage.heap, capacityOf(count));
        storage.heap = bigger;
        return storage.heap;
    }
    void assign(const TCONJUNCTION& other) {
        count = other.count;
        firstNegative = other.firstNegative;
        if (count <= INLINE) {
            for (uint32_t k = 0; k < count; ++k) storage.local[k] = other.storage.local[k];
        } else {
            storage.heap = std::allocator<L>().allocate(capacityOf(count));
            for (uint32_t k = 0; k < count; ++k) storage.heap[k] = other.storage.heap[k];
        }
    }
    void take(TCONJUNCTION& other) {
        count = other.count;
        firstNegative = other.firstNegative;
        if (count <= INLINE)
            for (uint32_t k = 0; k < count; ++k) storage.local[k] = other.storage.local[k];
        else
            storage.heap = other.storage.heap;
        other.count = 0;
        other.firstNegative = 0;
    }
    void release() {
        if (count > INLINE) std::allocator<L>().deallocate(storage.heap, capacityOf(count));
        count = 0;
        firstNegative = 0;
    }

    uint32_t count = 0;
    uint32_t firstNegative = 0;
    union STORAGE {
        STORAGE() : heap(nullptr) {}
        L* heap;             // when count > INLINE: capacityOf(count) literals
        L local[INLINE];     // otherwise
    } storage;
};

template <typename A>
using TDISJUNCTION = std::vector<A>;

// The planning statement that a non-ground rule or constraint translates,
// numbered by the planning front-end from 1 (0 for none), and the variable
// that holds the time of the state an instance speaks of (-1 for none).
// Rewritings keep both; basic rewriting hands a rule's to the constraint it
// makes of the rule; the instantiator records them with each ground
// constraint (GroundConstraintPlanOrigins) and gives each ground rule the
// statement (RuleFields<GATOM>::planStatement).
struct PLAN_STATEMENT_ORIGIN {
    uint32_t planStatement = 0;
    int32_t stateTimeVariable = -1;

    // Takes the planning statement and its time variable of `from` (the
    // rule a constraint is made of), leaving every other field as it is.
    void takePlanOrigin(const PLAN_STATEMENT_ORIGIN& from) {
        planStatement = from.planStatement;
        stateTimeVariable = from.stateTimeVariable;
    }
};

// Extra fields of a rule, by atom type: the non-ground rule has only its
// planning origin.
template <typename A>
struct RuleFields : PLAN_STATEMENT_ORIGIN {};
// The counters below are 16 bits wide: a ground rule holds at most this
// many head atoms and at most this many body literals, a ground constraint
// or weak constraint at most this many literals.
constexpr size_t MAX_CLAUSE_LITERALS = 65535;
// The bookkeeping of the model generator in a ground rule, in this order:
// an int, two bools, a short and six unsigned shorts; then the planning
// statement the rule instantiates. The generator sets the counters at the
// start of each run and searches on copies of them, so a run leaves them as
// it found them after its set-up.
template <>
struct RuleFields<GATOM> {
    RuleFields() = default;
    // A copy takes the seven 16-bit fields and the planning statement; it
    // starts not waiting and outside the non-HCF components (the unsupported
    // count is scratch, left 0).
    RuleFields(const RuleFields& o)
        : satisfactionState(o.satisfactionState), undefinedHead(o.undefinedHead),
          undefinedPositiveBody(o.undefinedPositiveBody), undefinedNegativeBody(o.undefinedNegativeBody),
          mustBeTrueHead(o.mustBeTrueHead), mustBeTruePositiveBody(o.mustBeTruePositiveBody),
          supportedPosition(o.supportedPosition), planStatement(o.planStatement) {}
    // Assignment takes the seven 16-bit fields, both flags and the planning
    // statement.
    RuleFields& operator=(const RuleFields& o) {
        waiting = o.waiting;
        outsideNonHcf = o.outsideNonHcf;
        satisfactionState = o.satisfactionState;
        undefinedHead = o.undefinedHead;
        undefinedPositiveBody = o.undefinedPositiveBody;
        undefinedNegativeBody = o.undefinedNegativeBody;
        mustBeTrueHead = o.mustBeTrueHead;
        mustBeTruePositiveBody = o.mustBeTruePositiveBody;
        supportedPosition = o.supportedPosition;
        planStatement = o.planStatement;
        return *this;
    }
    // Moving a rule (a vector growing) keeps every field.
    RuleFields(RuleFields&&) noexcept = default;
    RuleFields& operator=(RuleFields&&) noexcept = default;

    // Positive body atoms in the component under an unfounded-set test not
    // yet known to be supported (scratch of that test).
    int unsupportedCount = 0;
    // The rule waits for unsupportedCount to reach 0 (same test).
    bool waiting = false;
    // Cleared for the rules heading an atom of a cyclic, not head-cycle-free
    // component; read by the heuristic counters only.
    bool outsideNonHcf = true;
    // 0 not satisfied, 1 the body is false, 2 a head atom is true, 3 both.
    int16_t satisfactionState = 0;
    uint16_t undefinedHead = 0;          // head atoms undefined or must-be-true
    uint16_t undefinedPositiveBody = 0;  // positive body atoms undefined or must-be-true
    uint16_t undefinedNegativeBody = 0;  // negative body literals whose atom is undefined
    uint16_t mustBeTrueHead = 0;         // head atoms must-be-true
    uint16_t mustBeTruePositiveBody = 0; // positive body atoms must-be-true
    // 1-based head position of the single true head atom this rule may still
    // support; 0 for none (no true head atom, two or more, or a false body).
    uint16_t supportedPosition = 0;
    // The PLAN_STATEMENT_ORIGIN::planStatement of the rule this one
    // instantiates (0 for none), set by the instantiator; read by the
    // planning front-end. It fills what would be padding.
    uint32_t planStatement = 0;
};

template <typename A, typename L>
class TRULE : public RuleFields<A> {
public:
    TRULE() = default;
    TRULE(const TDISJUNCTION<A>* h, const TCONJUNCTION<L>* b) { init(h, b); }
    TRULE(TDISJUNCTION<A> h, TCONJUNCTION<L> b)
        : head(std::make_unique<TDISJUNCTION<A>>(std::move(h))), body(std::make_unique<TCONJUNCTION<L>>(std::move(b))) {}
    explicit TRULE(TDISJUNCTION<A> h) : head(std::make_unique<TDISJUNCTION<A>>(std::move(h))) {}
    TRULE(const TRULE& other) : RuleFields<A>(other) { init(other.head.get(), other.body.get()); }
    TRULE(TRULE&&) noexcept = default;
    TRULE& operator=(const TRULE& other) {
        if (this != &other) {
            RuleFields<A>::operator=(other);
            init(other.head.get(), other.body.get());
        }
        return *this;
    }
    TRULE& operator=(TRULE&&) noexcept = default;

    // Owns deep copies of the given head and body (null stays null).
    void init(const TDISJUNCTION<A>* h, const TCONJUNCTION<L>* b) {
        head = h ? std::make_unique<TDISJUNCTION<A>>(*h) : nullptr;
        body = b ? std::make_unique<TCONJUNCTION<L>>(*b) : nullptr;
    }
    // Frees head and body.
    void erase() {
        head.reset();
        body.reset();
    }

    const TDISJUNCTION<A>* getHead() const { return head.get(); }
    TDISJUNCTION<A>* getHead() { return head.get(); }
    const TCONJUNCTION<L>* getBody() const { return body.get(); }
    TCONJUNCTION<L>* getBody() { return body.get(); }
    void setBody(std::unique_ptr<TCONJUNCTION<L>> b) { body = std::move(b); }
    bool isFact() const { return !body; }
    bool isDisjunctive() const { return head && head->size() > 1; }

private:
    std::unique_ptr<TDISJUNCTION<A>> head;
    std::unique_ptr<TCONJUNCTION<L>> body;
};

// Extra fields of a constraint, by atom type.
template <typename A>
struct ConstraintFields : PLAN_STATEMENT_ORIGIN {
    // True on the constraints the driver adds itself (from a ground query,
    // and the strong-negation constraints); read by basic rewriting.
    bool queryMark = false;
};
template <>
struct ConstraintFields<GATOM> {
    // Bookkeeping of the model generator, which sets them before reading.
    uint16_t satisfied = 0;
    uint16_t undefinedPositive = 0;
    uint16_t undefinedNegative = 0;
};

template <typename L>
class TCONSTRAINT : public ConstraintFields<std::remove_cvref_t<decltype(std::declval<L>().getAtom())>> {
public:
    TCONSTRAINT() = default;
    explicit TCONSTRAINT(TCONJUNCTION<L> b) : body(std::move(b)) {}

    const TCONJUNCTION<L>& getBody() const { return body; }
    TCONJUNCTION<L>& getBody() { return body; }

private:
    TCONJUNCTION<L> body;
};

template <typename L>
class TWEAKCONSTRAINT : public TCONSTRAINT<L> {
public:
    TWEAKCONSTRAINT() = default;
    TWEAKCONSTRAINT(TCONJUNCTION<L> b, TERM weight, TERM level)
        : TCONSTRAINT<L>(std::move(b)), weight(weight), level(level) {}

    // An integer holding the weight times 1000, or a variable.
    TERM getWeight() const { return weight; }
    TERM getLevel() const { return level; }
    void setWeight(TERM w) { weight = w; }
    void setLevel(TERM l) { level = l; }

private:
    TERM weight;
    TERM level;
};

template <typename A, typename L>
struct TPROGRAM {
    std::vector<TRULE<A, L>*> rules;  // not owned: they point into a program vector
    size_t firstRecursive = 0;         // rules before it are exit rules
};

using LITERAL = TLITERAL<ATOM>;
using GLITERAL = TLITERAL<GATOM>;
using CONJUNCTION = TCONJUNCTION<LITERAL>;
using GCONJUNCTION = TCONJUNCTION<GLITERAL>;
using DISJUNCTION = TDISJUNCTION<ATOM>;
using GDISJUNCTION = TDISJUNCTION<GATOM>;
using RULE = TRULE<ATOM, LITERAL>;
using GRULE = TRULE<GATOM, GLITERAL>;
using CONSTRAINT = TCONSTRAINT<LITERAL>;
using GCONSTRAINT = TCONSTRAINT<GLITERAL>;
using WEAKCONSTRAINT = TWEAKCONSTRAINT<LITERAL>;
using GWEAKCONSTRAINT = TWEAKCONSTRAINT<GLITERAL>;
using PROGRAM = TPROGRAM<ATOM, LITERAL>;
using GPROGRAM = TPROGRAM<GATOM, GLITERAL>;

// Printers. None prints before the first item or after the last; `sep`
// goes between items. Ground literals print their atoms, or their numbers
// under "-satlike" (aggregate atoms excepted); "not " marks negatives.
void print_list(std::ostream& out, const GLITERAL* first, const GLITERAL* last, const char* sep);
// ":~ body. [weight:level]" per weak constraint; a weight prints as the cost
// line does (2500 as 2.500, 2000 as 2).
void print_list(std::ostream& out, const std::vector<GWEAKCONSTRAINT>& wcs, const char* sep);
void print_list(std::ostream& out, const std::vector<WEAKCONSTRAINT>& wcs, const char* sep);
// A rule: head atoms joined by " v ", then " :- " and the body literals
// joined by ", " when there is a body, then ".". A constraint: ":- ", its
// literals, ".". Ground atoms follow the "-satlike" rule above.
std::ostream& operator<<(std::ostream& out, const RULE& r);
std::ostream& operator<<(std::ostream& out, const GRULE& r);
std::ostream& operator<<(std::ostream& out, const CONSTRAINT& c);
std::ostream& operator<<(std::ostream& out, const GCONSTRAINT& c);
// One literal, "not " before a negative one.
std::ostream& operator<<(std::ostream& out, const LITERAL& l);
std::ostream& operator<<(std::ostream& out, const GLITERAL& l);
// A weight held times 1000, printed as the integer part and, when the
// remainder is not 0, "." and the remainder in three digits.
void printWeight(std::ostream& out, uint64_t thousandths);

}  // namespace quarn
