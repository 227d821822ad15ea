#include "input/body_builder.h"

#include <utility>

namespace quarn {

BODY_BUILDER::BODY_BUILDER() : seen(16, KeyHash{this}, KeyEqual{this}) {}

size_t BODY_BUILDER::KeyHash::operator()(const Key& k) const {
    const ATOM& atom = builder->at(k).getAtom();
    // The atom hash leaves variables out: the atoms of a long body that
    // differ only in their variables would all fall into one bucket.
    uint64_t h = ATOM_hasher{}(atom);
    if (!atom.isAggregate())
        for (const TERM& t : atom.getParams())
            if (t.isVar()) h = (h ^ (t.getIndex() + 1)) * 0x9E3779B97F4A7C15ULL;
    return size_t(h * 2 + (k.negative ? 1 : 0));
}

bool BODY_BUILDER::KeyEqual::operator()(const Key& a, const Key& b) const {
    return a.negative == b.negative && builder->at(a) == builder->at(b);
}

void BODY_BUILDER::addUnique(LITERAL literal) {
    std::vector<LITERAL>& list = literal.isNegative() ? negatives : positives;
    list.push_back(std::move(literal));
    const Key key{list.back().isNegative(), uint32_t(list.size() - 1)};
    if (!seen.insert(key).second) list.pop_back();
}

CONJUNCTION BODY_BUILDER::finish() {
    CONJUNCTION body;
    // Every positive literal goes before the first negative one.
    for (LITERAL& l : positives) body.add(std::move(l));
    for (LITERAL& l : negatives) body.add(std::move(l));
    positives.clear();
    negatives.clear();
    seen.clear();
    return body;
}

}  // namespace quarn
