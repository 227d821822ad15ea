/*
 * Turns small textual ground programs into rules, constraints and weak constraints, prints models
 * by atom name, and runs MODEL_GENERATOR for tests. Parsing adds each atom to the global
 * GroundAtomsTable, then copies the table's size into GroundAtomCount. searchAnswerSets points the
 * file-static Collected at a local vector, runs the generator with the collect callback, and
 * clears the pointer afterwards. collectAnswerSetsInto sets the same static for tests that call
 * Run themselves. oracleCandidateCheck reads OracleProgram, so setOracleProgram must come first.
 */
#include "modelgen_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/ground_atom.h"
#include "core/settings.h"
#include "core/term.h"

namespace quarn {

namespace {

// Only spaces are stripped; an empty or all-space input gives "".
std::string trim(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return "";
    const size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Every piece is trimmed and empty pieces are kept: "a. b." split on "." gives {"a", "b", ""}.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = s.find(sep, start)) != std::string_view::npos; start = at + sep.size())
        parts.push_back(trim(s.substr(start, at - start)));
    parts.push_back(trim(s.substr(start)));
    return parts;
}

// A piece that starts with "not " becomes a literal built with true, and the rest becomes one
// built with false. Empty pieces are skipped, so an empty body text gives an empty conjunction.
GCONJUNCTION bodyOf(const std::string& text) {
    GCONJUNCTION body;
    for (const std::string& l : split(text, ",")) {
        if (l.empty()) continue;
        if (l.rfind("not ", 0) == 0)
            body.add(GLITERAL(atomNamed(trim(l.substr(4))), true));
        else
            body.add(GLITERAL(atomNamed(l), false));
    }
    return body;
}

}  // namespace

// Every atom is made as an IDB predicate of that name.
GATOM atomNamed(const std::string& name) { return GATOM(ATOM(name, PREDICATE_NAMES::IDB)); }

GROUND_PROGRAM::GROUND_PROGRAM(std::string_view text) {
    // Weak constraints carry "[w:l]" after their dot; read them first.
    std::string rest(text);
    // Weak constraints are cut out first, because the dot before "[w:l]" would otherwise split
    // them apart. For ":~ o1. [2:1]" the body is "o1", the weight is 2 and the level is 1.
    for (size_t at; (at = rest.find(":~")) != std::string::npos;) {
        const size_t dot = rest.find('.', at);
        const size_t open = rest.find('[', dot), colon = rest.find(':', open), close = rest.find(']', colon);
        GCONJUNCTION body = bodyOf(rest.substr(at + 2, dot - at - 2));
        const int weight = std::stoi(rest.substr(open + 1, colon - open - 1));
        const int lvl = std::stoi(rest.substr(colon + 1, close - colon - 1));
        // Weights are stored times 1000, so weight 2 becomes 2000. Tests divide by 1000 when they
        // print a cost.
        weakConstraints.emplace_back(std::move(body), TERM::integer(weight * 1000), TERM::integer(lvl));
        // levels ends up as the highest level seen, and stays 0 when there are no weak
        // constraints.
        levels = std::max(levels, unsigned(lvl));
        // The erase runs through the closing ']', so the next find starts on the remaining text.
        rest.erase(at, close + 1 - at);
    }
    for (const std::string& statement : split(rest, ".")) {
        if (statement.empty()) continue;
        const size_t arrow = statement.find(":-");
        const std::string headText = trim(statement.substr(0, arrow));
        // A statement with nothing before ":-" is a constraint.
        if (headText.empty()) {
            constraints.emplace_back(bodyOf(statement.substr(arrow + 2)));
            continue;
        }
        GDISJUNCTION head;
        // Head atoms are split on " v ", so "a v b" gives two atoms.
        for (const std::string& h : split(headText, " v ")) head.push_back(atomNamed(h));
        if (arrow == std::string::npos)
            rules.emplace_back(std::move(head));
        else
            rules.emplace_back(std::move(head), bodyOf(statement.substr(arrow + 2)));
    }
    // This runs after every atom of the text has been added to the table.
    GroundAtomCount = GroundAtomsTable.size();
}

// Names are sorted, so the result does not depend on atom indices; an empty model gives "{}".
std::string modelText(const GMODEL& model) {
    std::vector<std::string> names;
    for (uint32_t a : model) {
        std::ostringstream name;
        name << GroundAtomsTable.get(a);
        names.push_back(name.str());
    }
    std::sort(names.begin(), names.end());
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text + "}";
}

std::vector<std::string> modelTexts(const std::vector<GMODEL>& models) {
    std::vector<std::string> texts;
    for (const GMODEL& m : models) texts.push_back(modelText(m));
    return texts;
}

namespace {

std::vector<GMODEL>* Collected = nullptr;
bool StopAfterFirst = false;

GMODEL trueAtomsOf(const GINTERPRET& model) {
    GMODEL m;
    for (uint32_t a = 0; a < model.size(); ++a)
        if (model.isTrue(GATOM::fromIndex(a))) m.push_back(a);
    return m;
}

// Collects every answer set and enforces the limit as the driver does.
bool collect(MODEL_GENERATOR* generator, VATOMSET*, GINTERPRET* model) {
    Collected->push_back(trueAtomsOf(*model));
    ++generator->modelsPrinted;
    // A maxModels of 0 means no limit. Otherwise the search is told to stop when the count reaches
    // the limit.
    if (generator->maxModels != 0 && generator->modelsPrinted == unsigned(generator->maxModels))
        generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
    return !StopAfterFirst;
}

const GROUND_PROGRAM* OracleProgram = nullptr;

}  // namespace

MODEL_CALLBACK collectAnswerSetsInto(std::vector<GMODEL>* into) {
    Collected = into;
    StopAfterFirst = false;
    return collect;
}

unsigned OracleRejections = 0;

void setOracleProgram(const GROUND_PROGRAM* p) { OracleProgram = p; }

bool oracleCandidateCheck(MODEL_GENERATOR*, VATOMSET*, GINTERPRET* model) {
    const bool stable = isAnswerSet(OracleProgram->rules, OracleProgram->constraints, trueAtomsOf(*model));
    // Each rejected candidate is counted, so tests can tell whether the oracle ever had to reject
    // one.
    if (!stable) ++OracleRejections;
    return stable;
}

std::vector<GMODEL> searchAnswerSets(GROUND_PROGRAM& p, const SEARCH& how) {
    std::vector<GMODEL> models;
    Collected = &models;
    StopAfterFirst = how.stopAfterFirst;
    VATOMSET edb, trueAtoms;
    // The bound has NO_BOUND at every level; base is the cost a model starts from.
    const COST bound(p.levels, COST::NO_BOUND), base(p.levels);
    // Each heuristic criterion gets combination code 0.
    const std::vector<unsigned> codes(how.criteria.size(), 0);
    MODEL_GENERATOR generator(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms,
                              &how.maxModels, &bound, how.flags, collect, how.candidateCallback, false, &base,
                              !p.weakConstraints.empty(), !p.weakConstraints.empty(), false, false, p.levels, 0,
                              how.criteria, codes);
    generator.pairConstraints = how.pairConstraints;
    generator.Run();
    if (how.statistics) {
        std::ostringstream out;
        generator.printSearchStatistics(out);
        *how.statistics = out.str();
    }
    // Clearing the pointer keeps later callbacks from writing into the returned local vector.
    Collected = nullptr;
    return models;
}

std::string searchStatistics(const MODEL_GENERATOR& g) {
    // The level is raised to 2 only for this print and then restored.
    const int level = StatisticsLevel;
    StatisticsLevel = 2;
    std::ostringstream out;
    g.printSearchStatistics(out);
    StatisticsLevel = level;
    return out.str();
}

std::vector<GMODEL> sortedAnswerSets(GROUND_PROGRAM& p, const SEARCH& how) {
    std::vector<GMODEL> models = searchAnswerSets(p, how);
    // Sorting orders whole models lexicographically, so the result can be compared with the
    // oracle's.
    std::sort(models.begin(), models.end());
    return models;
}

}  // namespace quarn
