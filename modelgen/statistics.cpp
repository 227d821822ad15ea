// The search counters and the timings of the generator, printed by the
// driver's statistics ("-stats", "-stats++") on standard error.
#include <iomanip>
#include <ostream>

#include "core/settings.h"
#include "model_generator.h"
#include "modelcheck/model_check.h"

namespace quarn {

// The recursion-level line has three forms: "n/a" after a well-founded inconsistency, "n/a" while
// maxLevel is still zero, and otherwise maxLevel minus one.
void MODEL_GENERATOR::printSearchStatistics(std::ostream& out) const {
    out << "Maximum recursion level   : ";
    if (wfInconsistent) {
        out << "n/a (inconsistency in well-founded computation)\n";
    } else if (maxLevel == 0) {
        out << "n/a (initial partial model check failed)\n";
    } else {
        // One less than the deepest level reached; for example, maxLevel 4 prints 3.
        out << maxLevel - 1 << "\n";
        if (StatisticsLevel >= 2) {
            unsigned consistent = 0;
            // Slot d of levelCounts is the one OpenLevel writes for level d + 1. For example,
            // maxLevel 3 reads slots 1 and 2. Slots past the vector's end print as zero.
            for (unsigned d = 1; d < maxLevel; ++d) {
                const unsigned count = d < levelCounts.size() ? levelCounts[d] : 0;
                // The fill character is saved and restored, so the space padding for the width-3
                // level number does not carry over into later output.
                const char fill = out.fill();
                out << "         Reached level " << std::setw(3) << std::setfill(' ') << d << std::setfill(fill)
                    << ": " << count << " times\n";
                // This sum counts exactly the per-level counts printed above.
                consistent += count;
            }
            out << "=> Consistent choices     : " << consistent << "\n";
            out << "Inconsistent choices      : " << inconsistentChoices << "\n";
        }
        out << "Choice Points             : " << choicePoints << "\n";
    }
    // These counters are printed only at statistics level 2 or higher, such as "-stats++".
    if (StatisticsLevel >= 2) {
        out << "Lookaheads performed      : " << lookaheads << "\n";
        out << " Inconsistent lookaheads  : " << inconsistentLookaheads << "\n";
        out << " Pruning lookaheads       : " << pruningLookaheads << "\n";
        out << "Choice Points (internal)  : " << internalChoicePoints << "\n";
        out << "Partial checks forwards   : " << forwardChecks << "\n";
        out << "         forwards (failed): " << failedForwardChecks << "\n";
        out << "Partial checks backtracking: " << backtrackingChecks << "\n";
        out << "      backtracking (quick): " << quickChecks << "\n";
        out << "Answer set candidates     : " << candidates << "\n";
        out << "Total model checks        : " << modelChecks << "\n";
        out << "Answer sets computed      : " << modelsComputed << "\n";
        out << "\n";
    }
    out << "Answer sets printed       : " << modelsPrinted << "\n";
}

void MODEL_GENERATOR::printTimings(std::ostream& out) const {
    // The generator's own time starts from the overall timer. The model-check, partial-check and
    // callback timers are then applied with a factor of -1.
    TIMER own = timers[TIMER_ALL_MODELS];
    for (unsigned t : {TIMER_MODEL_CHECK, TIMER_PARTIAL_CHECK, TIMER_CALLBACKS})
        own.accumulate(-1, timers[t].getSeconds(), timers[t].getMicroseconds());
    out << "Model Generator time      : " << own << "\n";
    if (StatisticsLevel >= 2) {
        out << " DS Initialisation        : " << timers[TIMER_INIT] << "\n";
        out << " Depgraph                 : " << timers[TIMER_DEPGRAPH] << "\n";
        out << " Well-founded computation : " << timers[TIMER_WELLFOUNDED] << "\n";
        out << " PT computation           : " << timers[TIMER_PT] << "\n";
        out << " Frontend callbacks       : " << timers[TIMER_CALLBACKS] << "\n";
    }
    // Checker time combines full model checks with the partial checks, applied with a factor of 1.
    TIMER checker = timers[TIMER_MODEL_CHECK];
    checker.accumulate(1, timers[TIMER_PARTIAL_CHECK].getSeconds(), timers[TIMER_PARTIAL_CHECK].getMicroseconds());
    out << "Model Checker time        : " << checker << "\n";
    // This breakdown appears only when the model check mode flag is set.
    if (modeFlags & MODE_MODEL_CHECK) {
        out << " Total Model Check time   : " << timers[TIMER_MODEL_CHECK] << "\n";
        out << " Partial Model Check time : " << timers[TIMER_PARTIAL_CHECK] << "\n";
        if (StatisticsLevel >= 2) {
            // NextChoice runs the quick check inside the partial-check timer, so this time is
            // already part of the partial figure above.
            out << "  Quick Partial Check time: " << timers[TIMER_QUICK_CHECK] << "\n";
            printModelCheckStatistics();
        }
    }
}

}  // namespace quarn
