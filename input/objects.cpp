#include "input/objects.h"

#include "core/names_table.h"
#include "core/program.h"
#include "input/parse_state.h"

namespace quarn {

unsigned CurrentObject = 0;
bool StrictRulesUsed = false;

namespace {

// Does the object state the atom, as a fact or as a head atom of a rule?
bool objectStates(const OID& object, const ATOM& atom) {
    if (object.facts && object.facts->contains(atom)) return true;
    if (!object.rules) return false;
    for (const RULE& rule : *object.rules) {
        const DISJUNCTION* head = rule.getHead();
        if (!head) continue;
        for (const ATOM& h : *head)
            if (h == atom) return true;
    }
    return false;
}

// Depth-first over the ancestors; `visited` keeps a diamond-shaped
// hierarchy from being walked once per path.
void propagate(const ATOM& atom, const std::vector<unsigned>& parents, std::vector<bool>& visited) {
    for (unsigned q : parents) {
        if (q >= Objects.size() || visited[q]) continue;
        visited[q] = true;
        OID& object = Objects[q];
        // Already recorded: its ancestors were walked when it was. Only this
        // parent is passed over; the parents after it still get their turn.
        if (object.overrides && object.overrides->contains(atom)) continue;
        if (objectStates(object, atom)) {
            if (!object.overrides) object.overrides = std::make_unique<ATOMSET>();
            object.overrides->insert(atom);
        }
        if (object.parents) propagate(atom, *object.parents, visited);
    }
}

}  // namespace

unsigned registerDefaultObject() {
    if (!Objects.empty()) return 0;
    OID object;
    object.objectTerm = TERM::constant("#defaultobject");
    object.facts = &EDB;
    object.rules = &IDB;
    Objects.push_back(std::move(object));
    return 0;
}

unsigned startObject(const std::string& name, std::unique_ptr<std::vector<unsigned>> parents) {
    registerDefaultObject();  // position 0 is always the default object
    OID object;
    object.objectTerm = TERM::constant(name.c_str());
    object.parents = std::move(parents);
    // Each object's facts take room for its own predicates only.
    object.ownFacts = std::make_unique<VATOMSET>(VATOMSET::SPARSE);
    object.ownRules = std::make_unique<std::vector<RULE>>();
    object.facts = object.ownFacts.get();
    object.rules = object.ownRules.get();
    object.overrides = std::make_unique<ATOMSET>();
    Objects.push_back(std::move(object));
    CurrentObject = unsigned(Objects.size() - 1);
    return CurrentObject;
}

std::vector<unsigned>& lookupObjectIdentifier(std::vector<unsigned>& parents, const std::string& name) {
    if (ConstantsTable.find(name).second) {
        for (unsigned i = 0; i < Objects.size(); ++i) {
            if (Objects[i].objectTerm.isConst() && name == Objects[i].objectTerm.getName()) {
                parents.push_back(i);
                return parents;
            }
        }
    }
    countedError("Undefined object identifier");
    return parents;
}

void propagateAtomToObjects(const ATOM& atom, const std::vector<unsigned>* parents) {
    if (!parents || parents->empty()) return;
    std::vector<bool> visited(Objects.size(), false);
    propagate(atom, *parents, visited);
}

}  // namespace quarn
