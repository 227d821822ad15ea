// Objects of the object extension while the program is read.
//
// Objects (core/object.h) holds one OID per object in declaration order;
// position 0 is the default object "#defaultobject", registered by the
// driver before the first file, whose facts and rules are EDB and IDB. The
// grammar appends a declared object at object_start and sets CurrentObject;
// storeRule writes the current object's facts and rules and records, through
// propagateAtomToObjects, the atoms of ancestors that a descendant
// contradicts. The inheritance rewriting reads the records after parsing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/object.h"

namespace quarn {

// Position in Objects of the object whose statements are being read; 0
// outside object declarations and for strict rules.
extern unsigned CurrentObject;
// A strict rule ("!") was read; the driver rejects it without objects.
extern bool StrictRulesUsed;

// Appends the default object "#defaultobject" (facts EDB, rules IDB, no
// parents, no override set) when Objects is still empty; returns its
// position, 0.
unsigned registerDefaultObject();

// Appends a declared object with the given name (interned as a constant),
// parent list (null without a parent clause) and new empty facts, rules and
// override set; CurrentObject becomes its position, which is returned.
unsigned startObject(const std::string& name, std::unique_ptr<std::vector<unsigned>> parents);

// Appends to the parent list the position of the first object of that name;
// an unknown name is reported as "Undefined object identifier" (counted) and
// leaves the list unchanged. Returns the list.
std::vector<unsigned>& lookupObjectIdentifier(std::vector<unsigned>& parents, const std::string& name);

// Records the atom in the override set of every ancestor reached through
// the parent list that states it (as a fact or a rule head). Nothing when the
// list is null or empty.
void propagateAtomToObjects(const ATOM& atom, const std::vector<unsigned>* parents);

}  // namespace quarn
