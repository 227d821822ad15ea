#include "frontends/planning/causation_rules.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "analysis/basic_rewriting.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/reader.h"

namespace quarn {

namespace {

constexpr std::string_view ExecPrefix = "$exec_";

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool isVariableText(const std::string& s) { return !s.empty() && std::isupper(static_cast<unsigned char>(s[0])); }

// A component of a typing variable, kept readable and injective: letters and
// digits stay, "_" becomes "__", any other byte "_h" and two hex digits.
void appendEncoded(std::string& out, const std::string& text) {
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += char(c);
        } else if (c == '_') {
            out += "__";
        } else {
            out += "_h";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

bool languageC() { return FRONTEND == FRONTEND_PLANNING_C; }

bool actionHead(const KRULE& s) {
    return s.head && (isActionName(s.head->name) || startsWith(s.head->name, ExecPrefix));
}

// The first declaration of the atom's name ("$exec_" skipped); null when
// there is none.
const KRULE* declarationOf(const KATOM& atom) {
    std::string name = atom.name;
    if (startsWith(name, ExecPrefix)) name.erase(0, ExecPrefix.size());
    for (const KRULE& d : planDeclarations)
        if (d.head && d.head->name == name) return &d;
    return nullptr;
}

void appendTyping(const KATOM& typed, std::optional<KLITERALS>& ifPart) {
    const KRULE* d = declarationOf(typed);
    if (!d || !d->ifPart) return;
    const KATOM& declared = *d->head;
    for (const KLITERAL& r : *d->ifPart) {
        KLITERAL l = r;
        if (r.atom.params) {
            for (std::string& p : *l.atom.params) {
                bool matched = false;
                const size_t common = std::min(typed.paramCount(), declared.paramCount());
                for (size_t i = 0; i < common && !matched; ++i)
                    if (p == (*declared.params)[i]) {
                        p = (*typed.params)[i];
                        matched = true;
                    }
                if (!matched && isVariableText(p)) p = typingVariable(p, typed);
            }
        }
        if (!ifPart) ifPart.emplace();
        ifPart->push_back(std::move(l));
    }
}

void writeLiterals(std::ostream& out, const KLITERALS& literals) { printLiterals(out, literals); }

bool holdsAction(const std::optional<KLITERALS>& literals) {
    if (!literals) return false;
    for (const KLITERAL& l : *literals)
        if (isActionName(l.atom.name)) return true;
    return false;
}

// Numbers the rule or constraint just parsed from statement `s` and records
// its law (PLAN_LAW), by which the secure check tells how an instance
// constrains an execution: instantiation and the rewritings may leave an
// instance without any literal that tells.
// - A law on actions speaks of an execution (`onActions`).
// - A static law speaks of the state at the time of the variable of "$time"
//   (none for the constant 0 of an "initially" statement, nor for
//   "$actiontime" of an action head): the instantiator records its value
//   per ground constraint, and the head atoms of a rule hold it as their
//   last argument, the same time term.
// - Basic rewriting drops from a rule's head (`head`; null for a
//   constraint) the atoms that stand default-negated in its body, and turns
//   a rule it leaves without head into a constraint; the check does the same
//   where basic rewriting is off.
void recordStatementOrigin(const KRULE& s, const DISJUNCTION* head, const CONJUNCTION& body,
                           PLAN_STATEMENT_ORIGIN& origin) {
    for (const LITERAL& l : body) {
        const ATOM& a = l.getAtom();
        if (a.isAggregate() || a.getParams().size() != 1 || std::string_view(a.getName()) != "$time") continue;
        if (a.getParams()[0].isVar()) origin.stateTimeVariable = int32_t(a.getParams()[0].getIndex());
    }
    PLAN_LAW law;
    law.transition = s.afterPart.has_value();
    law.onActions = actionHead(s) || holdsAction(s.ifPart) || holdsAction(s.afterPart);
    law.stateTimed = origin.stateTimeVariable >= 0;
    if (head)
        for (const ATOM& h : *head) law.head.push_back({h.getPredIndex(), negatedInBody(h, body)});
    planLaws.push_back(std::move(law));
    origin.planStatement = uint32_t(planLaws.size());
}

bool failTranslation(const KRULE& original) {
    std::cout.flush();
    std::cerr << "Error while translating rule:\n   " << original << std::endl;
    return false;
}

}  // namespace

std::string typingVariable(const std::string& variable, const KATOM& typed) {
    std::string name = variable + "_";
    appendEncoded(name, typed.name);
    if (typed.params)
        for (const std::string& p : *typed.params) {
            name += "_s";
            appendEncoded(name, p);
        }
    return name;
}

void addDeclarationTyping(KRULE& s) {
    std::vector<KATOM> typed;
    if (s.head) typed.push_back(*s.head);
    if (s.ifPart)
        for (const KLITERAL& l : *s.ifPart)
            if (isFluentName(l.atom.name) && (l.naf || (languageC() && s.head))) typed.push_back(l.atom);
    if (s.afterPart)
        for (const KLITERAL& l : *s.afterPart)
            if (l.naf && (isActionName(l.atom.name) || isFluentName(l.atom.name))) typed.push_back(l.atom);
    for (const KATOM& k : typed) appendTyping(k, s.ifPart);
}

std::string causationRuleText(KRULE& s) {
    const std::string t = s.initially ? "0" : "T$1";
    const bool isActionHead = actionHead(s);
    std::ostringstream head;
    if (s.head) {
        s.head->push_back_param(t);
        head << *s.head;
        if (s.total) {
            KATOM complement = *s.head;
            complement.neg = !complement.neg;
            head << " v " << complement;
        }
    }
    std::ostringstream body;
    if (s.ifPart) {
        for (KLITERAL& l : *s.ifPart) {
            const bool action = isActionName(l.atom.name);
            if (action && !isActionHead) return std::string();
            if (action || isFluentName(l.atom.name)) {
                if (languageC() && s.head) {
                    l.naf = !l.naf;
                    l.atom.neg = !l.atom.neg;
                }
                l.atom.push_back_param(t);
            }
        }
        writeLiterals(body, *s.ifPart);
    }
    if (s.afterPart) {
        for (KLITERAL& l : *s.afterPart)
            if (isActionName(l.atom.name) || startsWith(l.atom.name, ExecPrefix) || isFluentName(l.atom.name))
                l.atom.push_back_param("T$");
        if (s.ifPart) body << ", ";
        writeLiterals(body, *s.afterPart);
    }
    if (s.ifPart || s.afterPart) body << ", ";
    if (s.afterPart)
        body << "$nexttime(T$," << t << ")";
    else if (isActionHead)
        body << "$actiontime(" << t << ")";
    else
        body << "$time(" << t << ")";
    std::string headText = head.str();
    if (!s.head && !s.ifPart && !(planningFlags & 2)) headText = "$abs";
    return headText + " :- " + body.str() + ".";
}

bool translateCausationRule(KRULE& s) {
    const KRULE original = s;
    const std::string text = causationRuleText(s);
    if (text.empty()) {
        std::cout.flush();
        std::cerr << "Actions must not be used in the if-part of causation rules." << std::endl;
        return false;
    }
    std::stringstream stream(text);
    const size_t rules = IDB.size();
    const size_t constraints = Constraints.size();
    if (!parseProgramText(stream)) return failTranslation(original);
    if (text.compare(0, 4, " :- ") == 0 && Constraints.size() == constraints + 1)
        recordStatementOrigin(s, nullptr, Constraints.back().getBody(), Constraints.back());
    else if (IDB.size() > rules && IDB.back().getBody())
        recordStatementOrigin(s, IDB.back().getHead(), *IDB.back().getBody(), IDB.back());
    return true;
}

}  // namespace quarn
