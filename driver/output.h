// Answer-set output and the reasoning callbacks.
//
// printModel writes one answer set; the cost line follows it when there are
// weak constraints. modelCallback, braveCallback and cautiousCallback are
// the answer-set callbacks of plain, brave and cautious reasoning: the model
// generator calls them for every answer set it reports, the pipeline once
// when no search ran or for the best model it reports itself. The verdict of
// a query that no callback decided is printed by exitProgram (exit.h), from
// QueryVerdictPrinted and QueryAnswers.
//
//   QueryVerdictPrinted  set by the callbacks; read by exitProgram
//   QueryAnswers         made and filled by the brave and cautious callbacks
//                        of a non-ground query; read once by exitProgram
//   ExportPending        cleared by printModel at the first answer set
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "core/atomset.h"
#include "core/cost.h"
#include "modelgen/model_generator.h"

namespace quarn {

// A ground query's verdict has been printed by a callback.
extern bool QueryVerdictPrinted;

// The answers of a non-ground query: one value per ground atom,
// [0, GroundAtomCount), 1 for false and 8 for true. Null until the first
// answer set (or the direct output) of a non-ground brave or cautious query.
extern std::unique_ptr<std::vector<unsigned char>> QueryAnswers;
inline constexpr unsigned char QueryAnswerFalse = 1;
inline constexpr unsigned char QueryAnswerTrue = 8;

// The "#export" directives still have to run (at the first printed answer set).
extern bool ExportPending;

// The three values above as at start-up (run.h's resetProcessState).
void resetOutputState();

// One answer set: "{", the facts (when facts are in the output), the given
// true atoms, then the ground atoms true in `model` (when given), each
// shown only when the output filter admits it, separated by ", ", then "}";
// no newline. The first answer set printed runs the "#export" directives.
void printModel(std::ostream& out, const VATOMSET& trueAtoms, const GINTERPRET* model);

// The answer-set callbacks (MODEL_CALLBACK) of plain, brave and cautious
// reasoning. The generator and the model are null when no search ran;
// false stops the search. A ground query is decided by the first answer set
// reported; under GroundQueryAsRule (driver/query.h) by the first optimal
// one in which it holds (brave) or fails (cautious).
bool modelCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);
bool braveCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);
bool cautiousCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);

// The query's literals as written joined by ", ", "not " before a
// default-negated one.
void printQueryLiterals(std::ostream& out);

// The cost line: "Cost ([Weight:Level]): " and "<0>" without levels, else
// "<[w1:1],[w2:2],...>", each total (held times 1000) printed as its whole
// part and, when there is a remainder, "." and the remainder in three digits;
// then a newline.
void printCostLine(std::ostream& out, const COST& totals);

// The answers of a non-ground query, one line of terms per answer: first the
// "#query" atoms among `trueAtoms` in atom order, then the ground "#query"
// atoms true in `answers`, in number order.
void printQueryAnswers(std::ostream& out, const VATOMSET& trueAtoms, const std::vector<unsigned char>& answers);

}  // namespace quarn
