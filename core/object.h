// OID: one object of the object extension, and Objects, the objects in
// declaration order. Entry 0 is the default object "#defaultobject", added
// by the driver before the first file is read, whose facts and rules are
// EDB and IDB. Declared objects own their facts, rules and override set.
// Writers: the driver (default object) and the parser; read by the object
// rewriting.
#pragma once

#include <memory>
#include <vector>

#include "atomset.h"
#include "rule.h"

namespace quarn {

struct OID {
    TERM objectTerm;                                   // the name, a constant
    std::unique_ptr<std::vector<unsigned>> parents;     // positions in Objects; null without a parent clause
    VATOMSET* facts = nullptr;                          // EDB for the default object, else ownFacts
    std::vector<RULE>* rules = nullptr;                 // IDB for the default object, else ownRules
    std::unique_ptr<ATOMSET> overrides;                 // atoms some descendant contradicts; may be null
    std::unique_ptr<VATOMSET> ownFacts;
    std::unique_ptr<std::vector<RULE>> ownRules;
};

extern std::vector<OID> Objects;

}  // namespace quarn
