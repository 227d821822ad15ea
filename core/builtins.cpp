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
constexpr int BuiltinCount = int(sizeof(Info) / sizeof(Info[0]));

}  // namespace

std::unique_ptr<BUILTIN_TYPE> makeBuiltin(int id) {
    switch (id) {
    case 0: return std::make_unique<EQUALITY_BUILTIN>();
    case 1: return std::make_unique<INEQUALITY_BUILTIN>();
    case 2: return std::make_unique<LESS_BUILTIN>();
    case 3: return std::make_unique<GREATER_BUILTIN>();
    case 4: return std::make_unique<LESS_OR_EQ_BUILTIN>();
    case 5: return std::make_unique<GREATER_OR_EQ_BUILTIN>();
    case 6: return std::make_unique<INT_BUILTIN>();
    case 7: return std::make_unique<PREC_BUILTIN>();
    case 8: return std::make_unique<SUCC_BUILTIN>();
    case 9: return std::make_unique<MOD_BUILTIN>();
    case 10: return std::make_unique<ABSDIFF_BUILTIN>();
    case 11: return std::make_unique<RAND_BUILTIN>();
    case 12: return std::make_unique<ADD_BUILTIN>();
    case 13: return std::make_unique<MULT_BUILTIN>();
    case 14: return std::make_unique<SUBT_BUILTIN>();
    case 15: return std::make_unique<DIV_BUILTIN>();
    case 16: return std::make_unique<LAST_BUILTIN>();
    case 17: return std::make_unique<MEMBER_BUILTIN>();
    case 18: return std::make_unique<LENGTH_BUILTIN>();
    case 19: return std::make_unique<APPEND_BUILTIN>();
    case 20: return std::make_unique<INSNTH_BUILTIN>();
    case 21: return std::make_unique<GETNTH_BUILTIN>();
    case 22: return std::make_unique<DELNTH_BUILTIN>();
    case 23: return std::make_unique<INSLAST_BUILTIN>();
    case 24: return std::make_unique<REVERSE_BUILTIN>();
    case 25: return std::make_unique<SUBLIST_BUILTIN>();
    case 26: return std::make_unique<HEAD_BUILTIN>();
    case 27: return std::make_unique<TAIL_BUILTIN>();
    case 28: return std::make_unique<FLATTEN_BUILTIN>();
    default: return nullptr;
    }
}

int builtinIdByName(std::string_view name) {
    for (int id = 0; id < BuiltinCount; ++id)
        if (name == Info[id].name) return id;
    return -1;
}

unsigned builtinArity(int id) { return id >= 0 && id < BuiltinCount ? Info[id].arity : 0; }

void BUILTINREGISTRY::registerBuiltin(uint64_t predicate, std::unique_ptr<BUILTIN_TYPE> object) {
    objects.try_emplace(predicate, std::move(object));
}

const BUILTIN_TYPE* BUILTINREGISTRY::find(uint64_t predicate) const {
    auto it = objects.find(predicate);
    return it == objects.end() ? nullptr : it->second.get();
}

}  // namespace quarn
