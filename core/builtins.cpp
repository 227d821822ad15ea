/*
 * Maps built-in names to numbers and arities, builds the evaluator object for a number, and keeps
 * the objects per predicate. builtinIdByName gives a position in Info, builtinArity reads that
 * position, and makeBuiltin switches on the BUILTIN_ constants. An id is only consistent across
 * the three when Info's order matches those constants. BUILTINREGISTRY owns the objects, and find
 * hands out plain pointers to them.
 */
#include "builtins.h"

#include <string_view>

namespace quarn {

namespace {

struct BuiltinInfo {
    const char* name;
    unsigned arity;
};

// Indexed by built-in number.
constexpr BuiltinInfo Info[] = {
    {"==", 2},      {"!=", 2},       {"<", 2},        {">", 2},        {"<=", 2},       {">=", 2},
    {"#int", 3},    {"#prec", 2},    {"#succ", 2},    {"#mod", 3},     {"#absdiff", 3}, {"#rand", 3},
    {"+", 3},       {"*", 3},        {"-", 3},        {"/", 3},        {"#last", 2},    {"#member", 2},
    {"#length", 2}, {"#append", 3},  {"#insnth", 4},  {"#getnth", 3},  {"#delnth", 3},  {"#insLast", 3},
    {"#reverse", 2}, {"#subList", 2}, {"#head", 2},   {"#tail", 2},    {"#flatten", 2},
};
// Derived from the array, so a new Info entry is seen by the name and arity lookups with no other
// change; it is 29 here.
constexpr int BuiltinCount = int(sizeof(Info) / sizeof(Info[0]));

}  // namespace

// An id without a case, such as the -1 from a failed name lookup, yields nullptr.
std::unique_ptr<BUILTIN_TYPE> makeBuiltin(int id) {
    switch (id) {
    case BUILTIN_EQUALITY: return std::make_unique<EQUALITY_BUILTIN>();
    case BUILTIN_INEQUALITY: return std::make_unique<INEQUALITY_BUILTIN>();
    case BUILTIN_LESS: return std::make_unique<LESS_BUILTIN>();
    case BUILTIN_GREATER: return std::make_unique<GREATER_BUILTIN>();
    case BUILTIN_LESS_OR_EQ: return std::make_unique<LESS_OR_EQ_BUILTIN>();
    case BUILTIN_GREATER_OR_EQ: return std::make_unique<GREATER_OR_EQ_BUILTIN>();
    case BUILTIN_INT: return std::make_unique<INT_BUILTIN>();
    case BUILTIN_PREC: return std::make_unique<PREC_BUILTIN>();
    case BUILTIN_SUCC: return std::make_unique<SUCC_BUILTIN>();
    case BUILTIN_MOD: return std::make_unique<MOD_BUILTIN>();
    case BUILTIN_ABSDIFF: return std::make_unique<ABSDIFF_BUILTIN>();
    case BUILTIN_RAND: return std::make_unique<RAND_BUILTIN>();
    case BUILTIN_ADD: return std::make_unique<ADD_BUILTIN>();
    case BUILTIN_MULT: return std::make_unique<MULT_BUILTIN>();
    case BUILTIN_SUBT: return std::make_unique<SUBT_BUILTIN>();
    case BUILTIN_DIV: return std::make_unique<DIV_BUILTIN>();
    case BUILTIN_LAST: return std::make_unique<LAST_BUILTIN>();
    case BUILTIN_MEMBER: return std::make_unique<MEMBER_BUILTIN>();
    case BUILTIN_LENGTH: return std::make_unique<LENGTH_BUILTIN>();
    case BUILTIN_APPEND: return std::make_unique<APPEND_BUILTIN>();
    case BUILTIN_INSNTH: return std::make_unique<INSNTH_BUILTIN>();
    case BUILTIN_GETNTH: return std::make_unique<GETNTH_BUILTIN>();
    case BUILTIN_DELNTH: return std::make_unique<DELNTH_BUILTIN>();
    case BUILTIN_INSLAST: return std::make_unique<INSLAST_BUILTIN>();
    case BUILTIN_REVERSE: return std::make_unique<REVERSE_BUILTIN>();
    case BUILTIN_SUBLIST: return std::make_unique<SUBLIST_BUILTIN>();
    case BUILTIN_HEAD: return std::make_unique<HEAD_BUILTIN>();
    case BUILTIN_TAIL: return std::make_unique<TAIL_BUILTIN>();
    case BUILTIN_FLATTEN: return std::make_unique<FLATTEN_BUILTIN>();
    default: return nullptr;
    }
}

// Linear exact match, case included, so "#insLast" is found but "#inslast" gives -1.
int builtinIdByName(std::string_view name) {
    for (int id = 0; id < BuiltinCount; ++id)
        if (name == Info[id].name) return id;
    return -1;
}

// Out-of-range ids, -1 among them, give arity 0, which no built-in has.
unsigned builtinArity(int id) { return id >= 0 && id < BuiltinCount ? Info[id].arity : 0; }

void BUILTINREGISTRY::registerBuiltin(uint64_t predicate, std::unique_ptr<BUILTIN_TYPE> object) {
    // try_emplace keeps the first object for a predicate; a second registration is dropped along
    // with its parameter.
    objects.try_emplace(predicate, std::move(object));
}

// The pointer stays owned by the registry and is valid while its entry lives; nullptr means the
// predicate is not a registered built-in.
const BUILTIN_TYPE* BUILTINREGISTRY::find(uint64_t predicate) const {
    auto it = objects.find(predicate);
    return it == objects.end() ? nullptr : it->second.get();
}

}  // namespace quarn
